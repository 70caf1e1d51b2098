// The light manager's scoring, selection, per-mesh narrowing, serial and
// GL loading (over the recording GL table), and its dump.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "platform/platformGL.h"
#include "platform/platformVideo.h"
#include "sceneGraph/lightManager.h"
#include "support/testSupport.h"

namespace
{
// Builds lights and spheres with known numbers and checks what the light manager makes of them.
// The fixture's add registers a light, setupLightsForSphere picks and orders those that reach a
// sphere, setupLightsForMesh narrows that pick to one mesh, and selection reads the result back
// through getLights. The manager works on the registered pointers, so a test may go on changing a
// light after add, provided it does so before the setup call that should see the change.
ManagedLight makeLight(S32 type, Point3F position, ColorF color, F32 radius = 20.0f)
{
   ManagedLight light;
   light.type = type;
   light.position = position;
   light.color = color;
   light.radius = radius;
   return light;
}

SphereF sphereAt(Point3F centre, F32 radius = 1.0f)
{
   SphereF sphere;
   sphere.center = centre;
   sphere.radius = radius;
   return sphere;
}

const ColorF White{1, 1, 1, 1};
// Alpha is 1, yet a light of this colour scores 0: only red, green and blue enter the luminance.
const ColorF Black{0, 0, 0, 1};

// gtest constructs a new fixture for each test, so the manager starts without lights every time
// and only the console is shared by the suite.
class LightManagerTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { testSupport::startConsole(); }

   /// Registers a light the fixture keeps alive.
   ManagedLight* add(const ManagedLight& light)
   {
      // Each light is copied into its own heap block, so the pointer handed to the manager and to
      // the caller stays valid when the vector grows.
      owned.push_back(std::make_unique<ManagedLight>(light));
      manager.addLight(owned.back().get());
      return owned.back().get();
   }

   // Copies the selected pointers, best score first, out of the manager's array, so the result can
   // still be compared after a later setup call. The ambient sum is dropped here; tests read it
   // with getAmbient.
   std::vector<ManagedLight*> selection() const
   {
      ColorF ambient;
      ManagedLight* const* lights = nullptr;
      U32 count = 0;
      manager.getLights(ambient, lights, count);
      return std::vector<ManagedLight*>(lights, lights + count);
   }

   // Declared before the manager and so destroyed after it: the registered pointers stay valid for
   // the manager's whole life.
   std::vector<std::unique_ptr<ManagedLight>> owned;
   LightManager manager;
};

