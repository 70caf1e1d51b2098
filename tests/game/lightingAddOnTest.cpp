// The lighting add-on's game objects: the light objects' registration,
// models, spots, filters and attachment; the mission lighting filter's
// colours and zones; the decal projector and the two decal functions; the
// sky's fog volumes, storms, visibility cap, material lists and wind on a
// local game; the volume light's shaft over the recording GL table.
#include <filesystem>

#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "effectTestSupport.h"
#include "game/decalManager.h"
#include "game/particle.h"
#include "game/particleEmitterNode.h"
#include "game/sgDecalProjector.h"
#include "game/sgLightObject.h"
#include "game/sgMissionLightingFilter.h"
#include "game/volumeLight.h"
#include "math/mQuat.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sgLightingModel.h"
#include "terrain/sky.h"

namespace
{
using namespace effectTest;

template <class T> class ClientCopy : public T
{
public:
   // Set before registerObject runs, so the object registers as a client's copy although no
   // connection made it.
   ClientCopy() { this->mNetFlags |= NetObject::IsGhost; }
};

class LightingAddOnTest : public EffectTest
{
protected:
   void SetUp() override
   {
      EffectTest::SetUp();
      installLightingServices();
   }
   void TearDown() override
   {
      // Objects are deleted while the lighting services and the simulation still exist. The rest
      // is taken down in the reverse order of SetUp.
      for (SimObject* object : made)
         if (Sim::findObject(object->getId()) == object)
            object->deleteObject();
      made.clear();
      removeLightingServices();
      EffectTest::TearDown();
   }
   /// A server object made by script ("new ...").
   template <class T> T* make(const std::string& script)
   {
      // A failed creation is reported with the script text and comes back as null. The object is
      // not added to made here, so the test has to do that itself.
      T* object = dynamic_cast<T*>(Sim::findObject(eval("return " + script + ";").c_str()));
      EXPECT_NE(object, nullptr) << script;
      return object;
   }
   template <class T> T* ghostOf(T* object)
   {
      // Goes through the connection: the server's index for the object is looked up on the
      // client's side. The result is null without a local game, and also while the object has no
      // ghost index yet, so tests run a few frames before they ask.
      const S32 index = server ? server->getGhostIndex(object) : -1;
      return index < 0 ? nullptr : dynamic_cast<T*>(client->resolveGhost(U32(index)));
   }
   /// A client copy on data at position, registered.
   template <class T> T* clientLight(const char* dataName, const Point3F& position = {})
   {
      T* light = new ClientCopy<T>;
      // The data block and the transform are in place before registration, so the object registers
      // with its final data and position. No connection is involved; the copy stands on its own.
      light->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(dataName)));
      Matrix4F transform;
      transform.setPosition(position);
      light->setTransform(transform);
      EXPECT_TRUE(light->registerObject()) << dataName;
      made.push_back(light);
      return light;
   }
   /// What light registers for lightingScene (null: nothing).
   static LightInfo* registered(sgLightObject* light, bool lightingScene = false)
   {
      // A new list for each call shows just what this light adds. The record returned does not
      // belong to the list, so it can be used after the list is gone.
      LightInfoList list;
      light->addDynamicLights(&list, lightingScene);
      return list.size() ? list[0] : nullptr;
   }

   // What TearDown has to delete. clientLight adds its objects itself, while those from make() are
   // added by the tests.
   std::vector<SimObject*> made;
};

// ---- light objects -------------------------------------------------------------------------------------------

TEST_F(LightingAddOnTest, DynamicAndStaticLightsRegisterInTheirFrames)
{
   // A dynamic light registers in normal frames and a static one while the scene is relit.
   // EffectsDTSObjects lets a static light do both. A light that is switched off, or whose colour
   // is black, registers in neither.
   const struct
   {
      const char* body;
      bool normal, relighting;
   } cases[] = {
      {"StaticLight = false;", true, false},
      {"StaticLight = true; EffectsDTSObjects = false;", false, true},
      {"StaticLight = true; EffectsDTSObjects = true;", true, true},
      {"StaticLight = false; LightOn = false;", false, false},
      {"Colour = \"0 0 0 1\";", false, false},
   };
   int n = 0;
   for (const auto& c : cases)
   {
      // The counter gives each row a data block name of its own, so clientLight's lookup by name
      // finds the block just declared.
      const std::string name = "KindLight" + std::to_string(n++);
      declare<sgLightObjectData>("sgLightObjectData", name.c_str(), c.body);
      sgLightObject* light = clientLight<sgLightObject>(name.c_str());
      EXPECT_EQ(registered(light, false) != nullptr, c.normal) << c.body;
      EXPECT_EQ(registered(light, true) != nullptr, c.relighting) << c.body;
   }
}

