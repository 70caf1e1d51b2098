// Decals and projected shadows drawn by Mesa under a private Xvfb: a
// receiving ground quad of TerrainObjectType and the lit pillar floating
// above it, in the client scene. A decal shows its texture at its centre,
// half fades at 7/8 of its life and is gone after it; a shadow drawn
// straight through the shadow manager darkens the ground under the pillar,
// most at the disc's centre. The frames are kept as DECAL_SHADOW_SCREEN_OUTPUT_*.png.
#include <memory>
#include <string>

#include "core/fileStream.h"
#include "game/decalManager.h"
#include "game/shadowManager.h"
#include "platform/platform.h"
#include "shadowTestObjects.h"
#include "shapeDisplayTestSupport.h"

namespace
{
using gameTest::TestShape;
using shapeBaseTest::Ground;
using shapeBaseTest::Height;
using shapeBaseTest::Width;

const ColorI Sky{120, 160, 210, 255};
const ColorI Mark{40, 90, 220, 255};
constexpr const char* MarkTexture = "shapeBaseFiles/mark";

class DecalShadowDisplayTest : public shapeBaseTest::ShapeDisplayTest
{
protected:
   void SetUp() override
   {
      ShapeDisplayTest::SetUp();
      if (IsSkipped() || HasFatalFailure())
         return;
      createDecalManager();
      ground = shadowTest::makeReceiver({0, 0, 0}, 6);
      ASSERT_NE(ground, nullptr);
      // The pillar lit by a point light up and in front, floating 2 above the ground.
      pillar = makeGhost({0, 0, 2});
      ASSERT_NE(pillar, nullptr);
      light.type = LightPoint;
      light.position = {-3, -6, 8};
      light.radius = 40;
      light.color = {1, 1, 1, 1};
      gClientSceneGraph->getLightManager().addLight(&light);
   }
   void TearDown() override
   {
      destroyDecalManager();
      ShapeDisplayTest::TearDown();
   }

   /// The scene from in front and above, drawn over the sky colour; the frame.
   std::unique_ptr<GBitmap> drawScene(const char* name)
   {
      setUpView({0, -9, 3}, 0.3f);
      GL::ClearColor(Sky.red / 255.0f, Sky.green / 255.0f, Sky.blue / 255.0f, 1);
      GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      GL::Enable(GL_DEPTH_TEST);
      gClientSceneGraph->renderScene(0xFFFFFFFF);
      return readFrame(name);
   }

   /// The frame as it stands, kept in the build folder.
   std::unique_ptr<GBitmap> readFrame(const char* name)
   {
      EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR)) << name;
      std::unique_ptr<GBitmap> screen(testSupport::readBackBuffer(0, 0, Width, Height));
      EXPECT_TRUE(screen);
      if (screen)
      {
         const std::string path = std::string(DECAL_SHADOW_SCREEN_OUTPUT) + "_" + name + ".png";
         FileStream out;
         EXPECT_TRUE(out.open(path.c_str(), File::FileWrite) && screen->writePNG(out)) << path;
      }
      return screen;
   }

   static bool near(const ColorI& a, const ColorI& b, S32 tolerance = 12)
   {
      return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
             std::abs(a.blue - b.blue) <= tolerance;
   }

   DecalData* makeMarkData()
   {
      textures.emplace_back(MarkTexture, shaderTest::solidBitmap(4, 4, {{Mark.red, Mark.green, Mark.blue, 255}}),
                            TextureType::Mesh, false);
      DecalData* data = new DecalData;
      data->textureName = StringTable::insert(MarkTexture);
      data->sizeX = data->sizeY = 0.5f;
      data->lifeSpan = 1000;
      char error[256] = "";
      if (!data->assignId() || !data->registerObject() || !data->preload(false, error, sizeof(error)))
      {
         ADD_FAILURE() << error;
         return nullptr;
      }
      return data;
   }

   shadowTest::ReceiverQuad* ground = nullptr;
   TestShape* pillar = nullptr;
};
} // namespace

