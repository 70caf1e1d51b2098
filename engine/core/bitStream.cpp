/*
 * Packs values into a byte buffer bit by bit and reads them back, filling each byte from its
 * lowest bit up. Integers, quantised floats, points and transforms are built on writeBits,
 * readBits and the flag calls, which check a limit through fits, then advance the shared
 * bitPosition. A refused access sets errorFlag and leaves the position alone, so a caller can test
 * once after a series. Widths and scales are not sent: the reader must make the same calls with
 * the same arguments in the same order. Strings can also depend on a prefix buffer that both ends
 * keep in step.
 */
#include "core/bitStream.h"

#include <cmath>

#include "core/huffmanStringCoder.h"
#include "math/mConstants.h"
#include "math/mQuat.h"
#include "net/net.h"
#include "platform/platform.h"

namespace
{
// Asked anew for each class id. Both ends need a source that gives the same bit width, since the
// width is not in the stream.
NetClassIdRangeSource sClassIdRangeSource = nullptr;

/// 8 x bytes as a bit count, saturated so that limit checks cannot wrap.
S32 bytesToBits(S64 bytes)
{
   const S64 bits = bytes * 8;
   constexpr S64 MaxBits = S32_MAX & ~7; // whole bytes, so getPosition cannot wrap
   return bits > MaxBits ? S32(MaxBits) : (bits < 0 ? 0 : S32(bits));
}

U8 lowBitsMask(U32 count)
{
   return U8((1u << count) - 1);
}

U32 clampIntWidth(S32 bitCount)
{
   return bitCount < 0 ? 0 : (bitCount > 32 ? 32 : U32(bitCount));
}

/// 2^bitCount - 1, the largest value of a quantised float.
U32 floatMask(S32 bitCount)
{
   // Shifts a 64-bit one, because shifting a 32-bit value by 32 is undefined. A width of 8 gives
   // 255, a width of 32 gives 4294967295.
   return U32((U64(1) << clampIntWidth(bitCount)) - 1);
}

/// trunc(value) for value clamped to [0, mask] (NaN gives 0).
U32 quantise(F32 value, U32 mask)
{
   // Written as a negated comparison so that NaN, which fails every ordering test, also ends up
   // here.
   if (!(value > 0.0f))
      return 0;
   // Must precede the conversion: turning a float too large for U32 into an integer is undefined.
   if (value >= F32(mask))
      return mask;
   return U32(value);
}

// Compressed points: widths of the three relative size classes, and the
// scaled distance each one reaches.
struct PointSizeClass
{
   U32 bits;
   F32 range;
};
// A signed value spends one bit on its sign, so each range is 2^(bits - 1): 16 bits leave 15 for
// the magnitude, which holds up to 32767.
constexpr PointSizeClass kPointSizeClasses[] = {{16, 32768.0f}, {18, 131072.0f}, {20, 524288.0f}};
constexpr U32 AbsolutePointClass = 3;
constexpr U32 PointClassBits = 2;
} // namespace

// ---- set-up ----------------------------------------------------------------

void BitStream::setBuffer(void* newBuffer, S32 size, S32 maxWriteSize)
{
   // Starts the stream afresh: position, error and compression point state are reset. The read
   // limit comes from size, the write limit from maxWriteSize, or from size when that is negative.
   // The buffer is borrowed, not copied.
   buffer = static_cast<U8*>(newBuffer);
   bufferSize = size < 0 ? 0 : U32(size);
   bitPosition = 0;
   readLimitBits = bytesToBits(bufferSize);
   writeLimitBits = bytesToBits(maxWriteSize >= 0 ? maxWriteSize : S64(bufferSize));
   errorFlag = false;
   compressionPointOn = false;
   setStatus(StreamOk);
}

namespace
{
/// The one packet stream over its static buffer, as last set up.
BitStream& packetStream()
{
   static U8 sPacketBuffer[BitStream::PacketBufferSize];
   static BitStream sPacketStream(sPacketBuffer, BitStream::PacketBufferSize);
   return sPacketStream;
}
} // namespace

