/*
 * Finds controls by name and drives their activity and alpha as a group. Entries of deleted
 * controls turn null but keep their place until clear, so the walks skip them.
 */
#include "gui/game/guiCompanionControls.h"

#include "console/console.h"
#include "sim/simBase.h"

bool GuiCompanionControls::add(const char* name)
{
   GuiControl* control = nullptr;
   if (!Sim::findObject(name, control))
   {
      Con::errorf("Can't find GuiControl: %s", name);
      return false;
   }
   mControls.emplace_back(control);
   return true;
}

U32 GuiCompanionControls::countLive() const
{
   U32 live = 0;
   for (const SimObjectPtr<GuiControl>& control : mControls)
      live += control.isNull() ? 0 : 1;
   return live;
}

// By index: a control's activation may reach script, which may change the list.
void GuiCompanionControls::drive(bool active, F32 alpha)
{
   for (size_t i = 0; i < mControls.size(); ++i)
   {
      GuiControl* control = mControls[i];
      if (!control)
         continue;
      // Called only on a change, so repeated drives do not activate a control again.
      if (active != control->isActive())
         control->setActive(active);
      // Activation may have deleted the control or altered the list, so the slot is compared again
      // before the pointer is used.
      if (i < mControls.size() && mControls[i] == control)
         control->setAlpha(alpha);
   }
}

void GuiCompanionControls::switchOff()
{
   for (size_t i = 0; i < mControls.size(); ++i)
   {
      GuiControl* control = mControls[i];
      if (!control)
         continue;
      control->setActive(false);
      if (i < mControls.size() && mControls[i] == control)
         control->setAlpha(0);
   }
}
