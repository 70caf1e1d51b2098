// The light manager's GL lights read back from Mesa under a private Xvfb.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dgl/glState.h"
#include "platform/platformGL.h"
#include "sceneGraph/lightManager.h"
// Last: it brings Xlib and its macros.
#include "platform/displayTestSupport.h"

namespace
{
class LightDisplayTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { testSupport::startConsole(); }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Light Test")) << SDL_GetError();
   }

   // The manager is handed a plain pointer, so the fixture keeps the light alive. Holding each
   // light through its own unique_ptr keeps earlier pointers valid when the vector grows.
   ManagedLight* add(S32 type, Point3F position, F32 radius)
   {
      owned.push_back(std::make_unique<ManagedLight>());
      ManagedLight* light = owned.back().get();
      light->type = type;
      light->position = position;
      light->radius = radius;
      manager.addLight(light);
      return light;
   }

   static std::vector<F32> lightValues(GLenum light, GLenum pname, U32 count)
   {
      // Filled with -7 so that a query which writes nothing shows up, instead of passing as a
      // plausible 0. At most 4 values can be asked for.
      GLfloat values[4] = {-7, -7, -7, -7};
      GL::GetLightfv(light, pname, values);
      return std::vector<F32>(values, values + count);
   }

   // Members are destroyed in reverse order: the manager first, then the lights it was given, and
   // the window last.
   videoTest::GameWindow window;
   std::vector<std::unique_ptr<ManagedLight>> owned;
   LightManager manager;
};

SphereF origin(F32 radius)
{
   SphereF sphere;
   sphere.radius = radius;
   return sphere;
}

TEST_F(LightDisplayTest, SelectionReachesTheDriverLights)
{
   const S32 driverLights = gGLCapabilities.maxLights;
   ASSERT_GE(driverLights, 8);
   // The camera (world to eye) moves the world by (0, 0, -10): GL keeps
   // positions in eye space, so the read-back shows that shift.
   Matrix4F camera;
   camera.setPosition({0, 0, -10});
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::loadMatrix(camera, true);
   // The current matrix is the identity again, so the shift in the read-back can only come from
   // the camera matrix that GLState kept.
   GLState::loadIdentity();

   ManagedLight* spot = add(LightSpot, {0, 0, 0}, 2);
   // GL accepts a cutoff of 0 to 90 degrees, or 180 for no cone, so 120 must come back as 90. The
   // red value of 2 is likewise expected back as 1.
   spot->spotAngle = 120;
   spot->basis[1] = {0, 0, -1};
   spot->color = {2, 1, 1, 1};
   ManagedLight* vector = add(LightVector, {0, 0, 0}, 100);
   vector->basis[1] = {0, 1, 0};
   ManagedLight* zeroRadius = add(LightPoint, {1, 0, 0}, 0);
   // Adds driverLights - 1 point lights, which makes driverLights + 2 with the three above. With 8
   // driver lights that is 10, two more than GL can load.
   for (S32 i = 3; i < driverLights + 2; ++i)
      add(LightPoint, {F32(i), 0, 0}, 50)->mask = 0x1;

   manager.setupLightsForSphere(origin(60), ~0u);
   ASSERT_EQ(manager.getLightCount(), U32(driverLights + 2));
   ManagedLight* const* selected = nullptr;
   ColorF ambient;
   U32 count = 0;
   manager.getLights(ambient, selected, count);
   ASSERT_EQ(selected[0], vector);
   manager.installGLLights();

   // A w of 0 makes the light directional. GL wants the direction towards the light, so the basis
   // (0, 1, 0) is negated, and the camera's shift has no effect on it.
   EXPECT_EQ(lightValues(GL_LIGHT0, GL_POSITION, 4), (std::vector<F32>{0, -1, 0, 0}));
   EXPECT_EQ(lightValues(GL_LIGHT0, GL_SPOT_CUTOFF, 1), (std::vector<F32>{180}));
   // The order after the first light isn't assumed, so the spot and the radius 0 light are
   // searched for.
   S32 spotIndex = -1, zeroIndex = -1;
   for (U32 i = 0; i < count; ++i)
   {
      if (selected[i] == spot)
         spotIndex = S32(i);
      if (selected[i] == zeroRadius)
         zeroIndex = S32(i);
   }
   ASSERT_GE(spotIndex, 0);
   ASSERT_LT(spotIndex, driverLights);
   const GLenum spotLight = GL_LIGHT0 + spotIndex;
   EXPECT_EQ(lightValues(spotLight, GL_SPOT_CUTOFF, 1), (std::vector<F32>{90}));
   EXPECT_EQ(lightValues(spotLight, GL_POSITION, 4), (std::vector<F32>{0, 0, -10, 1}));
   EXPECT_EQ(lightValues(spotLight, GL_SPOT_DIRECTION, 3), (std::vector<F32>{0, 0, -1}));
   EXPECT_EQ(lightValues(spotLight, GL_DIFFUSE, 4), (std::vector<F32>{1, 1, 1, 1}));
   EXPECT_EQ(lightValues(spotLight, GL_SPECULAR, 4), (std::vector<F32>{0, 0, 0, 1}));
   EXPECT_FLOAT_EQ(lightValues(spotLight, GL_QUADRATIC_ATTENUATION, 1)[0], 1.0f);
   // The radius 0 light may fall among the surplus, in which case there is no GL light to read. If
   // it is loaded, its falloff must be steep but finite.
   if (zeroIndex >= 0 && zeroIndex < driverLights)
   {
      const F32 attenuation = lightValues(GL_LIGHT0 + zeroIndex, GL_QUADRATIC_ATTENUATION, 1)[0];
      EXPECT_TRUE(std::isfinite(attenuation)) << "radius 0";
      EXPECT_GT(attenuation, 1000.0f);
   }
   for (S32 i = 0; i < driverLights; ++i)
      EXPECT_EQ(GL::IsEnabled(GL_LIGHT0 + i), GL_TRUE) << i;
   EXPECT_EQ(manager.getGLEnabledCount(), U32(driverLights)) << "the surplus selection is not loaded";

   // Fewer lights later: the surplus GL lights are switched off.
   manager.setupLightsForSphere(origin(0.5f), 0x2); // the spot and the vector
   const U32 fewer = manager.getLightCount();
   // Without a smaller count, the loop below would have no light to find switched off.
   ASSERT_LT(fewer, U32(driverLights));
   manager.installGLLights();
   for (S32 i = 0; i < driverLights; ++i)
      EXPECT_EQ(GL::IsEnabled(GL_LIGHT0 + i), i < S32(fewer) ? GL_TRUE : GL_FALSE) << i;
   GLfloat sceneAmbient[4] = {};
   GL::GetFloatv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
   // No ambient light was added, so the scene's ambient colour is black with an alpha of 1.
   EXPECT_EQ(std::vector<F32>(sceneAmbient, sceneAmbient + 4), (std::vector<F32>{0, 0, 0, 1}));
}
} // namespace
