// The shape viewer's view on a real GL context (Mesa under a private Xvfb):
// the demo's totem shown on the black of the first background, the frame
// rate and "PolyCount:" in green at the view's top left, and the totem's arm
// in another place a quarter of its swing later. The frame stays in the
// build folder (VIEWER_SCREEN_OUTPUT).
#include <cmath>

#include "game/startupServices.h"
#include "gui/editor/showTSCtrl.h"
#include "gui/editor/showTSShape.h"
#include "sceneGraph/sceneGraph.h"
#include "ts/tsShapeInstance.h"
#include "../../sceneGraph/shaderTestSupport.h"

// Last: it brings Xlib and its macros.
#include "gui/guiDisplayTestSupport.h"

namespace
{
// Sets up the scene and the shaders that drawing a shape needs on top of the base fixture's
// window. A run without a usable display is skipped by the base.
class ShowViewerDisplayTest : public guiDisplayTest::GuiDisplayFixture
{
protected:
   ShowViewerDisplayTest() : GuiDisplayFixture("Shape viewer") {}
   void SetUp() override
   {
      GuiDisplayFixture::SetUp();
      // A skip in the base SetUp returns from that function only, so it has to be asked for here.
      // TearDown still runs after a skip and makes the same check, as nothing was built then.
      if (IsSkipped())
         return;
      ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
      startupServices().createScene();
      toonRamp = shaderTest::makeToonRamp();
      ASSERT_TRUE(ShaderManager::init());
      // The viewer's state is shared by the whole program, so it is reset to its defaults before
      // initViewer fills it.
      ShowTSShape::viewer() = ShowViewerState();
      ShowTSShape::initViewer();
   }
   void TearDown() override
   {
      if (IsSkipped())
         return;
      // The shape is deleted while the scene it stands in still exists. The toon ramp is released
      // last, after the shader system has been reset.
      Con::evaluate("showDeleteShape();", false, nullptr);
      startupServices().destroyScene();
      GuiDisplayFixture::TearDown();
      shaderTest::resetShaderSystem();
      toonRamp.release();
   }
   // Green must lead red and blue by more than 60, so grey or white pixels of the totem do not
   // count as text, while softened letter edges still can.
   static bool greenText(const ColorI& c) { return c.green > 120 && c.green > c.red + 60 && c.green > c.blue + 60; }
   static bool black(const ColorI& c) { return c.red < 8 && c.green < 8 && c.blue < 8; }

   TextureRef toonRamp;
};

TEST_F(ShowViewerDisplayTest, TheTotemShowsOnBlackWithItsPolyCountAndItsArmSwings)
{
   Con::setVariable("$fontPath", GAME_CONTENT_DIR "/fonts");
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   ASSERT_TRUE(canvas->registerObject("Canvas"));
   Con::evaluate("new GuiControlProfile(ViewerLook) { fontType = \"Arial\"; fontSize = 14; modal = true; };"
                 "new ShowTSCtrl(Viewer) { Profile = ViewerLook; Extent = \"800 600\"; };"
                 "Canvas.setContent(Viewer); Canvas.setCursorPos(790, 590);",
                 false, "viewer.cs");
   ShowTSShape* shape = ShowTSShape::load(GAME_CONTENT_DIR "/quorl/data/shapes/totem.dts");
   ASSERT_TRUE(shape);
   ShowViewerState& state = ShowTSShape::viewer();
   // Back far enough to see the whole totem.
   state.orbitDistance = 6;
   TSShapeInstance* instance = shape->getInstance();
   TSAnimThread* thread = shape->getThread(0);
   ASSERT_TRUE(thread);
   // The thread is stopped so that the 40 ms frame below updates the camera but leaves the arm at
   // exactly 0.25.
   Con::evaluate("showStop();", false, nullptr);
   instance->setThreadPos(thread, 0.25f);
   ShowTSShape::advanceViewer(40);

   GBitmap* first = keepFrame(*canvas, VIEWER_SCREEN_OUTPUT);
   // The top left corner is left out because the frame rate and the polygon count are drawn there.
   for (const Point2I& corner : {Point2I{780, 20}, Point2I{20, 580}, Point2I{780, 580}})
      EXPECT_TRUE(black(testSupport::pixelAt(*first, corner.x, corner.y)))
         << corner.x << "," << corner.y << ": " << testSupport::colorText(testSupport::pixelAt(*first, corner.x, corner.y));
   S32 shapePixels = 0;
   // Every second pixel in each direction gives 150 * 150 = 22500 samples, of which more than 200,
   // under one percent, must differ from black.
   for (S32 y = 150; y < 450; y += 2)
      for (S32 x = 250; x < 550; x += 2)
         shapePixels += black(testSupport::pixelAt(*first, x, y)) ? 0 : 1;
   EXPECT_GT(shapePixels, 200) << "the totem stands in the middle";
   // Counts green pixels in a band 16 high and 100 wide. The bands from 30 and from 50 do not
   // overlap, so each line of text is checked on its own.
   const auto greenIn = [&](const GBitmap& screen, S32 top) {
      S32 count = 0;
      for (S32 y = top; y < top + 16; y++)
         for (S32 x = 10; x < 110; x++)
            count += greenText(testSupport::pixelAt(screen, x, y)) ? 1 : 0;
      return count;
   };
   EXPECT_GT(greenIn(*first, 30), 20) << "fps at (10, 30)";
   EXPECT_GT(greenIn(*first, 50), 40) << "PolyCount: at (10, 50)";

   // Moves the arm from 0.25 to 0.75, half the sequence away, with the camera left alone. Any
   // change in the outline then comes from the animation.
   instance->setThreadPos(thread, 0.75f);
   ShowTSShape::advanceViewer(40);
   GBitmap* second = keepFrame(*canvas, VIEWER_SCREEN_OUTPUT ".swung.png");
   S32 moved = 0;
   // Compares only whether a pixel is black, so a change of shade on the totem does not count as
   // movement.
   for (S32 y = 100; y < 500; y += 2)
      for (S32 x = 200; x < 600; x += 2)
         moved += black(testSupport::pixelAt(*first, x, y)) != black(testSupport::pixelAt(*second, x, y)) ? 1 : 0;
   EXPECT_GT(moved, 20) << "the arm swung";
   // The kept frames belong to the test, which needs both until the comparison is done.
   delete first;
   delete second;
}
} // namespace
