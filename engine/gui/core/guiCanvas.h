// GuiCanvas: the root of the user interface, the one object named "Canvas".
// See guiCore.h for the concepts of the GUI as a whole.
#pragma once

#include <vector>

#include "gui/core/guiControl.h"

struct InputEvent;
struct MouseMoveEvent;

class GuiCanvas : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// One key that triggers a control of the active dialogs.
   struct AccKeyMap
   {
      GuiControl* control;
      S32 index;
      S32 keyCode;
      S32 modifier;
   };

   GuiCanvas();
   ~GuiCanvas() override;

   /// The program's canvas, or none.
   static GuiCanvas* current();

   // ---- overrides ----
   /// The given cursor becomes the default cursor.
   void setCursor(GuiCursor* cursor) override;
   /// Tells the control that lost the focus.
   void setFirstResponderControl(GuiControl* firstResponder) override;

   // ---- the canvas's own operations, in their fixed order ----
   virtual void updateMouseOverControl(const GuiEvent& event);
   virtual void refreshMouseControl();
   /// One frame: swap the last, fit the window, pre-render, draw what changed.
   virtual void renderFrame(bool preRenderOnly, bool bufferSwap = true);
   virtual void repaint();
   virtual void addUpdateRegion(Point2F position, Point2F extent);
   virtual void resetUpdateRegions();
   /// The union of the three kept regions; the regions then shift by one.
   virtual void buildUpdateUnion(RectF& updateUnion);
   virtual void swapBuffers();
   virtual void setContent(GuiControl* control);
   virtual GuiControl* getContent();
   virtual void pushDialog(GuiControl* control, S32 layer = 0);
   virtual void popDialogLayer(S32 layer = 0);
   virtual void popDialog(GuiControl* control = nullptr);
   virtual void setRenderFront(bool front) { mRenderFront = front; }
   /// Whether frames are drawn into the front buffer (else the back, swapped at the next frame's start).
   bool rendersFront() const { return mRenderFront; }
   virtual bool isCursorON() { return mCursorEnabled; }
   virtual void setCursorON(bool on) { mCursorEnabled = on; }
   virtual void setCursorPos(const Point2F& point);
   virtual Point2F getCursorPos() { return mCursorPt; }
   virtual void showCursor(bool show) { mShowCursor = show; }
   virtual void setFilterHiddenCursorEvents(bool filter) { mFilterHiddenCursorEvents = filter; }
   virtual void setCursorColor(F32 r, F32 g, F32 b, F32 a);
   virtual void setCursorAlpha(F32 a);
   virtual void setCursorBlend(S32 equation, S32 sourceFactor, S32 destinationFactor);
   virtual bool isCursorShown() { return mShowCursor; }
   /// True when the canvas consumed the event.
   virtual bool processInputEvent(const InputEvent* event);
   virtual bool processMouseMoveEvent(const MouseMoveEvent* event);
   virtual void mouseLock(GuiControl* lockingControl);
   virtual void mouseUnlock(GuiControl* lockingControl);
   virtual GuiControl* getMouseControl() { return mMouseControl; }
   virtual GuiControl* getMouseLockedControl() { return mMouseCapturedControl; }
   virtual bool isMouseButtonDown() { return mMouseButtonDown; }
   virtual bool isRightMouseButtonDown() { return mMouseRightButtonDown; }
   virtual void checkLockMouseMove(const GuiEvent& event);
   virtual void rootMouseUp(const GuiEvent& event);
   virtual void rootMouseDown(const GuiEvent& event);
   virtual void rootMouseMove(const GuiEvent& event);
   virtual void rootMouseDragged(const GuiEvent& event);
   virtual void rootRightMouseDown(const GuiEvent& event) {}
   virtual void rootRightMouseUp(const GuiEvent& event) {}
   virtual void rootRightMouseDragged(const GuiEvent& event) {}
   virtual void rootMiddleMouseDown(const GuiEvent& event) {}
   virtual void rootMiddleMouseUp(const GuiEvent& event) {}
   virtual void rootMiddleMouseDragged(const GuiEvent& event) {}
   virtual void rootMouseWheelUp(const GuiEvent& event) {}
   virtual void rootMouseWheelDown(const GuiEvent& event) {}
   virtual bool tabNext();
   virtual bool tabPrev();
   /// Nothing for key code 0 or no control.
   virtual void addAcceleratorKey(GuiControl* control, S32 index, S32 keyCode, S32 modifier);

   /// Canvas and children cover the whole window.
   void maintainSizing();
   GuiCursor* getDefaultCursor() const { return mDefaultCursor; }
   const GuiEvent& getLastEvent() const { return mLastEvent; }
   const std::vector<AccKeyMap>& getAcceleratorMap() const { return mAcceleratorMap; }
   /// The kept regions, oldest first (tests look at them).
   const RectF& getUpdateRegion(U32 index) const { return mOldUpdateRects[index]; }
   U8 getClickCount() const { return mMouseButtonClickCount; }

   /// The GUI's real-time clock: tooltip timing, the advance of Flash movies (tests put a clock of their own here).
   static U32 (*smRealMilliseconds)();

   static void initPersistFields();
   static void consoleInit();
   DECLARE_CONOBJECT(GuiCanvas);

   // ---- state (read by the tests and the 3D view) ----
   F32 mPixelsPerMickey = 1;
   bool mCursorEnabled = true;
   bool mShowCursor = true;
   bool mRenderFront = false;
   bool mFilterHiddenCursorEvents = true;
   Point2F mCursorPt;
   Point2F mLastCursorPt;
   GuiCursor* mDefaultCursor = nullptr;
   GuiCursor* mLastCursor = nullptr;
   bool mLastCursorEnabled = false;

