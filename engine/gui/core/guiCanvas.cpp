// GuiCanvas: content and dialog layers, cursor state, input routing, frame
// rendering and update regions. The script interface is in guiCanvasMethods.cpp.
#include "gui/core/guiCanvas.h"

#include <algorithm>

#include "dgl/gSurface.h"
#include "dgl/renderTexture.h"
#include "platform/platform.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"

IMPLEMENT_CONOBJECT(GuiCanvas);

// repaint tests this flag; a direct call to renderFrame does not.
bool gRenderingEnabled = true;
// While set, renderFrame returns before it swaps, sizes or draws anything.
bool gCanvasFramesHeld = false;

namespace
{
GuiCanvas* gCurrentCanvas = nullptr;

/// The time between two presses that still counts them as one click run.
constexpr U32 LeftDoubleClickMs = 500;
constexpr U32 OtherDoubleClickMs = 50;

/// Widens each held modifier to both of its sides.
U8 modifierMask(U8 bits)
{
   // Accelerators are matched by exact equality, so one held Shift key must become the full
   // ShiftMask to match an entry registered with it.
   U8 mask = bits;
   for (U8 pair : {GuiKeys::ShiftMask, GuiKeys::CtrlMask, GuiKeys::AltMask})
      if (bits & pair)
         mask |= pair;
   return mask;
}
} // namespace

GuiCanvas* GuiCanvas::current() { return gCurrentCanvas; }

// The clock behind tooltip timing, held as a pointer so that it can be replaced. Click counting
// reads Platform::getVirtualMilliseconds instead.
U32 (*GuiCanvas::smRealMilliseconds)() = Platform::getRealMilliseconds;

GuiCanvas::GuiCanvas() : mHoverControlStart(smRealMilliseconds())
{
   // A starting size that holds until maintainSizing first sees a window with an area.
   mExtent = {640, 480};
   mPosition = {0, 0};
   // The canvas is awake for its whole life and wakes whatever joins it.
   mAwake = true;
}

GuiCanvas::~GuiCanvas()
{
   if (gCurrentCanvas == this)
      gCurrentCanvas = nullptr;
   mAcceleratorMap.clear();
   mMouseCapturedControl = nullptr;
   mMouseControl = nullptr;
}

void GuiCanvas::initPersistFields() { Parent::initPersistFields(); }

// The default cursor serves wherever the control under the pointer supplies none. With null and no
// control cursor, renderCursor paints a small red square.
void GuiCanvas::setCursor(GuiCursor* cursor) { mDefaultCursor = cursor; }

// ---- layers -----------------------------------------------------------------------------------

void GuiCanvas::releaseChild(GuiControl* control)
{
   // The control moves to the GUI group instead of being deleted, so it can be shown again later.
   removeObject(control);
   Sim::getGuiGroup()->addObject(control);
}

GuiControl* GuiCanvas::getContent() { return empty() ? nullptr : childAt(0); }

// Swaps the base screen: other children on layer 0 are released, while dialogs on other layers
// stay open above the new content. Null is ignored, and content that is already in place is kept.
void GuiCanvas::setContent(GuiControl* control)
{
   if (!control)
      return;
   // The index advances only past a child that stays, because releasing one moves the next child
   // into the same slot.
   for (U32 i = 0; i < size();)
   {
      GuiControl* child = childAt(i);
      if (child == control || child->mLayer != 0)
         ++i;
      else
         releaseChild(child);
   }
   if (GuiControl* tab = control->findFirstTabable())
      tab->setFirstResponder();
   if (empty() || at(0) != control)
   {
      // addObject does not put the content in front of existing dialogs, so it is moved to index
      // 0, where getContent looks and drawing begins.
      addObject(control);
      if (size() > 1)
         reorderObject(control, at(0));
   }
   resetUpdateRegions();
   mAcceleratorMap.clear();
   // Walks from the topmost child down and stops after a modal one, so layers beneath it get no
   // accelerators. As findAccelerator takes the first match, an upper layer wins a key that both
   // use.
   for (S32 i = S32(size()) - 1; i >= 0; --i)
   {
      GuiControl* child = childAt(U32(i));
      child->buildAcceleratorMap();
      if (child->mProfile && child->mProfile->mModal)
         break;
   }
   // The control under the pointer may have been released above, so the hover target is looked up
   // again without waiting for a mouse move.
   refreshMouseControl();
   maintainSizing();
}

