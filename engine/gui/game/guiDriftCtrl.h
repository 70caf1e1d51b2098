// GuiDriftCtrl: a container that moves at a constant velocity, in whole
// pixels, from where it was when it first became visible. See
// engine/game/game.h (the HUD and menu controls).
#pragma once

#include "gui/shiny/guiTickCtrl.h"

class GuiDriftCtrl : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   Point2F mDriftVector; ///< "driftVector": pixels a second
   Point2F mDriftOrigin; ///< the position when the drift started
   F32 mDriftElapsed = 0; ///< seconds drifted; never reset

   /// A new vector applies as if from the start: the control jumps to origin + elapsed x vector.
   void setDriftVector(const Point2F& vector) { mDriftVector = vector; }
   /// Only while visible: the first visible frame takes the origin.
   void advanceTime(F32 seconds) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiDriftCtrl);
};
