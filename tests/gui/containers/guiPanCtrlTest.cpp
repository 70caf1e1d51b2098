// GuiPanCtrl: buttons and their limits, stepped and smooth repeats on the
// virtual clock, the wheel, hit-testing, scaling with the size, the
// button looks and the sound event of a press.
#include "audio/fmodManager.h"
#include "dgl/glRecorder.h"
#include "gui/containers/containersTestSupport.h"
#include "platform/platform.h"
#include "support/audioTestSupport.h"

namespace
{
using containersTest::ContainerTest;
using drawingTest::Primitive;
using drawingTest::recordedPrimitives;

// Button centres of a 200 x 200 pan control with the default border 20 and buttons 40 x 20.
const Point2F Up{100, 10}, Down{100, 190}, Left{10, 100}, Right{190, 100};

// Fixture for the pan control. A test builds one with pan(), moves it with press() or single mouse
// events, lets time pass with frameAfter() and then reads the control's fields. The border of 20
// leaves an interior of 160 x 160 that starts at 20, 20, and the expected positions build on those
// numbers.
class GuiPanCtrlTest : public ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      eval("GuiDefaultProfile.modal = true;");
   }
   /// A 200 x 200 pan control at the origin, with content of that size when given.
   GuiPanCtrl* pan(Point2F contentExtent = {0, 0})
   {
      GuiPanCtrl* p = makeControl<GuiPanCtrl>("Pan");
      p->mExtent = {200, 200};
      content->addObject(p);
      // The width alone decides whether a child is made, so the default extent of 0 gives a pan
      // control with nothing to scroll.
      if (contentExtent.x > 0)
      {
         add<GuiControl>({0, 0}, contentExtent, p);
         // This has to follow the child's arrival. The child was added at 0, 0, while the tests
         // start from a child at 20, 20 with the left and up limits already set.
         p->scroll(0, 0);
      }
      return p;
   }
   // A whole click with no frame between the two events, so no repeat can add to it. One press on
   // a free button therefore moves the content by a single step of 10 pixels.
   void press(GuiPanCtrl* p, Point2F point)
   {
      p->onMouseDown(at(point));
      p->onMouseUp(at(point));
   }
   // The clock moves before the frame runs, so preRender finds the given milliseconds already
   // elapsed.
   void frameAfter(GuiPanCtrl* p, U32 ms)
   {
      Platform::advanceTime(ms);
      p->preRender();
   }
};

TEST_F(GuiPanCtrlTest, ButtonsScrollTheContentBetweenItsEnds)
{
   GuiPanCtrl* p = pan({300, 250}); // the interior is 160 x 160
   GuiControl* child = p->childAt(0);
   EXPECT_EQ(child->getPosition(), (Point2F{20, 20}));
   EXPECT_TRUE(p->mAtLimit[GuiPanCtrl::ButtonLeft]);
   EXPECT_TRUE(p->mAtLimit[GuiPanCtrl::ButtonUp]);
   struct Row
   {
      Point2F button;
      U32 presses;
      Point2F scrolled;
      bool up, down, left, right;
   };
   // The rows share one control, so each starts where the last one ended. The furthest scroll is
   // the content less the interior: 300 - 160 = 140 across and 250 - 160 = 90 down. In the second
   // row 30 + 20 x 10 would be 230 and stops at 140, which sets the right limit.
   const Row rows[] = {
      {Right, 3, {30, 0}, true, false, false, false},
      {Right, 20, {140, 0}, true, false, false, true},
      {Down, 10, {140, 90}, false, true, false, true},
      {Left, 1, {130, 90}, false, true, false, false},
      {Left, 20, {0, 90}, false, true, true, false},
      {Up, 4, {0, 50}, false, false, true, false},
      {{100, 100}, 3, {0, 50}, false, false, true, false}, // the interior is no button
   };
   for (const Row& row : rows)
   {
      for (U32 i = 0; i < row.presses; ++i)
         press(p, row.button);
      EXPECT_EQ(p->mScrollPos, row.scrolled);
      // The child moves against the scroll, starting from the interior's corner: at a scroll of
      // 140, 90 it stands at -120, -70.
      EXPECT_EQ(child->getPosition(), (Point2F{20, 20} - row.scrolled));
      EXPECT_EQ(p->mAtLimit[GuiPanCtrl::ButtonUp], row.up);
      EXPECT_EQ(p->mAtLimit[GuiPanCtrl::ButtonDown], row.down);
      EXPECT_EQ(p->mAtLimit[GuiPanCtrl::ButtonLeft], row.left);
      EXPECT_EQ(p->mAtLimit[GuiPanCtrl::ButtonRight], row.right);
   }
}

