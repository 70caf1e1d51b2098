#include "core/stream.h"

#include <cmath>

#include "core/stringTable.h"
#include "math/color.h"
#include "platform/platform.h"

void Stream::readString(char* buffer)
{
   U8 length = 0;
   buffer[0] = 0;
   if (!read(&length))
      return;
   // The buffer holds 256 bytes, so any u8 length and its terminator fit.
   if (length > 0 && !read(length, buffer))
   {
      buffer[0] = 0;
      return;
   }
   buffer[length] = 0;
}

void Stream::writeString(const char* text, S32 maxLen)
{
   const U32 textLength = text ? dStrlen(text) : 0;
   U32 limit = maxLen < 0 ? 0 : U32(maxLen);
   if (limit > 255)
      limit = 255;
   const U8 length = U8(textLength < limit ? textLength : limit);
   write(length);
   if (length > 0)
      write(length, text);
}

const char* Stream::readInternedString(bool caseSensitive)
{
   char buffer[ShortStringBufferSize];
   readString(buffer);
   return StringTable::insert(buffer, caseSensitive);
}

void Stream::readLine(char* buffer, U32 bufferSize)
{
   if (bufferSize == 0)
      return;
   buffer[0] = 0;
   if (bufferSize == 1)
      return;

   char c = '\r';
   while (c == '\r')
   {
      if (!read(&c))
         return;
   }
   if (c == '\n')
      return;

   U32 stored = 0;
   buffer[stored++] = c;
   while (stored < bufferSize - 1)
   {
      if (!read(&c) || c == '\n')
         break;
      if (c != '\r')
         buffer[stored++] = c;
   }
   buffer[stored] = 0;
}

void Stream::writeLine(const char* text)
{
   write(dStrlen(text), text);
   write(2, "\r\n");
}

namespace
{
// Byte form of a float colour component: low 8 bits of the truncated value
// taken through a 16-bit integer; out-of-range components wrap, not clamp.
// The low 8 bits are taken with fmod, because converting a float beyond the
// int range (a huge or infinite component from a script) is undefined; a
// component that is not a number writes 0.
U8 colorComponentToByte(F32 component)
{
   const F32 value = std::trunc(component * 255.0f + 0.5f);
   if (!std::isfinite(value))
      return 0;
   return U8(S32(std::fmod(value, 256.0f)));
}

constexpr F32 ByteToColorComponent = 0.003921569f; // 1/255
} // namespace

bool Stream::writeColorI(const ColorI& color)
{
   const U8 bytes[4] = {color.red, color.green, color.blue, color.alpha};
   return write(4, bytes);
}

bool Stream::readColorI(ColorI* color)
{
   U8 bytes[4];
   if (!read(4, bytes))
      return false;
   color->red = bytes[0];
   color->green = bytes[1];
   color->blue = bytes[2];
   color->alpha = bytes[3];
   return true;
}

bool Stream::writeColorF(const ColorF& color)
{
   const U8 bytes[4] = {colorComponentToByte(color.red), colorComponentToByte(color.green),
                        colorComponentToByte(color.blue), colorComponentToByte(color.alpha)};
   return write(4, bytes);
}

bool Stream::readColorF(ColorF* color)
{
   U8 bytes[4];
   if (!read(4, bytes))
      return false;
   color->red = bytes[0] * ByteToColorComponent;
   color->green = bytes[1] * ByteToColorComponent;
   color->blue = bytes[2] * ByteToColorComponent;
   color->alpha = bytes[3] * ByteToColorComponent;
   return true;
}

U32 nextPowerOfTwo(U32 value)
{
   // Values above 2^31 have no 32-bit answer; they get the largest power.
   if (value == 0 || value > 0x80000000u)
      return 0x80000000u;
   U32 power = 1;
   while (power < value)
      power <<= 1;
   return power;
}

U32 floorLog2(U32 value)
{
   if (value == 0)
      return U32_MAX;
   U32 index = 0;
   while (value >>= 1)
      ++index;
   return index;
}
