// GuiCanvas without a display: layers, input routing with injected events
// and clocks, mouse capture, update regions, frames, tooltips and the cursor.
#include "gui/guiTestSupport.h"
#include "platform/platform.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"

namespace
{
using drawingTest::Primitive;
using drawingTest::recordedPrimitives;
using guiTest::GuiTest;

// One log serves all controls, so it also shows the order of events between them. It outlives a
// test, which is why SetUp clears it.
std::vector<std::string>& eventLog()
{
   static std::vector<std::string> log;
   return log;
}

/// Logs the handlers the canvas calls, with the control's name.
class LoggingCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   // This is what the key handlers return. With false, the canvas may go on to try Tab movement
   // and the accelerators.
   bool consumeKeys = false;
   bool hideCursor = false;
   U32 renders = 0;

   void log(const char* what) { eventLog().push_back(std::string(what) + " " + (getName() ? getName() : "?")); }
   void onMouseDown(const GuiEvent& e) override
   {
      clicks.push_back(e.mouseClickCount);
      log("down");
   }
   void onMouseUp(const GuiEvent&) override { log("up"); }
   void onMouseMove(const GuiEvent&) override { log("move"); }
   void onMouseDragged(const GuiEvent&) override { log("drag"); }
   void onMouseEnter(const GuiEvent&) override { log("enter"); }
   void onMouseLeave(const GuiEvent&) override { log("leave"); }
   bool onKeyDown(const GuiEvent&) override
   {
      log("keydown");
      return consumeKeys;
   }
   bool onKeyRepeat(const GuiEvent&) override
   {
      log("repeat");
      return consumeKeys;
   }
   // The parent's handler still runs after the logging, so the control really gives up the focus
   // as any other would.
   void onLoseFirstResponder() override
   {
      log("lose");
      Parent::onLoseFirstResponder();
   }
   void acceleratorKeyPress(S32) override { log("accelerator"); }
   // No cursor of its own is offered; only the show flag varies. The canvas skips a control that
   // answers false when it looks for the one under the pointer.
   void getCursor(GuiCursor*& cursor, bool& show, const GuiEvent&) override
   {
      cursor = nullptr;
      show = !hideCursor;
   }
   // Counting calls instead of setting a flag lets a test tell one draw from two. The parent still
   // draws, so children are rendered as usual.
   void onRender(Point2F offset, const RectF& updateRect) override
   {
      ++renders;
      Parent::onRender(offset, updateRect);
   }

   std::vector<U8> clicks;
   DECLARE_CONOBJECT(LoggingCtrl);
};
IMPLEMENT_CONOBJECT(LoggingCtrl);

// This clock moves only when a test changes it and drives the tooltip times. Click counts follow a
// different clock, the one moved by Platform::advanceTime.
U32 gFakeNow = 0;
U32 fakeRealMilliseconds() { return gFakeNow; }

class GuiCanvasTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      eventLog().clear();
      // The clock is replaced before the canvas is made, so the canvas never sees the real one
      // during a test.
      GuiCanvas::smRealMilliseconds = fakeRealMilliseconds;
      gFakeNow = 1000;
      canvas = makeCanvas();
      makeProfile("ModalProfile", "modal = true;");
      makeProfile("FocusProfile", "modal = true; tab = true; canKeyFocus = true;");
      // Cursors must show for controls to count as under the pointer.
      eval("new GuiCursor(DefaultCursor) {};");
      eval("Canvas.setCursor(DefaultCursor);");
   }
   void TearDown() override
   {
      // The clock hook is static and would otherwise stay in place for tests that use other
      // fixtures.
      GuiCanvas::smRealMilliseconds = Platform::getRealMilliseconds;
      GuiTest::TearDown();
   }

   // The new control is not on the canvas yet: a test gives it a parent here, or passes it to
   // setContent or pushDialog. The profile is given by object name and set through script.
   LoggingCtrl* control(const char* name, GuiControl* parent = nullptr, const char* profile = "ModalProfile")
   {
      LoggingCtrl* c = makeControl<LoggingCtrl>(name, parent);
      eval(std::string(name) + ".Profile = " + profile + ";");
      c->mActive = true;
      return c;
   }
   // The result is the canvas's own answer: true when it used the event, false when the event is
   // left for others, such as the input maps.
   bool send(U16 device, U16 objectType, U16 code, U8 action, F32 value = 1, U8 modifiers = 0)
   {
      InputEvent event = InputEvent::make(device, 0, objectType, code, action, value, modifiers);
      return canvas->processInputEvent(&event);
   }
   bool key(U16 code, U8 action = ActionMake, U8 modifiers = 0)
   {
      // A release carries the value 0, while a press or a repeat carries 1.
      return send(KeyboardDeviceType, ObjectKey, code, action, action == ActionBreak ? 0 : 1, modifiers);
   }
   bool button(U32 which, U8 action) { return send(MouseDeviceType, ObjectButton, U16(KEY_BUTTON0 + which), action); }
   // This sets an absolute position, unlike a mouse axis event through send(), which moves the
   // cursor by a distance.
   void moveTo(S32 x, S32 y)
   {
      MouseMoveEvent event;
      event.xPos = x;
      event.yPos = y;
      canvas->processMouseMoveEvent(&event);
   }
   // Children run from bottom to top, so the order of the names is also the order of the layers.
   std::vector<std::string> childNames() const
   {
      std::vector<std::string> names;
      for (U32 i = 0; i < canvas->size(); ++i)
         names.push_back(canvas->at(i)->getName());
      return names;
   }

   GuiCanvas* canvas = nullptr;
};

// ---- layers ----------------------------------------------------------------------------------------

TEST_F(GuiCanvasTest, DialogsStaySortedByLayerAndLeaveIntoTheGuiGroup)
{
   GuiControl* content = control("Content");
   canvas->setContent(content);
   GuiControl* a = control("A");
   GuiControl* b = control("B");
   GuiControl* c = control("C");
   canvas->pushDialog(a, 0);
   canvas->pushDialog(b, 5);
   // C joins layer 0 above A but below B, which stays on top because its layer is 5, although it
   // was pushed earlier.
   canvas->pushDialog(c, 0);
   EXPECT_EQ(childNames(), (std::vector<std::string>{"Content", "A", "C", "B"}));

   canvas->popDialogLayer(3);
   EXPECT_EQ(canvas->size(), 4u) << "no dialog on layer 3";
   // Without an argument popDialog works on layer 0, so C goes and B stays, even though B is the
   // topmost child.
   eval("Canvas.popDialog();");
   EXPECT_EQ(childNames(), (std::vector<std::string>{"Content", "A", "B"})) << "the topmost layer-0 dialog";
   GuiControl* x = control("X");
   // New content replaces the old and also closes the layer-0 dialog A, while B on layer 5 stays.
   // What is removed is put to sleep and moved to the GUI group, not deleted.
   eval("Canvas.setContent(X);");
   EXPECT_EQ(childNames(), (std::vector<std::string>{"X", "B"}));
   EXPECT_EQ(a->getGroup(), Sim::getGuiGroup());
   EXPECT_FALSE(a->isAwake());
   EXPECT_EQ(content->getGroup(), Sim::getGuiGroup());
   EXPECT_EQ(x->getExtent(), (Point2F{800, 600})) << "content covers the window";
   eval("Canvas.setContent(X);");
   EXPECT_EQ(childNames(), (std::vector<std::string>{"X", "B"}));
   // Layer 5 is emptied first, which leaves only the content X for popDialog to take.
   eval("Canvas.popLayer(5); Canvas.popDialog();");
   EXPECT_TRUE(canvas->empty()) << "with no dialog open popDialog pops the content";
   // The two queries report nothing differently: -1 for no content, 0 for no mouse control.
   EXPECT_EQ(eval("return Canvas.getContent();"), "-1");
   EXPECT_EQ(eval("return Canvas.getMouseControl();"), "0");
   console.clear();
   eval("Canvas.pushDialog(NoSuchDialog);");
   EXPECT_TRUE(console.mentions("pushDialog(): Invalid control: NoSuchDialog")) << console.joined();
   eval("Canvas.setCursor(NotACursor);");
   EXPECT_TRUE(console.mentions("NotACursor is not a valid cursor.")) << console.joined();
}

