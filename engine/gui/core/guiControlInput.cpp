// GuiControl: default input handlers, hit-testing, the focus chain, tab
// order, accelerators, the command and the bound variable.
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControl.h"
#include "platform/actionMap.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"

namespace
{
/// The tab searches' shared state: reset by each search's first call.
GuiControl* gPrevTabStop = nullptr;
// Set once findNextTabable has walked past the starting control, which makes the next tab stop the
// answer. Both pointers are shared by all controls, so a recursive call has to pass firstCall as
// false or it wipes the progress made so far.
GuiControl* gCurTabStop = nullptr;

// A control without a profile counts as having the flag off, so callers need no null test of
// mProfile. The control pointer itself must not be null.
bool profileFlag(const GuiControl* control, bool GuiControlProfile::*flag)
{
   return control->mProfile && control->mProfile->*flag;
}
} // namespace

// ---- default handlers ----------------------------------------------------------------------

bool GuiControl::onInputEvent(const InputEvent& event)
{
   // A right-button pass-through ends with the release, which the focused
   // control sees first.
   if (mRightMousePassThru && profileFlag(this, &GuiControlProfile::mCanKeyFocus) &&
       event.deviceType == MouseDeviceType && event.objectCode == KEY_BUTTON0 + 1 && event.action == ActionBreak)
   {
      // Undoes what onRightMouseDown did: the mouse lock and the hidden cursor both last until
      // this release.
      Platform::setMouseLocked(false);
      if (GuiCanvas* canvas = GuiCanvas::current())
         canvas->setCursorON(true);
   }
   // The event is reported as unhandled even after the release was acted on, so the caller can go
   // on processing it.
   return false;
}

void GuiControl::onMouseDown(const GuiEvent& event) { Con::executef(this, 2, "onMouseDown", ""); }
void GuiControl::onMouseUp(const GuiEvent& event) { Con::executef(this, 2, "onMouseUp", ""); }

void GuiControl::onMouseMove(const GuiEvent& event)
{
   // A hidden or sleeping control ends the climb here; otherwise the move rises parent by parent
   // until an override takes it or the top is reached.
   if (!mVisible || !mAwake)
      return;
   if (GuiControl* parent = getParent())
      parent->onMouseMove(event);
}

bool GuiControl::onMouseWheelUp(const GuiEvent& event)
{
   // Hidden or sleeping controls report the wheel as handled, which keeps it from the ancestors.
   // False comes back only when the climb runs out of parents.
   if (!mVisible || !mAwake)
      return true;
   GuiControl* parent = getParent();
   return parent ? parent->onMouseWheelUp(event) : false;
}

bool GuiControl::onMouseWheelDown(const GuiEvent& event)
{
   if (!mVisible || !mAwake)
      return true;
   GuiControl* parent = getParent();
   return parent ? parent->onMouseWheelDown(event) : false;
}

void GuiControl::onRightMouseDown(const GuiEvent& event)
{
   if (!mRightMousePassThru || !profileFlag(this, &GuiControlProfile::mCanKeyFocus))
      return;
   Platform::setMouseLocked(true);
   if (GuiCanvas* canvas = GuiCanvas::current())
      canvas->setCursorON(false);
   // Taking the focus matters for the release: onInputEvent gives back the mouse and cursor only
   // on the control that receives that event.
   setFirstResponder();
}

bool GuiControl::onKeyDown(const GuiEvent& event)
{
   GuiControl* parent = getParent();
   return parent ? parent->onKeyDown(event) : false;
}

bool GuiControl::onKeyUp(const GuiEvent& event)
{
   GuiControl* parent = getParent();
   return parent ? parent->onKeyUp(event) : false;
}

// Goes through the virtual onKeyDown, so a class that overrides only onKeyDown gets key repeats as
// well.
bool GuiControl::onKeyRepeat(const GuiEvent& event) { return onKeyDown(event); }

void GuiControl::onDialogPush() { callIfDefined("onDialogPush"); }
void GuiControl::onDialogPop() { callIfDefined("onDialogPop"); }

// ---- hit-testing ------------------------------------------------------------------------------

GuiControl* GuiControl::findHitControl(const Point2F& point, S32 initialLayer)
{
   // Runs from the last child to the first, so where children overlap the later one wins.
   for (S32 i = S32(size()) - 1; i >= 0; --i)
   {
      GuiControl* child = childAt(U32(i));
      // The layer limit applies to direct children only, since the recursion passes -1, which
      // turns it off. With a limit of 2, a child on layer 3 is skipped along with its whole
      // subtree.
      if (!child->mVisible || (initialLayer >= 0 && child->mLayer > initialLayer))
         continue;
      if (!child->pointInControl(point))
         continue;
      // The point moves into the child's coordinates: (15, 25) over a child at (10, 20) becomes
      // (5, 5).
      GuiControl* hit = child->findHitControl(point - child->mPosition, -1);
      // A hit falls through controls that are not modal to what lies behind them.
      if (profileFlag(hit, &GuiControlProfile::mModal))
         return hit;
   }
   // Returned even if this control is not modal itself, so the result is never null; the calling
   // level makes the modal test and moves on to the next sibling if it fails.
   return this;
}

