// Controls that hand raw input to script. See guiControls.h.
// - GuiInputCtrl captures every input event from its wake to its sleep and
//   reports the next press (of a key that is no modifier, a button or a POV)
//   or modifier release by device and input name, for binding keys.
// - GuiMouseEventCtrl reports every mouse event with modifiers, position and
//   click count; registering it publishes the "$EventModifier::" bits.
#pragma once

#include "gui/core/guiControl.h"

class GuiInputCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// The profile looked up when the control has none.
   static constexpr const char* DefaultProfileName = "GuiInputCtrlProfile";

   /// Captures the mouse and the keyboard focus.
   bool onWake() override;
   void onSleep() override;
   /// "onInputEvent"(device, input, "1") for a press, (..., "0") for a modifier's release.
   bool onInputEvent(const InputEvent& event) override;

   DECLARE_CONOBJECT(GuiInputCtrl);
};

class GuiMouseEventCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   bool mLockMouse = false; ///< "lockMouse": capture from a press to its release

   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   void onRightMouseUp(const GuiEvent& event) override;
   void onRightMouseDragged(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiMouseEventCtrl);

private:
   /// The script callback with the event's modifiers, point and click count.
   void report(const char* callback, const GuiEvent& event);
};
