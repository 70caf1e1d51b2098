// Linux clocks: real time from the time of day, virtual time advanced by the frame.
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"

namespace
{
struct RealTimeBase
{
   bool set = false;
   time_t seconds = 0;
};
RealTimeBase gRealTimeBase;
U32 gVirtualTimeMs = 0;
} // namespace

namespace Platform
{
U32 getRealMilliseconds()
{
   timeval now;
   gettimeofday(&now, nullptr);
   if (!gRealTimeBase.set)
   {
      gRealTimeBase.seconds = now.tv_sec;
      gRealTimeBase.set = true;
   }
   // Unsigned arithmetic: the clock wraps after about 49.7 days.
   return U32(now.tv_sec - gRealTimeBase.seconds) * 1000u + U32(now.tv_usec / 1000);
}

U32 getVirtualMilliseconds() { return gVirtualTimeMs; }

void advanceTime(U32 ms) { gVirtualTimeMs += ms; }

S32 getTime() { return S32(::time(nullptr)); }

void getLocalTime(LocalTime& out)
{
   const time_t now = ::time(nullptr);
   tm local;
   localtime_r(&now, &local);
   out.sec = U8(local.tm_sec);
   out.min = U8(local.tm_min);
   out.hour = U8(local.tm_hour);
   out.month = U8(local.tm_mon);
   out.monthday = U8(local.tm_mday);
   out.weekday = U8(local.tm_wday);
   out.year = U16(local.tm_year);
   out.yearday = U16(local.tm_yday);
   out.isDST = local.tm_isdst > 0;
}

void sleep(U32 ms) { usleep(useconds_t(ms) * 1000); }
} // namespace Platform
