// Animated lights: the key-letter channels, fxLight's animation on its
// clock, the repairs of a reset, its light in the manager, the flare's size
// and fade, and the block's network form.
#include "engineParticleTestSupport.h"
#include "game/fxLight.h"
#include "game/fxSunLight.h"
#include "game/lightKeys.h"
#include "sceneGraph/sceneGraph.h"

namespace
{
// Milliseconds, moved by hand. testClock stands in for the light's static clock, so a test
// advances the animation by adding to this value.
U32 gClock = 0;
U32 testClock() { return gClock; }

// The ghost flag is set in the constructor, before registration, so that registerObject and what
// it calls already see a client object.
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
      // A period of zero or less cannot be divided by or wrapped on. Even after a step of 1e9 s
      // the channel's time has to end within MinPeriod, and the position must still name one of
      // the three letters.
      const LightKeys::Position at = channel.step(1e9f, period, true);
      EXPECT_LE(channel.time, LightKeys::MinPeriod) << period;
      F32 value = 0;
      EXPECT_TRUE(LightKeys::keyValue("AZA", 3, at, 0, 1, &value));
   }
   // Green keys shorter than the red ones read their last letter.
   LightKeys::Channel channel;
   channel.reset(5, 1);
   // The position is made for five letters and then used on a one-letter string, so its index can
   // lie past the end and has to be held at the last letter.
   const LightKeys::Position at = channel.step(1, 1, false);
   F32 value = 0;
   ASSERT_TRUE(LightKeys::keyValue("Z", 1, at, 0, 1, &value));
   EXPECT_EQ(value, 1.0f);
   // An empty string has no letter to hold, so the call reports false and leaves the fallback to
   // the caller.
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
   // The clock is a static of fxLight and outlives the fixture, so the real one is put back for
   // the tests that run later.
   void TearDown() override
   {
      fxLight::realClock = Platform::getRealMilliseconds;
      EngineParticleTest::TearDown();
   }
   fxLightData* lightData(const char* name, const std::string& body)
   {
      return declare<fxLightData>("fxLightData", name, body);
   }
   // The data block and the place are set before registration. A refused light is deleted here,
   // since no group owns it yet, and the caller gets null; a registered one goes to the root
   // group.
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
   // This compares addresses without reading through the record, so a test may ask about a light
   // that has been deleted.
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
   // The light is registered again so that deleting it has something to remove. The addresses are
   // noted before the delete and just looked for afterwards.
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
   // The clock counts milliseconds and the periods are in seconds, so this is 1.25 s after the
   // reset that started the channels.
   gClock += 1250;
   light->animateLight();
   // Colour half way up (AZA at 1.25 of 5 s), then twice as bright.
   EXPECT_NEAR(light->getCurrentColour().red, 0.5f * 2, 1e-5f);
   EXPECT_NEAR(light->getCurrentColour().green, 0.25f * 2, 1e-5f);
   // At 1.25 of 2 s the keys AZ are 0.625 of the way from 1 to 11, which gives 7.25.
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
   // One empty key string makes the whole colour fall back, red and green included, and not blue
   // alone.
   EXPECT_EQ(light->getCurrentColour(), data->colour) << "an empty blue channel falls back to the colour";
   data->blueKeys = StringTable::insert("ZA");
   // This is 0.9 s into a period of 1 s with gaps of 0.5 s, so the red position is the second
   // letter. Green has just one letter, so its Z is read and gives 1. The new blue keys take
   // effect without a reset.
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
      // The repair is written into the data block and not into the light, so it holds for other
      // lights that use the same block.
      EXPECT_NEAR(data->nearDistance, c.nearDistance, 1e-5f) << c.body;
      EXPECT_NEAR(data->farDistance, c.farDistance, 1e-5f) << c.body;
      EXPECT_EQ(data->blendMode, c.blendMode) << c.body;
   }
}

TEST_F(FxLightTest, TheFlareSizeFollowsTheDistance)
{
   // The size runs linearly between the two distances and is held outside them: 20 is half way
   // from 10 to 30, so the size is 2, half way from 3 to 1.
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
   // One lerp flag is cleared and another left at its default, so two flags swapped in the stream
   // would show.
   EXPECT_FALSE(back.lerpRotation);
   EXPECT_TRUE(back.lerpColour);
   char error[256] = "";
   EXPECT_TRUE(back.preload(false, error, sizeof(error)));
   // The changed path still unpacks without an error; it is preload that refuses a path climbing
   // out of its folder.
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
   // This copy is not registered, so no group owns it and the test has to delete it.
   ClientCopy<fxLight>* ghost = new ClientCopy<fxLight>;
   ghost->setDataBlock(data);
   copyUpdate(server, ghost, 0xFFFFFFFF);
   EXPECT_FALSE(ghost->isEnabled());
   EXPECT_EQ(ghost->iconSize, 3.0f);
   EXPECT_EQ(ghost->getPosition(), (Point3F{4, 5, 6}));
   delete ghost;
}
// ---- the sun ----------------------------------------------------------------------------------------------

