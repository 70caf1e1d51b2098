// GuiWindowCtrl: wake and skin, button placement, the state transitions and
// the minimised row, dragging and resizing, the close command, cursors,
// Tab inside a window and Control+Tab between windows.
#include "gui/containers/containersTestSupport.h"
#include "platform/platformInput.h"

namespace
{

// SetUp makes a skin with enough pieces for a window to wake and a profile for controls that take
// the focus. window() then builds a 300 by 200 window at (100, 100) by script, and the rectangles
// expected in the tests are worked out from those numbers and the 800 by 600 content.
class GuiWindowTest : public containersTest::ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      // 23 pieces is the smallest skin a window accepts; the test with 22 shows the wake failing.
      skinProfile("WindowProfile", 23);
      makeProfile("FocusProfile", "modal = true; tab = true; canKeyFocus = true;");
      // Clears what the setup may have printed, so that printed() holds only lines from the test
      // itself.
      console.clear();
   }

   GuiControlProfile* skinProfile(const char* name, U32 pieces, const std::string& more = "")
   {
      // The image is written to disk before the profile that names it is made. The extra fields
      // come last in the profile's script, and the profile is returned so that a test can watch
      // its use count.
      const std::string path = testFolder() + "/" + name + ".png";
      guiTest::writeSkinPng(path, containersTest::windowSkin(pieces));
      return makeProfile(name, "bitmap = \"" + path + "\"; modal = true; textOffset = \"4 2\";" + more);
   }

   /// A window in the content with the given fields.
   GuiWindowCtrl* window(const char* name, const std::string& fields = "")
   {
      // Adding the window to the awake content wakes it, and a window that fails to wake is
      // deleted. The lookup by name comes after that.
      eval(std::string("new GuiWindowCtrl(") + name + ") { Profile = WindowProfile; Position = \"100 100\"; "
           "Extent = \"300 200\"; " + fields + "}; Content.addGuiControl(" + name + ");");
      GuiWindowCtrl* w = nullptr;
      Sim::findObject(name, w);
      return w;
   }

   // The button rectangle is relative to the window. The click point is worked out before the
   // click is sent, so it does not matter that the click itself may move the button the reference
   // points to.
   static void press(GuiWindowCtrl* w, const RectF& button) { clickAt(w, button.point + Point2F{1, 1}); }
};

TEST_F(GuiWindowTest, ANewWindowHasItsDefaultsAndTheSkinFixesItsZones)
{
   // Never added to a parent or woken, so these values come from the constructor alone.
   GuiWindowCtrl fresh;
   EXPECT_EQ(fresh.getExtent(), (Point2F{100, 200}));
   EXPECT_TRUE(fresh.mActive && fresh.mCanClose && fresh.mCanMinimize && fresh.mCanMaximize);
   EXPECT_TRUE(fresh.mResizeWidth && fresh.mResizeHeight && fresh.mCanMove);
   EXPECT_EQ(fresh.mMinSize, (Point2F{50, 50}));

   GuiWindowCtrl* w = window("W", "text = \"Hello\";");
   ASSERT_NE(w, nullptr);
   EXPECT_TRUE(w->isAwake());
   // The title bar is 4 pixels higher than the skin's piece 0: 16 + 4 = 20. Minimised windows take
   // this height as well.
   EXPECT_EQ(w->mTitleHeight, 20) << "piece 0 is 16 high";
   EXPECT_EQ(w->mRightResizeWidth, 10);
   EXPECT_EQ(w->mBottomResizeHeight, 10);
   EXPECT_EQ(eval("return W.text;"), "Hello");
}

TEST_F(GuiWindowTest, ASkinOfFewerThanTwentyThreePiecesFailsTheWake)
{
   GuiControlProfile* shortSkin = skinProfile("ShortSkin", 22);
   // Taken before the window exists, so the comparison at the end shows whether the failed wake
   // left a use behind.
   const U32 usesBefore = shortSkin->getRefCount();
   eval("new GuiWindowCtrl(Broken) { Profile = ShortSkin; }; Content.addGuiControl(Broken);");
   EXPECT_FALSE(Sim::findObject("Broken")) << "a control that fails to wake is deleted";
   EXPECT_TRUE(console.mentions("failed onWake for obj: Broken")) << console.joined();
   EXPECT_EQ(shortSkin->getRefCount(), usesBefore) << "the failed wake gives its profile use back";
}

