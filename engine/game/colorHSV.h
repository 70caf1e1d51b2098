// ColorHSV: a colour as hue, saturation, value and alpha, each 0..1, as the
// appearance code keeps it. A hue, saturation or value of -1 means "keep":
// the mesh keeps its own component for it. Its console type is TypeColorHSV
// (four floats).
#pragma once

#include "platform/types.h"

struct ColorHSV
{
   static constexpr F32 Keep = -1.0f;

   F32 h = Keep;
   F32 s = Keep;
   F32 v = Keep;
   F32 a = 1.0f;

   bool operator==(const ColorHSV& other) const
   {
      return h == other.h && s == other.s && v == other.v && a == other.a;
   }
};

namespace ColorConvert
{
/// RGB (0..1 each) to hue, saturation and value; alpha 1.
ColorHSV rgbToHsv(F32 r, F32 g, F32 b);
/// Hue, saturation and value to RGB (0..1 each) in rgb[3].
void hsvToRgb(const ColorHSV& color, F32* rgb);
} // namespace ColorConvert
