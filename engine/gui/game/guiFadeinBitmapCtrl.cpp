/*
 * Draws the bitmap at full strength and lays a black rectangle over it, whose opacity follows the
 * time since waking.
 */
#include "gui/game/guiFadeinBitmapCtrl.h"

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"

IMPLEMENT_CONOBJECT(GuiFadeinBitmapCtrl);

void GuiFadeinBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("fadeinTime", TypeS32, Offset(mFadeinTime, GuiFadeinBitmapCtrl));
   addField("waitTime", TypeS32, Offset(mWaitTime, GuiFadeinBitmapCtrl));
   addField("fadeoutTime", TypeS32, Offset(mFadeoutTime, GuiFadeinBitmapCtrl));
   addField("done", TypeBool, Offset(mDone, GuiFadeinBitmapCtrl));
}

void GuiFadeinBitmapCtrl::resetWakeTime() { mWakeTime = GuiCanvas::smRealMilliseconds(); }

U8 GuiFadeinBitmapCtrl::overlayAlphaAt(U32 elapsed)
{
   const U64 t = elapsed, f = length(mFadeinTime), w = length(mWaitTime), o = length(mFadeoutTime);
   // The ramp is inverted because the overlay starts opaque and clears.
   if (t < f)
      return U8(255 - ramp(t, f));
   if (t < f + w)
      return 0;
   if (t < f + w + o)
      return ramp(t - (f + w), o);
   // The end state depends on the fade-out: with one the screen stays black, without one the
   // bitmap stays clear.
   mDone = true;
   return o != 0 ? 255 : 0;
}

void GuiFadeinBitmapCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   // The bitmap has to come first, since the overlay darkens what is already drawn.
   Parent::onRender(offset, updateRect);
   const U8 alpha = overlayAlphaAt(elapsed());
   GSurface::fillRectCorners(offset, offset + mExtent, ColorI{0, 0, 0, alpha});
}

ConsoleMethod(GuiFadeinBitmapCtrl, resetWakeTime, void, 2, 2, "") { object->resetWakeTime(); }
