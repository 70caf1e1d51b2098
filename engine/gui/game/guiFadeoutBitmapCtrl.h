// GuiFadeoutBitmapCtrl: a bitmap shown fully, then faded to transparent,
// where it stays (still visible, still taking clicks). While hold is set the
// sequence stands still and the bitmap keeps whatever alpha it was given.
// See guiTimedFadeBitmap.h.
#pragma once

#include "gui/game/guiTimedFadeBitmap.h"

class GuiFadeoutBitmapCtrl : public GuiTimedFadeBitmap
{
   typedef GuiTimedFadeBitmap Parent;

public:
   S32 mWaitTime = 2000;    ///< "waitTime": ms fully shown
   S32 mFadeoutTime = 2000; ///< "fadeoutTime"
   bool mHold = false;      ///< freezes the sequence (no script field)

   /// The bitmap's alpha elapsed ms into the sequence; sets done at its end.
   U8 alphaAt(U32 elapsed);

   void onRender(Point2F offset, const RectF& updateRect) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiFadeoutBitmapCtrl);
};
