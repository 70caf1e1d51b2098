// GuiTickCtrl: a control that runs on the tick clock. See guiShiny.h.
#pragma once

#include "core/iTickable.h"
#include "gui/core/guiControl.h"

class GuiTickCtrl : public GuiControl, public virtual ITickable
{
   typedef GuiControl Parent;

public:
   /// Between ticks: delta is the fraction of a tick real time lies behind the latest one.
   void interpolateTick(F32 delta) override {}
   /// Once per 32 ms tick while ticking is on.
   void processTick() override {}
   /// Once per tick pass with the elapsed seconds, ticking on or off.
   void advanceTime(F32 seconds) override {}

   DECLARE_CONOBJECT(GuiTickCtrl);
};