TEST_F(LightingAddOnTest, RecordsTakeTheirTypeModelAndBlockFlags)
{
   // The type is a sum: SpotLight adds 1 and StaticLight adds 4, which makes a static spot 5. An
   // empty model name falls back to the advanced original, turning AdvancedLightingModel off
   // selects the stock one, and a model given by name is kept.
   const struct
   {
      const char* body;
      S32 type;
      const char* model;
   } cases[] = {
      {"LightingModelName = \"\";", 0, "SG - Original Advanced (Glimmerset)"},
      {"AdvancedLightingModel = false;", 0, "SG - Original Stock (Glimmerset)"},
      {"SpotLight = true; LightingModelName = \"SG - Inverse Square (Glimmerset)\";", 1,
       "SG - Inverse Square (Glimmerset)"},
      {"StaticLight = true;", 4, "SG - Original Advanced (Glimmerset)"},
      {"StaticLight = true; SpotLight = true; CastsShadows = false;", 5, "SG - Original Advanced (Glimmerset)"},
   };
   int n = 0;
   for (const auto& c : cases)
   {
      const std::string name = "ModelLight" + std::to_string(n++);
      declare<sgLightObjectData>("sgLightObjectData", name.c_str(), c.body);
      // This asks for a normal frame, yet the static rows register too, so EffectsDTSObjects has
      // to be on by default.
      LightInfo* info = registered(clientLight<sgLightObject>(name.c_str(), {1, 2, 3}));
      ASSERT_NE(info, nullptr) << c.body;
      EXPECT_EQ(info->type, c.type) << c.body;
      EXPECT_STREQ(info->lightingModelName, c.model) << c.body;
      EXPECT_EQ(info->position, (Point3F{1, 2, 3})) << c.body;
      // The expectation is read from the row's own text: only the last row mentions CastsShadows,
      // and it turns the shadows off.
      EXPECT_EQ(info->castsShadows, std::string(c.body).find("CastsShadows") == std::string::npos) << c.body;
   }
}

TEST_F(LightingAddOnTest, ASpotTurnedAboutXShinesAlongItsTurnedAxis)
{
   declare<sgLightObjectData>("sgLightObjectData", "TurnedSpot", "SpotLight = true; SpotAngle = 40;");
   sgLightObject* light = clientLight<sgLightObject>("TurnedSpot", {0, 0, 5});
   Matrix4F turned;
   turned.mulRotation(AngleAxisF{{1, 0, 0}, F32(M_PI / 2)});
   turned.setPosition({0, 0, 5});
   light->setTransform(turned);
   // Taking the axis from the matrix itself keeps the test independent of which way a positive
   // angle turns.
   const Point3F localZ = turned.mulVector({0, 0, 1});
   LightInfo* info = registered(light);
   ASSERT_NE(info, nullptr);
   EXPECT_NEAR(info->direction.x, -localZ.x, 1e-5f);
   EXPECT_NEAR(info->direction.y, -localZ.y, 1e-5f);
   EXPECT_NEAR(info->direction.z, -localZ.z, 1e-5f);
   EXPECT_EQ(info->spotAngle, 40.0f);
   // It shines along its turned +z axis (GL's spot direction is the
   // record's negated); its plane rejects what lies behind.
   EXPECT_GT(info->spotPlane.distToPlane(info->position + localZ * 3.0f), 0.0f);
   // The plane is tested three units to either side of the light along its axis, so a plane with
   // its normal reversed would fail both checks.
   EXPECT_LT(info->spotPlane.distToPlane(info->position - localZ * 3.0f), 0.0f);
}

TEST_F(LightingAddOnTest, AZoneZeroFilterTintsTheLightsAndCanBlackThemOut)
{
   declare<sgLightObjectData>("sgLightObjectData", "RedLamp", "Colour = \"1 0 0 1\";");
   declare<sgMissionLightingFilterData>("sgMissionLightingFilterData", "BlueOnly", "LightingFilter = \"0 0 1 1\";");
   sgLightObject* light = clientLight<sgLightObject>("RedLamp");
   // The lamp must register before the filter exists. Otherwise the null after it could have some
   // other cause.
   ASSERT_NE(registered(light), nullptr);
   // The filter multiplies channel by channel: red 1 * 0, green 0 * 0 and blue 0 * 1 are all 0,
   // and a black light is not registered.
   clientLight<sgMissionLightingFilter>("BlueOnly");
   EXPECT_EQ(registered(light), nullptr) << "the filter removes all of the red";
}

