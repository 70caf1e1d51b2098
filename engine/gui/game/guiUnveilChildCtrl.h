// GuiUnveilChildCtrl: a container that reveals its children from left to
// right by growing its width from zero ("unveil"), and that can then grow
// about its centre by a scale factor ("wipe") and come back. See
// engine/game/game.h (the HUD and menu controls).
//
// States: idle (the natural bounds follow every change) -> prepareToUnveil
// -> veiled (zero width) -> unveil -> unveiling -> idle; idle -> doWipe ->
// wiping -> wipe done (held at the wipe's target) -> resetAfterWipe -> idle.
// While veiled or unveiling the children keep their own bounds (the
// resize bypasses their layout) and the clipping hides what lies beyond.
#pragma once

#include "core/iTickable.h"
#include "gui/core/guiControl.h"

class GuiUnveilChildCtrl : public GuiControl, public virtual ITickable
{
   typedef GuiControl Parent;

public:
   Point2F mNaturalExtent{100, 100};
   Point2F mNaturalPosition;
   F32 mTimeToUnveil = 1.0f; ///< "timeToUnveil": seconds; 0 or less unveils at once
   F32 mUnveilRate = 1.0f;   ///< width a second while unveiling
   F32 mUnveiledWidth = 0;
   F32 mWipeScale = 1.0f;    ///< "wipeScale"
   F32 mWipeTime = 1.0f;     ///< "wipeTime": nominal seconds; 0 or less wipes at once
   /// Change a second of position x, y and extent x, y during a wipe.
   F32 mWipeVelocity[4] = {};
   Point2F mWipeTargetPosition;
   Point2F mWipeTargetExtent;
   bool mVeiled = false;
   bool mUnveiling = false;
   bool mWiping = false;
   bool mWipeDone = false;

   /// Collapses the control to no width at its natural position.
   void prepareToUnveil();
   void unveil();
   /// Ignored while veiled or unveiling.
   void doWipe();
   /// Back to the natural bounds, idle.
   void resetAfterWipe();
   bool isUnveiling() const { return mUnveiling; }
   bool isWiping() const { return mWiping; }

   void resize(const Point2F& newPosition, const Point2F& newExtent) override;

   void processTick() override {}
   void interpolateTick(F32 delta) override {}
   void advanceTime(F32 seconds) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiUnveilChildCtrl);

private:
   /// The unveil finishes on its next step (no time to take).
   bool mUnveilAtOnce = false;
   void advanceWipe(F32 seconds);
   void endWipe();
};
