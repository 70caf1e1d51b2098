// Processor start-up on Windows: identification, the clock timed with the
// time-stamp counter against the tick count, the report and the image
// routines (the rules: winProcessorRules.h). The math start-up is the
// shared one (math/mMathInit.cpp, console function "mathInit").
#include <windows.h>

#include <x86intrin.h>

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "math/mMathFn.h"
#include "platform/processor.h"
#include "platformWindows/winProcessorRules.h"

namespace
{
/// How long the clock is timed.
constexpr DWORD ClockMeasureMs = 1000;
/// The clock taken when it cannot be timed.
constexpr U32 UnknownClockMhz = 200;

/// The timed clock in MHz (0 when it could not be timed).
U32 timeClock()
{
   const DWORD start = GetTickCount();
   const U64 startCycles = __rdtsc();
   while (GetTickCount() - start < ClockMeasureMs)
   {
   }
   return WinProcessor::timedClock(__rdtsc() - startCycles);
}

} // namespace

void Processor::init()
{
   Con::printf("Processor Init:");
   gProcessorInfo = ProcessorInfo();
   char vendor[13] = "";
   U32 signature = 0, features = 0;
   probeProcessor(vendor, sizeof(vendor), signature, features);
   gProcessorInfo = identify(vendor, signature, features);

   const U32 clockNeeds = ProcessorTimeStampCounter | ProcessorFPU;
   const U32 timed = (gProcessorInfo.properties & clockNeeds) == clockNeeds ? timeClock() : 0;
   if (timed == 0)
   {
      Con::printf("   %s, (Unknown) Mhz", gProcessorInfo.name);
      gProcessorInfo.mhz = UnknownClockMhz;
   }
   else
   {
      gProcessorInfo.mhz = WinProcessor::nominalClock(timed);
      const WinProcessor::ClockReport report = WinProcessor::reportClock(gProcessorInfo.name, timed, gProcessorInfo.mhz);
      for (U32 i = 0; i < report.count; i++)
         Con::printf("%s", report.lines[i]);
   }
   for (const ProcessorFeatureLine& feature : ProcessorFeatureLines)
      if (gProcessorInfo.properties & feature.property)
         Con::printf("%s", feature.line);
   Con::printf(" ");

   GBitmap::mipFilterTable.rgb5551 = GBitmap::portableMipFilters.rgb5551;
   const bool mmx = (gProcessorInfo.properties & ProcessorMMX) != 0;
   GBitmap::mipFilterTable.rgb = mmx ? WinImage::rgbLevelMMX : GBitmap::portableMipFilters.rgb;
   GBitmap::mipFilterTable.rgbToRgb5551 = mmx ? WinImage::rgbToRgb5551MMX : GBitmap::portableMipFilters.rgbToRgb5551;
}