TEST_F(GuiWindowTest, ButtonsSitByTheProfilesJustification)
{
   struct Row
   {
      const char* justify;
      // Left edge of each button. For "left" they run inwards from the right side: 300 - 4 - 16 =
      // 280, then 18 less each time (16 wide plus the gap of 2), giving 262 and 244. For "right"
      // and "center" they start at 4 and the order changes: minimise follows at 22 and maximise at
      // 40.
      F32 close, maximize, minimize;
   };
   // 300 wide, buttons 16 wide, 2 apart, textOffset (4, 2).
   const Row rows[] = {
      {"left", 280, 262, 244},
      {"right", 4, 40, 22},
      {"center", 4, 40, 22},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.justify);
      // The profile is changed before the window is built, so the window is laid out with the new
      // justification from its first wake.
      eval(std::string("WindowProfile.justify = \"") + row.justify + "\";");
      GuiWindowCtrl* w = window("W");
      EXPECT_EQ(w->mCloseButton, (RectF{{row.close, 2}, {16, 16}}));
      EXPECT_EQ(w->mMaximizeButton, (RectF{{row.maximize, 2}, {16, 16}}));
      EXPECT_EQ(w->mMinimizeButton, (RectF{{row.minimize, 2}, {16, 16}}));
      w->deleteObject();
   }
}

TEST_F(GuiWindowTest, TitleBarClicksMoveBetweenTheStates)
{
   enum Button
   {
      Max,
      Min
   };
   struct Row
   {
      const char* name;
      std::vector<Button> clicks;
      bool minimized, maximized;
      RectF bounds;
   };
   const RectF normal{{100, 100}, {300, 200}};
   const RectF full{{0, 0}, {800, 600}};
   // The first slot of the bottom row: 100 pixels of room less a gap of 2 gives the width 98, and
   // the height is that of the title bar.
   const RectF slot0{{2, 576}, {98, 20}};
   // Restoring goes back to the normal bounds whatever came between. A window maximised and then
   // minimised does not return to full size, and one minimised and then maximised does not return
   // to its slot.
   const Row rows[] = {
      {"maximise", {Max}, false, true, full},
      {"maximise, restore", {Max, Max}, false, false, normal},
      {"minimise", {Min}, true, false, slot0},
      {"minimise, restore", {Min, Min}, false, false, normal},
      {"maximise, minimise", {Max, Min}, true, false, slot0},
      {"maximise, minimise, restore", {Max, Min, Min}, false, false, normal},
      {"minimise, maximise", {Min, Max}, false, true, full},
      {"minimise, maximise, restore", {Min, Max, Max}, false, false, normal},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      GuiWindowCtrl* w = window("W");
      // The button rectangle is read anew for each click, because the previous click has resized
      // the window and with it moved the buttons.
      for (Button b : row.clicks)
         press(w, b == Max ? w->mMaximizeButton : w->mMinimizeButton);
      EXPECT_EQ(w->mMinimized, row.minimized);
      EXPECT_EQ(w->mMaximized, row.maximized);
      EXPECT_EQ(w->getBounds(), row.bounds);
      w->deleteObject();
   }
}

TEST_F(GuiWindowTest, MinimisedWindowsFillTheBottomRowThenTheRowsAbove)
{
   std::vector<GuiWindowCtrl*> windows;
   for (int i = 0; i < 9; ++i)
      windows.push_back(window(("W" + std::to_string(i)).c_str()));
   // All nine windows exist before the first is minimised, and they are minimised in creation
   // order, so window i is expected in slot i. Slot 8 no longer fits the row and starts the next
   // one at x = 2, 22 pixels higher: 576 - 22 = 554.
   for (GuiWindowCtrl* w : windows)
      press(w, w->mMinimizeButton);
   // Eight 100-pixel slots per row in 800 pixels; the title zone is 20 high.
   const Point2F expected[] = {{2, 576},   {102, 576}, {202, 576}, {302, 576}, {402, 576},
                               {502, 576}, {602, 576}, {702, 576}, {2, 554}};
   for (int i = 0; i < 9; ++i)
   {
      EXPECT_EQ(windows[size_t(i)]->getPosition(), expected[i]) << i;
      EXPECT_EQ(windows[size_t(i)]->getExtent(), (Point2F{98, 20})) << i;
      EXPECT_EQ(windows[size_t(i)]->mMinimizedSlot, i);
   }

   // The first window gives its slot back and takes it again; a hidden one frees its slot.
   press(windows[0], windows[0]->mMinimizeButton);
   EXPECT_EQ(windows[0]->getBounds(), (RectF{{100, 100}, {300, 200}}));
   press(windows[0], windows[0]->mMinimizeButton);
   EXPECT_EQ(windows[0]->mMinimizedSlot, 0);
   // Slots 0 and 2 to 8 are still held by visible windows, so the late one gets the lowest free
   // number, 1, rather than 9.
   windows[1]->setVisible(false);
   GuiWindowCtrl* late = window("Late");
   press(late, late->mMinimizeButton);
   EXPECT_EQ(late->mMinimizedSlot, 1);

   // Children of a minimised window can be neither hit nor drawn; its restore
   // is pulled into a parent that shrank meanwhile.
   EXPECT_EQ(late->findHitControl({50, 10}), late);
   // The extent is written directly, so the windows are not told of the change. On restore x = 100
   // would put the right edge at 400, so the window is pulled to 0; vertically 100 + 200 = 300
   // just fits and y stays.
   content->mExtent = {300, 300};
   press(late, late->mMinimizeButton);
   EXPECT_EQ(late->getBounds(), (RectF{{0, 100}, {300, 200}}));
}

