// The Windows processor start-up's rules, free of Win32 (tested on every
// platform): the clock from the time-stamp counter over about a second, its
// rounding to a likely nominal clock, the report lines, and the image
// routines the start-up installs when the processor has MMX.
//
// - The timed clock: trunc(cycles x 1001 x 10^-9 + 0.5) MHz, in 16 bits.
// - The nominal clock: the nearer of the multiple of 50 MHz and the multiple
//   of 66 2/3 MHz (rounded down) about the timed clock; 666 is given as 667.
// - The report: "   <name>, ~<clock>" in Ghz with two decimals from 1000
//   MHz up, else in Mhz; then, when the rounding changed the clock, the
//   timed clock in the same two forms.
// - The MMX routines give exactly what the portable ones (dgl/gBitmap.h) do:
//   the 24-bit 2 x 2 reduction works on pairs of output pixels for sources
//   at least 4 wide and 2 high and leaves narrower ones to the portable
//   routine; the 24-bit to 5-5-5-1 conversion works on pairs of pixels.
#pragma once

#include "platform/types.h"

namespace WinProcessor
{
/// The clock in MHz from the counter's advance over the measured second.
U32 timedClock(U64 counterCycles);
/// The likely nominal clock of a timed one.
U32 nominalClock(U32 timed);

/// The report of a measured clock: one or two lines; the count.
struct ClockReport
{
   char lines[2][128];
   U32 count = 0;
};
ClockReport reportClock(const char* name, U32 timed, U32 clock);
} // namespace WinProcessor

namespace WinImage
{
/// The 2 x 2 reduction of 24-bit pixels (the GBitmap level-filter signature).
void rgbLevelMMX(const U8* source, U8* destination, U32 sourceHeight, U32 sourceWidth);
/// 24-bit pixels to 5-5-5-1 words in place (opaque).
void rgbToRgb5551MMX(U8* pixels, U32 pixelCount);
} // namespace WinImage
