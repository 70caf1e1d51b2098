#include "platform/numberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace NumberText
{
const char DigitPairs[201] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                             "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                             "8081828384858687888990919293949596979899";
} // namespace NumberText

namespace
{
using NumberText::DigitPairs;

/// Powers of ten that a double holds exactly.
constexpr F64 ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr U32 MaxExactPower = 22;
/// Mantissas up to 2^53 convert to double exactly.
constexpr U64 MaxExactMantissa = U64(1) << 53;
/// Digits that a U64 accumulates without overflow.
constexpr U32 MaxMantissaDigits = 19;

U32 copyText(char* out, const char* text)
{
   const U32 length = U32(std::strlen(text));
   std::memcpy(out, text, length + 1);
   return length;
}


/// Decimal digits of value, most significant first; returns the length.
U32 formatUnsigned(char* out, U64 value)
{
   // Written in place from the last digit on: bytes copied out of a scratch
   // buffer just written would wait for those writes.
   U32 count = 1;
   for (U64 rest = value; rest >= 10; rest /= 10)
      count++;
   out[count] = 0;
   char* at = out + count;
   while (value >= 100)
   {
      const U32 pair = U32(value % 100) * 2;
      value /= 100;
      *--at = DigitPairs[pair + 1];
      *--at = DigitPairs[pair];
   }
   if (value >= 10)
   {
      *--at = DigitPairs[value * 2 + 1];
      *--at = DigitPairs[value * 2];
   }
   else
      *--at = char('0' + value);
   return count;
}

/// Powers of ten a U64 holds, for the digit count of a large integer.
constexpr U64 WholePowersOfTen[17] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull};

/// whole / 10^power for a power of 1 to 10: one constant divisor each, which
/// the compiler turns into a multiplication.
inline U64 divideByPowerOfTen(U64 whole, U32 power)
{
   switch (power)
   {
   case 1: return whole / 10u;
   case 2: return whole / 100u;
   case 3: return whole / 1000u;
   case 4: return whole / 10000u;
   case 5: return whole / 100000u;
   case 6: return whole / 1000000u;
   case 7: return whole / 10000000u;
   case 8: return whole / 100000000u;
   case 9: return whole / 1000000000u;
   default: return whole / 10000000000ull;
   }
}

/// The six significant digits and the power of ten of "%g" of an integral
/// value from 10^6 up to 2^53: rounded half to even (the value is exact, so
/// ties are true ties).
struct LargeInteger
{
   U32 digits;
   U32 exponent;
   bool negative;
};

inline LargeInteger roundLargeInteger(F64 value)
{
   LargeInteger rounded{0, 0, value < 0};
   const U64 whole = U64(S64(std::fabs(value)));
   // 1233 / 4096 is just above log10(2): the digits of 2^bits, or one more.
   const U32 guess = (U32(64 - __builtin_clzll(whole)) * 1233) >> 12;
   const U32 count = guess + (whole >= WholePowersOfTen[guess] ? 1 : 0);
   rounded.exponent = count - 1;
   const U64 scale = WholePowersOfTen[count - 6];
   rounded.digits = U32(divideByPowerOfTen(whole, count - 6));
   const U64 rest = whole - rounded.digits * scale;
   if (rest * 2 > scale || (rest * 2 == scale && (rounded.digits & 1)))
      rounded.digits++;
   if (rounded.digits == 1000000)
   {
      rounded.digits = 100000;
      rounded.exponent++;
   }
   return rounded;
}

/// What strtod and strtol give for the text of a rounded large integer.
inline void largeIntegerParses(const LargeInteger& rounded, F64* asFloat, S64* asLong)
{
   // The text reads back as its six digits times a power of ten, both exact
   // doubles (one rounding, as strtod's, whatever zeros the text drops);
   // strtol stops at the point, after the first digit.
   const F64 magnitude = F64(rounded.digits) * ExactPowersOfTen[rounded.exponent - 5];
   *asFloat = rounded.negative ? -magnitude : magnitude;
   const S64 leading = S64(rounded.digits / 100000);
   *asLong = rounded.negative ? -leading : leading;
}

