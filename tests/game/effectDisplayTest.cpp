// The world effects drawn by Mesa under a private Xvfb, through the client
// scene graph of a local game seen from (0, -6, 1) along +y: rain falling
// in front of the viewer (and none once its percentage is 0), an
// explosion's shape at its point until its life is over, a splash's rings
// above its point, and a piece of debris's billboard. The frames are kept
// as EFFECT_SCREEN_OUTPUT-*.png in the build folder.
#include <string>

#include "core/fileStream.h"
#include "effectTestSupport.h"
// Last: it brings Xlib and its macros.
#include "particleDisplayTestSupport.h"

namespace
{
using namespace effectTest;
using particleTest::DisplayHeight;
using particleTest::DisplayWidth;

// Each test declares a datablock, creates the effect, lets some frames pass so that it develops,
// then draws the scene and judges it by its pixels. World points are projected to the screen,
// where a test either counts bright pixels in a box or compares a single pixel with the background
// colour. Most tests also look at a spot or a moment where the effect must not show, so that a
// frame lit all over cannot pass. The fixture supplies the running local game and the white
// texture which the datablocks name.
const ColorI Background = particleTest::DisplayBackground;

class EffectDisplayTest : public particleTest::ParticleDisplay<EffectTest>
{
protected:
   void SetUp() override
   {
      ParticleDisplay::SetUp();
      // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
      // checked here before any texture or game is created.
      if (IsSkipped() || HasFatalFailure())
         return;
      // The texture must be registered under its name before the reference below can load it by
      // that name.
      engineParticleTest::registerTexture("effects/white", 16);
      held.setFromFile("effects/white", TextureType::Mesh);
      ASSERT_NE(startLocalGame({0, -6, 1}), nullptr);
   }
   void TearDown() override
   {
      // The reference is dropped before the base class takes down what it set up.
      held.release();
      ParticleDisplay::TearDown();
   }
   // Called before the pixel checks, so the picture is there to look at when one of them fails. A
   // failed write is reported but does not stop the test.
   static void keep(const GBitmap& frame, const char* name)
   {
      FileStream out;
      const std::string path = std::string(EFFECT_SCREEN_OUTPUT) + "-" + name + ".png";
      EXPECT_TRUE(out.open(path.c_str(), File::FileWrite) && frame.writePNG(out)) << path;
   }
   /// Pixels of the frame brighter than the background by more than margin, in a box around point.
   S32 litAround(const GBitmap& frame, const Point3F& world, S32 half, S32 margin = 60)
   {
      // The box spans 2 * half + 1 pixels a side, so a half of 6 covers 13 by 13, or 169 pixels.
      // Parts outside the frame are skipped, which lets a point near the border be used.
      const Point2I centre = onScreen(world);
      S32 lit = 0;
      for (S32 y = centre.y - half; y <= centre.y + half; y++)
         for (S32 x = centre.x - half; x <= centre.x + half; x++)
            if (x >= 0 && y >= 0 && x < DisplayWidth && y < DisplayHeight)
               lit += brightness(testSupport::pixelAt(frame, x, y)) > brightness(Background) + margin;
      return lit;
   }