TEST_F(GuiPanCtrlTest, ContentSmallerThanTheInteriorCannotScroll)
{
   // 100 is less than the interior's 160 on both axes, so the scroll range is empty and the start
   // is also the end. That is why opposite buttons are at their limits together.
   GuiPanCtrl* p = pan({100, 100});
   press(p, Right);
   press(p, Down);
   EXPECT_EQ(p->mScrollPos, (Point2F{0, 0}));
   for (bool limit : p->mAtLimit)
      EXPECT_TRUE(limit);
}

TEST_F(GuiPanCtrlTest, TheScrollDirectionLimitsButtonsAndWheel)
{
   GuiPanCtrl* p = pan({1000, 1000});
   p->mScrollDirection = PanHorizontal;
   press(p, Down);
   EXPECT_EQ(p->mScrollPos, (Point2F{0, 0})) << "no vertical buttons";
   // The wheel has no axis of its own. It moves along x while the direction is horizontal and
   // along y once it is vertical, and the x scroll of 10 gained here survives the change of
   // direction.
   EXPECT_TRUE(p->onMouseWheelDown(at({100, 100})));
   EXPECT_EQ(p->mScrollPos, (Point2F{10, 0}));
   p->mScrollDirection = PanVertical;
   EXPECT_TRUE(p->onMouseWheelDown(at({100, 100})));
   EXPECT_EQ(p->mScrollPos, (Point2F{10, 10}));
   EXPECT_TRUE(p->onMouseWheelUp(at({100, 100})));
   EXPECT_EQ(p->mScrollPos, (Point2F{10, 0}));
}

