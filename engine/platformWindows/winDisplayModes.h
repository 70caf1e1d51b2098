// The WGL display device's mode and gamma rules, free of Win32 (tested on
// every platform).
//
// - A listed mode is 32-bit, at least 640 x 480, with a width/height ratio
//   within 0.1 (bounds included) of 4/3, 1.6 or 16/9; modes that differ only
//   in refresh rate are one entry. The list is sorted by
//   (a.w - b.w) * 100 + (a.h - b.h).
// - A window is at most the desktop less 100 pixels each way; the chosen
//   mode is the exact entry, else the nearest by |dw| + |dh| (first on ties);
//   a window never gets an entry larger than that limit.
// - Gamma ramps: v(i) = round((i / 256) ^ gamma * 65535); reading a ramp
//   back averages ln(v / 65535) / ln(i / 256) over the counted red entries
//   (neither 0 nor 65535). A ramp with no counted entry has no gamma, and a
//   gamma of 0 or less (or not a number) makes no ramp.
#pragma once

#include <vector>

#include "platform/platformVideo.h"
#include "platform/types.h"

namespace WinDisplayModes
{
constexpr U32 RampSize = 256;

/// Whether a display setting enters the list.
bool qualifies(U32 width, U32 height, U32 bitsPerPixel);
/// Adds {width, height, 32} unless it is already listed.
void addMode(std::vector<Resolution>& list, U32 width, U32 height);
/// The video manager's resolution order.
void sortModes(std::vector<Resolution>& list);
/// The size to look for: windows are limited to the desktop less 100.
Resolution target(U32 width, U32 height, bool fullScreen, U32 desktopWidth, U32 desktopHeight);
/// The exact 32-bit entry, else the nearest; {0, 0, 0} for an empty list.
Resolution choose(const std::vector<Resolution>& list, const Resolution& wanted);
/// The mode a request gets: full screen the chosen entry; a window the
/// chosen entry among those that fit the desktop less 100, else the limited
/// size itself (a window need not match a display mode, and must fit).
Resolution chooseMode(const std::vector<Resolution>& list, U32 width, U32 height, bool fullScreen, U32 desktopWidth,
                      U32 desktopHeight);

/// False (ramp untouched) for a gamma that is not a positive number.
bool buildRamp(F32 gamma, U16 ramp[RampSize]);
/// False when no entry of the red ramp is counted.
bool gammaFromRamp(const U16 ramp[RampSize], F32& gamma);
} // namespace WinDisplayModes
