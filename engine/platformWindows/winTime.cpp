// Windows clocks: the tick count, the virtual game clock, local and wall
// time, the microsecond counter, the time manager and the random float.
#include <windows.h>
#include <bcrypt.h>

#include <ctime>

#include "math/mRandom.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformWindow.h"
#include "platformWindows/winClock.h"
#include "platformWindows/winState.h"

namespace
{
U32 gVirtualTimeMs = 0;

void storeSystemTime(const SYSTEMTIME& time, LocalTime& out)
{
   out.sec = U8(time.wSecond);
   out.min = U8(time.wMinute);
   out.hour = U8(time.wHour);
   out.month = U8(time.wMonth - 1);
   out.monthday = U8(time.wDay);
   out.weekday = U8(time.wDayOfWeek);
   out.year = time.wYear < 1900 ? U16(1900) : U16(time.wYear - 1900);
}

/// Built before WinMain: one processor (so counter readings never mix
/// processors), the counter's frequency and the first reading.
CounterClock makeClock()
{
   CounterClock clock;
   SetProcessAffinityMask(GetCurrentProcess(), 1);
   LARGE_INTEGER frequency, counter;
   if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 && QueryPerformanceCounter(&counter))
   {
      clock.frequency = frequency.QuadPart;
      clock.startCounter = counter.QuadPart;
   }
   else
      clock.startTick = GetTickCount();
   return clock;
}
CounterClock gClock = makeClock();
} // namespace

CounterClock& getTimeManagerClock() { return gClock; }

void TimeManagerProcess()
{
   U32 elapsed = 0;
   if (gClock.frequency > 0)
   {
      LARGE_INTEGER counter;
      QueryPerformanceCounter(&counter);
      elapsed = gClock.takeCounterInterval(counter.QuadPart);
   }
   else
      elapsed = gClock.takeTickInterval(GetTickCount());
   if (elapsed == 0 || !Game)
      return;
   TimeEvent event;
   event.type = TimeEventType;
   event.size = sizeof(TimeEvent);
   event.elapsedTime = elapsed;
   Game->postEvent(event);
}

void setTimeManagerLastTime(U32) {}

namespace Platform
{
U32 getRealMilliseconds()
{
   static const DWORD base = GetTickCount();
   return U32(GetTickCount() - base);
}

U32 getVirtualMilliseconds() { return gVirtualTimeMs; }
void advanceTime(U32 ms) { gVirtualTimeMs += ms; }

S32 getTime() { return S32(U32(::time(nullptr))); }

void getLocalTime(LocalTime& out)
{
   SYSTEMTIME now;
   GetLocalTime(&now);
   out = LocalTime{};
   storeSystemTime(now, out);
   // The day of the year and the daylight flag from the C library.
   const time_t seconds = ::time(nullptr);
   tm local;
   if (localtime_s(&local, &seconds) == 0)
   {
      out.yearday = U16(local.tm_yday);
      out.isDST = local.tm_isdst > 0;
   }
}

void fileTimeToLocalTime(U64 fileTime, LocalTime* out)
{
   if (!out)
      return;
   *out = LocalTime{};
   FILETIME utc{DWORD(fileTime & 0xFFFFFFFFu), DWORD(fileTime >> 32)};
   FILETIME local;
   SYSTEMTIME time;
   if (FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, &time))
      storeSystemTime(time, *out);
}

F64 getHighResolutionMicroseconds()
{
   static const F64 ticksPerMicrosecond = [] {
      LARGE_INTEGER frequency;
      return QueryPerformanceFrequency(&frequency) ? F64(frequency.QuadPart) * 1e-6 : 1.0;
   }();
   LARGE_INTEGER counter;
   QueryPerformanceCounter(&counter);
   return F64(counter.QuadPart) / ticksPerMicrosecond;
}

void sleep(U32 ms) { ::Sleep(ms); }

bool getSystemRandomBytes(void* buffer, U32 size)
{
   return BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), size, BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

F32 getRandom()
{
   // The Linux form: nextFloat stays in [0, 1), where "next 32 bits x 2^-31" reached 2.
   static MRandomLCG generator;
   return generator.nextFloat();
}
} // namespace Platform
