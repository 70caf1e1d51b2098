// Small steps the shiny classes share. See guiShiny.h.
#pragma once

#include <cmath>

#include "dgl/textureManager.h"
#include "math/mPoint.h"
#include "math/mRect.h"

namespace guiShiny
{
/// The window rectangle a screen copy of bounds takes: the position cut to
/// whole pixels, a fractional size taken up to the next whole pixel.
inline RectI captureRegion(const Point2F& position, const Point2F& extent)
{
   return {{S32(position.x), S32(position.y)}, {S32(extent.x + 0.9999999f), S32(extent.y + 0.9999999f)}};
}

/// The part of the power-of-two texture its bitmap uses (bitmap size over
/// texture size); 0 0 without a texture.
inline Point2F usedTextureFraction(const TextureObject* texture)
{
   if (!texture || texture->texWidth == 0 || texture->texHeight == 0)
      return {0, 0};
   return {F32(texture->bitmapWidth) / F32(texture->texWidth), F32(texture->bitmapHeight) / F32(texture->texHeight)};
}
} // namespace guiShiny
