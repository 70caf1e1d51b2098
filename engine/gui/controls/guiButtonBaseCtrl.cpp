/*
 * Turns mouse, keyboard, accelerator and script input into button clicks. The input handlers arm
 * the button through mDepressed and, on release, run onAction, which changes the state by button
 * type, asks for a redraw and calls the script's onClick. Radio buttons keep their group exclusive
 * by sending the group number to their siblings, which switch off in onMessage. A console
 * variable, if named, sets the state at each wake.
 */
#include "gui/controls/guiButtonBaseCtrl.h"

#include "gui/controls/guiWidgetSupport.h"

IMPLEMENT_CONOBJECT(GuiButtonBaseCtrl);

namespace
{
const EnumTable::Enums ButtonTypeEnums[] = {
   {GuiButtonBaseCtrl::PushButton, "PushButton"},
   {GuiButtonBaseCtrl::ToggleButton, "ToggleButton"},
   {GuiButtonBaseCtrl::RadioButton, "RadioButton"},
};
EnumTable gButtonTypeTable(3, ButtonTypeEnums);

constexpr U8 ReturnKey = 3;
constexpr U8 SpaceKey = 10;
} // namespace

GuiButtonBaseCtrl::GuiButtonBaseCtrl()
    : mButtonText(StringTable::insert("Button", true)), mButtonTextID(StringTable::EmptyString)
{
   mActive = true;
}

void GuiButtonBaseCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("text", TypeCaseString, Offset(mButtonText, GuiButtonBaseCtrl));
   addField("textID", TypeString, Offset(mButtonTextID, GuiButtonBaseCtrl));
   addField("stateOn", TypeBool, Offset(mStateOn, GuiButtonBaseCtrl));
   addField("buttonType", TypeEnum, Offset(mButtonType, GuiButtonBaseCtrl), 1, &gButtonTypeTable);
   addField("groupNum", TypeS32, Offset(mRadioGroup, GuiButtonBaseCtrl));
   endGroup("Misc");
}

// ---- text ----------------------------------------------------------------------------------------

void GuiButtonBaseCtrl::setText(const char* text) { mButtonText = StringTable::insert(text ? text : "", true); }

void GuiButtonBaseCtrl::setTextID(S32 id)
{
   // An id without a text leaves the present caption in place.
   if (const char* text = getLocalizedText(id))
      setText(text);
}

void GuiButtonBaseCtrl::setTextIDByName(const char* variableName)
{
   if (!variableName || !variableName[0])
      return;
   // The default of -1 marks a variable that does not exist, so one that holds -1 is treated the
   // same way: neither the stored name nor the caption changes.
   const S32 id = Con::getIntVariable(variableName, -1);
   if (id == -1)
      return;
   mButtonTextID = StringTable::insert(variableName);
   setTextID(id);
}

bool GuiButtonBaseCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   setTextIDByName(mButtonTextID);
   return true;
}

bool GuiButtonBaseCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   if (mConsoleVariable[0])
      mStateOn = Con::getBoolVariable(mConsoleVariable, false);
   // Looked up again at each wake, so a variable set or changed after onAdd still reaches the
   // caption.
   setTextIDByName(mButtonTextID);
   return true;
}

// ---- state ---------------------------------------------------------------------------------------

void GuiButtonBaseCtrl::setStateOn(bool value)
{
   if (!mActive)
      return;
   // A push button has no lasting state, so the call leaves mStateOn alone for it. A radio button
   // messages its group for either value, so switching one off also switches off the others. The
   // console variable is not written here.
   if (mButtonType == ToggleButton)
      mStateOn = value;
   else if (mButtonType == RadioButton)
   {
      messageSiblings(mRadioGroup);
      mStateOn = value;
   }
   setUpdate();
}

void GuiButtonBaseCtrl::writeStateVariable()
{
   if (mConsoleVariable[0])
      setVariable(mStateOn ? "1" : "0");
}

void GuiButtonBaseCtrl::setScriptValue(const char* value)
{
   // Unlike setStateOn, this ignores the button type and the active flag, and it sends no message
   // to a radio group.
   mStateOn = dAtob(value);
   writeStateVariable();
   setUpdate();
}

void GuiButtonBaseCtrl::clickState()
{
   if (mButtonType == ToggleButton)
   {
      mStateOn = !mStateOn;
      writeStateVariable();
   }
   else if (mButtonType == RadioButton)
   {
      // Clicking a radio button that is on keeps it on; it goes off through a sibling's message or
      // an explicit set.
      mStateOn = true;
      messageSiblings(mRadioGroup);
   }
}

void GuiButtonBaseCtrl::onAction()
{
   if (!mActive)
      return;
   // The state changes before onClick runs, so script reads the new value there.
   clickState();
   setUpdate();
   callIfDefined("onClick");
   Parent::onAction();
}