private:
   /// Removes a child into the "GuiGroup", asleep.
   void releaseChild(GuiControl* control);
   /// Empties the accelerator table and rebuilds it from the top dialog.
   void rebuildAcceleratorsFromTop();
   /// The first accelerator entry of the key and mask, or -1.
   S32 findAccelerator(S32 keyCode, S32 modifier) const;
   void countClick(U32 button);
   /// Routes a pointer move by the button state.
   void dispatchMove();
   /// Draws one top-level control clipped to itself and the canvas.
   void renderTopLevel(GuiControl* control);
   void updateTooltip();
   void renderCursor(GuiCursor* cursor);
   bool processKeyboardEvent(const InputEvent* event);
   bool processMouseEvent(const InputEvent* event);

   RectF mOldUpdateRects[3];
   SimObjectPtr<GuiControl> mMouseCapturedControl;
   SimObjectPtr<GuiControl> mMouseControl;
   bool mMouseButtonDown = false;
   bool mMouseRightButtonDown = false;
   bool mMouseMiddleButtonDown = false;
   GuiEvent mLastEvent;
   U8 mMouseButtonClickCount = 0;
   U32 mLastMouseDownTime = 0;
   bool mLeftMouseLast = false;
   std::vector<AccKeyMap> mAcceleratorMap;
   U32 mHoverControlStart;
   SimObjectPtr<GuiControl> mHoverControl;
   Point2F mHoverPosition;
   bool mHoverPositionSet = false;
   U32 mHoverLeftControlTime = 0;
   /// A tooltip disappeared at mHoverLeftControlTime (none has before the first).
   bool mTooltipHidden = false;
};

/// What every canvas-making console function does: refuses a second canvas
/// ("<function>: canvas has already been instantiated"), takes the program's
/// single-instance lock, opens the 800 x 600 window titled title and makes
/// make()'s canvas the program's, named "Canvas". False, with nothing made,
/// when a step fails; file and line name the caller in the refusal's warning.
bool openProgramCanvas(const char* function, const char* title, GuiCanvas* (*make)(),
                       const char* file = __builtin_FILE(), U32 line = __builtin_LINE());
/// Makes canvas the program's canvas (createCanvas; tests make their own).
void setCurrentCanvas(GuiCanvas* canvas);
/// Every left-button release runs the script function "applyCrapColor" while on.
void setCanvasReleaseHook(bool on);
/// Cleared by the application while its window is inactive; the canvas draws only while set.
extern bool gRenderingEnabled;
/// Set while something else owns the window's frames (the Windows loading
/// screen, util/loadingAdjunct.h): the canvas draws and swaps none.
extern bool gCanvasFramesHeld;
