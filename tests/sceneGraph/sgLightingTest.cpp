// The lighting add-on in the scene graph: the six lighting models' numbers
// and GL lights, and the scene lighting's light selection for one object
// (scores, zones, spots, the light group, the environment light and the GL
// lights it programs, over the recording GL table).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/console.h"
#include "dgl/glRecorder.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneLighting.h"
#include "sceneGraph/sgLightingModel.h"
#include "support/testSupport.h"

namespace
{
// The type defaults to 0. The tests pass 1 and 5 for spot lights and 2 for a vector light, whose
// position does not count.
LightInfo pointLight(Point3F position, F32 radius, ColorF color = {1, 1, 1, 1}, S32 type = 0)
{
   LightInfo light;
   light.type = type;
   light.position = position;
   light.radius = radius;
   light.color = color;
   return light;
}

/// The model's answers for light, bound for the call.
template <class F> auto withModel(const char* name, LightInfo& light, F question)
{
   // The model is a shared registry entry and not a copy, so the light bound to it has to be
   // unbound again before another caller uses it. An unknown name quietly gives the first model.
   sgLightingModel& model = findLightingModel(name);
   model.bindLight(&light);
   // Held by value, so the answer remains valid after the light is unbound.
   const auto answer = question(model);
   model.unbindLight();
   return answer;
}

// ---- the models ------------------------------------------------------------------------------------------

class LightingModelTest : public ::testing::Test
{
protected:
   // The registry test runs script through Con::evaluate, which needs the console started.
   static void SetUpTestSuite() { testSupport::startConsole(); }
};

TEST_F(LightingModelTest, RegistryOrderNamesAndLookup)
{
   // Fatal on a mismatch, as the checks below index the registry by position.
   ASSERT_EQ(sgLightingModelCount(), 6u);
   EXPECT_STREQ(sgLightingModelName(0), "SG - Original Stock (Glimmerset)");
   EXPECT_STREQ(sgLightingModelName(1), "SG - Original Advanced (Glimmerset)");
   EXPECT_STREQ(sgLightingModelName(5), "SG - Near Linear Fast Falloff (Glimmerset)");
   EXPECT_EQ(Con::evaluate("return sgLightingModelCount();"), std::string("6"));
   EXPECT_EQ(Con::evaluate("return sgLightingModelName(1);"), std::string("SG - Original Advanced (Glimmerset)"));
   // One past the end and one before the start: script gets an empty string for either.
   for (const char* index : {"6", "-1"})
      EXPECT_EQ(Con::evaluate((std::string("return sgLightingModelName(") + index + ");").c_str()), std::string(""))
         << index;
   // Addresses are compared, so the lookup has to return the registry's own object.
   EXPECT_EQ(&findLightingModel("SG - Original Advanced (Glimmerset)"), lightingModels()[1]);
   // The match is on the whole name and on case. A near miss, an empty name or null yields the
   // first model, so callers never have to handle a missing one.
   for (const char* name : {"sg - original advanced (glimmerset)", "", "Original Advanced"})
      EXPECT_EQ(&findLightingModel(name), lightingModels()[0]) << name;
   EXPECT_EQ(&findLightingModel(nullptr), lightingModels()[0]);
}

TEST_F(LightingModelTest, FactorsReachAndAttenuation)
{
   // The factors are the constant, linear and quadratic terms of 1 / (x + y d + z d squared). The
   // reach is the distance at which that falls to 1/10, or to about 1/255 when toTenth is false;
   // without useAttenuation the advanced model answers with its radius.
   struct Case
   {
      const char* what;
      U32 model;
      F32 radius;
      Point3F factors;
      bool toTenth, useAttenuation;
      F32 reach;
   };
   // Each reach solves the divisor for 10. Inverse square: 1 + 0.01 d squared = 10 gives d = 30.
   // Near linear: 1 + 0.1 d = 10 gives 90. Advanced: 0.5 d = 10 gives 20. With radius 0 the
   // factors are (1,0,0), the light never fades, and the reach is the fixed 1000000.
   const Case cases[] = {
      {"inverse square to 1/255", 2, 10, {1, 0, 0.01f}, false, true, std::sqrt(254.00447f / 0.01f)},
      {"inverse square to 1/10", 2, 10, {1, 0, 0.01f}, true, true, 30},
      {"advanced by its radius", 1, 12, {0, 0.5f, 0}, true, false, 12},
      {"advanced by attenuation", 1, 12, {0, 0.5f, 0}, true, true, 20},
      {"stock", 0, 10, {0, 0, 0.01f}, true, true, std::sqrt(1000.0f)},
      {"fast falloff", 3, 10, {1, 0, 0.1f}, true, true, std::sqrt(90.0f)},
      {"near linear", 4, 10, {1, 0.1f, 0}, true, true, 90},
      {"near linear fast", 5, 10, {1, 1, 0}, true, true, 9},
      {"a radius of 0 divides by nothing", 4, 0, {1, 0, 0}, true, true, 1000000},
   };
   for (const Case& c : cases)
   {
      LightInfo light = pointLight({0, 0, 0}, c.radius);
      const char* name = sgLightingModelName(c.model);
      const Point3F f = withModel(name, light, [](sgLightingModel& m) { return m.getAttenuationFactors(); });
      EXPECT_NEAR(f.x, c.factors.x, 1e-6f) << c.what;
      EXPECT_NEAR(f.y, c.factors.y, 1e-6f) << c.what;
      EXPECT_NEAR(f.z, c.factors.z, 1e-6f) << c.what;
      const F32 reach =
         withModel(name, light, [&](sgLightingModel& m) { return m.getReachRadius(c.toTenth, c.useAttenuation); });
      // The tolerance is relative, because the expected reaches run from 9 to 1000000.
      EXPECT_NEAR(reach, c.reach, c.reach * 1e-4f) << c.what;
   }
   LightInfo stock = pointLight({0, 0, 0}, 10);
   // At distance 5 the divisor is 0.01 x 25 = 0.25, so the attenuation is 4.
   EXPECT_FLOAT_EQ(withModel(sgLightingModelName(0), stock, [&](sgLightingModel& m) {
                      return m.getAttenuation(&stock, {5, 0, 0});
                   }),
                   4.0f)
      << "not clamped to 1";
   // At distance 0 the stock divisor is 0; the result is a large finite number and not a division
   // by zero.
   EXPECT_FLOAT_EQ(withModel(sgLightingModelName(0), stock, [&](sgLightingModel& m) {
                      return m.getAttenuation(&stock, {0, 0, 0});
                   }),
                   1000000.0f);
}

// Types 2 and 3 have no place in the world, so the radius of 5 must not matter: the attenuation is
// a constant 0.5 a million units away, and a box far out on all three axes is still reached.
TEST_F(LightingModelTest, NonLocalLightsReachEverything)
{
   for (S32 type : {2, 3})
      for (U32 model = 0; model < 6; model++)
      {
         LightInfo light = pointLight({0, 0, 0}, 5, {1, 1, 1, 1}, type);
         const char* name = sgLightingModelName(model);
         EXPECT_FLOAT_EQ(withModel(name, light, [&](sgLightingModel& m) { return m.getAttenuation(&light, {1e6f, 0, 0}); }),
                         0.5f);
         EXPECT_FLOAT_EQ(withModel(name, light, [](sgLightingModel& m) { return m.getReachRadius(false, true); }),
                         1000000.0f);
         EXPECT_TRUE(withModel(name, light, [](sgLightingModel& m) {
            return m.canReachBox(Box3F{{1e5f, 1e5f, 1e5f}, {1e5f + 1, 1e5f + 1, 1e5f + 1}});
         }));
      }
}

TEST_F(LightingModelTest, BoxReach)
{
   // The nearest point of the box to the origin is (10,0,0), so the lights placed there see it at
   // distance 10.
   const Box3F box{{10, -1, -1}, {12, 1, 1}};
   LightInfo dim = pointLight({0, 0, 0}, 5, {0.01f, 0.01f, 0.01f, 1});
   // The same weight of 4 leaves 1 / 4 = 0.25, well above the 1/255 limit, so only the colour
   // separates this light from the dim one.
   LightInfo bright = pointLight({0, 0, 0}, 5, {1, 1, 1, 1});
   // The colour 0.004 is just above 1/255, about 0.0039. It passes only because a light inside the
   // box is not weakened, however small its radius.
   LightInfo inside = pointLight({11, 0, 0}, 0.001f, {0.004f, 0, 0, 1});
   const char* stock = sgLightingModelName(0);
   const char* advanced = sgLightingModelName(1);
   // Stock at radius 5 and distance 10: w = 100 / 25 = 4, and 0.01 / 4 is below 1/255.
   EXPECT_FALSE(withModel(stock, dim, [&](sgLightingModel& m) { return m.canReachBox(box); }));
   EXPECT_TRUE(withModel(stock, bright, [&](sgLightingModel& m) { return m.canReachBox(box); }));
   EXPECT_TRUE(withModel(stock, inside, [&](sgLightingModel& m) { return m.canReachBox(box); })) << "w = 1 inside";
   EXPECT_FALSE(withModel(advanced, bright, [&](sgLightingModel& m) { return m.canReachBox(box); })) << "radius 5 < 10";
   // The advanced model decides by radius alone: 10.5 reaches past the nearest point at 10, where
   // 5 did not.
   bright.radius = 10.5f;
   EXPECT_TRUE(withModel(advanced, bright, [&](sgLightingModel& m) { return m.canReachBox(box); }));
}

TEST_F(LightingModelTest, GLLightsOfVectorAndSpotLights)
{
   ScopedGLRecorder recorder;
   LightInfo vector = pointLight({0, 0, 0}, 1, {1, 0.5f, 0.25f, 1}, 2);
   vector.ambient = {0.6f, 0.6f, 0.6f, 1};
   vector.direction = {0, 0, -1};
   LightInfo spot = pointLight({1, 2, 3}, 10, {1, 1, 1, 1}, 1);
   // The angle is that of the full cone, while GL takes the half angle as its cutoff, hence the 30
   // expected below.
   spot.spotAngle = 60;
   // The vector light goes to GL_LIGHT0 and the spot to GL_LIGHT1, so the recorded calls can be
   // told apart by their first argument.
   for (LightInfo* light : {&vector, &spot})
   {
      sgLightingModel& model = findLightingModel(sgLightingModelName(0));
      model.bindLight(light);
      model.setupGLLight(GL_LIGHT0 + (light == &spot ? 1 : 0));
      model.unbindLight();
   }
   std::vector<F32> vectorDiffuse, vectorPosition;
   // Zero is none of the expected values, so a call that was never made fails the checks.
   F32 spotCutoff = 0, vectorCutoff = 0, vectorLinear = 0;
   for (const GLCall& call : GLRecorder::callsTo("glLightfv"))
   {
      if (call.enumArg(0) == GL_LIGHT0 && call.enumArg(1) == GL_DIFFUSE)
         vectorDiffuse = call.floats();
      if (call.enumArg(0) == GL_LIGHT0 && call.enumArg(1) == GL_POSITION)
         vectorPosition = call.floats();
   }
   for (const GLCall& call : GLRecorder::callsTo("glLightf"))
   {
      // The conditional picks the variable to assign: the cutoff of light 1 goes to the spot's,
      // that of light 0 to the vector light's.
      if (call.enumArg(1) == GL_SPOT_CUTOFF)
         (call.enumArg(0) == GL_LIGHT1 ? spotCutoff : vectorCutoff) = call.floatArg(2);
      if (call.enumArg(0) == GL_LIGHT0 && call.enumArg(1) == GL_LINEAR_ATTENUATION)
         vectorLinear = call.floatArg(2);
   }
   ASSERT_EQ(vectorDiffuse.size(), 4u);
   // The ambient of 0.6 leaves 1 - 0.6 = 0.4 of the colour: red 1 x 0.4 = 0.4 and green 0.5 x 0.4
   // = 0.2.
   EXPECT_NEAR(vectorDiffuse[0], 0.4f, 1e-5f) << "scaled by 1 - the ambient's share";
   EXPECT_NEAR(vectorDiffuse[1], 0.2f, 1e-5f);
   // GL reads a position with w = 0 as the direction towards the light, so the light's own
   // direction of travel has to be negated.
   EXPECT_EQ(vectorPosition, (std::vector<F32>{0, 0, 1, 0})) << "the negated direction, w 0";
   // 180 is GL's value for a light without a cone.
   EXPECT_EQ(vectorCutoff, 180.0f);
   EXPECT_EQ(vectorLinear, 1.0f);
   EXPECT_EQ(spotCutoff, 30.0f);
   EXPECT_EQ(GLRecorder::count("glLightfv"), 9u) << "4 for the vector light, 5 with the spot direction";
}

TEST_F(LightingModelTest, LightmapLighting)
{
   struct Case
   {
      const char* what;
      U32 model;
      LightInfo light;
      Point3F point, normal;
      F32 diffuseRed;
   };
   // The surface is at the origin facing +z. One light is 10 above it and the other 10 below, so
   // the second lies behind the surface and must add nothing.
   LightInfo facing = pointLight({0, 0, 10}, 20);
   LightInfo behind = pointLight({0, 0, -10}, 20);
   LightInfo sun = pointLight({0, 0, 0}, 1, {1, 1, 1, 1}, 2);
   sun.direction = {0, 0, -1};
   // The spot sits above the point but aims along +x, 90 degrees away from the direction to the
   // point and far outside its 30 degree cone.
   LightInfo narrowSpot = pointLight({0, 0, 10}, 20, {1, 1, 1, 1}, 5);
   narrowSpot.direction = {1, 0, 0};
   narrowSpot.spotAngle = 30;
   // The out of reach case has distance 30 and radius 20: 1 - 900 / 400 is negative and has to end
   // up as 0, not as darkness subtracted from the lightmap.
   const Case cases[] = {
      // Stock, r 20: 1 / (100 / 400) = 4, clamped to 1.
      {"stock facing", 0, facing, {0, 0, 0}, {0, 0, 1}, 1},
      {"stock behind", 0, behind, {0, 0, 0}, {0, 0, 1}, 0},
      // Advanced: 1 - 100 / 400.
      {"advanced facing", 1, facing, {0, 0, 0}, {0, 0, 1}, 0.75f},
      {"advanced out of reach", 1, pointLight({0, 0, 30}, 20), {0, 0, 0}, {0, 0, 1}, 0},
      {"a vector light at full strength", 2, sun, {0, 0, 0}, {0, 0, 1}, 1},
      {"a static spot turned away", 0, narrowSpot, {0, 0, 0}, {0, 0, 1}, 0},
   };
   for (const Case& c : cases)
   {
      // bindLight takes a pointer to a light it may change, so each case works on its own copy.
      LightInfo light = c.light;
      sgLightingModel& model = findLightingModel(sgLightingModelName(c.model));
      model.bindLight(&light);
      // Runs after the light is bound and before any point is computed, since it prepares the
      // model for that light.
      model.prepareLightmapLighting();
      ColorF diffuse{0, 0, 0, 0}, ambient{0, 0, 0, 0};
      Point3F normal = c.normal, vector;
      model.computeLightmapLighting(c.point, normal, diffuse, ambient, vector);
      model.unbindLight();
      // Only red is compared; the lights in these cases are white.
      EXPECT_NEAR(diffuse.red, c.diffuseRed, 1e-5f) << c.what;
   }
}

// ---- the selection --------------------------------------------------------------------------------------

/// A scene object with a box at the origin and zone references of its own.
class LitObject : public SceneObject
{
public:
   // Writes the world box and the zone list directly, so an object can stand in chosen zones
   // without being added to a scene. The list links elements of refs, so refs must not grow and
   // the object must not be copied afterwards.
   explicit LitObject(std::vector<S32> zones = {})
   {
      mWorldBox = Box3F{{-1, -1, -1}, {1, 1, 1}};
      // Sized in full before linking, as a later reallocation would leave the nextInObj pointers
      // dangling.
      refs.resize(zones.size());
      for (size_t i = 0; i < zones.size(); i++)
      {
         refs[i].object = this;
         refs[i].zone = zones[i];
         refs[i].nextInObj = i + 1 < zones.size() ? &refs[i + 1] : nullptr;
      }
      mZoneRefHead = refs.empty() ? nullptr : &refs[0];
   }
   // The references belong to the vector, which is gone before the base destructor runs, so the
   // base must not find them through the list head.
   ~LitObject() override { mZoneRefHead = nullptr; }
   std::vector<SceneZoneRef> refs;
};

class SceneLightingTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { testSupport::startConsole(); }

