// GuiScrollCtrl: layout of bars and content, scrolling and its limits,
// thumbs, dragging, auto-repeat on the virtual clock, the wheel, keys and
// the skin (a full 37-piece skin and a 20-piece one that lacks the bars).
#include <algorithm>

#include "dgl/glRecorder.h"
#include "gui/containers/containersTestSupport.h"
#include "platform/platform.h"

namespace
{
using containersTest::ContainerTest;
using containersTest::drawnPieces;
using drawingTest::recordedPrimitives;
using guiTest::SkinBand;

/// The full skin: vertical parts 14 wide (arrows 12 high, thumb caps 4),
/// horizontal parts 14 high (arrows 12 wide), the corner 14 x 14.
const std::vector<SkinBand> FullSkin = {
   {{14, 14, 14, 14, 14, 14}, 12}, // 0-5 up and down arrows
   {{14, 14}, 4},                  // 6, 7 top caps
   {{14, 14, 14, 14}, 6},          // 8 (unused), 9, 10 middles, 11 (unused)
   {{14, 14, 14}, 4},              // 12, 13 bottom caps, 14 (unused)
   {{14, 14, 14}, 6},              // 15-17 track
   {{12, 12, 12, 12, 12, 12}, 14}, // 18-23 left and right arrows
   {{4, 4, 4}, 14},                // 24, 25 left caps, 26 (unused)
   {{6, 6, 6}, 14},                // 27, 28 middles, 29 (unused)
   {{4, 4, 4}, 14},                // 30, 31 right caps, 32 (unused)
   {{6, 6, 6}, 14},                // 33-35 track
   {{14}, 14},                     // 36 corner
};
/// A tab book's skin: 20 pieces, too few for the bars.
const std::vector<SkinBand> ShortSkin = {{{8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, 8}, {{8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, 8}};

// Fixture for the scroll control. A test builds a 200 x 200 control named S with scroller(),
// drives it with script, mouse, keys or frameAfter(), and reads the result from the scroll
// position, the child's position or $scrolled. The profile's border of 1 leaves 198 for the
// content, or 182 beside a bar of the default thickness 16.
class GuiScrollCtrlTest : public ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      eval("GuiDefaultProfile.modal = true;");
      // The control calls scrolledTo when it scrolls. This version keeps the last report as one
      // string, x and y with a space between, so a test can compare it as text.
      eval("function GuiScrollCtrl::scrolledTo(%this, %x, %y) { $scrolled = %x SPC %y; }");
      // Emptied for each test, so an empty string means that no scroll has been reported yet.
      Con::setVariable("$scrolled", "");
   }

   /// A 200 x 200 scroll control with the bar modes and a child at the content origin.
   GuiScrollCtrl* scroller(S32 hMode, S32 vMode, Point2F child, GuiControlProfile* profile = nullptr,
                           GuiControl* parent = nullptr)
   {
      GuiScrollCtrl* scroll = makeControl<GuiScrollCtrl>("S");
      // The bar modes, the profile and the child are in place before the control joins its parent,
      // so its first layout already works with them.
      scroll->mForceHScrollBar = hMode;
      scroll->mForceVScrollBar = vMode;
      if (profile)
         scroll->setControlProfile(profile);
      // The child starts at 1, 1, just inside the border, which is where a scroll of 0 puts it.
      makeControl<GuiControl>("Child", scroll)->resize({1, 1}, child);
      (parent ? parent : content)->addObject(scroll);
      return scroll;
   }
   // Looks the control up by name, so frameAfter() needs no argument. It gives null when no
   // control named S exists, and a test may keep only one at a time.
   GuiScrollCtrl* findScroll()
   {
      GuiScrollCtrl* scroll = nullptr;
      Sim::findObject("S", scroll);
      return scroll;
   }
   /// Frames after ms more milliseconds of game time.
   void frameAfter(U32 ms)
   {
      // Time moves first, so the frame sees these milliseconds as elapsed.
      Platform::advanceTime(ms);
      findScroll()->preRender();
   }
};

// ---- layout -----------------------------------------------------------------------------------

TEST_F(GuiScrollCtrlTest, BarsAppearWhenTheChildNeedsThemAndTakeTheirThicknessFromTheContent)
{
   struct Row
   {
      const char* what;
      S32 hMode, vMode;
      Point2F child;
      bool hShown, vShown, hEnabled, vEnabled;
      Point2F contentExtent;
   };
   // In the third row a width of 199 exceeds 198, so the horizontal bar appears and leaves a
   // height of 182. That is now less than the child's 190, so the vertical bar follows and takes
   // 16 of the width too. The last row shows that enabled and shown are separate: the child is too
   // large on both axes, but both bars are switched off.
   const Row rows[] = {
      {"a short child needs no bar", ScrollBarAlwaysOff, ScrollBarDynamic, {100, 100}, false, false, false, false,
       {198, 198}},
      {"a tall child shows the vertical bar", ScrollBarAlwaysOff, ScrollBarDynamic, {100, 400}, false, true, false,
       true, {182, 198}},
      {"the horizontal bar makes a slightly lower child too high", ScrollBarDynamic, ScrollBarDynamic, {199, 190},
       true, true, true, true, {182, 182}},
      {"bars always on show disabled", ScrollBarAlwaysOn, ScrollBarAlwaysOn, {50, 50}, true, true, false, false,
       {182, 182}},
      {"bars always off never show", ScrollBarAlwaysOff, ScrollBarAlwaysOff, {400, 400}, false, false, true, true,
       {198, 198}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiScrollCtrl* scroll = scroller(row.hMode, row.vMode, row.child);
      EXPECT_EQ(scroll->mHBarShown, row.hShown);
      EXPECT_EQ(scroll->mVBarShown, row.vShown);
      EXPECT_EQ(scroll->mHBarEnabled, row.hEnabled);
      EXPECT_EQ(scroll->mVBarEnabled, row.vEnabled);
      EXPECT_EQ(scroll->getContentExtent(), row.contentExtent);
      EXPECT_EQ(scroll->mContent.point, (Point2F{1, 1})) << "inside the profile's 1-pixel border";
      scroll->deleteObject();
   }
}

TEST_F(GuiScrollCtrlTest, AChildOutsideTheContentIsPulledBackAndTheScrollFollowsIt)
{
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 400});
   GuiControl* child = scroll->childAt(0);
   struct Row
   {
      Point2F placed;
      Point2F kept;
      F32 scrollY;
   };
   // The scroll is the content start less the child's position: 1 - (-100) = 101. The largest
   // scroll is 400 - 198 = 202, so the lowest position the child may keep is 1 - 202 = -201.
   const Row rows[] = {
      {{30, 40}, {1, 1}, 0},        // right of and below the content start
      {{1, -100}, {1, -100}, 101},  // scrolled part of the way
      {{1, -300}, {1, -201}, 202},  // past the end: the gap at the bottom closes
   };
   for (const Row& row : rows)
   {
      child->setPosition(row.placed);
      // The child is moved directly, behind the scroll control's back, and the layout then
      // corrects its position and takes the scroll from it.
      scroll->computeLayout();
      EXPECT_EQ(child->getPosition(), row.kept);
      EXPECT_EQ(scroll->getScrollPosition().y, row.scrollY);
   }
}