// Rewinds and returns the same stream on each call, so a packet must be sent or read before the
// next call. The argument sets the read limit; writes may use the whole static buffer.
BitStream* BitStream::getPacketStream(U32 writeSize)
{
   BitStream& stream = packetStream();
   // The read size never reaches past the static buffer.
   if (writeSize == 0 || writeSize > PacketBufferSize)
      writeSize = PacketBufferSize;
   stream.setBuffer(stream.getBuffer(), S32(writeSize), PacketBufferSize);
   return &stream;
}

// Sends the bytes up to the current position, so it belongs after the last write and before
// getPacketStream rewinds the stream.
Net::Error BitStream::sendPacketStream(const NetAddress& address)
{
   const BitStream& stream = packetStream();
   return NetSendTo(address, stream.getBuffer(), stream.getPosition());
}

bool BitStream::setPosition(U32 position)
{
   // Moves to a whole byte and does not compare it with the limits; the next read or write does
   // that in fits.
   bitPosition = bytesToBits(position);
   return true;
}

// ---- bits --------------------------------------------------------------------

bool BitStream::fits(S32 bitCount, S32 limitBits)
{
   // The sum is taken in 64 bits so that a large bitCount cannot wrap past the limit. Negative
   // counts are refused too.
   if (bitCount >= 0 && S64(bitPosition) + bitCount <= limitBits)
      return true;
   errorFlag = true;
   return false;
}

// Carries bits across byte borders in pending. Writing 6 bits at position 5 gives shift 5, one
// source byte and two touched bytes: the low 3 bits land at the top of the first byte, the other 3
// at the bottom of the second.
bool BitStream::writeBits(S32 bitCount, const void* source)
{
   if (bitCount == 0)
      return true;
   if (!fits(bitCount, writeLimitBits))
      return false;

   const U8* src = static_cast<const U8*>(source);
   U8* dst = buffer + (bitPosition >> 3);
   const U32 shift = U32(bitPosition) & 7;
   const U32 sourceBytes = (U32(bitCount) + 7) >> 3;
   const U32 touchedBytes = (shift + U32(bitCount) + 7) >> 3;
   const U32 lastBits = U32(bitCount) & 7;

   // The bits below the position in the first byte are kept; everything
   // above the new end in the last byte is cleared.
   U32 pending = dst[0] & lowBitsMask(shift);
   for (U32 i = 0; i < sourceBytes; i++)
   {
      U32 bits = src[i];
      if (i == sourceBytes - 1 && lastBits)
         bits &= lowBitsMask(lastBits);
      pending |= bits << shift;
      dst[i] = U8(pending);
      pending >>= 8;
   }
   // The shift can push the tail into one more byte than the source has; it is written only then,
   // so memory past the end stays untouched.
   if (touchedBytes > sourceBytes)
      dst[sourceBytes] = U8(pending);

   bitPosition += bitCount;
   return true;
}

bool BitStream::readBits(S32 bitCount, void* destination)
{
   if (bitCount == 0)
      return true;
   if (!fits(bitCount, readLimitBits))
      return false;

   U8* dst = static_cast<U8*>(destination);
   const U8* src = buffer + (bitPosition >> 3);
   const U32 shift = U32(bitPosition) & 7;
   const U32 destBytes = (U32(bitCount) + 7) >> 3;
   const U32 touchedBytes = (shift + U32(bitCount) + 7) >> 3;
   const U32 lastBits = U32(bitCount) & 7;

   for (U32 i = 0; i < destBytes; i++)
   {
      U32 bits = src[i] >> shift;
      // Takes the missing high bits from the next byte, but only if the request reaches into it,
      // so the last byte of the buffer is not overrun.
      if (shift && i + 1 < touchedBytes)
         bits |= U32(src[i + 1]) << (8 - shift);
      dst[i] = U8(bits);
   }
   // Clears the bits above the requested count, which belong to the next value in the stream.
   if (lastBits)
      dst[destBytes - 1] &= lowBitsMask(lastBits);

   bitPosition += bitCount;
   return true;
}

// Returns the value written, not success, so callers can branch on it as writeSignedInt does. A
// refused write also returns false.
bool BitStream::writeFlag(bool value)
{
   if (!fits(1, writeLimitBits))
      return false;
   const U8 bit = U8(1 << (bitPosition & 7));
   if (value)
      buffer[bitPosition >> 3] |= bit;
   else
      buffer[bitPosition >> 3] &= U8(~bit);
   bitPosition++;
   return value;
}

