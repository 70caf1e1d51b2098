// The bitmap control (tile offsets, the spin drivers, colours, opacity,
// long names), the bitmap buttons' state images, the skinned button's
// frame and scaling, and the bitmap border's piece count.
#include "dgl/glRecorder.h"
#include "gui/containers/containersTestSupport.h"
#include "gui/controls/guiControls.h"

namespace
{
using containersTest::ContainerTest;
using drawingTest::Primitive;

// A fixture for controls that script creates and C++ then inspects. The tests set state through
// eval or straight on the members, call the control's own methods such as updateSpin or onRender,
// and compare the result with a table. Those that draw clear GLRecorder just before onRender, so
// the primitives they count belong to that one call.
class GuiBitmapsTest : public ContainerTest
{
protected:
   // The fields are pasted into the object's script block, so they must be whole assignments
   // ending in a semicolon. The control is named Pic, which lets later script address it, and both
   // callback counters start again from zero.
   GuiBitmapCtrl* bitmap(const std::string& fields = "")
   {
      eval("new GuiBitmapCtrl(Pic) { Extent = \"64 64\"; " + fields + " }; Content.addGuiControl(Pic);"
           "$spinDone = 0; $autoDone = 0;"
           "function Pic::onSpinDone(%this) { $spinDone++; }"
           "function Pic::onAutoSpinDone(%this) { $autoDone++; }");
      GuiBitmapCtrl* control = nullptr;
      Sim::findObject("Pic", control);
      return control;
   }

   /// A 4 x 4 image under the test's folder; its name without the extension.
   std::string image(const std::string& name)
   {
      const std::string path = testFolder() + "/" + name;
      // The extension goes on the file alone. Callers pass on the bare path, so finding the .png
      // is left to the code that loads the texture.
      drawingTest::writePagePng(path + ".png", 4, 4);
      return path;
   }
};

TEST_F(GuiBitmapsTest, SetValueShiftsTheTilesIntoOneTurnOf256)
{
   GuiBitmapCtrl* pic = bitmap();
   eval("Pic.setValue(-10, 300);");
   // Both offsets wrap by one turn of 256: -10 + 256 = 246 and 300 - 256 = 44.
   EXPECT_EQ(pic->mTileOffset, (Point2F{246, 44}));
   // With a texture the offsets start from its middle.
   eval("Pic.setBitmap(\"" + image("tile") + "\"); Pic.setValue(-10, 300);");
   // The middle of the 4 x 4 image is (2, 2), which is added before the wrap: -10 + 2 = -8 gives
   // 248, and 300 + 2 = 302 gives 46.
   EXPECT_EQ(pic->mTileOffset, (Point2F{248, 46}));
}

TEST_F(GuiBitmapsTest, TheSpinDriversTurnTheBitmapOverTime)
{
   // The first four members set up a spin; the last three are the expected angle and the number of
   // calls each callback has had.
   struct Row
   {
      const char* what;
      std::string fields;
      std::string start;
      S32 elapsedMs;
      F32 spin;
      S32 spinDone;
      S32 autoDone;
   };
   // Rates are per second. Continuous: 5 + 90 * 2 = 185, with no limit applied. Ranged: -170 + 100
   // * 1 = -70; after 4 s the sum would be 230, so it stops at 170 and reports the end. Auto: the
   // target is half of 0..180, so 90, with 45 reached after 500 ms; at 2 s it holds at 90 instead
   // of 180. Procedural: a quarter of 180 plus the default 10 is 55, with no time passed. Equal
   // limits leave no distance to cover, so the spin is at 30 and counts as arrived.
   const Row rows[] = {
      {"continuous", "autoRotate = 1; rotationRate = 90; defaultSpin = 5;", "", 2000, 185, 0, 0},
      {"ranged, on its way", "autoRotate = 1; rotationRate = 100; spinPosMin = -170; spinPosMax = 170;", "", 1000,
       -70, 0, 0},
      {"ranged, at its end", "autoRotate = 1; rotationRate = 100; spinPosMin = -170; spinPosMax = 170;", "", 4000,
       170, 1, 0},
      {"auto, on its way", "spinPosMin = 0; spinPosMax = 180;", "Pic.doAutoSpin(90, 0.5);", 500, 45, 0, 0},
      {"auto, arrived", "spinPosMin = 0; spinPosMax = 180;", "Pic.doAutoSpin(90, 0.5);", 2000, 90, 0, 1},
      {"procedural", "proceduralRotate = 1; spinPosMin = 0; spinPosMax = 180; defaultSpin = 10;",
       "Pic.setSpinPositionPCT(0.25);", 0, 55, 0, 0},
      {"auto with equal limits", "spinPosMin = 30; spinPosMax = 30;", "Pic.doAutoSpin(90, 0.5);", 500, 30, 0, 1},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiBitmapCtrl* pic = bitmap(row.fields);
      eval(row.start);
      // The elapsed time is set by hand instead of waited for, so the angle doesn't depend on how
      // fast the test runs.
      pic->setStartTimeDiff(row.elapsedMs);
      pic->updateSpin();
      EXPECT_FLOAT_EQ(pic->mCurrentSpin, row.spin);
      // A spin that ended calls back once, not again at the next draw.
      if (row.spinDone || row.autoDone)
         pic->updateSpin();
      EXPECT_EQ(eval("return $spinDone;"), std::to_string(row.spinDone));
      EXPECT_EQ(eval("return $autoDone;"), std::to_string(row.autoDone));
      if (row.autoDone)
         EXPECT_FLOAT_EQ(pic->mSpinFraction, 0.5f) << "the fraction takes the target";
      // The next row creates another Pic, so this one has to go first or the name would stand for
      // two objects.
      pic->deleteObject();
   }
}

TEST_F(GuiBitmapsTest, AnInterpolatedColourKeepsEachChannelInAByte)
{
   bitmap();
   // The parameter t weighs the second colour and 1 - t the first. At 0.5 red is 127.5, rounded to
   // 128. At 2 red would be 510 and blue -100, held at 255 and 0. At -1 blue is 100 * 2 = 200,
   // while red and green fall below 0 and stay there.
   struct Row
   {
      const char* t;
      const char* color;
   };
   // Far outside 0..1 the alpha's two terms cancel in float; no channel leaves its byte.
   const Row rows[] = {{"0.5", "128 64 50 255"}, {"2", "255 255 0 255"}, {"-1", "0 0 200 255"},
                       {"1e30", "255 255 0 0"}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.t);
      eval(std::string("Pic.setInterpolatedColor(\"0 0 100 255\", \"255 128 0 255\", ") + row.t + ");");
      EXPECT_EQ(eval("return Pic.colorOverride;"), row.color);
   }
}

