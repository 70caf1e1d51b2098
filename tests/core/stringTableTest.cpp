/*
 * Checks the global table that keeps one copy of each text and returns a lasting pointer to it, so
 * that equal texts can be compared by address. All functions work on one shared table, so each
 * test first destroys what an earlier one left, or its counts would be off. Lookups ignore ASCII
 * case unless told otherwise, and the hash folds case too, so every spelling of a name lands in
 * the same chain. A new table already holds the empty text, which is why the expected counts are
 * one higher than the number of texts inserted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stringTable.h"

namespace
{
class StringTableTest : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      StringTable::destroy(); // a fresh table for every case
      StringTable::create();
   }
   // Pointers obtained in a test end with the table, so none may be kept beyond this.
   void TearDown() override { StringTable::destroy(); }
};
} // namespace

TEST(StringTableHash, ValuesFoldAsciiCapitalsOnly)
{
   StringTable::destroy(); // hashing needs no table
   struct Case
   {
      std::string text;
      U32 hash;
   };
   // The values fit one rule: double the hash, then XOR in the low byte of the squared, folded
   // character. For "ab", 97 squared ends in 0xC1 (193); doubled that is 0x182, and XOR with 0x84,
   // from 98 squared, gives 0x106 = 262.
   const Case cases[] = {
      {"", 0},
      {"A", 193},
      {"a", 193},
      {"\xC1", 129}, // bytes above 127 are not folded
      {"\xE1", 193},
      {"ab", 262},
      {"Soldier", 9938},
      {std::string(40, 'x'), 4294967232u}, // bits above 31 are dropped
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(StringTable::hashString(c.text.c_str()), c.hash);
   }
   EXPECT_EQ(StringTable::hashString("SOLDIER"), StringTable::hashString("soldier"));
   // Only the first seven characters count, so the result equals that of "Soldier" in the table
   // above.
   EXPECT_EQ(StringTable::hashStringN("Soldier_Arm", 7), 9938u);
}

TEST_F(StringTableTest, StartsWithOnlyTheEmptyText)
{
   EXPECT_EQ(StringTable::getItemCount(), 1u);
   EXPECT_EQ(StringTable::getBucketCount(), 29u);
   EXPECT_STREQ(StringTable::EmptyString, "");
   EXPECT_EQ(StringTable::insert(""), StringTable::EmptyString);
   EXPECT_EQ(StringTable::lookup("", true), StringTable::EmptyString);
   EXPECT_EQ(StringTable::insert(nullptr), StringTable::EmptyString);
   // A null text counts as the empty one, whatever length comes with it.
   EXPECT_EQ(StringTable::lookupN(nullptr, 5), StringTable::EmptyString);

   const char* foo = StringTable::insert("foo");
   EXPECT_EQ(StringTable::create(), StringTable::EmptyString); // a second create changes nothing
   EXPECT_EQ(StringTable::getItemCount(), 2u);
   EXPECT_EQ(StringTable::lookup("foo"), foo);
}

TEST_F(StringTableTest, CaseInsensitiveByDefaultFirstSpellingWins)
{
   const char* foo = StringTable::insert("Foo");
   EXPECT_STREQ(foo, "Foo");
   EXPECT_EQ(StringTable::insert("FOO"), foo);
   EXPECT_EQ(StringTable::getItemCount(), 2u);

   // A case-sensitive insert does not accept "Foo" as a match and stores a second spelling, which
   // shares its hash with the first.
   const char* upper = StringTable::insert("FOO", true);
   EXPECT_NE(upper, foo);
   EXPECT_STREQ(upper, "FOO");
   EXPECT_EQ(StringTable::getItemCount(), 3u);
   EXPECT_EQ(StringTable::lookup("FOO", true), upper);
   EXPECT_EQ(StringTable::lookup("fOo", true), nullptr);
   // Both spellings would match here; the older one must win, or names interned earlier would
   // change their pointer.
   EXPECT_EQ(StringTable::lookup("foo"), foo);

   // Growth keeps the order within a chain: the first spelling is still found first.
   for (int i = 0; i < 500; ++i)
      StringTable::insert(("name" + std::to_string(i)).c_str());
   EXPECT_GT(StringTable::getBucketCount(), 115u);
   EXPECT_EQ(StringTable::lookup("foo"), foo);
   EXPECT_EQ(StringTable::insert("fOO"), foo);
   EXPECT_EQ(StringTable::lookup("FOO", true), upper);
   EXPECT_EQ(StringTable::lookup("absent"), nullptr);
}

TEST_F(StringTableTest, GrowthAtThe59thTextKeepsEveryPointer)
{
   struct Interned
   {
      std::string text;
      const char* pointer;
   };
   std::vector<Interned> interned;
   // Keeps the pointer from the moment of insertion, so that it can be compared after the table
   // has grown.
   auto add = [&](int i) {
      std::string text = "Obj" + std::to_string(i);
      interned.push_back({text, StringTable::insert(text.c_str())});
   };

   for (int i = 0; i < 57; ++i)
      add(i);
   // 57 texts and the empty one make 58, twice the 29 buckets, which is still allowed. The next
   // text exceeds that and triggers growth.
   EXPECT_EQ(StringTable::getItemCount(), 58u);
   EXPECT_EQ(StringTable::getBucketCount(), 29u);
   add(57);
   EXPECT_EQ(StringTable::getItemCount(), 59u);
   // Each growth goes to four times the buckets less one: 4 * 29 - 1 = 115, then 459, then 1835.
   // The last step comes once there are more than 918 texts.
   EXPECT_EQ(StringTable::getBucketCount(), 115u);

   // Further growth: 459, 1835 buckets.
   for (int i = 58; i < 1000; ++i)
      add(i);
   EXPECT_EQ(StringTable::getBucketCount(), 1835u);
   // Growth may only relink entries; a text that moved would leave its earlier pointers dangling.
   for (const Interned& entry : interned)
   {
      EXPECT_STREQ(entry.pointer, entry.text.c_str());
      EXPECT_EQ(StringTable::lookup(entry.text.c_str()), entry.pointer);
      EXPECT_EQ(StringTable::insert(entry.text.c_str()), entry.pointer);
   }
   EXPECT_EQ(StringTable::getItemCount(), 1001u);
}

TEST_F(StringTableTest, LookupNMatchesWholeStoredTexts)
{
   const char* soldier = StringTable::insert("Soldier");
   const char* arm = StringTable::insert("Soldier_Arm");
   StringTable::insert("Sold");

   EXPECT_EQ(StringTable::lookupN("Soldier_Arm", 7), soldier);
   EXPECT_EQ(StringTable::lookupN("SOLDIER_ARM", 7), soldier);
   EXPECT_EQ(StringTable::lookupN("SOLDIER_ARM", 7, true), nullptr);
   EXPECT_EQ(StringTable::lookupN("Soldier_Arm", 11), arm);
   EXPECT_STREQ(StringTable::lookupN("Soldier_Arm", 4), "Sold");
   // "Soldie" is the beginning of two stored texts but is not stored itself, so a match on the
   // prefix alone must be refused.
   EXPECT_EQ(StringTable::lookupN("Soldier_Arm", 6), nullptr);
   // A length past the text's end stops at its NUL.
   EXPECT_EQ(StringTable::lookupN("Soldier", 500), soldier);

   EXPECT_EQ(StringTable::insertN("Soldier_Arm", 7), soldier);
   // No such text exists yet, so a new terminated copy of the five characters is made.
   const char* soldi = StringTable::insertN("Soldier_Arm", 5);
   EXPECT_STREQ(soldi, "Soldi");
}

// Texts without case compare every byte, eight at a time and in the tail:
// only ASCII capitals fold (not "@" and "`", "[" and "{", or bytes past 127).
TEST_F(StringTableTest, FoldedLookupsCompareEveryByte)
{
   // The lengths cover each path of the comparison: 17 bytes are two blocks of eight and a tail of
   // one, "Short[" is all tail, and "abcdefgh" is one block with no tail.
   const char* const stored[] = {"LongerThanEight_A", "LongerThan@ight_A", "Short[", "abcdefgh", "\xC3\x89t\xC3\xA9"};
   for (const char* text : stored)
      StringTable::insert(text);
   struct Case
   {
      const char* lookup;
      const char* found; ///< null for none
   };
   // "_B" differs in the tail and "abcdefgI" in the last byte of a block. "@" and "`" give the
   // same hash, as the squares of 0x40 and 0x60 both end in a zero byte, so only comparing the
   // text tells them apart.
   const Case cases[] = {
      {"longerthaneight_a", "LongerThanEight_A"}, {"LONGERTHANEIGHT_a", "LongerThanEight_A"},
      {"LongerThanEight_B", nullptr},             {"LongerThan`ight_A", nullptr},
      {"longerthan@ight_a", "LongerThan@ight_A"}, {"short[", "Short["},
      {"short{", nullptr},                        {"ABCDEFGH", "abcdefgh"},
      {"abcdefgI", nullptr},                      {"\xC3\x89T\xC3\xA9", "\xC3\x89t\xC3\xA9"},
      {"\xC3\xA9t\xC3\xA9", nullptr},
   };
   for (const Case& c : cases)
   {
      const char* found = StringTable::lookup(c.lookup);
      if (c.found)
         EXPECT_STREQ(found, c.found) << c.lookup;
      else
         EXPECT_EQ(found, nullptr) << c.lookup;
   }
}

TEST_F(StringTableTest, VeryLongTextsAreStoredWhole)
{
   const std::string longName(100000, 'q');
   const char* interned = StringTable::insert(longName.c_str());
   ASSERT_NE(interned, nullptr);
   EXPECT_EQ(std::string(interned), longName);
   // Case folding has to hold over the whole length, not just over a leading part.
   EXPECT_EQ(StringTable::lookup(std::string(100000, 'Q').c_str()), interned);
   EXPECT_EQ(StringTable::insertN(longName.c_str(), 100000), interned);

   // insertN of a long prefix: no 256-byte limit.
   const char* prefix = StringTable::insertN(longName.c_str(), 300);
   EXPECT_EQ(std::string(prefix), std::string(300, 'q'));
   EXPECT_EQ(StringTable::lookupN(longName.c_str(), 300), prefix);

   // Small names after the oversized ones still work and stay valid.
   const char* after = StringTable::insert("after");
   EXPECT_STREQ(after, "after");
   // Later inserts, long or short, must leave the earlier text where it was.
   EXPECT_EQ(std::string(interned), longName);
}

TEST(StringTableLifecycle, WorksAcrossDestroyAndCreate)
{
   StringTable::destroy();
   // A lookup without a table finds nothing and does not create one, as the count of zero shows.
   // Only insert does that.
   EXPECT_EQ(StringTable::lookup("x"), nullptr);
   EXPECT_EQ(StringTable::getItemCount(), 0u);
   StringTable::destroy(); // twice is harmless
   // Inserting without a table creates it.
   const char* x = StringTable::insert("x");
   EXPECT_STREQ(x, "x");
   // The empty text and "x": a table created by insert starts out like one made by create.
   EXPECT_EQ(StringTable::getItemCount(), 2u);
   StringTable::destroy();
   EXPECT_EQ(StringTable::create(), StringTable::EmptyString);
   // The new table holds the empty text alone; "x" went with the old one.
   EXPECT_EQ(StringTable::getItemCount(), 1u);
   StringTable::destroy();
}