inline bool isLargeInteger(F64 value)
{
   const F64 magnitude = std::fabs(value);
   // Below 2^53 the conversion to S64 and back is exact (and quicker than through U64).
   return magnitude >= 1e6 && magnitude < F64(MaxExactMantissa) && F64(S64(magnitude)) == magnitude;
}

/// "%g" of an integral value from 10^6 up to 2^53: the rounded digits, the
/// trailing zeros dropped, and an exponent of two digits. asFloat and asLong
/// get what strtod and strtol give for that text.
U32 formatLargeInteger(char* out, F64 value, F64* asFloat, S64* asLong)
{
   const LargeInteger rounded = roundLargeInteger(value);
   largeIntegerParses(rounded, asFloat, asLong);
   const U32 digits = rounded.digits, exponent = rounded.exponent;
   const U32 leading = digits / 100000;
   U32 length = 0;
   if (rounded.negative)
      out[length++] = '-';
   // The first digit and a point, the other five by pairs, then the
   // fraction's trailing zeros (and a bare point) dropped.
   char* const first = out + length;
   const U32 others = digits - leading * 100000;
   const U32 high = others / 1000, low = others - high * 1000;
   first[0] = char('0' + leading);
   first[1] = '.';
   first[2] = DigitPairs[high * 2];
   first[3] = DigitPairs[high * 2 + 1];
   first[4] = DigitPairs[(low / 10) * 2];
   first[5] = DigitPairs[(low / 10) * 2 + 1];
   first[6] = char('0' + low % 10);
   // A round value (no digit after the first) loses the point too.
   U32 end = others == 0 ? 1 : 7;
   if (others != 0)
      while (first[end - 1] == '0')
         end--;
   length += end;
   out[length++] = 'e';
   out[length++] = '+';
   out[length++] = DigitPairs[exponent * 2]; // 6 to 15: always two digits
   out[length++] = DigitPairs[exponent * 2 + 1];
   out[length] = 0;
   return length;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Whether strtod or strtol may read a number from a text starting with c:
/// a digit, a point, a sign, a space, or the start of "inf" or "nan".
bool startsNumber(char c)
{
   switch (c)
   {
   case '-': case '+': case '.': case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
   case 'i': case 'I': case 'n': case 'N':
      return true;
   default: return isDigit(c);
   }
}

/// A text of the short path: [-]digits[.digits][e[sign]digits] followed by a
/// character that cannot continue a number, with at most 18 significant
/// digits and a power of ten a double holds exactly.
struct DecimalText
{
   bool negative = false;
   U64 whole = 0;    ///< the digits before the point
   U64 mantissa = 0; ///< all digits, the point left out
   S32 power = 0;    ///< the value is mantissa times ten to this

   /// strtod's result: the mantissa and the power of ten are exact doubles,
   /// so one correctly rounded product or quotient gives it.
   F64 value() const
   {
      const F64 digits = F64(mantissa);
      const F64 magnitude = power >= 0 ? digits * ExactPowersOfTen[power] : digits / ExactPowersOfTen[-power];
      return negative ? -magnitude : magnitude;
   }
   /// strtol's result: the digits before the point (none give 0).
   S64 wholePart() const { return negative ? -S64(whole) : S64(whole); }
};

/// Exponent digits read at most: more can only leave the exact range.
constexpr U32 MaxExponentDigits = 4;

/// Reads the exponent at p ("e", a sign or none, digits) into exponent;
/// false when it is missing a digit or too long (strtod then decides).
bool scanExponent(const char* p, S32& exponent)
{
   p++; // the "e" or "E"
   const bool negative = *p == '-';
   if (*p == '-' || *p == '+')
      p++;
   U32 digits = 0;
   S32 value = 0;
   for (; isDigit(*p); p++)
   {
      if (++digits > MaxExponentDigits)
         return false;
      value = value * 10 + (*p - '0');
   }
   exponent = negative ? -value : value;
   return digits > 0;
}

/// Reads text into decimal; false when only the C library gives the exact
/// result (a hex prefix, spaces, a sign of "+", "inf", "nan", no digits,
/// too many digits, a mantissa beyond 2^53 or a power of ten beyond 22).
bool scanDecimal(const char* text, DecimalText& decimal)
{
   if (!startsNumber(text[0]))
      return true; // an empty or plainly non-numeric text is 0 to both
   const char* p = text;
   decimal.negative = *p == '-';
   if (decimal.negative)
      p++;
   U32 significant = 0;
   bool sawDigit = false;
   auto take = [&](char c) {
      sawDigit = true;
      if (decimal.mantissa || c != '0')
         significant++;
      decimal.mantissa = decimal.mantissa * 10 + U64(c - '0');
      return significant < MaxMantissaDigits;
   };
   for (; isDigit(*p); p++)
      if (!take(*p))
         return false;
   decimal.whole = decimal.mantissa;
   S32 fractionDigits = 0;
   if (*p == '.')
      for (p++; isDigit(*p); p++)
         if (!take(*p) || ++fractionDigits > S32(MaxExactPower))
            return false;
   S32 exponent = 0;
   if (*p == 'e' || *p == 'E')
   {
      if (!sawDigit || !scanExponent(p, exponent))
         return false;
   }
   else if (*p == 'x' || *p == 'X')
      return false;
   decimal.power = decimal.mantissa == 0 ? 0 : exponent - fractionDigits;
   return sawDigit && decimal.mantissa <= MaxExactMantissa && decimal.power >= -S32(MaxExactPower) &&
          decimal.power <= S32(MaxExactPower);
}
} // namespace

