/*
 * Checks a buffer of 16-bit text units that converts from and to UTF-8 and can be edited by
 * insert, append and cut. Contents are mostly compared through the utf8 helper, so those checks
 * exercise the conversion back as well. Positions and counts are in units, not bytes, and values
 * past the end are clamped instead of refused. A zero unit has to follow the text after every
 * change, which the tests look at through getPtr.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/stringBuffer.h"

namespace
{
std::string utf8(const StringBuffer& buffer)
{
   char out[256];
   buffer.getUTF8(out, sizeof(out));
   return out;
}
} // namespace

TEST(StringBuffer, ConvertsFromAndToUTF8)
{
   StringBuffer text("h\xC3\xA9llo");
   // Six bytes make five units: C3 A9 is the single unit 0xE9.
   EXPECT_EQ(text.length(), 5u);
   EXPECT_EQ(text.getChar(1), 0xE9u);
   EXPECT_EQ(text.getChar(5), 0u);
   EXPECT_EQ(text.getChar(500), 0u);
   EXPECT_EQ(utf8(text), "h\xC3\xA9llo");

   for (const char* empty : {static_cast<const char*>(nullptr), ""})
   {
      StringBuffer none(empty);
      EXPECT_EQ(none.length(), 0u);
      EXPECT_EQ(none.getPtr()[0], 0u);
   }

   const UTF16 units[] = {'a', 0xE9, 0};
   StringBuffer fromUnits(units);
   EXPECT_EQ(fromUnits.length(), 2u);
   EXPECT_EQ(utf8(fromUnits), "a\xC3\xA9");

   StringBuffer copy;
   copy.assign(text);
   // Changing the source afterwards shows that assign made a copy.
   text.set("x");
   EXPECT_EQ(utf8(copy), "h\xC3\xA9llo");
   EXPECT_EQ(utf8(text), "x");

   UTF16 out[3];
   // Room for three units means two of text and the terminator.
   copy.getCopy16(out, 3);
   EXPECT_EQ(out[0], 'h');
   EXPECT_EQ(out[1], 0xE9u);
   EXPECT_EQ(out[2], 0u);
   UTF16 wide[16];
   copy.getCopy16(wide, 16); // more room than text copies the text only
   EXPECT_EQ(wide[5], 0u);
}

TEST(StringBuffer, InsertAndAppend)
{
   StringBuffer text("held");
   text.insert(2, StringBuffer("llo wor"));
   EXPECT_EQ(utf8(text), "hello world");
   text.insert(text.length(), StringBuffer("!")); // at the length: an append
   EXPECT_EQ(utf8(text), "hello world!");
   text.insert(1000, StringBuffer("?"));
   EXPECT_EQ(utf8(text), "hello world!?");
   text.append(StringBuffer(""));
   EXPECT_EQ(text.length(), 13u);

   StringBuffer twice("ab");
   // Source and target are the same buffer, so the text must not be overwritten while it is read:
   // "a" + "ab" + "b".
   twice.insert(1, twice); // from itself
   EXPECT_EQ(utf8(twice), "aabb");
   twice.append(twice);
   EXPECT_EQ(utf8(twice), "aabbaabb");
}

TEST(StringBuffer, SubstringAndCut)
{
   struct Case
   {
      U32 start;
      U32 count;
      std::string part;
      std::string rest;
   };
   const Case cases[] = {
      {0, 5, "hello", " world"},
      {6, 5, "world", "hello "},
      {3, 0, "", "hello world"},
      {0, 11, "hello world", ""},
      {6, 100, "world", "hello "}, // clamped to the text
      {11, 3, "", "hello world"},
      {500, 3, "", "hello world"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.start);
      StringBuffer text("hello world");
      // Must run before the cut, since it leaves the text whole while cut removes the part.
      StringBuffer part = text.substring(c.start, c.count);
      EXPECT_EQ(utf8(part), c.part);
      EXPECT_EQ(part.getPtr()[part.length()], 0u);

      StringBuffer cut = text.cut(c.start, c.count);
      EXPECT_EQ(utf8(cut), c.part);
      EXPECT_EQ(utf8(text), c.rest);
      EXPECT_EQ(text.length(), c.rest.size());
      EXPECT_EQ(text.getPtr()[text.length()], 0u);
   }
}
