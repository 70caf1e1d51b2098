/*
 * Draws the bitmap opaque for the wait, then ever fainter, by the time since waking; the end only
 * sets done and hides nothing.
 */
#include "gui/game/guiFadeoutBitmapCtrl.h"

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiFadeoutBitmapCtrl);

void GuiFadeoutBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("waitTime", TypeS32, Offset(mWaitTime, GuiFadeoutBitmapCtrl));
   addField("fadeoutTime", TypeS32, Offset(mFadeoutTime, GuiFadeoutBitmapCtrl));
   addField("done", TypeBool, Offset(mDone, GuiFadeoutBitmapCtrl));
}

U8 GuiFadeoutBitmapCtrl::alphaAt(U32 elapsed)
{
   const U64 t = elapsed, w = length(mWaitTime), o = length(mFadeoutTime);
   if (t < w)
      return 255;
   if (t < w + o)
      return U8(255 - ramp(t - w, o));
   mDone = true;
   return 0;
}

void GuiFadeoutBitmapCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   // While held, alphaAt is not called, so done cannot become set and the alpha is left alone.
   if (mHold)
   {
      Parent::onRender(offset, updateRect);
      return;
   }
   renderWithAlpha(alphaAt(elapsed()), offset, updateRect);
}

ConsoleMethod(GuiFadeoutBitmapCtrl, resetWakeTime, void, 2, 2, "") { object->resetWakeTime(); }