   /// Registers copies of lights, the fixture keeps them.
   void registerAll(const std::vector<LightInfo>& add)
   {
      // The lights are all in place before the first is registered. The lighting keeps their
      // addresses, so the vector must not be resized after this.
      lights = add;
      for (LightInfo& light : lights)
         lighting.registerLight(&light);
   }
   const DynamicArray<LightInfo*>& choose(SceneObject& object) { return lighting.chooseLights(&object); }

   // Declared before lighting and so destroyed after it: the registered pointers stay valid for
   // the whole life of the lighting.
   std::vector<LightInfo> lights;
   SceneLighting lighting;
   ScopedGLRecorder recorder;
};

TEST_F(SceneLightingTest, ZoneRestrictedLightsNeedASharedZone)
{
   LightInfo restricted = pointLight({2, 0, 0}, 10);
   restricted.diffuseRestrictZone = true;
   restricted.zone = 3;
   // The copy keeps the restriction flag. Its first zone 9 occurs in no case, so this light can
   // only be chosen through its second zone 4.
   LightInfo secondZone = restricted;
   secondZone.zone = 9;
   secondZone.secondZone = 4;
   LightInfo open = pointLight({2, 0, 0}, 10);
   registerAll({restricted, secondZone, open});
   const struct
   {
      const char* what;
      std::vector<S32> zones;
      std::vector<const LightInfo*> selected;
   } cases[] = {
      {"no zones: only unrestricted lights", {}, {&lights[2]}},
      {"first zone matches", {3}, {&lights[0], &lights[2]}},
      {"second zone matches the light's second", {7, 4}, {&lights[1], &lights[2]}},
      {"no zone in common", {5, 6}, {&lights[2]}},
   };
   for (const auto& c : cases)
   {
      LitObject object(c.zones);
      // With all three flags off no environment light joins the selection, and it holds registered
      // lights only.
      object.mUseDefaultLighting = false;
      object.mReceiveSunLight = false;
      object.mReceiveLMLighting = false;
      const DynamicArray<LightInfo*>& chosen = choose(object);
      std::vector<const LightInfo*> got(chosen.begin(), chosen.end());
      std::vector<const LightInfo*> want = c.selected;
      // The selection is ordered by score, which does not matter here, so both lists are sorted by
      // address before the comparison.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << c.what;
   }
}