// ---- scrolling ----------------------------------------------------------------------------------

TEST_F(GuiScrollCtrlTest, ScriptScrollingIsLimitedToTheChildAndReportsScrolledTo)
{
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 400}); // 202 hidden
   struct Row
   {
      const char* script;
      const char* scrolled;
      F32 childY;
   };
   // The child stands at 1 less the scroll, so a scroll of 100 puts it at -99. An x of 50 is
   // reported as 0 because the child is 100 wide and fits into the 182 beside the bar.
   const Row rows[] = {
      {"S.setScrollPosition(0, 100);", "0 100", -99},
      {"S.setScrollPosition(-5, -5);", "0 0", 1},
      {"S.setScrollPosition(50, 1000);", "0 202", -201},
      {"S.scrollToTop();", "0 0", 1},
      {"S.scrollToBottom();", "0 202", -201},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.script);
      eval(row.script);
      EXPECT_EQ(Con::getVariable("$scrolled"), std::string(row.scrolled));
      EXPECT_EQ(scroll->childAt(0)->getPosition().y, row.childY);
   }
   // The rows ran on one control, and the last of them left it at the bottom.
   EXPECT_EQ(eval("return S.getScrollPositionY();"), "202");
   EXPECT_EQ(eval("return S.getScrollPositionX();"), "0");
}

