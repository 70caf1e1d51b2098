#include "platform/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "math/mMathFn.h"
#include "platform/platform.h"

ProcessorInfo gProcessorInfo;

namespace
{
/// Matches any family, model or signature.
constexpr S32 Any = -1;

struct ProcessorTypeRow
{
   const char* vendor;
   S32 family;
   S32 modelLow, modelHigh;
   /// Cyrix parts are told apart by their whole signature.
   S32 signature;
   S32 type;
   const char* name;
};

/// The first row that matches wins, so each vendor's catch-all comes last.
const ProcessorTypeRow ProcessorTypeTable[] = {
   {"GenuineIntel", 4, Any, Any, Any, 2, "Intel 486 class"},
   {"GenuineIntel", 5, 1, 3, Any, 3, "Intel Pentium"},
   {"GenuineIntel", 5, 4, 4, Any, 4, "Intel Pentium MMX"},
   {"GenuineIntel", 5, Any, Any, Any, 3, "Intel (unknown, Pentium family)"},
   {"GenuineIntel", 6, 1, 1, Any, 5, "Intel Pentium Pro"},
   {"GenuineIntel", 6, 3, 3, Any, 6, "Intel Pentium II"},
   {"GenuineIntel", 6, 5, 5, Any, 6, "Intel Pentium II"},
   {"GenuineIntel", 6, 6, 6, Any, 7, "Intel Pentium Celeron"},
   {"GenuineIntel", 6, 7, 8, Any, 8, "Intel Pentium III"},
   {"GenuineIntel", 6, 10, 11, Any, 8, "Intel Pentium III"},
   {"GenuineIntel", 6, Any, Any, Any, 5, "Intel (unknown, Pentium Pro/II/III family)"},
   {"GenuineIntel", 15, Any, Any, Any, 9, "Intel Pentium 4"},
   {"GenuineIntel", Any, Any, Any, Any, 1, "Intel (unknown)"},
   {"AuthenticAMD", 5, 0, 3, Any, 12, "AMD K5"},
   {"AuthenticAMD", 5, 4, 7, Any, 10, "AMD K6"},
   {"AuthenticAMD", 5, 8, 8, Any, 11, "AMD K6-2"},
   {"AuthenticAMD", 5, Any, Any, Any, 12, "AMD K6-3"},
   {"AuthenticAMD", 6, Any, Any, Any, 13, "AMD Athlon"},
   {"AuthenticAMD", Any, Any, Any, Any, 14, "AMD (unknown)"},
   {"CyrixInstead", Any, Any, Any, 0x440, 16, "Cyrix Media GX"},
   {"CyrixInstead", Any, Any, Any, 0x520, 15, "Cyrix 6x86"},
   {"CyrixInstead", Any, Any, Any, 0x540, 18, "Cyrix GXm"},
   {"CyrixInstead", Any, Any, Any, 0x600, 17, "Cyrix 6x86mx/MII"},
   {"CyrixInstead", Any, Any, Any, Any, 19, "Cyrix (unknown)"},
};

bool matches(const ProcessorTypeRow& row, const char* vendor, U32 signature)
{
   const S32 family = S32((signature >> 8) & 0xF);
   const S32 model = S32((signature >> 4) & 0xF);
   return dStrcasecmp(row.vendor, vendor) == 0 && (row.family == Any || row.family == family) &&
          (row.modelLow == Any || (model >= row.modelLow && model <= row.modelHigh)) &&
          (row.signature == Any || row.signature == S32(signature));
}

/// How long the clock measurement spins.
constexpr U32 ClockMeasureMs = 750;

U32 measureClock()
{
#if defined(__x86_64__) || defined(__i386__)
   const U64 startCycles = __rdtsc();
   const U32 startMs = Platform::getRealMilliseconds();
   U32 nowMs = startMs;
   while (nowMs - startMs < ClockMeasureMs)
      nowMs = Platform::getRealMilliseconds();
   const U32 cycles = U32(__rdtsc() - startCycles);
   return U32(F64(cycles) / F64(nowMs - startMs) * 0.001);
#else
   return 0;
#endif
}

} // namespace

ProcessorInfo Processor::identify(const char* vendor, U32 signature, U32 features)
{
   ProcessorInfo info;
   if (features & (1u << 0))
      info.properties |= ProcessorFPU;
   if (features & (1u << 4))
      info.properties |= ProcessorTimeStampCounter;
   if (features & (1u << 23))
      info.properties |= ProcessorMMX;
   const bool intel = dStrcasecmp(vendor, "GenuineIntel") == 0;
   const bool amd = dStrcasecmp(vendor, "AuthenticAMD") == 0;
   if ((intel || amd) && (features & (1u << 25)))
      info.properties |= ProcessorSSE;
   if (amd && (features & (1u << 31)))
      info.properties |= Processor3DNow;

   for (const ProcessorTypeRow& row : ProcessorTypeTable)
      if (matches(row, vendor, signature))
      {
         info.type = row.type;
         info.name = row.name;
         break;
      }
   return info;
}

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
   if ((gProcessorInfo.properties & clockNeeds) == clockNeeds)
      gProcessorInfo.mhz = snapClock(measureClock());

   Con::printf("Processor Init:");
   Con::printf("   %s, %d Mhz", gProcessorInfo.name, S32(gProcessorInfo.mhz));
   const struct
   {
      U32 property;
      const char* line;
   } detected[] = {{ProcessorFPU, "   FPU detected"},
                   {ProcessorMMX, "   MMX detected"},
                   {Processor3DNow, "   3DNow detected"},
                   {ProcessorSSE, "   SSE detected"}};
   for (const auto& d : detected)
      if (gProcessorInfo.properties & d.property)
         Con::printf("%s", d.line);
   Con::printf(" ");

   // No processor here has level filters of its own: the portable ones.
   GBitmap::mipFilterTable.rgb = GBitmap::portableMipFilters.rgb;
   GBitmap::mipFilterTable.rgb5551 = GBitmap::portableMipFilters.rgb5551;
}
