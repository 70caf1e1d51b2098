/*
 * Checks the platform layer's text helpers: number parsing, searching, case changes, scanning,
 * bounded copying and formatting, and character classes. Many tests run a table of inputs and
 * expected results, adding the input or size to the failure message so the failing row can be
 * found. The bounded routines work on arrays prefilled with '#', so a write past the given size
 * shows up as a changed byte. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"

TEST(PlatformStrings, AtobFollowsTrueOrLeadingNumber)
{
   struct Case { const char* text; bool expected; };
   // The word must match as a whole in any case, so "truex" is false, while a number only has to
   // lead the text, as in "7 apples". "0.5" is true, so the number must not be cut to an integer
   // before it is compared with zero.
   const Case cases[] = {
      {"TRUE", true}, {"true", true}, {"tRuE", true}, {"1", true}, {"-2", true}, {"0.5", true},
      {"7 apples", true}, {"0", false}, {"0.0", false}, {"false", false}, {"abc", false},
      {"", false}, {"truex", false},
   };
   for (const Case& c : cases)
      EXPECT_EQ(dAtob(c.text), c.expected) << c.text;
}

TEST(PlatformStrings, DecimalConversionsTakeTheLeadingNumber)
{
   struct Case { const char* text; S32 integer; F32 real; };
   // Leading blanks are skipped and reading stops at the first character that does not fit, so
   // "1.5x" is 1 as an integer and 1.5 as a real. Text without a number gives 0. The reals used
   // are exact in binary, which is why plain equality works.
   const Case cases[] = {
      {"42abc", 42, 42.0f}, {"-7", -7, -7.0f}, {"  12", 12, 12.0f}, {"1.5x", 1, 1.5f},
      {"abc", 0, 0.0f},     {"", 0, 0.0f},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(dAtoi(c.text), c.integer) << c.text;
      EXPECT_EQ(dAtof(c.text), c.real) << c.text;
   }
}

TEST(PlatformStrings, HexConversion)
{
   struct Case { const char* text; S32 value; bool isHex; };
   // The two functions judge differently: the value comes from the leading hex digits, while isHex
   // needs the whole text to fit. So "1fz" has value 31 but is not hex. An empty text and a bare
   // "0X" count as hex with value 0. In "00x1" the x is not in second place, so it is no prefix
   // and reading stops there. 0xDEADBEEF fills all 32 bits and comes back negative.
   const Case cases[] = {
      {"0x1f", 31, true},    {"1fz", 31, false},     {"0X", 0, true},
      {"", 0, true},         {"0XFF", 255, true},    {"DEADbeef", S32(0xDEADBEEFu), true},
      {"zz", 0, false},      {"x12", 0, false},      {"0x12g4", 0x12, false},
      {"00x1", 0, false},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(dAtoiHex(c.text), c.value) << c.text;
      EXPECT_EQ(dIsHexString(c.text), c.isHex) << c.text;
   }
}

TEST(PlatformStrings, StristrFindsAtSameOffset)
{
   const char* text = "yellow";
   EXPECT_EQ(dStristr(text, "LOW"), text + 3);
   EXPECT_EQ(dStristr(text, "OW"), text + 4);
   EXPECT_EQ(dStristr(text, "YELLOW"), text);
   // An empty or null search text matches at the start, whereas a null text to search in finds
   // nothing.
   EXPECT_EQ(dStristr(text, ""), text);
   EXPECT_EQ(dStristr(text, static_cast<const char*>(nullptr)), text);
   EXPECT_EQ(dStristr(static_cast<const char*>(nullptr), "a"), nullptr);
   EXPECT_EQ(dStristr(text, "xyz"), nullptr);
   // The whole text matches before the search text runs out; the end of the text must count as a
   // mismatch.
   EXPECT_EQ(dStristr(text, "yellows"), nullptr);

   char writable[] = "Hello World";
   // Given a writable array, the result is a char pointer into that same array, so the match can
   // be changed in place.
   char* found = dStristr(writable, "world");
   ASSERT_EQ(found, writable + 6);
   *found = 'w';
   EXPECT_STREQ(writable, "Hello world");
}

TEST(PlatformStrings, CaseChangesInPlace)
{
   // An array, not a pointer to a literal, because the text is modified in place. Digits, the
   // blank and the underscore must come through unchanged, and the returned pointer is the
   // argument itself.
   char text[] = "MiXeD 12_z";
   EXPECT_EQ(dStrToUpper(text), text);
   EXPECT_STREQ(text, "MIXED 12_Z");
   EXPECT_EQ(dStrToLower(text), text);
   EXPECT_STREQ(text, "mixed 12_z");
   EXPECT_EQ(dStrToUpper(nullptr), nullptr);
   EXPECT_EQ(dStrToLower(nullptr), nullptr);
}

TEST(PlatformStrings, SscanfCountsConversions)
{
   int a = 0, b = 0;
   EXPECT_EQ(dSscanf("3 4", "%d %d", &a, &b), 2);
   EXPECT_EQ(a, 3);
   EXPECT_EQ(b, 4);
   EXPECT_EQ(dSscanf("5", "no conversions"), 0);

   // "%%" is a literal percent sign, not a conversion.
   EXPECT_EQ(dSscanf("50% 7", "%d%% %d", &a, &b), 2);
   EXPECT_EQ(a, 50);
   EXPECT_EQ(b, 7);

   // Suppressed conversions and scan sets holding '%' take no pointer.
   a = 0;
   EXPECT_EQ(dSscanf("9 8", "%*d %d", &a), 1);
   EXPECT_EQ(a, 8);
   // Seven characters at most plus the terminator fill this array exactly, so the width in the
   // formats below must not grow without it.
   char word[8] = {};
   EXPECT_EQ(dSscanf("5%x", "%7[%0-9]", word), 1);
   EXPECT_STREQ(word, "5%");
   // A ']' directly after the opening '[' belongs to the set, and the next one closes it. Ending
   // the set at the first would misread the rest of the format.
   EXPECT_EQ(dSscanf("ab]", "%7[]ab]", word), 1);
   EXPECT_STREQ(word, "ab]");

   int v[21] = {};
   const char* fmt20 = "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d";
   EXPECT_EQ(dSscanf("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", fmt20, &v[0], &v[1],
                     &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                     &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]),
             20);
   EXPECT_EQ(v[0], 1);
   EXPECT_EQ(v[19], 20);
   // A skipped field on top of 20 stored ones still fits the limit.
   v[0] = 0;
   EXPECT_EQ(dSscanf("0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", "%*d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d",
                     &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                     &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]),
             20);
   EXPECT_EQ(v[0], 1);

   int w[21] = {};
   const char* fmt21 = "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d";
   // Twenty-one stored fields are over the limit, so the call is refused as a whole: it returns 0
   // and stores nothing, although the input "1" would have filled the first field.
   EXPECT_EQ(dSscanf("1", fmt21, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8],
                     &w[9], &w[10], &w[11], &w[12], &w[13], &w[14], &w[15], &w[16], &w[17], &w[18],
                     &w[19], &w[20]),
             0);
   EXPECT_EQ(w[0], 0);
}

TEST(PlatformStrings, BoundedConcatenationAndCopy)
{
   char buffer[8] = "ab";
   // Eight bytes hold seven characters and the terminator: "ab", "cd" and "efg" fit, then 'h' and
   // "ij" are dropped. The closing nullptr ends the argument list and must be there.
   dStrcatl(buffer, sizeof(buffer), "cd", "efgh", "ij", nullptr);
   EXPECT_STREQ(buffer, "abcdefg");
   dStrcpyl(buffer, sizeof(buffer), "x", "yz", nullptr);
   EXPECT_STREQ(buffer, "xyz");
   dStrcpyBounded(buffer, 4, "123456");
   EXPECT_STREQ(buffer, "123");
}

// Each bounded routine is given less room than the array has; the bytes past
// the room it was given must stay untouched.
TEST(PlatformStrings, BoundedRoutinesStayWithinTheirSize)
{
   struct Case { const char* start; dsize_t size; const char* catResult; const char* cpyResult; };
   // The pieces appended are "cd", "" and "efghij"; the empty one must not end the list. With "ab"
   // and size 4 there is room for one more character, giving "abc". "abcdef" is already longer
   // than size 4 allows and is cut to "abc".
   const Case cases[] = {
      {"", 1, "", ""},
      {"ab", 3, "ab", "ab"},
      {"ab", 4, "abc", "abc"},
      {"abcdef", 4, "abc", "abc"},
      {"", 6, "cdefg", "cdefg"},
   };
   for (const Case& c : cases)
   {
      char buffer[16];
      std::memset(buffer, '#', sizeof(buffer));
      std::memcpy(buffer, c.start, std::strlen(c.start) + 1);
      dStrcatl(buffer, c.size, "cd", "", "efghij", nullptr);
      EXPECT_STREQ(buffer, c.catResult) << "dStrcatl, size " << c.size;

      std::memset(buffer, '#', sizeof(buffer));
      dStrcpyl(buffer, c.size, "ab", "cdefghij", nullptr);
      // Comparing only as many characters as were written accepts any prefix; the length check
      // that follows then fixes which one. For size 4 the two together demand "abc".
      EXPECT_EQ(std::strncmp(buffer, "abcdefghij", std::strlen(buffer)), 0);
      EXPECT_EQ(std::strlen(buffer), c.size - 1) << "dStrcpyl, size " << c.size;
      // Starts at the size itself, since the last byte inside it, at size - 1, holds the
      // terminator.
      for (dsize_t i = c.size; i < sizeof(buffer); ++i)
         ASSERT_EQ(buffer[i], '#') << "dStrcpyl wrote past size " << c.size;

      std::memset(buffer, '#', sizeof(buffer));
      dStrcpyBounded(buffer, c.size, "abcdefghij");
      EXPECT_EQ(std::strlen(buffer), c.size - 1) << "dStrcpyBounded, size " << c.size;
      for (dsize_t i = c.size; i < sizeof(buffer); ++i)
         ASSERT_EQ(buffer[i], '#') << "dStrcpyBounded wrote past size " << c.size;
   }

   // Size 0 writes nothing at all.
   char untouched[4] = "xyz";
   // Even a lone terminator would be one byte too many here and would turn "xyz" into an empty
   // string.
   dStrcatl(untouched, 0, "a", nullptr);
   dStrcpyl(untouched, 0, "a", nullptr);
   dStrcpyBounded(untouched, 0, "a");
   EXPECT_STREQ(untouched, "xyz");
}

TEST(PlatformStrings, SprintfTruncatesAndTerminates)
{
   char buffer[8];
   std::memset(buffer, '#', sizeof(buffer));
   // The full text "abc-12" has six characters. Size 4 keeps three of them and the terminator at
   // index 3, so index 4 still holds its '#'.
   EXPECT_EQ(dSprintf(buffer, 4, "%s-%d", "abc", 12), 6) << "the length it wanted, as the C library";
   EXPECT_STREQ(buffer, "abc");
   EXPECT_EQ(buffer[4], '#');
}

TEST(PlatformStrings, ResultsAreFoldedToSmallValues)
{
   // The C library promises only the sign of memcmp's result, so the exact -1 and 1 show that the
   // wrapper folds it. The same goes for the 1 expected from the class tests below, where the
   // library promises just nonzero.
   EXPECT_EQ(dMemcmp("a", "c", 1), -1);
   EXPECT_EQ(dMemcmp("c", "a", 1), 1);
   EXPECT_EQ(dMemcmp("ab", "ab", 2), 0);

   struct Case { int c; S32 alnum, alpha, space, digit; };
   const Case cases[] = {
      {'a', 1, 1, 0, 0}, {'Z', 1, 1, 0, 0}, {'7', 1, 0, 0, 1}, {' ', 0, 0, 1, 0},
      {'\t', 0, 0, 1, 0}, {'_', 0, 0, 0, 0},
      // A byte above 127 held in a plain (signed) char: no class, and no
      // out-of-range argument reaches the C library.
      {char(0xE9), 0, 0, 0, 0},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(dIsalnum(c.c), c.alnum) << c.c;
      EXPECT_EQ(dIsalpha(c.c), c.alpha) << c.c;
      EXPECT_EQ(dIsspace(c.c), c.space) << c.c;
      EXPECT_EQ(dIsdigit(c.c), c.digit) << c.c;
   }
}
