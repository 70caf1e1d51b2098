/*
 * Checks the static FrameAllocator, which hands out memory by moving a water mark through one
 * buffer, and the scopes that put the mark back. The allocator is global, so the fixture destroys
 * a buffer left by a test before the next one calls init. Errors go to the console, where the
 * fixture's capture collects them. Tests compare complete error lists, so an unexpected message
 * fails them as well as a missing one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "support/testSupport.h"

namespace
{
class FrameAllocatorTest : public ::testing::Test
{
 protected:
   void TearDown() override
   {
      // Destroying without a buffer reports an error, hence the test of the size first.
      if (FrameAllocator::getSize())
         FrameAllocator::destroy();
   }
   /// The errors printed since the test began (or since console.clear()).
   std::vector<std::string> errors() const { return console.at(ConsoleLevelError); }

   testSupport::ConsoleCapture console;
};

constexpr const char* TooLarge = "FrameAllocator: Allocation request too large, increase frame size.";
} // namespace

TEST_F(FrameAllocatorTest, MarksMoveInMultiplesOf8)
{
   FrameAllocator::init(1024);
   U8* first = static_cast<U8*>(FrameAllocator::alloc(1));
   EXPECT_EQ(FrameAllocator::getWaterMark(), 8u);
   // A request for 0 bytes returns the current mark without moving it.
   U8* same = static_cast<U8*>(FrameAllocator::alloc(0));
   EXPECT_EQ(same, first + 8);
   EXPECT_EQ(FrameAllocator::getWaterMark(), 8u);
   // 9 is rounded up to 16, and 8 + 16 gives 24.
   FrameAllocator::alloc(9);
   EXPECT_EQ(FrameAllocator::getWaterMark(), 24u);
   EXPECT_TRUE(errors().empty());

   FrameAllocator::init(64); // a second init changes nothing
   EXPECT_EQ(errors(), std::vector<std::string>{"FrameAllocator: Already initialized."});
   EXPECT_EQ(FrameAllocator::getSize(), 1024u);
}

TEST_F(FrameAllocatorTest, TheLastByteIsNeverHandedOutAndHugeRequestsDoNotWrap)
{
   FrameAllocator::init(64);
   EXPECT_NE(FrameAllocator::alloc(56), nullptr);
   // 56 + 8 would end exactly at the buffer size of 64, which is already refused; the mark stays
   // where it was.
   EXPECT_EQ(FrameAllocator::alloc(8), nullptr);
   EXPECT_EQ(FrameAllocator::getWaterMark(), 56u);

   // mark + size would wrap a 32-bit mark round to a small value.
   for (U32 huge : {U32_MAX, U32_MAX - 7, U32_MAX - 55})
   {
      SCOPED_TRACE(huge);
      EXPECT_EQ(FrameAllocator::alloc(huge), nullptr);
      EXPECT_EQ(FrameAllocator::getWaterMark(), 56u);
   }
   // One message from the 8-byte request and three from the loop.
   EXPECT_EQ(errors(), std::vector<std::string>(4, TooLarge));
}

TEST_F(FrameAllocatorTest, WaterMarkChecksReportButStillSet)
{
   FrameAllocator::init(64);
   FrameAllocator::setWaterMark(12);
   EXPECT_EQ(errors(), std::vector<std::string>{"FrameAllocator: Water-mark is not properly aligned."});
   EXPECT_EQ(FrameAllocator::getWaterMark(), 12u);

   console.clear();
   // 64 is a multiple of 8, so the alignment check passes and just the range check reports.
   FrameAllocator::setWaterMark(64);
   EXPECT_EQ(errors(), std::vector<std::string>{"FrameAllocator: Water-mark is beyond frame-allocator buffer."});
   EXPECT_EQ(FrameAllocator::getWaterMark(), 64u);
   EXPECT_EQ(FrameAllocator::alloc(0), nullptr); // nothing past the buffer
}

TEST_F(FrameAllocatorTest, ScopesRestoreAndThePeakIsKept)
{
   FrameAllocator::init(1024);
   {
      FrameAllocatorScope scope;
      scope.alloc(100);
      EXPECT_EQ(FrameAllocator::getWaterMark(), 104u);
   }
   EXPECT_EQ(FrameAllocator::getWaterMark(), 0u);
   {
      FrameAllocatorScope scope;
      scope.alloc(200);
   }
   EXPECT_EQ(FrameAllocator::getWaterMark(), 0u);
   // The second scope starts from 0 again, so the peak is 200 and not 304.
   EXPECT_EQ(FrameAllocator::getHighWaterMark(), 200u);
   EXPECT_TRUE(errors().empty());
}

TEST_F(FrameAllocatorTest, WithoutABufferEveryUseFailsCleanly)
{
   EXPECT_EQ(FrameAllocator::alloc(8), nullptr);
   FrameAllocator::destroy();
   // One message comes from alloc and one from destroy.
   EXPECT_EQ(errors(), std::vector<std::string>(2, "FrameAllocator: Not initialized."));
   console.clear();
   { FrameAllocatorScope scope; } // restoring mark 0 is always sound
   EXPECT_TRUE(errors().empty());
}
