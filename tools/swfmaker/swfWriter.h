// The bytes of a movie file: little-endian values, bit fields written from
// the high bit down, and tags (code and body) gathered into a plain or
// zlib-compressed movie.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace swfmaker
{
class BitWriter
{
public:
   std::vector<U8> bytes;

   void u8(U32 v);
   void u16(U32 v);
   void u32(U32 v);
   void s16(S32 v) { u16(U32(v) & 0xFFFF); }
   void f32(F32 v);
   /// Action doubles: the high word first.
   void f64(F64 v);
   /// Text and its terminating zero.
   void string(const std::string& text);
   void append(const std::vector<U8>& more);

   void ub(U32 value, U32 bits);
   void sb(S32 value, U32 bits);
   /// Finishes a partial byte with zero bits.
   void flushBits();

   /// Bits a signed field needs for value (at least 1... or 2 for a sign).
   static U32 signedBits(S32 value);
   static U32 unsignedBits(U32 value);

   /// Twips.
   void rect(S32 xMin, S32 xMax, S32 yMin, S32 yMax);
   /// Scale, rotate-skew (b, c) and translation (twips), 16.16 for the first four.
   void matrix(F32 a, F32 b, F32 c, F32 d, S32 tx, S32 ty);
   /// Multiply terms (1 = 256) and add terms, with alpha.
   void cxform(const F32 multiply[4], const S32 add[4]);

private:
   U32 mBitBuffer = 0;
   U32 mBitCount = 0;
};

struct Tag
{
   U16 code;
   std::vector<U8> body;
};

/// Appends a tag's header and body (long form for bodies of 63 bytes or more).
void writeTag(BitWriter& out, U16 code, const std::vector<U8>& body);

struct MovieHeader
{
   U8 version = 8;
   U32 width = 800, height = 600;
   F32 frameRate = 12;
   U32 frameCount = 1;
   bool compressed = false;
};

/// The whole file: header, frame rectangle, rate, count, then the tags and an End tag.
std::vector<U8> writeMovie(const MovieHeader& header, const std::vector<Tag>& tags);
} // namespace swfmaker
