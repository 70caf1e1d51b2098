// GuiFadeinBitmapCtrl: a bitmap under a black overlay that fades to clear,
// stays clear, then fades back to black (level intros). See
// guiTimedFadeBitmap.h.
#pragma once

#include "gui/game/guiTimedFadeBitmap.h"

class GuiFadeinBitmapCtrl : public GuiTimedFadeBitmap
{
   typedef GuiTimedFadeBitmap Parent;

public:
   S32 mFadeinTime = 1000;  ///< "fadeinTime": ms from black at the start
   S32 mWaitTime = 2000;    ///< "waitTime": ms clear
   S32 mFadeoutTime = 1000; ///< "fadeoutTime": ms back to black; 0 means none

   /// The overlay's alpha elapsed ms into the sequence; sets done at its end.
   U8 overlayAlphaAt(U32 elapsed);
   /// Restarts the sequence; done stays as it was.
   void resetWakeTime() override;

   void onRender(Point2F offset, const RectF& updateRect) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiFadeinBitmapCtrl);
};
