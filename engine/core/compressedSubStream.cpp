/*
 * Decompresses a whole archive entry into memory and then serves reads and seeks from that copy.
 * The shared class checks the sizes, allocates the output and hands it to the virtual decode,
 * which pulls compressed chunks from the inner stream until the output is full. Only a successful
 * decode publishes the data and sets StreamOk, and read depends on that status. The calls
 * therefore go in the order attachStream, SetCompressedSize, DecodeEntry, read.
 */
#include "core/compressedSubStream.h"

#include <lzma.h>
#include <zlib.h>

#include "console/console.h"
#include "core/archiveFormat.h"
#include "core/frameAllocator.h"
#include "platform/platform.h"

namespace
{
void* lzmaHeapAlloc(void*, size_t count, size_t size)
{
   return dMalloc(count * size);
}

void lzmaHeapFree(void*, void* block)
{
   dFree(block);
}

/// liblzma's state and dictionary live on the heap, never in the frame allocator.
const lzma_allocator LzmaHeapAllocator = {lzmaHeapAlloc, lzmaHeapFree, nullptr};
} // namespace

U32 readCounted(Stream& stream, U32 size, void* buffer)
{
   const U32 before = stream.getPosition();
   // The result is ignored on purpose: a read that fails part way may still have delivered bytes,
   // and the change in position shows how many.
   stream.read(size, buffer);
   const U32 after = stream.getPosition();
   return after > before ? after - before : 0;
}

// ---- shared part ---------------------------------------------------------

CompressedSubRStream::~CompressedSubRStream()
{
   detachStream();
}

bool CompressedSubRStream::attachStream(Stream* stream)
{
   if (mDecoded)
      detachStream();
   if (!stream)
      return false;
   mInner = stream;
   return true;
}

void CompressedSubRStream::detachStream()
{
   dFree(mData);
   mData = nullptr;
   mSize = 0;
   mCompressedSize = 0;
   // The inner stream is only forgotten, not deleted; it still belongs to whoever attached it.
   mInner = nullptr;
   mPosition = 0;
   mDecoded = false;
   setStatus(StreamClosed);
}

void CompressedSubRStream::SetCompressedSize(U32 compressedSize)
{
   if (!mDecoded && mInner)
      mCompressedSize = compressedSize;
}

void CompressedSubRStream::DecodeEntry(U32 uncompressedSize)
{
   if (mDecoded || !mInner || mCompressedSize == 0)
      return;
   // Tested before allocating, so a damaged size cannot reserve more than the limit.
   if (uncompressedSize > ArchiveFormat::MaxEntrySize)
   {
      Con::errorf("DecodeEntry: %u bytes is more than an entry may hold", uncompressedSize);
      return;
   }
   // An empty entry keeps a null data pointer; the decoders' output loops do not run for size 0,
   // and read skips its copy.
   U8* data = uncompressedSize ? static_cast<U8*>(dMalloc(uncompressedSize)) : nullptr;
   if (uncompressedSize && !data)
   {
      Con::errorf("DecodeEntry: out of memory for %u bytes", uncompressedSize);
      return;
   }
   // decode takes its input chunk from the frame allocator and never gives it back itself, so the
   // mark saved here releases it on success and failure alike.
   const U32 mark = FrameAllocator::getWaterMark();
   const bool decoded = decode(data, uncompressedSize);
   // (Unchanged when the allocator is missing: setting it then only complains.)
   if (FrameAllocator::getWaterMark() != mark)
      FrameAllocator::setWaterMark(mark);
   // The inner stream stays attached after a failure but has moved past whatever input was
   // consumed, so calling again would not start at the entry's first byte.
   if (!decoded)
   {
      dFree(data);
      return;
   }
   mData = data;
   mSize = uncompressedSize;
   mPosition = 0;
   mDecoded = true;
   setStatus(StreamOk);
}

bool CompressedSubRStream::read(U32 size, void* buffer)
{
   if (getStatus() != StreamOk)
      return false;
   // mPosition stays within mSize, so the subtraction cannot wrap. With 10 bytes decoded and
   // position 8, a read of 5 copies 2, moves to 10 and reports StreamEOS; a read of exactly 2
   // succeeds and leaves StreamOk.
   const U32 count = size < mSize - mPosition ? size : mSize - mPosition;
   if (count)
      dMemcpy(buffer, mData + mPosition, count);
   mPosition += count;
   if (count == size)
      return true;
   setStatus(StreamEOS);
   return false;
}

bool CompressedSubRStream::hasCapability(U32 capabilities) const
{
   return (capabilities & (StreamCanRead | StreamCanPosition)) != 0;
}

bool CompressedSubRStream::setPosition(U32 position)
{
   // Seeking to the end sets StreamEOS at once, and seeking back from it makes the stream readable
   // again. A closed stream matches neither branch and stays closed.
   mPosition = position < mSize ? position : mSize;
   if (getStatus() == StreamEOS && mPosition < mSize)
      setStatus(StreamOk);
   else if (getStatus() == StreamOk && mPosition == mSize)
      setStatus(StreamEOS);
   return position <= mSize;
}

// ---- deflate -------------------------------------------------------------