// Only the topmost child contributes here, whereas setContent also reaches the layers beneath a
// non-modal dialog.
void GuiCanvas::rebuildAcceleratorsFromTop()
{
   mAcceleratorMap.clear();
   if (!empty())
      childAt(size() - 1)->buildAcceleratorMap();
}

void GuiCanvas::pushDialog(GuiControl* control, S32 layer)
{
   if (!control)
      return;
   // The layer must be set before the search below, which compares against it. The control goes in
   // front of the first child on a higher layer: pushing layer 1 onto 0, 1, 5 gives 0, 1, 1, 5,
   // with the new dialog above its equals.
   control->mLayer = layer;
   addObject(control);
   for (U32 i = 0; i < size(); ++i)
      if (childAt(i)->mLayer > control->mLayer)
      {
         reorderObject(control, at(i));
         break;
      }
   control->onDialogPush();
   if (GuiControl* tab = control->findFirstTabable())
      tab->setFirstResponder();
   resetUpdateRegions();
   rebuildAcceleratorsFromTop();
   refreshMouseControl();
}

// Removes one dialog per call, the topmost on that layer, and does nothing when the layer has
// none.
void GuiCanvas::popDialogLayer(S32 layer)
{
   for (S32 i = S32(size()) - 1; i >= 0; --i)
      if (childAt(U32(i))->mLayer == layer)
      {
         popDialog(childAt(U32(i)));
         return;
      }
}

// Null pops the topmost child; a control that is not a direct child of the canvas is ignored.
void GuiCanvas::popDialog(GuiControl* control)
{
   if (empty() || (control && control->getGroup() != this))
      return;
   if (!control)
      control = childAt(size() - 1);
   // The control hears of the pop while it is still in the canvas, before releaseChild moves it
   // away.
   control->onDialogPop();
   releaseChild(control);
   // The child now on top still holds its own first responder, so focus returns to where it was in
   // that layer.
   if (!empty())
      if (GuiControl* focus = childAt(size() - 1)->mFirstResponder)
         focus->setFirstResponder();
   resetUpdateRegions();
   rebuildAcceleratorsFromTop();
   refreshMouseControl();
}

// A key code of 0 means no accelerator. Duplicates are kept, and the one added first answers the
// key.
void GuiCanvas::addAcceleratorKey(GuiControl* control, S32 index, S32 keyCode, S32 modifier)
{
   if (keyCode == 0 || !control)
      return;
   mAcceleratorMap.push_back(AccKeyMap{control, index, keyCode, modifier});
}

S32 GuiCanvas::findAccelerator(S32 keyCode, S32 modifier) const
{
   for (size_t i = 0; i < mAcceleratorMap.size(); ++i)
      if (mAcceleratorMap[i].keyCode == keyCode && mAcceleratorMap[i].modifier == modifier)
         return S32(i);
   return -1;
}

// Stretches the canvas and all its direct children to the window. renderFrame calls this each
// time, so children that already fit are skipped. A window with no area leaves the sizes alone, so
// layouts are not collapsed to nothing.
void GuiCanvas::maintainSizing()
{
   const Point2I window = Platform::getWindowSize();
   if (window.x <= 0 || window.y <= 0)
      return;
   const Point2F size = {F32(window.x), F32(window.y)};
   mPosition = {0, 0};
   mExtent = size;
   for (U32 i = 0; i < this->size(); ++i)
   {
      GuiControl* child = childAt(i);
      if (child->getPosition() == Point2F{0, 0} && child->getExtent() == size)
         continue;
      child->resize({0, 0}, size);
      resetUpdateRegions();
   }
}

