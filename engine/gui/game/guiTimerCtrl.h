// GuiTimerCtrl: a countdown of `time` seconds. Its companion controls are
// active while time remains, and their alpha shows the share elapsed. See
// engine/game/game.h (the HUD and menu controls).
#pragma once

#include "gui/game/guiCompanionControls.h"
#include "gui/shiny/guiTickCtrl.h"

class GuiTimerCtrl : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   F32 mTime = 0;       ///< "time": the countdown's length, seconds
   F32 mRemaining = 0;  ///< seconds
   bool mPaused = false;
   GuiCompanionControls mOtherControls;

   /// Starts the countdown again at seconds (it stands still while paused).
   void setTime(F32 seconds);

   void advanceTime(F32 seconds) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiTimerCtrl);
};