// ---- focus ---------------------------------------------------------------------------------------

bool GuiControl::isFirstResponder() const
{
   GuiCanvas* root = getRoot();
   // Only the canvas's record decides. An ancestor may still remember this control while the focus
   // is elsewhere.
   return root && root->mFirstResponder == this;
}

void GuiControl::clearFirstResponderChain()
{
   // Stops at the first ancestor that remembers a different control, so a focus recorded higher up
   // for another control is kept.
   for (GuiControl* walk = getParent(); walk && walk->mFirstResponder == this; walk = walk->getParent())
      walk->mFirstResponder = nullptr;
}

void GuiControl::setFirstResponderControl(GuiControl* firstResponder)
{
   // A control that cannot take key focus leaves the record as it was, but the call still climbs
   // to the top.
   if (firstResponder && profileFlag(firstResponder, &GuiControlProfile::mCanKeyFocus))
      mFirstResponder = firstResponder;
   if (GuiControl* parent = getParent())
      parent->setFirstResponderControl(firstResponder);
}

void GuiControl::setFirstResponder()
{
   GuiControl* parent = getParent();
   // A control without a parent control cannot take the focus this way, because the record is
   // written from the parent upwards.
   if (!mAwake || !mVisible || !parent || !profileFlag(this, &GuiControlProfile::mCanKeyFocus))
      return;
   parent->setFirstResponderControl(this);
   setUpdate();
}

void GuiControl::makeFirstResponder(bool value)
{
   if (value)
      setFirstResponder();
   else
      clearFirstResponderChain();
}

void GuiControl::onLoseFirstResponder() { setUpdate(); }

void GuiControl::setActive(bool value)
{
   mActive = value;
   // Focus is dropped before onActiveChanged runs, so the hook sees both the new mActive and the
   // cleared chain.
   if (!value)
      clearFirstResponderChain();
   if (mVisible && mAwake)
      setUpdate();
   onActiveChanged(value);
}

// ---- tab order ------------------------------------------------------------------------------------

bool GuiControl::isTabStop() const
{
   return profileFlag(this, &GuiControlProfile::mTabable) && mAwake && mVisible && mActive;
}

GuiControl* GuiControl::findFirstTabable()
{
   // Children are asked before the control itself, so a tabable container is returned only when
   // nothing below it qualifies. Each level on the way back records the find as its first
   // responder.
   for (U32 i = 0; i < size(); ++i)
      if (GuiControl* found = childAt(i)->findFirstTabable())
      {
         mFirstResponder = found;
         return found;
      }
   if (profileFlag(this, &GuiControlProfile::mTabable) && mAwake && mVisible)
      return this;
   return nullptr;
}

GuiControl* GuiControl::findLastTabable(bool firstCall)
{
   if (firstCall)
      gPrevTabStop = nullptr;
   if (profileFlag(this, &GuiControlProfile::mTabable))
      gPrevTabStop = this;
   // A parent is noted before its children, and each later match overwrites the earlier one. With
   // tabable A, then B holding tabable C, the notes run A, B, C and the result is C.
   for (U32 i = 0; i < size(); ++i)
      childAt(i)->findLastTabable(false);
   mFirstResponder = gPrevTabStop;
   return gPrevTabStop;
}

GuiControl* GuiControl::findPrevTabable(GuiControl* current, bool firstCall)
{
   if (firstCall)
      gPrevTabStop = nullptr;
   // Tested before this control is noted as a stop, so the answer is the stop visited just before
   // current. It is null when current is the first one, and the walk then finishes with null.
   if (current == this)
      return gPrevTabStop;
   if (isTabStop())
      gPrevTabStop = this;
   GuiControl* found = nullptr;
   for (U32 i = 0; i < size() && !found; ++i)
      found = childAt(i)->findPrevTabable(current, false);
   mFirstResponder = found;
   return found;
}

void GuiControl::resetTabSearch()
{
   gPrevTabStop = nullptr;
   gCurTabStop = nullptr;
}