TEST_F(GuiScrollCtrlTest, AScriptScrollsToTheBottomOfATallChild)
{
   // The whole setup runs in script. The content is 170 - 2 = 168 high, so 400 - 168 = 232 is
   // hidden. This scrolledTo replaces the fixture's version and echoes its values, so the result
   // is read from the console.
   eval("new GuiControl(Root) { extent = \"800 600\"; };"
        "new GuiScrollCtrl(Scroller) { extent = \"200 170\"; hScrollBar = \"alwaysOff\"; vScrollBar = \"dynamic\";"
        "   new GuiControl() { position = \"0 0\"; extent = \"180 400\"; }; };"
        "Root.addGuiControl(Scroller); Canvas.setContent(Root);"
        "function GuiScrollCtrl::scrolledTo(%this, %x, %y) { echo(\"scrolledTo \" @ %x @ \" \" @ %y); }"
        "Scroller.scrollToBottom(); echo(Scroller.getScrollPositionY());");
   EXPECT_TRUE(console.mentions("scrolledTo 0 232")) << console.joined();
   EXPECT_TRUE(console.mentions("232")) << console.joined();
}

TEST_F(GuiScrollCtrlTest, ScrollRectVisibleMovesTheLeastDistanceAndShowsTheTopOfTallRectangles)
{
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 1000}); // content 198 high
   struct Row
   {
      const char* what;
      S32 from;
      RectF rect;
      const char* scrolled; ///< "" when nothing scrolls
      F32 limitedHeight;
   };
   // Coming from above, the scroll stops once the bottom edge shows: 300 + 20 - 198 = 122. A
   // rectangle 500 high cannot fit, so it is cut to 198 and its top at 300 is used. Coming from
   // below, a scroll of 400 goes back to the top edge at 100.
   const Row rows[] = {
      {"already visible", 0, {{0, 50}, {10, 20}}, "", 20},
      {"below: its bottom edge comes to the bottom", 0, {{0, 300}, {10, 20}}, "0 122", 20},
      {"taller than the content: its top comes to the top", 0, {{0, 300}, {10, 500}}, "0 300", 198},
      {"above: its top edge comes to the top", 400, {{0, 100}, {10, 20}}, "0 100", 20},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      scroll->scrollTo(0, row.from);
      // scrollTo() has just reported a scroll of its own, so the variable is emptied to show what
      // scrollRectVisible() does.
      Con::setVariable("$scrolled", "");
      // A copy, because the call changes the rectangle it is given and the row is constant.
      RectF rect = row.rect;
      scroll->scrollRectVisible(rect);
      EXPECT_EQ(Con::getVariable("$scrolled"), std::string(row.scrolled));
      EXPECT_EQ(rect.extent.y, row.limitedHeight) << "the caller's rectangle is limited";
   }
}

