/*
 * Checks the platform clocks: the real-time millisecond counter, the virtual clock that moves only
 * by explicit steps, and the wall clock in its local calendar form. The virtual-time test measures
 * from its own starting value, while the first real-time reading needs a fresh process. Calendar
 * conversion is tested on fixed moments, then the live clock is compared with the C library's
 * answer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <time.h>

#include "platform/platform.h"
#include "platformX86UNIX/x86UNIXTime.h"

TEST(PlatformTime, RealTimeStartsBelowASecondAndGrows)
{
   // The first reading is taken in a freshly started copy of this program,
   // since this one may have read the clock already.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // The child reports through its exit code, 0 for a reading below 1000. _Exit ends it at once,
   // without running exit handlers.
   EXPECT_EXIT(std::_Exit(Platform::getRealMilliseconds() < 1000 ? 0 : 1), testing::ExitedWithCode(0), "")
      << "the first reading was 1000 ms or more";

   U32 previous = Platform::getRealMilliseconds();
   for (int i = 0; i < 10; ++i)
   {
      Platform::sleep(5);
      const U32 now = Platform::getRealMilliseconds();
      // Equal readings are fine; the clock must just not go back.
      EXPECT_GE(now, previous);
      previous = now;
   }
   Platform::sleep(50);
   // One millisecond of slack covers readings cut to whole milliseconds.
   EXPECT_GE(Platform::getRealMilliseconds() - previous, 49u) << "sleep or the clock is short";
}

TEST(PlatformTime, VirtualTimeAdvancesByEachStepAndWraps)
{
   const U32 start = Platform::getVirtualMilliseconds();
   Platform::advanceTime(16);
   Platform::advanceTime(17);
   EXPECT_EQ(Platform::getVirtualMilliseconds(), start + 33);
   // Adding 2^32 - 1 to a 32-bit counter is the same as subtracting 1, so 33 becomes 32.
   Platform::advanceTime(U32_MAX);
   EXPECT_EQ(Platform::getVirtualMilliseconds(), start + 32);
}

TEST(PlatformTime, LocalTimeConversionCountsMonthsFromZeroAndYearsFrom1900)
{
   struct Case
   {
      time_t utc;
      int isdst;
      LocalTime expected;
   };
   //                          sec min hour month mday wday year yday  dst
   const Case cases[] = {
      {1199145600, 0, LocalTime{0, 0, 0, 0, 1, 2, 108, 0, false}},        // 2008-01-01, a Tuesday
      {1230767999, 1, LocalTime{59, 59, 23, 11, 31, 3, 108, 365, true}},  // 2008-12-31, leap year
      {951782400, -1, LocalTime{0, 0, 0, 1, 29, 2, 100, 59, false}},      // 2000-02-29, DST unknown
   };
   for (const Case& c : cases)
   {
      tm broken;
      // Breaking the time down as UTC keeps the expected fields independent of the machine's time
      // zone. gmtime_r sets tm_isdst to 0, so the case's value has to be put in afterwards.
      gmtime_r(&c.utc, &broken);
      broken.tm_isdst = c.isdst;
      LocalTime out;
      convertToLocalTime(broken, out);
      const LocalTime& e = c.expected;
      SCOPED_TRACE(testing::Message() << "epoch second " << c.utc);
      EXPECT_EQ(out.sec, e.sec);
      EXPECT_EQ(out.min, e.min);
      EXPECT_EQ(out.hour, e.hour);
      EXPECT_EQ(out.month, e.month);
      EXPECT_EQ(out.monthday, e.monthday);
      EXPECT_EQ(out.weekday, e.weekday);
      EXPECT_EQ(out.year, e.year);
      // Days count from zero: 29 February is 31 + 28 = 59, and the last day of a leap year is 365.
      EXPECT_EQ(out.yearday, e.yearday);
      EXPECT_EQ(out.isDST, e.isDST);
   }
}

TEST(PlatformTime, LocalTimeIsTheLocalFormOfTheWallClock)
{
   // Retry across a change of second between the two readings.
   for (int attempt = 0; attempt < 3; ++attempt)
   {
      const time_t before = Platform::getTime();
      LocalTime now;
      Platform::getLocalTime(now);
      // Equal readings on both sides mean the local time was taken within that second, so it can
      // be compared with the fields derived from the first reading.
      if (Platform::getTime() != before)
         continue;
      tm local;
      localtime_r(&before, &local);
      EXPECT_EQ(now.year, local.tm_year);
      EXPECT_EQ(now.yearday, local.tm_yday);
      EXPECT_EQ(now.hour, local.tm_hour);
      EXPECT_EQ(now.sec, local.tm_sec);
      return;
   }
   // Reached only if all three attempts crossed a second; without it the test would pass having
   // compared nothing.
   ADD_FAILURE() << "the wall clock kept changing second";
}