// ---- cursor -------------------------------------------------------------------------------------

void GuiCanvas::setCursorPos(const Point2F& point)
{
   // Moves the platform's cursor as well, but sends no move event, so the hover target stays as it
   // was until the next mouse event or refresh.
   mCursorPt = point + mPosition;
   Input::setCursorPos(S32(mCursorPt.x), S32(mCursorPt.y));
   mLastEvent.mousePoint = mCursorPt;
}

// Affects the default cursor alone; a cursor supplied by a control keeps its own colour. The alpha
// and blend setters below work the same way.
void GuiCanvas::setCursorColor(F32 r, F32 g, F32 b, F32 a)
{
   if (mDefaultCursor)
      mDefaultCursor->setColor(r, g, b, a);
}

void GuiCanvas::setCursorAlpha(F32 a)
{
   if (mDefaultCursor)
      mDefaultCursor->setAlpha(a);
}

void GuiCanvas::setCursorBlend(S32 equation, S32 sourceFactor, S32 destinationFactor)
{
   if (mDefaultCursor)
      mDefaultCursor->setBlend(equation, sourceFactor, destinationFactor);
}

// ---- focus and tab order -----------------------------------------------------------------------------

void GuiCanvas::setFirstResponderControl(GuiControl* firstResponder)
{
   // The old control is told after the base class has made the change, and only if the first
   // responder really differs, so setting the same control again sends no loss.
   GuiControl* old = mFirstResponder;
   Parent::setFirstResponderControl(firstResponder);
   if (old && old != mFirstResponder)
      old->onLoseFirstResponder();
}

// Moves focus within the topmost child and wraps from its last control to its first. Answers false
// when there is nowhere else to go. The canvas must have a child, which processKeyboardEvent
// checks before calling.
bool GuiCanvas::tabNext()
{
   GuiControl* top = childAt(size() - 1);
   GuiControl* old = mFirstResponder;
   GuiControl* next = top->findNextTabable(old);
   if (!next)
      next = top->findFirstTabable();
   if (!next || next == old)
      return false;
   next->setFirstResponder();
   return true;
}

bool GuiCanvas::tabPrev()
{
   GuiControl* top = childAt(size() - 1);
   GuiControl* old = mFirstResponder;
   GuiControl* prev = top->findPrevTabable(old);
   if (!prev)
      prev = top->findLastTabable();
   if (!prev || prev == old)
      return false;
   // setFirstResponder tells the old control through setFirstResponderControl;
   // it hears of the loss once.
   prev->setFirstResponder();
   return true;
}

// ---- input routing ---------------------------------------------------------------------------------

bool GuiCanvas::processInputEvent(const InputEvent* event)
{
   // The focused control sees the raw event first and can consume it before any key or mouse
   // handling.
   if (mFirstResponder && mFirstResponder->onInputEvent(*event))
      return true;
   if (event->deviceType == KeyboardDeviceType)
      return processKeyboardEvent(event);
   if (event->deviceType == MouseDeviceType)
      return processMouseEvent(event);
   return false;
}