GuiControl* GuiControl::findNextTabable(GuiControl* current, bool firstCall)
{
   if (firstCall)
      gCurTabStop = nullptr;
   // Parents are visited before children, so the search continues into current's own children
   // first. For stops A, B, C in order and current B, A is passed over, B sets the marker and C is
   // returned; starting from C gives null.
   if (current == this)
      gCurTabStop = this;
   else if (gCurTabStop && isTabStop())
      return this;
   GuiControl* found = nullptr;
   for (U32 i = 0; i < size() && !found; ++i)
      found = childAt(i)->findNextTabable(current, false);
   mFirstResponder = found;
   return found;
}

// ---- accelerators -------------------------------------------------------------------------------------

void GuiControl::addAcceleratorKey()
{
   if (!mAcceleratorKey || !mAcceleratorKey[0])
      return;
   GuiCanvas* root = getRoot();
   // Accelerators are kept by the canvas, so a control outside a canvas tree registers nothing.
   if (!root)
      return;
   ActionMap::EventDescriptor descriptor;
   if (!ActionMap::createEventDescriptor(mAcceleratorKey, &descriptor))
      descriptor.keyCode = 0;
   root->addAcceleratorKey(this, 0, descriptor.keyCode, descriptor.modifiers);
}

void GuiControl::buildAcceleratorMap()
{
   addAcceleratorKey();
   for (U32 i = 0; i < size(); ++i)
      childAt(i)->buildAcceleratorMap();
}

void GuiControl::acceleratorKeyPress(S32 index) { onAction(); }

// ---- command and variable ----------------------------------------------------------------------------

void GuiControl::onAction()
{
   if (!mActive)
      return;
   // Reads the first character directly, so mConsoleCommand must never be null; setConsoleCommand
   // keeps this by storing an empty string for null.
   if (!mConsoleCommand[0])
   {
      Con::executef(this, 1, "onAction");
      return;
   }
   runCommand(mConsoleCommand);
}

void GuiControl::runCommand(const char* command)
{
   if (!command || !command[0])
      return;
   // The longest 32-bit id text, "-2147483648", takes 11 characters plus the terminator, so 16 is
   // enough.
   char id[16];
   dSprintf(id, sizeof(id), "%d", S32(getId()));
   // Must be set before the evaluation, since the command may read it. It is one global, so a
   // command that triggers another control's command finds that control's id in it afterwards.
   Con::setVariable("$ThisControl", id);
   Con::evaluate(command, false);
}

void GuiControl::setConsoleVariable(const char* variable)
{
   mConsoleVariable = StringTable::insert(variable ? variable : "");
}

void GuiControl::setConsoleCommand(const char* command)
{
   mConsoleCommand = StringTable::insert(command ? command : "");
}

void GuiControl::setVariable(const char* value)
{
   // An empty name means that no variable is bound, and the value is dropped.
   if (mConsoleVariable[0])
      Con::setVariable(mConsoleVariable, value);
}

void GuiControl::setIntVariable(S32 value)
{
   if (mConsoleVariable[0])
      Con::setIntVariable(mConsoleVariable, value);
}

void GuiControl::setFloatVariable(F32 value)
{
   if (mConsoleVariable[0])
      Con::setFloatVariable(mConsoleVariable, value);
}

const char* GuiControl::getVariable() const
{
   // Null tells "not bound" apart from a bound variable with empty text; the numeric getters
   // return 0 in the unbound case and cannot show the difference.
   return mConsoleVariable[0] ? Con::getVariable(mConsoleVariable) : nullptr;
}

S32 GuiControl::getIntVariable() const { return mConsoleVariable[0] ? Con::getIntVariable(mConsoleVariable) : 0; }

F32 GuiControl::getFloatVariable() const
{
   return mConsoleVariable[0] ? Con::getFloatVariable(mConsoleVariable) : 0.0f;
}

void GuiControl::messageSiblings(S32 message)
{
   GuiControl* parent = getParent();
   if (!parent)
      return;
   for (U32 i = 0; i < parent->size(); ++i)
      if (parent->childAt(i) != this)
         parent->childAt(i)->onMessage(this, message);
}

// ---- mouse capture ----------------------------------------------------------------------------------------

void GuiControl::mouseLock()
{
   if (GuiCanvas* root = getRoot())
      root->mouseLock(this);
}

void GuiControl::mouseLock(GuiControl* lockingControl)
{
   if (GuiCanvas* root = getRoot())
      root->mouseLock(lockingControl);
}

void GuiControl::mouseUnlock()
{
   if (GuiCanvas* root = getRoot())
      root->mouseUnlock(this);
}

bool GuiControl::isMouseLocked() const
{
   GuiCanvas* root = getRoot();
   // True only for the exact control that holds the lock, not for an ancestor of it.
   return root && root->getMouseLockedControl() == this;
}