bool BitStream::readFlag()
{
   if (!fits(1, readLimitBits))
      return false;
   const bool value = (buffer[bitPosition >> 3] >> (bitPosition & 7)) & 1;
   bitPosition++;
   return value;
}

bool BitStream::read(U32 size, void* destination)
{
   // The result is true even if readBits refuses; that failure is recorded in errorFlag. The same
   // holds for write.
   readBits(bytesToBits(size), destination);
   return true;
}

bool BitStream::write(U32 size, const void* source)
{
   writeBits(bytesToBits(size), source);
   return true;
}

// ---- integers ------------------------------------------------------------------

void BitStream::writeInt(S32 value, S32 bitCount)
{
   // Splits the value low byte first by shifting, so the stream is the same on hosts of either
   // byte order. Bits above bitCount are dropped.
   const U32 v = U32(value);
   const U8 bytes[4] = {U8(v), U8(v >> 8), U8(v >> 16), U8(v >> 24)};
   writeBits(S32(clampIntWidth(bitCount)), bytes);
}

S32 BitStream::readInt(S32 bitCount)
{
   const U32 width = clampIntWidth(bitCount);
   // Zeroed so that a refused read gives 0; errorFlag tells it from a real 0.
   U8 bytes[4] = {0, 0, 0, 0};
   readBits(S32(width), bytes);
   U32 v = U32(bytes[0]) | U32(bytes[1]) << 8 | U32(bytes[2]) << 16 | U32(bytes[3]) << 24;
   if (width < 32)
      v &= (1u << width) - 1;
   return S32(v);
}

// Sends a sign flag and then the magnitude in bitCount - 1 bits. With 4 bits, -5 becomes a set
// flag and 5 in 3 bits, and the range is -7 to 7. Negating as unsigned avoids overflow for the
// smallest S32.
void BitStream::writeSignedInt(S32 value, S32 bitCount)
{
   if (writeFlag(value < 0))
      writeInt(S32(0u - U32(value)), bitCount - 1);
   else
      writeInt(value, bitCount - 1);
}

S32 BitStream::readSignedInt(S32 bitCount)
{
   if (readFlag())
      return S32(0u - U32(readInt(bitCount - 1)));
   return readInt(bitCount - 1);
}

void BitStream::setNetClassIdRangeSource(NetClassIdRangeSource source)
{
   sClassIdRangeSource = source;
}

static NetClassIdRange classIdRange(U32 classType, U32 classGroup)
{
   // The source takes the group first and the type second, the reverse of this function's
   // parameters.
   return sClassIdRangeSource ? sClassIdRangeSource(classGroup, classType) : NetClassIdRange();
}

void BitStream::writeClassId(U32 classId, U32 classType, U32 classGroup)
{
   writeInt(S32(classId), S32(classIdRange(classType, classGroup).bits));
}

S32 BitStream::readClassId(U32 classType, U32 classGroup)
{
   const NetClassIdRange range = classIdRange(classType, classGroup);
   const U32 id = U32(readInt(S32(range.bits)));
   // A bit width can hold more ids than exist: with 3 bits and a count of 5, the values 5 to 7
   // give -1.
   return id < range.count ? S32(id) : -1;
}

// ---- quantised floats ------------------------------------------------------------

void BitStream::writeFloat(F32 f, S32 bitCount)
{
   // Maps 0..1 onto 0..mask, clamping what lies outside. At 8 bits, 0.5 becomes 127 and reads back
   // as about 0.498. bitCount must be at least 1, since readFloat divides by the mask.
   const U32 mask = floatMask(bitCount);
   writeInt(S32(quantise(f * F32(mask), mask)), bitCount);
}

F32 BitStream::readFloat(S32 bitCount)
{
   return F32(U32(readInt(bitCount))) / F32(floatMask(bitCount));
}

void BitStream::writeSignedFloat(F32 f, S32 bitCount)
{
   // Shifts -1..1 onto 0..mask. Zero need not survive exactly: at 8 bits it is sent as 127 and
   // reads back as about -0.004.
   const U32 mask = floatMask(bitCount);
   writeInt(S32(quantise((f + 1.0f) * F32(mask) * 0.5f, mask)), bitCount);
}