TEST_F(GuiWindowTest, MinimisingInASmallParentDoesNothing)
{
   // One pixel less than the 100 a slot needs, with plenty of height, so only the width can stop
   // the minimising.
   content->mExtent = {99, 600};
   GuiWindowCtrl* w = window("W");
   press(w, w->mMinimizeButton);
   EXPECT_FALSE(w->mMinimized);
   // Now the width is ample and the height is one short of the 20 + 3 = 23 required.
   content->mExtent = {800, 22};
   press(w, w->mMinimizeButton);
   EXPECT_FALSE(w->mMinimized) << "the parent must be titleHeight + 3 high";
}

TEST_F(GuiWindowTest, DragsMoveAndResizeWithinTheParent)
{
   struct Row
   {
      const char* name;
      std::string fields;
      // With a 300 by 200 window and resize zones of 10 pixels, x = 295 grabs the right edge, y =
      // 195 the bottom and both together the corner. A y of 5 is in the title bar, which is 20
      // high.
      Point2F grab; ///< window-local
      Point2F delta;
      RectF bounds;
   };
   // A move is held inside the parent, so the largest x is 800 - 300 = 500. A resize is limited by
   // the parent's size alone: the width stops at 800 even though the window starts at x = 100.
   // Inwards it stops at minSize, 50 by default and 80 by 60 in the corner row.
   const Row rows[] = {
      {"move", "", {150, 5}, {50, 30}, {{150, 130}, {300, 200}}},
      {"move past the right edge", "", {150, 5}, {1000, 0}, {{500, 100}, {300, 200}}},
      {"move past the top left", "", {150, 5}, {-1000, -1000}, {{0, 0}, {300, 200}}},
      {"no move when canMove is off", "canMove = false;", {150, 5}, {50, 30}, {{100, 100}, {300, 200}}},
      {"right edge inward stops at minSize", "", {295, 100}, {-1000, 0}, {{100, 100}, {50, 200}}},
      {"right edge outward stops at the parent's width", "", {295, 100}, {1000, 0}, {{100, 100}, {800, 200}}},
      {"bottom edge", "", {150, 195}, {0, 40}, {{100, 100}, {300, 240}}},
      {"bottom edge outward", "", {150, 195}, {0, 1000}, {{100, 100}, {300, 600}}},
      {"corner", "minSize = \"80 60\";", {295, 195}, {-1000, -1000}, {{100, 100}, {80, 60}}},
      {"no width change when resizeWidth is off", "resizeWidth = false;", {295, 100}, {40, 0},
       {{100, 100}, {300, 200}}},
      {"the right zone of the title bar moves", "", {298, 5}, {10, 10}, {{110, 110}, {300, 200}}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      GuiWindowCtrl* w = window("W", row.fields);
      // Converted once, before the drag. The window moves while it is dragged, so converting the
      // local point again later would give a different place.
      const Point2F down = w->localToGlobalCoord(row.grab);
      w->onMouseDown(at(down));
      w->onMouseDragged(at(down + row.delta));
      w->onMouseUp(at(down + row.delta));
      EXPECT_EQ(w->getBounds(), row.bounds);
      // Releasing the button has to end the drag completely, with no pending move or resize and
      // the mouse lock given up.
      EXPECT_FALSE(w->mMovePending || w->mResizingWidth || w->mResizingHeight);
      EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);
      w->deleteObject();
   }
}

