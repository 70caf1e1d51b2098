/*
 * Counts the remaining seconds down on each time step and hands the companion controls whether
 * time is left and the share elapsed.
 */
#include "gui/game/guiTimerCtrl.h"

#include <algorithm>

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiTimerCtrl);

void GuiTimerCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("time", TypeF32, Offset(mTime, GuiTimerCtrl));
}

void GuiTimerCtrl::setTime(F32 seconds)
{
   mTime = seconds;
   mRemaining = seconds;
}

void GuiTimerCtrl::advanceTime(F32 seconds)
{
   if (!mActive)
   {
      mOtherControls.switchOff();
      return;
   }
   // Paused, the companions stay as the last step drove them, while an inactive timer switches
   // them off.
   if (mPaused)
      return;
   mRemaining = std::max(mRemaining - seconds, 0.0f);
   // With 4 of 10 seconds left the share is 0.6; a length of 0 counts as fully elapsed, which
   // avoids the division.
   mOtherControls.drive(mRemaining > 0, mTime > 0 ? 1 - mRemaining / mTime : 1.0f);
}

ConsoleMethod(GuiTimerCtrl, setTime, void, 3, 3, "") { object->setTime(F32(dAtof(argv[2]))); }
ConsoleMethod(GuiTimerCtrl, addOtherControl, void, 3, 3, "") { object->mOtherControls.add(argv[2]); }
ConsoleMethod(GuiTimerCtrl, clearOtherControls, void, 2, 2, "") { object->mOtherControls.clear(); }
ConsoleMethod(GuiTimerCtrl, pause, void, 2, 2, "") { object->mPaused = true; }
ConsoleMethod(GuiTimerCtrl, unpause, void, 2, 2, "") { object->mPaused = false; }
