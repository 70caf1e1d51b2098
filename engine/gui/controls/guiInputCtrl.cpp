/*
 * Turns input and mouse events into script callbacks whose arguments are all strings. One control
 * takes the mouse lock and becomes first responder on wake, gives both up on sleep, and answers
 * true for the input events it reports and false for the others. The other control formats
 * modifiers, point and click count in one shared helper, and can hold the mouse lock while a
 * button is down.
 */
#include "gui/controls/guiInputCtrl.h"

#include "console/consoleTypes.h"
#include "gui/controls/guiWidgetSupport.h"
#include "platform/actionMap.h"

IMPLEMENT_CONOBJECT(GuiInputCtrl);
IMPLEMENT_CONOBJECT(GuiMouseEventCtrl);

namespace
{
// Relies on the modifier key codes forming one unbroken run from KEY_LCONTROL to KEY_RSHIFT.
bool isModifierKey(U16 code) { return code >= KEY_LCONTROL && code <= KEY_RSHIFT; }

/// The modifier bits scripts compare event modifiers with.
struct ModifierGlobal
{
   const char* name;
   S32 bits;
};
const ModifierGlobal ModifierGlobals[] = {
   {"$EventModifier::LSHIFT", ModLShift}, {"$EventModifier::RSHIFT", ModRShift}, {"$EventModifier::SHIFT", ModShift},
   {"$EventModifier::LCTRL", ModLCtrl},   {"$EventModifier::RCTRL", ModRCtrl},   {"$EventModifier::CTRL", ModCtrl},
   {"$EventModifier::LALT", ModLAlt},     {"$EventModifier::RALT", ModRAlt},     {"$EventModifier::ALT", ModAlt},
};
} // namespace

// ---- GuiInputCtrl ---------------------------------------------------------------------------------

bool GuiInputCtrl::onWake()
{
   // When the default profile is not found either, mProfile stays null and Parent::onWake decides
   // whether the wake succeeds.
   if (!mProfile)
   {
      GuiControlProfile* profile = nullptr;
      if (Sim::findObject(DefaultProfileName, profile))
         setControlProfile(profile);
   }
   if (!Parent::onWake())
      return false;
   // Taken only once the parent has woken, so a refused wake leaves this control holding neither
   // the lock nor the focus.
   mouseLock();
   setFirstResponder();
   return true;
}

void GuiInputCtrl::onSleep()
{
   Parent::onSleep();
   mouseUnlock();
   clearFirstResponderChain();
}

bool GuiInputCtrl::onInputEvent(const InputEvent& event)
{
   // A modifier's own press falls through to false, so it can be held for a combination. With Ctrl
   // held, pressing A reports A together with event.modifiers; releasing Ctrl afterwards is a
   // second report, with "0", if the control is still awake.
   const bool press = event.action == ActionMake;
   if (press && (event.objectType == ObjectButton || event.objectType == ObjectPov ||
                 (event.objectType == ObjectKey && !isModifierKey(event.objectCode))))
   {
      char device[16];
      if (!ActionMap::getDeviceName(event.deviceType, event.deviceIndex, device))
         return false;
      ActionMap::EventDescriptor descriptor;
      descriptor.modifiers = event.modifiers;
      descriptor.eventType = U8(event.objectType);
      descriptor.keyCode = event.objectCode;
      // The names are data for the script's callback: nothing here evaluates them.
      guiWidget::callIfDefined(this, "onInputEvent", device, ActionMap::buildEventString(descriptor), "1");
      return true;
   }
   if (event.action == ActionBreak && event.objectType == ObjectKey && isModifierKey(event.objectCode))
   {
      char name[32];
      if (!ActionMap::getKeyString(event.objectCode, name))
         return false;
      guiWidget::callIfDefined(this, "onInputEvent", "keyboard", name, "0");
      return true;
   }
   return false;
}

// ---- GuiMouseEventCtrl ------------------------------------------------------------------------------

void GuiMouseEventCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("lockMouse", TypeBool, Offset(mLockMouse, GuiMouseEventCtrl));
   // Scripts can test these integers against the first callback argument, which carries
   // event.modifier as a decimal number.
   for (const ModifierGlobal& global : ModifierGlobals)
      Con::setIntVariable(global.name, global.bits);
}

void GuiMouseEventCtrl::report(const char* callback, const GuiEvent& event)
{
   char modifiers[8], point[64], clicks[8];
   dSprintf(modifiers, sizeof(modifiers), "%d", event.modifier);
   // %g keeps six significant digits and drops trailing zeros, so the point (320.5, 200) becomes
   // "320.5 200", two words for the script to split.
   dSprintf(point, sizeof(point), "%g %g", event.mousePoint.x, event.mousePoint.y);
   dSprintf(clicks, sizeof(clicks), "%d", event.mouseClickCount);
   guiWidget::callIfDefined(this, callback, modifiers, point, clicks);
}

void GuiMouseEventCtrl::onMouseDown(const GuiEvent& event)
{
   // The lock comes before the callback, so the script runs with the capture already in place.
   if (mLockMouse)
      mouseLock();
   report("onMouseDown", event);
}

void GuiMouseEventCtrl::onMouseUp(const GuiEvent& event)
{
   if (mLockMouse)
      mouseUnlock();
   report("onMouseUp", event);
}

void GuiMouseEventCtrl::onRightMouseDown(const GuiEvent& event)
{
   if (mLockMouse)
      mouseLock();
   report("onRightMouseDown", event);
}

void GuiMouseEventCtrl::onRightMouseUp(const GuiEvent& event)
{
   if (mLockMouse)
      mouseUnlock();
   report("onRightMouseUp", event);
}

void GuiMouseEventCtrl::onMouseMove(const GuiEvent& event) { report("onMouseMove", event); }
void GuiMouseEventCtrl::onMouseDragged(const GuiEvent& event) { report("onMouseDragged", event); }
void GuiMouseEventCtrl::onMouseEnter(const GuiEvent& event) { report("onMouseEnter", event); }
void GuiMouseEventCtrl::onMouseLeave(const GuiEvent& event) { report("onMouseLeave", event); }
void GuiMouseEventCtrl::onRightMouseDragged(const GuiEvent& event) { report("onRightMouseDragged", event); }
