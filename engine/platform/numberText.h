// Numbers to texts and back, with exactly the C library's results but
// without its general formatter and parser on the common path.
//
// Rules: formatFloat gives the text of printf's "%g" (six significant
// digits, "nan", "-nan", "inf", "-inf"), formatInt that of "%d"; parseFloat
// returns what strtod(text, nullptr) returns and parseLong what
// strtol(text, nullptr, 10) returns (the C locale in both directions).
// Decimal texts (with an exponent or not) whose digits and power of ten a
// double holds exactly, and integral values up to 2^53, take a short path;
// every other case goes to the C library, so the results never differ.
#pragma once

#include "platform/types.h"

namespace NumberText
{
/// Room every formatted number fits in, its terminator included.
constexpr U32 BufferSize = 32;

/// "%g" of value into out (BufferSize bytes); returns the length.
U32 formatFloat(char* out, F64 value);
/// formatFloat, with what parseFloat and parseLong give for the text written.
U32 formatFloat(char* out, F64 value, F64* asFloat, S64* asLong);
/// What parseFloat and parseLong give for the text formatFloat writes for
/// value, found without writing it, where that is quick (integral values
/// from 10^6 up to 2^53); false otherwise. The float parse, as a 32-bit
/// float, prints that same text again.
bool shortFloatParses(F64 value, F64* asFloat, S64* asLong);
/// Whether formatFloat writes value exactly (it is a multiple of 1/64 below
/// 10^6 whose decimals take at most six significant digits), so parsing
/// that text gives value back; false also where that is not quick to tell.
bool formatsExactly(F64 value);
/// "%d" of value into out (at least 12 bytes); returns the length.
inline U32 formatInt(char* out, S32 value);
/// strtod(text, nullptr).
inline F64 parseFloat(const char* text);
/// strtol(text, nullptr, 10).
inline S64 parseLong(const char* text);
/// Both parses of one text at once.
inline void parseNumber(const char* text, F64* asFloat, S64* asLong);

/// The three parses for texts other than a few plain digits (with a sign or not).
F64 parseFloatText(const char* text);
S64 parseLongText(const char* text);
void parseNumberText(const char* text, F64* asFloat, S64* asLong);

/// A text of 1 to 9 digits and nothing after them: its value, which both
/// parsers give. Scripts hand such texts on all the time (counts, indexes, ids).
inline bool readPlainDigits(const char* text, U32& value)
{
   value = 0;
   U32 i = 0;
   for (; i < 9; i++)
   {
      const U32 digit = U32(U8(text[i])) - U32('0');
      if (digit > 9)
         break;
      value = value * 10 + digit;
   }
   return i > 0 && text[i] == 0;
}

/// readPlainDigits after an optional minus sign, giving what both parsers
/// give: the magnitude, negated when negative ("-0" reads as -0.0 and 0).
inline bool readPlainInteger(const char* text, F64* asFloat, S64* asLong)
{
   const bool negative = text[0] == '-';
   U32 magnitude;
   if (!readPlainDigits(text + (negative ? 1 : 0), magnitude))
      return false;
   *asFloat = negative ? -F64(magnitude) : F64(magnitude);
   *asLong = negative ? -S64(magnitude) : S64(magnitude);
   return true;
}

/// A plain integer text that is exactly "%d" of its value (no leading zero,
/// no "-0"): that value.
inline bool readDecimalText(const char* text, S32* value)
{
   F64 asFloat;
   S64 asLong;
   if (!readPlainInteger(text, &asFloat, &asLong))
      return false;
   const char* digits = text[0] == '-' ? text + 1 : text;
   if (digits[0] == '0' && (digits[1] != 0 || digits != text))
      return false;
   *value = S32(asLong);
   return true;
}

inline F64 parseFloat(const char* text)
{
   F64 asFloat;
   S64 asLong;
   return readPlainInteger(text, &asFloat, &asLong) ? asFloat : parseFloatText(text);
}

inline S64 parseLong(const char* text)
{
   F64 asFloat;
   S64 asLong;
   return readPlainInteger(text, &asFloat, &asLong) ? asLong : parseLongText(text);
}

inline void parseNumber(const char* text, F64* asFloat, S64* asLong)
{
   if (!readPlainInteger(text, asFloat, asLong))
      parseNumberText(text, asFloat, asLong);
}

/// "00" to "99", two characters each.
extern const char DigitPairs[201];

/// Decimal digits of a 32-bit value (1 for 0).
inline U32 digitCount(U32 value)
{
   static constexpr U32 PowersOfTen[10] = {1,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};
   // An odd value has the same digit count (powers of ten are even), and 0 becomes 1.
   const U32 odd = value | 1;
   // 1233 / 4096 is just above log10(2): the power of ten at or below 2^bits.
   const U32 guess = (U32(32 - __builtin_clz(odd)) * 1233) >> 12;
   return guess + (odd >= PowersOfTen[guess] ? 1 : 0);
}

// Inline: the interpreter prints integers for nearly every value it hands on.
inline U32 formatInt(char* out, S32 value)
{
   U32 magnitude = value < 0 ? 0u - U32(value) : U32(value);
   const U32 length = (value < 0 ? 1 : 0) + digitCount(magnitude);
   out[0] = '-'; // the first digit's place when not negative
   out[length] = 0;
   char* at = out + length;
   while (magnitude >= 100)
   {
      const U32 pair = (magnitude % 100) * 2;
      magnitude /= 100;
      *--at = DigitPairs[pair + 1];
      *--at = DigitPairs[pair];
   }
   if (magnitude >= 10)
   {
      *--at = DigitPairs[magnitude * 2 + 1];
      *--at = DigitPairs[magnitude * 2];
   }
   else
      *--at = char('0' + magnitude);
   return length;
}
} // namespace NumberText