bool ZipSubRStream::decode(U8* data, U32 size)
{
   // The zeroed allocator fields make zlib use its default heap functions, and inflateInit2 reads
   // them, so they must be set first.
   z_stream z{};
   // Window bits -15: raw deflate, no zlib or gzip header.
   if (inflateInit2(&z, -15) != Z_OK)
   {
      Con::errorf("ZipSubRStream: cannot start inflating");
      return false;
   }
   const U32 bufferSize = mCompressedSize < InputBufferSize ? mCompressedSize : InputBufferSize;
   U8* input = static_cast<U8*>(FrameAllocator::alloc(bufferSize));
   bool ok = input != nullptr;
   U32 left = mCompressedSize;
   z.next_out = data;
   z.avail_out = size;
   // Full output ends the loop, so the deflate end marker need not have been seen and leftover
   // input is ignored.
   while (ok && z.avail_out > 0)
   {
      if (z.avail_in == 0)
      {
         // Refilling waits until avail_in is 0, because the new chunk overwrites the same buffer.
         const U32 got = left ? readCounted(*mInner, left < bufferSize ? left : bufferSize, input) : 0;
         if (got == 0)
         {
            Con::errorf("ZipSubRStream: compressed data ends after %lu of %u bytes", z.total_out, size);
            ok = false;
            break;
         }
         left -= got;
         z.next_in = input;
         z.avail_in = got;
      }
      const int result = inflate(&z, Z_SYNC_FLUSH);
      // The end marker is an error only while room is left: an entry declared as 100 bytes that
      // ends after 60 is refused.
      if (result == Z_STREAM_END && z.avail_out > 0)
      {
         Con::errorf("ZipSubRStream: deflate stream ends after %lu of %u bytes", z.total_out, size);
         ok = false;
      }
      else if (result != Z_OK && result != Z_STREAM_END)
      {
         Con::errorf("ZipSubRStream: corrupt deflate data (%s)", z.msg ? z.msg : "no detail");
         ok = false;
      }
   }
   inflateEnd(&z);
   return ok;
}

// ---- LZMA ----------------------------------------------------------------

bool LZMASubRStream::decode(U8* data, U32 size)
{
   U8 properties[ArchiveFormat::LzmaPropertySize];
   if (mCompressedSize < sizeof(properties) || readCounted(*mInner, sizeof(properties), properties) != sizeof(properties))
   {
      Con::errorf("LZMASubRStream: entry too short for the LZMA properties");
      return false;
   }
   lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
   if (lzma_properties_decode(&filters[0], &LzmaHeapAllocator, properties, sizeof(properties)) != LZMA_OK)
   {
      Con::errorf("LZMASubRStream: invalid LZMA properties");
      return false;
   }
   // The options were allocated through LzmaHeapAllocator by the properties decoder, so each exit
   // from here on must free them.
   lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
   if (options->dict_size > LzmaDictionaryLimit)
   {
      Con::errorf("LZMASubRStream: LZMA dictionary of %u bytes exceeds the %u-byte limit",
                  options->dict_size, LzmaDictionaryLimit);
      dFree(options);
      return false;
   }
   // Matches never reach back further than the output so far.
   if (options->dict_size > size)
      options->dict_size = size < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : size;

   lzma_stream z = LZMA_STREAM_INIT;
   z.allocator = &LzmaHeapAllocator;
   bool ok = lzma_raw_decoder(&z, filters) == LZMA_OK;
   if (!ok)
      Con::errorf("LZMASubRStream: cannot start the LZMA decoder");
   U8* input = ok ? static_cast<U8*>(FrameAllocator::alloc(InputBufferSize)) : nullptr;
   ok = ok && input;
   // The properties count towards the compressed size: with 105 bytes, 100 remain for the LZMA
   // stream.
   U32 left = mCompressedSize - U32(sizeof(properties));
   z.next_out = data;
   z.avail_out = size;
   while (ok && z.avail_out > 0)
   {
      if (z.avail_in == 0 && left > 0)
      {
         const U32 got = readCounted(*mInner, left < InputBufferSize ? left : InputBufferSize, input);
         // A read that brings nothing sets left to 0, which lets the no-progress test below end
         // the loop instead of retrying forever.
         left = got ? left - got : 0;
         z.next_in = input;
         z.avail_in = got;
      }
      const size_t inBefore = z.avail_in;
      const size_t outBefore = z.avail_out;
      // This runs even with no input left, since the decoder may still hold output it has not
      // delivered.
      const lzma_ret result = lzma_code(&z, LZMA_RUN);
      if (result == LZMA_STREAM_END)
         break;
      if (result != LZMA_OK)
      {
         Con::errorf("LZMASubRStream: corrupt LZMA data (error %d)", int(result));
         ok = false;
      }
      else if (z.avail_in == inBefore && z.avail_out == outBefore && left == 0)
      {
         // Input used up and the decoder makes no progress: a truncated entry.
         Con::errorf("LZMASubRStream: compressed data ends after %lu of %u bytes",
                     (unsigned long)z.total_out, size);
         ok = false;
      }
   }
   // Only the break on LZMA_STREAM_END gets here with ok set and room left.
   if (ok && z.avail_out > 0)
   {
      Con::errorf("LZMASubRStream: LZMA stream ends after %lu of %u bytes", (unsigned long)z.total_out, size);
      ok = false;
   }
   // lzma_end releases the decoder's own state but not the options, which are freed separately.
   lzma_end(&z);
   dFree(options);
   return ok;
}
