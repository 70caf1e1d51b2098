// GuiSplatCtrl: a container that splats onto the screen: splat jumps it to
// a scaled size centred on its natural bounds, and it eases linearly back to
// them. See engine/game/game.h (the HUD and menu controls).
#pragma once

#include "core/iTickable.h"
#include "gui/core/guiControl.h"

class GuiSplatCtrl : public virtual ITickable, public GuiControl
{
   typedef GuiControl Parent;

public:
   Point2F mNaturalExtent{100, 100}; ///< the extent while idle
   Point2F mNaturalPosition;         ///< the position while idle
   F32 mScaleFactor = 1.0f;          ///< "scaleFactor": the scale a splat starts at
   F32 mTimeToSplat = 1.0f;          ///< "timeToSplat": seconds per scale factor of return
   F32 mSplatScale = 1.0f;
   bool mSplatting = false;

   /// Starts at scaleFactor, centred on the natural bounds.
   void splat();
   bool isSplatting() const { return mSplatting; }
   /// The bounds at a scale of the natural ones: the size truncated, centred.
   RectF boundsAtScale(F32 scale) const;

   /// Moves the natural position too (a splat running goes on about it).
   void setPosition(const Point2F& position) override;

   void processTick() override {}
   void interpolateTick(F32 delta) override {}
   /// The splat's step; while idle the natural bounds follow the control.
   void advanceTime(F32 seconds) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiSplatCtrl);
};