TEST_F(LightingAddOnTest, AnAttachedLightFollowsItsObjectUntilDetached)
{
   ASSERT_NE(startLocalGame(), nullptr);
   declare<sgLightObjectData>("sgLightObjectData", "Lantern", "");
   sgLightObject* light = make<sgLightObject>("new sgLightObject(Lantern1) { dataBlock = Lantern; }");
   ASSERT_NE(light, nullptr);
   made.push_back(light);
   // The attachment is made on the server. The frames that follow carry the light, and the object
   // it hangs on, over to the client as ghost indices.
   eval("Lantern1.attachToObject(" + std::to_string(server->getControlObject()->getId()) + ");");
   effectFrames(6);
   sgLightObject* ghost = ghostOf(light);
   ASSERT_NE(ghost, nullptr);
   EXPECT_GE(ghost->getAttachedGhost(), 0);
   LightInfo* info = registered(ghost);
   ASSERT_NE(info, nullptr);
   // The light was given no position of its own, so it can match the viewer's place only by
   // following it.
   EXPECT_NEAR(info->position.y, viewer->getRenderTransform().getPosition().y, 1e-3f) << "at the viewer";
   EXPECT_EQ(ghost->getAttachedObject(), viewer);
   eval("Lantern1.detachFromObject();");
   effectFrames(4);
   // -1 stands for no attachment, and the pointer has to be cleared together with the index.
   EXPECT_EQ(ghost->getAttachedGhost(), -1);
   EXPECT_EQ(ghost->getAttachedObject(), nullptr);
   // The light is already detached at this point, so a name that finds nothing must leave the
   // pointer null.
   eval("Lantern1.attachToObject(NoSuchObject);");
   EXPECT_EQ(light->getAttachedObject(), nullptr) << "a missing object is ignored";
}

TEST_F(LightingAddOnTest, ALightGroupLightWeighsSixOnlyForItsObject)
{
   ASSERT_NE(startLocalGame(), nullptr);
   // A static light without EffectsDTSObjects is left out of normal frames. If it is chosen for
   // the viewer below, that is the work of the light group.
   declare<sgLightObjectData>("sgLightObjectData", "GroupLamp", "StaticLight = true; EffectsDTSObjects = false;");
   sgLightObject* lamp = make<sgLightObject>("new sgLightObject(GroupLamp1) { dataBlock = GroupLamp; position = \"0 -8 2\"; }");
   made.push_back(lamp);
   effectFrames(4);
   sgLightObject* lampGhost = ghostOf(lamp);
   ASSERT_NE(lampGhost, nullptr);
   SceneLighting& lighting = gClientSceneGraph->getSceneLighting();
   LightInfo& record = lampGhost->getLightInfo();
   // Asking as if the scene were being relit fills in the lamp's record, which a normal frame
   // would not do for this kind of light. The selection below needs the filled record.
   ASSERT_NE(registered(lampGhost, true), nullptr) << "filled while relighting";
   // The viewer's ghost names the lamp in its light group (by hand: a group
   // travels by name with shapes that carry one).
   DynamicArray<S32>& group = const_cast<DynamicArray<S32>&>(viewer->getLightGroupGhosts());
   // The group holds ghost indices and not object ids, so the lamp's index on the server's
   // connection is the value to add.
   group.push_back(server->getGhostIndex(lamp));
   lighting.registerGlobalLights(gClientSceneGraph, nullptr, false);
   const DynamicArray<LightInfo*>& chosen = lighting.chooseLights(viewer);
   ASSERT_TRUE(std::find(chosen.begin(), chosen.end(), &record) != chosen.end());
   // The score is saved now because the next selection writes into the same record.
   const S32 inGroup = record.score;
   EXPECT_FALSE(record.inLightGroup) << "cleared after the object's selection";
   group.clear();
   lighting.chooseLights(viewer);
   // With the group empty, nothing registers this lamp in a normal frame. It is added by hand so
   // that it gets a score against the same box as before.
   lighting.registerLight(&record);
   lighting.selectLights(viewer->getWorldBox(), SceneLighting::MaxDynamicLights, false);
   // The weights are 6 inside the group and 4 outside, with all else equal. The multiplication
   // comes first to suit whole numbers: 600 in the group would become 2400 / 6 = 400.
   EXPECT_EQ(record.score, inGroup * 4 / 6) << "a static light outside the group weighs 4";
}

TEST_F(LightingAddOnTest, AnEmittersMeanColourTimesTheAttenuationColoursTheLight)
{
   ASSERT_NE(startLocalGame(), nullptr);
   std::string keys;
   // All five colour keys are the same, so the mean does not depend on how old the particles are
   // or how many have been emitted.
   for (int i = 0; i < 5; i++)
      keys += "color[" + std::to_string(i) + "] = \"0.8 0.4 0.2 1\"; ";
   sprite("Ember", "period = 20; lifetime = 5000; lifetimeVariance = 0; " + keys);
   emitterOf("EmberEmitter", "Ember");
   declare<NewParticleEmitterNodeData>("NewParticleEmitterNodeData", "EmberNodeData", "timeMultiple = 1;");
   made.push_back(make<NewParticleEmitterNode>(
      "new NewParticleEmitterNode(EmberNode) { dataBlock = EmberNodeData; emitter = EmberEmitter; position = \"0 0 1\"; }"));
   declare<sgLightObjectData>("sgLightObjectData", "EmberLamp", "Colour = \"0 1 0 1\";");
   sgLightObject* light = make<sgLightObject>("new sgLightObject(EmberLight) { dataBlock = EmberLamp; "
                                              "ParticleEmitterName = \"EmberNode\"; ParticleColorAttenuation = 2; }");
   made.push_back(light);
   // The light and the node must reach the client first, and the client's emitter then needs time
   // to put out particles, hence more frames than in the other tests.
   effectFrames(20);
   sgLightObject* ghost = ghostOf(light);
   ASSERT_NE(ghost, nullptr);
   EXPECT_GE(ghost->getEmitterGhost(), 0);
   LightInfo* info = registered(ghost);
   ASSERT_NE(info, nullptr);
   EXPECT_TRUE(info->colorFromEmitter);
   // The mean is multiplied by the attenuation of 2 and capped at 1: red 0.8 gives 1.6 and ends at
   // 1, green 0.4 gives 0.8 and blue 0.2 gives 0.4. The green Colour of the data block plays no
   // part.
   EXPECT_NEAR(info->color.red, 1.0f, 1e-5f);
   EXPECT_NEAR(info->color.green, 0.8f, 1e-5f);
   EXPECT_NEAR(info->color.blue, 0.4f, 1e-5f);
   EXPECT_EQ(info->color.alpha, 1.0f);
}

