// The HUD's bitmap controls: the phase edges of the three timed fades on a
// clock of the test's own, their "click"; the state bitmap's numbered
// images; the animated bitmap's sheet and file frames; the circle bitmap's
// arc, and the boss health that sweeps it; the video control.
#include "dgl/glRecorder.h"
#include "game/bossHealth.h"
#include "gui/containers/containersTestSupport.h"
#include "gui/game/guiAnimatedBitmapCtrl.h"
#include "gui/game/guiAviBitmapCtrl.h"
#include "gui/game/guiCircleBitmapCtrl.h"
#include "gui/game/guiFadeinAlphaBitmapCtrl.h"
#include "gui/game/guiFadeinBitmapCtrl.h"
#include "gui/game/guiFadeoutBitmapCtrl.h"
#include "gui/game/guiStateBitmapCtrl.h"
#include "platform/platform.h"
#include "platform/platformInput.h"

namespace
{
using containersTest::ContainerTest;
using drawingTest::Primitive;

// Time for the fades, in milliseconds. The tests set it directly to land on the exact edge of a
// phase.
U32 gNow = 0;
U32 testClock() { return gNow; }

class HudBitmapsTest : public ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      // The canvas clock is a static that other tests share, so the old one is kept here and put
      // back in TearDown.
      mSavedClock = GuiCanvas::smRealMilliseconds;
      GuiCanvas::smRealMilliseconds = &testClock;
      // A start other than 0 shows that the fades count from the moment they woke and not from the
      // clock's zero.
      gNow = 5000;
   }
   void TearDown() override
   {
      GuiCanvas::smRealMilliseconds = mSavedClock;
      ContainerTest::TearDown();
   }

   /// A 4 x 4 image under the test's folder; its name without the extension.
   std::string image(const std::string& name)
   {
      const std::string path = testFolder() + "/" + name;
      drawingTest::writePagePng(path + ".png", 4, 4);
      return path;
   }
   /// Draws control once at the origin; the recorded primitives.
   static std::vector<Primitive> draw(GuiControl* control)
   {
      // The recorder collects across draws; clearing it first limits the result to this one draw.
      GLRecorder::clear();
      control->onRender({0, 0}, {{0, 0}, {800, 600}});
      return drawingTest::recordedPrimitives();
   }
   static size_t countMode(const std::vector<Primitive>& primitives, GLenum mode)
   {
      size_t count = 0;
      // The comparison gives 0 or 1, so adding it counts the matching primitives.
      for (const Primitive& primitive : primitives)
         count += primitive.mode == mode;
      return count;
   }

private:
   U32 (*mSavedClock)() = nullptr;
};

// One moment of a fade: the milliseconds since the control woke, the alpha expected then, and
// whether the fade counts as done.
struct PhaseRow
{
   U32 elapsed;
   S32 alpha;
   bool done;
};