TEST_F(GuiWindowTest, TheCloseButtonRunsTheCommandOnlyWhenReleasedOnIt)
{
   // The quotes are escaped twice, once for C++ and once for the script string, so the command
   // that runs is an echo that prints "closing W".
   GuiWindowCtrl* w = window("W", "closeCommand = \"echo(\\\"closing \\\" @ W.getName());\";");
   const Point2F on = w->localToGlobalCoord(w->mCloseButton.point + Point2F{2, 2});
   w->onMouseDown(at(on));
   EXPECT_TRUE(w->mClosePressed);
   EXPECT_EQ(canvas->getMouseLockedControl(), w);
   // The button is 16 pixels high, so 40 further down is clearly off it. The release there must
   // not run the command although the press began on the button.
   w->onMouseDragged(at(on + Point2F{0, 40}));
   w->onMouseUp(at(on + Point2F{0, 40}));
   EXPECT_TRUE(printed().empty()) << console.joined();
   w->onMouseDown(at(on));
   w->onMouseUp(at(on));
   EXPECT_EQ(printed(), std::vector<std::string>{"closing W"});

   console.clear();
   // The point computed earlier is still right, since nothing has moved the window.
   eval("W.canClose = false;");
   w->onMouseDown(at(on));
   w->onMouseUp(at(on));
   EXPECT_TRUE(printed().empty()) << "a disabled close button does nothing";
}

TEST_F(GuiWindowTest, InjectedEventsDragTheWindowThroughTheCanvas)
{
   eval("new GuiCursor(DefaultCursor) {}; Canvas.setCursor(DefaultCursor);");
   GuiWindowCtrl* w = window("W", "closeCommand = \"echo(\\\"closed\\\");\";");
   // These two helpers feed raw events to the canvas, so the canvas itself has to find the window
   // and pass the events on, unlike the tests that call the window's handlers directly.
   auto moveTo = [&](S32 x, S32 y) {
      MouseMoveEvent event;
      event.xPos = x;
      event.yPos = y;
      canvas->processMouseMoveEvent(&event);
   };
   auto button = [&](U8 action) {
      InputEvent event = InputEvent::make(MouseDeviceType, 0, ObjectButton, KEY_BUTTON0, action, 1, 0);
      canvas->processInputEvent(&event);
   };
   // This is (150, 5) inside the window, on the title bar. The drag ends at (320, 185), a total of
   // (70, 80), so the window goes from (100, 100) to (170, 180); the stop halfway must not be
   // counted twice.
   moveTo(250, 105);
   button(ActionMake);
   moveTo(300, 155);
   moveTo(320, 185);
   button(ActionBreak);
   // The position is echoed before the close button is pressed, so one expected list checks both
   // the drag and the order of the two lines.
   eval("echo(W.getPosition());");
   // Worked out after the drag, because the button has moved with the window.
   const Point2F close = w->localToGlobalCoord(w->mCloseButton.point + Point2F{1, 1});
   moveTo(S32(close.x), S32(close.y));
   button(ActionMake);
   button(ActionBreak);
   EXPECT_EQ(printed(), (std::vector<std::string>{"170 180", "closed"}));
}

TEST_F(GuiWindowTest, TheCursorShowsTheResizeZones)
{
   GuiWindowCtrl* w = window("W");
   GuiCursor marker;
   // A recognisable non-null start value. It tells a cursor that was left alone from one that was
   // set to null.
   GuiCursor* keep = &marker;
   GuiCursor* cursor = keep;
   bool shown = false;
   w->getCursor(cursor, shown, at(w->localToGlobalCoord({295, 100})));
   EXPECT_EQ(cursor, keep) << "without the five cursors the cursor is left alone";
   EXPECT_TRUE(shown);

   // The cursors are created only now, because the check above needs them to be absent. All five
   // must exist before the window picks any, even though no row expects NESWCursor.
   eval("new GuiCursor(DefaultCursor) {}; new GuiCursor(LeftRightCursor) {}; new GuiCursor(UpDownCursor) {};"
        "new GuiCursor(NWSECursor) {}; new GuiCursor(NESWCursor) {};");
   struct Row
   {
      Point2F local;
      const char* cursor;
   };
   // At (295, 5) the resize cursor shows although a press in the title bar's right zone moves the
   // window. In the middle of the window the cursor is set to null, not left as it was.
   const Row rows[] = {
      {{295, 100}, "LeftRightCursor"}, {{150, 195}, "UpDownCursor"}, {{295, 195}, "NWSECursor"},
      {{295, 5}, "LeftRightCursor"},   {{150, 100}, nullptr},
   };
   for (const Row& row : rows)
   {
      // Put back for each row, so that a result cannot be left over from the row before.
      cursor = keep;
      w->getCursor(cursor, shown, at(w->localToGlobalCoord(row.local)));
      EXPECT_EQ(cursor, row.cursor ? Sim::findObject(row.cursor) : nullptr)
         << row.local.x << "," << row.local.y;
   }
}