// A score is a base for the type (point 100, vector 1000, ambient 10000) plus 100 times the
// luminance of the clamped colour. For points the luminance part also fades by 1 - (distance /
// R)², where R is the light radius plus the sphere radius. At 10.5 of 21 that leaves 0.75, so a
// luminance of 0.173 gives 100 + 12.975. Black, a distance of R or more, or a mask without a
// common bit gives 0.
TEST_F(LightManagerTest, ScoresFollowReachLuminanceAndType)
{
   // The sphere sits at the origin with radius 1; the light radius is 20, so R = 21.
   struct Case
   {
      const char* what;
      S32 type;
      Point3F position;
      ColorF color;
      F32 radius;
      U32 mask;
      F32 expected;
   };
   const F32 l = 0.346f * 0.5f; // luminance of (0.5, 0, 0)
   // A negative light radius counts as 0, which leaves R = 1 from the sphere alone; a point at 0.5
   // then keeps 1 - 0.25 = 0.75 of its luminance. White has luminance 1.004, as the three weights
   // do not add up to exactly 1.
   const Case cases[] = {
      {"black point", LightPoint, {0, 0, 0}, {0, 0, 0, 1}, 20, ~0u, 0},
      {"black vector", LightVector, {0, 0, 0}, {0, 0, 0, 1}, 20, ~0u, 0},
      {"black ambient (alpha only)", LightAmbient, {0, 0, 0}, {0, 0, 0, 1}, 20, ~0u, 0},
      {"negative colour clamps to black", LightSpot, {0, 0, 0}, {-1, -2, -3, 1}, 20, ~0u, 0},
      {"point at the centre", LightPoint, {0, 0, 0}, {0.5f, 0, 0, 1}, 20, ~0u, 100 + 100 * l},
      {"point half way", LightPoint, {10.5f, 0, 0}, {0.5f, 0, 0, 1}, 20, ~0u, 100 + 100 * l * 0.75f},
      {"point exactly at the reach", LightPoint, {21, 0, 0}, White, 20, ~0u, 0},
      {"vector in reach", LightVector, {20, 0, 0}, {0.5f, 0, 0, 1}, 20, ~0u, 1000 + 100 * l},
      {"vector out of reach", LightVector, {22, 0, 0}, White, 20, ~0u, 0},
      {"ambient in reach", LightAmbient, {0, 5, 0}, {0.5f, 0, 0, 1}, 20, ~0u, 10000 + 100 * l},
      {"over-bright clamps to 1", LightVector, {0, 0, 0}, {9, 9, 9, 1}, 20, ~0u, 1000 + 100 * (0.346f + 0.588f + 0.07f)},
      {"mask misses", LightPoint, {0, 0, 0}, White, 20, 0x1, 0},
      {"negative radius reaches like 0", LightPoint, {0.5f, 0, 0}, White, -5, ~0u, 100 + 100 * 1.004f * 0.75f},
   };
   for (const Case& c : cases)
   {
      ManagedLight light = makeLight(c.type, c.position, c.color, c.radius);
      light.mask = 0x2;
      // ~0u in a row means a mask that matches: it becomes the light's own bit 0x2. The one row
      // with 0x1 shares no bit with the light.
      const U32 objectMask = c.mask == ~0u ? 0x2 : c.mask;
      EXPECT_NEAR(LightManager::scoreLight(light, sphereAt({0, 0, 0}), objectMask), c.expected, 1e-3f) << c.what;
   }
}

// The bases keep the types apart: the dim vector light scores about 1010, the near point about 200
// and the far one about 149. Ambient lights score highest of all but never appear in the
// selection; they go into the ambient sum instead. The black point scores 0 and is left out,
// although it sits at the centre.
TEST_F(LightManagerTest, SelectionOrdersCandidatesAndSumsAmbient)
{
   ManagedLight* farPoint = add(makeLight(LightPoint, {15, 0, 0}, White));
   ManagedLight* nearPoint = add(makeLight(LightPoint, {1, 0, 0}, White));
   ManagedLight* vector = add(makeLight(LightVector, {20, 0, 0}, {0.1f, 0.1f, 0.1f, 1}));
   add(makeLight(LightPoint, {0, 0, 0}, Black));
   add(makeLight(LightAmbient, {0, 0, 0}, {0.7f, 0.2f, 0.0f, 0.5f}));
   add(makeLight(LightAmbient, {0, 0, 0}, {0.6f, 0.2f, 0.0f, 0.5f}));
   add(makeLight(LightAmbient, {100, 0, 0}, {0.5f, 0.5f, 0.5f, 1})); // out of reach
   manager.setupLightsForSphere(sphereAt({0, 0, 0}), ~0u);

   EXPECT_EQ(selection(), (std::vector<ManagedLight*>{vector, nearPoint, farPoint}));
   // (0, 0, 0, 1) + two ambients, clamped per component.
   const ColorF ambient = manager.getAmbient();
   // Red sums to 0.7 + 0.6 = 1.3 and is clamped to 1, while green stays at 0.2 + 0.2. Alpha starts
   // at 1 and is clamped back to it. The ambient at x = 100 would have shown in green and blue.
   EXPECT_FLOAT_EQ(ambient.red, 1.0f);
   EXPECT_FLOAT_EQ(ambient.green, 0.4f);
   EXPECT_FLOAT_EQ(ambient.blue, 0.0f);
   EXPECT_FLOAT_EQ(ambient.alpha, 1.0f);
   EXPECT_FALSE(manager.hasNoLights());
}