TEST_F(SceneLightingTest, ScoresOfSpotsGroupsAndDimLights)
{
   const Box3F box{{-1, -1, -1}, {1, 1, 1}};
   // The radius is the distance from the centre to a corner of the box, the square root of 1 + 1 +
   // 1.
   const SphereF sphere{{0, 0, 0}, std::sqrt(3.0f)};
   // A static spot whose plane puts every corner 0.005 (or 0.004) behind it.
   LightInfo spot = pointLight({0, 0, 0}, 10, {1, 1, 1, 1}, 5);
   LightInfo grey = pointLight({10, 0, 0}, 1, {0.3f, 0.3f, 0.3f, 1});
   grey.lightingModelName = sgLightingModelName(0);
   const struct
   {
      const char* what;
      F32 planeDistance;
      bool zero;
   } spots[] = {{"behind by more than 0.005", -1.0052f, true}, {"one corner at -0.004", -1.004f, false}};
   // The plane's normal is +x, so the corners at x = 1 come closest to its front: 1 - 1.0052 =
   // -0.0052 is past the tolerance of 0.005, while 1 - 1.004 = -0.004 is within it and keeps a
   // score.
   for (const auto& c : spots)
   {
      spot.spotPlane.set({1, 0, 0}, c.planeDistance);
      lighting.scoreLight(&spot, box, sphere, false);
      EXPECT_EQ(spot.score == 0, c.zero) << c.what;
   }
   // Stock with radius 1 at distance 10: attenuation 0.01; 0.29997 x 0.01 is below 1/255.
   lighting.scoreLight(&grey, box, sphere, false);
   EXPECT_EQ(grey.score, 0);
   LightInfo point = pointLight({3, 0, 0}, 30);
   lighting.scoreLight(&point, box, sphere, false);
   // The score as type 0 and outside a light group is the base for the two factors below.
   const S32 plain = point.score;
   point.type = 4;
   lighting.scoreLight(&point, box, sphere, false);
   // Type 4 counts four times. Truncating the base loses less than 1, so the product can be off by
   // up to 4, or by up to 6 in the next check; 8 covers both.
   EXPECT_NEAR(point.score, plain * 4, 8) << "scores are truncated";
   // The group factor of 1.5 comes on top of the type's: 4 x 1.5 = 6.
   point.inLightGroup = true;
   lighting.scoreLight(&point, box, sphere, false);
   EXPECT_NEAR(point.score, plain * 6, 8);
}

