/*
 * Converts colours between RGB and hue, saturation and value, with a full turn of hue running from
 * 0 to 1.
 */
#include "game/colorHSV.h"

#include <algorithm>
#include <cmath>

namespace ColorConvert
{
ColorHSV rgbToHsv(F32 r, F32 g, F32 b)
{
   ColorHSV out;
   const F32 v = std::max({r, g, b});
   const F32 d = v - std::min({r, g, b});
   out.v = v;
   out.a = 1.0f;
   // Greys, black included, have no hue; leaving here also avoids dividing by zero below.
   if (d == 0.0f)
   {
      out.h = out.s = 0.0f;
      return out;
   }
   out.s = d / v;
   const F32 dR = ((v - r) / 6.0f + d / 2.0f) / d;
   const F32 dG = ((v - g) / 6.0f + d / 2.0f) / d;
   const F32 dB = ((v - b) / 6.0f + d / 2.0f) / d;
   F32 h;
   if (r == v)
      h = dB - dG;
   else if (g == v)
      h = 1.0f / 3.0f + dR - dB;
   else
      h = 2.0f / 3.0f + dG - dR;
   // A red with more blue than green comes out negative: (1, 0, 0.5) gives -1/12, wrapped to
   // 11/12.
   if (h < 0.0f)
      h += 1.0f;
   if (h > 1.0f)
      h -= 1.0f;
   out.h = h;
   return out;
}

void hsvToRgb(const ColorHSV& color, F32* rgb)
{
   const F32 v = color.v;
   if (color.s == 0.0f)
   {
      rgb[0] = rgb[1] = rgb[2] = v;
      return;
   }
   F32 h = color.h * 6.0f;
   // Hue 1 is the same red as hue 0, so it uses row 0.
   if (h == 6.0f)
      h = 0.0f;
   const F32 i = std::floor(h);
   const F32 f = h - i;
   const F32 p = v * (1.0f - color.s);
   const F32 q = v * (1.0f - color.s * f);
   const F32 t = v * (1.0f - color.s * (1.0f - f));
   const F32 table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
   const S32 row = (i >= 0.0f && i < 5.0f) ? S32(i) : 5;
   rgb[0] = table[row][0];
   rgb[1] = table[row][1];
   rgb[2] = table[row][2];
}
} // namespace ColorConvert
