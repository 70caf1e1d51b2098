// ListText: the small text routines the list controls share (owned row
// copies, tab-separated columns, case-blind comparison, measuring spans).
#pragma once

#include "platform/types.h"

class GFont;

namespace ListText
{
/// A run of bytes inside a NUL-terminated text.
struct Span
{
   const char* text;
   U32 length;
};

/// A dMalloc'ed copy (none copies as ""); free it with dFree.
char* copy(const char* text);
/// The column after previous (the first column of previous.text when first).
Span nextColumn(Span previous, bool first);
/// The column-th tab-separated field (from 0); empty when the text has fewer, or for a negative column.
Span field(const char* text, S32 column);
/// Byte by byte, ASCII letters folded: -1, 0 or 1.
S32 compareIgnoringCase(Span a, Span b);
/// UTF-8 characters in the span.
U32 characters(Span span);
/// The span's width in the font (0 when empty).
U32 width(GFont* font, Span span);
} // namespace ListText
