// The escape rules of script string literals, shared by the scanner (collapse)
// and everything that writes texts back out as script (expand).
#include "console/console.h"
#include "platform/platform.h"

namespace
{
struct ColorEscape
{
   char code;
   U8 byte;
   bool written; ///< expandEscapeString uses this form for the byte
};

// \c escapes: the colour bytes of tagged and GUI text.
constexpr ColorEscape ColorEscapes[] = {
   {'0', 0x01, true}, {'1', 0x02, true}, {'2', 0x03, true}, {'3', 0x04, true}, {'4', 0x05, true},
   {'5', 0x06, true}, {'6', 0x07, true}, {'7', 0x0B, true}, {'8', 0x0C, true}, {'9', 0x0E, true},
   {'r', 0x0F, true}, {'p', 0x10, false}, {'o', 0x11, false},
};

S32 hexValue(char c)
{
   if (c >= '0' && c <= '9')
      return c - '0';
   if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
   if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
   return -1;
}

const ColorEscape* colorForCode(char code)
{
   for (const ColorEscape& e : ColorEscapes)
      if (e.code == code)
         return &e;
   return nullptr;
}

const ColorEscape* colorForByte(U8 byte)
{
   for (const ColorEscape& e : ColorEscapes)
      if (e.written && e.byte == byte)
         return &e;
   return nullptr;
}

/// The escaped form of one byte into out (at most 4 bytes + NUL). A first
/// byte 0x01 is written \x01: collapsing \c0 there gives 0x02 0x01, so \c0
/// would not read back as the byte it came from.
void escapeByte(U8 c, bool first, char* out)
{
   switch (c)
   {
   case '\t': dStrcpy(out, "\\t"); return;
   case '\n': dStrcpy(out, "\\n"); return;
   case '\r': dStrcpy(out, "\\r"); return;
   case '"': dStrcpy(out, "\\\""); return;
   case '\'': dStrcpy(out, "\\'"); return;
   case '\\': dStrcpy(out, "\\\\"); return;
   default: break;
   }
   const ColorEscape* e = colorForByte(c);
   if (e && !(first && c == 0x01))
   {
      out[0] = '\\';
      out[1] = 'c';
      out[2] = e->code;
      out[3] = 0;
   }
   else if (c < 0x20)
      dSprintf(out, 5, "\\x%02X", c);
   else
   {
      out[0] = char(c);
      out[1] = 0;
   }
}
} // namespace

S32 Con::colorCodeAction(U32 character)
{
   for (const ColorEscape& e : ColorEscapes)
   {
      if (e.byte != character)
         continue;
      if (e.code >= '0' && e.code <= '9')
         return e.code - '0';
      return e.code == 'r' ? ColorCodeReset : e.code == 'p' ? ColorCodePush : ColorCodePop;
   }
   return NotAColorCode;
}

bool collapseEscapeString(char* text)
{
   char* out = text;
   for (const char* in = text; *in;)
   {
      if (*in != '\\')
      {
         *out++ = *in++;
         continue;
      }
      const char code = in[1];
      switch (code)
      {
      case 0: // a trailing backslash is dropped
         in += 1;
         continue;
      case 'n': *out++ = '\n'; in += 2; continue;
      case 'r': *out++ = '\r'; in += 2; continue;
      case 't': *out++ = '\t'; in += 2; continue;
      case 'x':
      {
         const S32 hi = hexValue(in[2]);
         const S32 lo = hi < 0 ? -1 : hexValue(in[3]);
         if (lo < 0)
         {
            *out = 0;
            return false;
         }
         *out++ = char(hi * 16 + lo);
         in += 4;
         continue;
      }
      case 'c':
      {
         const ColorEscape* e = colorForCode(in[2]);
         if (!e)
         {
            *out = 0;
            return false;
         }
         // Byte 0x01 first in a text marks a tagged string; keep plain text from starting with it.
         if (e->byte == 0x01 && out == text)
            *out++ = 0x02;
         *out++ = char(e->byte);
         in += 3;
         continue;
      }
      default:
         *out++ = code;
         in += 2;
         continue;
      }
   }
   *out = 0;
   return true;
}

bool expandEscapeString(char* destination, const char* source, U32 size)
{
   if (size == 0)
      return false;
   U32 used = 0;
   for (const char* in = source; *in; ++in)
   {
      char piece[8];
      escapeByte(U8(*in), in == source, piece);
      const U32 len = U32(dStrlen(piece));
      if (used + len + 1 > size)
      {
         destination[used] = 0;
         return false;
      }
      dMemcpy(destination + used, piece, len);
      used += len;
   }
   destination[used] = 0;
   return true;
}
