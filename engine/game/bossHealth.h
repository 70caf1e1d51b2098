// BossHealth: drives a boss's health display. Script sets the health to
// show (`desiredHealth`, 0 to 1); a shown value follows it at half the full
// range a second, and every frame both reach two GUI controls through their
// alpha operation: the "slide" control gets 1 - shown, the "pop" control
// 1 - desired. With a GuiCircleBitmapCtrl (gui/game/guiCircleBitmapCtrl.h)
// the alpha becomes the drawn arc. The object ticks from construction to
// destruction, registered or not; both control references clear themselves
// when their control is deleted. See game/game.h.
#pragma once

#include "core/iTickable.h"
#include "sim/simObject.h"

class GuiControl;

class BossHealth : public SimObject, public ITickable
{
   typedef SimObject Parent;

public:
   /// The shown health moves this much of the full range a second.
   static constexpr F32 SlideRate = 0.5f;

   F32 mDesiredHealth = 1.0f; ///< "desiredHealth"
   F32 mShownHealth = 1.0f;
   SimObjectPtr<GuiControl> mSlideControl;
   SimObjectPtr<GuiControl> mPopControl;

   /// False (with the error) when name is no control; the old one stays.
   bool assignSlideControl(const char* name);
   bool assignPopControl(const char* name);

   void interpolateTick(F32 delta) override {}
   void processTick() override {}
   /// The shown health's step, then both controls' alpha.
   void advanceTime(F32 seconds) override;
   /// Deletes the object through the simulation.
   void destroyDeferred() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(BossHealth);
};
