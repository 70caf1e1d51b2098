/*
 * Checks the raw storage resizing routine and the typed array. Capacity grows in steps of 16
 * elements, and a resize updates the capacity, count and storage pointer together. The array tests
 * follow one array through growth, removal, insertion and shrinking, comparing size, capacity and
 * contents along the way.
 */
#include <gtest/gtest.h>

#include "core/dynamicArray.h"

TEST(ResizeArrayStorage, CapacityIsRoundedToBlocksOf16AndZeroFrees)
{
   struct Case
   {
      U32 newCount;
      U32 capacity;
   };
   // The cases run in order on the same storage, so each starts from the previous result: 33 needs
   // 48, then 5 shrinks back to 16, and 0 releases everything.
   const Case cases[] = {{1, 16}, {16, 16}, {17, 32}, {33, 48}, {5, 16}, {0, 0}};

   U32 capacity = 0;
   U32 count = 0;
   void* storage = nullptr;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.newCount);
      EXPECT_TRUE(resizeArrayStorage(capacity, count, storage, c.newCount, sizeof(U32)));
      EXPECT_EQ(capacity, c.capacity);
      EXPECT_EQ(count, c.newCount);
      EXPECT_EQ(storage == nullptr, c.newCount == 0);
      if (storage) // the whole capacity is usable
         static_cast<U32*>(storage)[capacity - 1] = 7;
   }
}

TEST(ResizeArrayStorage, RefusesSizesThatWouldWrap)
{
   U32 capacity = 0;
   U32 count = 0;
   void* storage = nullptr;
   // Rounding U32_MAX up to a multiple of 16 would wrap to 0 in 32 bits. The refusal must leave
   // all three variables untouched.
   EXPECT_FALSE(resizeArrayStorage(capacity, count, storage, U32_MAX, 1));
   EXPECT_EQ(storage, nullptr);
   EXPECT_EQ(capacity, 0u);
   EXPECT_EQ(count, 0u);
}

TEST(DynamicArray, GrowsIn16sAndKeepsContents)
{
   DynamicArray<S32> array;
   EXPECT_EQ(array.capacity(), 0u);
   for (S32 i = 0; i < 40; ++i)
   {
      array.push_back(i);
      EXPECT_EQ(array.capacity(), alignUp(U32(i) + 1, 16));
   }
   for (S32 i = 0; i < 40; ++i)
      EXPECT_EQ(array[i], i);

   // Dropping 39 from the back and 0 from the front leaves 1 to 38.
   array.pop_back();
   array.erase(0);
   EXPECT_EQ(array.size(), 38u);
   EXPECT_EQ(array.first(), 1);
   EXPECT_EQ(array.last(), 38);
   EXPECT_EQ(array.capacity(), 48u); // shrinking by erase keeps the storage

   array.insert(1, 100);
   EXPECT_EQ(array[0], 1);
   EXPECT_EQ(array[1], 100);
   EXPECT_EQ(array[2], 2);
   EXPECT_EQ(array.indexOf(100), 1);
   EXPECT_EQ(array.indexOf(-5), -1);

   // Keeps 1, 100 and 2, the values summed from the copy below after the original is cleared.
   array.setSize(3); // explicit resizes reallocate, also to shrink
   EXPECT_EQ(array.capacity(), 16u);
   EXPECT_EQ(array.size(), 3u);

   DynamicArray<S32> copy(array);
   array.clear();
   EXPECT_TRUE(array.empty());
   ASSERT_EQ(copy.size(), 3u);
   S32 sum = 0;
   for (S32 value : copy)
      sum += value;
   EXPECT_EQ(sum, 1 + 100 + 2);
}

TEST(DynamicArray, NewElementsAreZeroAndSelfPushIsSafe)
{
   DynamicArray<U32> array;
   // Sixteen elements fill the first block exactly, which forces the push below to reallocate.
   array.increment(16);
   for (U32 value : array)
      EXPECT_EQ(value, 0u);
   array[15] = 99;
   array.push_back(array[15]); // the source lives in the storage being reallocated
   EXPECT_EQ(array.size(), 17u);
   EXPECT_EQ(array.last(), 99u);
   array.erase(500); // out of range does nothing
   EXPECT_EQ(array.size(), 17u);
}