TEST_F(LightManagerTest, SelectionKeepsTheBest128)
{
   // Spaced 0.1 apart from 0 to 12.9, all within the reach of 21, so only the cap can leave a
   // light out.
   std::vector<ManagedLight*> lights;
   for (U32 i = 0; i < 130; ++i)
      lights.push_back(add(makeLight(LightPoint, {F32(i) * 0.1f, 0, 0}, White)));
   manager.setupLightsForSphere(sphereAt({0, 0, 0}), ~0u);

   ASSERT_EQ(manager.getLightCount(), LightManager::MaxSelected);
   // The cap applies to the selection, not to the candidates, which keep all 130.
   EXPECT_EQ(manager.getCandidates().size(), 130u);
   const std::vector<ManagedLight*> chosen = selection();
   // Nearer lights score higher: the two farthest are the ones left out.
   EXPECT_EQ(chosen.front(), lights[0]);
   EXPECT_EQ(std::count(chosen.begin(), chosen.end(), lights[128]), 0);
   EXPECT_EQ(std::count(chosen.begin(), chosen.end(), lights[129]), 0);
}

// The serial tells users of the selection that it may have changed. Repeating a setup with the
// same sphere in the same frame leaves it alone, and so does clearing what is already clear.
TEST_F(LightManagerTest, SerialGrowsOncePerChangeAndOncePerFrame)
{
   add(makeLight(LightPoint, {1, 0, 0}, White));
   const SphereF sphere = sphereAt({0, 0, 0});
   const U32 start = manager.getLightSetSerial();

   manager.setupLightsForSphere(sphere, ~0u);
   manager.setupLightsForSphere(sphere, ~0u);
   EXPECT_EQ(manager.getLightSetSerial(), start + 1) << "same sphere, same frame";

   // Swapping the buffers is what starts a new frame for the manager, so the same sphere is
   // evaluated again afterwards.
   Video::swapBuffers();
   manager.setupLightsForSphere(sphere, ~0u);
   EXPECT_EQ(manager.getLightSetSerial(), start + 2) << "a new frame";

   manager.clearLights();
   EXPECT_EQ(manager.getLightSetSerial(), start + 3);
   manager.clearLights();
   EXPECT_EQ(manager.getLightSetSerial(), start + 3) << "nothing to clear";
   EXPECT_TRUE(manager.hasNoLights());
}

TEST_F(LightManagerTest, MeshNarrowingKeepsOrderAndCap)
{
   // Three lights reaching the sphere; the mesh box (object space = world
   // shifted by -10 on x) meets only the reach boxes of the first and third.
   ManagedLight* a = add(makeLight(LightPoint, {8, 0, 0}, White, 3));
   ManagedLight* b = add(makeLight(LightPoint, {0, 0, 0}, White, 3));
   ManagedLight* c = add(makeLight(LightVector, {12, 0, 0}, {0.1f, 0.1f, 0.1f, 1}, 3));
   // The sphere reaches from 0 to 20 on x, so R is 13. The vector light comes first by its type,
   // then a at distance 2, then b at distance 10.
   manager.setupLightsForSphere(sphereAt({10, 0, 0}, 10), ~0u);
   ASSERT_EQ(selection(), (std::vector<ManagedLight*>{c, a, b}));

   Matrix4F worldToObject;
   worldToObject.setPosition({-10, 0, 0});
   const Box3F box{{-1, -1, -1}, {1, 1, 1}}; // a reaches -5..1, b -13..-7, c -1..5
   const U32 serial = manager.getLightSetSerial();
   // The last argument caps the count. With room for 5, only the box test drops a light, and the
   // survivors keep their score order.
   manager.setupLightsForMesh(worldToObject, box, 5);
   EXPECT_EQ(selection(), (std::vector<ManagedLight*>{c, a}));
   EXPECT_EQ(manager.getLightSetSerial(), serial + 1);

   manager.setupLightsForMesh(worldToObject, box, 5);
   EXPECT_EQ(manager.getLightSetSerial(), serial + 1) << "same narrowing again";

   // With a cap of 1 the best scored light stays, though a meets the box as well.
   manager.setupLightsForMesh(worldToObject, box, 1);
   EXPECT_EQ(selection(), (std::vector<ManagedLight*>{c}));

   manager.clearLights();
   manager.setupLightsForMesh(worldToObject, box, 5);
   EXPECT_EQ(manager.getLightCount(), 0u) << "no candidates after clearLights";
}

