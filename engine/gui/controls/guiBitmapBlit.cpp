/*
 * Registers blit options as script fields of the class that embeds them, and turns the options
 * into one blended draw call.
 */
#include "gui/controls/guiBitmapBlit.h"

#include <algorithm>

#include "console/consoleObject.h"
#include "dgl/gSurface.h"
#include "math/mathTypes.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Script fields are addressed from the start of the owning object, so the struct's place in it is
// added to the member's own offset.
#define BLIT_OFFSET(member) (base + U32(offsetof(GuiBlitOptions, member)))

void GuiBlitOptions::addFlipField(U32 base)
{
   ConsoleObject::addField("flip", TypeEnum, BLIT_OFFSET(flip), 1, &gGuiFlipTable);
}

void GuiBlitOptions::addBlendFields(U32 base, const char* colorField)
{
   ConsoleObject::addField("subImage", TypeRectF, BLIT_OFFSET(subImage));
   ConsoleObject::addField(colorField, TypeColorI, BLIT_OFFSET(color));
   ConsoleObject::addField("effect", TypeEnum, BLIT_OFFSET(effect), 1, &gGuiEffectTable);
   ConsoleObject::addField("blend", TypeEnum, BLIT_OFFSET(blend), 1, &gGuiBlendEquationTable);
   ConsoleObject::addField("srcFactor", TypeEnum, BLIT_OFFSET(srcFactor), 1, &gGuiBlendFactorTable);
   ConsoleObject::addField("dstFactor", TypeEnum, BLIT_OFFSET(dstFactor), 1, &gGuiBlendFactorTable);
}

RectF GuiBlitOptions::sourceRect(const TextureRef& texture) const
{
   const F32 width = F32(texture.getWidth()), height = F32(texture.getHeight());
   // Truncated toward zero first, then limited, as integers.
   const F32 x = std::clamp(F32(S32(std::clamp(subImage.point.x, -1e9f, 1e9f))), 0.0f, width);
   // The inner clamp keeps the integer cast in range, since an overflowing cast is undefined. On a
   // texture 256 high, -3.7 becomes 0 and 300.5 becomes 256.
   const F32 y = std::clamp(F32(S32(std::clamp(subImage.point.y, -1e9f, 1e9f))), 0.0f, height);
   // A negative size also selects the full width or height.
   return RectF{{x, y},
                {subImage.extent.x > 0 ? subImage.extent.x : width, subImage.extent.y > 0 ? subImage.extent.y : height}};
}

void GuiBlitOptions::draw(const TextureRef& texture, const RectF& destination, F32 angle, const ColorI& tint) const
{
   // The colour comes from the caller's tint, not from the color member.
   GSurface::drawBitmapBlend(texture.getObject(), destination, sourceRect(texture), U32(flip), angle, U32(effect),
                             GLenum(blend), GLenum(srcFactor), GLenum(dstFactor), &tint);
}
