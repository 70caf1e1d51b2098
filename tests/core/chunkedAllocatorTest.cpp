/*
 * Checks an allocator that hands out aligned pieces of larger blocks by moving forward through the
 * current one. The tests compare returned addresses to tell whether two requests share a block,
 * and write into the memory to show that the pieces are usable and separate. Freeing releases all
 * blocks at once, and the allocator can then be used again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/chunkedAllocator.h"

namespace
{
std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
} // namespace

TEST(ChunkedAllocator, SmallRequestsAreBumpedAndAligned)
{
   ChunkedAllocator allocator(16376);
   void* a = allocator.alloc(1);
   void* b = allocator.alloc(1);
   // A 1-byte request still uses a whole alignment step, which keeps the following pointer
   // aligned.
   EXPECT_EQ(address(b) - address(a), ChunkedAllocator::Alignment);
   EXPECT_EQ(address(a) % ChunkedAllocator::Alignment, 0u);
   void* c = allocator.alloc(13);
   void* d = allocator.alloc(2);
   EXPECT_EQ(address(d) - address(c), alignUp(13, ChunkedAllocator::Alignment));
}

TEST(ChunkedAllocator, FullBlockStartsANewOne)
{
   ChunkedAllocator allocator(16);
   U8* first = static_cast<U8*>(allocator.alloc(12));
   U8* second = static_cast<U8*>(allocator.alloc(8));
   // The 8 bytes do not fit behind the 12: they come from a second block.
   EXPECT_TRUE(address(second) < address(first) || address(second) >= address(first) + 16);
   // Both pieces are filled completely, so an overlap at the end of the first would replace its
   // last 1 with a 2.
   std::memset(first, 1, 12);
   std::memset(second, 2, 8);
   EXPECT_EQ(first[11], 1);
}

TEST(ChunkedAllocator, OversizedRequestGetsItsOwnBlockAndTheHeadStaysInUse)
{
   ChunkedAllocator allocator(64);
   U8* small = static_cast<U8*>(allocator.alloc(8));
   U8* big = static_cast<U8*>(allocator.alloc(100000));
   ASSERT_NE(big, nullptr);
   std::memset(big, 0xAB, 100000); // ASan catches any overflow here
   U8* next = static_cast<U8*>(allocator.alloc(8));
   // The 100000-byte request exceeds the 64-byte block size but does not displace the block in
   // use, so the next small piece directly follows the first.
   EXPECT_EQ(next, small + 8);
   allocator.freeBlocks();
   // Usable again after freeing.
   EXPECT_NE(allocator.alloc(4), nullptr);
}
