// The village's ground (a TSStatic of the demo's ground shape) drawn by Mesa
// under a private Xvfb through the client scene graph, seen from straight
// above: the ground's colour fills the middle of the frame; a physics ray
// down hits its collision mesh while the container's ray finds nothing.
// The frame is kept as WORLD_OBJECT_SCREEN_OUTPUT in the build folder.
#include <memory>

#include "collision/odePhysics.h"
#include "core/fileStream.h"
#include "game/tsStatic.h"
#include "shapeDisplayTestSupport.h"

namespace
{
using shapeBaseTest::Height;
using shapeBaseTest::Width;
using WorldObjectDisplayTest = shapeBaseTest::ShapeDisplayTest;

/// A client copy made by hand, as the local connection makes it: it knows its server object.
class GroundGhost : public TSStatic
{
public:
   explicit GroundGhost(TSStatic* server)
   {
      mNetFlags = IsGhost;
      setServerObject(server);
   }
};

constexpr ColorI Grass{90, 150, 70, 255};
} // namespace

TEST_F(WorldObjectDisplayTest, TheGroundFillsTheViewFromAboveAndOnlyPhysicsRaysHitIt)
{
   ASSERT_TRUE(odeInit());
   for (bool clamp : {false, true})
      textures.emplace_back("quorl/data/shapes/grass_terrain", shaderTest::solidBitmap(2, 2, {Grass}), TextureType::Mesh, clamp);
   ASSERT_NE(shapeBaseTest::fileShapeResource("quorl/data/shapes/ground.dts", shapeBaseTest::demoShape("ground.txt")),
             nullptr);
   TSStatic* server = new TSStatic;
   server->mShapeName = StringTable::insert("quorl/data/shapes/ground.dts");
   ASSERT_TRUE(server->registerObject());
   GroundGhost* ghost = new GroundGhost(server);
   ghost->mShapeName = server->mShapeName;
   ASSERT_TRUE(ghost->registerObject());
   EXPECT_EQ(ghost->getCategoryBits(), server->getCategoryBits()) << "the lights that reach it follow its twin's bits";
   Sim::getRootGroup()->addObject(server);
   Sim::getRootGroup()->addObject(ghost);

   light.type = LightPoint;
   light.position = {1, -2, 8};
   light.radius = 40;
   light.color = {1, 1, 1, 1};
   gClientSceneGraph->getLightManager().addLight(&light);
   setUpView({0, 0, 12}, 1.5707964f);
   GL::ClearColor(shapeBaseTest::Ground.red / 255.0f, shapeBaseTest::Ground.green / 255.0f,
                  shapeBaseTest::Ground.blue / 255.0f, 1);
   GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   GL::Enable(GL_DEPTH_TEST);
   gClientSceneGraph->renderScene(0xFFFFFFFF);
   GL::Disable(GL_DEPTH_TEST);
   EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
   std::unique_ptr<GBitmap> screen(testSupport::readBackBuffer(0, 0, Width, Height));
   ASSERT_TRUE(screen);
   FileStream out;
   EXPECT_TRUE(out.open(WORLD_OBJECT_SCREEN_OUTPUT, File::FileWrite) && screen->writePNG(out))
      << WORLD_OBJECT_SCREEN_OUTPUT;

   const ColorI centre = at(*screen, {Width / 2, Height / 2});
   EXPECT_FALSE(isGround(centre)) << "the frame is not blank: " << text(centre);
   EXPECT_GT(centre.green, centre.red + 20) << text(centre);
   EXPECT_GT(centre.green, centre.blue + 20) << text(centre);

   RayInfo hit;
   const Point3F start{0, 0, 10}, end{0, 0, -10};
   ASSERT_TRUE(odeRayCast(&hit, &start, &end, OdeCategory::SurfaceMask));
   EXPECT_EQ(hit.object, server);
   EXPECT_NEAR(hit.point.z, -0.07f, 0.001f);
   SceneRayInfo info;
   EXPECT_FALSE(gServerContainer.castRay(start, end, 0xFFFFFFFF, &info));
   EXPECT_FALSE(gClientContainer.castRay(start, end, 0xFFFFFFFF, &info));
}