TEST_F(SceneLightingTest, TwelveLightsKeepTenAndProgramEight)
{
   std::vector<LightInfo> twelve;
   // The lights stand at x = 2 to 13 and differ only in distance, so the score has to fall with
   // the index.
   for (U32 i = 0; i < 12; i++)
      twelve.push_back(pointLight({F32(i) + 2, 0, 0}, 40));
   registerAll(twelve);
   LitObject object({0});
   object.mUseDefaultLighting = false;
   object.mReceiveSunLight = false;
   object.mReceiveLMLighting = false;
   lighting.setupDynamicLights(&object);
   const DynamicArray<LightInfo*>& selected = lighting.getSelectedLights();
   // Ten are kept although GL is given only eight; the list is checked for falling scores, so the
   // lights left out are the weakest.
   ASSERT_EQ(selected.size(), 10u);
   for (U32 i = 1; i < selected.size(); i++)
      EXPECT_GE(selected[i - 1]->score, selected[i]->score);
   EXPECT_EQ(selected[0], &lights[0]) << "the nearest first";
   std::vector<GLenum> enabled;
   // Other states such as GL_LIGHTING are enabled through the same call, so only the eight light
   // names are counted.
   for (const GLCall& call : GLRecorder::callsTo("glEnable"))
      if (call.enumArg(0) >= GL_LIGHT0 && call.enumArg(0) <= GL_LIGHT7)
         enabled.push_back(call.enumArg(0));
   EXPECT_EQ(enabled.size(), 8u);
}