TEST_F(GuiScrollCtrlTest, WithoutChildrenNothingScrolls)
{
   GuiScrollCtrl* scroll = add<GuiScrollCtrl>({0, 0}, {200, 200}, nullptr, "S");
   scroll->scrollTo(10, 10);
   scroll->scrollByRegion(RegionDownPage);
   EXPECT_EQ(Con::getVariable("$scrolled"), std::string(""));
   EXPECT_EQ(scroll->getContentExtent(), (Point2F{198, 198})) << "shown bars take no room without a child";
   // The track starts at x 200 - 1 - 16 = 183 and below the border and an arrow of 16, at y 17.
   // Its length of 149 leaves room for the lower arrow and the horizontal bar.
   EXPECT_EQ(scroll->mVTrackRect, (RectF{{183, 17}, {16, 149}}));
}

// ---- thumbs and dragging ----------------------------------------------------------------------------

TEST_F(GuiScrollCtrlTest, ThumbsAreSizedByTheVisiblePartAndPlacedByTheScroll)
{
   // The vertical track runs from y 17, 166 long; the content is 198 high.
   struct Row
   {
      F32 childHeight;
      S32 scrollY;
      bool constant;
      S32 size, position;
   };
   // The thumb takes the visible share of the track: 166 x 198 / 396 = 83. At the largest scroll,
   // 198, it stands at 17 + 166 - 83 = 100. A child 3960 high would give about 8, so the minimum
   // of 16 applies; 1881 is half of the hidden 3762, so the position is 17 + (166 - 16) / 2 = 92.
   const Row rows[] = {
      {396, 0, false, 83, 17},
      {396, 198, false, 83, 100},
      {3960, 1881, false, 16, 92}, // the minimum size, half-way down the rest of the track
      {396, 0, true, 16, 17},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.childHeight);
      // Built by hand instead of with scroller(), so that the constant thumb setting is in place
      // before the first layout.
      GuiScrollCtrl* scroll = makeControl<GuiScrollCtrl>("S");
      scroll->mForceHScrollBar = ScrollBarAlwaysOff;
      scroll->mForceVScrollBar = ScrollBarDynamic;
      scroll->mUseConstantHeightThumb = row.constant;
      makeControl<GuiControl>(nullptr, scroll)->resize({1, 1}, {100, row.childHeight});
      content->addObject(scroll);
      scroll->scrollTo(0, row.scrollY);
      EXPECT_EQ(scroll->mVThumbSize, row.size);
      EXPECT_EQ(scroll->mVThumbPos, row.position);
      scroll->deleteObject();
   }
}

TEST_F(GuiScrollCtrlTest, PointsOnTheBarsHitTheirRegions)
{
   // The child is too large on both axes, so both bars show and meet in a corner that belongs to
   // neither. The vertical thumb covers roughly 182 / 396 of the track and ends near y 85, which
   // leaves y 150 to the page region below it.
   GuiScrollCtrl* scroll = scroller(ScrollBarDynamic, ScrollBarDynamic, {400, 396});
   // Vertical track x 183..198, y 17..; horizontal bar y 182..197; thumbs at their starts.
   const std::pair<Point2F, S32> rows[] = {
      {{190, 5}, RegionUpArrow},      {{190, 170}, RegionDownArrow}, {{190, 20}, RegionVertThumb},
      {{190, 150}, RegionDownPage},   {{5, 190}, RegionLeftArrow},   {{170, 190}, RegionRightArrow},
      {{20, 190}, RegionHorizThumb},  {{150, 190}, RegionRightPage}, {{50, 50}, RegionNone},
      {{190, 190}, RegionNone}, // the corner
   };
   for (const auto& [point, region] : rows)
      EXPECT_EQ(scroll->findHitRegion(point), region) << point.x << " " << point.y;
   // Near the far end both thumbs have moved away from their starts, so the points that hit a
   // thumb before now lie on the track in front of it.
   scroll->scrollTo(200, 180);
   EXPECT_EQ(scroll->findHitRegion({190, 20}), RegionUpPage) << "above the moved thumb";
   EXPECT_EQ(scroll->findHitRegion({20, 190}), RegionLeftPage);
   EXPECT_EQ(scroll->findHitControl({190, 50}), scroll) << "the bar belongs to the scroll control";
   EXPECT_EQ(scroll->findHitControl({50, 50}), scroll->childAt(0));
}

