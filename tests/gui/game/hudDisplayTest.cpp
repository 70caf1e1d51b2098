// The battle HUD drawn by Mesa on a private Xvfb: the health bar's fill at
// half the hit points and a circle bitmap showing a quarter of its arc.
// Each frame is kept as a PNG in the build folder (HUD_FRAME_FOLDER).
#include <memory>

#include "combatTestSupport.h"
#include "core/fileStream.h"
#include "dgl/drawingTestSupport.h"
#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "gui/game/guiCircleBitmapCtrl.h"
#include "gui/game/guiHealthBar.h"
// Last: it brings Xlib and its macros.
#include "platform/displayTestSupport.h"

namespace
{
constexpr S32 Width = 800;
constexpr S32 Height = 600;
const ColorI Backdrop{20, 30, 60, 255};

class HudDisplayTest : public combatTest::CombatTest
{
protected:
   static void SetUpTestSuite() { drawingTest::startDrawingServices(); }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("HUD Display Test")) << SDL_GetError();
      CombatTest::SetUp();
   }
   void TearDown() override
   {
      if (IsSkipped())
         return;
      CombatTest::TearDown();
      TextureManager::shutdown();
   }

   /// The window cleared to the backdrop, control drawn at its position, the
   /// frame read back and kept as name.png.
   static std::unique_ptr<GBitmap> frame(GuiControl* control, const char* name)
   {
      GSurface::setClipRect(RectI{{0, 0}, {Width, Height}});
      GL::ClearColor(Backdrop.red / 255.0f, Backdrop.green / 255.0f, Backdrop.blue / 255.0f, 1);
      GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      control->onRender(control->getPosition(), {{0, 0}, {F32(Width), F32(Height)}});
      std::unique_ptr<GBitmap> screen(testSupport::readBackBuffer(0, 0, Width, Height));
      FileStream out;
      const std::string path = std::string(HUD_FRAME_FOLDER "/") + name + ".png";
      EXPECT_TRUE(out.open(path.c_str(), File::FileWrite) && screen->writePNG(out)) << path;
      return screen;
   }
   static ::testing::AssertionResult near(const GBitmap& screen, S32 x, S32 y, const ColorI& want)
   {
      const ColorI seen = testSupport::pixelAt(screen, x, y);
      if (testSupport::colorsNear(seen, want, 16))
         return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << int(seen.red) << " "
                                           << int(seen.green) << " " << int(seen.blue);
   }

   videoTest::GameWindow window;
};

TEST_F(HudDisplayTest, TheHealthBarIsYellowAtHalfItsHitPoints)
{
   playerTest::TestPlayer* orvin = hero("Orvin");
   ASSERT_EQ(orvin->getStats().getMaximum(), 100);
   orvin->setHitPoints(50, false);
   GuiHealthBar* bar = new GuiHealthBar;
   ASSERT_TRUE(bar->registerObject());
   bar->mPosition = {100, 100};
   bar->mExtent = {400, 40};
   bar->mDrawTextLabel = false;
   bar->setControlObject(orvin);
   bar->preRender();
   std::unique_ptr<GBitmap> screen = frame(bar, "healthBarHalf");
   // The origin at (300, 120), the meter 16 high and (ln 100 / ln 100000) x 184 = 73.6 long: the
   // inner bar's middle row runs from x 308 to 381, the fill to its middle, 344.
   const ColorI yellow{255, 255, 0, 255};
   EXPECT_TRUE(near(*screen, 326, 128, yellow));
   EXPECT_TRUE(near(*screen, 340, 128, yellow));
   EXPECT_TRUE(near(*screen, 365, 128, ColorI{0, 0, 0, 255})) << "the empty half";
   EXPECT_TRUE(near(*screen, 330, 200, Backdrop)) << "below the bar";
   EXPECT_TRUE(near(*screen, 450, 128, Backdrop)) << "beyond its end";
   bar->deleteObject();
}

TEST_F(HudDisplayTest, ACircleBitmapAtAQuarterColoursOneQuadrant)
{
   GBitmap image(8, 8, false, TextureFormat::RGB);
   for (U32 y = 0; y < 8; ++y)
      for (U32 x = 0; x < 8; ++x)
         image.setPixelColor(x, y, ColorI{255, 0, 0, 255});
   const std::string path = std::string(HUD_FRAME_FOLDER "/ringImage.png");
   FileStream file;
   ASSERT_TRUE(file.open(path.c_str(), File::FileWrite) && image.writePNG(file));
   file.close();
   GuiCircleBitmapCtrl* ring = new GuiCircleBitmapCtrl;
   ASSERT_TRUE(ring->registerObject());
   ring->mPosition = {300, 200};
   ring->mExtent = {200, 200};
   ring->mNumSegmentsInCircle = 64;
   ring->setBitmap(path.c_str());
   ASSERT_TRUE(ring->mTexture);
   ring->mArcPCT = 0.25f;
   std::unique_ptr<GBitmap> screen = frame(ring, "circleQuarter");
   // A turn starts at the bottom and goes toward the right edge: the quarter is the lower right.
   const ColorI red{255, 0, 0, 255};
   EXPECT_TRUE(near(*screen, 450, 350, red));
   EXPECT_TRUE(near(*screen, 420, 320, red));
   EXPECT_TRUE(near(*screen, 350, 350, Backdrop)) << "lower left";
   EXPECT_TRUE(near(*screen, 450, 250, Backdrop)) << "upper right";
   EXPECT_TRUE(near(*screen, 350, 250, Backdrop)) << "upper left";
   EXPECT_TRUE(near(*screen, 495, 395, Backdrop)) << "the corner is outside the ellipse";
   ring->deleteObject();
}
} // namespace
