// The tracking allocator, its console functions, and memory-size texts.
#include <gtest/gtest.h>

#include <csignal>

#include "../console/consoleTestSupport.h"
#include "platform/platformFile.h"
#include "platform/platformMemory.h"

namespace
{
// The longest text in the table below is nine characters, so 32 bytes leave ample room. Returning
// std::string copies the text out before the local array goes away, and lets EXPECT_EQ compare
// contents rather than pointers.
std::string format(U32 bytes)
{
   char text[32];
   formatMemorySize(text, sizeof(text), bytes);
   return text;
}

TEST(FormatMemorySize, BytesKilobytesAndMegabytes)
{
   // Below 1024 the count is printed plainly; from there it is divided by 1024 or 1048576 and
   // shown with three decimals, so 1536 gives 1.500K. The pairs around 1024 and 1048576 pin where
   // the unit changes. 0xFFFFFFFF is just under 4096 megabytes and rounds up to 4096.000M.
   const std::pair<U32, const char*> cases[] = {
      {0, "0"},           {1023, "1023"},          {1024, "1.000K"},       {1536, "1.500K"},
      {1048575, "1023.999K"}, {1048576, "1.000M"}, {3145728, "3.000M"}, {0xFFFFFFFF, "4096.000M"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(format(c.first), c.second) << c.first;
}

class MemoryTest : public consoleTest::ConsoleTest
{
protected:
   // The first element is the console function's name and the rest are its arguments, so the count
   // passed on includes the name.
   void call(std::vector<const char*> argv) { Con::execute(S32(argv.size()), argv.data()); }

   // Gives the whole file as one string. A file that cannot be opened yields a marker text instead
   // of an empty string, so a failed comparison shows which of the two happened.
   std::string readUserFile(const char* name)
   {
      File file;
      if (file.open(name, File::FileRead) != Stream::StreamOk)
         return "<missing>";
      std::string text(file.getSize(), '\0');
      file.read(U32(text.size()), text.data());
      return text;
   }

   // Counts lines, not occurrences: a line holding the piece twice still adds one.
   size_t count(const std::string& piece) const
   {
      size_t n = 0;
      for (const consoleTest::PrintedLine& line : prints.lines())
         n += line.text.find(piece) != std::string::npos;
      return n;
   }
};

TEST_F(MemoryTest, AnEmptyTrackerReportsZero)
{
   call({"DumpMemoryStats"});
   // This has to be an ASSERT, because the checks below index the lines. For the third line only
   // the leading "> " is checked.
   ASSERT_EQ(prints.lines().size(), 3u);
   EXPECT_EQ(prints.lines()[0].text, "> 0 in 0 allocations");
   EXPECT_EQ(prints.lines()[1].text, "> 0 flagged, 0 unflagged");
   EXPECT_EQ(prints.lines()[2].text.rfind("> ", 0), 0u);
}

TEST_F(MemoryTest, BlocksAreFilledCountedAndForgotten)
{
   // Later totals are compared with this snapshot, so the test does not depend on how many calls
   // earlier tests made.
   const Memory::Stats before = Memory::getStats();
   U8* block = static_cast<U8*>(Memory::alloc(10));
   ASSERT_NE(block, nullptr);
   const U8 fill[4] = {0x0D, 0xF0, 0xAD, 0xBA}; // 0xBAADF00D, little-endian
   // Ten bytes were asked for, but the fill is checked up to 12, the size rounded up to whole
   // 4-byte words. The statistics below still count the 10 requested bytes.
   for (int i = 0; i < 12; i++)
      EXPECT_EQ(block[i], fill[i % 4]) << i;
   Memory::Stats during = Memory::getStats();
   EXPECT_EQ(during.allocations, before.allocations + 1);
   EXPECT_EQ(during.bytes, before.bytes + 10);
   EXPECT_EQ(during.allocCalls, before.allocCalls + 1);

   Memory::free(block);
   // Freeing null is allowed and not counted: freeCalls rises by one for these two calls.
   Memory::free(nullptr);
   const Memory::Stats after = Memory::getStats();
   EXPECT_EQ(after.allocations, before.allocations);
   EXPECT_EQ(after.bytes, before.bytes);
   EXPECT_EQ(after.freeCalls, before.freeCalls + 1);
   EXPECT_EQ(count("clobbered"), 0u);
}

TEST_F(MemoryTest, SizesOutsideTheTrackerAreRefused)
{
   // A zero size returns null silently, while each oversized request below prints one message,
   // which makes two in total.
   EXPECT_EQ(Memory::alloc(0), nullptr);
   EXPECT_EQ(count("too large"), 0u);
   // The size field holds 27 bits; a larger block could not be checked or freed.
   EXPECT_EQ(Memory::alloc(Memory::MaxAllocationSize + 1), nullptr);
   // This is 2 to the 28th; its low 27 bits are all zero, so cut down to the size field it would
   // look like an empty block.
   EXPECT_EQ(Memory::alloc(0x10000000), nullptr);
   EXPECT_EQ(count("!!! Memory allocation size"), 2u);
}

TEST_F(MemoryTest, ClobberedGuardsAreReportedOncePerWord)
{
   U8* block = static_cast<U8*>(Memory::alloc(10));
   ASSERT_NE(block, nullptr);
   // A size of 10 is rounded up to 12, so offsets 10 and 11 are padding and the guard after the
   // block starts at offset 12. Of the three writes, two hit guard words, hence two reports.
   block[10] = 1; // inside the rounding: not a guard
   block[12] = 1; // first word after: a guard
   block[-1] = 1; // last word before: a guard
   call({"ValidateAllocatedMemory"});
   EXPECT_EQ(count("has a clobbered guard."), 2u);
   // Validation does not repair the guards. With the old lines cleared, the two reports counted
   // next come from free, which checks the block again.
   prints.clear();
   Memory::free(block);
   EXPECT_EQ(count("has a clobbered guard."), 2u);
}

TEST_F(MemoryTest, ReallocKeepsLargeEnoughBlocksAndMovesContentsOtherwise)
{
   char* block = static_cast<char*>(Memory::realloc(nullptr, 8));
   ASSERT_NE(block, nullptr);
   dStrcpy(block, "abcdefg");
   // Shrinking returns the same block. The later growth to 100 must still carry over all eight
   // bytes of "abcdefg" and its terminator, not just the four last asked for.
   EXPECT_EQ(Memory::realloc(block, 4), block);
   char* grown = static_cast<char*>(Memory::realloc(block, 100));
   ASSERT_NE(grown, nullptr);
   EXPECT_STREQ(grown, "abcdefg");
   const U32 live = Memory::getStats().allocations;
   // Resizing to zero acts as a free: it returns null and the live count drops by one.
   EXPECT_EQ(Memory::realloc(grown, 0), nullptr);
   EXPECT_EQ(Memory::getStats().allocations, live - 1);
}

TEST_F(MemoryTest, FlaggingAndDumpsTellOldAllocationsFromNewOnes)
{
   void* a = Memory::alloc(100);
   void* b = Memory::alloc(2000);
   // Flags the blocks alive at this moment, a and b with 2100 bytes together (2.051K). The block c
   // comes later and stays unflagged; with its 16 bytes the total is 2116, or 2.066K. These are
   // absolute totals, so nothing else may be live in the tracker.
   call({"FlagAllocatedMemory"});
   void* c = Memory::alloc(16);

   prints.clear();
   call({"DumpMemoryStats"});
   EXPECT_EQ(prints.lines()[0].text, "> 2.066K in 3 allocations");
   EXPECT_EQ(prints.lines()[1].text, "> 2 flagged, 1 unflagged");

   prints.clear();
   call({"DumpFlatAllocatedMemoryList", "memflat.txt", "unflagged"});
   EXPECT_EQ(prints.joined(), "> 16 in 1 unflagged allocations");
   const std::string flat = readUserFile("memflat.txt");
   EXPECT_NE(flat.find(") size: 16 flagged: 0\n"), std::string::npos) << flat;
   EXPECT_EQ(flat.find("flagged: 1"), std::string::npos) << flat;

   prints.clear();
   call({"DumpFlatAllocatedMemoryList", "memflat.txt", "flagged"});
   EXPECT_EQ(prints.joined(), "> 2.051K in 2 flagged allocations");

   prints.clear();
   call({"DumpGroupedAllocatedMemoryList", "memgroups.txt", "all"});
   EXPECT_EQ(prints.joined(), "> 2.066K in 3 all allocations");
   // The three blocks fall into one group, and the average is 2116 / 3 cut to a whole 705.
   EXPECT_EQ(readUserFile("memgroups.txt"), "1) count: 3 size: 2.066K average size: 705\n");

   Memory::free(a);
   Memory::free(b);
   Memory::free(c);
   const Memory::Stats stats = Memory::getStats();
   // Freeing a flagged block must also take it out of the flagged totals.
   EXPECT_EQ(stats.flaggedAllocations, 0u);
   EXPECT_EQ(stats.flaggedBytes, 0u);
}

TEST_F(MemoryTest, DumpsOutsideTheWritableRootsAreRefused)
{
   // One live block gives the dump something to report, so the missing totals line shows that it
   // was refused.
   void* a = Memory::alloc(4);
   call({"DumpFlatAllocatedMemoryList", "/etc/should_not_be_written.txt", "all"});
   EXPECT_EQ(count("allocations"), 0u) << prints.joined();
   Memory::free(a);
}

TEST_F(MemoryTest, TheBreakAllocationBreaksIntoTheDebugger)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // The break number counts from the calls made so far: with n calls done, n + 1 lets the first
   // allocation pass and stops at the second. Breaking too early would lose the "first passed"
   // text, and not breaking at all would reach _exit(0); either one fails the test.
   EXPECT_EXIT(
      {
         Memory::setBreakAlloc(Memory::getStats().allocCalls + 1);
         Memory::alloc(4); // not this one
         fprintf(stderr, "first passed\n");
         Memory::alloc(4);
         _exit(0);
      },
      testing::KilledBySignal(SIGTRAP), "first passed");
}

TEST(StrDup, CopiesText)
{
   char* copy = dStrdup("tracked");
   ASSERT_NE(copy, nullptr);
   EXPECT_STREQ(copy, "tracked");
   dFree(copy);
   // Null text gives null, not an empty copy.
   EXPECT_EQ(dStrdup(nullptr), nullptr);
}
} // namespace
