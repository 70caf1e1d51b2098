// Processor detection and math start-up.
//
// Concepts:
// - Processor::init identifies the x86 processor (vendor, family, model and
//   feature bits from CPUID), measures its clock against the real-time clock
//   and reports both on the console. ProcessorTypeTable names the models
//   (platform/processor.cpp); each program has its own Processor::init
//   (x86UNIXProcessor.cpp, winProcessor.cpp) and shares the math start-up
//   (math/mMathInit.cpp).
// - MathInit installs the math library's routine variants (math/mMathFn.h)
//   for the extensions the processor offers, optionally limited by a mask.
// - Processor::init also installs the bitmap level filters for RGB and
//   RGB5551 (GBitmap::mipFilterTable, dgl/gBitmap.h).
#pragma once

#include "platform/types.h"

/// Bits of ProcessorInfo::properties (and of MathInit's mask).
enum ProcessorProperty : U32
{
   ProcessorPlainC = 0x1, ///< always
   ProcessorFPU = 0x2,
   ProcessorMMX = 0x4,
   Processor3DNow = 0x8,
   ProcessorSSE = 0x10,
   ProcessorTimeStampCounter = 0x20,
};

struct ProcessorInfo
{
   S32 type = 0;
   const char* name = "Unknown x86 Compatible";
   U32 mhz = 0;
   U32 properties = ProcessorPlainC;
};

/// The one record, filled by Processor::init.
extern ProcessorInfo gProcessorInfo;

/// The start-up report's line for each feature found, in report order.
struct ProcessorFeatureLine
{
   U32 property;
   const char* line;
};
extern const ProcessorFeatureLine ProcessorFeatureLines[4];

namespace Processor
{
/// Detection: fills gProcessorInfo, prints it and installs the level filters.
void init();
/// Type, name and properties from the CPUID vendor text, signature and
/// feature bits (the clock is left 0).
ProcessorInfo identify(const char* vendor, U32 signature, U32 features);
/// Rounds a measured clock to the typical clock near it (a multiple of 50,
/// 25 or 33 MHz) when it is close to one.
U32 snapClock(U32 mhz);
} // namespace Processor

/// Installs the math routines for the processor's extensions, limited to the
/// mask's bits when mask is not 0; prints what it installs.
void MathInit(U32 mask = 0);