bool GuiCanvas::processKeyboardEvent(const InputEvent* event)
{
   mLastEvent.ascii = event->character;
   mLastEvent.modifier = event->modifiers;
   mLastEvent.keyCode = U8(event->objectCode & 0xFF);
   // The widened mask serves the accelerator lookup alone; mLastEvent carries the modifiers as
   // they arrived.
   const S32 mask = modifierMask(event->modifiers);
   const S32 keyCode = event->objectCode;
   switch (event->action)
   {
   case ActionMake:
   {
      if (mFirstResponder && mFirstResponder->onKeyDown(mLastEvent))
         return true;
      // Tab moves focus only after the focused control has declined the key. The result is
      // returned at once, so an accelerator on plain Tab or Shift+Tab is not tried here; Ctrl+Tab
      // falls through to the lookup.
      if (mCursorEnabled && keyCode == KEY_TAB && !empty())
      {
         if (event->modifiers & GuiKeys::ShiftMask)
            return tabPrev();
         if (event->modifiers == 0)
            return tabNext();
      }
      const S32 entry = findAccelerator(keyCode, mask);
      if (entry < 0)
         return false;
      mAcceleratorMap[size_t(entry)].control->acceleratorKeyPress(mAcceleratorMap[size_t(entry)].index);
      return true;
   }
   case ActionBreak:
   {
      if (mFirstResponder && mFirstResponder->onKeyUp(mLastEvent))
         return true;
      const S32 entry = findAccelerator(keyCode, mask);
      if (entry < 0)
         return false;
      mAcceleratorMap[size_t(entry)].control->acceleratorKeyRelease(mAcceleratorMap[size_t(entry)].index);
      return true;
   }
   case ActionRepeat:
   {
      // Repeats reverse the order of a first press: an accelerator comes before the focused
      // control. The event counts as handled even when neither takes it.
      const S32 entry = findAccelerator(keyCode, mask);
      if (entry >= 0)
         mAcceleratorMap[size_t(entry)].control->acceleratorKeyPress(mAcceleratorMap[size_t(entry)].index);
      else if (mFirstResponder)
         mFirstResponder->onKeyRepeat(mLastEvent);
      return true;
   }
   default: return false;
   }
}

void GuiCanvas::countClick(U32 button)
{
   const U32 now = Platform::getVirtualMilliseconds();
   // Unsigned subtraction gives the right interval even when the millisecond counter wraps around.
   const U32 since = now - mLastMouseDownTime;
   if (button == 0) // left
   {
      // A left press after a right one starts a new run. Left presses at 1000, 1400 and 2000 ms
      // count 1, 2 and 1, because the last gap of 600 ms exceeds the limit.
      if (!mLeftMouseLast)
      {
         mMouseButtonClickCount = 1;
         mLeftMouseLast = true;
      }
      else
         mMouseButtonClickCount = since <= LeftDoubleClickMs ? U8(mMouseButtonClickCount + 1) : 1;
   }
   else if (button == 1) // right
   {
      if (mLeftMouseLast)
      {
         mMouseButtonClickCount = 1;
         mLeftMouseLast = false;
      }
      else
         mMouseButtonClickCount = since <= OtherDoubleClickMs ? U8(mMouseButtonClickCount + 1) : 1;
   }
   else // middle
      mMouseButtonClickCount = since <= OtherDoubleClickMs ? U8(mMouseButtonClickCount + 1) : 1;
   mLastMouseDownTime = now;
   mLastEvent.mouseClickCount = mMouseButtonClickCount;
}

// With several buttons held, one kind of drag is sent: left goes before right, and right before
// middle.
void GuiCanvas::dispatchMove()
{
   if (mMouseButtonDown)
      rootMouseDragged(mLastEvent);
   else if (mMouseRightButtonDown)
      rootRightMouseDragged(mLastEvent);
   else if (mMouseMiddleButtonDown)
      rootMiddleMouseDragged(mLastEvent);
   else
      rootMouseMove(mLastEvent);
}

