// GuiCompanionControls: the list of companion controls a HUD control
// drives (the initiative button's attack buttons, the timer control's
// controls): active only while the driver says so, their alpha following
// it. The list holds references that clear themselves when a listed control
// is deleted, so a script that deletes one without clearing the list first
// leaves a gap that is skipped, never a dangling pointer. See
// engine/game/game.h (the HUD and menu controls).
#pragma once

#include <vector>

#include "gui/core/guiControl.h"

class GuiCompanionControls
{
public:
   /// Appends the control named (duplicates allowed); false, with the error
   /// "Can't find GuiControl: <name>", when there is none.
   bool add(const char* name);
   void clear() { mControls.clear(); }
   /// The live companions (deleted ones are skipped).
   U32 countLive() const;

   /// Each companion: made active when active and inactive, inactive when
   /// not active and active; then given alpha.
   void drive(bool active, F32 alpha);
   /// Each companion made inactive and given alpha 0.
   void switchOff();

private:
   std::vector<SimObjectPtr<GuiControl>> mControls;
};
