// The display tests of game objects: the 800 x 600 game window on the
// private X server with the toon shaders, the pillar shape's data block and
// ghosts of it in the client scene, a camera set-up and pixel helpers.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/resManager.h"
#include "dgl/glState.h"
#include "sceneGraph/sceneGraph.h"
#include "shapeBaseTestSupport.h"
#include "sim/simBase.h"
// Last: it brings Xlib and its macros.
#include "sceneGraph/shaderDisplayTestSupport.h"

namespace shapeBaseTest
{
using gameTest::TestShape;

constexpr S32 Width = 800;
constexpr S32 Height = 600;
const ColorI Ground{200, 200, 200, 255};

class ShapeDisplayTest : public ShapeBaseTest
{
protected:
   static void SetUpTestSuite() { shaderTest::startConsoleAndFrameAllocator(); }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Shape Display Test")) << SDL_GetError();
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
      // The shapes the data blocks held go before their textures do.
      if (ResourceMgr* resources = ResourceMgr::GetShared())
         resources->getDictionary()->Purge();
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
} // namespace shapeBaseTest
