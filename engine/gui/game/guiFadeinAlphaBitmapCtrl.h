// GuiFadeinAlphaBitmapCtrl: a bitmap that waits invisible, fades in, holds,
// optionally fades out and then hides itself (splash screens). See
// guiTimedFadeBitmap.h.
#pragma once

#include "gui/game/guiTimedFadeBitmap.h"

class GuiFadeinAlphaBitmapCtrl : public GuiTimedFadeBitmap
{
   typedef GuiTimedFadeBitmap Parent;

public:
   S32 mWaitTime = 2000;   ///< "waitTime": ms invisible first
   S32 mFadeinTime = 2000; ///< "fadeinTime"
   S32 mHoldTime = 0;      ///< "holdTime": ms fully shown (only with a fade-out)
   S32 mFadeOutTime = 0;   ///< "fadeOutTime": 0 means no fade-out

   /// The bitmap's alpha elapsed ms into the sequence; sets done at its end
   /// (and reports the hide through hide).
   U8 alphaAt(U32 elapsed, bool& hide);

   void onRender(Point2F offset, const RectF& updateRect) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiFadeinAlphaBitmapCtrl);
};