TEST_F(GuiCanvasTest, CursorColourMethodsScaleAndClamp)
{
   GuiCursor* cursor = canvas->getDefaultCursor();
   ASSERT_NE(cursor, nullptr);
   eval("Canvas.setCursorColor(255, 128, 0);");
   EXPECT_EQ(cursor->mColor, (ColorI{255, 128, 0, 255}));
   // Each part is limited to 0..1 and then scaled by 255 with the fraction cut off: 2 gives 255,
   // -1 gives 0, and 0.5 gives 127.5, stored as 127. The alpha left out counts as full.
   eval("Canvas.setCursorColorf(2, -1, 0.5);");
   EXPECT_EQ(cursor->mColor, (ColorI{255, 0, 127, 255}));
   eval("Canvas.setCursorAlpha(51);");
   EXPECT_EQ(cursor->mColor.alpha, 51);
   // The position can be given as one string with both numbers or, as below, as two arguments.
   eval("Canvas.setCursorPos(\"10 20\");");
   EXPECT_EQ(canvas->getCursorPos(), (Point2F{10, 20}));
   eval("Canvas.setCursorPos(30, 40);");
   EXPECT_EQ(eval("return Canvas.getCursorPos();"), "30 40");
}

// ---- click counts --------------------------------------------------------------------------------------

TEST_F(GuiCanvasTest, ClickCountsFollowTheButtonsAndTheVirtualClock)
{
   LoggingCtrl* content = control("Content");
   canvas->setContent(content);
   struct Press
   {
      U32 button;
      // The wait before this press, counted from the press before it, since no time passes between
      // a press and its release.
      U32 afterMs;
      U8 count;
   };
   struct Row
   {
      const char* name;
      std::vector<Press> presses;
   };
   // Both windows include their limit: 500 ms for the left button, 50 ms for the right. Changing
   // between left and right starts again at 1. A middle press adds to a left run without ending
   // it, so left, middle, left counts 1, 2, 3.
   const Row rows[] = {
      {"left 500 apart", {{0, 1000, 1}, {0, 500, 2}}},
      {"left 501 apart", {{0, 1000, 1}, {0, 501, 1}}},
      {"right 50 apart", {{1, 1000, 1}, {1, 50, 2}}},
      {"right 51 apart", {{1, 1000, 1}, {1, 51, 1}}},
      {"left then right", {{0, 1000, 1}, {1, 10, 1}}},
      {"left right right", {{0, 1000, 1}, {1, 10, 1}, {1, 10, 2}}},
      {"right then left", {{1, 1000, 1}, {0, 100, 1}}},
      {"middle keeps the left run", {{0, 1000, 1}, {2, 10, 2}, {0, 100, 3}}},
   };
   for (const Row& row : rows)
   {
      for (const Press& press : row.presses)
      {
         Platform::advanceTime(press.afterMs);
         button(press.button, ActionMake);
         EXPECT_EQ(canvas->getClickCount(), press.count) << row.name;
         button(press.button, ActionBreak);
      }
      // The long gap is beyond both windows, so no run carries over into the next row.
      Platform::advanceTime(5000);
   }
}

// ---- routing --------------------------------------------------------------------------------------------