TEST_F(GuiScrollCtrlTest, DraggingTheThumbFollowsThePointerWithinTheTolerance)
{
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 396}); // thumb 17..100
   // The press is 10 pixels below the thumb's top, and the drag keeps that distance.
   scroll->onMouseDown(at({189, 27}));
   ASSERT_EQ(scroll->mHitRegion, RegionVertThumb);
   // The mouse is locked to the control, so drags keep arriving when the pointer is far outside
   // the bar.
   EXPECT_EQ(canvas->getMouseLockedControl(), scroll);
   struct Row
   {
      Point2F pointer;
      const char* scrolled;
   };
   // The thumb's top is the pointer less 10. At y 68 it has moved 58 - 17 = 41 pixels, and 41 x
   // 198 / 83 is 97 without its fraction. Beyond 130 pixels from the track the scroll returns to
   // 0, but the drag goes on, as the next row shows. The last row is 131 below the track's last
   // pixel, y 182.
   const Row rows[] = {
      {{189, 68}, "0 97"},   // 41 of the 83 free pixels
      {{189, 110}, "0 198"}, // the thumb at the end of the track
      {{52, 68}, "0 0"},     // 131 left of the track: back to where the drag began
      {{53, 68}, "0 97"},    // 130 left: still dragging
      {{189, 17 + 166 - 1 + 131}, "0 0"},
   };
   for (const Row& row : rows)
   {
      scroll->onMouseDragged(at(row.pointer));
      EXPECT_EQ(Con::getVariable("$scrolled"), std::string(row.scrolled)) << row.pointer.x << " " << row.pointer.y;
   }
   scroll->onMouseUp(at({189, 68}));
   EXPECT_EQ(scroll->mHitRegion, RegionNone);
   EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);
}

TEST_F(GuiScrollCtrlTest, EveryPressDragAndReleaseRedrawsTheControl)
{
   // Each changes how a bar looks (a part shown pressed or not) even where nothing scrolls.
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 396}); // thumb 17..100
   const RectF whole{scroll->getScreenPosition(), scroll->getExtent()};
   // The steps depend on their order: two full gestures, each with a press, a drag and a release,
   // sent through pointers to the handlers so that one loop can check them all.
   const struct
   {
      const char* what;
      void (GuiScrollCtrl::*handler)(const GuiEvent&);
      Point2F pointer;
   } steps[] = {
      {"press on the thumb", &GuiScrollCtrl::onMouseDown, {189, 27}},
      {"the thumb held still", &GuiScrollCtrl::onMouseDragged, {189, 27}},
      {"release", &GuiScrollCtrl::onMouseUp, {189, 27}},
      {"press on the down arrow", &GuiScrollCtrl::onMouseDown, {190, 190}},
      {"off the arrow", &GuiScrollCtrl::onMouseDragged, {50, 50}},
      {"release off the arrow", &GuiScrollCtrl::onMouseUp, {50, 50}},
   };
   for (const auto& step : steps)
   {
      // Emptied before each step, so a mark left by the step before cannot satisfy the check.
      canvas->marked.clear();
      (scroll->*step.handler)(at(step.pointer));
      // Compares with the control's full screen rectangle, so marking just the pressed part would
      // not be enough.
      EXPECT_NE(std::find(canvas->marked.begin(), canvas->marked.end(), whole), canvas->marked.end()) << step.what;
   }
}

