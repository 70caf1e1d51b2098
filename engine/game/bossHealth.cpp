/*
 * Turns the health that script writes into the opacity of two controls. The assign methods go
 * through findControl, which reports a failed lookup, and advanceTime then moves the shown health
 * and pushes both values to whichever controls are set. The shown health keeps moving while a
 * control is missing, so one assigned late starts at the current value.
 */
#include "game/bossHealth.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "gui/core/guiControl.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(BossHealth);

namespace
{
/// The control named, or none with the error (which names the role, "slide" or "pop").
GuiControl* findControl(const char* name, const char* role)
{
   GuiControl* control = nullptr;
   if (!Sim::findObject(name, control))
      Con::errorf("Failed to connect %s control %s to boss health!", role, name);
   return control;
}
} // namespace

void BossHealth::initPersistFields()
{
   addField("desiredHealth", TypeF32, Offset(mDesiredHealth, BossHealth));
   Parent::initPersistFields();
}

bool BossHealth::assignSlideControl(const char* name)
{
   GuiControl* control = findControl(name, "slide");
   if (control)
      mSlideControl = control;
   return control != nullptr;
}

bool BossHealth::assignPopControl(const char* name)
{
   GuiControl* control = findControl(name, "pop");
   if (control)
      mPopControl = control;
   return control != nullptr;
}

void BossHealth::advanceTime(F32 seconds)
{
   // With health dropping from 1 to 0.25, a frame of 0.1 s gives a step of 0.05: shown becomes
   // 0.95, slide alpha 0.05, and pop alpha is 0.75 at once. The max and min below stop the step at
   // the desired value, so the shown health cannot swing around it.
   const F32 step = seconds * SlideRate;
   if (mShownHealth > mDesiredHealth)
      mShownHealth = std::max(mShownHealth - step, mDesiredHealth);
   else if (mShownHealth < mDesiredHealth)
      mShownHealth = std::min(mShownHealth + step, mDesiredHealth);
   if (GuiControl* slide = mSlideControl)
      slide->setAlpha(1 - mShownHealth);
   if (GuiControl* pop = mPopControl)
      pop->setAlpha(1 - mDesiredHealth);
}

void BossHealth::destroyDeferred() { deleteObject(); }

ConsoleMethod(BossHealth, assignSlideControl, void, 3, 3, "") { object->assignSlideControl(argv[2]); }
ConsoleMethod(BossHealth, assignPopControl, void, 3, 3, "") { object->assignPopControl(argv[2]); }
