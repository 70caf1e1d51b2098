// GuiSlideInCtrl: a container that slides itself in from outside one edge
// or corner of its parent to its home position, and back out, over a number
// of milliseconds, telling script "onDoneSlide" when a slide ends. See
// engine/game/game.h (the HUD and menu controls).
#pragma once

#include "gui/shiny/guiTickCtrl.h"

class GuiSlideInCtrl : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   /// Where a slide comes from (`slideInFrom`); Manual takes its direction
   /// from `manualStartAngle` and is set only through setSlideFrom.
   enum SlideFrom : S32
   {
      FromTop = 0,
      FromLeft = 1,
      FromRight = 2,
      FromBottom = 3,
      FromTopLeft = 4,
      FromTopRight = 5,
      FromBottomLeft = 6,
      FromBottomRight = 7,
      FromManual = 8,
   };

   Point2F mHomePosition;   ///< where a slide-in ends; follows the position while no slide runs
   Point2F mTargetPosition; ///< where the running (or last) slide ends
   Point2F mSlideOffset;    ///< target minus the position at the slide's start
   F32 mManualStartAngle = 0; ///< "manualStartAngle": radians
   F32 mSlideTime = 0;        ///< seconds
   F32 mElapsedTime = 0;      ///< seconds
   S32 mSlideInFrom = FromLeft; ///< "slideInFrom"
   bool mSliding = false;
   bool mSlidIn = false;      ///< the last slide started was a slide-in
   bool mPaused = false;

   /// The value of a keyword ("top", "bottomright", "manual", case ignored); anything else is Left.
   static S32 slideFromKeyword(const char* keyword);
   /// Refused with an error while a slide runs.
   void setSlideFrom(S32 from);
   S32 getSlideFrom() const { return mSlideInFrom; }
   /// Ignored while sliding or already in; a time of 0 or less arrives at once.
   void slideIn(F32 milliseconds);
   /// Ignored while sliding or already out; at its end the control waits hidden at home.
   void slideOut(F32 milliseconds);
   /// Jumps a running slide to its end.
   void abortSlide();
   bool isSlidIn() const { return mSlidIn; }
   bool isSliding() const { return mSliding; }
   void pause() { mPaused = true; }
   void unpause() { mPaused = false; }

   bool onAdd() override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void advanceTime(F32 seconds) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiSlideInCtrl);

private:
   /// Moves to the slide's edge position (slide-in) or writes it into the target (slide-out).
   void placeAtEdge(bool intoTarget);
   /// The end of a slide: at the target, and for a slide-out hidden at home; "onDoneSlide".
   void finishSlide();
};