TEST_F(GuiCanvasTest, KeysGoToTheFirstResponderThenTabThenAccelerators)
{
   GuiControl* content = control("Content");
   LoggingCtrl* first = control("StopOne", content, "FocusProfile");
   LoggingCtrl* second = control("StopTwo", content, "FocusProfile");
   LoggingCtrl* accel = control("Accel", content);
   // The accelerator is on plain Tab, the key that also moves the focus, so the log shows which of
   // the two the canvas tries first.
   accel->mAcceleratorKey = StringTable::insert("tab");
   canvas->setContent(content);
   ASSERT_EQ(canvas->mFirstResponder, second) << "each focusable control takes the focus as it wakes";
   // Waking left the focus on StopTwo, so it is put back on StopOne, and the log is cleared of the
   // events this causes.
   first->setFirstResponder();
   eventLog().clear();

   first->consumeKeys = true;
   EXPECT_TRUE(key(KEY_TAB));
   EXPECT_EQ(canvas->mFirstResponder, first) << "a consuming first responder keeps Tab";
   first->consumeKeys = false;
   EXPECT_TRUE(key(KEY_TAB));
   EXPECT_EQ(canvas->mFirstResponder, second);
   // The two keydowns are the consumed press and the one that moved the focus. Accel is not in the
   // log, as a Tab that moves the focus never gets as far as the accelerators.
   EXPECT_EQ(eventLog(), (std::vector<std::string>{"keydown StopOne", "keydown StopOne", "lose StopOne"}));

   eventLog().clear();
   EXPECT_TRUE(key(KEY_TAB, ActionMake, ModLShift));
   EXPECT_EQ(canvas->mFirstResponder, first);
   EXPECT_EQ(eventLog(), (std::vector<std::string>{"keydown StopTwo", "lose StopTwo"})) << "the old control hears it once";

   eventLog().clear();
   EXPECT_FALSE(key(KEY_TAB, ActionMake, ModLCtrl)) << "ctrl+Tab moves nothing and matches no accelerator";
   EXPECT_EQ(canvas->mFirstResponder, first);
   EXPECT_TRUE(key(KEY_TAB, ActionRepeat)) << "a repeat reaches the accelerator before the first responder";
   // The keydown comes from the ctrl+Tab press above; the repeat adds only the accelerator line.
   EXPECT_EQ(eventLog(), (std::vector<std::string>{"keydown StopOne", "accelerator Accel"}));
   eventLog().clear();
   // No accelerator matches A, so the repeat goes to the first responder. It counts as used
   // although the handler returns false.
   EXPECT_TRUE(key(KEY_A, ActionRepeat));
   EXPECT_EQ(eventLog(), (std::vector<std::string>{"repeat StopOne"}));

   // With the cursor off the Tab step is skipped, so the unconsumed key goes on to the accelerator
   // that the focus change kept it from before.
   canvas->setCursorON(false);
   eventLog().clear();
   EXPECT_TRUE(key(KEY_TAB));
   EXPECT_EQ(canvas->mFirstResponder, first) << "with the cursor off Tab does not move the focus";
   EXPECT_EQ(eventLog(), (std::vector<std::string>{"keydown StopOne", "accelerator Accel"}));
}

TEST_F(GuiCanvasTest, SettingTheContentAgainGivesItsFirstTabStopTheFocus)
{
   GuiControl* content = control("Content");
   LoggingCtrl* first = control("StopOne", content, "FocusProfile");
   LoggingCtrl* second = control("StopTwo", content, "FocusProfile");
   canvas->setContent(content);
   // The focus is moved off the first stop beforehand, so finding it there afterwards can only be
   // the work of the second setContent.
   second->setFirstResponder();
   canvas->setContent(content);
   EXPECT_EQ(canvas->mFirstResponder, first);
   EXPECT_EQ(childNames(), std::vector<std::string>{"Content"}) << "still the one content";
}