TEST_F(SceneLightingTest, GatheringCountsALightInBothListsOnce)
{
   registerAll({pointLight({3, 0, 0}, 30, {1, 1, 1, 1}, 4), pointLight({4, 0, 0}, 30)});
   // Registers the first light a second time; gathering must still return it once.
   lighting.registerLight(&lights[0]);
   DynamicArray<LightInfo*> gathered;
   lighting.gatherLights(gathered);
   ASSERT_EQ(gathered.size(), 2u);
   // Both lights are elements of one vector, so comparing their addresses is well defined: the
   // second light comes first.
   EXPECT_GT(gathered[0], gathered[1]) << "by address, descending";
}

TEST_F(SceneLightingTest, EnvironmentLightsIndoorsAndOut)
{
   // The direction has length 1 (0.36 + 0.64), so scaling it by -10000 puts the light at (-6000,
   // 0, 8000), up against the direction it shines in.
   LightInfo sun = pointLight({0, 0, 0}, 1, {0.9f, 0.8f, 0.7f, 1}, 2);
   sun.direction = {0.6f, 0, -0.8f};
   sun.ambient = {0.2f, 0.2f, 0.2f, 1};
   // Zone 0 is outdoors and zone 5 indoors. Only the outdoor case takes its position from the sun;
   // the others get one straight overhead. Sunlight without default lighting still gives type 2
   // indoors, along with the sun's colour.
   const struct
   {
      const char* what;
      std::vector<S32> zones;
      bool defaultLighting, sunLighting, lightmap;
      S32 type;
      Point3F position;
   } cases[] = {
      {"indoors with default lighting", {5}, true, true, true, 3, {0, 0, 10000}},
      {"outdoors with default lighting", {0}, true, true, true, 2, sun.direction * -10000.0f},
      {"indoors with the sun", {5}, false, true, false, 2, {0, 0, 10000}},
      {"neither", {5}, false, false, false, 3, {0, 0, 10000}},
   };
   for (const auto& c : cases)
   {
      // The environment light is static and would carry values from one case to the next, so the
      // global lights and the sun are set again each time.
      lighting.registerGlobalLights(nullptr, nullptr, false);
      lighting.setSunLight(&sun);
      LitObject object(c.zones);
      object.mUseDefaultLighting = c.defaultLighting;
      object.mReceiveSunLight = c.sunLighting;
      object.mReceiveLMLighting = c.lightmap;
      lighting.chooseLights(&object);
      const LightInfo& env = SceneLighting::environmentLight;
      EXPECT_EQ(env.type, c.type) << c.what;
      EXPECT_NEAR(env.position.x, c.position.x, 0.5f) << c.what;
      EXPECT_NEAR(env.position.z, c.position.z, 0.5f) << c.what;
      if (!c.defaultLighting && c.sunLighting)
         EXPECT_EQ(env.color, sun.color) << c.what;
   }
   // The sun is local to this test while the lighting outlives it, so its pointer is withdrawn
   // here; null brings back the default light, not an empty pointer.
   lighting.setSunLight(nullptr);
   EXPECT_EQ(lighting.getSunLight(), &SceneLighting::defaultLight);
}

