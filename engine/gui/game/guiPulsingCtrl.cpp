/*
 * Makes a control swell and shrink around a remembered base position and size. Waking restarts the
 * clock and restores the base; each draw then derives a fresh size from the elapsed time and
 * applies it through the same resize that outside callers use. Since that resize records its
 * result as the new base, drawing has to put the old base back afterwards.
 */
#include "gui/game/guiPulsingCtrl.h"

#include <cmath>

#include "console/consoleTypes.h"
#include "platform/platform.h"

IMPLEMENT_CONOBJECT(GuiPulsingCtrl);

void GuiPulsingCtrl::initPersistFields()
{
   addGroup("Pulsing");
   addField("maxPlusePctX", TypeF32, Offset(mMaxPlusePctX, GuiPulsingCtrl));
   addField("minPlusePctX", TypeF32, Offset(mMinPlusePctX, GuiPulsingCtrl));
   addField("pulseFreqMSX", TypeS32, Offset(mPulseFreqMSX, GuiPulsingCtrl));
   addField("maxPlusePctY", TypeF32, Offset(mMaxPlusePctY, GuiPulsingCtrl));
   addField("minPlusePctY", TypeF32, Offset(mMinPlusePctY, GuiPulsingCtrl));
   addField("pulseFreqMSY", TypeS32, Offset(mPulseFreqMSY, GuiPulsingCtrl));
   addField("pulsing", TypeBool, Offset(mPulsing, GuiPulsingCtrl));
   addField("initialPos", TypePoint2F, Offset(mInitialPos, GuiPulsingCtrl));
   addField("initialExtents", TypePoint2F, Offset(mInitialExtents, GuiPulsingCtrl));
   endGroup("Pulsing");
   Parent::initPersistFields();
}

F32 GuiPulsingCtrl::pulseFactor(U32 t, S32 periodMs, F32 minPct, F32 maxPct)
{
   const F32 range = std::fabs(maxPct - minPct);
   // Also keeps a zero period out of the modulo and division below.
   if (periodMs <= 0 || !(range > 0))
      return 1.0f;
   const U64 f = U64(periodMs), r = U64(t) % (2 * f);
   // Folds the second half of the cycle back: with a period of 500 and factors 1 to 1.2, t = 750
   // gives p = 250 and a factor of 1.1.
   const U64 p = r < f ? r : 2 * f - r;
   return minPct + range * F32(p) / F32(f);
}

bool GuiPulsingCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   mPulseStart = Platform::getVirtualMilliseconds();
   resize(mInitialPos, mInitialExtents);
   return true;
}

void GuiPulsingCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Parent::resize(newPosition, newExtent);
   // Read back from the control, not the arguments, so the base matches what the parent call
   // actually set.
   mInitialPos = mPosition;
   mInitialExtents = mExtent;
}

void GuiPulsingCtrl::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   // Drops the pulsed size first, so the parent's handling starts from the base bounds.
   resize(mInitialPos, mInitialExtents);
   Parent::parentResized(oldParentExtent, newParentExtent);
}

bool GuiPulsingCtrl::onMouseDownEditor(const GuiEvent& event, Point2F offset)
{
   mPulsing = false;
   return false;
}

bool GuiPulsingCtrl::onMouseDraggedEditor(const GuiEvent& event, Point2F offset)
{
   mPulsing = false;
   return false;
}

void GuiPulsingCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mPulsing)
   {
      // Unsigned subtraction stays right if the millisecond counter wraps.
      const U32 t = Platform::getVirtualMilliseconds() - mPulseStart;
      const Point2F size{mInitialExtents.x * pulseFactor(t, mPulseFreqMSX, mMinPlusePctX, mMaxPlusePctX),
                         mInitialExtents.y * pulseFactor(t, mPulseFreqMSY, mMinPlusePctY, mMaxPlusePctY)};
      // Half the growth moves the corner, in whole pixels: width 64 at 1.2 grows by 12, so x
      // shifts left 6.
      const S32 dw = S32(std::trunc(size.x - mInitialExtents.x)), dh = S32(std::trunc(size.y - mInitialExtents.y));
      const Point2F keptPos = mInitialPos, keptExtent = mInitialExtents;
      resize({keptPos.x - F32(dw / 2), keptPos.y - F32(dh / 2)}, size);
      // Without this the next frame would scale an already scaled size, 64 to 76.8 to 92.16.
      mInitialPos = keptPos;
      mInitialExtents = keptExtent;
   }
   Parent::onRender(offset, updateRect);
}
