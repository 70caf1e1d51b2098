/*
 * Zooms a button image about its centre. advanceTime moves mScaleElapsed along a ramp by frame
 * time and derives mZoomScale from it; renderButton passes that zoom to drawScaled, which widens
 * the clip rectangle for the draw and then puts it back.
 */
#include "gui/game/guiScalingBitmapButtonCtrl.h"

#include <algorithm>
#include <cmath>

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"

IMPLEMENT_CONOBJECT(GuiScalingBitmapButtonCtrl);

namespace
{
/// What a clip rectangle's size gains before truncation: a size just short of a whole pixel counts as one.
constexpr F32 ClipRoundUp = 0.99999988f;
} // namespace

void GuiScalingBitmapButtonCtrl::initPersistFields()
{
   addField("scaleTime", TypeF32, Offset(mScaleTime, GuiScalingBitmapButtonCtrl));
   addField("scaleFactor", TypeF32, Offset(mScaleFactor, GuiScalingBitmapButtonCtrl));
   addField("alwaysOverrideClip", TypeBool, Offset(mAlwaysOverrideClip, GuiScalingBitmapButtonCtrl));
   Parent::initPersistFields();
}

void GuiScalingBitmapButtonCtrl::advanceTime(F32 seconds)
{
   // Handled apart because the ramp below divides by mScaleTime.
   if (!(mScaleTime > 0))
   {
      mScaleElapsed = 0;
      mZoomScale = isHovered() ? mScaleFactor : 1.0f;
      return;
   }
   const F32 ms = seconds * 1000.0f;
   // The clamp lets a pointer that leaves halfway reverse from where the ramp stands. At 50 of 100
   // ms with a factor of 1.1 the zoom is 1.05.
   mScaleElapsed = std::clamp(mScaleElapsed + (isHovered() ? ms : -ms), 0.0f, mScaleTime);
   mZoomScale = mScaleElapsed / mScaleTime * (mScaleFactor - 1) + 1;
}

void GuiScalingBitmapButtonCtrl::drawScaled(const TextureRef& texture, Point2F offset, F32 zoom, bool widen,
                                            const ColorI* color)
{
   const RectI saved = GSurface::getClipRect();
   RectF destination{offset, mExtent};
   // Only a widened draw uses zoom; otherwise the image fills the control's own extent under the
   // clip already in force.
   if (widen)
   {
      const F32 w = mExtent.x * zoom, h = mExtent.y * zoom;
      // Half of the growth goes to each side: an extent of 100 by 40 at zoom 1.1 becomes 110 by
      // 44, moved 5 left and 2 up.
      destination = RectF{{offset.x - (w - mExtent.x) * 0.5f, offset.y - (h - mExtent.y) * 0.5f}, {w, h}};
      GSurface::setClipRect(RectI{{S32(destination.point.x), S32(destination.point.y)},
                                  {S32(w + ClipRoundUp), S32(h + ClipRoundUp)}});
   }
   GSurface::clearModulationColor();
   GSurface::drawBitmapStretch(texture.getObject(), destination, U32(mBlit.flip), 0, false, GL_ONE_MINUS_SRC_ALPHA,
                               color);
   // The clip is global state, so later drawing would be cut to this button if it were not
   // restored.
   if (widen)
      GSurface::setClipRect(saved);
}

void GuiScalingBitmapButtonCtrl::renderButton(const TextureRef& texture, Point2F offset, const RectF& updateRect)
{
   if (!texture)
      return;
   drawScaled(texture, offset, mZoomScale, mAlwaysOverrideClip || (isHovered() && mActive), nullptr);
}
