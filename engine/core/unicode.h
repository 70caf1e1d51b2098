// UTF-8 / UTF-16 conversion, Basic Multilingual Plane only.
//
// Text is stored as UTF-8 and turned into UTF-16 only where characters are
// indexed one by one (glyph lookup, text layout, text entry). Characters
// outside the BMP, surrogate code points and malformed sequences all become
// U+FFFD; conversion never fails and resynchronises one byte or unit later.
// Every output buffer is terminated and never written past its capacity.
#pragma once

#include "platform/types.h"

constexpr UTF32 ReplacementChar = 0xFFFD;

/// Decodes one character of text; consumed (when given) receives the bytes used.
UTF32 oneUTF8toUTF32(const UTF8* text, U32* consumed = nullptr);
/// Writes the character as 1 to 3 bytes into out (room for 3) and returns their number.
U32 oneUTF32toUTF8(UTF32 codePoint, UTF8* out);

/// Converts up to capacity units and terminates them, so out must hold
/// capacity + 1 units; returns the units written.
U32 convertUTF8toUTF16(const UTF8* text, UTF16* out, U32 capacity);
/// Converts into a buffer of capacity bytes, whole characters only, terminated
/// (capacity 0 writes nothing); returns the bytes written before the NUL.
U32 convertUTF16toUTF8(const UTF16* text, UTF8* out, U32 capacity);
/// The number of units before the 0 unit.
U32 lengthUTF16(const UTF16* text);