// Registered lights stay in the order they were added. Adding one twice keeps a single entry,
// removing an unknown one changes nothing, and a light removed and added again goes to the end.
TEST_F(LightManagerTest, RegistrationIgnoresDuplicatesAndStrangers)
{
   ManagedLight first, second, stranger;
   manager.addLight(&first);
   manager.addLight(&second);
   manager.addLight(&first);
   manager.removeLight(&stranger);
   ASSERT_EQ(manager.getRegisteredLights().size(), 2u);
   manager.removeLight(&first);
   ASSERT_EQ(manager.getRegisteredLights().size(), 1u);
   EXPECT_EQ(manager.getRegisteredLights()[0], &second);

   first.shadowCaster = second.shadowCaster = stranger.shadowCaster = true;
   manager.addLight(&first);
   manager.addLight(&stranger);
   ManagedLight* casters[2] = {};
   // Three registered lights cast shadows, but the array has room for two, so the first two in
   // registration order are returned and stranger is not.
   EXPECT_EQ(manager.getShadowCasters(casters, 2), 2u);
   EXPECT_EQ(casters[0], &second);
   EXPECT_EQ(casters[1], &first);
}

// The view-space copies are computed during setupLightsForSphere from the model-view matrix
// current at that moment. Positions take the camera's translation, (3, 4, 5) + (-1, -2, -3) = (2,
// 2, 2), while basis vectors are directions and do not.
TEST_F(LightManagerTest, ViewDataFollowsTheCamera)
{
   ManagedLight* light = add(makeLight(LightSpot, {3, 4, 5}, White));
   light->basis[1] = {0, 0, -1};
   Matrix4F camera;
   camera.setPosition({-1, -2, -3});
   GLState::setMatrixMode(GL_MODELVIEW);
   {
      ScopedGLRecorder recorder;
      GLState::loadMatrix(camera, true);
      manager.setupLightsForSphere(sphereAt({3, 4, 5}), ~0u);
      // Resets the matrix before the checks, which still expect the values from the setup call.
      GLState::loadIdentity();
   }
   EXPECT_EQ(light->viewPosition, (Point3F{2, 2, 2}));
   EXPECT_EQ(light->viewBasis[1], (Point3F{0, 0, -1}));
}

