// The scripted lights: Light's setter rule, fields and update; StormLight's
// flash pattern, countdown and playback; ParticleLight's noise and colour.
#include <cmath>

#include "core/bitStream.h"
#include "dgl/gBitmap.h"
#include "game/light.h"
#include "game/lightParticle.h"
#include "net/netConnection.h"
#include "engineParticleTestSupport.h"
#include "sceneGraph/sceneGraph.h"

namespace
{
/// A class made a client copy by hand, as the ghosting layer does.
template <class T> class ClientCopy : public T
{
public:
   // The flag is set in the constructor, so it already stands when registerObject or unpackUpdate
   // runs on the object. The this-> is required because the member belongs to a base that depends
   // on T.
   ClientCopy() { this->mNetFlags |= NetObject::IsGhost; }
};

// Server and client objects live side by side in one process here. What makes a light play the
// client's part is the ghost flag alone, so a test picks the side by making its object with
// scripted() or through ClientCopy.
class LightTest : public particleTest::ParticleTest
{
protected:
   // Returns the object after placing it in the root group, or null after a refusal. A refused
   // object is deleted here, so the caller must not touch the pointer it passed in and has to test
   // the result.
   template <class T> T* registered(T* object)
   {
      if (!object->registerObject())
      {
         ADD_FAILURE() << "refused";
         delete object;
         return nullptr;
      }
      Sim::getRootGroup()->addObject(object);
      return object;
   }
   /// A server object of className made by script with body.
   template <class T> T* scripted(const char* className, const std::string& body = "")
   {
      const std::string id = eval(std::string("return new ") + className + "() { " + body + " };");
      // The script returns the new object's id as text, and the lookup turns it into a pointer.
      // The cast gives null when nothing was made or when the object is of another class, which is
      // why tests assert on the result.
      return dynamic_cast<T*>(Sim::findObject(id.c_str()));
   }
   /// A fresh client copy of T that read server's whole first update, added.
   template <class T> ClientCopy<T>* ghostOf(T* server, U32 mask = 0xFFFFFFFF)
   {
      // The update is read before the copy is registered, so registration already works with the
      // server's values. A narrower mask leaves the other fields at the defaults of a new T.
      ClientCopy<T>* ghost = new ClientCopy<T>;
      copyUpdate(server, ghost, mask);
      return registered(ghost);
   }
   bool managerHolds(const ManagedLight* record) const
   {
      // Compares addresses and never reads through the pointer passed in, so it can still be asked
      // about a record whose light has been deleted.
      for (ManagedLight* light : gClientSceneGraph->getLightManager().getRegisteredLights())
         if (light == record)
            return true;
      return false;
   }
};

TEST_F(LightTest, ANewLightIsAWhitePointLightOfRadiusTwenty)
{
   Light* light = scripted<Light>("Light");
   ASSERT_NE(light, nullptr);
   EXPECT_EQ(light->getLightType(), LightPoint);
   EXPECT_EQ(light->getRadius(), 20.0f);
   EXPECT_EQ(light->getColor(), (ColorF{1, 1, 1, 1}));
   // 31999 is 0x7CFF, the low fifteen bits without bits 8 and 9. Script reads the same mask back
   // as a list of names, as the last check of this test shows.
   EXPECT_EQ(light->getMask(), 31999u);
   EXPECT_EQ(light->getSpotAngle(), 45.0f);
   EXPECT_FALSE(light->isRendered());
   EXPECT_TRUE((light->getType() & 2u) != 0);
   EXPECT_EQ(eval(std::string("return ") + std::to_string(light->getId()) + ".mask;"), "Environment,Actors,Props");
}

TEST_F(LightTest, ServerSettersMarkTheirBitAndGhostSettersWriteTheRecord)
{
   // Each row sets one field from script and names the bit that must be dirty afterwards. Note
   // that position goes with the transform bit, and scale with the bit for the radius.
   const struct
   {
      const char* field;
      const char* value;
      U32 bit;
   } cases[] = {
      {"type", "Spot", Light::TypeMask},          {"mask", "Props", Light::MaskMask},
      {"color", "1 0 0 1", Light::ColorMask},     {"spotAngle", "30", Light::SpotAngleMask},
      {"shadowCaster", "1", Light::ShadowMask},   {"render", "1", Light::RenderMask},
      {"position", "1 2 3", Light::TransformMask}, {"scale", "4 4 4", Light::ScaleRadiusMask},
   };
   for (const auto& c : cases)
   {
      // A new light for each row keeps a bit marked by one field from satisfying the check of the
      // next.
      Light* server = scripted<Light>("Light");
      ASSERT_NE(server, nullptr);
      // Bits left over from creation would make the check below pass without the assignment, so
      // the dirty list is emptied first.
      NetObject::collapseDirtyList();
      // A copy and not a reference, since the comparison needs the values from before the
      // assignment.
      const ManagedLight before = server->getLightRecord();
      eval(std::to_string(server->getId()) + "." + c.field + " = \"" + c.value + "\";");
      EXPECT_TRUE(server->getDirtyMaskBits() & c.bit) << c.field;
      EXPECT_EQ(server->getLightRecord().color, before.color) << c.field << ": a server never writes the record";
      EXPECT_EQ(server->getLightRecord().radius, before.radius) << c.field;
   }
   ClientCopy<Light>* ghost = registered(new ClientCopy<Light>);
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(managerHolds(&ghost->getLightRecord())) << "a ghost hands its record to the manager";
   ghost->setType(LightSpot);
   ghost->setMask(0x6000);
   // The channels are clamped to 0..1 one by one: 2 becomes 1, -1 becomes 0, and the two values
   // already in range stay as they are.
   ghost->setColor({2, 0.5f, -1, 0.25f});
   ghost->setSpotAngle(30);
   ghost->setShadowCaster(true);
   // The radius comes from x alone, so 7 is expected below although y and z are 1.
   ghost->setScale({7, 1, 1});
   Matrix4F moved;
   moved.setPosition({1, 2, 3});
   ghost->setTransform(moved);
   const ManagedLight& record = ghost->getLightRecord();
   EXPECT_EQ(record.type, LightSpot);
   EXPECT_EQ(record.mask, 0x6000u);
   EXPECT_EQ(record.color, (ColorF{1, 0.5f, 0, 0.25f}));
   EXPECT_EQ(record.spotAngle, 30.0f);
   EXPECT_TRUE(record.shadowCaster);
   EXPECT_EQ(record.radius, 7.0f);
   EXPECT_EQ(record.position, (Point3F{1, 2, 3}));
   // SceneObject's own scale bit is left out of this check. All other bits must still be clear
   // after the seven setter calls above.
   EXPECT_EQ(ghost->getDirtyMaskBits() & ~U32(SceneObject::ScaleMask), 0u) << "a ghost marks none of its bits";
   // From here on record refers to a member of a deleted object, so it may be used for its address
   // and nothing else.
   ghost->deleteObject();
   EXPECT_FALSE(managerHolds(&record)) << "removing the ghost takes the record out";
}

TEST_F(LightTest, AnglesAndScalesAreKeptInRange)
{
   // The sign is dropped first and the result is then capped at 90: -120 turns into 120 and is
   // stored as 90, while -30 is stored as 30.
   const struct
   {
      F32 angle;
      F32 stored;
   } angles[] = {{-120, 90}, {45, 45}, {-30, 30}, {90.5f, 90}};
   Light* light = scripted<Light>("Light");
   ASSERT_NE(light, nullptr);
   for (const auto& a : angles)
   {
      light->setSpotAngle(a.angle);
      EXPECT_EQ(light->getSpotAngle(), a.stored) << a.angle;
   }
   // The size of x becomes all three components and the radius, and y and z are ignored: {-3, 1,
   // 1} is kept as {3, 3, 3}. Zero is accepted and gives a light of radius 0.
   const struct
   {
      Point3F scale;
      F32 radius;
   } scales[] = {{{2, 5, 9}, 2}, {{-3, 1, 1}, 3}, {{0, 4, 4}, 0}};
   for (const auto& s : scales)
   {
      light->setScale(s.scale);
      EXPECT_EQ(light->getScale(), (Point3F{s.radius, s.radius, s.radius}));
      EXPECT_EQ(light->getRadius(), s.radius);
   }
}

TEST_F(LightTest, AMaskedUpdateCarriesOnlyItsGroupsThroughTheSetters)
{
   Light* server = scripted<Light>("Light", "type = \"Vector\"; color = \"0.5 0.25 1 0.1\"; scale = \"6 6 6\"; "
                                            "spotTexture = \"\"; position = \"3 4 5\"; shadowCaster = true;");
   ASSERT_NE(server, nullptr);
   ClientCopy<Light>* ghost = ghostOf(server);
   ASSERT_NE(ghost, nullptr);
   const ManagedLight& record = ghost->getLightRecord();
   EXPECT_EQ(record.type, LightVector);
   // Red, green and blue lose their precision to 8 bits; alpha arrives as 1.
   EXPECT_NEAR(record.color.red, 127.0f / 255.0f, 1e-6f);
   // The byte is cut off and not rounded: 0.25 * 255 is 63.75 and travels as 63, just as 0.5
   // travels as 127. The tolerance covers only the division back to a float.
   EXPECT_NEAR(record.color.green, 63.0f / 255.0f, 1e-6f);
   EXPECT_EQ(record.color.blue, 1.0f);
   EXPECT_EQ(record.color.alpha, 1.0f);
   EXPECT_EQ(record.radius, 6.0f);
   EXPECT_EQ(record.position, (Point3F{3, 4, 5}));
   EXPECT_TRUE(record.shadowCaster);
   // Only the radius travels: the type and colour set since stay behind.
   server->setType(LightAmbient);
   server->setColor({0, 1, 0, 1});
   server->setScale({9, 9, 9});
   copyUpdate(server, ghost, Light::ScaleRadiusMask);
   EXPECT_EQ(record.radius, 9.0f);
   EXPECT_EQ(record.type, LightVector);
   EXPECT_EQ(record.color.blue, 1.0f);
   copyUpdate(server, ghost, Light::TypeMask | Light::ColorMask);
   EXPECT_EQ(record.type, LightAmbient);
   // Zero and one survive the trip through a byte unchanged, so this comparison can be exact.
   EXPECT_EQ(record.color, (ColorF{0, 1, 0, 1}));
}

TEST_F(LightTest, AnEmptySpotTextureKeepsTheOneLoadedAndAForeignOneLoadsNothing)
{
   // As the spot loads it: a mesh texture, clamped.
   GBitmap* bitmap = new GBitmap(4, 4, false, TextureFormat::RGBA);
   // Registers a bitmap made in memory under the name, so the light finds its texture without a
   // file on disk. The reference must last for the whole test to keep that texture available.
   TextureRef held(StringTable::insert("lights/spot"), bitmap, TextureType::Mesh, true);
   ClientCopy<Light>* ghost = registered(new ClientCopy<Light>);
   ASSERT_NE(ghost, nullptr);
   ghost->setSpotTexture(StringTable::insert("lights/spot"));
   ASSERT_FALSE(ghost->getLightRecord().spotTexture.isNull());
   ghost->setSpotTexture(StringTable::insert(""));
   EXPECT_FALSE(ghost->getLightRecord().spotTexture.isNull());
   ghost->setSpotTexture(StringTable::insert("/etc/passwd"));
   EXPECT_TRUE(console.mentions("refused the spot texture"));
}

TEST_F(LightTest, ToggleLightRenderFlipsTheSwitchAndDumpMtxPrintsBothMatrices)
{
   // The switch is global, so the test flips it twice and leaves it as it was for the tests that
   // follow.
   const bool before = gRenderLights;
   eval("toggleLightRender();");
   EXPECT_NE(gRenderLights, before);
   eval("toggleLightRender();");
   EXPECT_EQ(gRenderLights, before);
   Light* light = scripted<Light>("Light", "position = \"1 2 3\";");
   ASSERT_NE(light, nullptr);
   eval(std::to_string(light->getId()) + ".dumpMtx();");
   // The light is not rotated, so the inverse matrix merely has the negated position. The leading
   // minus signs tell the second translation from the first.
   for (const char* line : {"orig:", "t: [ 1.000, 2.000, 3.000 ]", "invortho:", "t: [ -1.000, -2.000, -3.000 ]"})
      EXPECT_TRUE(console.mentions(line)) << line;
}

// ---- storm lights ------------------------------------------------------------------------------------------

TEST_F(LightTest, PrepareFlashDrawsSignCountdownCountAndKeysInOrder)
{
   StormLight* storm = scripted<StormLight>("StormLight", "interval = 8; intervalVariance = 2;");
   ASSERT_NE(storm, nullptr);
   for (int round = 0; round < 20; round++)
   {
      // Both generators start from the same seed, and mirror repeats the draws the code is
      // expected to make. One draw too many, too few or out of order shifts everything after it
      // and fails the round. Seeding comes after the storm was made, so draws during creation
      // don't matter.
      lightRandom().setSeed(1000 + round);
      MRandomLCG mirror(1000 + round);
      storm->prepareFlash();
      const F32 sign = (mirror.nextInt() & 1) ? 1.0f : -1.0f;
      // The draw is scaled by 2^-31 into 0..1, then by the variance and the sign, which keeps the
      // countdown between 6 and 10. A draw of 2^30 with a negative sign gives 8 - 0.5 * 2 = 7.
      const F32 countdown = 8 + F32(mirror.nextInt()) * (1.0f / 2147483648.0f) * 2 * sign;
      EXPECT_FLOAT_EQ(storm->getCountdown(), countdown);
      // The index of the last key lies in 5..9, so a flash has six to ten keys. A draw of 13 gives
      // 3 + 5 = 8, and at 0.1 s between keys that flash lasts 0.8 s.
      const U32 last = U32(mirror.nextInt()) % 5 + 5;
      ASSERT_EQ(storm->getLastKey(), last);
      EXPECT_FLOAT_EQ(storm->getFlashDuration(), last * 0.1f);
      const U8* keys = storm->getFlashKeys();
      EXPECT_EQ(keys[0], 0);
      EXPECT_EQ(keys[last], 0);
      for (U32 i = 1; i < last; i++)
      {
         // Only the inner keys take a draw; the two black ends take none. The low byte is raised
         // by half and capped, so 100 becomes 150 while 200 would be 300 and becomes 255.
         const U32 e = U32(mirror.nextInt()) & 0xFF;
         EXPECT_EQ(keys[i], std::min(e + e / 2, 255u)) << i;
      }
   }
   EXPECT_EQ(storm->getLightType(), LightVector);
   storm->setType(LightPoint);
   EXPECT_EQ(storm->getLightType(), LightVector) << "a storm light never changes its type";
}

TEST_F(LightTest, TheServerPreparesOneFlashWhenTheCountdownFiresAndEveryGhostPlaysIt)
{
   StormLight* server = scripted<StormLight>("StormLight", "interval = 1; intervalVariance = 0; color = \"1 0.5 0\";");
   ASSERT_NE(server, nullptr);
   EXPECT_FLOAT_EQ(server->getCountdown(), 1.0f) << "the object's own interval counts from the start";
   NetObject::collapseDirtyList();
   server->advanceTime(0.6f);
   EXPECT_FALSE(server->getDirtyMaskBits() & StormLight::FlashMask);
   // 0.6 + 0.5 passes the one second by 0.1. That excess is dropped, because the countdown checked
   // below is again the full interval.
   server->advanceTime(0.5f);
   EXPECT_TRUE(server->getDirtyMaskBits() & StormLight::FlashMask);
   EXPECT_FLOAT_EQ(server->getCountdown(), 1.0f) << "the next countdown starts when the flash fires";
   ClientCopy<StormLight>* first = ghostOf(server);
   ClientCopy<StormLight>* second = ghostOf(server);
   ASSERT_TRUE(first && second);
   EXPECT_FLOAT_EQ(server->getCountdown(), 1.0f) << "packing prepares nothing";
   const U32 last = server->getLastKey();
   for (ClientCopy<StormLight>* ghost : {first, second})
      for (U32 i = 0; i <= last; i++)
         EXPECT_EQ(ghost->getFlashKeys()[i], server->getFlashKeys()[i]) << "both clients get the same flash";
   // Playback: key 1 at 0.1 s, halfway to key 2 at 0.15 s, black at the end.
   const U8* keys = first->getFlashKeys();
   first->advanceTime(0.1f);
   EXPECT_NEAR(first->getLightRecord().color.red, keys[1] / 255.0f, 1e-5f);
   EXPECT_NEAR(first->getLightRecord().color.green, keys[1] / 255.0f * (127.0f / 255.0f), 1e-5f)
      << "the tint arrives in 8 bits";
   EXPECT_EQ(first->getLightRecord().color.blue, 0.0f);
   first->advanceTime(0.05f);
   // Brightness runs in a straight line between neighbouring keys: with keys of 100 and 150 the
   // value here would be 125. The tolerance is wider because two time steps have been added up.
   EXPECT_NEAR(first->getLightRecord().color.red, (keys[1] + 0.5f * (keys[2] - keys[1])) / 255.0f, 1e-4f);
   // The longest flash lasts 0.9 s, so one more second ends it whatever was drawn. An ended flash
   // then reports a duration of 0.
   first->advanceTime(1.0f);
   EXPECT_EQ(first->getLightRecord().color, (ColorF{0, 0, 0, 1}));
   EXPECT_EQ(first->getFlashDuration(), 0.0f);
   // A paused world advances neither side.
   ProcessList::pause(false);
   second->advanceTime(0.3f);
   EXPECT_EQ(second->getFlashElapsed(), 0.0f);
   const F32 countdown = server->getCountdown();
   server->advanceTime(0.3f);
   EXPECT_EQ(server->getCountdown(), countdown);
   // The pause is global and must be lifted before the next test. Only EXPECT checks stand in
   // between, so a failure can't skip this call.
   ProcessList::resume();
}

TEST_F(LightTest, AFlashOfMoreThanTenKeysIsRefused)
{
   StormLight* server = scripted<StormLight>("StormLight");
   ClientCopy<StormLight>* ghost = ghostOf(server);
   ASSERT_NE(ghost, nullptr);
   const F32 before = ghost->getFlashDuration();
   // Light's part: an empty mask; then StormLight's mask and a count of 15.
   U8 bytes[64] = {};
   BitStream stream(bytes, sizeof(bytes));
   stream.writeInt(0, 32);
   stream.writeInt(StormLight::FlashMask, 32);
   // Fifteen is the largest value four bits can hold. It is the index of the last key, so sixteen
   // key bytes follow, and the refusal is due to the count and not to a stream that ends early.
   stream.writeInt(15, 4);
   for (int i = 0; i < 16; i++)
      stream.writeInt(200, 8);
   BitStream reader(bytes, sizeof(bytes));
   // The error buffer is shared, so it is emptied before the call to make sure the message comes
   // from this update, and again afterwards to keep it from later tests.
   NetConnection::clearLastError();
   ghost->unpackUpdate(nullptr, &reader);
   EXPECT_NE(NetConnection::getErrorBuffer()[0], 0);
   NetConnection::clearLastError();
   EXPECT_EQ(ghost->getFlashDuration(), before);
}

// ---- particle lights --------------------------------------------------------------------------------------

class ParticleLightTest : public LightTest
{
protected:
   void SetUp() override
   {
      LightTest::SetUp();
      // Both colour keys are equal, so a particle's age does not alter its colour.
      sprite("Ember", "lifetime = 2000; period = 10; colors[0] = \"1 0.5 0.25 1\"; colors[1] = \"1 0.5 0.25 1\";");
      emitter = emitterOf("EmberEmitter", "Ember", "lifetime = 10000;");
   }
   ClientCopy<ParticleLight>* clientLight()
   {
      ClientCopy<ParticleLight>* light = registered(new ClientCopy<ParticleLight>);
      if (light)
         light->rebuildEmitter(emitter);
      return light;
   }
   NewParticleEmitterDataBlock* emitter = nullptr;
};

TEST_F(ParticleLightTest, ANewOneIsAPointLightAndIgnoresTypeAndColour)
{
   ParticleLight* light = scripted<ParticleLight>("ParticleLight", "noiseFreq = -2; noiseScale = 3;");
   ASSERT_NE(light, nullptr);
   EXPECT_EQ(light->getLightType(), LightPoint);
   // Values out of range are pulled to the nearest limit and not refused: a frequency of -2
   // becomes 0, and a scale of 3 becomes 1.
   EXPECT_EQ(light->getNoiseFreq(), 0.0f);
   EXPECT_EQ(light->getNoiseScale(), 1.0f);
   light->setType(LightSpot);
   light->setColor({1, 0, 0, 1});
   EXPECT_EQ(light->getLightType(), LightPoint);
   EXPECT_EQ(light->getColor(), (ColorF{0, 0, 0, 1}));
   ParticleLight* fresh = scripted<ParticleLight>("ParticleLight");
   EXPECT_EQ(fresh->getNoiseFreq(), 4.0f);
   EXPECT_EQ(fresh->getNoiseScale(), 0.25f);
}

TEST_F(ParticleLightTest, WithoutNoiseTheColourIsExactlyTheParticlesMean)
{
   ClientCopy<ParticleLight>* light = clientLight();
   ASSERT_TRUE(light && light->getEmitter());
   // A depth of 0 takes the noise out of the product, so the comparison with the mean needs no
   // tolerance.
   light->setNoiseScale(0);
   light->step({0, 0, 0}, false, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 0.1f);
   ASSERT_GT(light->getEmitter()->getParticleCount(), 0u);
   const ColorF mean = light->getEmitter()->averageColor();
   EXPECT_EQ(light->getLightRecord().color, mean);
   // A first noise value of 0 at depth 1 starts the light black.
   ClientCopy<ParticleLight>* deep = clientLight();
   deep->setNoiseScale(1);
   deep->setNoiseFreq(0);
   deep->step({0, 0, 0}, false, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 0.1f);
   // The noise factor multiplies alpha as well, so even that channel is 0 here.
   EXPECT_EQ(deep->getLightRecord().color, (ColorF{0, 0, 0, 0}));
}

TEST_F(ParticleLightTest, ALargeNoiseStepStaysInsideTheTable)
{
   ClientCopy<ParticleLight>* light = clientLight();
   ASSERT_NE(light, nullptr);
   light->setNoiseFreq(1e4f);
   light->setNoiseScale(1);
   // The steps are mixed on purpose, since the phase carries over from one to the next. However
   // far a step moves it, it must wrap back below 15, and the factor must stay within 0..1.
   for (F32 seconds : {0.032f, 1.0f, 0.0015f, 7.0f})
   {
      const F32 factor = light->stepNoise(seconds);
      EXPECT_GE(light->getNoisePhase(), 0.0f);
      EXPECT_LT(light->getNoisePhase(), 15.0f);
      EXPECT_GE(factor, 0.0f);
      EXPECT_LE(factor, 1.0f);
   }
}

TEST_F(ParticleLightTest, AHiddenLightNeitherEmitsNorChangesItsColour)
{
   ClientCopy<ParticleLight>* light = clientLight();
   ASSERT_NE(light, nullptr);
   light->setNoiseScale(0);
   light->step({0, 0, 0}, false, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 0.1f);
   const ColorF lit = light->getLightRecord().color;
   const U32 count = light->getEmitter()->getParticleCount();
   light->setObjectHidden(true);
   // Half a second is five times the step that filled the emitter above, so a light that still
   // emitted would show a higher count.
   light->stepAlongAxis({0, 0, 0}, false, {0, 0, 1}, {0, 0, 1}, 0.5f);
   EXPECT_EQ(light->getEmitter()->getParticleCount(), count);
   EXPECT_EQ(light->getLightRecord().color, lit);
}

TEST_F(ParticleLightTest, TheUpdateNamesTheBlockAndAWrongIdClearsTheEmitter)
{
   ParticleLight* server = scripted<ParticleLight>("ParticleLight", "emitter = EmberEmitter; noiseFreq = 2.5;");
   ASSERT_NE(server, nullptr);
   EXPECT_EQ(server->getEmitter(), nullptr) << "the server builds no emitter";
   ClientCopy<ParticleLight>* ghost = ghostOf(server);
   ASSERT_NE(ghost, nullptr);
   // Nobody called rebuildEmitter on this copy: reading the update is what built the emitter from
   // the block's id.
   EXPECT_NE(ghost->getEmitter(), nullptr);
   EXPECT_EQ(ghost->getNoiseFreq(), 2.5f);
   // The id of something that is no emitter block.
   eval(std::to_string(server->getId()) + ".emitter = Ember;");
   copyUpdate(server, ghost, ParticleLight::EmitterMask);
   // An id of the wrong kind clears the emitter and does not leave the old one running; the light
   // then counts as finished.
   EXPECT_EQ(ghost->getEmitter(), nullptr);
   EXPECT_TRUE(ghost->isFinished());
}
} // namespace