F32 BitStream::readSignedFloat(S32 bitCount)
{
   return 2.0f * F32(U32(readInt(bitCount))) / F32(floatMask(bitCount)) - 1.0f;
}

// Sends direction as two angles scaled to -1..1, so the length is lost and the reader gets a unit
// vector. phi covers a full turn and theta half of one, hence the extra bit for phi. For (1, 0,
// 0), phi is 0.5 and theta 0.
void BitStream::writeNormalVector(const Point3F& v, S32 bitCount)
{
   const F32 phi = std::atan2(v.x, v.y) / M_PI_F;
   const F32 theta = std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)) * (2.0f / M_PI_F);
   writeSignedFloat(phi, bitCount + 1);
   writeSignedFloat(theta, bitCount);
}

void BitStream::readNormalVector(Point3F* v, S32 bitCount)
{
   const F32 phi = readSignedFloat(bitCount + 1) * M_PI_F;
   const F32 theta = readSignedFloat(bitCount) * M_HALFPI_F;
   v->x = std::sin(phi) * std::cos(theta);
   v->y = std::cos(phi) * std::cos(theta);
   v->z = std::sin(theta);
}

// ---- positions and transforms ---------------------------------------------------

void BitStream::setCompressionPoint(const Point3F& p)
{
   compressionPoint = p;
   compressionPointOn = true;
}

// Sends the offset from the compression point in steps of scale, in the smallest class that
// reaches it, or raw floats if none does. With a scale of 0.01, an offset 100 long is about 10000
// steps and takes 2 + 3 * 16 bits. The reader needs the same point and scale, and scale must not
// be 0.
void BitStream::writeCompressedPoint(const Point3F& p, F32 scale)
{
   const F32 invScale = 1.0f / scale;
   U32 sizeClass = AbsolutePointClass;
   const Point3F offset = p - compressionPoint;
   if (compressionPointOn)
   {
      // No component is longer than the whole offset, so choosing by length makes all three fit
      // the class.
      const F32 distance = offset.len() * invScale;
      for (U32 c = 0; c < AbsolutePointClass; c++)
         if (distance < kPointSizeClasses[c].range)
         {
            sizeClass = c;
            break;
         }
   }

   writeInt(S32(sizeClass), PointClassBits);
   if (sizeClass == AbsolutePointClass)
   {
      for (U32 i = 0; i < 3; i++)
         write(p[i]);
      return;
   }
   for (U32 i = 0; i < 3; i++)
      writeSignedInt(S32(offset[i] * invScale), S32(kPointSizeClasses[sizeClass].bits));
}

void BitStream::readCompressedPoint(Point3F* p, F32 scale)
{
   const U32 sizeClass = U32(readInt(PointClassBits));
   if (sizeClass == AbsolutePointClass)
   {
      for (U32 i = 0; i < 3; i++)
      {
         F32 value = 0;
         read(&value);
         (*p)[i] = value;
      }
      return;
   }
   for (U32 i = 0; i < 3; i++)
   {
      const S32 n = readSignedInt(S32(kPointSizeClasses[sizeClass].bits));
      (*p)[i] = F32(n) * scale + compressionPoint[i];
   }
}

// Sends the translation and a unit quaternion without w, which the reader can rebuild from the
// other three except for its sign; the flag carries that.
void BitStream::writeAffineTransform(const Matrix4F& m)
{
   write(m.m[3]);
   write(m.m[7]);
   write(m.m[11]);
   QuaternionF q;
   q.fromMatrix(m);
   q.normalize();
   write(q.x);
   write(q.y);
   write(q.z);
   writeFlag(q.w < 0.0f);
}

void BitStream::readAffineTransform(Matrix4F* m)
{
   F32 translation[3] = {0, 0, 0};
   for (F32& t : translation)
      read(&t);
   QuaternionF q;
   read(&q.x);
   read(&q.y);
   read(&q.z);
   const F32 squares = q.x * q.x + q.y * q.y + q.z * q.z;
   // Capped at 1, as rounding or bad data can push the sum above it and the square root would give
   // NaN.
   q.w = std::sqrt(1.0f - (squares < 1.0f ? squares : 1.0f));
   if (readFlag())
      q.w = -q.w;
   q.toMatrix(*m);
   // Stored after toMatrix, so that whatever it puts in these elements is replaced.
   m->m[3] = translation[0];
   m->m[7] = translation[1];
   m->m[11] = translation[2];
}