TEST_F(GuiCanvasTest, MouseEventsReachTheControlUnderThePointer)
{
   LoggingCtrl* content = control("Content");
   LoggingCtrl* left = control("Left", content);
   left->mExtent = {100, 100};
   LoggingCtrl* right = control("Right", content);
   right->mPosition = {200, 0};
   right->mExtent = {100, 100};
   canvas->setContent(content);
   // The pointer starts on Left, so that the next move has a control to leave.
   moveTo(10, 10);
   eventLog().clear();

   moveTo(210, 10);
   EXPECT_TRUE(button(0, ActionMake));
   moveTo(220, 20);
   EXPECT_TRUE(button(0, ActionBreak));
   // One move onto a new control gives leave, enter and move, in that order. While the button is
   // down, the same kind of move arrives as a drag.
   EXPECT_EQ(eventLog(), (std::vector<std::string>{"leave Left", "enter Right", "move Right", "down Right", "drag Right",
                                                   "up Right"}));
   EXPECT_FALSE(send(MouseDeviceType, AxisZ, 0, ActionMove, -10)) << "the wheel also reaches the input maps";
   // Axis events add to the position: 220 + 5 = 225. The huge step below stops at 799, the last
   // column of a window 800 wide, and a further push leaves it there.
   EXPECT_TRUE(send(MouseDeviceType, AxisX, 0, ActionMove, 5));
   EXPECT_EQ(canvas->getCursorPos(), (Point2F{225, 20}));
   eventLog().clear();
   EXPECT_TRUE(send(MouseDeviceType, AxisX, 0, ActionMove, 5000));
   EXPECT_EQ(canvas->getCursorPos(), (Point2F{799, 20}));
   EXPECT_TRUE(send(MouseDeviceType, AxisX, 0, ActionMove, 10));
   EXPECT_EQ(canvas->getCursorPos(), (Point2F{799, 20}));

   // A control that hides the cursor never counts as under the pointer.
   right->hideCursor = true;
   // The point lies inside Right, which covers x from 200 to 300, yet no control is reported, not
   // even the content behind it.
   moveTo(250, 50);
   EXPECT_EQ(canvas->getMouseControl(), nullptr);

   canvas->setCursorON(false);
   eventLog().clear();
   EXPECT_FALSE(button(0, ActionMake)) << "with the cursor off the mouse passes through unseen";
   EXPECT_TRUE(eventLog().empty());
}

TEST_F(GuiCanvasTest, PointerMovesAreClampedOnlyWhenThePreferenceSaysSo)
{
   canvas->setContent(control("Content"));
   moveTo(-5, 900);
   EXPECT_EQ(canvas->getCursorPos(), (Point2F{-5, 900})) << "unset counts as no clamping";
   // With clamping on, -5 becomes 0 and 900 becomes 599, the last row of a window 600 high.
   Con::setVariable("$pref::Gui::noClampHalcyneCursorToWindow", "0");
   moveTo(-5, 900);
   EXPECT_EQ(canvas->getCursorPos(), (Point2F{0, 599}));
   // The preference is a global variable and would otherwise reach the tests that follow.
   Con::setVariable("$pref::Gui::noClampHalcyneCursorToWindow", "");
}

TEST_F(GuiCanvasTest, ACapturingControlGetsEnterAndLeaveOnlyForItself)
{
   LoggingCtrl* content = control("Content");
   LoggingCtrl* holder = control("Holder", content);
   holder->mExtent = {100, 100};
   LoggingCtrl* other = control("Other", content);
   other->mPosition = {200, 0};
   other->mExtent = {100, 100};
   canvas->setContent(content);
   moveTo(10, 10);
   // From here on mouse events go to Holder wherever the pointer is. Over Other it still gets the
   // moves, with a leave on the way out and an enter on the way back, while Other hears nothing.
   holder->mouseLock();
   eventLog().clear();
   moveTo(250, 50);
   moveTo(260, 50);
   moveTo(20, 20);
   EXPECT_EQ(eventLog(), (std::vector<std::string>{"leave Holder", "move Holder", "move Holder", "enter Holder",
                                                   "move Holder"}));
   moveTo(250, 50);
   eventLog().clear();
   // The unlock itself looks again for the control under the pointer, so Other gets its enter
   // without another move.
   holder->mouseUnlock();
   EXPECT_EQ(eventLog(), (std::vector<std::string>{"enter Other"}));
   EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);
}

TEST_F(GuiCanvasTest, TheReleaseHookRunsOnEveryLeftRelease)
{
   // The canvas has no content in this test, so the hook cannot depend on a control being under
   // the pointer.
   eval("function applyCrapColor() { echo(\"hook\"); } enablePrellsCrAPHack(true);");
   console.clear();
   button(0, ActionMake);
   button(0, ActionBreak);
   EXPECT_TRUE(console.mentions("hook"));
   // The switch is global, so it is turned off again for later tests.
   eval("enablePrellsCrAPHack(false);");
}

// ---- update regions and frames ---------------------------------------------------------------------------