// ---- the mission lighting filter ----------------------------------------------------------------------------

TEST_F(LightingAddOnTest, FilterColoursAndTheCinematicShift)
{
   // The first row sets no filter value and shows just the cap, 1.5 down to 1. The second
   // multiplies by filter and intensity: red 0.4 * 1 * 2 = 0.8, green 0.4 * 0.5 * 2 = 0.4. The
   // cinematic shift takes 0.075 from a white light's red and half as much from its green, and
   // leaves blue alone.
   const struct
   {
      const char* body;
      ColorF color, ambient, wantColor;
   } cases[] = {
      {"internalName = \"\";", {1.5f, 0.5f, 0.2f, 1}, {0, 0, 0, 1}, {1, 0.5f, 0.2f, 1}},
      {"LightingFilter = \"1 0.5 0.5 1\"; LightingIntensity = 2;", {0.4f, 0.4f, 0.4f, 1}, {0, 0, 0, 1},
       {0.8f, 0.4f, 0.4f, 1}},
      {"CinematicFilter = true;", {1, 1, 1, 1}, {1, 1, 1, 1}, {0.925f, 0.9625f, 1, 1}},
   };
   int n = 0;
   for (const auto& c : cases)
   {
      const std::string name = "Filter" + std::to_string(n++);
      sgMissionLightingFilterData* data = declare<sgMissionLightingFilterData>("sgMissionLightingFilterData", name.c_str(), c.body);
      ASSERT_NE(data, nullptr);
      // The function changes both colours in place, so it is given copies of the row's values.
      ColorF color = c.color, ambient = c.ambient;
      applyLightingFilterData(*data, color, ambient);
      EXPECT_NEAR(color.red, c.wantColor.red, 1e-5f) << c.body;
      EXPECT_NEAR(color.green, c.wantColor.green, 1e-5f) << c.body;
      EXPECT_NEAR(color.blue, c.wantColor.blue, 1e-5f) << c.body;
   }
}

TEST_F(LightingAddOnTest, ALightTakesItsZonesFilterElseTheLastOutdoorOne)
{
   // Each filter halves a different channel, so the resulting colour tells which of them was
   // applied.
   declare<sgMissionLightingFilterData>("sgMissionLightingFilterData", "HalfRed", "LightingFilter = \"0.5 1 1 1\";");
   declare<sgMissionLightingFilterData>("sgMissionLightingFilterData", "HalfGreen", "LightingFilter = \"1 0.5 1 1\";");
   declare<sgMissionLightingFilterData>("sgMissionLightingFilterData", "HalfBlue", "LightingFilter = \"1 1 0.5 1\";");
   clientLight<sgMissionLightingFilter>("HalfRed");
   clientLight<sgMissionLightingFilter>("HalfGreen");
   sgMissionLightingFilter* zoned = clientLight<sgMissionLightingFilter>("HalfBlue");
   // The root is this game's only zone manager: zone 7 is given by hand.
   SceneZoneRef seven;
   seven.object = zoned;
   seven.zone = 7;
   SceneZoneRef* own = zoned->mZoneRefHead;
   zoned->mZoneRefHead = &seven;
   // Zone 7 takes its own; zone 3 the later outdoor one; zone 0 the first of its own.
   const struct
   {
      S32 zone;
      ColorF want;
   } cases[] = {{7, {1, 1, 0.5f, 1}}, {3, {1, 0.5f, 1, 1}}, {0, {0.5f, 1, 1, 1}}};
   for (const auto& c : cases)
   {
      ColorF color{1, 1, 1, 1}, ambient{0, 0, 0, 1};
      applyMissionLightingFilter(color, ambient, c.zone);
      EXPECT_EQ(color, c.want) << "zone " << c.zone;
   }
   // The real reference must be back before the test returns. Otherwise the filter, which is
   // deleted later in TearDown, would point at a stack variable that no longer exists. The loop
   // uses EXPECT, so this line is reached even after a failure.
   zoned->mZoneRefHead = own;
}

// ---- the decal projector ---------------------------------------------------------------------------------------