TEST_F(SceneLightingTest, NoLightsStillTurnLightingOnAndResetTurnsItOff)
{
   LitObject object;
   object.mUseDefaultLighting = false;
   object.mReceiveSunLight = false;
   object.mReceiveLMLighting = false;
   // With nothing selected, lighting must still be enabled and the scene ambient set to zero, or
   // the object would be drawn unlit or with GL's own default ambient.
   lighting.setupDynamicLights(&object);
   EXPECT_EQ(lighting.getSelectedLights().size(), 0u);
   bool lightingOn = false;
   for (const GLCall& call : GLRecorder::callsTo("glEnable"))
      lightingOn = lightingOn || call.enumArg(0) == GL_LIGHTING;
   EXPECT_TRUE(lightingOn);
   const std::vector<GLCall> ambient = GLRecorder::callsTo("glLightModelfv");
   ASSERT_EQ(ambient.size(), 1u);
   EXPECT_EQ(ambient[0].floats(), (std::vector<F32>{0, 0, 0, 0}));
   // Drops the calls made by the setup, so the list below holds only what the reset disables.
   GLRecorder::clear();
   lighting.resetState();
   std::vector<GLenum> disabled;
   for (const GLCall& call : GLRecorder::callsTo("glDisable"))
      disabled.push_back(call.enumArg(0));
   // The whole sequence is compared: all eight lights are turned off, not just those in use, from
   // the highest down, and lighting itself comes last.
   EXPECT_EQ(disabled, (std::vector<GLenum>{GL_LIGHT7, GL_LIGHT6, GL_LIGHT5, GL_LIGHT4, GL_LIGHT3, GL_LIGHT2, GL_LIGHT1,
                                            GL_LIGHT0, GL_LIGHTING}));
}