namespace NumberText
{
U32 formatFloat(char* out, F64 value)
{
   F64 asFloat;
   S64 asLong;
   return formatFloat(out, value, &asFloat, &asLong);
}

bool formatsExactly(F64 value)
{
   const F64 magnitude = std::fabs(value);
   if (!(magnitude < 1e6))
      return false;
   const F64 sixtyFourths = magnitude * 64;
   if (sixtyFourths != std::floor(sixtyFourths))
      return false;
   // value = n / 64 = n * 5^6 / 10^6: the significant digits are those of
   // n * 5^6 without its trailing zeros.
   U64 digits = U64(sixtyFourths) * 15625;
   if (digits == 0)
      return true;
   while (digits % 10 == 0)
      digits /= 10;
   return digits < 1000000;
}

bool shortFloatParses(F64 value, F64* asFloat, S64* asLong)
{
   if (!isLargeInteger(value))
      return false;
   largeIntegerParses(roundLargeInteger(value), asFloat, asLong);
   return true;
}

U32 formatFloat(char* out, F64 value, F64* asFloat, S64* asLong)
{
   const bool negative = std::signbit(value);
   // Integers: below 2^53 an integer's conversion to S64 and back is exact.
   if (std::fabs(value) < F64(MaxExactMantissa))
   {
      const S64 whole = S64(value);
      if (F64(whole) == value)
      {
         if (whole <= -1000000 || whole >= 1000000)
            return formatLargeInteger(out, value, asFloat, asLong);
         // "%g" writes an integer below 10^6 with all its digits and no point.
         U32 length = 0;
         if (negative)
            out[length++] = '-';
         *asFloat = value;
         *asLong = whole;
         return length + formatUnsigned(out + length, U64(whole < 0 ? -whole : whole));
      }
   }
   U32 length;
   if (std::isnan(value))
      length = copyText(out, negative ? "-nan" : "nan");
   else if (std::isinf(value))
      length = copyText(out, negative ? "-inf" : "inf");
   else
   {
      // The standard library's general format with a precision is printf's "%.*g", exactly.
      const std::to_chars_result result =
         std::to_chars(out, out + BufferSize - 1, value, std::chars_format::general, 6);
      *result.ptr = 0;
      length = U32(result.ptr - out);
   }
   parseNumberText(out, asFloat, asLong);
   return length;
}

F64 parseFloatText(const char* text)
{
   DecimalText decimal;
   return scanDecimal(text, decimal) ? decimal.value() : std::strtod(text, nullptr);
}

S64 parseLongText(const char* text)
{
   DecimalText decimal;
   return scanDecimal(text, decimal) ? decimal.wholePart() : std::strtol(text, nullptr, 10);
}

void parseNumberText(const char* text, F64* asFloat, S64* asLong)
{
   DecimalText decimal;
   if (scanDecimal(text, decimal))
   {
      *asFloat = decimal.value();
      *asLong = decimal.wholePart();
      return;
   }
   *asFloat = std::strtod(text, nullptr);
   *asLong = std::strtol(text, nullptr, 10);
}
} // namespace NumberText