class DecalProjectorTest : public LightingAddOnTest
{
protected:
   void SetUp() override
   {
      LightingAddOnTest::SetUp();
      // Recorded before the manager is created, so TearDown destroys one made here and leaves one
      // that was already there alone.
      ownsManager = !theDecalManager;
      if (ownsManager)
         createDecalManager();
      declare<DecalData>("DecalData", "Scorch", "textureName = \"marks/scorch\";");
   }
   void TearDown() override
   {
      if (ownsManager)
         destroyDecalManager();
      LightingAddOnTest::TearDown();
   }
   U32 decalsOf(const SimObject* owner) const
   {
      U32 count = 0;
      // The comparison yields 0 or 1, which is added to the count. Owners are compared by address.
      for (U32 i = 0; i < theDecalManager->getDecalCount(); i++)
         count += theDecalManager->getDecal(i).owner == owner;
      return count;
   }
   bool ownsManager = false;
};

TEST_F(DecalProjectorTest, AProjectorDropsOntoTheGroundAndFindsNothingAbove)
{
   ASSERT_NE(startLocalGame(), nullptr);
   // The third size is half the height, so the box centred at -1 has its top at z = 0, where the
   // drop point is expected.
   placeBox({0, 0, -1}, {20, 20, 1}, 0x4);
   // Turned half a turn about x, its +z axis points down.
   sgDecalProjector* down = make<sgDecalProjector>(
      "new sgDecalProjector(DownProjector) { dataBlock = Scorch; position = \"1 2 10\"; rotation = \"1 0 0 180\"; }");
   ASSERT_NE(down, nullptr);
   made.push_back(down);
   effectFrames(4);
   ASSERT_TRUE(down->hasDrop());
   EXPECT_NEAR(down->getDropPoint().z, 0.0f, 1e-4f);
   EXPECT_NEAR(down->getDropNormal().z, 1.0f, 1e-4f);
   sgDecalProjector* ghost = ghostOf(down);
   // The drop is computed on the server's object as well, but the decal belongs to the ghost, so
   // the ghost is the owner to count by.
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(decalsOf(ghost), 1u);
   EXPECT_EQ(theDecalManager->getDecal(0).color.alpha, 1.0f) << "drawn: opaque";
   eval("DownProjector.setTransform(\"5 5 10 1 0 0 180\");");
   effectFrames(4);
   // Still one after the move: the projector has to remove its former decal before it places the
   // new one.
   EXPECT_EQ(decalsOf(ghost), 1u) << "the old decal replaced";
   EXPECT_NEAR(ghost->getDropPoint().x, 5.0f, 1e-3f);
   // Without a rotation the +z axis points up, away from the box, so the cast meets nothing. The
   // projector exists all the same, just without a drop point.
   make<sgDecalProjector>("new sgDecalProjector(UpProjector) { dataBlock = Scorch; position = \"0 0 10\"; }");
   made.push_back(Sim::findObject("UpProjector"));
   effectFrames(2);
   EXPECT_FALSE(dynamic_cast<sgDecalProjector*>(Sim::findObject("UpProjector"))->hasDrop());
   EXPECT_TRUE(console.mentions("Error in _sgDropDecal: no drop object found."));
}

TEST_F(DecalProjectorTest, TheScriptFunctionsPlaceFreeDecals)
{
   ASSERT_NE(startLocalGame(), nullptr);
   // The box reaches from 248 to 250 in height and 50 units to each side. The first drop starts
   // above it at 300, and the one at 500, 500 passes beside it.
   CoverBox* ground = placeBox({0, 0, 249}, {50, 50, 1}, 0x4);
   // The client's container holds the box too: the drop casts there.
   gClientContainer.addObject(ground);
   const U32 before = theDecalManager->getDecalCount();
   eval("_sgDropDecal(\"10 20 300\", \"1 0 0\", \"1 0 0\", \"1 1 1\", Scorch);");
   ASSERT_EQ(theDecalManager->getDecalCount(), before + 1);
   // Empty strings are accepted for the three middle arguments, and a decal is still made.
   eval("_sgCreateDecal(\"1 1 0\", \"\", \"\", \"\", Scorch);");
   ASSERT_EQ(theDecalManager->getDecalCount(), before + 2);
   eval("_sgDropDecal(\"500 500 300\", \"1 0 0\", \"0 0 1\", \"1 1 1\", Scorch);");
   EXPECT_TRUE(console.mentions("Error in _sgDropDecal: no drop object found."));
   eval("_sgCreateDecal(\"1 1 0\", \"\", \"\", \"\", NoSuchDecal);");
   // The count has not moved since the second decal, so neither the drop that found no ground nor
   // the unknown data block added one.
   EXPECT_EQ(theDecalManager->getDecalCount(), before + 2);
   // New decals go to the end, so the old count is the index of the first one placed by this test.
   const DecalInstance& dropped = theDecalManager->getDecal(before);
   for (const Point3F& corner : dropped.corners)
      EXPECT_NEAR(corner.z, 250.0f, 0.05f) << "on the ground's top, ignoring the normal argument";
   // The box was put into the client's container by hand, so it is taken out by hand as well,
   // before anything deletes it.
   gClientContainer.removeFromBins(ground);
}

