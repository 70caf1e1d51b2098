// GuiScalingCtrl: a container that, once started, grows or shrinks its
// extent toward a target scale of a base extent at a fixed rate per 32 ms
// tick (its position stays: it grows to the right and down). See
// engine/game/game.h (the HUD and menu controls).
#pragma once

#include "core/iTickable.h"
#include "gui/core/guiControl.h"

class GuiScalingCtrl : public GuiControl, public virtual ITickable
{
   typedef GuiControl Parent;

public:
   bool mScalingStarted = false; ///< set by startScaling, never cleared
   F32 mTargetScale = 1.0f;      ///< "targetScale"
   F32 mScalingRate = 0.1f;      ///< "scalingRate": scale units a second
   F32 mCurrentScale = 1.0f;     ///< "currentScale"
   F32 mBaseExtentX = 100.0f;    ///< "baseExtent_x": the width at scale 1
   F32 mBaseExtentY = 100.0f;    ///< "baseExtent_y"

   /// The base extent becomes the control's extent.
   void initialize();
   void startScaling() { mScalingStarted = true; }

   /// One tick's step toward the target, landing on it exactly.
   void processTick() override;
   void interpolateTick(F32 delta) override {}
   void advanceTime(F32 seconds) override {}

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiScalingCtrl);
};