void GuiButtonBaseCtrl::onMessage(GuiControl* sender, S32 message)
{
   Parent::onMessage(sender, message);
   // The message is the group number itself. When one of two radio buttons in group 2 is clicked,
   // the other receives 2 from a sender that is not itself and goes off; buttons with another
   // number ignore it.
   if (mButtonType == RadioButton && mRadioGroup == message)
   {
      setUpdate();
      mStateOn = sender == this;
   }
}

void GuiButtonBaseCtrl::onActiveChanged(bool active)
{
   if (!active)
   {
      // The lock must go now, because onMouseUp ignores an inactive button and would not release
      // it.
      if (isMouseLocked())
         mouseUnlock();
      return;
   }
   if (isVisibleInTree())
   {
      playSound(&GuiControlProfile::mSoundOnActivate);
      setUpdate();
   }
}

void GuiButtonBaseCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event)
{
   cursor = mCursor;
   showCursor = true;
}

void GuiButtonBaseCtrl::playSound(StringTableEntry GuiControlProfile::*sound) const
{
   guiWidget::playProfileSound(mProfile, sound);
}

// ---- input ---------------------------------------------------------------------------------------

bool GuiButtonBaseCtrl::isPressKey(const GuiEvent& event)
{
   // The modifier must be exactly 0, so the same keys held with a modifier do not press the
   // button.
   return (event.keyCode == ReturnKey || event.keyCode == SpaceKey) && event.modifier == 0;
}

void GuiButtonBaseCtrl::press()
{
   if (mProfile && mProfile->mCanKeyFocus)
      setFirstResponder();
   // With the mouse locked, the button gets the matching release even if the pointer has moved off
   // it.
   mouseLock();
   mDepressed = true;
   setUpdate();
}

void GuiButtonBaseCtrl::release()
{
   // Unlocked before the action, so script run by onClick does not start with the mouse still held
   // by this button.
   mouseUnlock();
   setUpdate();
   // mDepressed is cleared after the action, so it is still set while onClick runs. A release
   // without a press unlocks and redraws but does not click.
   if (mDepressed)
      onAction();
   mDepressed = false;
}

void GuiButtonBaseCtrl::onMouseDown(const GuiEvent& event)
{
   if (!mActive)
      return;
   press();
   playSound(&GuiControlProfile::mSoundButtonDown);
}

void GuiButtonBaseCtrl::onMouseUp(const GuiEvent& event)
{
   if (mActive)
      release();
}

void GuiButtonBaseCtrl::onMouseEnter(const GuiEvent& event)
{
   guiWidget::enterHover(this, mDepressed, mMouseOver);
   callIfDefined("onMouseEnter");
}

void GuiButtonBaseCtrl::onMouseLeave(const GuiEvent& event)
{
   guiWidget::leaveHover(this, mDepressed, mMouseOver);
   callIfDefined("onMouseLeave");
}

void GuiButtonBaseCtrl::onRightMouseUp(const GuiEvent& event) { callIfDefined("onRightClick"); }

void GuiButtonBaseCtrl::acceleratorKeyPress(S32 index)
{
   if (!mActive)
      return;
   // This arms the button without locking the mouse; acceleratorKeyRelease does the click.
   mDepressed = true;
   if (mProfile && mProfile->mTabable)
      setFirstResponder();
}

void GuiButtonBaseCtrl::acceleratorKeyRelease(S32 index)
{
   if (!mActive)
      return;
   if (mDepressed)
   {
      // Here the flag is cleared before the action, the reverse of release().
      mDepressed = false;
      onAction();
   }
   setUpdate();
}

bool GuiButtonBaseCtrl::onKeyDown(const GuiEvent& event)
{
   // An inactive button reports the key as handled, so it does not go on to the parent class.
   if (!mActive)
      return true;
   if (!isPressKey(event))
      return Parent::onKeyDown(event);
   playSound(&GuiControlProfile::mSoundButtonDown);
   mDepressed = true;
   return true;
}

bool GuiButtonBaseCtrl::onKeyUp(const GuiEvent& event)
{
   if (!mActive)
      return true;
   // The key must have gone down on this button: a release whose press happened elsewhere finds
   // mDepressed unset and goes to the parent class.
   if (!isPressKey(event) || !mDepressed)
      return Parent::onKeyUp(event);
   onAction();
   mDepressed = false;
   return true;
}

// ---- console methods -------------------------------------------------------------------------------

ConsoleMethod(GuiButtonBaseCtrl, performClick, void, 2, 2, "") { object->onAction(); }
ConsoleMethod(GuiButtonBaseCtrl, setText, void, 3, 3, "") { object->setText(argv[2]); }
// The script method takes the name of a console variable that holds the id, not the number itself.
ConsoleMethod(GuiButtonBaseCtrl, setTextID, void, 3, 3, "") { object->setTextIDByName(argv[2]); }
ConsoleMethod(GuiButtonBaseCtrl, getText, const char*, 2, 2, "") { return object->getText(); }
ConsoleMethod(GuiButtonBaseCtrl, setStateOn, void, 3, 3, "") { object->setStateOn(dAtob(argv[2])); }
