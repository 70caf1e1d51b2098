// The C library's heap as the program manages it. The large-block threshold
// fixed at start-up: large blocks freed go back to the system, even after a
// bigger block was freed (which, left to the library, raises the threshold
// past them so they come from the heap and stay resident in its holes). And
// Platform::releaseFreedMemory: the pages of freed heap blocks held between
// live ones go back too. Its own program: the heap is the whole process's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platformX86UNIX/x86UNIXMain.h"

#if defined(__SANITIZE_ADDRESS__)
#define LARGE_BLOCK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARGE_BLOCK_TEST_SANITIZED 1
#endif
#endif

namespace
{
long residentKilobytes()
{
   FILE* statm = std::fopen("/proc/self/statm", "r");
   unsigned long size = 0, resident = 0;
   const bool read = statm && std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
   if (statm)
      std::fclose(statm);
   return read ? long(resident * (unsigned long)(sysconf(_SC_PAGESIZE)) / 1024) : -1;
}

// Where the blocks go, so that the compiler keeps every allocation.
void* volatile lastBlock;

void* touchedBlock(size_t bytes)
{
   void* block = std::malloc(bytes);
   std::memset(block, 1, bytes);
   lastBlock = block;
   return block;
}

TEST(LargeBlockThresholdTest, LargeBlocksFreedAfterABiggerOneLeaveNothingResident)
{
#ifdef LARGE_BLOCK_TEST_SANITIZED
   GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in its quarantine";
#endif
   ASSERT_TRUE(x86UNIX::fixLargeBlockThreshold());
   std::free(touchedBlock(8 << 20));
   const long before = residentKilobytes();
   // Large blocks with smaller ones (heap blocks) that stay between them, as a level's load
   // leaves its objects between its frame reads and texture copies.
   std::vector<void*> large, small;
   for (int i = 0; i < 24; i++)
   {
      large.push_back(touchedBlock(1 << 20));
      small.push_back(touchedBlock(64 << 10));
   }
   for (void* block : large)
      std::free(block);
   const long after = residentKilobytes();
   for (void* block : small)
      std::free(block);
   ASSERT_GT(before, 0);
   EXPECT_LT(after - before, 4 * 1024) << before << " KiB before the large blocks, " << after << " KiB after";
}

TEST(LargeBlockThresholdTest, ReleasingFreedMemoryReturnsTheHeapHolesBetweenLiveBlocks)
{
#ifdef LARGE_BLOCK_TEST_SANITIZED
   GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in its quarantine";
#endif
   ASSERT_TRUE(x86UNIX::fixLargeBlockThreshold());
   const long before = residentKilobytes();
   // 32 MiB of heap blocks, one in 64 kept, as a level leaves a few objects
   // (a cache, a console line) between the many it frees.
   std::vector<void*> blocks, kept;
   for (int i = 0; i < 2048; i++)
      blocks.push_back(touchedBlock(16 << 10));
   for (size_t i = 0; i < blocks.size(); i++)
      i % 64 == 63 ? kept.push_back(blocks[i]) : std::free(blocks[i]);
   const long freed = residentKilobytes();
   Platform::releaseFreedMemory();
   const long released = residentKilobytes();
   for (void* block : kept)
      std::free(block);
   ASSERT_GT(before, 0);
   EXPECT_LT(released - before, 4 * 1024)
      << before << " KiB before the blocks, " << freed << " KiB after most were freed, " << released
      << " KiB after releasing";
}
} // namespace