bool GuiCanvas::processMouseEvent(const InputEvent* event)
{
   if (!mCursorEnabled)
      return false;
   mLastEvent.modifier = event->modifiers;
   switch (event->objectType)
   {
   case AxisX:
   case AxisY:
   {
      const Point2F old = mCursorPt;
      const bool isX = event->objectType == AxisX;
      F32& coordinate = isX ? mCursorPt.x : mCursorPt.y;
      const F32 limit = (isX ? mExtent.x : mExtent.y) - 1;
      // With a width of 640 and one pixel per mickey, 630 moved by 20 stops at 639. The inner max
      // keeps the clamp's bounds in order when the canvas is less than a pixel wide.
      coordinate = std::clamp(coordinate + mPixelsPerMickey * event->value, 0.0f, std::max(limit, 0.0f));
      // Pushing on against an edge leaves the point unchanged, so no move is sent.
      if (!(mCursorPt == old))
      {
         mLastEvent.mousePoint = mCursorPt;
         dispatchMove();
      }
      return true;
   }
   case AxisZ:
      mLastEvent.mousePoint = mCursorPt;
      if (event->value < 0)
         rootMouseWheelDown(mLastEvent);
      else
         rootMouseWheelUp(mLastEvent);
      // The wheel event is reported as unhandled even though a wheel handler was called.
      return false;
   case ObjectButton:
   {
      mLastEvent.mousePoint = mCursorPt;
      // A code below KEY_BUTTON0 wraps to a large unsigned number, so the one test against 2
      // rejects both ends.
      const U32 button = U32(event->objectCode) - KEY_BUTTON0;
      if (button > 2)
         return false;
      const bool press = event->action == ActionMake;
      // Counted before the press is sent, so the handler reads the new click count from the event.
      // A release carries the count of the latest press.
      if (press)
         countClick(button);
      if (button == 0)
         press ? rootMouseDown(mLastEvent) : rootMouseUp(mLastEvent);
      else if (button == 1)
         press ? rootRightMouseDown(mLastEvent) : rootRightMouseUp(mLastEvent);
      else
         press ? rootMiddleMouseDown(mLastEvent) : rootMiddleMouseUp(mLastEvent);
      return true;
   }
   default: return false;
   }
}

bool GuiCanvas::processMouseMoveEvent(const MouseMoveEvent* event)
{
   if (!mCursorEnabled)
      return false;
   mLastEvent.modifier = event->modifiers;
   // With mPixelsPerMickey at 1 the old position cancels out and the cursor lands exactly on the
   // event's position.
   mCursorPt = {mCursorPt.x + (F32(event->xPos) - mCursorPt.x * mPixelsPerMickey),
                mCursorPt.y + (F32(event->yPos) - mCursorPt.y * mPixelsPerMickey)};
   // An unset variable reads as true: the cursor is not clamped.
   if (!Con::getBoolVariable("$pref::Gui::noClampHalcyneCursorToWindow", true))
   {
      mCursorPt.x = std::clamp(mCursorPt.x, 0.0f, std::max(mExtent.x - 1, 0.0f));
      mCursorPt.y = std::clamp(mCursorPt.y, 0.0f, std::max(mExtent.y - 1, 0.0f));
   }
   mLastEvent.mousePoint = mCursorPt;
   // Unlike the axis path, this sends a move even when the position is unchanged.
   dispatchMove();
   return true;
}

namespace
{
bool gReleaseHook = false;
} // namespace

// While on, each left release ends by running the script function applyCrapColor, after the
// control has handled the release.
void setCanvasReleaseHook(bool on) { gReleaseHook = on; }

void GuiCanvas::rootMouseDown(const GuiEvent& event)
{
   // Set before the handler runs, so later moves are sent as drags until the release. A control
   // that holds the capture gets the press wherever the pointer is.
   mMouseButtonDown = true;
   if (mMouseCapturedControl)
   {
      mMouseCapturedControl->onMouseDown(event);
      return;
   }
   updateMouseOverControl(event);
   if (mMouseControl)
      mMouseControl->onMouseDown(event);
}

void GuiCanvas::rootMouseUp(const GuiEvent& event)
{
   mMouseButtonDown = false;
   if (mMouseCapturedControl)
      mMouseCapturedControl->onMouseUp(event);
   else
   {
      updateMouseOverControl(event);
      if (mMouseControl)
         mMouseControl->onMouseUp(event);
   }
   if (gReleaseHook)
      Con::executef(1, "applyCrapColor");
}

void GuiCanvas::rootMouseMove(const GuiEvent& event)
{
   if (mMouseCapturedControl)
   {
      // During a capture the hover target is tracked by checkLockMouseMove, so other controls hear
      // no enter or leave.
      checkLockMouseMove(event);
      mMouseCapturedControl->onMouseMove(event);
      return;
   }
   updateMouseOverControl(event);
   if (mMouseControl)
      mMouseControl->onMouseMove(event);
}