TEST_F(HudBitmapsTest, TheFadeInAlphaBitmapWaitsFadesHoldsAndHides)
{
   struct Case
   {
      const char* what;
      std::string fields;
      std::vector<PhaseRow> rows;
      bool hiddenAtEnd;
   };
   // By default it waits 2000 ms and fades in over 2000 ms. At 3000 ms half of 255 is 127.5, cut
   // to 127. With a hold of 1000 and a fade-out of 500, the picture stands until 5000 ms, is at
   // 127 again at 5250 and is gone at 5500.
   const Case cases[] = {
      {"the defaults", "", {{0, 0, false}, {1999, 0, false}, {2000, 0, false}, {3000, 127, false}, {3999, 254, false},
                            {4000, 255, true}}, false},
      {"held, then faded out", "holdTime = 1000; fadeOutTime = 500;",
       {{4000, 255, false}, {4999, 255, false}, {5000, 255, false}, {5250, 127, false}, {5500, 0, true}}, true},
      {"negative times count as 0", "waitTime = -100; fadeinTime = -5; fadeOutTime = -1;", {{0, 255, true}}, false},
      {"no fade-in", "fadeinTime = 0;", {{1999, 0, false}, {2000, 255, true}}, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      eval("new GuiFadeinAlphaBitmapCtrl(Splash) { Extent = \"64 64\"; bitmap = \"" + image("splash") + "\"; " +
           c.fields + " }; Content.addGuiControl(Splash);");
      GuiFadeinAlphaBitmapCtrl* splash = nullptr;
      ASSERT_TRUE(Sim::findObject("Splash", splash));
      // The clock has not moved since the control was added and woke, so this is its start time.
      // Later cases start wherever the last one left the clock.
      const U32 woke = gNow;
      for (const PhaseRow& row : c.rows)
      {
         SCOPED_TRACE(row.elapsed);
         gNow = woke + row.elapsed;
         const std::vector<Primitive> drawn = draw(splash);
         EXPECT_EQ(splash->mBlit.color.alpha, row.alpha);
         ASSERT_EQ(countMode(drawn, GL_TRIANGLE_FAN), 1u);
         // The alpha is checked twice, in the control's field and in the colour that was drawn, so
         // a value that is computed but not used would be noticed.
         EXPECT_EQ(drawn[0].colors[0].alpha, row.alpha);
         EXPECT_EQ(splash->mDone, row.done);
      }
      // Only a bitmap that has faded out hides itself. One that ends fully shown stays visible.
      EXPECT_EQ(splash->isVisible(), !c.hiddenAtEnd);
      eval("Splash.resetWakeTime();");
      EXPECT_FALSE(splash->mDone) << "a restart clears done";
      // The next case creates a control of the same name, so this one has to go first.
      splash->deleteObject();
   }
}

TEST_F(HudBitmapsTest, TheFadeInBitmapsOverlayGoesFromBlackToClearAndBack)
{
   struct Case
   {
      std::string fields;
      std::vector<PhaseRow> rows;
   };
   // The alpha is that of the black overlay, so 0 means the picture is clear. By default it clears
   // in 1000 ms, waits 2000 ms and darkens in 1000 ms. Halfway the cut part is 127, which gives
   // 255 - 127 = 128 on the way down and 127 on the way up.
   const Case cases[] = {
      {"", {{0, 255, false}, {500, 128, false}, {1000, 0, false}, {2999, 0, false}, {3500, 127, false},
            {4000, 255, true}}},
      {"fadeoutTime = 0;", {{2999, 0, false}, {3000, 0, true}}},
      {"fadeinTime = 0; waitTime = -1; fadeoutTime = -1;", {{0, 0, true}}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.fields);
      eval("new GuiFadeinBitmapCtrl(Intro) { Extent = \"64 64\"; " + c.fields + " }; Content.addGuiControl(Intro);");
      GuiFadeinBitmapCtrl* intro = nullptr;
      ASSERT_TRUE(Sim::findObject("Intro", intro));
      const U32 woke = gNow;
      for (const PhaseRow& row : c.rows)
      {
         SCOPED_TRACE(row.elapsed);
         gNow = woke + row.elapsed;
         draw(intro);
         // Only quads are asked for, and the last one is the overlay, because it is drawn over the
         // rest.
         const std::vector<Primitive> overlay = drawingTest::recordedPrimitives(GL_QUADS);
         ASSERT_FALSE(overlay.empty());
         EXPECT_EQ(overlay.back().colors[0], (ColorI{0, 0, 0, U8(row.alpha)}));
         EXPECT_EQ(intro->mDone, row.done);
      }
      // Its restart leaves done as it was.
      eval("Intro.resetWakeTime();");
      EXPECT_TRUE(intro->mDone);
      intro->deleteObject();
   }
}

TEST_F(HudBitmapsTest, TheFadeOutBitmapFadesAndStaysVisibleUnlessHeld)
{
   eval("new GuiFadeoutBitmapCtrl(Outro) { Extent = \"64 64\"; bitmap = \"" + image("outro") +
        "\"; }; Content.addGuiControl(Outro);");
   GuiFadeoutBitmapCtrl* outro = nullptr;
   ASSERT_TRUE(Sim::findObject("Outro", outro));
   const U32 woke = gNow;
   // It stays full for 2000 ms and then fades for 2000 ms. Halfway, at 3000 ms, 127 has been taken
   // from 255, which leaves 128.
   const PhaseRow rows[] = {{0, 255, false}, {2000, 255, false}, {3000, 128, false}, {4000, 0, true}};
   for (const PhaseRow& row : rows)
   {
      gNow = woke + row.elapsed;
      draw(outro);
      EXPECT_EQ(outro->mBlit.color.alpha, row.alpha) << row.elapsed;
      EXPECT_EQ(outro->mDone, row.done) << row.elapsed;
   }
   EXPECT_TRUE(outro->isVisible());
   outro->resetWakeTime();
   // 3000 ms after the restart an unheld bitmap would have an alpha of 128, as in the rows above.
   // The odd value 77 shows that a held one is not touched.
   outro->mHold = true;
   outro->mBlit.color.alpha = 77;
   gNow += 3000;
   draw(outro);
   EXPECT_EQ(outro->mBlit.color.alpha, 77) << "held: the alpha it was given";
   EXPECT_FALSE(outro->mDone);
}

TEST_F(HudBitmapsTest, APressOrAKeyOnAFadeBitmapIsAClick)
{
   // The script function belongs to the name Clicky, so both the mouse press and the key must
   // reach it through the object itself.
   eval("$clicks = 0;"
        "new GuiFadeoutBitmapCtrl(Clicky) { Extent = \"64 64\"; }; Content.addGuiControl(Clicky);"
        "function Clicky::click(%this) { $clicks++; }");
   GuiFadeoutBitmapCtrl* clicky = nullptr;
   ASSERT_TRUE(Sim::findObject("Clicky", clicky));
   clicky->onMouseDown(at({10, 10}));
   EXPECT_TRUE(clicky->onKeyDown(key(KEY_SPACE))) << "the key stops here";
   EXPECT_EQ(eval("return $clicks;"), "2");
}

TEST_F(HudBitmapsTest, TheStateBitmapShowsNumberedImagesAndAnOutlineForAnEmptyState)
{
   const std::string base = testFolder() + "/state";
   // Three images exist but only two states are asked for, so a missing texture for state 2 comes
   // from the count and not from a missing file.
   image("state0");
   image("state1");
   image("state2");
   // The profile is created first because the control refers to it by name.
   eval("new GuiControlProfile(StateProfile) { borderColor = \"1 2 3 255\"; };"
        "new GuiStateBitmapCtrl(States) { Profile = StateProfile; Extent = \"40 40\"; numStates = 2; bitmap = \"" +
        base + "\"; }; Content.addGuiControl(States);");
   GuiStateBitmapCtrl* states = nullptr;
   ASSERT_TRUE(Sim::findObject("States", states));
   EXPECT_TRUE(states->stateTexture(0));
   EXPECT_TRUE(states->stateTexture(1));
   EXPECT_FALSE(states->stateTexture(2)) << "only numStates images";
   struct Row
   {
      S32 state;
      size_t fans;
      size_t outlines;
   };
   // States 0 and 1 have an image and draw one fan. The others, negative or past the count, have
   // none and draw one outline instead, so no index may be used unchecked.
   for (const Row& row : {Row{0, 1, 0}, Row{1, 1, 0}, Row{2, 0, 1}, Row{-1, 0, 1}, Row{7, 0, 1}})
   {
      states->mState = row.state;
      const std::vector<Primitive> drawn = draw(states);
      EXPECT_EQ(countMode(drawn, GL_TRIANGLE_FAN), row.fans) << row.state;
      EXPECT_EQ(countMode(drawn, GL_LINE_LOOP), row.outlines) << row.state;
   }
   console.clear();
   // Script can set both fields to any value. The limits are applied by inspectPostApply, which
   // brings the count of 5 down to 3, reports it and loads the third image.
   eval("States.numStates = 5; States.state = 4;");
   states->inspectPostApply();
   EXPECT_TRUE(console.mentions("Can't have that many texture states!"));
   EXPECT_EQ(states->mNumStates, 3);
   EXPECT_EQ(states->mState, 1);
   EXPECT_TRUE(states->stateTexture(2));
   eval("States.setBitmap(\"\");");
   EXPECT_FALSE(states->stateTexture(0)) << "an empty name clears them all";
}

TEST_F(HudBitmapsTest, AnAnimationShowsSheetCellsInOrderAndFilesTenTimesAsFast)
{
   // A sheet of 64 x 32 with 4 by 2 frames has cells of 16 x 16. The file series uses eight
   // separate images, numbered from 0.
   drawingTest::writePagePng(testFolder() + "/sheet.png", 64, 32);
   for (int i = 0; i < 8; ++i)
      image("frame" + std::to_string(i));
   eval("new GuiAnimatedBitmapCtrl(Sheet) { Extent = \"32 32\"; xFrames = 4; yFrames = 2; bitmap = \"" + testFolder() +
        "/sheet\"; }; Content.addGuiControl(Sheet);"
        "new GuiAnimatedBitmapCtrl(Files) { Extent = \"32 32\"; multipleFiles = true; xFrames = 8; bitmap = \"" +
        testFolder() + "/frame\"; }; Content.addGuiControl(Files);");
   GuiAnimatedBitmapCtrl *sheet = nullptr, *files = nullptr;
   ASSERT_TRUE(Sim::findObject("Sheet", sheet));
   ASSERT_TRUE(Sim::findObject("Files", files));
   EXPECT_TRUE(files->mFrameTextures[7]) << "eight numbered files";
   struct Row
   {
      GuiAnimatedBitmapCtrl* animation;
      U32 elapsed;
      S32 frame;
   };
   // 24 frames a second: a sheet's cell 1 from 42 ms, a file series's file 1 from 5 ms.
   const Row rows[] = {{sheet, 0, 0}, {sheet, 41, 0}, {sheet, 42, 1}, {sheet, 83, 1}, {sheet, 84, 2},
                       {sheet, 333, 7}, {sheet, 334, 0}, {files, 0, 0}, {files, 4, 0}, {files, 5, 1},
                       {files, 8, 1}, {files, 9, 2}, {files, 33, 7}, {files, 34, 0}};
   // The frame is the elapsed time times the rate, cut to a whole number and wrapped at 8. The
   // sheet at 333 ms is at 7.99, so 7, and at 334 ms at 8.02, so 0 again. The files run at 240 a
   // second: 33 ms gives 7.92 and 34 ms gives 8.16.
   for (const Row& row : rows)
   {
      SCOPED_TRACE(testing::Message() << row.animation->getName() << " at " << row.elapsed);
      // The start is moved back by the elapsed time, which puts the animation at the wanted moment
      // without waiting.
      row.animation->mAnimStart = Platform::getVirtualMilliseconds() - row.elapsed;
      EXPECT_EQ(row.animation->currentFrame(), row.frame);
   }
   // Cell (1, 0) of a 64 x 32 sheet: 16 x 16 cells, each with a one-pixel gutter.
   EXPECT_EQ(sheet->sheetSource(1).point, (Point2F{17, 1}));
   // Cell 5 is column 1 of row 1, at 16, 16, and the gutter moves the start to 17, 17. The gutter
   // also takes one pixel from each side length, which leaves 15.
   EXPECT_EQ(sheet->sheetSource(5).point, (Point2F{17, 17}));
   EXPECT_EQ(sheet->sheetSource(5).extent, (Point2F{15, 15}));
   sheet->mFrameRate = 0;
   EXPECT_EQ(sheet->currentFrame(), 0) << "no frame rate stands on frame 0";
   sheet->mRandomize = true;
   EXPECT_EQ(sheet->currentFrame(), 0);
}

TEST_F(HudBitmapsTest, AnAnimationRefusesMoreFramesThanItHolds)
{
   eval("new GuiAnimatedBitmapCtrl(Anim) { Extent = \"32 32\"; }; Content.addGuiControl(Anim);");
   GuiAnimatedBitmapCtrl* anim = nullptr;
   ASSERT_TRUE(Sim::findObject("Anim", anim));
   struct Row
   {
      const char* assignment;
      S32 x;
      S32 y;
      bool refused;
   };
   // The rows build on each other. The limit is on the product: 8 * 4 = 32 is accepted, while 9 *
   // 4 = 36 and 33 * 1 are refused, and a refusal sets both counts to 1. A 0 is taken as 1 without
   // an error, but a negative count is an error.
   const Row rows[] = {{"Anim.xFrames = 8; Anim.yFrames = 4;", 8, 4, false},
                       {"Anim.xFrames = 0;", 1, 4, false},
                       {"Anim.yFrames = 4; Anim.xFrames = 9;", 1, 1, true},
                       {"Anim.xFrames = 33; Anim.yFrames = 1;", 1, 1, true},
                       {"Anim.xFrames = -2; Anim.yFrames = -3;", 1, 1, true}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.assignment);
      // Each row checks for an error of its own, so messages from earlier rows are removed.
      console.clear();
      eval(row.assignment);
      EXPECT_EQ(anim->mXFrames, row.x);
      EXPECT_EQ(anim->mYFrames, row.y);
      EXPECT_EQ(!console.at(ConsoleLevelError).empty(), row.refused);
   }
}

