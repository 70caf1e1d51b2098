/*
 * Decides which display modes are listed, which one a request gets, and how gamma values and ramps
 * convert into each other. A list is filled through addMode, which does not filter, so qualifies
 * has to be asked first. chooseMode passes the request through target and then choose, and falls
 * back to the limited size when nothing matches. Nothing is kept between calls.
 */
#include "platformWindows/winDisplayModes.h"

#include <algorithm>
#include <cmath>

namespace
{
const F64 ModeRatios[] = {4.0 / 3.0, 1.6, 16.0 / 9.0};
constexpr F64 RatioTolerance = 0.1;
constexpr U32 WindowMargin = 100;

S32 distance(const Resolution& a, const Resolution& b)
{
   // The casts to signed come first because an unsigned 640 - 800 would wrap to a huge distance.
   return std::abs(S32(a.w) - S32(b.w)) + std::abs(S32(a.h) - S32(b.h));
}
} // namespace

namespace WinDisplayModes
{
bool qualifies(U32 width, U32 height, U32 bitsPerPixel)
{
   if (width < 640 || height < 480 || bitsPerPixel != 32)
      return false;
   const F64 ratio = F64(width) / F64(height);
   // The accepted bands are about 1.233 to 1.433, 1.5 to 1.7 and 1.678 to 1.878, so 1280 x 1024
   // (1.25) passes and 2560 x 1080 (2.37) does not.
   for (F64 wanted : ModeRatios)
      if (ratio >= wanted - RatioTolerance && ratio <= wanted + RatioTolerance)
         return true;
   return false;
}

void addMode(std::vector<Resolution>& list, U32 width, U32 height)
{
   const Resolution mode{width, height, 32};
   if (std::find(list.begin(), list.end(), mode) == list.end())
      list.push_back(mode);
}

void sortModes(std::vector<Resolution>& list)
{
   // One pixel of width weighs as much as 100 of height: 1360 x 1024 sorts before 1366 x 768, as
   // -600 + 256 is negative.
   std::stable_sort(list.begin(), list.end(), [](const Resolution& a, const Resolution& b) {
      return (S32(a.w) - S32(b.w)) * 100 + (S32(a.h) - S32(b.h)) < 0;
   });
}

Resolution target(U32 width, U32 height, bool fullScreen, U32 desktopWidth, U32 desktopHeight)
{
   Resolution wanted{width, height, 32};
   if (!fullScreen)
   {
      // Without this test a desktop of 100 pixels or less would wrap the unsigned subtraction;
      // such a side stays unlimited.
      if (desktopWidth > WindowMargin)
         wanted.w = std::min(wanted.w, desktopWidth - WindowMargin);
      if (desktopHeight > WindowMargin)
         wanted.h = std::min(wanted.h, desktopHeight - WindowMargin);
   }
   return wanted;
}

Resolution choose(const std::vector<Resolution>& list, const Resolution& wanted)
{
   const Resolution exact{wanted.w, wanted.h, 32};
   const Resolution* best = nullptr;
   for (const Resolution& mode : list)
   {
      if (mode == exact)
         return mode;
      if (!best || distance(mode, exact) < distance(*best, exact))
         best = &mode;
   }
   return best ? *best : Resolution{};
}

Resolution chooseMode(const std::vector<Resolution>& list, U32 width, U32 height, bool fullScreen, U32 desktopWidth,
                      U32 desktopHeight)
{
   const Resolution wanted = target(width, height, fullScreen, desktopWidth, desktopHeight);
   if (fullScreen)
   {
      const Resolution mode = choose(list, wanted);
      return mode.w ? mode : wanted;
   }
   // Filtering comes before the nearest search: on a 1920 x 1080 desktop the limit is 1820 x 980,
   // so 1920 x 1080 cannot win over 1600 x 900.
   std::vector<Resolution> fitting;
   for (const Resolution& mode : list)
      if (mode.w <= wanted.w && mode.h <= wanted.h)
         fitting.push_back(mode);
   const Resolution mode = choose(fitting, wanted);
   return mode.w ? mode : wanted;
}

bool buildRamp(F32 gamma, U16 ramp[RampSize])
{
   // The negated comparison also catches NaN, which fails every ordering test.
   if (!(gamma > 0.0f) || !std::isfinite(gamma))
      return false;
   for (U32 i = 0; i < RampSize; i++)
      ramp[i] = U16(std::lround(std::pow(F64(i) / 256.0, F64(gamma)) * 65535.0));
   return true;
}

bool gammaFromRamp(const U16 ramp[RampSize], F32& gamma)
{
   F64 sum = 0.0;
   U32 count = 0;
   // Entry 0 is left out because ln(0) has no finite value.
   for (U32 i = 1; i < RampSize; i++)
   {
      const U16 v = ramp[i];
      if (v == 0 || v == 65535)
         continue;
      sum += std::log(F64(v) / 65535.0) / std::log(F64(i) / 256.0);
      count++;
   }
   if (count == 0)
      return false;
   gamma = F32(sum / count);
   return true;
}
} // namespace WinDisplayModes
