// Small script-visible platform services: build information, the local
// time text, achievements, the mutex self-test and the frame allocator peak.
#include <gtest/gtest.h>

#include "../console/consoleTestSupport.h"
#include "core/frameAllocator.h"
#include "platform/buildInfo.h"

namespace
{
class PlatformConsoleFunctionsTest : public consoleTest::ConsoleTest
{
protected:
   // The first element is the function's name, as in a script call. The result is copied into a
   // string, so a later call cannot change what a test still holds.
   std::string call(std::vector<const char*> argv) { return Con::execute(S32(argv.size()), argv.data()); }
};

TEST_F(PlatformConsoleFunctionsTest, BuildInformation)
{
   EXPECT_EQ(call({"getLinkedString"}).size(), 3u);
   const std::string changeList = call({"getBuildChangeList"});
   EXPECT_FALSE(changeList.empty());
   call({"echoBuildInfo"});
   ASSERT_EQ(prints.lines().size(), 1u);
   // Searching backwards from position 0 can match only at the start, so the line must begin with
   // the change list and a space.
   EXPECT_EQ(prints.lines()[0].text.rfind(changeList + " ", 0), 0u);
}

TEST_F(PlatformConsoleFunctionsTest, LocalTimeText)
{
   // Months count from 0 and years from 1900, so month 2 and year 108 print as 3 and 2008. Only
   // the time of day is padded to two digits.
   LocalTime time = {};
   time.sec = 3;
   time.min = 7;
   time.hour = 9;
   time.month = 2;
   time.monthday = 5;
   time.year = 108;
   char text[64];
   formatLocalTimeString(time, text, sizeof(text));
   EXPECT_STREQ(text, "3/5/2008 -- 09:07:03\n");
   const std::string now = call({"PlatformGetLocalTimeString"});
   // The present time is not known to the test, so only the shape is checked: the first dash must
   // be the separator's own, one place after its leading space.
   EXPECT_EQ(now.find(" -- "), now.find_first_of('-') - 1);
   EXPECT_EQ(now.back(), '\n');
}

TEST_F(PlatformConsoleFunctionsTest, AchievementsDoNothing)
{
   EXPECT_EQ(call({"WriteAchievement", "ACH_FIRST"}), "");
   EXPECT_EQ(call({"FlushSavedAchievements"}), "");
   EXPECT_EQ(call({"ResetSavedAchievements"}), "");
   EXPECT_TRUE(prints.lines().empty()) << prints.joined();
}

TEST_F(PlatformConsoleFunctionsTest, MutexSelfTestReportsEachStep)
{
   call({"debug_testx86unixmutex"});
   EXPECT_EQ(prints.joined(), "created mutex\nlocked mutex\nunlocked mutex\ndestroyed mutex");
}

TEST_F(PlatformConsoleFunctionsTest, MaxFrameAllocationIsThePeakMark)
{
   // An allocator left by an earlier test is taken down first, so that the size and marks are this
   // test's.
   if (FrameAllocator::getSize())
      FrameAllocator::destroy();
   FrameAllocator::init(4096);
   {
      // Leaving the scope gives its 100 bytes back, so the second scope starts from zero and the
      // peak is 200, not 300.
      FrameAllocatorScope scope;
      scope.alloc(100);
   }
   {
      FrameAllocatorScope scope;
      scope.alloc(200);
   }
   EXPECT_EQ(FrameAllocator::getWaterMark(), 0u);
   EXPECT_EQ(call({"getMaxFrameAllocation"}), "200");
   FrameAllocator::destroy();
}
} // namespace