TEST_F(HudBitmapsTest, TheCircleBitmapDrawsItsShareOfTheArc)
{
   eval("new GuiCircleBitmapCtrl(Ring) { Extent = \"40 40\"; bitmap = \"" + image("ring") +
        "\"; }; Content.addGuiControl(Ring);");
   GuiCircleBitmapCtrl* ring = nullptr;
   ASSERT_TRUE(Sim::findObject("Ring", ring));
   struct Row
   {
      F32 start;
      F32 end;
      F32 pct;
      bool reflect;
      Point2F arc;
   };
   // The length drawn is the span times the share: 0.25 of 0..1 is 0.25. Plain, it begins at the
   // start. Reflected, it grows both ways from the middle, so 0.5 - 0.125 to 0.5 + 0.125. For
   // 0.5..1 at half the middle is 0.75, which gives 0.625 to 0.875.
   const Row rows[] = {{0, 1, 0.25f, false, {0, 0.25f}},    {0, 1, 0.25f, true, {0.375f, 0.625f}},
                       {0.5f, 1, 0.5f, false, {0.5f, 0.75f}}, {0.5f, 1, 0.5f, true, {0.625f, 0.875f}},
                       {0, 1, 1, true, {0, 1}}};
   for (const Row& row : rows)
   {
      ring->mArcStart = row.start;
      ring->mArcEnd = row.end;
      ring->mArcPCT = row.pct;
      ring->mReflect = row.reflect;
      EXPECT_FLOAT_EQ(ring->drawnArc().x, row.arc.x);
      EXPECT_FLOAT_EQ(ring->drawnArc().y, row.arc.y);
   }
   // The sweep runs against the alpha: 1 - 0.75 leaves 0.25 of the arc.
   ring->setAlpha(0.75f);
   EXPECT_FLOAT_EQ(ring->mArcPCT, 0.25f) << "alpha sweeps the arc";
   // The editor's limits; a count set directly is limited where the fan is drawn.
   for (const auto& [given, kept] : {std::pair{2000, 1000}, {1, 3}, {64, 64}})
   {
      ring->mNumSegmentsInCircle = given;
      ring->inspectPostApply();
      EXPECT_EQ(ring->mNumSegmentsInCircle, kept);
   }
   // Written straight to the field, this skips the limit of inspectPostApply, so the drawing has
   // to limit the count itself. A full circle of 1000 segments takes a centre and 1001 points on
   // the rim, which fits within 1003.
   ring->mNumSegmentsInCircle = 1 << 30;
   ring->mArcPCT = 1;
   ring->mReflect = false;
   const std::vector<Primitive> drawn = draw(ring);
   ASSERT_EQ(countMode(drawn, GL_TRIANGLE_FAN), 1u);
   EXPECT_LE(drawn[0].vertices.size(), 1003u);
   EXPECT_EQ(eval("%video = new GuiAviBitmapCtrl(); return %video.done;"), "1") << "a video that is done at once";
}

