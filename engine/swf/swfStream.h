// SwfReader: bounded reading of a movie's bytes and bit fields.
//
// Every read past the end (of the whole input, or of the tag window the
// reader was made for) fails the reader: the value read is 0 and ok() stays
// false with the first reason, so a parser may read a whole record and test
// once. Bit fields read from the current byte's high bits down; byte reads
// first drop any partial byte.
#pragma once

#include <string>

#include "swf/gameswf.h"

namespace gameswf::detail
{
class SwfReader
{
public:
   SwfReader(const U8* data, size_t size) : mData(data), mSize(size) {}

   bool ok() const { return !mFailed; }
   const char* reason() const { return mReason; }
   /// Records the first reason; answers false.
   bool fail(const char* reason);
   size_t position() const { return mPos; }
   size_t remaining() const { return mFailed ? 0 : mSize - mPos; }
   bool atEnd() const { return mPos >= mSize; }
   /// A reader of the next count bytes (consumed here); a failed one when fewer remain.
   SwfReader window(size_t count);

   U8 u8();
   U16 u16();
   U32 u32();
   S16 s16();
   F32 f32();
   F64 f64();
   /// 8.8 fixed point.
   F32 fixed8();
   /// count bytes (null and failed when fewer remain).
   const U8* take(size_t count);
   void skip(size_t count) { take(count); }
   /// A zero-terminated string (failed when no terminator remains).
   std::string string();

   void align() { mBitsLeft = 0; }
   U32 ub(U32 bits);
   S32 sb(U32 bits);
   /// 16.16 fixed point in bits.
   F32 fb(U32 bits);

   rect readRect();
   matrix readMatrix();
   cxform readCxform(bool withAlpha);
   rgba readRGB();
   rgba readRGBA();

private:
   const U8* mData;
   size_t mSize;
   size_t mPos = 0;
   U8 mBits = 0;
   U32 mBitsLeft = 0;
   bool mFailed = false;
   const char* mReason = "";
};
} // namespace gameswf::detail