void GuiCanvas::rootMouseDragged(const GuiEvent& event)
{
   if (mMouseCapturedControl)
   {
      checkLockMouseMove(event);
      mMouseCapturedControl->onMouseDragged(event);
      return;
   }
   updateMouseOverControl(event);
   if (mMouseControl)
      mMouseControl->onMouseDragged(event);
}

// Finds the control under the pointer and, when it has changed, sends a leave to the old one and
// then an enter to the new one.
void GuiCanvas::updateMouseOverControl(const GuiEvent& event)
{
   GuiControl* candidate = nullptr;
   if (mAwake && !empty())
   {
      candidate = findHitControl(event.mousePoint, -1);
      GuiCursor* cursor = nullptr;
      bool show = true;
      candidate->getCursor(cursor, show, event);
      if (!cursor)
         cursor = mDefaultCursor;
      // With the filter on, an invisible cursor gives no control the hover, so controls do not
      // react to a pointer the user cannot see.
      if (mFilterHiddenCursorEvents && (!show || !mShowCursor || !cursor || cursor->mColor.alpha == 0))
         candidate = nullptr;
   }
   if (candidate == mMouseControl)
      return;
   if (mMouseControl)
      mMouseControl->onMouseLeave(event);
   // The leave handler may have changed the mouse control.
   if (candidate == mMouseControl)
      return;
   // Stored before the enter call, so the handler already finds itself as the mouse control.
   mMouseControl = candidate;
   if (mMouseControl)
      mMouseControl->onMouseEnter(event);
}

// Builds an event from the stored cursor position, for changes of layers that happen under a
// pointer at rest.
void GuiCanvas::refreshMouseControl()
{
   GuiEvent event;
   event.mousePoint = mCursorPt;
   updateMouseOverControl(event);
}

void GuiCanvas::checkLockMouseMove(const GuiEvent& event)
{
   GuiControl* found = findHitControl(event.mousePoint, -1);
   if (found == mMouseControl)
      return;
   // Only the capturing control hears of crossings. Dragging from a captured button onto another
   // sends the first a leave and the second nothing; coming back sends the first an enter.
   if (mMouseControl == mMouseCapturedControl)
      mMouseCapturedControl->onMouseLeave(event);
   else if (found == mMouseCapturedControl)
      mMouseCapturedControl->onMouseEnter(event);
   mMouseControl = found;
}

void GuiCanvas::mouseLock(GuiControl* lockingControl)
{
   // The first lock holds: a second request is ignored until the holder unlocks.
   if (mMouseCapturedControl)
      return;
   mMouseCapturedControl = lockingControl;
   if (mMouseControl && mMouseControl != mMouseCapturedControl)
   {
      GuiEvent event;
      event.mousePoint = mCursorPt;
      mMouseControl->onMouseLeave(event);
   }
}

void GuiCanvas::mouseUnlock(GuiControl* lockingControl)
{
   // Only the control that holds the capture can end it.
   if (!lockingControl || mMouseCapturedControl != lockingControl)
      return;
   GuiEvent event;
   event.mousePoint = mCursorPt;
   GuiControl* found = findHitControl(mCursorPt, -1);
   // If the pointer ended up over another control, that control missed its enter during the
   // capture and gets it now. The capture is cleared after this call, so it is still in force
   // while the handler runs.
   if (found != mMouseCapturedControl)
   {
      mMouseControl = found;
      mMouseControl->onMouseEnter(event);
   }
   mMouseCapturedControl = nullptr;
}

// ---- update regions ------------------------------------------------------------------------------

void GuiCanvas::addUpdateRegion(Point2F position, Point2F extent)
{
   // New areas gather in the last of three slots, where a width of 0 marks it as empty. Adding
   // 10x10 at (50, 5) to 20x20 at (10, 10) gives 50x25 at (10, 5).
   RectF& newest = mOldUpdateRects[2];
   if (newest.extent.x == 0)
   {
      newest = RectF{position, extent};
      return;
   }
   const F32 left = std::min(newest.point.x, position.x);
   const F32 top = std::min(newest.point.y, position.y);
   const F32 right = std::max(newest.point.x + newest.extent.x, position.x + extent.x);
   const F32 bottom = std::max(newest.point.y + newest.extent.y, position.y + extent.y);
   newest = RectF{{left, top}, {right - left, bottom - top}};
}

