/*
 * Turns the time since the control woke into an opacity on each render, and hides the control once
 * a fade-out has run its course.
 */
#include "gui/game/guiFadeinAlphaBitmapCtrl.h"

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiFadeinAlphaBitmapCtrl);

void GuiFadeinAlphaBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("waitTime", TypeS32, Offset(mWaitTime, GuiFadeinAlphaBitmapCtrl));
   addField("fadeinTime", TypeS32, Offset(mFadeinTime, GuiFadeinAlphaBitmapCtrl));
   addField("holdTime", TypeS32, Offset(mHoldTime, GuiFadeinAlphaBitmapCtrl));
   addField("fadeOutTime", TypeS32, Offset(mFadeOutTime, GuiFadeinAlphaBitmapCtrl));
   addField("done", TypeBool, Offset(mDone, GuiFadeinAlphaBitmapCtrl));
}

U8 GuiFadeinAlphaBitmapCtrl::alphaAt(U32 elapsed, bool& hide)
{
   hide = false;
   // The sums are formed in 64 bits, so long phases cannot wrap round.
   const U64 t = elapsed, w = length(mWaitTime), f = length(mFadeinTime), h = length(mHoldTime),
             o = length(mFadeOutTime);
   if (t < w)
      return 0;
   if (t < w + f)
      return ramp(t - w, f);
   // Without a fade-out the bitmap is done as soon as it is opaque, and the hold time is not used.
   if (o == 0)
   {
      mDone = true;
      return 255;
   }
   if (t < w + f + h)
      return 255;
   // With phases of 2000, 2000, 0 and 1000 ms, t = 4250 gives 0.75 x 255, cut to 191.
   if (t < w + f + h + o)
      return U8((1.0 - F64(t - (w + f + h)) / F64(o)) * 255.0);
   mDone = true;
   hide = true;
   return 0;
}

void GuiFadeinAlphaBitmapCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   bool hide = false;
   const U8 alpha = alphaAt(elapsed(), hide);
   if (hide)
      setVisible(false);
   renderWithAlpha(alpha, offset, updateRect);
}

ConsoleMethod(GuiFadeinAlphaBitmapCtrl, resetWakeTime, void, 2, 2, "") { object->resetWakeTime(); }