   // Holds a reference to the white texture for the length of a test.
   TextureRef held;
};

TEST_F(EffectDisplayTest, RainFallsInFrontOfTheViewerUntilItStops)
{
   block<PrecipitationData>("PrecipitationData", "DisplayRain",
                            "dropTexture = \"effects/white\"; dropSize = 0.08; useTrueBillboards = false;");
   eval("$rain = new Precipitation() { dataBlock = DisplayRain; numDrops = 3000; boxWidth = 12; boxHeight = 8;"
        "   doCollision = false; };");
   // The script variable gives the object's id as text. A failed lookup or an object of another
   // class both end as null, which the assertion below catches.
   Precipitation* serverRain = dynamic_cast<Precipitation*>(Sim::findObject(eval("return $rain;").c_str()));
   ASSERT_NE(serverRain, nullptr);
   effectFrames(6);
   std::unique_ptr<GBitmap> raining = drawScene();
   ASSERT_TRUE(raining);
   keep(*raining, "rain");
   const S32 drops = litAround(*raining, {0, 0, 1}, 120);
   EXPECT_GT(drops, 200) << "drops in front of the viewer";

   serverRain->setPercentage(0);
   // The new percentage is set on the object the script created, so a few frames must pass before
   // the drawn scene can be expected to show it.
   effectFrames(3);
   std::unique_ptr<GBitmap> dry = drawScene();
   EXPECT_EQ(litAround(*dry, {0, 0, 1}, 120), 0) << "no drops at 0 %";
}

TEST_F(EffectDisplayTest, AnExplosionsShapeShowsAtItsPointForItsLife)
{
   ExplosionData* data = block<ExplosionData>("ExplosionData", "DisplayBlast",
                                              std::string("explosionShape = \"") + EffectShapePath + "\";");
   ASSERT_NE(makeExplosion(data, {0, 0, 0.5f}), nullptr);
   effectFrames(2);
   std::unique_ptr<GBitmap> blast = drawScene();
   ASSERT_TRUE(blast);
   keep(*blast, "explosion");
   // The explosion is made at height 0.5 but sampled at height 1, on its shape. The pixel must
   // differ clearly from the background, while the one 2.5 units to the side must match it almost
   // exactly.
   const ColorI centre = testSupport::pixelAt(*blast, onScreen({0, 0, 1}).x, onScreen({0, 0, 1}).y);
   EXPECT_FALSE(testSupport::colorsNear(centre, Background, 8)) << testSupport::colorText(centre);
   const ColorI aside = testSupport::pixelAt(*blast, onScreen({2.5f, 0, 1}).x, onScreen({2.5f, 0, 1}).y);
   EXPECT_TRUE(testSupport::colorsNear(aside, Background, 2)) << testSupport::colorText(aside);
   // Fifty frames outlast the explosion, so the same pixel must be back to the background colour.
   effectFrames(50);
   std::unique_ptr<GBitmap> after = drawScene();
   const ColorI gone = testSupport::pixelAt(*after, onScreen({0, 0, 1}).x, onScreen({0, 0, 1}).y);
   EXPECT_TRUE(testSupport::colorsNear(gone, Background, 2)) << "gone after one play of ambient";
}

TEST_F(EffectDisplayTest, ASplashsRingsRiseAboveItsPoint)
{
   SplashData* data = block<SplashData>("SplashData", "DisplaySplash",
                                        "texture[0] = \"effects/white\"; colors[0] = \"0.4 0.7 1 1\";"
                                        "colors[1] = \"0.4 0.7 1 1\"; startRadius = 0.6; velocity = 3;");
   ASSERT_NE(data, nullptr);
   eval("new Splash(DisplaySplashOne) { dataBlock = DisplaySplash; position = \"0 0 0\"; };");
   effectFrames(12);
   std::unique_ptr<GBitmap> wet = drawScene();
   ASSERT_TRUE(wet);
   keep(*wet, "splash");
   // The margin of 40 in place of the default 60 also counts dimmer pixels, as the bands are
   // tinted rather than pure white. The box high above uses the same margin, so the two counts
   // compare like with like.
   EXPECT_GT(litAround(*wet, {0, 0, 0.3f}, 60, 40), 100) << "bands between the rings";
   EXPECT_EQ(litAround(*wet, {0, 0, 2.2f}, 20, 40), 0) << "nothing far above";
}

TEST_F(EffectDisplayTest, DebrisWithoutAShapeShowsItsBillboard)
{
   DebrisData* data = block<DebrisData>("DebrisData", "DisplayChip",
                                        "texture = \"effects/white\"; render2D = true; gravModifier = 0;"
                                        "lifetime = 5; fade = false;");
   // With no gravity and almost no speed the piece stays where it was made, so a box of 13 by 13
   // pixels around that point is enough to find it. The second box, 1.5 units to the left, must
   // stay dark.
   ASSERT_NE(makeDebris(data, {0.5f, 0, 1}, {0, 0, 0.001f}), nullptr);
   effectFrames(2);
   std::unique_ptr<GBitmap> chip = drawScene();
   ASSERT_TRUE(chip);
   keep(*chip, "debris");
   EXPECT_GT(litAround(*chip, {0.5f, 0, 1}, 6), 4);
   EXPECT_EQ(litAround(*chip, {-1, 0, 1}, 6), 0);
}
} // namespace
