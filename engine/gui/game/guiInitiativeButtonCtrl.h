// GuiInitiativeButtonCtrl: the battle HUD's view of one initiative timer of
// one timer bank. It slides into place as the timer runs down (drawn
// shifted left, or down, by its unfilled part), tells script
// "onStateChange" "1" when it becomes full and "0" when it stops being full,
// switches its companion controls (the attack buttons) on only while full
// with their alpha following its fill, and can be held back until other
// initiative buttons are full. It takes no clicks of its own. See
// engine/game/game.h (the HUD and menu controls).
//
// - Completion is 1 minus the timer's initiative fraction (remaining /
//   maximum), clamped to 0..1. A timer the bank does not hold (fraction
//   -1) is not ready: the fill is 0 and the companions are off.
// - A timer that goes back (it was used and restarted) drains the fill down
//   to the new completion over DrainSeconds.
// - The companion and dependency lists hold references that clear
//   themselves when a listed control is deleted.
#pragma once

#include <vector>

#include "gui/game/guiCompanionControls.h"
#include "gui/shiny/guiTickCtrl.h"

class InitiativeTimerBank;

class GuiInitiativeButtonCtrl : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   static constexpr F32 DrainSeconds = 2.0f;

   bool mReverseOffset = false; ///< "reverseOffset": rise into place instead of sliding in from the left
   F32 mClampPCT = 0;           ///< "clampPCT": the companions' alpha stops here until the fill is full
   SimObjectPtr<InitiativeTimerBank> mTimerBank;
   S32 mTimerHandle = 0;
   GuiCompanionControls mOtherControls;
   std::vector<SimObjectPtr<GuiInitiativeButtonCtrl>> mDependencies;
   F32 mFill = 0;               ///< displayed fill, 0..1
   F32 mLastCompletion = 0;
   F32 mDrainRemaining = 0;     ///< seconds
   F32 mDrainTime = DrainSeconds;

   /// Follows timer handle of bank; a negative handle or no bank changes nothing.
   void setTimer(InitiativeTimerBank* bank, S32 handle);
   void clearTimer();
   /// Appends a companion (or an error); the fill starts again from 0.
   bool addOtherControl(const char* name);
   /// Appends a button that must be full first; false when name is no initiative button.
   bool addDependencyControl(const char* name);
   void clearDependencyControls() { mDependencies.clear(); }
   /// Live: a bank that is ticking, and the button active.
   bool isLive() const;
   F32 getFill() const { return mFill; }

   /// The frame's step: the fill, "onStateChange", the companions.
   void advanceTime(F32 seconds) override;
   /// Nothing without a bank or while inactive; else shifted by the unfilled part.
   void onRender(Point2F offset, const RectF& updateRect) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiInitiativeButtonCtrl);

private:
   /// The first dependency that is not full and has a bank holds this timer at its maximum.
   bool heldByDependency() const;
   /// The fill for completion b after a frame of seconds, with the drain.
   F32 nextFill(F32 completion, F32 seconds);
   /// The companions' alpha for the new fill.
   F32 companionAlpha(F32 completion) const;
};