TEST_F(GuiCanvasTest, UpdateRegionsGrowShiftAndReset)
{
   RectF u;
   // The canvas keeps three regions, and each call moves them along by one. Three calls push out
   // the ones it started with, so the rest of the test begins with zero regions.
   for (int i = 0; i < 3; ++i)
      canvas->buildUpdateUnion(u);
   canvas->addUpdateRegion({10, 10}, {5, 5});
   canvas->buildUpdateUnion(u);
   EXPECT_EQ(u, (RectF{{0, 0}, {15, 15}})) << "the zero regions count in the union";
   EXPECT_EQ(canvas->getUpdateRegion(2), RectF{});
   canvas->addUpdateRegion({10, 10}, {5, 5});
   canvas->addUpdateRegion({20, 0}, {5, 30});
   // The two areas span x from 10 to 25 and y from 0 to 30, hence a position of 10, 0 and an
   // extent of 15, 30. New areas are merged into the region at index 2, which the call above had
   // left at zero.
   EXPECT_EQ(canvas->getUpdateRegion(2), (RectF{{10, 0}, {15, 30}}));
   eval("Canvas.reset();");
   for (U32 i = 0; i < 3; ++i)
      EXPECT_EQ(canvas->getUpdateRegion(i), (RectF{{0, 0}, {800, 600}}));
}

TEST_F(GuiCanvasTest, AFrameDrawsTheContentTheTopLayerZeroDialogAndOtherLayers)
{
   LoggingCtrl* x = control("X");
   LoggingCtrl* d1 = control("D1");
   LoggingCtrl* d2 = control("D2");
   LoggingCtrl* d3 = control("D3");
   canvas->setContent(x);
   canvas->pushDialog(d1, 0);
   canvas->pushDialog(d2, 0);
   canvas->pushDialog(d3, 5);
   canvas->renderFrame(true, true);
   EXPECT_EQ(x->renders + d1->renders + d2->renders + d3->renders, 0u) << "pre-render only draws nothing";
   EXPECT_EQ(canvas->getUpdateRegion(0), (RectF{{0, 0}, {800, 600}}));
   canvas->renderFrame(false, true);
   EXPECT_EQ(x->renders, 1u);
   // D1 lies on layer 0 below D2, and only the top dialog of that layer is drawn. D3 is drawn as
   // well because it is on another layer.
   EXPECT_EQ(d1->renders, 0u);
   EXPECT_EQ(d2->renders, 1u);
   EXPECT_EQ(d3->renders, 1u);
   EXPECT_EQ(GLRecorder::callsTo("glDrawBuffer").back().enumArg(0), GLenum(GL_BACK));
   // The choice stays in force for the following frames, so the next ordinary frame goes to the
   // front buffer.
   eval("Canvas.renderFront(true);");
   canvas->renderFrame(false, true);
   EXPECT_EQ(GLRecorder::callsTo("glDrawBuffer").back().enumArg(0), GLenum(GL_FRONT));
}

TEST_F(GuiCanvasTest, AMinimisedWindowRendersNothing)
{
   LoggingCtrl* x = control("X");
   canvas->setContent(x);
   drawingTest::WindowSizeScope minimised(0, 0);
   canvas->renderFrame(false, true);
   EXPECT_EQ(x->renders, 0u);
}

TEST_F(GuiCanvasTest, WhileItsFramesAreHeldTheCanvasDrawsAndSwapsNothing)
{
   LoggingCtrl* x = control("X");
   canvas->setContent(x);
   // The counters run on across tests, so they are compared with their values just before the hold
   // and not with zero.
   const U32 swaps = Video::getSwapCount();
   const size_t drawBuffers = GLRecorder::callsTo("glDrawBuffer").size();
   gCanvasFramesHeld = true;
   canvas->renderFrame(false, true);
   canvas->repaint();
   // The flag is global, so it is lowered before the checks. The ordinary frame at the end then
   // shows that the hold alone had stopped the drawing.
   gCanvasFramesHeld = false;
   EXPECT_EQ(x->renders, 0u);
   EXPECT_EQ(Video::getSwapCount(), swaps);
   EXPECT_EQ(GLRecorder::callsTo("glDrawBuffer").size(), drawBuffers);
   canvas->renderFrame(false, true);
   EXPECT_EQ(x->renders, 1u);
}

