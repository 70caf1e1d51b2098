/*
 * Packs numbers, texts and bit fields into bytes and assembles tags into a whole movie file. Bit
 * fields collect in a partial byte that ub fills from the high bit; the byte-wise calls flush it
 * first and so start on a byte boundary, and a run of bit fields needs flushBits before bytes is
 * read. writeMovie builds the body in one BitWriter, passing tags through writeTag, then puts the
 * eight leading bytes before it.
 */
#include "swfWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swfmaker
{
void BitWriter::u8(U32 v)
{
   flushBits();
   bytes.push_back(U8(v));
}

void BitWriter::u16(U32 v)
{
   // u8 keeps just the low byte, so v needs no mask.
   u8(v);
   u8(v >> 8);
}

void BitWriter::u32(U32 v)
{
   u16(v);
   u16(v >> 16);
}

void BitWriter::f32(F32 v)
{
   U32 bits;
   std::memcpy(&bits, &v, 4);
   u32(bits);
}

void BitWriter::f64(F64 v)
{
   U64 bits;
   std::memcpy(&bits, &v, 8);
   // Each word is still little-endian: 1.0 becomes 00 00 F0 3F 00 00 00 00.
   u32(U32(bits >> 32));
   u32(U32(bits));
}

void BitWriter::string(const std::string& text)
{
   flushBits();
   bytes.insert(bytes.end(), text.begin(), text.end());
   bytes.push_back(0);
}

void BitWriter::append(const std::vector<U8>& more)
{
   flushBits();
   bytes.insert(bytes.end(), more.begin(), more.end());
}

void BitWriter::ub(U32 value, U32 bits)
{
   for (U32 i = bits; i-- > 0;)
   {
      mBitBuffer = (mBitBuffer << 1) | ((value >> i) & 1);
      if (++mBitCount == 8)
      {
         bytes.push_back(U8(mBitBuffer));
         mBitBuffer = 0;
         mBitCount = 0;
      }
   }
}

// ub takes the low bits, which are the two's complement form: -3 in 4 bits is 1101. A width below
// signedBits(value) would change the value.
void BitWriter::sb(S32 value, U32 bits) { ub(U32(value), bits); }

void BitWriter::flushBits()
{
   if (mBitCount)
      ub(0, 8 - mBitCount);
}

U32 BitWriter::signedBits(S32 value)
{
   U32 bits = 1;
   // One bit goes to the sign: 127 and -128 fit in 8 bits, 128 needs 9.
   while (bits < 32 && (value < -(S64(1) << (bits - 1)) || value >= (S64(1) << (bits - 1))))
      bits++;
   return bits;
}

U32 BitWriter::unsignedBits(U32 value)
{
   U32 bits = 0;
   // 0 needs no bits, 5 needs 3.
   while (bits < 32 && (U64(value) >> bits))
      bits++;
   return bits;
}

void BitWriter::rect(S32 xMin, S32 xMax, S32 yMin, S32 yMax)
{
   flushBits();
   U32 bits = 1;
   // The four values share one width: 800 pixels are 16000 twips, which need 15 bits.
   for (S32 v : {xMin, xMax, yMin, yMax})
      bits = std::max(bits, signedBits(v));
   ub(bits, 5);
   for (S32 v : {xMin, xMax, yMin, yMax})
      sb(v, bits);
   flushBits();
}

void BitWriter::matrix(F32 a, F32 b, F32 c, F32 d, S32 tx, S32 ty)
{
   flushBits();
   auto fixed = [](F32 v) { return S32(std::lround(F64(v) * 65536.0)); };
   // A scale left out reads as 1; if either factor differs, both are written.
   const bool scale = a != 1 || d != 1;
   ub(scale ? 1 : 0, 1);
   if (scale)
   {
      const U32 bits = std::max(signedBits(fixed(a)), signedBits(fixed(d)));
      ub(bits, 5);
      sb(fixed(a), bits);
      sb(fixed(d), bits);
   }
   const bool rotate = b != 0 || c != 0;
   ub(rotate ? 1 : 0, 1);
   if (rotate)
   {
      // The file's order: RotateSkew0 (c, the y row's x term), then RotateSkew1 (b).
      const U32 bits = std::max(signedBits(fixed(c)), signedBits(fixed(b)));
      ub(bits, 5);
      sb(fixed(c), bits);
      sb(fixed(b), bits);
   }
   // Translation has no flag: its width is always written, and 0 means no movement.
   const U32 bits = (tx || ty) ? std::max(signedBits(tx), signedBits(ty)) : 0;
   ub(bits, 5);
   sb(tx, bits);
   sb(ty, bits);
   flushBits();
}

void BitWriter::cxform(const F32 multiply[4], const S32 add[4])
{
   flushBits();
   S32 mult[4];
   U32 bits = 1;
   for (int i = 0; i < 4; i++)
   {
      // A factor of 1 becomes 256, which needs 10 bits.
      mult[i] = S32(std::lround(F64(multiply[i]) * 256.0));
      bits = std::max({bits, signedBits(mult[i]), signedBits(add[i])});
   }
   // Two flags say that add and multiply terms are present; the multiply terms still come first.
   ub(1, 1);
   ub(1, 1);
   ub(bits, 4);
   for (int i = 0; i < 4; i++)
      sb(mult[i], bits);
   for (int i = 0; i < 4; i++)
      sb(add[i], bits);
   flushBits();
}

void writeTag(BitWriter& out, U16 code, const std::vector<U8>& body)
{
   // The low six bits hold the length, with 0x3F marking the long form. Code 9 with 3 bytes gives
   // 0x0243, written 43 02.
   if (body.size() < 0x3F)
      out.u16(U32(code) << 6 | U32(body.size()));
   else
   {
      out.u16(U32(code) << 6 | 0x3F);
      out.u32(U32(body.size()));
   }
   out.append(body);
}

// frameCount is written as given, not counted from the tags, so the caller must keep the two in
// step.
std::vector<U8> writeMovie(const MovieHeader& header, const std::vector<Tag>& tags)
{
   BitWriter body;
   body.rect(0, S32(header.width * 20), 0, S32(header.height * 20));
   // 8.8 fixed point: 12 frames a second become 0x0C00.
   body.u16(U32(std::lround(F64(header.frameRate) * 256.0)));
   body.u16(header.frameCount);
   for (const Tag& tag : tags)
      writeTag(body, tag.code, tag.body);
   writeTag(body, 0, {});

   std::vector<U8> file = {U8(header.compressed ? 'C' : 'F'), 'W', 'S', header.version};
   // Counts the eight leading bytes and the body before compression, in both forms.
   const U32 length = U32(body.bytes.size() + 8);
   for (int i = 0; i < 4; i++)
      file.push_back(U8(length >> (8 * i)));
   if (!header.compressed)
   {
      file.insert(file.end(), body.bytes.begin(), body.bytes.end());
      return file;
   }
   // Passes the buffer's capacity in and brings the packed size back, to which the buffer is then
   // cut.
   uLongf packedSize = compressBound(uLong(body.bytes.size()));
   std::vector<U8> packed(packedSize);
   compress2(packed.data(), &packedSize, body.bytes.data(), uLong(body.bytes.size()), 9);
   packed.resize(packedSize);
   file.insert(file.end(), packed.begin(), packed.end());
   return file;
}
} // namespace swfmaker