TEST_F(GuiBitmapsTest, OpacityScalesTheTintWithinZeroToOne)
{
   // The control gets a real image, so that onRender has a textured quad to draw and the tint can
   // be read from its vertices.
   GuiBitmapCtrl* pic = bitmap("bitmap = \"" + image("tinted") + "\";");
   struct Row
   {
      F32 opacity;
      U8 alpha;
   };
   // Half of 255 is 127.5 and the expected alpha is 127, so the fraction is dropped here, unlike
   // in the interpolated colour, where it rounds up. The values 3 and -1 show the clamp at both
   // ends.
   for (const Row& row : {Row{1, 255}, Row{0.5f, 127}, Row{3, 255}, Row{-1, 0}})
   {
      SCOPED_TRACE(row.opacity);
      pic->mOpacity = row.opacity;
      GLRecorder::clear();
      pic->onRender({0, 0}, {{0, 0}, {64, 64}});
      const std::vector<Primitive> fans = drawingTest::recordedPrimitives(GL_TRIANGLE_FAN);
      // This must stop the test on a mismatch, because the next check indexes the first fan.
      ASSERT_EQ(fans.size(), 1u);
      EXPECT_EQ(fans[0].colors[0].alpha, row.alpha);
   }
}

TEST_F(GuiBitmapsTest, ANameTooLongForItsSuffixIsRefusedWhole)
{
   GuiBitmapCtrl* pic = bitmap();
   GuiBitmapButtonCtrl* button = add<GuiBitmapButtonCtrl>({0, 0}, {40, 20}, nullptr, "Btn");
   // These lengths lie on either side of the limit. With a suffix of two characters, such as "_h",
   // 1021 makes 1023 and leaves room for the terminator in 1024; 1022 makes 1024 and doesn't.
   for (size_t length : {1021u, 1022u})
   {
      SCOPED_TRACE(length);
      const std::string name(length, 'a');
      console.clear();
      eval("Pic.setBitmap(\"" + name + "\"); Btn.setBitmap(\"" + name + "\");");
      const bool fits = length + 2 < 1024;
      EXPECT_EQ(std::string(pic->mBitmapName) == name, fits);
      EXPECT_EQ(std::string(button->mBitmapName) == name, fits);
      size_t refusals = 0;
      // The errors are filtered by their text, so that some other error about these names, which
      // match no file, wouldn't upset the count. A refusal is expected from both controls, hence
      // two.
      for (const std::string& line : console.at(ConsoleLevelError))
         refusals += line.find("the bitmap name is") != std::string::npos;
      EXPECT_EQ(refusals, fits ? 0u : 2u);
   }
}

