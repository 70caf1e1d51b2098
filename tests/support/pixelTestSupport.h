// The pixel helpers of the display tests: the back buffer read into a
// bitmap, and chosen pixels of it read and compared by colour.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "dgl/glDispatch.h"
#include "math/color.h"
#include "math/mRect.h"

namespace testSupport
{
/// The width x height rectangle of the back buffer whose bottom-left corner
/// is (left, bottom) in GL window coordinates, as RGB rows, top row first
/// (the caller owns it).
inline GBitmap* readBackBuffer(S32 left, S32 bottom, S32 width, S32 height)
{
   return GSurface::readBackBufferRGB(left, bottom, width, height);
}

/// The colour of the pixel at (x, y), top row 0.
inline ColorI pixelAt(const GBitmap& screen, S32 x, S32 y)
{
   ColorI c;
   screen.getPixelColor(U32(x), U32(y), c);
   return c;
}

/// Whether red, green and blue each lie within tolerance of the other colour's.
inline bool colorsNear(const ColorI& a, const ColorI& b, S32 tolerance)
{
   return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
          std::abs(a.blue - b.blue) <= tolerance;
}

/// The pixels of the area (glyphs, say) near that colour.
inline S32 countNear(const GBitmap& screen, const RectI& area, const ColorI& color, S32 tolerance)
{
   S32 count = 0;
   for (S32 y = area.point.y; y < area.point.y + area.extent.y; ++y)
      for (S32 x = area.point.x; x < area.point.x + area.extent.x; ++x)
         count += colorsNear(pixelAt(screen, x, y), color, tolerance) ? 1 : 0;
   return count;
}

/// "red,green,blue", for failure messages.
inline std::string colorText(const ColorI& c)
{
   return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}
} // namespace testSupport