TEST_F(GuiWindowTest, TabStaysInsideAWindowAndControlTabCyclesTheWindows)
{
   std::vector<GuiWindowCtrl*> windows;
   for (const char* name : {"A", "B", "C"})
   {
      // Each window gets two focusable controls named after it, such as A1 and A2. That is the
      // smallest set in which going forward, going back and wrapping round can be told apart from
      // staying put.
      eval(std::string("new GuiWindowCtrl(") + name + ") { Profile = WindowProfile; Extent = \"300 200\";"
           "new GuiControl(" + name + "1) { Profile = FocusProfile; Position = \"10 30\"; Active = true; };"
           "new GuiControl(" + name + "2) { Profile = FocusProfile; Position = \"10 100\"; Active = true; }; };"
           "Content.addGuiControl(" + name + ");");
      GuiWindowCtrl* w = nullptr;
      Sim::findObject(name, w);
      windows.push_back(w);
   }
   // The order numbers follow the order in which the windows were added, and Control+Tab goes
   // through the windows by them.
   EXPECT_EQ(windows[0]->mWindowOrder, 0);
   EXPECT_EQ(windows[1]->mWindowOrder, 1);
   EXPECT_EQ(windows[2]->mWindowOrder, 2);

   GuiControl* a1 = dynamic_cast<GuiControl*>(Sim::findObject("A1"));
   GuiControl* a2 = dynamic_cast<GuiControl*>(Sim::findObject("A2"));
   GuiControl* b1 = dynamic_cast<GuiControl*>(Sim::findObject("B1"));
   EXPECT_EQ(windows[0]->findNextTabable(a1), a2);
   EXPECT_EQ(windows[0]->findNextTabable(a2), a1) << "wraps inside the window";
   EXPECT_EQ(windows[0]->findPrevTabable(a1), a2);
   EXPECT_EQ(windows[0]->findNextTabable(b1), nullptr) << "not this window's focus";

   const GuiEvent ctrlTab = key(GuiKeys::Tab, 0x04);
   struct Step
   {
      int from, to;
   };
   // The last step goes from the highest order back to the first. The steps build on each other,
   // as each starts from the window the step before has just brought to the front.
   const Step steps[] = {{0, 1}, {1, 2}, {2, 0}};
   for (const Step& step : steps)
   {
      // A true result means the window has used the key. The focus must then lie somewhere inside
      // the target window, whichever of its controls has it.
      EXPECT_TRUE(windows[size_t(step.from)]->onKeyDown(ctrlTab)) << step.from;
      EXPECT_EQ(content->last(), windows[size_t(step.to)]) << "selected windows come to the front";
      EXPECT_TRUE(windows[size_t(step.to)]->isDescendant(canvas->mFirstResponder)) << step.to;
   }
   EXPECT_FALSE(windows[0]->onKeyDown(key(GuiKeys::Tab))) << "plain Tab is not the window's";

   // With the other two gone there is nothing to cycle to, so the window returns false and leaves
   // the key to others.
   windows[1]->deleteObject();
   windows[2]->deleteObject();
   EXPECT_FALSE(windows[0]->onKeyDown(ctrlTab)) << "a lone window passes the key on";
}

TEST_F(GuiWindowTest, AClickBringsTheWindowForwardAndFocusesWhatLastHadTheFocus)
{
   eval("new GuiWindowCtrl(A) { Profile = WindowProfile; Extent = \"300 200\";"
        "new GuiControl(A1) { Profile = FocusProfile; Position = \"10 30\"; Active = true; };"
        "new GuiControl(A2) { Profile = FocusProfile; Position = \"10 100\"; Active = true; }; };"
        "Content.addGuiControl(A);");
   // Added after A, so B is the front window until the click; without it the check of the order
   // would hold from the start.
   GuiWindowCtrl* other = window("B");
   GuiWindowCtrl* w = nullptr;
   Sim::findObject("A", w);
   GuiControl* a2 = dynamic_cast<GuiControl*>(Sim::findObject("A2"));
   // Stands in for an earlier focus. The second control is chosen so that the result differs from
   // simply focusing the first one.
   w->mFirstResponder = a2;
   // A point on the title bar, above both controls, so the focus cannot come from clicking one of
   // them.
   clickAt(w, {150, 5});
   EXPECT_EQ(content->last(), w);
   EXPECT_EQ(canvas->mFirstResponder.getObject(), a2);
   EXPECT_NE(content->last(), other);
}
} // namespace