TEST_F(GuiBitmapsTest, AMissingStateImageFallsBackAlongItsChain)
{
   struct Row
   {
      const char* what;
      std::vector<std::string> files;
      /// The file each state shows (by suffix, "" for the plain name, "-" for none).
      std::vector<std::string> shown;
   };
   // The entries of shown follow the order of the button states: normal, highlighted, pressed,
   // inactive. The rows give the chains: highlighted and inactive fall back to normal, while
   // pressed tries highlighted first, as the last row shows. The normal image itself may come from
   // the plain name or from "_n".
   const Row rows[] = {
      {"all four", {"", "_h", "_d", "_i"}, {"", "_h", "_d", "_i"}},
      {"only the _n name", {"_n"}, {"_n", "_n", "_n", "_n"}},
      {"normal and pressed", {"", "_d"}, {"", "", "_d", ""}},
      {"normal and highlighted", {"", "_h"}, {"", "_h", "_h", ""}},
   };
   // Each row gets its own base name, because files written for an earlier row would otherwise
   // fill the gaps this row is about.
   int set = 0;
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      const std::string base = testFolder() + "/set" + std::to_string(set++);
      for (const std::string& suffix : row.files)
         drawingTest::writePagePng(base + suffix + ".png", 4, 4);
      GuiBitmapButtonCtrl* button = add<GuiBitmapButtonCtrl>({0, 0}, {40, 20});
      button->setBitmap(base.c_str());
      // The state is used as an index into shown as well, so a new state needs one more entry in
      // each row.
      for (S32 state = 0; state < GuiBitmapButtonCtrl::StateCount; ++state)
      {
         const TextureObject* texture = button->mTextures[state].getObject();
         ASSERT_NE(texture, nullptr) << state;
         EXPECT_EQ(std::string(texture->name), base + row.shown[size_t(state)]) << state;
      }
      button->deleteObject();
   }
}

TEST_F(GuiBitmapsTest, TheBitmapButtonShowsTheImageOfItsState)
{
   const std::string base = testFolder() + "/menu";
   for (const char* suffix : {"_n", "_h", "_d", "_i"})
      drawingTest::writePagePng(base + suffix + ".png", 4, 4);
   GuiBitmapButtonCtrl* button = add<GuiBitmapButtonCtrl>({0, 0}, {40, 20});
   button->setBitmap(base.c_str());
   struct Row
   {
      const char* what;
      bool over, down, active;
      GuiBitmapButtonCtrl::ButtonState state;
   };
   // The inactive row keeps the pointer over the button, which shows that being inactive outranks
   // the hover.
   const Row rows[] = {{"idle", false, false, true, GuiBitmapButtonCtrl::StateNormal},
                       {"hovered", true, false, true, GuiBitmapButtonCtrl::StateHighlighted},
                       {"pressed", true, true, true, GuiBitmapButtonCtrl::StatePressed},
                       {"inactive", true, false, false, GuiBitmapButtonCtrl::StateInactive}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      button->mMouseOver = row.over;
      button->mDepressed = row.down;
      button->mActive = row.active;
      EXPECT_EQ(button->getState(), row.state);
   }
   // Locked textures stay over a sleep.
   button->mLockTextures = true;
   button->sleep();
   EXPECT_TRUE(button->mTextures[GuiBitmapButtonCtrl::StateNormal]);
   button->mLockTextures = false;
   // The button is already asleep, so it has to wake before a second sleep can show that unlocked
   // textures are let go.
   button->awaken();
   button->sleep();
   EXPECT_FALSE(button->mTextures[GuiBitmapButtonCtrl::StateNormal]);
}

