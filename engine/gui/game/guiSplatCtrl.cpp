/*
 * Shows a control at mScaleFactor and brings it back to scale 1. While idle, advanceTime keeps
 * copying the control's bounds into the natural ones; splat stops that copying, and each later
 * step derives the bounds from them afresh.
 */
#include "gui/game/guiSplatCtrl.h"

#include <cmath>

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiSplatCtrl);

void GuiSplatCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("scaleFactor", TypeF32, Offset(mScaleFactor, GuiSplatCtrl));
   addField("timeToSplat", TypeF32, Offset(mTimeToSplat, GuiSplatCtrl));
}

RectF GuiSplatCtrl::boundsAtScale(F32 scale) const
{
   const Point2F size{std::trunc(scale * mNaturalExtent.x), std::trunc(scale * mNaturalExtent.y)};
   // Natural bounds of 100 by 50 at (10, 20) give 200 by 100 at (-40, -5) for scale 2.
   return RectF{{mNaturalPosition.x - (size.x - mNaturalExtent.x) * 0.5f,
                 mNaturalPosition.y - (size.y - mNaturalExtent.y) * 0.5f},
                size};
}

void GuiSplatCtrl::splat()
{
   // Built from the natural bounds, so a splat restarted midway does not compound the scale.
   const RectF start = boundsAtScale(mScaleFactor);
   resize(start.point, start.extent);
   mSplatting = true;
   mSplatScale = mScaleFactor;
}

void GuiSplatCtrl::advanceTime(F32 seconds)
{
   if (!mSplatting)
   {
      mNaturalExtent = mExtent;
      mNaturalPosition = mPosition;
      return;
   }
   // A splat with no time to take (or no rate) lands at once.
   const F32 rate = mTimeToSplat > 0 ? mScaleFactor / mTimeToSplat : 0;
   const bool grows = mScaleFactor <= 1;
   const F32 s = mSplatScale + (grows ? rate : -rate) * seconds;
   // With factor 3 and time 1 the rate is 3 a second, so the return takes two thirds of a second.
   // A factor of exactly 1 ends on the first step.
   if (rate != 0 && std::isfinite(rate) && (grows ? s < 1 : s > 1))
      mSplatScale = s;
   else
   {
      mSplatScale = 1;
      mSplatting = false;
   }
   const RectF bounds = boundsAtScale(mSplatScale);
   resize(bounds.point, bounds.extent);
}

void GuiSplatCtrl::setPosition(const Point2F& position)
{
   mNaturalPosition = position;
   resize(position, mExtent);
}

ConsoleMethod(GuiSplatCtrl, splat, void, 2, 2, "") { object->splat(); }