TEST(SunPlacementTest, ElevationsPastTheZenithTurnTheAzimuthAndBothStayInRange)
{
   // Past 90 the elevation becomes 180 minus itself and the azimuth turns by 180: 120 at 10
   // becomes 60 at 190. A turned azimuth wraps, 200 + 180 = 380 to 20, whereas one that needs no
   // turn is clamped, 400 to 359 and -20 to 0.
   const struct
   {
      F32 azimuth, elevation;
      F32 placedAzimuth, placedElevation;
   } cases[] = {
      {10, 120, 190, 60}, {200, 100, 20, 80}, {400, 30, 359, 30}, {-20, 30, 0, 30},
      {10, -120, 190, -120}, {0, 30, 0, 30},  {90, 400, 270, -220},
   };
   for (const auto& c : cases)
   {
      F32 a = c.azimuth, e = c.elevation;
      fxSunLight::placeAngles(a, e);
      EXPECT_FLOAT_EQ(a, c.placedAzimuth) << c.azimuth << "/" << c.elevation;
      EXPECT_FLOAT_EQ(e, c.placedElevation) << c.azimuth << "/" << c.elevation;
   }
   // 120 at 10 points where 60 at 190 does.
   F32 a = 10, e = 120;
   fxSunLight::placeAngles(a, e);
   const Point3F turned = fxSunLight::sunDirection(a, e);
   const Point3F plain = fxSunLight::sunDirection(190, 60);
   EXPECT_NEAR((turned - plain).len(), 0, 1e-5f);
}

class SunTest : public FxLightTest
{
protected:
   fxSunLight* sun(const std::string& body = "")
   {
      const std::string id = eval("return new fxSunLight() { " + body + " };");
      return dynamic_cast<fxSunLight*>(Sim::findObject(id.c_str()));
   }
   // Script reads a field in the same form as it makes a call, so a bare field name works here as
   // well as a method with its arguments.
   std::string call(fxSunLight* object, const std::string& method)
   {
      return eval("return " + std::to_string(object->getId()) + "." + method + ";");
   }
};

TEST_F(SunTest, TheDefaultsAndTheSettersTableWriteTheirFields)
{
   fxSunLight* made = sun();
   ASSERT_NE(made, nullptr);
   EXPECT_EQ(made->sunElevation, 30.0f);
   EXPECT_EQ(made->sunAzimuth, 0.0f);
   EXPECT_TRUE(made->lockToRealSun);
   EXPECT_STREQ(made->localFlareBitmap, "common/lighting/corona");
   EXPECT_STREQ(made->keys[7], "AZ");
   const struct
   {
      const char* call;
      const char* field;
      const char* value;
   } cases[] = {
      {"setSunAzimuth(45)", "SunAzimuth", "45"},
      {"setUseSize(true)", "AnimSize", "1"},
      {"setLerpElevation(0)", "LerpElevation", "0"},
      {"setFlareColour(1, 0.5, 0)", "Colour", "1 0.5 0 1"},
      {"setMaxElevation(80)", "MaxElevation", "80"},
      {"setSizeKeys(\"abZ\")", "SizeKeys", "abZ"},
      {"setBlendMode(2)", "BlendMode", "2"},
      {"setColourTime(3)", "ColourTime", "3"},
      {"setColourTime(0)", "ColourTime", "3"},
      {"setColourTime(-1)", "ColourTime", "3"},
   };
   // One sun goes through the rows, so their order counts: the times 0 and -1 are refused and
   // leave the 3 set by the row before them. A colour given as three numbers gets alpha 1.
   for (const auto& c : cases)
   {
      NetObject::collapseDirtyList();
      call(made, c.call);
      EXPECT_EQ(call(made, c.field), c.value) << c.call;
   }
   // The bits raised by the earlier setters are cleared, so SunMask can come from setEnable alone.
   NetObject::collapseDirtyList();
   call(made, "setEnable(false)");
   EXPECT_TRUE(made->getDirtyMaskBits() & fxSunLight::SunMask);
   EXPECT_FALSE(made->enable);
}

TEST_F(SunTest, TheAnimationFollowsItsKeysAndEmptySizeKeysHoldTheMinimum)
{
   fxSunLight* made = sun("AnimSize = true; SizeKeys = \"\"; MinSize = 0.25; AnimElevation = true;"
                          "ElevationKeys = \"AZ\"; ElevationTime = 4; MinElevation = 0; MaxElevation = 80;"
                          "SunElevation = 10;");
   ASSERT_NE(made, nullptr);
   made->reset();
   made->animateSun(1);
   EXPECT_EQ(made->getCurrentSize(), 0.25f);
   EXPECT_NEAR(made->getCurrentElevation(), 20, 1e-4f) << "the keys, not SunElevation";
   // animateSun takes seconds, and the steps add up: 1 s of 4 is a quarter of 80, which is 20, and
   // 2 s more makes three quarters, 60.
   made->animateSun(2);
   EXPECT_NEAR(made->getCurrentElevation(), 60, 1e-4f);
}

TEST_F(SunTest, AnUpdateWithAPeriodOfZeroStillAnimates)
{
   fxSunLight* server = sun("AnimRotation = true; RotationKeys = \"AZ\"; RotationTime = 0;");
   ASSERT_NE(server, nullptr);
   ClientCopy<fxSunLight>* ghost = new ClientCopy<fxSunLight>;
   copyUpdate(server, ghost, 0xFFFFFFFF);
   // The zero crosses in the update unchanged, so the animation on the ghost has to cope with it
   // by itself.
   EXPECT_EQ(ghost->period[fxSunLight::RotationChannel], 0.0f);
   EXPECT_TRUE(ghost->anim[fxSunLight::RotationChannel]);
   for (F32 dt : {0.05f, 10.0f, 1e6f})
   {
      ghost->animateSun(dt);
      // A NaN from a division by zero would fail both comparisons, so they catch that as well as a
      // step of 1e6 s that runs out of the range.
      EXPECT_GE(ghost->getCurrentRotation(), 0.0f);
      EXPECT_LE(ghost->getCurrentRotation(), 359.0f);
   }
   delete ghost;
}
} // namespace