TEST_F(GuiScrollCtrlTest, AThumbThatFillsItsTrackCannotBeDragged)
{
   GuiScrollCtrl* scroll = makeControl<GuiScrollCtrl>("S");
   scroll->mForceHScrollBar = ScrollBarAlwaysOff;
   scroll->mForceVScrollBar = ScrollBarDynamic;
   makeControl<GuiControl>(nullptr, scroll)->resize({1, 1}, {20, 1000});
   content->addObject(scroll);
   // The content is 48 high and the two arrows take 32 of it, which leaves a track of 16.
   scroll->resize({0, 0}, {100, 50}); // the track is 16 long, as long as the smallest thumb
   ASSERT_EQ(scroll->mVTrackRect.extent.y, 16);
   ASSERT_EQ(scroll->mVThumbSize, 16);
   scroll->onMouseDown(at({90, 20}));
   ASSERT_EQ(scroll->mHitRegion, RegionVertThumb);
   // No pixel of the track is free: 16 - 16 = 0. Turning pointer movement into a share of the free
   // track would divide by zero, so the drag has to leave the scroll at 0.
   scroll->onMouseDragged(at({90, 30}));
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
}

// ---- repeat, wheel, keys --------------------------------------------------------------------------

TEST_F(GuiScrollCtrlTest, HoldingAnArrowRepeatsAfterHalfASecondThenEveryTwentyMilliseconds)
{
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 10000});
   scroll->onMouseDown(at({190, 190})); // the down arrow: one 30-pixel row at once
   EXPECT_EQ(scroll->getScrollPosition().y, 30);
   // The first repeat waits for the half second and one more interval: at 520 ms nothing has
   // moved, at 521 ms the second row comes. After that a step needs more than 20 ms since the last
   // one, so 20 is too short and 21 is enough, whether it passes as 20 + 1 or 5 + 16.
   const std::pair<U32, F32> frames[] = {{400, 30}, {120, 30}, {1, 60}, {20, 60}, {1, 90}, {5, 90}, {16, 120}};
   for (const auto& [ms, y] : frames)
   {
      frameAfter(ms);
      EXPECT_EQ(scroll->getScrollPosition().y, y) << "after " << ms;
   }
   scroll->onMouseDragged(at({50, 50}));
   frameAfter(100);
   EXPECT_EQ(scroll->getScrollPosition().y, 120) << "off the arrow it rests";
   // More than 20 ms have passed since the last step while the pointer was away, so one
   // millisecond back on the arrow is enough and the half second is not waited for again.
   scroll->onMouseDragged(at({190, 190}));
   frameAfter(1);
   EXPECT_EQ(scroll->getScrollPosition().y, 150) << "back on it the repeat resumes";
   scroll->onMouseUp(at({190, 190}));
   frameAfter(100);
   EXPECT_EQ(scroll->getScrollPosition().y, 150);
}

TEST_F(GuiScrollCtrlTest, HoldingTheTrackPagesEveryTwoHundredMilliseconds)
{
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 10000});
   // A page is the visible height less one row, so one row stays in view: 198 - 30 = 168.
   scroll->onMouseDown(at({190, 150})); // below the thumb: a page of 198 - 30
   EXPECT_EQ(scroll->getScrollPosition().y, 168);
   // The same rule as for the arrows with an interval of 200: nothing at 700 ms, a page at 701 ms,
   // and the next one after a further 201 ms.
   const std::pair<U32, F32> frames[] = {{600, 168}, {100, 168}, {1, 336}, {200, 336}, {1, 504}};
   for (const auto& [ms, y] : frames)
   {
      frameAfter(ms);
      EXPECT_EQ(scroll->getScrollPosition().y, y) << "after " << ms;
   }
}

/// Counts the wheel events that reach it.
class WheelParent : public GuiControl
{
   typedef GuiControl Parent;

public:
   S32 ups = 0, downs = 0;
   // The comma operator counts the event and then returns true, so the parent takes whatever
   // reaches it.
   bool onMouseWheelUp(const GuiEvent&) override { return ++ups, true; }
   bool onMouseWheelDown(const GuiEvent&) override { return ++downs, true; }
   DECLARE_CONOBJECT(WheelParent);
};
// Registers the class with the console system, which pairs with the declaration inside the class.
IMPLEMENT_CONOBJECT(WheelParent);

