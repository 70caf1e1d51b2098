/*
 * Helpers that cut tab-separated text into columns, then compare or measure them without copying.
 * Spans point into the caller's text, which must outlive them.
 */
#include "gui/controls/guiListText.h"

#include "dgl/gFont.h"
#include "platform/platform.h"

namespace ListText
{
char* copy(const char* text)
{
   if (!text)
      text = "";
   const dsize_t length = dStrlen(text);
   char* out = static_cast<char*>(dMalloc(length + 1));
   dMemcpy(out, text, length + 1);
   return out;
}

Span nextColumn(Span previous, bool first)
{
   const char* start = previous.text;
   // Skips the tab that ended the previous column, but never steps past the terminator.
   if (!first)
      start += previous.text[previous.length] ? previous.length + 1 : previous.length;
   const char* tab = dStrchr(start, '\t');
   return {start, U32(tab ? tab - start : dStrlen(start))};
}

Span field(const char* text, S32 column)
{
   if (column < 0)
      return {"", 0};
   Span span = nextColumn({text, 0}, true);
   for (S32 i = 0; i < column; ++i)
   {
      // "a\tb" has no column 2: column 1 ends at the terminator.
      if (!span.text[span.length])
         return {"", 0};
      span = nextColumn(span, false);
   }
   return span;
}

S32 compareIgnoringCase(Span a, Span b)
{
   const U32 shorter = a.length < b.length ? a.length : b.length;
   for (U32 i = 0; i < shorter; ++i)
   {
      U8 x = U8(a.text[i]), y = U8(b.text[i]);
      if (x >= 'A' && x <= 'Z')
         x = U8(x + ('a' - 'A'));
      if (y >= 'A' && y <= 'Z')
         y = U8(y + ('a' - 'A'));
      // Unsigned bytes put non-ASCII text after ASCII.
      if (x != y)
         return x < y ? -1 : 1;
   }
   return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
}

U32 characters(Span span)
{
   U32 count = 0;
   for (U32 i = 0; i < span.length; ++i)
      if ((U8(span.text[i]) & 0xC0) != 0x80)
         ++count;
   return count;
}

U32 width(GFont* font, Span span)
{
   // Testing for zero first keeps count - 1 from wrapping.
   const U32 count = characters(span);
   // getStringWidthN measures one character more than it is told.
   return font && count ? font->getStringWidthN(span.text, count - 1) : 0;
}
} // namespace ListText
