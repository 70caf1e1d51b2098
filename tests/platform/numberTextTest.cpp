// The number texts must be exactly the C library's: the same "%g"/"%d" texts
// and the same strtod/strtol values, over millions of values of every kind.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/numberText.h"

namespace
{
/// Collects the first few mismatches so a fault shows its inputs, not a flood.
struct Mismatches
{
   U32 count = 0;
   std::string first;
   void note(const std::string& what)
   {
      if (count++ < 10)
         first += what + "\n";
   }
};

bool sameBits(F64 a, F64 b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

std::string bitsOf(F64 value)
{
   char text[64];
   std::snprintf(text, sizeof(text), "%.17g", value);
   return text;
}

void checkFormat(F64 value, Mismatches& bad)
{
   char expected[64];
   std::snprintf(expected, sizeof(expected), "%g", value);
   char actual[NumberText::BufferSize];
   const U32 length = NumberText::formatFloat(actual, value);
   if (std::strcmp(expected, actual) != 0 || length != std::strlen(expected))
      bad.note(bitsOf(value) + ": \"" + actual + "\" instead of \"" + expected + "\"");
   // The parses handed out beside the text are the text's own.
   F64 asFloat;
   S64 asLong;
   NumberText::formatFloat(actual, value, &asFloat, &asLong);
   if (!sameBits(asFloat, std::strtod(expected, nullptr)) || asLong != S64(std::strtol(expected, nullptr, 10)))
      bad.note(bitsOf(value) + ": parses of \"" + expected + "\" given as " + bitsOf(asFloat) + ", " +
               std::to_string(asLong));
   // The parses found without the text are the same, and the float parse, as
   // the 32-bit float a variable keeps, prints the text again.
   F64 shortFloat;
   S64 shortLong;
   if (!NumberText::shortFloatParses(value, &shortFloat, &shortLong))
      return;
   char again[NumberText::BufferSize];
   NumberText::formatFloat(again, F64(F32(shortFloat)));
   if (!sameBits(shortFloat, asFloat) || shortLong != asLong || std::strcmp(again, expected) != 0)
      bad.note(bitsOf(value) + ": short parses " + bitsOf(shortFloat) + ", " + std::to_string(shortLong) +
               " print \"" + again + "\" instead of \"" + expected + "\"");
}

void checkParse(const char* text, Mismatches& bad)
{
   const F64 expected = std::strtod(text, nullptr);
   const F64 actual = NumberText::parseFloat(text);
   if (!sameBits(expected, actual))
      bad.note(std::string("parseFloat \"") + text + "\": " + bitsOf(actual) + " instead of " + bitsOf(expected));
   const long expectedLong = std::strtol(text, nullptr, 10);
   const S64 actualLong = NumberText::parseLong(text);
   if (S64(expectedLong) != actualLong)
      bad.note(std::string("parseLong \"") + text + "\": " + std::to_string(actualLong) + " instead of " +
               std::to_string(expectedLong));
   F64 bothFloat;
   S64 bothLong;
   NumberText::parseNumber(text, &bothFloat, &bothLong);
   if (!sameBits(bothFloat, actual) || bothLong != actualLong)
      bad.note(std::string("parseNumber \"") + text + "\" differs from the single parses");
}

/// Formats value, then parses the texts the engine and scripts write of it.
void checkValue(F64 value, Mismatches& bad)
{
   checkFormat(value, bad);
   char text[512];
   std::snprintf(text, sizeof(text), "%g", value);
   checkParse(text, bad);
   if (value == std::floor(value) && std::fabs(value) < 1e7)
      return; // the other texts of a small integer are that same text
   for (const char* format : {"%.17g", "%.9g"})
   {
      std::snprintf(text, sizeof(text), format, value);
      checkParse(text, bad);
   }
   if (std::fabs(value) < 1e15) // fixed texts of huge values are slow to make and add nothing
   {
      std::snprintf(text, sizeof(text), "%.3f", value);
      checkParse(text, bad);
   }
}

/// Every kind of value the interpreter meets, a few million in all.
std::vector<F64> valueTable()
{
   std::vector<F64> values;
   for (S64 i = -1100000; i <= 1100000; i++)
      values.push_back(F64(i)); // integers on both sides of the 10^6 switch to exponents
   for (S64 i = -400000; i <= 400000; i++)
      values.push_back(F64(i) / 4); // halves and quarters
   for (S64 i = 0; i <= 200000; i++)
   {
      values.push_back(F64(i) * 0.001);
      values.push_back(-F64(i) * 0.1);
   }
   std::mt19937_64 random(20261217);
   for (U32 i = 0; i < 400000; i++)
   {
      const U64 bits = random();
      F64 value;
      std::memcpy(&value, &bits, sizeof(value)); // any exponent, NaNs of any payload included
      values.push_back(value);
   }
   for (U32 i = 0; i < 200000; i++)
   {
      // Integers up to 2^53 of every length, and ones whose seventh digit is a tie.
      const U64 whole = (random() % (U64(1) << 53)) >> (random() % 40);
      values.push_back(random() % 2 ? F64(whole) : -F64(whole));
      U64 tie = (random() % 1000000) * 10 + 5;
      for (U64 shift = random() % 9; shift > 0; shift--)
         tie *= 10;
      values.push_back(F64(tie));
   }
   for (U32 i = 0; i < 300000; i++)
   {
      const U32 bits = U32(random());
      F32 value;
      std::memcpy(&value, &bits, sizeof(value)); // the single-precision values variables hold
      values.push_back(F64(value));
   }
   const F64 edges[] = {0.0, -0.0, std::numeric_limits<F64>::quiet_NaN(), -std::numeric_limits<F64>::quiet_NaN(),
                        HUGE_VAL, -HUGE_VAL, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, FLT_MAX,
                        FLT_MIN, 999999.0, 999999.4, 999999.5, 999999.9999, 1e6, -1e6, 1e6 + 0.5, 0.0001,
                        0.00009999995, 0.000099999949, 1e-5, 123456.5, 1234565.0, 0.5, 2.5, 1e15, 1e16, 1e22,
                        1e23, 9007199254740992.0, 9007199254740993.0, 9007199254740991.0, 1000005.0, 1000015.0,
                        9999995.0, 9999994.0, 9999985.0, 99999950.0, -1000005.0, 123456789012345.0, 4294967295.0, 4294967296.0, -2147483648.0,
                        9223372036854775807.0, -9223372036854775808.0, 1.0 / 3.0, 0.1, 0.2, 0.3};
   values.insert(values.end(), std::begin(edges), std::end(edges));
   return values;
}
} // namespace

TEST(NumberTextTest, FloatTextsAndParsesMatchTheCLibraryOverMillionsOfValues)
{
   Mismatches bad;
   for (F64 value : valueTable())
      checkValue(value, bad);
   EXPECT_EQ(bad.count, 0u) << bad.first;
}

// The parses found without writing the text (checked against the text above)
// cover exactly the integral values from 10^6 up to 2^53.
TEST(NumberTextTest, ShortFloatParsesCoverLargeIntegers)
{
   const struct
   {
      F64 value;
      bool covered;
   } rows[] = {{1e6, true},       {-1e6, true},         {1234565.0, true},  {9007199254740991.0, true},
               {999999.0, false}, {1e6 + 0.5, false},   {0.25, false},      {9007199254740992.0, false},
               {-0.0, false},     {HUGE_VAL, false},    {std::nan(""), false}};
   for (const auto& row : rows)
   {
      F64 asFloat;
      S64 asLong;
      EXPECT_EQ(NumberText::shortFloatParses(row.value, &asFloat, &asLong), row.covered) << bitsOf(row.value);
   }
}

// A value formatsExactly names reads back from its text as itself, as a
// double and as a 32-bit float; the rows show where it answers yes.
TEST(NumberTextTest, FormatsExactlyMeansTheTextReadsBackAsTheValue)
{
   const struct
   {
      F64 value;
      bool exact;
   } rows[] = {{0.0, true},         {-0.0, true},       {0.5, true},        {2.5, true},       {-123.25, true},
               {0.015625, true},    {999999.0, true},   {12345.5, true},    {1e6, false},      {0.1, false},
               {999.015625, false}, {1234.5625, false}, {1.0 / 128, false}, {HUGE_VAL, false}, {std::nan(""), false}};
   for (const auto& row : rows)
      EXPECT_EQ(NumberText::formatsExactly(row.value), row.exact) << row.value;
   U32 seed = 99;
   U32 exact = 0;
   for (int i = 0; i < 400000; i++)
   {
      seed = seed * 1103515245u + 12345u;
      const F32 value = F32(S32(seed >> 8) % 2000000 - 1000000) / F32(1u << (seed % 8));
      if (!NumberText::formatsExactly(F64(value)))
         continue;
      exact++;
      char text[NumberText::BufferSize];
      NumberText::formatFloat(text, F64(value));
      ASSERT_EQ(std::strtod(text, nullptr), F64(value)) << text;
      ASSERT_EQ(F32(std::strtod(text, nullptr)), value) << text;
   }
   EXPECT_GT(exact, 10000u);
}

TEST(NumberTextTest, IntTextsMatchTheCLibrary)
{
   Mismatches bad;
   auto check = [&bad](S32 value) {
      char expected[32];
      std::snprintf(expected, sizeof(expected), "%d", value);
      char actual[NumberText::BufferSize];
      if (NumberText::formatInt(actual, value) != std::strlen(expected) || std::strcmp(expected, actual) != 0)
         bad.note(std::string(actual) + " instead of " + expected);
   };
   for (S32 i = -1000000; i <= 1000000; i++)
      check(i);
   std::mt19937 random(7);
   for (U32 i = 0; i < 1000000; i++)
      check(S32(random()));
   for (S32 edge : {S32_MIN, S32_MIN + 1, S32_MAX, S32_MAX - 1})
      check(edge);
   EXPECT_EQ(bad.count, 0u) << bad.first;
}

TEST(NumberTextTest, TextsOfEveryShapeParseAsStrtodAndStrtol)
{
   // Texts the short path must hand on, and texts it must end at the right place.
   const char* const texts[] = {
      "", "-", "+", ".", "-.", "-.5", ".5", "5.", "-0", "0", "00012", "-000.000", "1.2.3", "1..2", "12abc", "12 34",
      "1 0 0", " 5", "\t-3.5", "+3", "+-3", "--3", "1e5", "1E-3", "1e", "1e+", "0x10", "0X1p3", "0x", "inf",
      "-inf", "INFINITY", "nan", "-nan", "nan(123)", "infinite", "3.14159", "-2.5e-3", "1,5", "1_000",
      "123456789012345678", "1234567890123456789", "12345678901234567890", "99999999999999999999999",
      "-9223372036854775808", "9223372036854775807", "9223372036854775808", "-9223372036854775809",
      "9007199254740993", "9007199254740992.5", "0.1234567890123456789", "0.0000000000000000000000001",
      "1.00000000000000000000001", "4294967296", "2147483648", "-2147483649", "1.5\n", "7;", "3%", "2.5x",
      "0.000000000000000000001", "0.0000000000000000000001", "123456789012345.6789", "word", "word word ",
      "x1", "Nope", "nothing", "Inf", "iNfInItY", "NaN", "\v7", "\f7", "\r7", "\n7", "_5", "$5", "e5", "E5",
      "\x01" "12", "\xff" "3", "-12", "-0012", "-9", "-07", "-123456789", "-999999999", "-1234567890",
      "123456789", "1234567890", "- 5", "-12a", "-1-2", "-00", "-\x01",
      // Exponents: the forms "%g" writes, the exact range's edges, and the
      // malformed ones strtod reads only the part before.
      "1e+06", "1.00001e+06", "-2.5e-07", "9.99999e+21", "1e22", "1e-22", "1e23", "1e-23", "-0e5", "0e9999",
      "1.e5", ".5e1", "5e-324", "1e+0006", "1e00022", "1e-", "1e-+5", "1ee5", "1e5e5", "1e 5", "3E+2x",
      "123456789012345678e4", "9007199254740993e1", "0.000001e5", "1.5e+", ".e5", "-.5E-3", "12e-30",
   };
   Mismatches bad;
   for (const char* text : texts)
      checkParse(text, bad);
   std::string longDigits(300, '7'); // longer than any short path takes
   checkParse(longDigits.c_str(), bad);
   checkParse(("0." + longDigits).c_str(), bad);
   EXPECT_EQ(bad.count, 0u) << bad.first;
}
