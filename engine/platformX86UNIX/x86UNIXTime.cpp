// Linux clocks: real time from the time of day, virtual time advanced by the
// frame; and the system random source.
#include <sys/random.h>
#include <sys/time.h>
#include <time.h>
#include <cerrno>

#include "platformX86UNIX/x86UNIXTime.h"

#include "platform/gameInterface.h"

namespace
{
U32 gVirtualTimeMs = 0;
} // namespace

void convertToLocalTime(const tm& source, LocalTime& out)
{
   out.sec = U8(source.tm_sec);
   out.min = U8(source.tm_min);
   out.hour = U8(source.tm_hour);
   out.month = U8(source.tm_mon);
   out.monthday = U8(source.tm_mday);
   out.weekday = U8(source.tm_wday);
   out.year = U16(source.tm_year);
   out.yearday = U16(source.tm_yday);
   out.isDST = source.tm_isdst > 0;
}

namespace Platform
{
U32 getRealMilliseconds()
{
   timeval now;
   gettimeofday(&now, nullptr);
   // The first caller, on whichever thread, sets the base second; a local
   // static makes that safe when two threads read the clock first together.
   static const time_t baseSeconds = now.tv_sec;
   // Unsigned arithmetic: the clock wraps after about 49.7 days.
   return U32(now.tv_sec - baseSeconds) * 1000u + U32(now.tv_usec / 1000);
}

U32 getVirtualMilliseconds() { return gVirtualTimeMs; }

void advanceTime(U32 ms) { gVirtualTimeMs += ms; }

S32 getTime() { return S32(::time(nullptr)); }

void getLocalTime(LocalTime& out)
{
   const time_t now = ::time(nullptr);
   tm local;
   localtime_r(&now, &local);
   convertToLocalTime(local, out);
}

void sleep(U32 ms)
{
   // Whole seconds apart, so long sleeps don't overflow a microsecond count.
   timespec wait{time_t(ms / 1000), long(ms % 1000) * 1000000L};
   while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
   {
   }
}

bool getSystemRandomBytes(void* buffer, U32 size)
{
   U8* bytes = static_cast<U8*>(buffer);
   while (size > 0)
   {
      const ssize_t got = getrandom(bytes, size, 0);
      if (got < 0 && errno == EINTR)
         continue;
      if (got <= 0)
         return false;
      bytes += got;
      size -= U32(got);
   }
   return true;
}
} // namespace Platform

// ---- time manager: time events from the real-time clock ---------------------

namespace
{
U32 gTimeManagerLastTime = 0;
/// Time events are posted once more than this many milliseconds have passed.
constexpr U32 TimeManagerMinInterval = 0;
} // namespace

void setTimeManagerLastTime(U32 realMs) { gTimeManagerLastTime = realMs; }

void TimeManagerProcess()
{
   const U32 now = Platform::getRealMilliseconds();
   const U32 elapsed = now - gTimeManagerLastTime;
   if (elapsed <= TimeManagerMinInterval || !Game)
      return;
   gTimeManagerLastTime = now;
   TimeEvent event;
   event.type = TimeEventType;
   event.size = sizeof(TimeEvent);
   event.elapsedTime = elapsed;
   Game->postEvent(event);
}
