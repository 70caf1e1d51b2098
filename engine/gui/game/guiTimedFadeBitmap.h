// GuiTimedFadeBitmap: what the three timed fade bitmaps share (it is no
// class of its own to scripts): the real-time clock their sequence runs on
// from wake, a redraw every frame, the phase arithmetic and the "click" a
// press or key makes. See engine/game/game.h (the HUD and menu controls).
//
// - GuiFadeinAlphaBitmapCtrl (guiFadeinAlphaBitmapCtrl.h): waits invisible,
//   fades the bitmap's own alpha in, holds, optionally fades out and hides.
// - GuiFadeinBitmapCtrl (guiFadeinBitmapCtrl.h): a black overlay fades to
//   clear, stays clear, fades back to black.
// - GuiFadeoutBitmapCtrl (guiFadeoutBitmapCtrl.h): full, then fades the
//   bitmap's alpha to nothing and stays (transparent, not hidden).
// The clock is the canvas's real clock (GuiCanvas::smRealMilliseconds),
// which test runs pin to the frames' time. A negative time field counts as
// 0; a phase of no length is skipped, never divided by.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"

class GuiTimedFadeBitmap : public GuiBitmapCtrl
{
   typedef GuiBitmapCtrl Parent;

public:
   U32 mWakeTime = 0; ///< real milliseconds at the sequence's start
   bool mDone = false; ///< "done": the sequence has ended

   /// Restarts the sequence from now (and clears done, but in GuiFadeinBitmapCtrl).
   virtual void resetWakeTime();
   /// Milliseconds since the start, unsigned 32-bit time.
   U32 elapsed() const;

   bool onWake() override;
   void preRender() override;
   void onMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;

   /// A time field in milliseconds; a negative one counts as 0.
   static U64 length(S32 milliseconds) { return milliseconds > 0 ? U64(milliseconds) : 0; }
   /// 255 x part / whole, truncated (whole above 0, part at most whole).
   static U8 ramp(U64 part, U64 whole) { return U8(part * 255 / whole); }

protected:
   /// The bitmap drawn with its override colour's alpha set to alpha.
   void renderWithAlpha(U8 alpha, Point2F offset, const RectF& updateRect);
};