TEST_F(GuiScrollCtrlTest, TheWheelScrollsRowsOrPagesAndPassesToTheParentAtTheEnd)
{
   WheelParent* parent = add<WheelParent>({0, 0}, {400, 400});
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 400}, nullptr, parent); // 202 hidden
   struct Row
   {
      bool up;
      U8 modifier;
      F32 y;
      S32 parentUps, parentDowns;
   };
   // Rows build on each other. A plain turn moves 30 and a modified one a page of 168, so 30
   // becomes 198, and 202 goes back to 34 with 0x08. A turn that is cut short at an end, such as
   // 198 to 202 or 4 to 0, still counts as the control's own. Only a turn that finds it already at
   // the end goes to the parent.
   const Row rows[] = {
      {false, 0, 30, 0, 0},
      {false, GuiKeys::CtrlMask & 0x04, 198, 0, 0}, // left Ctrl: a page of 168
      {false, 0, 202, 0, 0},
      {false, 0, 202, 0, 1}, // at the end
      {true, 0x08, 34, 0, 1},
      {true, 0, 4, 0, 1},
      {true, 0, 0, 0, 1},
      {true, 0, 0, 1, 1},
   };
   for (const Row& row : rows)
   {
      const GuiEvent event = at({50, 50}, 0, row.modifier);
      EXPECT_TRUE(row.up ? scroll->onMouseWheelUp(event) : scroll->onMouseWheelDown(event));
      EXPECT_EQ(scroll->getScrollPosition().y, row.y);
      EXPECT_EQ(parent->ups, row.parentUps);
      EXPECT_EQ(parent->downs, row.parentDowns);
   }
   // A hidden control answers false even though its parent would have returned true.
   scroll->setVisible(false);
   EXPECT_FALSE(scroll->onMouseWheelDown(at({50, 50}))) << "hidden, the wheel is not taken";
}

TEST_F(GuiScrollCtrlTest, ArrowAndPageKeysScrollWhenTheControlRespondsFirst)
{
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 1000});
   struct Row
   {
      U8 key;
      bool handled;
      F32 y;
   };
   // Keys 11 and 12 move a page of 168, so 100 becomes 268 or stops at 0; 16 and 18 move a row of
   // 30. Keys 17 and 15 are taken although nothing moves, since the child is narrower than the
   // content. Key 20 is left for others.
   const Row rows[] = {{11, true, 268}, {12, true, 0}, {16, true, 70}, {18, true, 130}, {17, true, 100},
                       {15, true, 100}, {20, false, 100}};
   for (const Row& row : rows)
   {
      // Starts at 100, away from both ends, so a move in either direction can be seen.
      scroll->scrollTo(0, 100);
      GuiEvent event;
      event.keyCode = row.key;
      EXPECT_EQ(scroll->onKeyDown(event), row.handled) << S32(row.key);
      EXPECT_EQ(scroll->getScrollPosition().y, row.y) << S32(row.key);
   }
   // With this off, even key 18, which scrolled above, is refused and the scroll stays.
   scroll->mWillFirstRespond = false;
   GuiEvent down;
   down.keyCode = 18;
   EXPECT_FALSE(scroll->onKeyDown(down));
   EXPECT_EQ(scroll->getScrollPosition().y, 100);
}

// ---- skins ------------------------------------------------------------------------------------

