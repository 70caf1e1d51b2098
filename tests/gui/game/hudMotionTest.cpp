// The HUD's moving containers on the frame clock: the slide-in control's
// nine directions, zero-time slides and its refusals; the drift; the unveil
// and the wipe; the splat; the scaling control and the scaling and pulsing
// buttons and container.
#include <cmath>

#include "gui/containers/containersTestSupport.h"
#include "gui/game/guiDriftCtrl.h"
#include "gui/game/guiPulsingCtrl.h"
#include "gui/game/guiPulsingScalingBitmapButtonCtrl.h"
#include "gui/game/guiScalingCtrl.h"
#include "gui/game/guiSlideInCtrl.h"
#include "gui/game/guiSplatCtrl.h"
#include "gui/game/guiUnveilChildCtrl.h"
#include "platform/platform.h"

namespace
{
using containersTest::ContainerTest;

class HudMotionTest : public ContainerTest
{
protected:
   /// A slide-in control 100 x 50 at home (150, 120) on a 400 x 300 frame; its
   /// slides end in "$slides" ("1" for in, "0" for out).
   GuiSlideInCtrl* slider()
   {
      // The frame sits at (10, 10) and not at the origin, so a position worked out on the screen
      // instead of inside the parent would show up in the checks.
      GuiControl* frame = add({10, 10}, {400, 300});
      GuiSlideInCtrl* control = add<GuiSlideInCtrl>({150, 120}, {100, 50}, frame, "Slider");
      // The callback appends its argument, so the string keeps both the order and the number of
      // finished slides: "10" is one slide in followed by one slide out. Tests that reuse the
      // control empty it between rows.
      eval("$slides = \"\"; function Slider::onDoneSlide(%this, %in) { $slides = $slides @ %in; }");
      return control;
   }
};

TEST_F(HudMotionTest, ASlideStartsAtItsEdgeAndEndsAtHomeInEveryDirection)
{
   GuiSlideInCtrl* control = slider();
   struct Row
   {
      // A plain number rather than the enum, so that the last row can pass 42; an unknown
      // direction behaves like FromLeft.
      S32 from;
      // In radians, and telling only for FromManual: 0 is the right edge, pi the left, pi / 2 the
      // top and -pi / 2 the bottom. The other coordinate is then 0, not that of the home position.
      F32 angle;
      Point2F edge;
   };
   // The parent is 400 x 300, the control 100 x 50 at home (150, 120).
   const Row rows[] = {
      {GuiSlideInCtrl::FromTop, 0, {150, -50}},          {GuiSlideInCtrl::FromLeft, 0, {-100, 120}},
      {GuiSlideInCtrl::FromRight, 0, {400, 120}},        {GuiSlideInCtrl::FromBottom, 0, {150, 300}},
      {GuiSlideInCtrl::FromTopLeft, 0, {-100, -50}},     {GuiSlideInCtrl::FromTopRight, 0, {400, -50}},
      {GuiSlideInCtrl::FromBottomLeft, 0, {-100, 300}},  {GuiSlideInCtrl::FromBottomRight, 0, {400, 300}},
      {GuiSlideInCtrl::FromManual, 0, {400, 0}},         {GuiSlideInCtrl::FromManual, F32(M_PI), {-100, 0}},
      {GuiSlideInCtrl::FromManual, F32(M_PI / 2), {0, -50}}, {GuiSlideInCtrl::FromManual, F32(-M_PI / 2), {0, 300}},
      {42, 0, {-100, 120}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(testing::Message() << row.from << " at " << row.angle);
      eval("$slides = \"\";");
      control->mManualStartAngle = row.angle;
      // The direction has to be set before slideIn, since a running slide refuses a new one. The
      // outside places follow from the sizes: a control coming from the top or left starts at
      // minus its own height or width, -50 or -100, one from the right or bottom at the parent's
      // size, 400 or 300.
      control->setSlideFrom(row.from);
      control->slideIn(1000);
      EXPECT_TRUE(control->isSlidIn()) << "in from the start";
      // Near rather than equal, because a float pi makes the manual angle's sine and cosine miss
      // zero by a little.
      EXPECT_NEAR(control->getPosition().x, row.edge.x, 0.01f);
      EXPECT_NEAR(control->getPosition().y, row.edge.y, 0.01f);
      // Two steps of 0.5 s add up to exactly the 1000 ms asked for, so arriving must not need a
      // frame beyond the end.
      control->advanceTime(0.5f);
      control->advanceTime(0.5f);
      EXPECT_EQ(control->getPosition(), (Point2F{150, 120}));
      control->slideOut(1000);
      control->advanceTime(0.5f);
      EXPECT_TRUE(control->isVisible()) << "visible on its way out";
      // This step overshoots, 1.1 s of 1 s. A control that is out is hidden and put back at home,
      // not left beyond the edge, so the next slide has its home position to work from.
      control->advanceTime(0.6f);
      EXPECT_FALSE(control->isVisible()) << "hidden when out";
      EXPECT_EQ(control->getPosition(), (Point2F{150, 120})) << "waiting at home";
      // One report for each slide: neither the steps in between nor the hiding adds another.
      EXPECT_EQ(eval("return $slides;"), "10");
   }
}

TEST_F(HudMotionTest, ASlideFromTheLeftStepsInWholePixelsFromHome)
{
   GuiSlideInCtrl* control = slider();
   control->slideIn(1000);
   F32 last = control->getPosition().x;
   // 33 frames of 0.031 s make 1.023 s, so the last frame is the first one past the second. The
   // way from -100 to 150 is 250 pixels, 7.75 a frame on average, which is why whole positions do
   // not come about by themselves.
   for (int frame = 0; frame < 33; ++frame)
   {
      control->advanceTime(0.031f);
      const F32 x = control->getPosition().x;
      EXPECT_EQ(x, std::trunc(x)) << frame;
      // Cutting off fractions must not make the control step back; standing still for a frame is
      // allowed.
      EXPECT_GE(x, last) << frame;
      last = x;
   }
   EXPECT_EQ(last, 150);
   EXPECT_EQ(eval("return $slides;"), "1");
}

TEST_F(HudMotionTest, ASlideOfNoTimeArrivesAtOnce)
{
   GuiSlideInCtrl* control = slider();
   struct Row
   {
      F32 ms;
      const char* slides;
   };
   // NaN has its own row because comparisons with it are false: a test like "ms <= 0" alone would
   // let it through as a real duration.
   for (const Row& row : {Row{0, "10"}, Row{-250, "10"}, Row{F32(NAN), "10"}})
   {
      SCOPED_TRACE(row.ms);
      eval("$slides = \"\";");
      control->slideIn(row.ms);
      // No advanceTime comes between the calls, so the arrival, the hiding and the callback all
      // have to happen inside slideIn and slideOut themselves.
      EXPECT_FALSE(control->isSliding());
      EXPECT_TRUE(control->isVisible());
      EXPECT_EQ(control->getPosition(), (Point2F{150, 120}));
      control->slideOut(row.ms);
      EXPECT_FALSE(control->isVisible());
      EXPECT_EQ(control->getPosition(), (Point2F{150, 120}));
      EXPECT_EQ(eval("return $slides;"), row.slides);
   }
}

TEST_F(HudMotionTest, SlidesThatMakeNoSenseAreIgnoredAndTheDirectionHoldsWhileSliding)
{
   GuiSlideInCtrl* control = slider();
   control->slideOut(100);
   EXPECT_FALSE(control->isSliding()) << "already out";
   control->slideIn(1000);
   // Neither this call nor the slideOut after it is queued: the "1" read after the abort shows
   // that only the first slide reported.
   control->slideIn(1000);
   control->slideOut(1000);
   EXPECT_TRUE(control->isSlidIn()) << "a slide runs: both ignored";
   // Emptied so that the message looked for below can only come from this setSlideFrom.
   console.clear();
   eval("Slider.setSlideFrom(\"top\");");
   EXPECT_EQ(control->getSlideFrom(), GuiSlideInCtrl::FromLeft);
   EXPECT_TRUE(console.mentions("Can not set the slide from direction while transitioning."));
   control->pause();
   // Five seconds would end the 1000 ms slide several times over if the pause did not hold it.
   control->advanceTime(5);
   EXPECT_TRUE(control->isSliding()) << "paused";
   control->unpause();
   // Aborting counts as finishing: the control goes to its home and onDoneSlide is called as for a
   // slide that ran to its end.
   eval("Slider.abortSlide();");
   EXPECT_FALSE(control->isSliding());
   EXPECT_EQ(control->getPosition(), (Point2F{150, 120}));
   EXPECT_EQ(eval("return $slides;"), "1");
   // A move while idle makes a new home.
   control->setPosition({20, 30});
   EXPECT_EQ(control->mHomePosition, (Point2F{20, 30}));

   struct Row
   {
      const char* keyword;
      S32 from;
   };
   // Keywords match in any case, and an empty or unknown one means left, 1. The directions are
   // written as numbers on purpose, so reordering the enum's values fails here.
   const Row rows[] = {{"TOP", 0},      {"Right", 2},   {"bottom", 3}, {"topleft", 4},   {"TopRight", 5},
                       {"bottomLeft", 6}, {"BOTTOMRIGHT", 7}, {"manual", 8}, {"left", 1}, {"", 1}, {"sideways", 1}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.keyword);
      EXPECT_EQ(GuiSlideInCtrl::slideFromKeyword(row.keyword), row.from);
   }
   // Read back as text, the field gives the keyword and not the number.
   EXPECT_EQ(eval("Slider.slideInFrom = \"BottomRight\"; return Slider.slideInFrom;"), "BottomRight");
}

TEST_F(HudMotionTest, ADriftMovesInWholePixelsFromWhereItFirstShowed)
{
   GuiDriftCtrl* drift = add<GuiDriftCtrl>({50, 40}, {20, 20}, nullptr, "Drift");
   eval("Drift.setDriftVector(\"10 5\");");
   drift->setVisible(false);
   // Time spent hidden is not counted, otherwise the drift would jump by 30 pixels when it first
   // shows.
   drift->advanceTime(3);
   EXPECT_EQ(drift->mDriftElapsed, 0) << "hidden: no drift";
   drift->setVisible(true);
   struct Row
   {
      F32 step;
      Point2F at;
   };
   // The place comes from the total time and loses its fraction only at the end: after 0.15 s it
   // is 50 + 1.5 and 40 + 0.75, so (51, 40); after 0.25 s 52.5 and 41.25, so (52, 41). Adding up
   // steps already cut to whole pixels would fall behind.
   const Row rows[] = {{0.15f, {51, 40}}, {0.1f, {52, 41}}, {0.75f, {60, 45}}, {1.0f, {70, 50}}};
   for (const Row& row : rows)
   {
      drift->advanceTime(row.step);
      EXPECT_EQ(drift->getPosition(), row.at) << drift->mDriftElapsed;
   }
   // A new vector applies as if from the start; a missing component stays.
   eval("Drift.setDriftVector(\"-10\");");
   // A step of no time is enough to place the control anew: two seconds have passed, so x is 50 -
   // 20 = 30, while y keeps its 5 a second and stays at 50.
   drift->advanceTime(0);
   EXPECT_EQ(drift->getPosition(), (Point2F{30, 50}));
}

TEST_F(HudMotionTest, AWipeEndsAtItsScaleCentredOnTheNaturalBounds)
{
   struct Row
   {
      F32 scale;
      F32 wipeTime;
      S32 framesToEnd;
      RectF end;
   };
   // Natural bounds (100, 100) 200 x 100; frames of 0.1 s.
   const Row rows[] = {
      {2, 1, 6, {{0, 50}, {400, 200}}},
      {1, 1, 1, {{100, 100}, {200, 100}}},
      {0.5f, 1, 1, {{150, 125}, {100, 50}}},
      {0.5f, 0.01f, 1, {{150, 125}, {100, 50}}},
      {2, 0, 0, {{0, 50}, {400, 200}}},
      {2, -1, 0, {{0, 50}, {400, 200}}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(testing::Message() << row.scale << " over " << row.wipeTime);
      GuiUnveilChildCtrl* wipe = add<GuiUnveilChildCtrl>({100, 100}, {200, 100});
      wipe->advanceTime(0.1f);
      wipe->mWipeScale = row.scale;
      wipe->mWipeTime = row.wipeTime;
      wipe->doWipe();
      S32 frames = 0;
      // The limit of 50 turns a wipe that does not end into a wrong frame count instead of a
      // hanging test. The centre (200, 150) is kept: at scale 2 the 400 x 200 box starts at (0,
      // 50). Scales of 1 and below are done in one frame, and a time of zero or less within
      // doWipe, before any frame.
      while (wipe->isWiping() && frames < 50)
      {
         wipe->advanceTime(0.1f);
         ++frames;
      }
      EXPECT_EQ(frames, row.framesToEnd);
      EXPECT_TRUE(wipe->mWipeDone);
      EXPECT_EQ(wipe->getPosition(), row.end.point);
      EXPECT_EQ(wipe->getExtent(), row.end.extent);
      // Checked for the rows without a wipe time above all, where dividing by the time would leave
      // infinities behind.
      for (F32 v : wipe->mWipeVelocity)
         EXPECT_TRUE(std::isfinite(v));
      wipe->advanceTime(0.1f);
      EXPECT_EQ(wipe->getExtent(), row.end.extent) << "held until reset";
      wipe->resetAfterWipe();
      EXPECT_EQ(wipe->getExtent(), (Point2F{200, 100}));
      wipe->deleteObject();
   }
}

TEST_F(HudMotionTest, AnUnveilGrowsTheWidthOverItsTimeWhileTheChildrenStay)
{
   GuiUnveilChildCtrl* unveil = add<GuiUnveilChildCtrl>({20, 30}, {200, 40}, nullptr, "Unveil");
   GuiControl* child = add({0, 0}, {200, 40}, unveil);
   // A stretching child would normally follow its parent's width, so it is the one to show that
   // veiling does not squeeze it to nothing.
   child->mHorizSizing = SizingStretch;
   unveil->advanceTime(0.1f);
   eval("Unveil.prepareToUnveil();");
   EXPECT_EQ(unveil->getExtent(), (Point2F{0, 40}));
   EXPECT_EQ(child->getExtent(), (Point2F{200, 40})) << "the children keep their bounds";
   // A wipe and an unveil both drive the extent, so doWipe is refused from prepareToUnveil until
   // the unveil has ended.
   unveil->doWipe();
   EXPECT_FALSE(unveil->isWiping()) << "no wipe while veiled";
   unveil->advanceTime(1);
   EXPECT_EQ(unveil->getExtent().x, 0) << "waiting for unveil";
   eval("Unveil.unveil();");
   // The width grows evenly over one second by default: 0.25 s of 200 pixels is 50, 0.75 s is 150,
   // and the step to 1.25 s stops at 200.
   unveil->advanceTime(0.25f);
   EXPECT_EQ(unveil->getExtent().x, 50);
   unveil->doWipe();
   EXPECT_FALSE(unveil->isWiping()) << "no wipe while unveiling";
   unveil->advanceTime(0.5f);
   EXPECT_EQ(unveil->getExtent().x, 150);
   unveil->advanceTime(0.5f);
   EXPECT_FALSE(unveil->isUnveiling());
   EXPECT_EQ(unveil->getExtent(), (Point2F{200, 40}));
   // An idle change of size is unveiled to next time; no time at all unveils at once.
   unveil->setExtent({300, 40});
   // This idle frame has to come before prepareToUnveil, which sets the width to 0: it is where
   // the control can take note of the new 300.
   unveil->advanceTime(0.1f);
   for (F32 time : {0.0f, -2.0f})
   {
      unveil->mTimeToUnveil = time;
      unveil->prepareToUnveil();
      unveil->unveil();
      unveil->advanceTime(0);
      EXPECT_FALSE(unveil->isUnveiling()) << time;
      EXPECT_EQ(unveil->getExtent(), (Point2F{300, 40})) << time;
   }
}

TEST_F(HudMotionTest, ASplatStartsScaledAboutItsCentreAndEasesBack)
{
   GuiSplatCtrl* splat = add<GuiSplatCtrl>({200, 100}, {100, 50}, nullptr, "Splat");
   splat->advanceTime(0.01f);
   splat->mScaleFactor = 2;
   eval("Splat.splat();");
   // The centre (250, 125) is what stays put: twice the size is 200 x 100, which puts the corner
   // at 250 - 100 and 125 - 50.
   EXPECT_EQ(splat->getPosition(), (Point2F{150, 75}));
   EXPECT_EQ(splat->getExtent(), (Point2F{200, 100}));
   EXPECT_TRUE(splat->isSplatting());
   splat->advanceTime(0.25f);
   EXPECT_EQ(splat->getExtent(), (Point2F{150, 75})) << "half-way at a quarter second";
   EXPECT_EQ(splat->getPosition(), (Point2F{175, 87.5f}));
   splat->advanceTime(0.3f);
   EXPECT_FALSE(splat->isSplatting());
   EXPECT_EQ(splat->getPosition(), (Point2F{200, 100}));
   EXPECT_EQ(splat->getExtent(), (Point2F{100, 50}));

   struct Row
   {
      F32 factor;
      F32 time;
      Point2F start;
      S32 frames;
   };
   // Frames of 0.1 s from the natural 100 x 50.
   const Row rows[] = {{1, 1, {100, 50}, 1}, {0.5f, 0.25f, {50, 25}, 3}, {3, 1, {300, 150}, 7}, {2, 0, {200, 100}, 1},
                       {2, -1, {200, 100}, 1}, {0, 1, {0, 0}, 1}};
   // The frame counts agree with a speed of the starting size per time to splat. Factor 3 has to
   // go from 300 to 100 at 300 a second, 0.67 s or 7 frames; factor 0.5 from 50 to 100 at 200 a
   // second, 0.25 s or 3 frames. Factor 0 gives no speed at all and ends in one frame, as do times
   // of zero or less.
   for (const Row& row : rows)
   {
      SCOPED_TRACE(testing::Message() << row.factor << " over " << row.time);
      // A minimum extent would hold the start sizes of factors 0.5 and 0 above the values expected
      // here.
      splat->mMinExtent = {0, 0};
      splat->mScaleFactor = row.factor;
      splat->mTimeToSplat = row.time;
      splat->splat();
      EXPECT_EQ(splat->getExtent(), row.start);
      S32 frames = 0;
      while (splat->isSplatting() && frames < 50)
      {
         splat->advanceTime(0.1f);
         ++frames;
      }
      EXPECT_EQ(frames, row.frames);
      EXPECT_EQ(splat->getExtent(), (Point2F{100, 50}));
   }
   // A move during a splat moves the centre of what is left of it.
   splat->mScaleFactor = 2;
   splat->mTimeToSplat = 1;
   splat->splat();
   // The new position is taken as the corner of the natural bounds, not of the enlarged ones: the
   // centre becomes (350, 225), and the 150 x 75 left after a quarter second starts at (275,
   // 187.5).
   splat->setPosition({300, 200});
   splat->advanceTime(0.25f);
   EXPECT_EQ(splat->getPosition(), (Point2F{275, 187.5f}));
}

TEST_F(HudMotionTest, TheScalingControlReachesItsTargetExactlyTickByTick)
{
   GuiScalingCtrl* scaling = add<GuiScalingCtrl>({10, 10}, {100, 50}, nullptr, "Scaling");
   eval("Scaling.initialize(); Scaling.targetScale = 2; Scaling.baseExtent_y = \"12.5\";");
   EXPECT_EQ(eval("return Scaling.baseExtent_y;"), "12.5") << "a float field";
   // Puts back the true height after the check of the field, as the scaled extent is worked out
   // from the base.
   scaling->mBaseExtentY = 50;
   scaling->processTick();
   EXPECT_EQ(scaling->getExtent(), (Point2F{100, 50})) << "not started";
   eval("Scaling.startScaling();");
   S32 ticks = 0;
   // The comparison is exact, so the last step must land on the target and not pass it.
   while (scaling->mCurrentScale != 2 && ticks < 1000)
   {
      scaling->processTick();
      ++ticks;
   }
   // One tick changes the scale by 0.0032, so the way from 1 to 2 takes 1 / 0.0032 = 312.5 ticks,
   // the last of them cut short.
   EXPECT_EQ(ticks, 313);
   EXPECT_EQ(scaling->getExtent(), (Point2F{200, 100}));
   // Unlike the splat, this control grows from its upper left corner.
   EXPECT_EQ(scaling->getPosition(), (Point2F{10, 10}));
   // A new target works without another startScaling, in the downward direction too.
   scaling->mTargetScale = 1.5f;
   scaling->processTick();
   EXPECT_FLOAT_EQ(scaling->mCurrentScale, 2 - 0.0032f) << "shrinks at the same rate";
}

TEST_F(HudMotionTest, AScalingButtonRampsItsZoomWhileHovered)
{
   GuiScalingBitmapButtonCtrl* button = add<GuiScalingBitmapButtonCtrl>({10, 10}, {100, 40});
   struct Row
   {
      bool hovered;
      F32 ms;
      F32 zoom;
   };
   // The rows run on one button, each from the zoom the last one left, so their order matters. The
   // zoom changes by 0.1 in 100 ms: 50 ms give 1.05, and 25 ms on the way back 1.1 - 0.025 =
   // 1.075. Longer times stop at 1.1 and 1.
   const Row rows[] = {{true, 50, 1.05f}, {true, 50, 1.1f}, {true, 500, 1.1f}, {false, 25, 1.075f}, {false, 500, 1}};
   for (const Row& row : rows)
   {
      button->mMouseOver = row.hovered;
      button->advanceTime(row.ms * 0.001f);
      EXPECT_NEAR(button->mZoomScale, row.zoom, 1e-5f) << row.ms;
   }
   // A ramp time of zero must not be divided by; the zoom jumps to its end in both directions.
   button->mScaleTime = 0;
   button->mMouseOver = true;
   button->advanceTime(0.001f);
   EXPECT_FLOAT_EQ(button->mZoomScale, 1.1f) << "no ramp: zoomed at once";
   button->mMouseOver = false;
   button->advanceTime(0.001f);
   EXPECT_FLOAT_EQ(button->mZoomScale, 1);
}

TEST_F(HudMotionTest, APulsingButtonBreathesItsAlphaOncePerPulse)
{
   GuiPulsingScalingBitmapButtonCtrl* button = add<GuiPulsingScalingBitmapButtonCtrl>({10, 10}, {100, 40});
   button->mActive = true;
   struct Row
   {
      S32 rate;
      U32 at;
      S32 alpha;
   };
   // The alpha falls from 255 to 60 percent of it, 153, in the middle of the pulse, with 204
   // half-way on either side. A rate of zero or less means no pulse and full alpha.
   const Row rows[] = {{1000, 0, 255}, {1000, 250, 204}, {1000, 500, 153}, {1000, 750, 204}, {1000, 1000, 255},
                       {0, 500, 255},  {-5, 500, 255}};
   for (const Row& row : rows)
   {
      button->mPulseRateMS = row.rate;
      EXPECT_EQ(button->pulseAlphaAt(row.at), row.alpha) << row.rate << " at " << row.at;
   }
   button->mPulseRateMS = 1000;
   button->mPulseStart = Platform::getVirtualMilliseconds();
   // Two clocks move here: the platform's in milliseconds, on which mPulseStart lies, and the
   // button's own step in seconds.
   Platform::advanceTime(500);
   button->advanceTime(0.5f);
   EXPECT_EQ(button->mPulseAlpha, 153);
   button->mMouseOver = true;
   button->advanceTime(0);
   EXPECT_EQ(button->mPulseAlpha, 255) << "hovered: full";
   EXPECT_FLOAT_EQ(button->mZoomScale, 1) << "no ramp";
}

TEST_F(HudMotionTest, APulsingContainerBreathesAboutItsInitialBounds)
{
   GuiPulsingCtrl* pulse = makeControl<GuiPulsingCtrl>("Pulse");
   // The fields are set before the control joins content, so it is first shown with its reference
   // bounds in place.
   eval("Pulse.initialPos = \"100 100\"; Pulse.initialExtents = \"100 40\"; Pulse.maxPlusePctX = 1.2;"
        "Pulse.pulsing = true;");
   content->addObject(pulse);
   struct Row
   {
      U32 step;
      F32 left;
      F32 width;
   };
   // Steps add up, so the order counts. Over a period of 1000 ms the width goes from 100 to 120
   // and back: 110 at 250 ms, with the left edge 5 further out to keep the centre. One millisecond
   // into the next round it is 20 / 500 = 0.04 wider; the left edge is expected at a whole 100,
   // the width with its fraction.
   const Row rows[] = {{0, 100, 100}, {250, 95, 110}, {250, 90, 120}, {500, 100, 100}, {1, 100, 100.04f}};
   for (const Row& row : rows)
   {
      Platform::advanceTime(row.step);
      pulse->onRender({0, 0}, {{0, 0}, {800, 600}});
      EXPECT_EQ(pulse->getPosition().x, row.left) << row.step;
      EXPECT_FLOAT_EQ(pulse->getExtent().x, row.width) << row.step;
      EXPECT_EQ(pulse->getExtent().y, 40) << "equal ends: factor 1";
      EXPECT_EQ(pulse->mInitialPos, (Point2F{100, 100})) << "the reference stays";
   }
   pulse->mPulseFreqMSX = 0;
   Platform::advanceTime(250);
   pulse->onRender({0, 0}, {{0, 0}, {800, 600}});
   EXPECT_EQ(pulse->getExtent().x, 100) << "no period: no pulse";
   pulse->onMouseDownEditor({}, {0, 0});
   EXPECT_FALSE(pulse->mPulsing) << "the editor's touch stops it";
}
} // namespace
