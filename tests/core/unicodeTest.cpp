/*
 * Checks the conversions between UTF-8, UTF-16 and single UTF-32 values against tables of literal
 * bytes. The single-character tests pin the rules that the string tests build on: a value that
 * does not fit one 16-bit unit, or is a surrogate, becomes U+FFFD, and so does a broken byte
 * sequence. The string converters take a capacity that counts differently in the two directions:
 * towards UTF-16 the terminating 0 comes on top of it, towards UTF-8 it is included. The tests
 * share no state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/unicode.h"

namespace
{
std::vector<UTF16> toUTF16(const std::string& text, U32 capacity = 64)
{
   // One unit more than the capacity, because the terminator may land at out[capacity]. The 0xAAAA
   // fill makes the check for 0 below fail if the converter never writes its terminator.
   std::vector<UTF16> out(capacity + 1, 0xAAAA);
   const U32 written = convertUTF8toUTF16(text.c_str(), out.data(), capacity);
   EXPECT_EQ(out[written], 0u);
   out.resize(written);
   return out;
}
} // namespace

TEST(Unicode, DecodesOneUTF8Character)
{
   struct Case
   {
      std::string bytes;
      UTF32 value;
      U32 consumed;
   };
   // E2 82 AC decodes as 0x2 << 12 | 0x02 << 6 | 0x2C = 0x20AC. A sequence that breaks off
   // consumes one byte, so decoding resumes at the very next one.
   const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0xFFFD, 4},     // outside the BMP
      {"\xF8\x88\x80\x80\x80", 0xFFFD, 5}, // 5-byte form
      {"\xED\xA0\x80", 0xFFFD, 3},         // U+D800
      {"\xED\xBF\xBF", 0xFFFD, 3},         // U+DFFF
      {"\xC0\x80", 0, 2},                  // overlong forms are not rejected
      {"\x82", 0xFFFD, 1},                 // lone continuation byte
      {"\xFE", 0xFFFD, 1},
      {"\xE2\x82", 0xFFFD, 1}, // cut short by the NUL
      {"\xC3" "A", 0xFFFD, 1},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.bytes);
      // A start value that no case expects shows whether the function really sets the count.
      U32 consumed = 99;
      EXPECT_EQ(oneUTF8toUTF32(c.bytes.c_str(), &consumed), c.value);
      EXPECT_EQ(consumed, c.consumed);
   }
   EXPECT_EQ(oneUTF8toUTF32("\xC3\xA9", nullptr), 0xE9u);
}

TEST(Unicode, EncodesOneCharacter)
{
   struct Case
   {
      UTF32 value;
      std::string bytes;
   };
   const Case cases[] = {
      {'A', "A"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x10000, "\xEF\xBF\xBD"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.value);
      // Three bytes hold the longest result, and no terminator is written for, so the string is
      // built from the returned length.
      UTF8 out[3];
      const U32 n = oneUTF32toUTF8(c.value, out);
      EXPECT_EQ(std::string(out, n), c.bytes);
   }
}

TEST(Unicode, ConvertsUTF8ToUTF16)
{
   EXPECT_EQ(toUTF16("\xC3\xA9"), std::vector<UTF16>{0xE9});
   EXPECT_EQ(toUTF16("a\xF0\x9F\x98\x80" "b"), (std::vector<UTF16>{'a', 0xFFFD, 'b'}));
   // Each of the two bytes fails alone and consumes one, hence two replacement characters.
   EXPECT_EQ(toUTF16("\xE2\x82"), (std::vector<UTF16>{0xFFFD, 0xFFFD}));
   EXPECT_EQ(toUTF16(""), std::vector<UTF16>{});
   EXPECT_EQ(toUTF16("abc", 2), (std::vector<UTF16>{'a', 'b'}));
   EXPECT_EQ(toUTF16("abc", 0), std::vector<UTF16>{});
}

TEST(Unicode, ConvertsUTF16ToUTF8WithinAnyCapacity)
{
   const UTF16 euros[] = {0x20AC, 0x20AC, 0};
   const UTF16 letters[] = {'a', 'b', 'c', 0};
   struct Case
   {
      const UTF16* text;
      U32 capacity;
      std::string expected;
   };
   // A character is taken only while four bytes are free, the longest form plus the NUL, whatever
   // its own size. So "abc" in 5 bytes stops after "ab" with 3 left, and two euros need 3 + 3 + 1
   // = 7.
   const Case cases[] = {
      {euros, 1, ""},
      {euros, 2, ""},
      {euros, 3, ""},
      {euros, 4, "\xE2\x82\xAC"},
      {euros, 5, "\xE2\x82\xAC"},
      {euros, 6, "\xE2\x82\xAC"},
      {euros, 7, "\xE2\x82\xAC\xE2\x82\xAC"},
      {letters, 2, ""},
      {letters, 4, "a"},
      {letters, 5, "ab"},
      {letters, 64, "abc"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.capacity);
      // Exactly capacity bytes on the heap: the sanitizer catches any write past them.
      std::unique_ptr<UTF8[]> out(new UTF8[c.capacity]);
      const U32 written = convertUTF16toUTF8(c.text, out.get(), c.capacity);
      EXPECT_EQ(written, c.expected.size());
      EXPECT_EQ(std::string(out.get()), c.expected);
   }

   // Capacity 0 writes nothing at all.
   std::unique_ptr<UTF8[]> none(new UTF8[0]);
   EXPECT_EQ(convertUTF16toUTF8(euros, none.get(), 0), 0u);
}

TEST(Unicode, DecodesSurrogatesInUTF16)
{
   struct Case
   {
      std::vector<UTF16> units;
      std::string expected;
   };
   const Case cases[] = {
      {{0xD83D, 0xDE00, 'x', 0}, "\xEF\xBF\xBDx"}, // a pair: outside the BMP, one character
      {{0xD800, 'x', 0}, "\xEF\xBF\xBDx"},         // high without low
      {{0xDC00, 'x', 0}, "\xEF\xBF\xBDx"},         // lone low
      {{0xE9, 0}, "\xC3\xA9"},
   };
   for (const Case& c : cases)
   {
      UTF8 out[16];
      convertUTF16toUTF8(c.units.data(), out, sizeof(out));
      EXPECT_EQ(std::string(out), c.expected);
      // The length counts units, not characters: the pair followed by 'x' is 3.
      EXPECT_EQ(lengthUTF16(c.units.data()), c.units.size() - 1);
   }
}