TEST_F(SceneLightingTest, CombineStepsNeedMultitexture)
{
   // gGLCapabilities is global, so the changes made to it below must not reach other tests.
   ScopedGLCapabilities caps;
   gGLCapabilities.multitexture = false;
   SceneLighting::setupCombine();
   SceneLighting::resetCombine();
   // Without multitexture neither step may issue a single GL call, the reset included.
   EXPECT_TRUE(GLRecorder::calls().empty());
   gGLCapabilities.multitexture = true;
   SceneLighting::setupCombine();
   EXPECT_EQ(GLRecorder::count("glTexEnvi"), 12u);
   // A GL_RGB_SCALE of 2 makes the combiner double its result; at least one of the twelve calls
   // has to set it.
   bool scaled = false;
   for (const GLCall& call : GLRecorder::callsTo("glTexEnvi"))
      scaled = scaled || (call.enumArg(1) == GL_RGB_SCALE && call.intArg(2) == 2);
   EXPECT_TRUE(scaled);
}

// Console variables are read back as text, so the defaults are compared as strings: the flag is
// "1" and the position three numbers separated by spaces.
TEST_F(SceneLightingTest, RelightFilterVariables)
{
   EXPECT_EQ(Con::getVariable("SceneLighting::sgFilterRelightByDistanceRadius"), std::string("60"));
   EXPECT_EQ(Con::getVariable("SceneLighting::sgFilterRelightVisible"), std::string("1"));
   EXPECT_EQ(Con::getVariable("SceneLighting::sgFilterRelightByDistancePosition"), std::string("0 0 0"));
}
} // namespace
