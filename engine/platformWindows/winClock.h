// The time manager's interval arithmetic, free of Win32 (tested on every
// platform). The performance counter is read in ticks; each interval is
// whole milliseconds and the sub-millisecond rest is carried into the next
// one, so that the posted intervals add up to real time without drift.
#pragma once

#include "platform/types.h"

struct CounterClock
{
   S64 frequency = 0;  ///< ticks per second; 0 means tick-count mode
   S64 startCounter = 0;
   F64 carriedFraction = 0.0;
   U32 startTick = 0;

   /// The whole milliseconds since the start for a counter reading; a
   /// result above 0 starts the next interval at that reading.
   U32 takeCounterInterval(S64 counter)
   {
      const F64 ms = F64(counter - startCounter) * 1000.0 / F64(frequency) + carriedFraction;
      const U32 whole = ms > 0.0 ? U32(ms) : 0;
      if (whole == 0)
         return 0;
      startCounter = counter;
      carriedFraction = ms - F64(whole);
      return whole;
   }

   /// The same for a tick-count reading (milliseconds, wrapping).
   U32 takeTickInterval(U32 tick)
   {
      const U32 elapsed = tick - startTick;
      if (elapsed > 0)
         startTick = tick;
      return elapsed;
   }
};