// ---- the sky ---------------------------------------------------------------------------------------------------

class SkyTest : public LightingAddOnTest
{
protected:
   /// A material list of count entries, each naming a 2x2 texture, in a
   /// folder of the running test's own (ctest runs the cases side by side).
   static std::string materialList(U32 count)
   {
      testSupport::startResourceServices();
      const std::string folder = std::string("skyTest-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
      std::filesystem::create_directories(folder);
      // The count is part of the file name, so lists of different lengths can share a folder. The
      // same count gives the same path again, and the file is simply rewritten.
      const std::string path = folder + "/list" + std::to_string(count) + ".dml";
      std::string text;
      for (U32 i = 0; i < count; i++)
      {
         const std::string name = "face" + std::to_string(i);
         GBitmap bitmap(2, 2);
         FileStream file;
         EXPECT_TRUE(file.open((folder + "/" + name + ".png").c_str(), File::FileWrite));
         EXPECT_TRUE(bitmap.writePNG(file));
         file.close();
         // The list names its textures without folder or extension; the images lie beside it in
         // the same folder.
         text += name + "\r\n";
      }
      EXPECT_TRUE(testSupport::writeFile(path, text + "\r\n"));
      return path;
   }
   Sky* makeSky(const std::string& fields)
   {
      // Seven entries are enough for a sky without cloud layers. The extra fields follow the list,
      // so a test can set whatever else it needs.
      Sky* sky = make<Sky>("new Sky() { materialList = \"" + materialList(7) + "\"; " + fields + " }");
      if (sky)
         made.push_back(sky);
      return sky;
   }
};

TEST_F(SkyTest, FogVolumesCountUpToTheFirstEmptyOne)
{
   Sky* sky = makeSky("fogVolume1 = \"100 0 10\"; fogVolume2 = \"0 0 10\"; fogVolume3 = \"50 0 5\"; fogStorm1 = true;");
   ASSERT_NE(sky, nullptr);
   // Counting stops at the second volume because its visible distance is 0. The third is complete
   // but comes after the gap and is not counted.
   EXPECT_EQ(sky->getFogVolumeCount(), 1u);
   EXPECT_EQ(sky->getFogVolume(0).percentage, 0.0f) << "storm-driven volumes start clear";
   // The script gave the object no name, so the sky must have taken the name Sky itself. The later
   // calls such as Sky.stormFog depend on that.
   EXPECT_EQ(Sim::findObject("Sky"), sky);
   EXPECT_EQ(gServerSceneGraph->getFogVolumeCount(), 1u);
   EXPECT_EQ(gServerSceneGraph->getCurrentSky(), sky);
   EXPECT_EQ(eval("return Sky.getWindVelocity();"), "1 0 0");
   ASSERT_NE(startLocalGame(), nullptr);
   Sky* ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getFogVolumeCount(), 1u);
   EXPECT_EQ(ghost->getFogVolume(0).percentage, 0.0f);
   EXPECT_EQ(ghost->getCloudLayerCount(), 0) << "seven entries: no cloud layers";
}

TEST_F(SkyTest, StormFogStatesAndShowingReachTheClient)
{
   Sky* sky = makeSky("fogVolume1 = \"100 0 10\"; fogStorm1 = true; fogVolume2 = \"200 0 20\";");
   ASSERT_NE(sky, nullptr);
   ASSERT_NE(startLocalGame(), nullptr);
   eval("Sky.stormFog(0.5, 10);");
   // State 1 means the fog is rising, from 0 to 0.5.
   EXPECT_EQ(sky->getStormFogState(), 1);
   eval("Sky.stormFog(0.2, 10);");
   // The second call comes before the first has run its course. It starts from the earlier target,
   // 0.5, and not from the value reached so far, and since 0.2 lies below that the state becomes
   // 2, falling.
   EXPECT_EQ(sky->getStormFogCurrent(), 0.5f);
   EXPECT_EQ(sky->getStormFogState(), 2);
   effectFrames(4);
   Sky* ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(ghost->isStormFogActive());
   EXPECT_EQ(ghost->getStormEndPercentage(0), 0.2f);
   EXPECT_EQ(ghost->getStormEndPercentage(1), 1.0f) << "not storm-driven: its own percentage";
   ghost->getFogVolume(0);
   eval("Sky.stormFogShow(false);");
   effectFrames(4);
   EXPECT_FALSE(ghost->isStormFogActive());
   // Hiding the storm fog clears the storm-driven volume right away, while the other one keeps its
   // full percentage.
   EXPECT_EQ(ghost->getFogVolume(0).percentage, 0.0f);
   EXPECT_EQ(ghost->getFogVolume(1).percentage, 1.0f);
}

