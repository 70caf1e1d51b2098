// A shape-base ghost drawn by Mesa under a private Xvfb through the client
// scene graph: the toon-shaded pillar and the planar shadow a point light
// casts from it, kept as SHAPE_BASE_SCREEN_OUTPUT in the build folder.
#include <cmath>
#include <memory>
#include <vector>

#include "core/fileStream.h"
#include "dgl/glState.h"
#include "sceneGraph/sceneGraph.h"
#include "shapeBaseTestSupport.h"
#include "sim/simBase.h"
// Last: it brings Xlib and its macros.
#include "sceneGraph/shaderDisplayTestSupport.h"

namespace
{
using gameTest::TestShape;

constexpr S32 Width = 800;
constexpr S32 Height = 600;
const ColorI Ground{200, 200, 200, 255};

class ShapeBaseDisplayTest : public shapeBaseTest::ShapeBaseTest
{
protected:
   static void SetUpTestSuite() { shaderTest::startConsoleAndFrameAllocator(); }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Shape Base Display Test")) << SDL_GetError();
      ShapeBaseTest::SetUp();
      toonRamp = shaderTest::makeToonRamp();
      // The material list asks for clamped textures, the toon shaders for
      // unclamped ones of the same name: both are registered.
      for (bool clamp : {false, true})
         textures.emplace_back("shapeBaseFiles/pillar", shaderTest::solidBitmap(2, 2, {{220, 120, 40, 255}}),
                               TextureType::Mesh, clamp);
      ASSERT_TRUE(ShaderManager::init());
      ShaderManager::setShadingModeHint(1);
   }
   void TearDown() override
   {
      if (gClientSceneGraph)
         gClientSceneGraph->getLightManager().removeLight(&light);
      ShapeBaseTest::TearDown();
      shaderTest::resetShaderSystem();
      textures.clear();
      toonRamp.release();
      TextureManager::shutdown();
   }

   /// A ghost of the pillar's data block standing at position, in the client scene.
   TestShape* makeGhost(const Point3F& position)
   {
      static const std::string file =
         shapeBaseTest::writeDataFile("pillar.dts", shapeWriter::writeShape(shapeBaseTest::pillarShape()));
      gameTest::TestGameData* data = makeShapeData(file);
      if (!data)
         return nullptr;
      data->shadowEnable = true;
      TestShape* ghost = new TestShape;
      ghost->forceGhost();
      ghost->setDataBlock(data);
      Matrix4F placement;
      placement.setPosition(position);
      ghost->setTransform(placement);
      if (!ghost->registerObject())
         return nullptr;
      Sim::getRootGroup()->addObject(ghost);
      return ghost;
   }

   /// A 45 degree view from eye along +y, turned down by pitch radians.
   static void setUpView(const Point3F& eye, F32 pitch)
   {
      Matrix4F worldToEye;
      const F32 c = std::cos(pitch), s = std::sin(pitch);
      worldToEye(1, 1) = c;
      worldToEye(1, 2) = -s;
      worldToEye(2, 1) = s;
      worldToEye(2, 2) = c;
      worldToEye.setPosition(worldToEye.mulVector(-eye));
      testSupport::setUpPerspective(worldToEye, Width, Height);
   }

   /// Where a world point lands in the window (y down).
   static Point2I onScreen(const Point3F& world)
   {
      Point2I window;
      EXPECT_TRUE(testSupport::windowPoint(world, window));
      return window;
   }

   static ColorI at(const GBitmap& screen, Point2I p)
   {
      ColorI c;
      screen.getPixelColor(U32(p.x), U32(p.y), c);
      return c;
   }

   static std::string text(const ColorI& c)
   {
      return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
   }

   static bool isGround(const ColorI& c)
   {
      return std::abs(c.red - Ground.red) < 8 && std::abs(c.green - Ground.green) < 8 &&
             std::abs(c.blue - Ground.blue) < 8;
   }

   videoTest::GameWindow window;
   TextureRef toonRamp;
   std::vector<TextureRef> textures;
   ManagedLight light;
};
} // namespace

TEST_F(ShapeBaseDisplayTest, TheShapeAndItsPlanarShadowStandWhereTheyShould)
{
   TestShape* pillar = makeGhost({0, 0, 0});
   ASSERT_NE(pillar, nullptr);
   ASSERT_NE(pillar->getShapeInstance(), nullptr);
   EXPECT_TRUE(pillar->getCategoryBits() & ShapeBase::PlanarShadowCategories);

   // A point light up, in front and to the left: the pillar's shadow falls behind it to the right.
   light.type = LightPoint;
   light.position = {-3, -4, 6};
   light.radius = 30;
   light.color = {1, 1, 1, 1};
   light.shadowCaster = true;
   gClientSceneGraph->getLightManager().addLight(&light);

   setUpView({0, -9, 5}, 0.45f);
   GL::ClearColor(Ground.red / 255.0f, Ground.green / 255.0f, Ground.blue / 255.0f, 1);
   GL::ClearStencil(0);
   GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
   // As the 3D view does around the scene pass.
   GL::Enable(GL_DEPTH_TEST);
   gClientSceneGraph->renderScene(0xFFFFFFFF);
   EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
   std::unique_ptr<GBitmap> screen(testSupport::readBackBuffer(0, 0, Width, Height));
   ASSERT_TRUE(screen);
   FileStream out;
   EXPECT_TRUE(out.open(SHAPE_BASE_SCREEN_OUTPUT, File::FileWrite) && screen->writePNG(out))
      << SHAPE_BASE_SCREEN_OUTPUT;

   // The pillar's front face in its own colour, warmer than it is blue.
   const ColorI front = at(*screen, onScreen({0, -1, 1}));
   EXPECT_FALSE(isGround(front)) << text(front);
   EXPECT_GT(front.red, front.blue + 40) << text(front);

   // On the ground to its right the shadow darkens the clear colour; on the
   // lit side and far away the ground stays as it was.
   const ColorI shadow = at(*screen, onScreen({2.2f, 1, 0}));
   EXPECT_LT(shadow.red, Ground.red - 40) << text(shadow);
   EXPECT_NEAR(shadow.red, shadow.blue, 8) << "a grey shadow " << text(shadow);
   EXPECT_TRUE(isGround(at(*screen, onScreen({-2.2f, 0, 0}))));
   EXPECT_TRUE(isGround(at(*screen, {10, 10})));

   // Without the shadow-casting light the ground right of the pillar is bare.
   light.shadowCaster = false;
   GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
   gClientSceneGraph->renderScene(0xFFFFFFFF);
   std::unique_ptr<GBitmap> unshadowed(testSupport::readBackBuffer(0, 0, Width, Height));
   GL::Disable(GL_DEPTH_TEST);
   EXPECT_TRUE(isGround(at(*unshadowed, onScreen({2.2f, 1, 0}))));
}
