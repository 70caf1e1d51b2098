// GuiButtonBaseCtrl: the button core every clickable control shares. See
// guiControls.h.
#pragma once

#include "gui/core/guiControl.h"

class GuiButtonBaseCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// `buttonType`.
   enum ButtonType : S32
   {
      PushButton = 0,
      ToggleButton = 1,
      RadioButton = 2,
   };

   StringTableEntry mButtonText;   ///< "text": the caption the subclasses draw
   StringTableEntry mButtonTextID; ///< "textID": a variable holding a language id
   bool mDepressed = false;
   bool mMouseOver = false;
   bool mStateOn = false;          ///< "stateOn"
   S32 mButtonType = PushButton;   ///< "buttonType"
   S32 mRadioGroup = -1;           ///< "groupNum": -1 is a group too
   SimObjectPtr<GuiCursor> mCursor;

   GuiButtonBaseCtrl();

   void setText(const char* text);
   const char* getText() const { return mButtonText; }
   /// The language text of id becomes the caption when the table has one.
   void setTextID(S32 id);
   /// The id the variable named holds; an unset or -1 variable changes nothing.
   void setTextIDByName(const char* variableName);
   /// Inactive: nothing. Toggle: on = value; radio: the group switches off,
   /// then on = value; push: no state. Redraws; the bound variable is not written.
   void setStateOn(bool value);
   bool isStateOn() const { return mStateOn; }
   bool isDepressed() const { return mDepressed; }
   bool isHovered() const { return mMouseOver; }

   bool onAdd() override;
   bool onWake() override;
   void onActiveChanged(bool active) override;
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event) override;
   void setCursor(GuiCursor* cursor) override { mCursor = cursor; }
   const char* getScriptValue() override { return mStateOn ? "1" : "0"; }
   /// Any type, active or not; writes the bound variable.
   void setScriptValue(const char* value) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   void onRightMouseUp(const GuiEvent& event) override;
   void acceleratorKeyPress(S32 index) override;
   void acceleratorKeyRelease(S32 index) override;
   bool onKeyDown(const GuiEvent& event) override;
   bool onKeyUp(const GuiEvent& event) override;
   /// The click: the state change of the type, "onClick", then `Command` (or "onAction").
   void onAction() override;
   /// A radio button of the group switches off.
   void onMessage(GuiControl* sender, S32 message) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiButtonBaseCtrl);

protected:
   /// Return or Space with no modifier held.
   static bool isPressKey(const GuiEvent& event);
   /// Starts the profile's sound of that field.
   void playSound(StringTableEntry GuiControlProfile::*sound) const;
   /// Mouse capture and pressed state, without a sound (also the check box's inactive press).
   void press();
   /// Releases the capture; the click when it was pressed.
   void release();
   void writeStateVariable();
   /// The state change a click makes for the type (before "onClick").
   void clickState();
};