TEST_F(SkyTest, TheVisibleDistanceIsCappedOnceAndTheClientSceneHoldsIt)
{
   Sky* sky = makeSky("visibleDistance = 2500; fogDistance = 300; fogVolume1 = \"100 0 10\";");
   ASSERT_NE(sky, nullptr);
   ASSERT_NE(startLocalGame(), nullptr);
   // The count must be exactly one, which rules out a second message when the ghost is set up or
   // the first update is sent.
   EXPECT_EQ(console.count("Error: visibleDistance is capped at 2000."), 1u);
   EXPECT_EQ(sky->visibleDistance, 2000.0f);
   EXPECT_EQ(gClientSceneGraph->getVisibleDistance(), 2000.0f);
   EXPECT_EQ(gClientSceneGraph->getFogDistance(), 300.0f);
   EXPECT_EQ(gClientSceneGraph->getFogVolumeCount(), 1u);
   eval("Sky.applySkyChanges();");
   effectFrames(4);
   EXPECT_EQ(console.count("Error: visibleDistance is capped at 2000."), 1u) << "later sends print nothing";
   eval("Sky.setWindVelocity(0, 2, 0);");
   effectFrames(4);
   // The name Sky means the server's object, so the ghost has to be addressed by its id.
   EXPECT_EQ(eval("return " + std::to_string(ghostOf(sky)->getId()) + ".getWindVelocity();"), "0 2 0");
   eval(std::to_string(ghostOf(sky)->getId()) + ".setWindVelocity(5, 5, 5);");
   EXPECT_EQ(eval("return Sky.getWindVelocity();"), "0 2 0") << "a client copy's call does nothing";
}

TEST_F(SkyTest, TwelveEntriesGiveThreeCloudLayersAndPeersCannotOverrun)
{
   Sky* sky = make<Sky>("new Sky() { materialList = \"" + materialList(12) + "\"; }");
   ASSERT_NE(sky, nullptr);
   made.push_back(sky);
   ClientCopy<Sky>* copy = new ClientCopy<Sky>;
   copy->materialList = StringTable::insert(materialList(12).c_str());
   ASSERT_TRUE(copy->registerObject());
   made.push_back(copy);
   // Twelve entries are five more than the list that gave no clouds, but the number of layers
   // stops at three.
   EXPECT_EQ(copy->getCloudLayerCount(), 3);
   // A first update from a peer claiming nine volumes reads three.
   std::vector<U8> bytes(4096);
   BitStream out(bytes.data(), S32(bytes.size()));
   out.writeFlag(true);
   out.writeString(copy->materialList);
   for (F32 v : {0.5f, 0.5f, 0.5f})
      out.write(v);
   // The count claims nine volumes, and data for all nine follows. The reader therefore can't stop
   // at three for lack of bytes; it has to limit the count itself.
   out.write(U32(9));
   out.write(U8(1));
   out.write(U8(0));
   for (F32 v : {0.0f, 0.0f, 0.0f})
      out.write(v);
   out.write(U8(0));
   out.writeFlag(false);
   for (U32 i = 0; i < 9; i++)
   {
      for (F32 v : {100.0f, 0.0f, 10.0f, 1.0f, 1.0f, 1.0f})
         out.write(v);
      out.write(U8(0));
   }
   // Clear flags close the update, and nothing is written after them.
   for (U32 i = 0; i < 8; i++)
      out.writeFlag(false);
   // A second stream over the same buffer starts reading at the first bit, while out stands at the
   // end of what it wrote.
   BitStream in(bytes.data(), S32(bytes.size()));
   copy->unpackUpdate(nullptr, &in);
   EXPECT_EQ(copy->getFogVolumeCount(), 3u);
   EXPECT_EQ(copy->getFogVolume(2).visibleDistance, 100.0f);
   ClientCopy<Sky>* refused = new ClientCopy<Sky>;
   refused->materialList = StringTable::insert("/etc/passwd");
   EXPECT_FALSE(refused->registerObject()) << "only plain data paths";
   // Registration failed, so the object is not known to the simulation and is deleted directly,
   // not through deleteObject or made.
   delete refused;
}

// ---- the volume light ------------------------------------------------------------------------------------------

class VolumeLightTest : public LightingAddOnTest
{
protected:
   volumeLight* shaft()
   {
      declare<sgLightObjectData>("sgLightObjectData", "ShaftLight", "");
      // A client copy without a connection, so the setters and drawShaft can be called on it
      // directly and no game has to run.
      volumeLight* light = new ClientCopy<volumeLight>;
      light->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("ShaftLight")));
      EXPECT_TRUE(light->registerObject());
      made.push_back(light);
      return light;
   }
   /// The quads drawShaft draws, as GL vertices.
   static std::vector<Point3F> shaftVertices(volumeLight* light)
   {
      // GL calls are recorded while this object lives, so it must be created before drawShaft. The
      // vertices come back in the order they were drawn.
      ScopedGLRecorder recorder;
      light->drawShaft();
      std::vector<Point3F> vertices;
      for (const GLCall& call : GLRecorder::callsTo("glVertex3f"))
         vertices.push_back({call.floatArg(0), call.floatArg(1), call.floatArg(2)});
      return vertices;
   }
};