TEST_F(GuiPanCtrlTest, HoldingAButtonRepeatsAfterTheDelayInStepsOrSmoothly)
{
   struct Row
   {
      const char* what;
      bool smooth;
      F32 rate;
      std::vector<F32> afterEachFiftyMs; ///< scroll y after each 50 ms frame
   };
   // The press itself gives the first 10. Nine frames reach 450 ms and change nothing; the tenth
   // reaches the delay of 500 ms. In steps, 10 pixels then come every 100 ms, so every second
   // frame. Smoothly, the same speed is spread over the frames: 10 x 50 / 100 = 5 pixels per
   // frame.
   const Row rows[] = {
      {"steps", false, 100, {10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20, 30, 30, 40}},
      {"smooth", true, 100, {10, 10, 10, 10, 10, 10, 10, 10, 10, 15, 20, 25, 30, 35}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiPanCtrl* p = pan({1000, 1000});
      EXPECT_EQ(p->mLastTime, 0u);
      EXPECT_EQ(p->mRepeatRemaining, 0);
      p->mSmoothScrolling = row.smooth;
      p->mScrollRepeatRate = row.rate;
      frameAfter(p, 10); // the frame before the press
      // The pointer has to enter before the press, because a held button repeats only while the
      // pointer is inside the control.
      p->onMouseEnter(at(Down));
      p->onMouseDown(at(Down));
      EXPECT_EQ(p->mScrollPos.y, 10) << "one step at the press";
      for (size_t i = 0; i < row.afterEachFiftyMs.size(); ++i)
      {
         frameAfter(p, 50);
         EXPECT_NEAR(p->mScrollPos.y, row.afterEachFiftyMs[i], 1e-3) << "frame " << i + 1;
      }
      // The next row makes another control named Pan, so this one has to go first.
      p->deleteObject();
   }
}

TEST_F(GuiPanCtrlTest, RepeatingNeedsTheButtonAndThePointerInside)
{
   GuiPanCtrl* p = pan({1000, 1000});
   p->mScrollRepeatRate = 0;
   frameAfter(p, 10);
   p->onMouseEnter(at(Down));
   p->onMouseDown(at(Down));
   // 600 ms pass in a single frame and are beyond the repeat delay, yet they bring one step, from
   // 10 to 20.
   frameAfter(p, 600);
   EXPECT_EQ(p->mScrollPos.y, 20);
   EXPECT_EQ(p->mScrollRepeatRate, GuiPanCtrl::MinRepeatRate) << "a rate of 0 is raised on the first repeat";
   p->onMouseDragged(at({100, 100}));
   frameAfter(p, 1);
   EXPECT_EQ(p->mScrollPos.y, 20) << "dragged off the button";
   p->onMouseDragged(at(Down));
   // A single millisecond is enough here: coming back to the button resumes the repeat without a
   // new start delay.
   frameAfter(p, 1);
   EXPECT_EQ(p->mScrollPos.y, 30) << "back on it";
   // The button is still held. Leaving the control is enough to stop the repeat.
   p->onMouseLeave(at({300, 300}));
   frameAfter(p, 1);
   EXPECT_EQ(p->mScrollPos.y, 30) << "the pointer left the control";
}

TEST_F(GuiPanCtrlTest, TheBorderAndTheButtonsBelongToThePanControl)
{
   GuiPanCtrl* p = pan({1000, 1000});
   p->mButtonColor = {0, 0, 0, 0}; // not drawn, still hit
   // The interior spans 20 to 180 on both axes. So x 181 is border and hits the pan control, while
   // x 179 is content and hits the child. The points at 5, 50 and 50, 195 lie on the border away
   // from the buttons.
   const std::pair<Point2F, bool> rows[] = {
      {{100, 100}, false}, {Up, true}, {{5, 50}, true}, {{50, 195}, true}, {{181, 50}, true}, {{179, 50}, false},
   };
   for (const auto& [point, self] : rows)
      EXPECT_EQ(p->findHitControl(point), self ? static_cast<GuiControl*>(p) : p->childAt(0))
         << point.x << " " << point.y;
}

TEST_F(GuiPanCtrlTest, ResizingScalesEveryMetric)
{
   GuiPanCtrl* p = pan({1000, 1000});
   // Scrolled to 30 before the resize, so that the scroll position has something to scale.
   for (U32 i = 0; i < 3; ++i)
      press(p, Right);
   // The width doubles and the height stays, so x values double and y values keep: border 20 to
   // 40, scroll 30 to 60. The child then stands at 40 - 60 = -20, and the interior is 400 - 2 x 40
   // = 320 wide.
   p->resize({0, 0}, {400, 200});
   EXPECT_EQ(p->mBorder, (Point2F{40, 20}));
   EXPECT_EQ(p->mScrollSpeed, (Point2F{20, 10}));
   EXPECT_EQ(p->mButtonSize, (Point2F{80, 20}));
   EXPECT_EQ(p->mScrollPos, (Point2F{60, 0}));
   EXPECT_EQ(p->childAt(0)->getPosition(), (Point2F{-20, 20}));
   EXPECT_EQ(p->getInteriorExtent(), (Point2F{320, 160}));
}

TEST_F(GuiPanCtrlTest, ButtonsShowTheLookOfTheirState)
{
   const std::string image = testFolder() + "/button.png";
   guiTest::writeSkinPng(image, {{{14}, 14}});
   GuiPanCtrl* p = pan({100, 1000}); // cannot scroll sideways
   eval("Pan.buttonImage = \"" + image + "\"; Pan.buttonDisabledImage = \"" + image +
        "\"; Pan.buttonActiveImage = \"" + image + "\"; Pan.buttonDisabledColor = \"1 1 1 255\";"
        "Pan.buttonActiveColor = \"2 2 2 255\"; Pan.backgroundColor = \"0 0 0 0\";");
   p->mActive = true;
   // Renders once and returns the red value of each textured piece in drawing order. Red tells the
   // looks apart: 255 for normal, 1 for disabled and 2 for pressed. The clear transparent
   // background adds no piece of its own.
   auto looks = [&] {
      std::vector<U8> shades;
      GLRecorder::clear();
      p->onRender({0, 0}, {{0, 0}, {200, 200}});
      for (const Primitive& fan : recordedPrimitives(GL_TRIANGLE_FAN))
         shades.push_back(fan.colors[0].red);
      return shades;
   };
   EXPECT_EQ(looks(), (std::vector<U8>{255, 255, 255, 255})) << "normal, up down left right";
   p->mDynamicButtonState = true;
   // The content is 100 wide and cannot move sideways, and it still stands at its top, so down is
   // the one button left free.
   EXPECT_EQ(looks(), (std::vector<U8>{1, 255, 1, 1})) << "at their limits: up, left and right";
   p->onMouseEnter(at(Down));
   p->onMouseDown(at(Down));
   // The press scrolled the content by 10, which took it away from its top and freed the up
   // button.
   EXPECT_EQ(looks(), (std::vector<U8>{255, 2, 1, 1})) << "down pressed (and up free again)";
   p->onMouseUp(at(Down));
   EXPECT_EQ(looks(), (std::vector<U8>{255, 1, 1})) << "hovered without a hover image: not drawn";
   p->mActive = false;
   p->onMouseMove(at({100, 100}));
   EXPECT_EQ(looks(), (std::vector<U8>{1, 1, 1, 1})) << "inactive";
   // The recorder is cleared before a render and not after it, so it still holds the pieces of the
   // last looks() call.
   const std::vector<Primitive> fans = recordedPrimitives(GL_TRIANGLE_FAN);
   ASSERT_EQ(fans.size(), 4u);
   // The up button is centred on the top edge: (200 - 40) / 2 = 80.
   EXPECT_EQ(containersTest::fanRect(fans[0]), (RectF{{80, 0}, {40, 20}}));
}

TEST_F(GuiPanCtrlTest, APressOnAButtonPlaysTheScrollSound)
{
   const std::string project = std::string(testSupport::AudioSession::DemoProject) +
                               "event permanent/Global/agency_select_scroll category=agency_screen duration=0.2\n";
   testSupport::AudioSession audio(project);
   Con::evaluate("FMODInit();");
   ASSERT_TRUE(gFMODManager.isSetUp());
   audio.log().clear();
   struct Row
   {
      const char* what;
      bool withContent;
      Point2F point;
      size_t starts;
   };
   // The sound belongs to hitting a button and not to scrolling, so the pan control without
   // content plays it too.
   const Row rows[] = {
      {"a button", true, Right, 1},
      {"a button with nothing to scroll", false, Down, 1},
      {"the interior", true, {100, 100}, 0},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiPanCtrl* p = pan(row.withContent ? Point2F{1000, 1000} : Point2F{0, 0});
      // Cleared after the control is built, so the counts cover this press alone.
      audio.log().clear();
      p->onMouseDown(at(row.point));
      EXPECT_EQ(audio.log().count("Event::start"), row.starts) << audio.log().joined();
      if (row.starts)
         EXPECT_EQ(audio.log().count("EventSystem::getEvent(quorl_ep1/permanent/Global/agency_select_scroll"), 1u)
            << audio.log().joined();
      p->deleteObject();
   }
}
} // namespace