// ---- strings ---------------------------------------------------------------------

void BitStream::writeString(const char* text, S32 maxLength)
{
   if (!text)
      text = "";
   U32 limit = maxLength < 0 ? 0 : U32(maxLength);
   if (limit > MaxStringLength)
      limit = MaxStringLength;

   if (prefixBuffer)
   {
      // Counts the characters shared with the previous string before the buffer is overwritten.
      // After "player1", "player2" goes out as a set flag, the count 6 and "2". The count has 8
      // bits, so MaxStringLength must not exceed 255.
      U32 shared = 0;
      while (shared < limit && text[shared] && text[shared] == prefixBuffer[shared])
         shared++;
      dStrncpy(prefixBuffer, text, limit);
      prefixBuffer[limit] = '\0';
      if (writeFlag(shared > 2))
      {
         writeInt(S32(shared), 8);
         text += shared;
         limit -= shared;
      }
   }
   HuffmanStringCoder::instance().writeString(*this, text, limit);
}

// Mirrors writeString: both ends must handle the same strings in the same order, or their prefix
// buffers drift apart. out needs room for ShortStringBufferSize characters, since the prefix case
// copies the full buffer.
void BitStream::readString(char* out)
{
   HuffmanStringCoder& coder = HuffmanStringCoder::instance();
   out[0] = '\0';
   if (!prefixBuffer)
   {
      coder.readString(*this, out, ShortStringBufferSize);
      return;
   }

   const S32 start = bitPosition;
   const bool hasPrefix = readFlag();
   // readFlag returns false both for a clear flag and for a refused read; an unmoved position
   // means the latter.
   if (bitPosition == start)
      return;
   if (!hasPrefix)
   {
      if (coder.readString(*this, out, ShortStringBufferSize))
         dStrcpyBounded(prefixBuffer, ShortStringBufferSize, out);
      return;
   }

   const S32 shared = readInt(8);
   // One flag and 8 count bits make 9; anything else means the count could not be read.
   if (bitPosition != start + 9)
      return;
   // Decode the rest aside so that a bad packet leaves the prefix as it was;
   // prefix and rest together must fit the 256-character buffers.
   char rest[ShortStringBufferSize];
   if (!coder.readString(*this, rest, ShortStringBufferSize - U32(shared)))
      return;
   dStrcpyBounded(prefixBuffer + shared, ShortStringBufferSize - U32(shared), rest);
   dMemcpy(out, prefixBuffer, ShortStringBufferSize);
   out[ShortStringBufferSize - 1] = '\0';
}

// ---- ResizeBitStream -------------------------------------------------------------

ResizeBitStream::ResizeBitStream(U32 minFree, U32 initialSize) : minimumFreeBytes(minFree)
{
   if (initialSize == 0)
      initialSize = 2 * minimumFreeBytes;
   setBuffer(dMalloc(initialSize), S32(initialSize));
}

ResizeBitStream::~ResizeBitStream()
{
   dFree(buffer);
}

// Ensures minimumFreeBytes free behind the position, unless growth fails. With a minimum of 100, a
// 1000-byte buffer and position 950, it grows to 1150. Growth may move the buffer, so pointers
// taken earlier become stale.
void ResizeBitStream::growIfNeeded()
{
   const U64 position = getPosition();
   if (U64(bufferSize) >= position + minimumFreeBytes)
      return;
   const U64 newSize = position + 2 * U64(minimumFreeBytes);
   if (newSize > U64(S32_MAX / 8))
      return; // positions are 32-bit bit counts; the writes will fail instead
   void* grown = dRealloc(buffer, dsize_t(newSize));
   if (!grown)
      return;
   // setBuffer resets these three, so they are saved and put back for the stream to carry on where
   // it was.
   const S32 keepPosition = bitPosition;
   const bool keepError = errorFlag;
   const bool keepCompression = compressionPointOn;
   setBuffer(grown, S32(newSize));
   bitPosition = keepPosition;
   errorFlag = keepError;
   compressionPointOn = keepCompression;
}
