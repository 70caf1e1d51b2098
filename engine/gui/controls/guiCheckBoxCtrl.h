// GuiCheckBoxCtrl (a check box, optionally with a third, inactive state)
// and GuiRadioCtrl (a check box that acts as a radio button). See guiControls.h.
#pragma once

#include "gui/controls/guiButtonBaseCtrl.h"

class GuiCheckBoxCtrl : public GuiButtonBaseCtrl
{
   typedef GuiButtonBaseCtrl Parent;

public:
   /// Clicks cycle inactive, on, off ("useInactiveState").
   bool mUseInactiveState = false;

   GuiCheckBoxCtrl();

   /// The console's setStateOn: "true", "false", or a number (below 0 inactive with the third state).
   void setStateFromText(const char* value);

   bool onWake() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   /// "-1" while inactive with the third state.
   const char* getScriptValue() override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onAction() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiCheckBoxCtrl);

private:
   /// The three-state click: the cycle, the variable, `Command`, "onClick".
   void cycleState();
   void renderBox(Point2F offset, F32& textStart);
};

class GuiRadioCtrl : public GuiCheckBoxCtrl
{
   typedef GuiCheckBoxCtrl Parent;

public:
   GuiRadioCtrl();

   DECLARE_CONOBJECT(GuiRadioCtrl);
};