TEST_F(DecalShadowDisplayTest, ADecalShowsItsTextureFadesAtSevenEighthsAndGoes)
{
   DecalData* data = makeMarkData();
   ASSERT_NE(data, nullptr);
   const Point3F spot{2.5f, -1, 0};
   theDecalManager->addDecal(spot, {0, 1, 0}, {0, 0, 1}, data, {1, 1, 1, 1});

   std::unique_ptr<GBitmap> fresh = drawScene("decal");
   ASSERT_TRUE(fresh);
   setUpView({0, -9, 3}, 0.3f);
   const Point2I centre = onScreen(spot);
   const ColorI shown = at(*fresh, centre);
   EXPECT_TRUE(near(shown, Mark)) << text(shown);
   // Beside the decal the ground keeps its colour.
   EXPECT_TRUE(near(at(*fresh, onScreen(spot + Point3F{1.2f, 0, 0})), Ground)) << "the ground";

   Platform::advanceTime(875);
   std::unique_ptr<GBitmap> faded = drawScene("decal_faded");
   const ColorI half = at(*faded, centre);
   const ColorI mix{U8((Mark.red + Ground.red) / 2), U8((Mark.green + Ground.green) / 2), U8((Mark.blue + Ground.blue) / 2), 255};
   EXPECT_TRUE(near(half, mix)) << text(half) << " wanted " << text(mix);

   Platform::advanceTime(126);
   std::unique_ptr<GBitmap> gone = drawScene("decal_gone");
   EXPECT_TRUE(near(at(*gone, centre), Ground)) << text(at(*gone, centre));
   EXPECT_EQ(theDecalManager->getDecalCount(), 0u);
}

TEST_F(DecalShadowDisplayTest, AShadowDrawnThroughTheManagerDarkensTheGroundUnderThePillar)
{
   shadowTest::ScopedShadowLights lights;
   lights.add(2, {1, 1, 1, 1});
   TSShapeInstance* instance = pillar->getShapeInstance();
   ASSERT_NE(instance, nullptr);

   std::unique_ptr<GBitmap> before = drawScene("shadow_before");
   ASSERT_TRUE(before);
   setUpView({0, -9, 3}, 0.3f);
   const Point2I under = onScreen({0, 0, 0});
   const Point2I edge = onScreen({0.55f, 0, 0});
   const Point2I outside = onScreen({1.5f, 0, 0});
   ASSERT_TRUE(near(at(*before, under), Ground)) << "the ground under the pillar is in view " << text(at(*before, under));

   // With the default no-shadow level 2.0 nothing is drawn.
   ShadowManager table;
   const F32 distance = (Point3F{0, -9, 3} - pillar->getRenderPosition()).len();
   table.renderShapeShadow(pillar, instance, distance, 0, 2.0f, 2.0f, -1, true, true);
   std::unique_ptr<GBitmap> unchanged = readFrame("shadow_level2");
   EXPECT_TRUE(near(at(*unchanged, under), at(*before, under), 1)) << text(at(*unchanged, under));

   // At 0.5 the generic disc darkens the ground, most at its centre.
   table.renderShapeShadow(pillar, instance, distance, 0, 2.0f, 0.5f, -1, true, true);
   std::unique_ptr<GBitmap> shadowed = readFrame("shadow");
   const ColorI centre = at(*shadowed, under), rim = at(*shadowed, edge);
   EXPECT_LT(centre.red, Ground.red - 30) << text(centre);
   EXPECT_NEAR(centre.red, centre.blue, 8) << "a grey shadow " << text(centre);
   EXPECT_LT(centre.red, rim.red - 10) << text(centre) << " against " << text(rim);
   EXPECT_LT(rim.red, Ground.red - 3) << text(rim);
   EXPECT_TRUE(near(at(*shadowed, outside), Ground, 3)) << text(at(*shadowed, outside));
   GL::Disable(GL_DEPTH_TEST);
}
