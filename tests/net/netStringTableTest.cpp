// The tagged string table: ids, reference counts, growth and expansion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/consoleTestSupport.h"
#include "net/netStringTable.h"

namespace
{
// Every test gets a new table, so the ids written as plain numbers below (15 and 16) count from
// the first text that the test adds itself.
class NetStringTableTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override
   {
      // Dropping a table left from earlier comes first; create then starts from no texts and no
      // counts.
      NetStringTable::destroy();
      NetStringTable::create();
      table = NetStringTable::get();
   }
   void TearDown() override { NetStringTable::destroy(); }

   NetStringTable* table = nullptr;
};

TEST_F(NetStringTableTest, SameTextSameIdCaseMatters)
{
   const U32 id = table->addString("Hello");
   EXPECT_NE(id, 0u);
   EXPECT_EQ(table->addString("Hello"), id);
   EXPECT_EQ(table->getEntry(id).refCount, 2u);
   EXPECT_NE(table->addString("hello"), id);
   EXPECT_STREQ(table->lookupString(id), "Hello");
   EXPECT_EQ(table->lookupString(0), nullptr);
   // An id far past the end of the table gives null, just like the reserved id 0.
   EXPECT_EQ(table->lookupString(1u << 30), nullptr);
}

TEST_F(NetStringTableTest, FifteenthTextTakesTheLastFreeEntryAndGrowsTheTable)
{
   std::vector<U32> ids;
   // Id 0 is not handed out, so text i gets id i. The size already reads 32 after the fifteenth
   // text, before the sixteenth is added.
   for (int i = 1; i <= 15; i++)
      ids.push_back(table->addString(("text " + std::to_string(i)).c_str()));
   EXPECT_EQ(ids.back(), 15u);
   EXPECT_EQ(table->getSize(), 32u);
   EXPECT_EQ(table->addString("sixteenth"), 16u);
   // Texts stay where they are when the entries are moved by growing.
   for (int i = 1; i <= 15; i++)
      EXPECT_EQ(table->lookupString(ids[i - 1]), "text " + std::to_string(i));
}

TEST_F(NetStringTableTest, ReleasedIdIsReused)
{
   const U32 first = table->addString("first");
   const U32 second = table->addString("second");
   // The text now has two holders, the reference from addString and a script reference. The plain
   // removeString ends the first and the one with true ends the second; only then is the entry
   // freed.
   table->incScriptRef(first);
   table->removeString(first);
   EXPECT_STREQ(table->lookupString(first), "first") << "a script reference still holds it";
   table->removeString(first, true);
   EXPECT_EQ(table->lookupString(first), nullptr);
   EXPECT_EQ(table->addString("third"), first);
   EXPECT_STREQ(table->lookupString(second), "second");
   // The freed text is no longer found by its text either.
   EXPECT_NE(table->addString("first"), first);
}

TEST_F(NetStringTableTest, ScriptReferenceReleasedTooOftenReportsAndChangesNothing)
{
   const U32 id = table->addString("kept");
   prints.clear();
   // The one reference here came from addString, so the script count is 0 and there is nothing to
   // release.
   table->removeString(id, true);
   EXPECT_EQ(prints.joined(), "removeTaggedString failed!  Ref count is already 0 for string: kept");
   EXPECT_EQ(table->getEntry(id).refCount, 1u);
   EXPECT_STREQ(table->lookupString(id), "kept");
}

TEST_F(NetStringTableTest, ExpandFillsArgumentMarkers)
{
   // Expected piece by piece: %1 gives Bob, %2 gives 3, %% gives one percent sign with the 3 after
   // it as plain text, and %x loses its percent sign because x is no digit.
   const U32 id = table->addString("%1 has %2%%3 %x");
   const U32 bob = table->addString("Bob");
   // An argument may itself be a tagged string; its leading 0x01, id and space are left out when
   // it is filled in.
   const std::string taggedBob = "\x01" + std::to_string(bob) + " Bob";
   const char* argv[] = {taggedBob.c_str(), "3"};
   char buffer[64];
   table->expandString(id, buffer, sizeof(buffer), 2, argv);
   EXPECT_EQ(std::string(buffer), "\x01" + std::to_string(id) + " Bob has 3%3 x");

   // Missing arguments write nothing; an invalid id gives <NULL>.
   table->expandString(id, buffer, sizeof(buffer), 0, nullptr);
   EXPECT_EQ(std::string(buffer), "\x01" + std::to_string(id) + "  has %3 x");
   table->expandString(999, buffer, sizeof(buffer), 0, nullptr);
   // The literal is split because a hex escape takes in all hex digits that follow it: joined, the
   // nines would become part of \x01.
   EXPECT_STREQ(buffer, "\x01" "999 <NULL>");
}

TEST_F(NetStringTableTest, ExpandStaysInsideTheBuffer)
{
   const U32 id = table->addString("a long text %1 that does not fit");
   const char* argv[] = {"with a long argument"};
   // Size 1 has room for the terminator alone, and even size 20 is shorter than the expanded text,
   // so each round has to cut.
   for (U32 size : {1u, 2u, 5u, 12u, 20u})
   {
      // The extra byte behind the usable size is a guard: a write one past the end would replace
      // its '#'.
      std::vector<char> buffer(size + 1, '#');
      table->expandString(id, buffer.data(), size, 1, argv);
      EXPECT_EQ(buffer[size], '#') << size;
      EXPECT_EQ(buffer[size - 1], 0) << size;
      EXPECT_LT(std::string(buffer.data()).size(), size);
   }
}
} // namespace
