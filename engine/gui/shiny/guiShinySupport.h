// Small steps the shiny classes share. See guiShiny.h.
#pragma once

#include "dgl/textureManager.h"
#include "math/mPoint.h"
#include "math/mRect.h"

namespace guiShiny
{
/// The window rectangle a screen copy of bounds takes: the position cut to
/// whole pixels, a fractional size taken up to the next whole pixel.
inline RectI captureRegion(const Point2F& position, const Point2F& extent)
{
   // In double: a float sum would round 800.9999999 up to 801.
   return {{S32(position.x), S32(position.y)}, {S32(F64(extent.x) + 0.9999999), S32(F64(extent.y) + 0.9999999)}};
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
