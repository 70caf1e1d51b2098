// Processor detection and math start-up.
//
// Concepts:
// - Processor::init identifies the x86 processor (vendor, family, model and
//   feature bits from CPUID), measures its clock against the real-time clock
//   and reports both on the console. ProcessorTypeTable names the models.
// - MathInit installs the math library's routine variants (math/mMathFn.h)
//   for the extensions the processor offers, optionally limited by a mask.
// - The plain mip-map box filters are installed here too, for the bitmap code.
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

namespace Processor
{
/// Detection: fills gProcessorInfo, prints it and installs the mip filters.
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

/// Box filters that halve one mip level (set by Processor::init, used by the
/// bitmap code). Each writes rows output rows of width output pixels from
/// source rows twice as wide, averaging every 2 x 2 block per channel.
struct MipFilterRoutines
{
   /// 24-bit RGB pixels.
   static void (*halveRGB)(const U8* source, U8* destination, U32 rows, U32 width);
   /// 16-bit 5-5-5-1 pixels (colour in bits 11-15, 6-10, 1-5; alpha bit 0 becomes 0).
   static void (*halve5551)(const U16* source, U16* destination, U32 rows, U32 width);
};