TEST_F(VolumeLightTest, PlaneCountsExtentsAndTheBox)
{
   // Four vertices are drawn once, and each plane adds eight. A direction divided into n parts has
   // n + 1 planes, so 32 gives 33, but 0 gives none at all. The count is capped at 256: a billion
   // parts yield 257 planes and 4 + 257 * 8 = 2060 vertices. The 10 by 4 row would show x and y
   // being swapped.
   const struct
   {
      F32 x, y;
      S32 u, v;
      size_t vertices;
   } cases[] = {
      {6, 6, 32, 32, 4 + 33 * 8 + 33 * 8},
      {10, 4, 32, 32, 4 + 33 * 8 + 33 * 8},
      {6, 6, 0, 4, 4 + 5 * 8},
      {6, 6, 1000000000, 0, 4 + 257 * 8},
   };
   for (const auto& c : cases)
   {
      volumeLight* light = shaft();
      light->setXextent(c.x);
      light->setYextent(c.y);
      light->setSubdivideU(c.u);
      light->setSubdivideV(c.v);
      const std::vector<Point3F> vertices = shaftVertices(light);
      EXPECT_EQ(vertices.size(), c.vertices) << c.x << " " << c.u;
      F32 minFootX = 1e9f, maxFootX = -1e9f, minFootY = 1e9f, maxFootY = -1e9f;
      for (const Point3F& p : vertices)
         if (p.z == 0)
         {
            minFootX = std::min(minFootX, p.x);
            maxFootX = std::max(maxFootX, p.x);
            minFootY = std::min(minFootY, p.y);
            maxFootY = std::max(maxFootY, p.y);
         }
      // The foot is centred on the object, so an extent of 6 reaches from -3 to 3. The object box
      // checked below uses the full extent as its upper corner.
      EXPECT_FLOAT_EQ(maxFootX, c.x / 2);
      EXPECT_FLOAT_EQ(minFootY, -c.y / 2);
      EXPECT_EQ(light->getObjBox().max, (Point3F{c.x, c.y, 15}));
   }
}

TEST_F(VolumeLightTest, ColoursTravelAsBytesAndDisabledShaftsQueueNothing)
{
   ASSERT_NE(startLocalGame(), nullptr);
   declare<sgLightObjectData>("sgLightObjectData", "ServerShaft", "");
   volumeLight* light = make<volumeLight>("new volumeLight(Shaft1) { dataBlock = ServerShaft; FootColour = \"0.5 1 1 0.2\"; }");
   ASSERT_NE(light, nullptr);
   made.push_back(light);
   eval("Shaft1.settailColour(1, 0, 0, 1);");
   effectFrames(4);
   volumeLight* ghost = ghostOf(light);
   ASSERT_NE(ghost, nullptr);
   // Here the byte is rounded: 0.5 * 255 is 127.5 and travels as 128. The server keeps its exact
   // 0.5, as the check further down shows.
   EXPECT_FLOAT_EQ(ghost->footColour.red, 128.0f / 255.0f);
   EXPECT_EQ(ghost->tailColour, (ColorF{1, 0, 0, 1}));
   EXPECT_EQ(light->footColour, (ColorF{0.5f, 1, 1, 0.2f})) << "settailColour changes only the tail";
   ghost->setLTexture("");
   EXPECT_EQ(ghost->getShaftTexture(), nullptr) << "no texture: no shaft";
   // Registers a bitmap under the name the next call asks for, so no image file is needed. The
   // reference keeps the texture available until the test ends.
   TextureRef held(TextureManager::registerBitmap(StringTable::insert("shafts/test"), new GBitmap(4, 4),
                                                  TextureType::Bitmap, true));
   ghost->setLTexture("shafts/test");
   ASSERT_NE(ghost->getShaftTexture(), nullptr);
   SceneStateSetup setup;
   setup.zoneCount = 1;
   setup.left = setup.bottom = -1;
   setup.right = setup.top = 1;
   setup.farDistance = 100;
   SceneState state;
   state.reset(setup);
   ZoneState& zone = state.getZoneState(0);
   // The hand-made scene has one zone. It is marked as rendered and given a frustum, so that the
   // shaft's image is not dropped for lack of a visible zone.
   zone.rendered = true;
   zone.frustum[0] = zone.frustum[2] = -1;
   zone.frustum[1] = zone.frustum[3] = 1;
   ghost->prepRenderImage(&state, 1, 0, false);
   EXPECT_EQ(state.getImages(SceneState::PointSortedList).size(), 1u) << "enabled with a texture";
   // The image from the first call has to go, or the list could not be empty after the second one.
   state.clearImages();
   ghost->enable = false;
   ghost->prepRenderImage(&state, 2, 0, false);
   EXPECT_TRUE(state.getImages(SceneState::PointSortedList).empty()) << "Enable false";
}
} // namespace
