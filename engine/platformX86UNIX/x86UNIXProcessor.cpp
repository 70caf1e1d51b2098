// The Linux processor start-up: the clock measured against the real-time
// clock, the report, the level filters (identification: platform/processor.cpp).
#include "platform/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "math/mMathFn.h"
#include "platform/platform.h"

namespace
{
/// How long the clock measurement spins.
constexpr U32 ClockMeasureMs = 750;

// Spins until at least 750 ms of real time have gone by. The unsigned difference of the two times
// stays right even if the millisecond counter wraps during the wait.
U32 measureClock()
{
#if defined(__x86_64__) || defined(__i386__)
   const U64 startCycles = __rdtsc();
   const U32 startMs = Platform::getRealMilliseconds();
   U32 nowMs = startMs;
   while (nowMs - startMs < ClockMeasureMs)
      nowMs = Platform::getRealMilliseconds();
   const U32 cycles = U32(__rdtsc() - startCycles);
   // Cycles per millisecond times 0.001 is cycles per microsecond, which is MHz: 2,250,000,000
   // cycles in 750 ms give 3,000,000 * 0.001 = 3000.
   return U32(F64(cycles) / F64(nowMs - startMs) * 0.001);
#else
   return 0;
#endif
}

} // namespace

// Pulls a measured clock to a nearby multiple of 50, then 25, then 33, and the first grid that is
// close enough wins. 2995 leaves 45 over 50 and becomes 3000; 1672 leaves 22 over 25 and becomes
// 1675; 2960 is near none and is returned unchanged.
U32 Processor::snapClock(U32 mhz)
{
   const U32 r50 = mhz % 50, r25 = mhz % 25, r33 = mhz % 33;
   if (r50 < 8 || r50 > 42)
      return U32((mhz + 25) * 0.02) * 50;
   if (r25 < 5 || r25 > 20)
      return U32((mhz + 12.5) * 0.04) * 25;
   if (r33 < 5 || r33 > 28)
      return U32((mhz + 16.5) / 33) * 33;
   return mhz;
}

void Processor::init()
{
   gProcessorInfo = ProcessorInfo();
   char vendor[13] = "";
   U32 signature = 0, features = 0;
   probeProcessor(vendor, sizeof(vendor), signature, features);
   gProcessorInfo = identify(vendor, signature, features);

   const U32 clockNeeds = ProcessorTimeStampCounter | ProcessorFPU;
   // Both bits must be set, since the measurement reads the time-stamp counter.
   if ((gProcessorInfo.properties & clockNeeds) == clockNeeds)
      gProcessorInfo.mhz = snapClock(measureClock());

   Con::printf("Processor Init:");
   Con::printf("   %s, %d Mhz", gProcessorInfo.name, S32(gProcessorInfo.mhz));
   for (const ProcessorFeatureLine& feature : ProcessorFeatureLines)
      if (gProcessorInfo.properties & feature.property)
         Con::printf("%s", feature.line);
   Con::printf(" ");

   // No processor here has level filters of its own: the portable ones.
   GBitmap::mipFilterTable.rgb = GBitmap::portableMipFilters.rgb;
   GBitmap::mipFilterTable.rgb5551 = GBitmap::portableMipFilters.rgb5551;
}
