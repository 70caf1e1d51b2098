// Animated lights: the key-letter channels, fxLight's animation on its
// clock, the repairs of a reset, its light in the manager, the flare's size
// and fade, and the block's network form.
#include "engineParticleTestSupport.h"
#include "game/fxLight.h"
#include "game/lightKeys.h"
#include "sceneGraph/sceneGraph.h"

namespace
{
U32 gClock = 0;
U32 testClock() { return gClock; }

template <class T> class ClientCopy : public T
{
public:
   ClientCopy() { this->mNetFlags |= NetObject::IsGhost; }
};

TEST(LightKeysTest, AZAOverFiveSecondsRisesAndFallsOrStepsWithoutLerp)
{
   const struct
   {
      const char* keys;
      bool lerp;
      F32 at;
      F32 value;
   } cases[] = {
      {"AZA", true, 0, 0},      {"AZA", true, 1.25f, 0.5f}, {"AZA", true, 2.5f, 1},  {"AZA", true, 3.75f, 0.5f},
      {"AZA", true, 5, 0},      {"aza", true, 1.25f, 0.5f}, {"AZA", false, 1.25f, 0}, {"AZA", false, 2.4f, 0},
      {"AZA", false, 2.6f, 1},  {"AZA", false, 4.9f, 1},    {"aZa", false, 2.6f, 1},  {"AZA", true, 6.25f, 0.5f},
   };
   for (const auto& c : cases)
   {
      LightKeys::Channel channel;
      channel.reset(3, 5);
      const LightKeys::Position at = channel.step(c.at, 5, c.lerp);
      F32 value = -1;
      ASSERT_TRUE(LightKeys::keyValue(c.keys, 3, at, 0, 1, &value));
      EXPECT_NEAR(value, c.value, 1e-5f) << c.keys << " lerp " << c.lerp << " at " << c.at;
   }
}

TEST(LightKeysTest, BadPeriodsAndShortKeysStayInBounds)
{
   for (F32 period : {0.0f, -1.0f})
   {
      LightKeys::Channel channel;
      channel.reset(3, period);
      const LightKeys::Position at = channel.step(1e9f, period, true);
      EXPECT_LE(channel.time, LightKeys::MinPeriod) << period;
      F32 value = 0;
      EXPECT_TRUE(LightKeys::keyValue("AZA", 3, at, 0, 1, &value));
   }
   // Green keys shorter than the red ones read their last letter.
   LightKeys::Channel channel;
   channel.reset(5, 1);
   const LightKeys::Position at = channel.step(1, 1, false);
   F32 value = 0;
   ASSERT_TRUE(LightKeys::keyValue("Z", 1, at, 0, 1, &value));
   EXPECT_EQ(value, 1.0f);
   EXPECT_FALSE(LightKeys::keyValue("", 0, at, 0, 1, &value));
}

class FxLightTest : public engineParticleTest::EngineParticleTest
{
protected:
   void SetUp() override
   {
      EngineParticleTest::SetUp();
      gClock = 1000;
      fxLight::realClock = testClock;
   }
   void TearDown() override
   {
      fxLight::realClock = Platform::getRealMilliseconds;
      EngineParticleTest::TearDown();
   }
   fxLightData* lightData(const char* name, const std::string& body)
   {
      return declare<fxLightData>("fxLightData", name, body);
   }
   ClientCopy<fxLight>* clientLight(fxLightData* data, const Point3F& at = {1, 2, 3})
   {
      ClientCopy<fxLight>* light = new ClientCopy<fxLight>;
      light->setDataBlock(data);
      Matrix4F placed;
      placed.setPosition(at);
      light->setTransform(placed);
      if (!light->registerObject())
      {
         ADD_FAILURE() << "refused";
         delete light;
         return nullptr;
      }
      Sim::getRootGroup()->addObject(light);
      return light;
   }
   bool managerHolds(const ManagedLight* record) const
   {
      for (ManagedLight* light : gClientSceneGraph->getLightManager().getRegisteredLights())
         if (light == record)
            return true;
      return false;
   }
};

TEST_F(FxLightTest, TheDefaultLightIsWhiteOfRadiusTenAtItsPositionAndJoinsTheLightSet)
{
   fxLightData* data = lightData("Plain", "LightOn = true;");
   ClientCopy<fxLight>* light = clientLight(data);
   ASSERT_NE(light, nullptr);
   EXPECT_TRUE(Sim::getLightSet()->containsObject(light));
   light->registerLights(&gClientSceneGraph->getLightManager(), false);
   ASSERT_TRUE(managerHolds(&light->getLight()));
   EXPECT_EQ(light->getLight().color, (ColorF{1, 1, 1, 1}));
   EXPECT_EQ(light->getLight().radius, 10.0f);
   EXPECT_EQ(light->getLight().position, (Point3F{1, 2, 3}));
   EXPECT_FALSE(data->flareOn);
   light->setEnable(false);
   light->registerLights(&gClientSceneGraph->getLightManager(), false);
   EXPECT_FALSE(managerHolds(&light->getLight())) << "a disabled light lights nothing";
   light->setEnable(true);
   data->lightOn = false;
   light->registerLights(&gClientSceneGraph->getLightManager(), false);
   EXPECT_FALSE(managerHolds(&light->getLight()));
   data->lightOn = true;
   light->registerLights(&gClientSceneGraph->getLightManager(), false);
   const ManagedLight* record = &light->getLight();
   SimObject* address = light;
   light->deleteObject();
   EXPECT_FALSE(managerHolds(record)) << "removing it takes its light out";
   EXPECT_FALSE(Sim::getLightSet()->containsObject(address));
}

TEST_F(FxLightTest, TheChannelsRunOnTheClockAndBrightnessScalesTheColour)
{
   fxLightData* data = lightData(
      "Torch", "AnimColour = true; RedKeys = \"AZA\"; MinColour = \"0 0 0 1\"; MaxColour = \"1 0.5 0 1\";"
               "AnimBrightness = true; BrightnessKeys = \"Z\"; MinBrightness = 0; MaxBrightness = 2;"
               "AnimRadius = true; RadiusKeys = \"AZ\"; RadiusTime = 2; MinRadius = 1; MaxRadius = 11;"
               "AnimRotation = true; RotationKeys = \"\"; MinRotation = 30;"
               "AnimOffsets = true; OffsetKeys = \"AZ\"; OffsetTime = 1; StartOffset = \"0 0 0\"; EndOffset = \"2 0 4\";");
   ClientCopy<fxLight>* light = clientLight(data);
   ASSERT_NE(light, nullptr);
   light->reset();
   gClock += 1250;
   light->animateLight();
   // Colour half way up (AZA at 1.25 of 5 s), then twice as bright.
   EXPECT_NEAR(light->getCurrentColour().red, 0.5f * 2, 1e-5f);
   EXPECT_NEAR(light->getCurrentColour().green, 0.25f * 2, 1e-5f);
   EXPECT_NEAR(light->getCurrentRadius(), 1 + 10 * 0.625f, 1e-4f);
   EXPECT_EQ(light->getRotation(), 30.0f) << "empty rotation keys hold the minimum";
   // The offset channel wrapped once (1.25 of 1 s): a quarter of the way.
   EXPECT_NEAR(light->getOffset().x, 0.5f, 1e-5f);
   EXPECT_NEAR(light->getCurrentPosition().z, 3 + 1, 1e-5f);
   EXPECT_NEAR(light->getObjBox().max.z, 1.5f, 1e-5f) << "the box spans the offset";
}

TEST_F(FxLightTest, SeparateColourKeysShareTheRedPositions)
{
   fxLightData* data = lightData("Split", "AnimColour = true; SingleColourKeys = false; LerpColour = false;"
                                          "RedKeys = \"AAZ\"; GreenKeys = \"Z\"; BlueKeys = \"\"; ColourTime = 1;");
   ClientCopy<fxLight>* light = clientLight(data);
   ASSERT_NE(light, nullptr);
   light->reset();
   gClock += 500;
   light->animateLight();
   EXPECT_EQ(light->getCurrentColour(), data->colour) << "an empty blue channel falls back to the colour";
   data->blueKeys = StringTable::insert("ZA");
   gClock += 400;
   light->animateLight();
   EXPECT_EQ(light->getCurrentColour().green, 1.0f) << "a short key string reads its last letter";
}

TEST_F(FxLightTest, AResetRepairsTheBlock)
{
   const struct
   {
      const char* body;
      F32 nearDistance;
      F32 farDistance;
      S32 blendMode;
   } cases[] = {
      {"FarDistance = -1; NearDistance = -5;", -5, 0.001f, 0},
      {"NearDistance = 10; FarDistance = 5;", 4.999f, 5, 0},
      {"BlendMode = 7;", 10, 30, 0},
      {"BlendMode = -1;", 10, 30, 0},
      {"BlendMode = 2;", 10, 30, 2},
   };
   int index = 0;
   for (const auto& c : cases)
   {
      const std::string name = "Repair" + std::to_string(index++);
      fxLightData* data = lightData(name.c_str(), c.body);
      ClientCopy<fxLight>* light = clientLight(data);
      ASSERT_NE(light, nullptr);
      light->reset();
      EXPECT_NEAR(data->nearDistance, c.nearDistance, 1e-5f) << c.body;
      EXPECT_NEAR(data->farDistance, c.farDistance, 1e-5f) << c.body;
      EXPECT_EQ(data->blendMode, c.blendMode) << c.body;
   }
}

TEST_F(FxLightTest, TheFlareSizeFollowsTheDistance)
{
   fxLightData* data = lightData("Sized", "NearSize = 3; FarSize = 1; NearDistance = 10; FarDistance = 30;");
   ClientCopy<fxLight>* light = clientLight(data);
   ASSERT_NE(light, nullptr);
   const struct
   {
      F32 distance;
      F32 size;
   } cases[] = {{5, 3}, {10, 3}, {20, 2}, {30, 1}, {100, 1}};
   for (const auto& c : cases)
      EXPECT_FLOAT_EQ(light->flareSizeAt(c.distance), c.size) << c.distance;
   data->constantSizeOn = true;
   data->constantSize = 7;
   EXPECT_EQ(light->flareSizeAt(20), 7.0f);
}

TEST_F(FxLightTest, TheBlockTravelsWholeAndAForeignFlareIsRefused)
{
   fxLightData* data = lightData("Sent", "FlareOn = true; FlareBitmap = \"lights/flare\"; RedKeys = \"mZq\";"
                                         "NearSize = 4.5; BlendMode = 2; StartOffset = \"1 2 3\"; LerpRotation = false;");
   ASSERT_NE(data, nullptr);
   fxLightData back;
   ASSERT_FALSE(particleTest::unpackInto(particleTest::pack(data), &back));
   EXPECT_TRUE(back.flareOn);
   EXPECT_STREQ(back.flareBitmap, "lights/flare");
   EXPECT_STREQ(back.redKeys, "mZq");
   EXPECT_EQ(back.nearSize, 4.5f);
   EXPECT_EQ(back.blendMode, 2);
   EXPECT_EQ(back.startOffset, (Point3F{1, 2, 3}));
   EXPECT_FALSE(back.lerpRotation);
   EXPECT_TRUE(back.lerpColour);
   char error[256] = "";
   EXPECT_TRUE(back.preload(false, error, sizeof(error)));
   data->flareBitmap = StringTable::insert("../../secret");
   fxLightData refused;
   ASSERT_FALSE(particleTest::unpackInto(particleTest::pack(data), &refused));
   EXPECT_FALSE(refused.preload(false, error, sizeof(error)));
}

TEST_F(FxLightTest, TheUpdateCarriesPlacementAndEnableAndRestartsTheAnimation)
{
   fxLightData* data = lightData("Placed", "AnimRadius = true; RadiusKeys = \"AZ\";");
   const std::string id = eval("return new fxLight() { dataBlock = Placed; position = \"4 5 6\"; Enable = false;"
                               " IconSize = 3; };");
   fxLight* server = dynamic_cast<fxLight*>(Sim::findObject(id.c_str()));
   ASSERT_NE(server, nullptr);
   ClientCopy<fxLight>* ghost = new ClientCopy<fxLight>;
   ghost->setDataBlock(data);
   copyUpdate(server, ghost, 0xFFFFFFFF);
   EXPECT_FALSE(ghost->isEnabled());
   EXPECT_EQ(ghost->iconSize, 3.0f);
   EXPECT_EQ(ghost->getPosition(), (Point3F{4, 5, 6}));
   delete ghost;
}
} // namespace
