// The blit options the bitmap control and the bitmap buttons share: flip,
// source sub-image, tint, stencil effect, blend equation and factors, with
// their script fields and the one rule for the source rectangle.
// See guiControls.h.
#pragma once

#include "dgl/textureManager.h"
#include "gui/core/guiTypes.h"

struct GuiBlitOptions
{
   /// Bit 0 mirrors horizontally, bit 1 vertically ("flip", gGuiFlipTable).
   S32 flip = 0;
   /// Source rectangle in texels; a width or height of 0 means the whole texture.
   RectF subImage;
   ColorI color{255, 255, 255, 255};
   /// 0 none, 1 silhouette, 2 set stencil, 3 test stencil (the BitmapMode values).
   S32 effect = 0;
   S32 blend = 0x8006;     // GL_FUNC_ADD
   S32 srcFactor = 0x302;  // GL_SRC_ALPHA
   S32 dstFactor = 0x303;  // GL_ONE_MINUS_SRC_ALPHA

   /// The `flip` field of the owning class, at base within it.
   static void addFlipField(U32 base);
   /// `subImage`, the colour (named colorField), `effect`, `blend`, `srcFactor`, `dstFactor`.
   static void addBlendFields(U32 base, const char* colorField);

   /// The sub-image's position truncated and limited to the bitmap; a size
   /// of 0 takes the bitmap's.
   RectF sourceRect(const TextureRef& texture) const;
   /// The source rectangle into destination, turned by angle degrees, in colour.
   void draw(const TextureRef& texture, const RectF& destination, F32 angle, const ColorI& tint) const;
};