TEST_F(GuiScrollCtrlTest, TheFullSkinSizesTheBarsAndDrawsOnlyThePressedTrackHighlighted)
{
   GuiControlProfile* skin = skinnedProfile("ScrollSkin", FullSkin);
   // The piece numbers expected below hold only if the image was split into exactly these 37
   // parts.
   ASSERT_EQ(skin->mBitmapArrayRects.size(), 37u);
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 396}, skin);
   // The sizes come from the skin: the vertical parts are 14 wide and the arrows 12 high, and the
   // smallest thumb is its two caps, 4 + 4 = 8. The track follows from them: x 200 - 1 - 14 = 185,
   // y 1 + 12 = 13, length 198 - 2 x 12 = 174.
   EXPECT_EQ(scroll->mScrollBarThickness, 14);
   EXPECT_EQ(scroll->mScrollBarArrowBtnLength, 12);
   EXPECT_EQ(scroll->mMinThumbSize, 8);
   EXPECT_EQ(scroll->mVTrackRect, (RectF{{185, 13}, {14, 174}}));
   struct Row
   {
      const char* what;
      S32 from;
      Point2F press;
      std::vector<S32> pieces;
   };
   // The pieces come in the order up arrow, track above the thumb, top cap, middle, bottom cap,
   // track below, down arrow. A press swaps in the highlighted piece for the part it hit: 16 for
   // one side of the track, 7, 10 and 13 for the thumb, 1 for the up arrow. The other side of the
   // track keeps 15.
   const Row rows[] = {
      {"below the thumb", 0, {190, 180}, {0, 15, 6, 9, 12, 16, 3}},
      {"above the thumb", 198, {190, 20}, {0, 16, 6, 9, 12, 15, 3}},
      {"on the thumb", 99, {190, 60}, {0, 15, 7, 10, 13, 15, 3}},
      {"on the up arrow", 99, {190, 5}, {1, 15, 6, 9, 12, 15, 3}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      // The press may scroll, so each row first goes back to its own start, which puts the thumb
      // where the press expects it.
      scroll->scrollTo(0, row.from);
      scroll->onMouseDown(at(row.press));
      GLRecorder::clear();
      scroll->onRender({0, 0}, {{0, 0}, {200, 200}});
      EXPECT_EQ(drawnPieces(skin), row.pieces);
      // Released so that the next row does not begin with a part still pressed.
      scroll->onMouseUp(at(row.press));
   }
   scroll->deleteObject();

   // The child is smaller than the content, so both bars are shown disabled. No thumb piece is
   // drawn: two arrows and a track for each bar, then the corner.
   GuiScrollCtrl* both = scroller(ScrollBarAlwaysOn, ScrollBarAlwaysOn, {50, 50}, skin);
   GLRecorder::clear();
   both->onRender({0, 0}, {{0, 0}, {200, 200}});
   EXPECT_EQ(drawnPieces(skin), (std::vector<S32>{2, 17, 5, 20, 35, 23, 36})) << "disabled bars and the corner";
}

TEST_F(GuiScrollCtrlTest, ASkinWithoutTheBarPiecesDrawsPlainBars)
{
   // The bars use pieces up to number 36 and this skin has 20, so neither their sizes nor their
   // images can come from it.
   GuiControlProfile* skin = skinnedProfile("TabSkin", ShortSkin);
   ASSERT_EQ(skin->mBitmapArrayRects.size(), 20u);
   GuiScrollCtrl* scroll = scroller(ScrollBarAlwaysOff, ScrollBarDynamic, {100, 396}, skin);
   EXPECT_EQ(scroll->mScrollBarThickness, 16) << "the sizes stay at their defaults";
   EXPECT_EQ(scroll->mMinThumbSize, 16);
   GLRecorder::clear();
   scroll->onRender({0, 0}, {{0, 0}, {200, 200}});
   EXPECT_TRUE(recordedPrimitives(GL_TRIANGLE_FAN).empty()) << "no bitmap pieces";
   // The plain look has no separate caps or track halves, so one quad for each part gives four.
   EXPECT_EQ(recordedPrimitives(GL_QUADS).size(), 4u) << "two arrows, the track and the thumb";
}
} // namespace
