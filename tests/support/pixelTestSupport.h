// The pixel helpers of the display tests: the back buffer read into a
// bitmap, and chosen pixels of it read and compared by colour.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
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

/// A 45-degree perspective over the whole window (near 0.1, far 100) seen
/// through worldToEye, recorded as the camera.
inline void setUpPerspective(const Matrix4F& worldToEye, S32 width, S32 height)
{
   GLState::setViewport({{0, 0}, {width, height}});
   GLState::setMatrixMode(GL_PROJECTION);
   const F32 top = 0.1f * std::tan(F32(M_PI) / 8);
   const F32 right = top * F32(width) / F32(height);
   GLState::setProjection(-right, right, -top, top, 0.1f, 100, false);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::loadMatrix(worldToEye, true);
}

/// Where a world point lands in the window (y down); false when it cannot be projected.
inline bool windowPoint(const Point3F& world, Point2I& out)
{
   Point3F window;
   if (!GLState::projectToScreen(world, window))
      return false;
   out = {S32(std::lround(window.x)), S32(std::lround(window.y))};
   return true;
}

/// "red,green,blue", for failure messages.
inline std::string colorText(const ColorI& c)
{
   return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}
} // namespace testSupport