TEST_F(HudBitmapsTest, TheBossHealthSlidesItsRingAtHalfTheRangeASecondAndPopsTheOther)
{
   eval("new GuiCircleBitmapCtrl(Slide) { Extent = \"40 40\"; }; Content.addGuiControl(Slide);"
        "new GuiCircleBitmapCtrl(Pop) { Extent = \"40 40\"; }; Content.addGuiControl(Pop);"
        "new BossHealth(Boss); Boss.assignSlideControl(Slide); Boss.assignPopControl(Pop);");
   BossHealth* boss = nullptr;
   GuiCircleBitmapCtrl *slide = nullptr, *pop = nullptr;
   ASSERT_TRUE(Sim::findObject("Boss", boss));
   ASSERT_TRUE(Sim::findObject("Slide", slide));
   ASSERT_TRUE(Sim::findObject("Pop", pop));
   // Health starts at 1, so this asks for a fall of half the range.
   eval("Boss.desiredHealth = 0.5;");
   struct Row
   {
      F32 after;
      F32 shown;
   };
   // Each time is a step of its own, not a total. At 0.5 a second, 0.1 s takes off 0.05 and leaves
   // 0.95, 0.4 s takes off 0.2 and 0.5 s another 0.25. The last step changes nothing, because the
   // shown health stops at the desired value.
   const Row rows[] = {{0.1f, 0.95f}, {0.4f, 0.75f}, {0.5f, 0.5f}, {1, 0.5f}};
   for (const Row& row : rows)
   {
      boss->advanceTime(row.after);
      EXPECT_NEAR(boss->mShownHealth, row.shown, 1e-5f) << row.after;
      EXPECT_NEAR(slide->mArcPCT, row.shown, 1e-5f) << "the slide ring shows the shown health";
      EXPECT_FLOAT_EQ(pop->mArcPCT, 0.5f) << "the pop ring jumps at once";
   }
   // It rises the same way; a name that is no control keeps the old one.
   boss->mDesiredHealth = 0.8f;
   // 100 ms at 0.5 a second raises the shown health by 0.05, from 0.5 to 0.55.
   ITickable::processTickables(100);
   EXPECT_NEAR(boss->mShownHealth, 0.55f, 1e-5f) << "ticked by the frame's pass";
   console.clear();
   // The first name belongs to an object of the wrong type, the second to no object at all. Both
   // are reported.
   eval("Boss.assignSlideControl(Boss); Boss.assignPopControl(NoSuchThing);");
   EXPECT_TRUE(console.mentions("Failed to connect slide control Boss to boss health!"));
   EXPECT_TRUE(console.mentions("Failed to connect pop control NoSuchThing to boss health!"));
   EXPECT_EQ(boss->mSlideControl.getObject(), slide);
   slide->deleteObject();
   EXPECT_TRUE(boss->mSlideControl.isNull()) << "a deleted control lets go";
   // Advancing once more with the slide control gone checks that the missing control is skipped
   // while the pop control is still attached.
   boss->advanceTime(0.1f);
   boss->deleteObject();
}
} // namespace
