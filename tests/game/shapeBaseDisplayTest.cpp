// A shape-base ghost drawn by Mesa under a private Xvfb through the client
// scene graph: the toon-shaded pillar and the planar shadow a point light
// casts from it, kept as SHAPE_BASE_SCREEN_OUTPUT in the build folder.
#include <memory>

#include "core/fileStream.h"
#include "shapeDisplayTestSupport.h"

namespace
{
using gameTest::TestShape;
using shapeBaseTest::Ground;
using shapeBaseTest::Height;
using shapeBaseTest::Width;
using ShapeBaseDisplayTest = shapeBaseTest::ShapeDisplayTest;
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