TEST_F(GuiCanvasTest, TooltipsComeAfterTheHoverTimeAndAtOnceWhenMovingOn)
{
   LoggingCtrl* content = control("Content");
   makeProfile("TipProfile", "modal = true; fontType = \"none\";");
   LoggingCtrl* a = control("TipA", content, "TipProfile");
   a->mExtent = {100, 100};
   a->mTooltip = StringTable::insert("a tip");
   LoggingCtrl* b = control("TipB", content, "TipProfile");
   b->mPosition = {100, 0};
   b->mExtent = {100, 100};
   b->mTooltip = StringTable::insert("b tip");
   canvas->setContent(content);
   // A tooltip is recognised by its outline, a line loop with four corners. The recorder is
   // cleared before each checked frame, so the count covers that frame alone.
   auto tooltipBoxes = [] {
      size_t boxes = 0;
      for (const Primitive& p : recordedPrimitives(GL_LINE_LOOP))
         boxes += p.vertices.size() == 4;
      return boxes;
   };
   // At the clock's start (a test run's virtual clock) no tooltip has
   // disappeared a moment ago: the first waits its hover time.
   gFakeNow = 0;
   moveTo(50, 50);
   canvas->renderFrame(false, true); // records the hover control
   gFakeNow += 999;
   GLRecorder::clear();
   canvas->renderFrame(false, true);
   EXPECT_EQ(tooltipBoxes(), 0u) << "999 ms is not yet the hover time";
   // This brings the total to exactly 1000 ms since the hover was recorded, the first moment at
   // which the tooltip may show.
   gFakeNow += 1;
   GLRecorder::clear();
   canvas->renderFrame(false, true);
   EXPECT_EQ(tooltipBoxes(), 1u);
   moveTo(150, 50);
   gFakeNow += 10;
   GLRecorder::clear();
   canvas->renderFrame(false, true);
   EXPECT_EQ(tooltipBoxes(), 0u) << "the first frame on the neighbour records it";
   // Only 20 ms have passed since the last tooltip was drawn, far below the hover time, so the box
   // can only come from the rule for moving on to a neighbour.
   gFakeNow += 10;
   GLRecorder::clear();
   canvas->renderFrame(false, true);
   EXPECT_EQ(tooltipBoxes(), 1u) << "a tooltip shown a moment ago brings the next at once";
}

TEST_F(GuiCanvasTest, TheCursorIsDrawnClampedAndWithoutABitmapAsARedSquare)
{
   canvas->setContent(control("Content"));
   canvas->setCursor(nullptr);
   canvas->setCursorPos({-20, 700});
   GLRecorder::clear();
   canvas->renderFrame(false, true);
   const std::vector<Primitive> quads = recordedPrimitives(GL_QUADS);
   // The check has to stop the test here, as back() on an empty list is undefined. The cursor is
   // drawn after the controls, so it is the last quad.
   ASSERT_FALSE(quads.empty());
   EXPECT_EQ(quads.back().colors[0], (ColorI{255, 0, 0, 255}));
   EXPECT_EQ(quads.back().vertices[0].x, -20) << "the square is not clamped";

   const std::string path = testFolder() + "/arrow.png";
   guiTest::writeSkinPng(path, {{{14}, 14}}); // 16 x 16
   eval("new GuiCursor(Arrow) { bitmapName = \"" + path + "\"; hotSpot = \"4 2\"; }; Canvas.setCursor(Arrow);");
   GLRecorder::clear();
   canvas->renderFrame(false, true);
   const std::vector<Primitive> fans = recordedPrimitives(GL_TRIANGLE_FAN);
   ASSERT_FALSE(fans.empty());
   // Clamped to (0, 599), minus the hot spot at scale 1 (the GUI scale is 1 without a video mode).
   EXPECT_EQ(fans.back().vertices[3].x, -4);
   EXPECT_EQ(fans.back().vertices[3].y, 597);
   eval("Canvas.hideCursor();");
   GLRecorder::clear();
   canvas->renderFrame(false, true);
   EXPECT_TRUE(recordedPrimitives(GL_TRIANGLE_FAN).empty());
}
} // namespace