void GuiCanvas::resetUpdateRegions()
{
   for (RectF& rect : mOldUpdateRects)
      rect = RectF{mPosition, mExtent};
}

void GuiCanvas::buildUpdateUnion(RectF& updateUnion)
{
   F32 left = mOldUpdateRects[0].point.x, top = mOldUpdateRects[0].point.y;
   F32 right = left + mOldUpdateRects[0].extent.x, bottom = top + mOldUpdateRects[0].extent.y;
   for (const RectF& rect : mOldUpdateRects)
   {
      left = std::min(left, rect.point.x);
      top = std::min(top, rect.point.y);
      right = std::max(right, rect.point.x + rect.extent.x);
      bottom = std::max(bottom, rect.point.y + rect.extent.y);
   }
   updateUnion = RectF{{left, top}, {right - left, bottom - top}};
   // The slots move down by one and the last is emptied, so an area stays part of the union for
   // three calls.
   mOldUpdateRects[0] = mOldUpdateRects[1];
   mOldUpdateRects[1] = mOldUpdateRects[2];
   mOldUpdateRects[2] = RectF{};
}

// ---- frame rendering ------------------------------------------------------------------------------

void GuiCanvas::swapBuffers()
{
   // When drawing goes straight to the front buffer there is nothing to swap.
   if (!mRenderFront)
      Video::swapBuffers();
}

void GuiCanvas::repaint()
{
   resetUpdateRegions();
   if (gRenderingEnabled)
      renderFrame(false, true);
}

void GuiCanvas::renderTopLevel(GuiControl* control)
{
   const Point2F offset = mPosition + control->getPosition();
   // The control's own area is cut to the canvas, and one wholly outside it is not rendered.
   const RectF clip = guiIntersect(RectF{offset, control->getExtent()}, RectF{mPosition, mExtent});
   if (!guiHasArea(clip))
      return;
   GSurface::setClipRect(guiClipRect(clip));
   GL::Disable(GL_CULL_FACE);
   control->onRender(offset, clip);
}

// Runs once per rendered frame. With a hover time of 1000 ms, a pointer that arrives at 0 gets its
// tooltip in the first frame from 1000 on. If it moves to another control at 1500, the next frame
// can show that one's tooltip without the wait.
void GuiCanvas::updateTooltip()
{
   if (!mMouseControl)
      return;
   const U32 now = smRealMilliseconds();
   if (mHoverControl != mMouseControl)
   {
      // The leaving time is recorded only when a tooltip was up, since that is what lets the next
      // one skip its wait.
      if (mHoverPositionSet)
      {
         mHoverLeftControlTime = now;
         mTooltipHidden = true;
         mHoverPositionSet = false;
      }
      mHoverControl = mMouseControl;
      mHoverControlStart = now;
      return;
   }
   const U32 hoverTime = U32(std::max(mMouseControl->mTipHoverTime, 0));
   // A tooltip that disappeared a moment ago lets the next come at once; before
   // the first has disappeared, every tooltip waits its hover time.
   const bool justHidden = mTooltipHidden && now - mHoverLeftControlTime <= hoverTime;
   // The position is taken once, so the tooltip stays put while the pointer moves within the
   // control.
   if (!mHoverPositionSet && (now - mHoverControlStart >= hoverTime || justHidden))
   {
      mHoverPosition = mCursorPt;
      mHoverPositionSet = true;
   }
   // A false answer clears the flag, so the next frame tries again at the pointer's position by
   // then.
   if (mHoverPositionSet)
      mHoverPositionSet = mMouseControl->renderTooltip(mHoverPosition);
}

