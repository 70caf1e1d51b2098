/*
 * Decodes numbers and byte runs from a block of memory that the caller must keep alive, since the
 * reader holds only a pointer to it. Consuming calls pass through need, which refuses once a
 * failure is recorded and otherwise compares the request with the bytes left before mPos moves.
 * Refusals are recorded by fail, so a caller can chain reads and test ok() once at the end. The
 * free functions serve either end of that work: one loads the rest of a stream into memory, the
 * other prints the recorded reason.
 */
#include "core/boundedReader.h"

#include <cinttypes>

#include "console/console.h"
#include "core/stream.h"
#include "platform/platform.h"

// Null data counts as an empty block whatever size says, so no read can reach through the null
// pointer.
BoundedReader::BoundedReader(const void* data, size_t size)
   : mData(static_cast<const U8*>(data)), mSize(data ? size : 0)
{
}

bool BoundedReader::fail(const char* format, ...)
{
   if (!mFailed)
   {
      va_list args;
      va_start(args, format);
      dVsprintf(mReason, sizeof(mReason), format, args);
      va_end(args);
      mFailed = true;
   }
   return false;
}

bool BoundedReader::need(size_t count)
{
   if (mFailed)
      return false;
   // mPos never exceeds mSize, so this subtraction cannot wrap, whereas mPos + count could for a
   // huge count.
   if (count > mSize - mPos)
      return fail("%zu bytes wanted at offset %zu, %zu left", count, mPos, mSize - mPos);
   return true;
}

bool BoundedReader::readU8(U8& value)
{
   if (!need(1))
      return false;
   value = mData[mPos++];
   return true;
}

bool BoundedReader::readU16(U16& value)
{
   if (!need(2))
      return false;
   value = U16(mData[mPos] | mData[mPos + 1] << 8);
   mPos += 2;
   return true;
}

bool BoundedReader::readU32(U32& value)
{
   if (!need(4))
      return false;
   // Bytes are widened before shifting, because a top byte of 0x80 or more shifted by 24 would
   // overflow a signed int.
   value = U32(mData[mPos]) | U32(mData[mPos + 1]) << 8 | U32(mData[mPos + 2]) << 16 |
           U32(mData[mPos + 3]) << 24;
   mPos += 4;
   return true;
}

bool BoundedReader::readS8(S8& value)
{
   U8 raw;
   if (!readU8(raw))
      return false;
   value = S8(raw);
   return true;
}

bool BoundedReader::readS16(S16& value)
{
   U16 raw;
   if (!readU16(raw))
      return false;
   value = S16(raw);
   return true;
}

bool BoundedReader::readS32(S32& value)
{
   U32 raw;
   if (!readU32(raw))
      return false;
   value = S32(raw);
   return true;
}

bool BoundedReader::readF32(F32& value)
{
   U32 raw;
   if (!readU32(raw))
      return false;
   dMemcpy(&value, &raw, 4);
   return true;
}

bool BoundedReader::readF64(F64& value)
{
   U32 low = 0, high = 0;
   // All eight bytes are checked up front, so neither half can fail below and a short input
   // consumes nothing.
   if (!need(8))
      return false;
   readU32(low);
   readU32(high);
   const U64 raw = U64(high) << 32 | low;
   dMemcpy(&value, &raw, 8);
   return true;
}

bool BoundedReader::readBytes(size_t count, void* out)
{
   if (!need(count))
      return false;
   if (count)
      dMemcpy(out, mData + mPos, count);
   mPos += count;
   return true;
}

bool BoundedReader::readBytes(size_t count, std::vector<U8>& out)
{
   if (!need(count))
      return false;
   out.insert(out.end(), mData + mPos, mData + mPos + count);
   mPos += count;
   return true;
}

bool BoundedReader::skip(size_t count)
{
   if (!need(count))
      return false;
   mPos += count;
   return true;
}

const U8* BoundedReader::take(size_t count)
{
   if (!need(count))
      return nullptr;
   const U8* at = mData + mPos;
   mPos += count;
   return at;
}

bool BoundedReader::seek(size_t position)
{
   if (mFailed)
      return false;
   if (position > mSize)
      return fail("offset %zu is past the end (%zu bytes)", position, mSize);
   mPos = position;
   return true;
}

bool BoundedReader::checkCount(U64 count, size_t elementSize, const char* what)
{
   if (mFailed)
      return false;
   const U64 left = mSize - mPos;
   // Zero-sized elements still may not be counted past what the input could describe.
   const U64 perElement = elementSize ? elementSize : 1;
   // Dividing avoids overflow in count * elementSize: with 10 bytes left and 4-byte elements, 10 /
   // 4 = 2, so a count of 3 is refused.
   if (count > left / perElement)
      return fail("%s count %" PRIu64 " exceeds the %" PRIu64 " bytes left", what, count, left);
   return true;
}

bool BoundedReader::checkLimit(U64 value, U64 limit, const char* what)
{
   if (mFailed)
      return false;
   if (value > limit)
      return fail("%s %" PRIu64 " is above %" PRIu64, what, value, limit);
   return true;
}

bool BoundedReader::readCount(U32& count, size_t elementSize, const char* what)
{
   U32 value;
   if (!readU32(value) || !checkCount(value, elementSize, what))
      return false;
   count = value;
   return true;
}

void reportDamaged(const char* kind, const char* file, const char* reason, U32 messageType)
{
   Con::errorf(ConsoleLogType(messageType), "%s %s is damaged: %s.", kind, file ? file : "<unnamed>",
               reason && *reason ? reason : "unknown fault");
}

bool readStreamRest(Stream& stream, std::vector<U8>& bytes, U32 limit)
{
   if (!stream.hasCapability(Stream::StreamCanPosition))
      return false;
   const U32 position = stream.getPosition();
   const U32 size = stream.getStreamSize();
   // The order matters: a position past the end would make the subtraction wrap.
   if (size < position || size - position > limit)
      return false;
   bytes.resize(size - position);
   return bytes.empty() || stream.read(U32(bytes.size()), bytes.data());
}