TEST_F(GuiBitmapsTest, TheSkinnedButtonGrowsByItsStateOffsetAndScalesWithItsSize)
{
   eval("new GuiButtonExCtrl(Skinned) { Extent = \"100 50\"; hoverOffset = \"0 0 4\"; };"
        "Content.addGuiControl(Skinned);");
   GuiButtonExCtrl* b = nullptr;
   ASSERT_TRUE(Sim::findObject("Skinned", b));
   b->mMouseOver = true;
   // The third number of hoverOffset widens the frame by 4 on either side, to 100 + 8 = 108. The
   // height grows in the same proportion, 50 * 1.08 = 54, so the corner moves by -4 and -2.
   const RectF frame = b->frameBox({0, 0});
   EXPECT_NEAR(frame.extent.x, 108, 1e-4);
   EXPECT_NEAR(frame.extent.y, 54, 1e-4);
   EXPECT_NEAR(frame.point.x, -4, 1e-4);
   EXPECT_NEAR(frame.point.y, -2, 1e-4);
   b->resize({0, 0}, {200, 50});
   // Scale is measured against the first extent of 100 x 50: 200 / 100 = 2 and 50 / 50 = 1. The
   // third value, 1.5, is the mean of the two.
   EXPECT_EQ(b->mScale, (Point3F{2, 1, 1.5f}));
   // A child never takes the pointer: the button does.
   GuiButtonCtrl* child = add<GuiButtonCtrl>({10, 10}, {20, 20}, b);
   // The point lies inside the child, which covers 10 to 30 both ways, yet the parent must be the
   // one found.
   EXPECT_EQ(b->findHitControl({15, 15}), b);
   EXPECT_NE(b->findHitControl({15, 15}), child);
}

/// A control that counts its drawings.
class CountingCtrl : public GuiControl
{
public:
   S32 renders = 0;
   // It counts without drawing, so a fan in the recorder could not come from the child.
   void onRender(Point2F, const RectF&) override { ++renders; }
};

TEST_F(GuiBitmapsTest, ASkinnedButtonOfNoWidthDrawsOnlyItsChildren)
{
   // The width is the one thing that stops the frame: the texture and the hover offset set below
   // would otherwise give it something to draw.
   GuiButtonExCtrl* b = add<GuiButtonExCtrl>({0, 0}, {0, 50});
   b->setTexture(TextureRef(image("strip").c_str(), TextureType::Bitmap, true));
   ASSERT_TRUE(b->mTexture);
   CountingCtrl* child = new CountingCtrl;
   ASSERT_TRUE(child->registerObject());
   child->resize({0, 0}, {10, 10});
   b->addObject(child);
   b->mSkin.hoverOffset = {0, 0, 4};
   b->mMouseOver = true;
   GLRecorder::clear();
   b->onRender({0, 0}, {{0, 0}, {800, 600}});
   EXPECT_EQ(drawingTest::recordedPrimitives(GL_TRIANGLE_FAN).size(), 0u);
   EXPECT_EQ(child->renders, 1);
}

TEST_F(GuiBitmapsTest, ABitmapBorderNeedsEightPiecesToWake)
{
   for (U32 pieces : {7u, 8u})
   {
      SCOPED_TRACE(pieces);
      const std::string name = "Border" + std::to_string(pieces);
      skinnedProfile(name.c_str(), {{std::vector<U32>(pieces, 4), 4}});
      console.clear();
      eval("new GuiBitmapBorderCtrl(Frame) { Profile = " + name + "; Extent = \"50 50\"; };"
           "Content.addGuiControl(Frame);");
      GuiBitmapBorderCtrl* frame = nullptr;
      // With seven pieces the name must no longer be found once the control has been added, and a
      // single error is logged. The drawing check therefore runs for eight pieces alone.
      EXPECT_EQ(Sim::findObject("Frame", frame), pieces >= 8);
      EXPECT_EQ(console.at(ConsoleLevelError).size(), pieces >= 8 ? 0u : 1u);
      if (frame)
      {
         GLRecorder::clear();
         frame->onRender({0, 0}, {{0, 0}, {50, 50}});
         EXPECT_EQ(drawingTest::recordedPrimitives(GL_TRIANGLE_FAN).size(), 8u);
         frame->deleteObject();
      }
   }
}
} // namespace
