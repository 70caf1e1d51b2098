/*
 * Turns a movie's raw bytes into numbers, strings, rectangles, matrices and colours. Fixed-size
 * byte reads go through take, which checks the bounds and moves mPos; ub alone unpacks bits,
 * keeping the current byte in mBits and its unread bits in mBitsLeft. Since ub moves mPos as soon
 * as it loads a byte, align only has to forget the leftover bits.
 */
#include "swf/swfStream.h"

#include <cstring>

namespace gameswf::detail
{
bool SwfReader::fail(const char* reason)
{
   if (!mFailed)
   {
      mFailed = true;
      mReason = reason;
   }
   return false;
}

// The bytes are consumed here even if the inner reader stops early, so the caller stays in step
// with the next record. When too few remain, both readers fail and the inner one carries the first
// reason.
SwfReader SwfReader::window(size_t count)
{
   align();
   const U8* start = take(count);
   SwfReader inner(start, start ? count : 0);
   if (!start)
      inner.fail(mReason);
   return inner;
}

const U8* SwfReader::take(size_t count)
{
   align();
   // mPos never exceeds mSize, so this subtraction cannot wrap, while mPos + count could.
   if (mFailed || count > mSize - mPos)
   {
      fail("the data end inside a record");
      return nullptr;
   }
   const U8* at = mData + mPos;
   mPos += count;
   return at;
}

U8 SwfReader::u8()
{
   const U8* at = take(1);
   return at ? at[0] : 0;
}

U16 SwfReader::u16()
{
   const U8* at = take(2);
   return at ? U16(at[0] | at[1] << 8) : 0;
}

U32 SwfReader::u32()
{
   const U8* at = take(4);
   return at ? U32(at[0]) | U32(at[1]) << 8 | U32(at[2]) << 16 | U32(at[3]) << 24 : 0;
}

S16 SwfReader::s16() { return S16(u16()); }

F32 SwfReader::f32()
{
   const U32 bits = u32();
   F32 value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}

F64 SwfReader::f64()
{
   // Action doubles store their high word first.
   const U64 high = u32();
   const U64 low = u32();
   const U64 bits = high << 32 | low;
   F64 value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}

F32 SwfReader::fixed8() { return F32(S16(u16())) / 256.0f; }

std::string SwfReader::string()
{
   align();
   if (mFailed)
      return std::string();
   const void* end = std::memchr(mData + mPos, 0, mSize - mPos);
   if (!end)
   {
      fail("a string has no end");
      return std::string();
   }
   const size_t length = static_cast<const U8*>(end) - (mData + mPos);
   std::string text(reinterpret_cast<const char*>(mData + mPos), length);
   mPos += length + 1;
   return text;
}

U32 SwfReader::ub(U32 bits)
{
   if (bits > 32)
   {
      fail("a bit field is wider than 32 bits");
      return 0;
   }
   U32 value = 0;
   while (bits)
   {
      if (mBitsLeft == 0)
      {
         if (mFailed || mPos >= mSize)
         {
            fail("the data end inside a bit field");
            return 0;
         }
         mBits = mData[mPos++];
         mBitsLeft = 8;
      }
      // A field may straddle bytes, so each turn takes what the current byte can still give and
      // appends it below the bits already gathered. For 5 bits of a fresh 0x78, shift is 3 and
      // part is 15, with 3 bits left over.
      const U32 take = bits < mBitsLeft ? bits : mBitsLeft;
      const U32 shift = mBitsLeft - take;
      const U32 part = (U32(mBits) >> shift) & ((1u << take) - 1);
      value = (value << take) | part;
      mBitsLeft -= take;
      bits -= take;
   }
   return value;
}

S32 SwfReader::sb(U32 bits)
{
   if (bits == 0)
      return 0;
   const U32 value = ub(bits);
   if (bits >= 32)
      return S32(value);
   // Flipping the sign bit and then subtracting it extends the sign: in 5 bits, 29 becomes 13 and
   // then -3.
   const U32 sign = 1u << (bits - 1);
   return S32((value ^ sign) - sign);
}

F32 SwfReader::fb(U32 bits) { return F32(sb(bits)) / 65536.0f; }

rect SwfReader::readRect()
{
   align();
   const U32 bits = ub(5);
   rect r;
   r.m_x_min = F32(sb(bits));
   r.m_x_max = F32(sb(bits));
   r.m_y_min = F32(sb(bits));
   r.m_y_max = F32(sb(bits));
   align();
   return r;
}

matrix SwfReader::readMatrix()
{
   align();
   matrix m;
   if (ub(1))
   {
      const U32 bits = ub(5);
      m.m_[0][0] = fb(bits);
      m.m_[1][1] = fb(bits);
   }
   if (ub(1))
   {
      const U32 bits = ub(5);
      m.m_[1][0] = fb(bits);
      m.m_[0][1] = fb(bits);
   }
   const U32 bits = ub(5);
   m.m_[0][2] = F32(sb(bits));
   m.m_[1][2] = F32(sb(bits));
   align();
   return m;
}

cxform SwfReader::readCxform(bool withAlpha)
{
   align();
   cxform cx;
   const bool hasAdd = ub(1) != 0;
   const bool hasMult = ub(1) != 0;
   const U32 bits = ub(4);
   const U32 channels = withAlpha ? 4 : 3;
   // Multipliers come before addends although their flag comes second. A stored 256 means 1.0, and
   // a channel that is not read keeps its identity default.
   if (hasMult)
      for (U32 c = 0; c < channels; c++)
         cx.m_[c][0] = F32(sb(bits)) / 256.0f;
   if (hasAdd)
      for (U32 c = 0; c < channels; c++)
         cx.m_[c][1] = F32(sb(bits));
   align();
   return cx;
}

rgba SwfReader::readRGB()
{
   const U8 r = u8(), g = u8(), b = u8();
   return rgba(r, g, b, 255);
}

rgba SwfReader::readRGBA()
{
   const U8 r = u8(), g = u8(), b = u8(), a = u8();
   return rgba(r, g, b, a);
}
} // namespace gameswf::detail