TEST_F(LightManagerTest, GLLoadClampsAndDisablesTheSurplus)
{
   // 10 selected, the driver offers 8: lights 0..7 are loaded; a later load of
   // 3 disables 3..7. A spot of 120 degrees goes to GL as 90, radius 0 as a
   // finite attenuation.
   ScopedGLCapabilities caps;
   gGLCapabilities.maxLights = 8;
   for (U32 i = 0; i < 10; ++i)
      add(makeLight(LightPoint, {F32(i), 0, 0}, White));
   ManagedLight* spot = owned[0].get();
   spot->type = LightSpot;
   spot->spotAngle = 120;
   spot->radius = 0;
   // Components outside 0..1 are clamped on the way to GL, so the diffuse colour arrives as (1, 1,
   // 1, 0).
   spot->color = {2, 2, 2, -1};
   // Bit 0x1 is on every light and 0x2 only on the first three, so the object mask alone switches
   // between 10 selected lights and 3.
   for (U32 i = 0; i < 10; ++i)
      owned[i]->mask = i < 3 ? 0x3 : 0x1;

   ScopedGLRecorder recorder;
   manager.setupLightsForSphere(sphereAt({0, 0, 0}, 30), ~0u);
   // The spot must come first, because the checks below look for its values under GL_LIGHT0.
   ASSERT_EQ(selection().front(), spot);
   manager.installGLLights();

   std::vector<GLenum> enabled;
   for (const GLCall& call : GLRecorder::callsTo("glEnable"))
      enabled.push_back(call.enumArg(0));
   EXPECT_EQ(enabled.size(), 8u);
   EXPECT_EQ(enabled.back(), GLenum(GL_LIGHT7));
   EXPECT_EQ(GLRecorder::count("glDisable"), 0u);
   // GL accepts a spot cutoff of 0 to 90 degrees, or 180, so 120 has to be cut to 90. The
   // quadratic attenuation is 4 / radius², which a radius of 0 would turn into a division by zero;
   // the minimum radius takes its place.
   for (const GLCall& call : GLRecorder::callsTo("glLightf"))
      if (call.enumArg(0) == GL_LIGHT0 && call.enumArg(1) == GL_SPOT_CUTOFF)
         EXPECT_FLOAT_EQ(call.floatArg(2), 90.0f);
      else if (call.enumArg(0) == GL_LIGHT0 && call.enumArg(1) == GL_QUADRATIC_ATTENUATION)
         EXPECT_FLOAT_EQ(call.floatArg(2), 4.0f / (LightManager::MinAttenuationRadius * LightManager::MinAttenuationRadius));
   for (const GLCall& call : GLRecorder::callsTo("glLightfv"))
      if (call.enumArg(0) == GL_LIGHT0 && call.enumArg(1) == GL_DIFFUSE)
         EXPECT_EQ(call.floats(), (std::vector<F32>{1, 1, 1, 0}));

   // A second load of the same selection must not issue a single GL call.
   GLRecorder::clear();
   manager.installGLLights();
   EXPECT_TRUE(GLRecorder::calls().empty()) << "unchanged selection";

   manager.setupLightsForSphere(sphereAt({0, 0, 0}, 30), 0x2); // the first three
   ASSERT_EQ(manager.getLightCount(), 3u);
   // Cleared after the setup so that only the calls of the load itself are counted.
   GLRecorder::clear();
   manager.installGLLights();
   std::vector<GLenum> disabled;
   for (const GLCall& call : GLRecorder::callsTo("glDisable"))
      disabled.push_back(call.enumArg(0));
   // Eight lights were enabled by the first load and three are wanted now, so exactly the
   // difference is switched off.
   EXPECT_EQ(disabled, (std::vector<GLenum>{GL_LIGHT3, GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7}));
   EXPECT_EQ(manager.getGLEnabledCount(), 3u);
   EXPECT_EQ(GLState::getStackDepth(GLState::ModelviewStack), 1u) << "the model-view push is popped";
}

TEST_F(LightManagerTest, DumpPrintsEveryLight)
{
   ManagedLight* light = add(makeLight(LightVector, {1, 2.5f, -3}, {0.25f, 0.5f, 1, 1}, 7));
   // Set to true because false is the default. The basis, the spot angle and the texture are left
   // alone, so the dump shows their defaults as well.
   light->shadowCaster = true;
   testSupport::ConsoleCapture capture;
   manager.dump();
   // Numbers are printed with three decimals and the colour without its alpha.
   EXPECT_EQ(capture.joined(), "- Light manager dump ---------------------------------------\n"
                               "[000] type: Vector\n"
                               "      position: { 1.000, 2.500, -3.000 }\n"
                               "      basis[x]: { 1.000, 0.000, 0.000 }\n"
                               "      basis[y]: { 0.000, 1.000, 0.000 }\n"
                               "      basis[z]: { 0.000, 0.000, 1.000 }\n"
                               "      color: { 0.250, 0.500, 1.000 }\n"
                               "      radius: 7.000\n"
                               "      spotAngle: 180.000\n"
                               "      spotTexture: nil\n"
                               "      shadowCaster: true");
}
} // namespace
