/*
 * Fades the button image by the time since mPulseStart. advanceTime takes that alpha from
 * pulseAlphaAt and leaves it in mPulseAlpha for renderButton. It replaces the parent's zoom ramp
 * without calling it, so the zoom is either 1 or mScaleFactor.
 */
#include "gui/game/guiPulsingScalingBitmapButtonCtrl.h"

#include <algorithm>
#include <cmath>

#include "console/consoleTypes.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(GuiPulsingScalingBitmapButtonCtrl);

void GuiPulsingScalingBitmapButtonCtrl::initPersistFields()
{
   addField("minAlpha", TypeS32, Offset(mMinAlpha, GuiPulsingScalingBitmapButtonCtrl));
   addField("pulseRateMS", TypeS32, Offset(mPulseRateMS, GuiPulsingScalingBitmapButtonCtrl));
   Parent::initPersistFields();
}

S32 GuiPulsingScalingBitmapButtonCtrl::pulseAlphaAt(U32 ms) const
{
   if (mPulseRateMS <= 0)
      return 255;
   // A triangle wave: with a rate of 1000 and minAlpha 153, 250 ms gives x 0.5 and alpha 204, 500
   // ms gives 153, and 750 ms folds back to 204.
   F32 x = F32(ms % U32(mPulseRateMS)) / (F32(mPulseRateMS) * 0.5f);
   if (x > 1)
      x = 2 - x;
   return 255 - S32(std::trunc(x * F32(255 - mMinAlpha)));
}

void GuiPulsingScalingBitmapButtonCtrl::advanceTime(F32 seconds)
{
   const U32 now = Platform::getVirtualMilliseconds();
   if (isHovered() || !mActive)
      mPulseStart = now;
   mPulseAlpha = pulseAlphaAt(now - mPulseStart);
}

void GuiPulsingScalingBitmapButtonCtrl::renderButton(const TextureRef& texture, Point2F offset,
                                                     const RectF& updateRect)
{
   if (!texture)
      return;
   // minAlpha comes unchecked from script, so the alpha is clamped before it narrows to a byte.
   const ColorI color{255, 255, 255, U8(std::clamp(mPulseAlpha, 0, 255))};
   const bool zoomed = isHovered() && mActive;
   drawScaled(texture, offset, zoomed ? mScaleFactor : 1.0f, zoomed, &color);
}
