/*
 * Turns the progress of one timer in an InitiativeTimerBank into a button that slides into place
 * as it fills, and drives a set of companion controls from the same fill. advanceTime reads the
 * timer, or keeps resetting it while a dependency button is not full, and passes the result
 * through nextFill, which follows a rise at once but eases a fall. It then tells script when the
 * button becomes full or stops being full. onRender only turns mFill into an offset. Nothing
 * advances until setTimer has supplied a bank.
 */
#include "gui/game/guiInitiativeButtonCtrl.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "game/combat/initiativeTimerBank.h"
#include "gui/controls/guiWidgetSupport.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(GuiInitiativeButtonCtrl);

void GuiInitiativeButtonCtrl::initPersistFields()
{
   addField("reverseOffset", TypeBool, Offset(mReverseOffset, GuiInitiativeButtonCtrl));
   addField("clampPCT", TypeF32, Offset(mClampPCT, GuiInitiativeButtonCtrl));
   Parent::initPersistFields();
}

void GuiInitiativeButtonCtrl::setTimer(InitiativeTimerBank* bank, S32 handle)
{
   // A bad bank or handle leaves the previous timer in place; only clearTimer detaches it. Handle
   // 0 is valid, so the null bank is what marks a button without a timer.
   if (!bank || handle < 0)
      return;
   mTimerBank = bank;
   mTimerHandle = handle;
}

void GuiInitiativeButtonCtrl::clearTimer()
{
   mTimerBank = nullptr;
   mTimerHandle = 0;
}

bool GuiInitiativeButtonCtrl::addOtherControl(const char* name)
{
   if (!mOtherControls.add(name))
      return false;
   // A new companion restarts the fill from 0. If the timer is already complete, the next live
   // advance reports "1" to script again.
   mFill = mLastCompletion = mDrainRemaining = 0;
   return true;
}

bool GuiInitiativeButtonCtrl::addDependencyControl(const char* name)
{
   GuiInitiativeButtonCtrl* button = nullptr;
   if (!Sim::findObject(name, button))
   {
      Con::errorf("Can't find GuiControl: %s", name);
      return false;
   }
   mDependencies.emplace_back(button);
   return true;
}

bool GuiInitiativeButtonCtrl::isLive() const { return mTimerBank && mTimerBank->isProcessingTicks() && mActive; }

bool GuiInitiativeButtonCtrl::heldByDependency() const
{
   // A dependency that was deleted or has no timer bank does not hold this button, even when its
   // fill is below 1.
   for (const SimObjectPtr<GuiInitiativeButtonCtrl>& dependency : mDependencies)
      if (dependency && dependency->mFill < 1 && dependency->mTimerBank)
         return true;
   return false;
}

F32 GuiInitiativeButtonCtrl::nextFill(F32 completion, F32 seconds)
{
   // A timer that went back starts the drain again.
   const F32 countdown = mLastCompletion > completion ? mDrainTime : mDrainRemaining;
   mDrainRemaining = std::max(countdown - seconds, 0.0f);
   mLastCompletion = completion;
   const F32 last = mFill;
   const F32 fill = completion >= last ? completion : last - (last - completion) * (1 - mDrainRemaining / mDrainTime);
   return std::clamp(fill, 0.0f, 1.0f);
}

// With clampPCT at 0.8, a rising fill of 0.9 gives 0.8, and only a full button gives 1. A draining
// button passes its true fill, and a clampPCT of 0 turns the limit off.
F32 GuiInitiativeButtonCtrl::companionAlpha(F32 completion) const
{
   const bool draining = mFill > completion;
   if (!draining && mClampPCT != 0 && mClampPCT <= mFill && mFill < 1)
      return mClampPCT;
   return mFill;
}

void GuiInitiativeButtonCtrl::advanceTime(F32 seconds)
{
   if (!isLive())
   {
      mOtherControls.switchOff();
      return;
   }
   const F32 previous = mFill;
   F32 completion = 0;
   if (heldByDependency())
   {
      // Reset on each step while held, so the timer starts from its beginning once the
      // dependencies are full.
      mTimerBank->resetSingleTimerInitiative(mTimerHandle);
      mFill = nextFill(0, seconds);
   }
   else
   {
      const F32 fraction = mTimerBank->getInitiativePercentage(mTimerHandle);
      if (fraction < 0)
      {
         // No such timer: nothing to offer, at once.
         mLastCompletion = mDrainRemaining = 0;
         mFill = 0;
      }
      else
      {
         // The bank reports the share still to go: 0.25 left means 0.75 complete.
         completion = 1 - std::clamp(fraction, 0.0f, 1.0f);
         mFill = nextFill(completion, seconds);
      }
   }
   // mFill is clamped, so comparing with exactly 1 is reliable. A false result from either
   // callback ends the step before the companions are driven.
   if (previous == 1 && mFill != 1 && !guiWidget::callIfDefined(this, "onStateChange", "0"))
      return;
   if (previous != 1 && mFill == 1 && !guiWidget::callIfDefined(this, "onStateChange", "1"))
      return;
   mOtherControls.drive(mFill == 1, companionAlpha(completion));
}

void GuiInitiativeButtonCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mTimerBank || !mActive)
      return;
   // At a fill of 0.25, a button 100 wide is drawn 75 to the left, or with reverseOffset three
   // quarters of its height lower. At 1 there is no shift.
   if (mReverseOffset)
      offset.y += mExtent.y * (1 - mFill);
   else
      offset.x += mExtent.x * (mFill - 1);
   Parent::onRender(offset, updateRect);
}

// ---- console methods -------------------------------------------------------------------------------

ConsoleMethod(GuiInitiativeButtonCtrl, setTimer, void, 4, 4, "")
{
   InitiativeTimerBank* bank = nullptr;
   Sim::findObject(argv[2], bank);
   object->setTimer(bank, dAtoi(argv[3]));
}
ConsoleMethod(GuiInitiativeButtonCtrl, clearTimer, void, 2, 2, "") { object->clearTimer(); }
ConsoleMethod(GuiInitiativeButtonCtrl, getHandle, const char*, 2, 2, "")
{
   // A cleared button also returns 0, so the text alone does not show whether a timer is set.
   return Con::getReturnBufferf(16, "%d", object->mTimerHandle);
}
ConsoleMethod(GuiInitiativeButtonCtrl, addOtherControl, void, 3, 3, "") { object->addOtherControl(argv[2]); }
ConsoleMethod(GuiInitiativeButtonCtrl, clearOtherControls, void, 2, 2, "") { object->mOtherControls.clear(); }
ConsoleMethod(GuiInitiativeButtonCtrl, addDependancyControl, void, 3, 3, "") { object->addDependencyControl(argv[2]); }
ConsoleMethod(GuiInitiativeButtonCtrl, clearDependancyControls, void, 2, 2, "") { object->clearDependencyControls(); }
