#include "core/unicode.h"

namespace
{
// Sequence length by lead byte, indexed by the byte shifted right by 1
// (0: a continuation byte, or 254/255, which start nothing).
const U8 gUTF8Lengths[128] = {
   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 0-63
   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 64-127
   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 128-191
   2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 192-223
   3, 3, 3, 3, 3, 3, 3, 3,                         // 224-239
   4, 4, 4, 4,                                     // 240-247
   5, 5,                                           // 248-251
   6,                                              // 252-253
   0,                                              // 254-255
};

// Value bits of the lead byte, by sequence length.
const U8 gUTF8LeadMasks[7] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

constexpr U32 ContinuationMask = 0x3F;

U32 sequenceLength(UTF8 byte) { return gUTF8Lengths[U8(byte) >> 1]; }

bool isSurrogate(UTF32 value) { return value >= 0xD800 && value <= 0xDFFF; }
bool isHighSurrogate(UTF16 unit) { return (unit >> 10) == (0xD800 >> 10); }
bool isLowSurrogate(UTF16 unit) { return (unit >> 10) == (0xDC00 >> 10); }

/// Only BMP characters outside the surrogate range pass unchanged.
UTF32 bmpOrReplacement(UTF32 value) { return isSurrogate(value) || value >= 0x10000 ? ReplacementChar : value; }

/// Decodes one character of UTF-16; consumed receives the units used.
UTF32 oneUTF16toUTF32(const UTF16* text, U32& consumed)
{
   consumed = 1;
   const UTF16 unit = text[0];
   if (isHighSurrogate(unit))
   {
      if (!isLowSurrogate(text[1]))
         return ReplacementChar;
      consumed = 2;
      return bmpOrReplacement(0x10000 + (UTF32(unit & 0x3FF) << 10) + (text[1] & 0x3FF));
   }
   if (isLowSurrogate(unit))
      return ReplacementChar;
   return unit;
}
} // namespace

UTF32 oneUTF8toUTF32(const UTF8* text, U32* consumed)
{
   const U32 length = sequenceLength(text[0]);
   U32 used = 1;
   UTF32 value = ReplacementChar;
   if (length != 0)
   {
      value = U8(text[0]) & gUTF8LeadMasks[length];
      for (U32 i = 1; i < length; ++i)
      {
         // Anything but a continuation byte (the NUL included) ends the sequence.
         if (sequenceLength(text[i]) != 0)
         {
            value = ReplacementChar;
            used = 1;
            break;
         }
         value = (value << 6) | (U8(text[i]) & ContinuationMask);
         used = i + 1;
      }
   }
   if (consumed)
      *consumed = used;
   return bmpOrReplacement(value);
}

U32 oneUTF32toUTF8(UTF32 codePoint, UTF8* out)
{
   const UTF32 value = bmpOrReplacement(codePoint);
   if (value < 0x80)
   {
      out[0] = UTF8(value);
      return 1;
   }
   if (value < 0x800)
   {
      out[0] = UTF8(0xC0 | (value >> 6));
      out[1] = UTF8(0x80 | (value & ContinuationMask));
      return 2;
   }
   out[0] = UTF8(0xE0 | (value >> 12));
   out[1] = UTF8(0x80 | ((value >> 6) & ContinuationMask));
   out[2] = UTF8(0x80 | (value & ContinuationMask));
   return 3;
}

U32 convertUTF8toUTF16(const UTF8* text, UTF16* out, U32 capacity)
{
   U32 written = 0;
   while (written < capacity && *text)
   {
      U32 consumed = 0;
      out[written++] = UTF16(oneUTF8toUTF32(text, &consumed));
      text += consumed;
   }
   out[written] = 0;
   return written;
}

U32 convertUTF16toUTF8(const UTF16* text, UTF8* out, U32 capacity)
{
   if (capacity == 0)
      return 0;
   // Written as written + 3 < capacity so a tiny capacity cannot wrap: a whole
   // 3-byte character and the NUL always fit.
   U32 written = 0;
   while (*text && written + 3 < capacity)
   {
      U32 consumed = 0;
      const UTF32 value = oneUTF16toUTF32(text, consumed);
      text += consumed;
      written += oneUTF32toUTF8(value, out + written);
   }
   out[written] = 0;
   return written;
}

U32 lengthUTF16(const UTF16* text)
{
   U32 length = 0;
   while (text[length])
      ++length;
   return length;
}