void GuiCanvas::renderCursor(GuiCursor* cursor)
{
   if (!cursor)
   {
      GSurface::fillRect(RectF{mCursorPt, {2, 2}}, ColorI{255, 0, 0, 255});
      return;
   }
   const F32 scale = std::clamp(Video::getResolutionScale(), 0.2f, 1.0f);
   // processMouseMoveEvent may leave the pointer outside the canvas; the image is then drawn at
   // the nearest edge.
   const Point2F clamped = {std::clamp(mCursorPt.x, 0.0f, std::max(mExtent.x - 1, 0.0f)),
                            std::clamp(mCursorPt.y, 0.0f, std::max(mExtent.y - 1, 0.0f))};
   // The hot spot shrinks with the image, so the pointing pixel stays on the cursor position: at
   // scale 0.5 a hot spot of (8, 8) shifts the image by (4, 4).
   cursor->render(clamped - cursor->mHotSpot * scale, scale);
}

void GuiCanvas::renderFrame(bool preRenderOnly, bool bufferSwap)
{
   if (gCanvasFramesHeld)
      return;
   // The swap comes first and shows what was drawn earlier; the frame drawn below appears at a
   // later swap.
   if (bufferSwap)
      swapBuffers();
   GL::DrawBuffer(mRenderFront ? GL_FRONT : GL_BACK);
   const Point2I window = Platform::getWindowSize();
   if (window.x == 0 || window.y == 0)
      return;
   const RectF screen{{0, 0}, {F32(window.x), F32(window.y)}};
   // Sizes are settled before the pre-render pass, so controls prepare themselves for the extent
   // they will be drawn at.
   maintainSizing();
   preRenderTree();
   if (preRenderOnly)
      return;
   resetUpdateRegions();

   GuiCursor* cursor = nullptr;
   bool show = true;
   // A control that holds the capture chooses the cursor even while the pointer is over another
   // one.
   if (GuiControl* control = mMouseCapturedControl ? mMouseCapturedControl : mMouseControl)
      control->getCursor(cursor, show, mLastEvent);
   if (!cursor)
      cursor = mDefaultCursor;
   const Point2F margin = {2, 2};
   // The area of the previous cursor is included so that its old image is painted over, with 2
   // pixels to spare on each side.
   if (mLastCursorEnabled && mLastCursor)
      addUpdateRegion(mLastCursorPt - mLastCursor->mHotSpot - margin, mLastCursor->mExtent + margin * 2);
   if (show && cursor)
      addUpdateRegion(mCursorPt - cursor->mHotSpot - margin, cursor->mExtent + margin * 2);
   mLastCursor = cursor;
   mLastCursorEnabled = show;
   mLastCursorPt = mCursorPt;

   RectF updateUnion;
   buildUpdateUnion(updateUnion);
   const RectF update = guiIntersect(updateUnion, screen);
   if (!guiHasArea(update))
      return;

   if (!empty())
   {
      // Drawn back to front: the content, then the topmost further child on layer 0, then the
      // other layers in child order, which pushDialog keeps ascending. Layer 0 children between
      // the first two are not drawn.
      renderTopLevel(childAt(0));
      for (S32 i = S32(size()) - 1; i > 0; --i)
         if (childAt(U32(i))->mLayer == 0)
         {
            renderTopLevel(childAt(U32(i)));
            break;
         }
      for (U32 i = 0; i < size(); ++i)
         if (childAt(i)->mLayer != 0)
            renderTopLevel(childAt(i));
   }
   // Controls queue screen copies as they tick; the frame they see is complete
   // here, before the tooltip and the cursor, and the queue is emptied each frame.
   RenderTexture::copyPendingFromScreen();
   updateTooltip();
   // Each top-level control left its own clip rectangle behind, which could cut off the cursor.
   GSurface::setClipRect(guiClipRect(update));
   if (mCursorEnabled && mShowCursor && show)
      renderCursor(cursor);
}

// Takes no ownership; the canvas destructor clears the pointer if it still names that canvas.
void setCurrentCanvas(GuiCanvas* canvas) { gCurrentCanvas = canvas; }
