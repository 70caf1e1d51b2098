// Explosions: the block's repairs and packed form, the explosion's
// timeline, what it starts (shape, debris, sub-explosions, burst, light,
// camera shake), a script explosion in a local game, and
// calcExplosionCoverage.
#include "core/bitStream.h"
#include "effectTestSupport.h"
#include "game/cameraFX.h"
#include "game/processList.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

namespace
{
using namespace effectTest;

// Tests build on script-declared blocks and drive an explosion in one of two ways: tick steps a
// single explosion by hand, for exact times in 32 ms ticks, while effectFrames runs the game when
// emitters and debris have to move too.
class ExplosionTest : public EffectTest
{
protected:
   ExplosionData* data(const char* name, const std::string& body = "")
   {
      return block<ExplosionData>("ExplosionData", name, body);
   }
   /// The field's value as script reads it.
   static std::string field(const char* block, const char* name)
   {
      return eval(std::string("return ") + block + "." + name + ";");
   }
   /// A packed block read back into a fresh one; whether the reader refused it.
   static bool readBack(const particleTest::Packed& packed, ExplosionData& into)
   {
      return particleTest::unpackInto(packed, &into);
   }
   /// Ticks the explosion directly count times; whether it is still there.
   static bool tick(Explosion* explosion, int count)
   {
      // The pointer clears itself when the explosion is deleted during a tick, so the loop stops
      // before it touches a freed object. A count of 0 ticks nothing and just reports that it is
      // there.
      SimObjectPtr<Explosion> alive = explosion;
      for (int i = 0; i < count && !alive.isNull(); i++)
         alive->processTick(nullptr);
      return !alive.isNull();
   }
};

// ---- the block ----------------------------------------------------------------------------------

TEST_F(ExplosionTest, RegistrationRepairsFieldsWithAWarningEach)
{
   struct Case
   {
      const char* body;
      const char* field;
      const char* expected;
      // How often the console must name the block, one mention for each repaired field.
      size_t warnings;
   };
   // Limits are applied field by field: theta 190 and 200 both become 180 and give two warnings,
   // while 100 and 200 give one. A variance is held to its base value after that has been
   // repaired, so a lifetime of 0 becomes 1 and its variance of 5 then becomes 1 as well.
   const Case cases[] = {
      {"debrisThetaMin = 100; debrisThetaMax = 200;", "debrisThetaMin SPC %b.debrisThetaMax", "100 180", 1},
      {"debrisThetaMin = 190; debrisThetaMax = 200;", "debrisThetaMin SPC %b.debrisThetaMax", "180 180", 2},
      {"debrisPhiMin = -5; debrisPhiMax = 400;", "debrisPhiMin SPC %b.debrisPhiMax", "0 360", 2},
      {"explosionScale = \"0.001 1 2\";", "explosionScale", "0.01 1 2", 1},
      {"debrisNum = 2000; debrisNumVariance = 1001;", "debrisNum SPC %b.debrisNumVariance", "1000 1000", 2},
      {"debrisVelocity = 0;", "debrisVelocity", "0.1", 1},
      {"playSpeed = 0.01;", "playSpeed", "0.05", 1},
      {"lifetimeMS = 0; lifetimeVariance = 5;", "lifetimeMS SPC %b.lifetimeVariance", "1 1", 2},
      {"delayMS = 10; delayVariance = 20;", "delayVariance", "10", 1},
      {"offset = -1;", "offset", "0", 1},
      {"debrisThetaMin = 10; debrisThetaMax = 80;", "debrisThetaMin SPC %b.debrisThetaMax", "10 80", 0},
   };
   int serial = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.body);
      // A new name for each case keeps the warning count to the block under test, since the count
      // searches for the name.
      const std::string name = "Repaired" + std::to_string(serial++);
      console.clear();
      ASSERT_NE(data(name.c_str(), c.body), nullptr);
      EXPECT_EQ(console.count("ExplosionData(" + name + ")"), c.warnings) << console.joined();
      std::string fields = c.field;
      // A case can read two fields in one expression: %b stands for the block's name in the
      // second, so the first case evaluates "return Repaired0.debrisThetaMin SPC
      // Repaired0.debrisThetaMax;" and gets "100 180".
      const size_t other = fields.find("%b");
      if (other != std::string::npos)
         fields.replace(other, 2, name);
      EXPECT_EQ(eval("return " + name + "." + fields + ";"), c.expected);
   }
}

TEST_F(ExplosionTest, LightRadiiStayWithinTheirRange)
{
   ExplosionData* lit = data("Lit", "lightStartRadius = 30; lightEndRadius = -2;");
   ASSERT_NE(lit, nullptr);
   // Both ends of the range are tried at once: 30 comes down to 20 and -2 comes up to 0.
   EXPECT_EQ(lit->lightStartRadius, 20.0f);
   EXPECT_EQ(lit->lightEndRadius, 0.0f);
   EXPECT_TRUE(console.mentions("Must be between"));
}

TEST_F(ExplosionTest, ThePackedFormQuantisesAsItsTableSays)
{
   ExplosionData* plain = data("Plain");
   ExplosionData* scaled = data("Scaled", "explosionScale = \"2 2 2\"; playSpeed = 1.23; delayMS = 100;"
                                          "delayVariance = 31; lifetimeMS = 1000; debrisVelocity = 2.57;"
                                          "lightEndRadius = 10; lightEndColor = \"1 0.5 0 1\";");
   ASSERT_TRUE(plain && scaled);
   // The scaled block also changes speed, times, radius and colour, but those fields take the same
   // room whatever their value, so the difference in length is the scale's alone: 3 components of
   // 16 bits.
   const particleTest::Packed one = particleTest::pack(plain);
   const particleTest::Packed two = particleTest::pack(scaled);
   // (1, 1, 1) is one flag; (2, 2, 2) adds 200 in 16 bits per component.
   EXPECT_EQ(two.bits - one.bits, 48);
   ExplosionData back;
   ASSERT_FALSE(readBack(two, back));
   EXPECT_EQ(back.explosionScale, (Point3F{2, 2, 2}));
   // Values are cut down to a whole unit, not rounded: 1.23 is 24.6 units of 0.05 and comes back
   // as 24 of them, and 2.57 is 25.7 units of 0.1 and comes back as 25.
   EXPECT_FLOAT_EQ(back.playSpeed, 1.2f) << "units of 0.05";
   // 100 / 32 is 3 whole units, hence 96; 31 is less than one unit and becomes 0; 1000 holds 31
   // units, hence 992.
   EXPECT_EQ(back.delayMS, 96) << "ms fields lose their 5 low bits";
   EXPECT_EQ(back.delayVariance, 0);
   EXPECT_EQ(back.lifetimeMS, 992);
   EXPECT_FLOAT_EQ(back.debrisVelocity, 2.5f) << "units of 0.1";
   // The tolerance is one step of 8 bits over the range 0 to 20. The colour check below likewise
   // allows one step of 7 bits.
   EXPECT_NEAR(back.lightEndRadius, 10.0f, 20.0f / 255);
   EXPECT_NEAR(back.lightEndColor.green, 0.5f, 1.0f / 127);
   EXPECT_EQ(back.lightEndColor.alpha, 1.0f) << "alpha is not sent";
}

TEST_F(ExplosionTest, TheKeyCountIsTheFirstKeyReachingOneAndAReaderRefusesMoreThanFour)
{
   struct Case
   {
      const char* times;
      U32 keys;
   };
   // In "0 1 1 1" the second key reaches 1, so 2 keys are sent. Times that never reach 1 send the
   // full 4, and a first key already at 1 sends just itself.
   const Case cases[] = {{"0 1 1 1", 2}, {"0 0.3 0.6 1", 4}, {"0 0.2 0.4 0.6", 4}, {"1 1 1 1", 1}};
   int serial = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.times);
      const std::string name = "Keys" + std::to_string(serial++);
      std::string body;
      // Each key gets the size 3, unlike the reader's default of 1, so the sizes read back show
      // which keys were sent.
      for (int i = 0; i < 4; i++)
         body += "times[" + std::to_string(i) + "] = " + eval(std::string("return getWord(\"") + c.times + "\", " +
                                                             std::to_string(i) + ");") +
                 "; sizes[" + std::to_string(i) + "] = \"3 3 3\"; ";
      ExplosionData* keyed = data(name.c_str(), body);
      ASSERT_NE(keyed, nullptr);
      EXPECT_EQ(keyed->packedKeyCount(), c.keys);
      ExplosionData back;
      ASSERT_FALSE(readBack(particleTest::pack(keyed), back));
      EXPECT_EQ(back.sizes[c.keys - 1], (Point3F{3, 3, 3}));
      // With 4 keys there is no next key, and the index would run past the array.
      if (c.keys < 4)
         EXPECT_EQ(back.sizes[c.keys], (Point3F{1, 1, 1})) << "keys beyond the count keep the reader's defaults";
   }

   // The count sits before the 4 keys' times (8 bits) and sizes (42), the radii (16) and colours (42).
   ExplosionData* four = data("FourKeys", "times[1] = 0.3; times[2] = 0.6; times[3] = 1;");
   // The times reach 1 at the last key, so the block packs the 4 keys that the offset below counts
   // on.
   ASSERT_NE(four, nullptr);
   particleTest::Packed packed = particleTest::pack(four);
   // Counted back from the end: 32 bits of times, 168 of sizes, 16 of radii and 42 of colours make
   // 258, and the count itself takes the 3 bits before them. A field added after the count in the
   // packed form has to be added here too.
   const S32 countAt = packed.bits - (4 * 8 + 4 * 42 + 16 + 42) - 3;
   // 4 is the count already there and must still be read; 7 is the largest that 3 bits can hold
   // and must be refused.
   for (U32 count : {4u, 7u})
   {
      setBits(packed.bytes, countAt, count, 3);
      ExplosionData back;
      EXPECT_EQ(readBack(packed, back), count > 4) << count << " keys";
   }
}

TEST_F(ExplosionTest, ANameFromTheServerOutsideTheGamesDataFailsThePreload)
{
   ExplosionData sent;
   sent.explosionShape = StringTable::insert("../outside/blast.dts");
   ExplosionData received;
   // Reading the block succeeds, because the name is judged when the preload comes to use it, not
   // when it arrives.
   ASSERT_FALSE(readBack(particleTest::pack(&sent), received));
   char error[256] = "";
   EXPECT_FALSE(received.preload(false, error, sizeof(error)));
   EXPECT_TRUE(console.mentions("refused the name"));
}

TEST_F(ExplosionTest, TheShapeIsLoadedOnPreloadAndAMissingOneFailsIt)
{
   ExplosionData* shaped = data("Shaped", std::string("explosionShape = \"") + EffectShapePath + "\";");
   ASSERT_NE(shaped, nullptr);
   EXPECT_NE(shaped->shapeResource, nullptr);
   // A negative index would mean that the shape has no ambient sequence, which is what the
   // explosion plays.
   EXPECT_GE(shaped->ambientSequence, 0);
   console.clear();
   EXPECT_EQ(declare<ExplosionData>("ExplosionData", "Missing", "explosionShape = \"effects/none.dts\";"), nullptr);
   EXPECT_TRUE(console.mentions("ExplosionData: Couldn't load shape \"effects/none.dts\"")) << console.joined();
}

// ---- the timeline -------------------------------------------------------------------------------

TEST_F(ExplosionTest, WithoutAConnectionToAServerThereIsNoExplosion)
{
   ExplosionData* plain = data("Alone");
   ASSERT_NE(plain, nullptr);
   // No local game has been started at this point, unlike in the tests below, and that alone makes
   // the explosion fail.
   EXPECT_EQ(makeExplosion(plain, {}), nullptr);
}

TEST_F(ExplosionTest, ADelayOf100GoesOffAtTheFourthTick)
{
   ASSERT_NE(startLocalGame(), nullptr);
   Explosion* delayed = makeExplosion(data("Delayed", "delayMS = 100;"), {0, 0, 1});
   ASSERT_NE(delayed, nullptr);
   EXPECT_FALSE(delayed->isActive());
   // Three ticks are 96 ms, still short of the delay of 100; the fourth reaches 128. The explosion
   // has to survive each of them, as waiting is not part of its life.
   for (int ticks = 1; ticks <= 4; ticks++)
   {
      ASSERT_TRUE(tick(delayed, 1));
      EXPECT_EQ(delayed->isActive(), ticks == 4) << "tick " << ticks << ", " << delayed->getCurrentMS() << " ms";
   }
   Explosion* now = makeExplosion(data("Undelayed"), {0, 0, 1});
   ASSERT_NE(now, nullptr);
   EXPECT_TRUE(now->isActive()) << "no delay: it goes off as it registers";
}

TEST_F(ExplosionTest, WithAShapeItLivesOnePlayOfAmbientAtItsPlaySpeed)
{
   ASSERT_NE(startLocalGame(), nullptr);
   ExplosionData* shaped =
      data("Fast", std::string("explosionShape = \"") + EffectShapePath + "\"; playSpeed = 2; lifetimeMS = 5000;");
   Explosion* explosion = makeExplosion(shaped, {0, 0, 1});
   ASSERT_NE(explosion, nullptr);
   ASSERT_NE(explosion->getShapeInstance(), nullptr) << "it plays its ambient shape";
   // One play of ambient lasts 1500 ms, and a play speed of 2 halves it to 750. The block's
   // lifetimeMS of 5000 has no say once there is a shape.
   EXPECT_EQ(explosion->getEndingMS(), 750u);
   EXPECT_EQ(explosion->getObjBox().max, (Point3F{0.5f, 0.5f, 1})) << "the shape's bounds";
   // 23 ticks are 736 ms; the 24th reaches 768.
   EXPECT_TRUE(tick(explosion, 23));
   EXPECT_FALSE(tick(explosion, 1));
}

TEST_F(ExplosionTest, TheScaleFollowsTheKeysAndAZeroLifeCountsAsOver)
{
   ASSERT_NE(startLocalGame(), nullptr);
   // The keys give size 4 at the start, 2 at half the life and the default 1 at its end. A life of
   // 1280 ms is 40 ticks, which puts the steps below on exact quarters.
   ExplosionData* keyed = data("Swell", "times[1] = 0; times[2] = 0.5; times[3] = 1; sizes[1] = \"4 4 4\";"
                                        "sizes[2] = \"2 2 2\"; lifetimeMS = 1280;");
   Explosion* explosion = makeExplosion(keyed, {});
   ASSERT_NE(explosion, nullptr);
   struct Step
   {
      // Ticks to add since the step before, not a total: the last step is read after 30 ticks,
      // three quarters through, halfway between sizes 2 and 1.
      int ticks;
      F32 scale;
   };
   // At 0 the equal keys 0 and 1 take the later one; 10 ticks are a quarter of 1280 ms.
   const Step steps[] = {{0, 4}, {10, 3}, {10, 2}, {10, 1.5f}};
   for (const Step& step : steps)
   {
      ASSERT_TRUE(tick(explosion, step.ticks));
      explosion->updateScale();
      EXPECT_FLOAT_EQ(explosion->getScale().x, step.scale) << explosion->getCurrentMS() << " ms";
   }

   // Lifetime 1 +- 1 drawing 0: the fraction of a life of 0 is 1, and the first tick ends it.
   ExplosionData* brief = data("Brief", "lifetimeMS = 1; lifetimeVariance = 1; lightEndRadius = 4;");
   Explosion* zero = nullptr;
   // Searches for a seed whose third draw gives the lifetime 0, then makes the explosion from that
   // same seed. A draw added to the explosion ahead of the lifetime's would shift the sequence,
   // and the two discarded draws below would have to follow.
   for (S32 seed = 1; seed < 200 && !zero; seed++)
   {
      // The roll's draw comes first (the constructor), the delay's second, the lifetime's third.
      MRandomLCG probe(seed);
      probe.nextInt();
      probe.nextInt();
      // A variance of 1 spans three values, so the lifetime is 1 + draw mod 3 - 1, which is 0 when
      // the draw divides by 3.
      if (probe.nextInt() % 3 != 0)
         continue;
      Explosion::random().setSeed(seed);
      zero = makeExplosion(brief, {});
   }
   ASSERT_NE(zero, nullptr);
   EXPECT_EQ(zero->getEndingMS(), 0u);
   // An elapsed time of 0 over a life of 0 has no quotient, so the fraction is defined as 1, the
   // end of the life.
   EXPECT_EQ(zero->getLifeFraction(), 1.0f);
   EXPECT_FALSE(tick(zero, 1));
}

TEST_F(ExplosionTest, ADebrisCountDrawnBelowOneLaunchesNothing)
{
   ASSERT_NE(startLocalGame(), nullptr);
   DebrisData* piece = block<DebrisData>("DebrisData", "Chip");
   // The delay keeps the explosion waiting, so it has thrown nothing by itself when the test calls
   // launchDebris.
   ExplosionData* thrower = data("Thrower", "debris = Chip; debrisNum = 1; debrisNumVariance = 3; delayMS = 500;");
   Explosion* explosion = makeExplosion(thrower, {});
   ASSERT_TRUE(piece && explosion);
   // nextInt mod 7 - 3 = -2 for a draw of 1 mod 7; then 1 - 2 = -1 pieces.
   S32 seed = 1;
   while (MRandomLCG(seed).nextInt() % 7 != 1)
      seed++;
   // Seeded right before the launch, because the piece count has to be the first number drawn.
   Explosion::random().setSeed(seed);
   const U32 before = Debris::getLiveCount();
   EXPECT_FALSE(explosion->launchDebris({0, 0, 1}));
   EXPECT_EQ(Debris::getLiveCount(), before);
   // A draw of 6 mod 7 gives 1 + 3.
   while (MRandomLCG(seed).nextInt() % 7 != 6)
      seed++;
   Explosion::random().setSeed(seed);
   EXPECT_TRUE(explosion->launchDebris({0, 0, 1}));
   // A draw of 6 gives a variance of 6 - 3 = 3, added to the base of 1.
   EXPECT_EQ(Debris::getLiveCount(), before + 4);
}

TEST_F(ExplosionTest, SubExplosionsGoOffEachOnItsOwnAndAChainEnds)
{
   ASSERT_NE(startLocalGame(), nullptr);
   data("Spark", "delayMS = 64;");
   ExplosionData* parent = data("Parent", "subExplosion[0] = Spark; subExplosion[1] = Spark;");
   ASSERT_NE(makeExplosion(parent, {1, 2, 3}), nullptr);
   // The parent and its two sparks. The parent has no delay, so it starts them while it is being
   // registered.
   EXPECT_EQ(countInConnection("Explosion"), 3u);
   for (SimObject* member : *client)
      if (Explosion* sub = dynamic_cast<Explosion*>(member); sub && sub->getExplosionData() != parent)
      {
         EXPECT_FALSE(sub->isActive()) << "each waits out its own delay";
         EXPECT_EQ(sub->getPosition(), (Point3F{1, 2, 3}));
         // The parent is generation 0, and each sub-explosion is one further on than the explosion
         // that started it.
         EXPECT_EQ(sub->getGeneration(), 1u);
      }

   // A block naming itself would go on for ever: the chain ends after its generations.
   ExplosionData* looping = data("Looping");
   // Linked after registration, when there is a block to point at.
   looping->explosionList[0] = looping;
   const U32 before = countInConnection("Explosion");
   ASSERT_NE(makeExplosion(looping, {}), nullptr);
   // The explosion made here counts as the first generation. Without delays the whole chain runs
   // inside makeExplosion, so the count is final when it returns.
   EXPECT_EQ(countInConnection("Explosion") - before, Effects::MaxGenerations);
}

TEST_F(ExplosionTest, ItsBurstAndEmittersDieOutOnTheirOwn)
{
   ASSERT_NE(startLocalGame(), nullptr);
   ASSERT_NE(particle("Ember", "lifetimeMS = 300;"), nullptr);
   ASSERT_NE(emitterData("Embers", "Ember", "ejectionPeriodMS = 10;"), nullptr);
   // The density is the number of particles in the burst, which come at once. The emitter in slot
   // 2 emits over the 320 ms of life instead, so the test can tell the two ways of ending apart.
   ExplosionData* fiery = data("Fiery", "particleEmitter = Embers; particleDensity = 40; emitter[2] = Embers;"
                                        "lifetimeMS = 320;");
   Explosion* explosion = makeExplosion(fiery, {});
   ASSERT_NE(explosion, nullptr);
   ParticleEmitter* continuous = explosion->getEmitter(2);
   ASSERT_NE(continuous, nullptr);
   // The burst is the other emitter in the connection's group.
   ParticleEmitter* burst = nullptr;
   for (SimObject* member : *client)
      if (ParticleEmitter* emitter = dynamic_cast<ParticleEmitter*>(member); emitter && emitter != continuous)
         burst = emitter;
   ASSERT_NE(burst, nullptr);
   EXPECT_EQ(burst->getParticleCount(), 40u);
   EXPECT_TRUE(burst->isDeleteWhenEmpty());
   effectFrames(5);
   EXPECT_GT(continuous->getParticleCount(), 0u) << "it emits while the explosion lives";
   // The emitter deletes itself once its last particle has died, so it is watched through a
   // pointer that clears.
   SimObjectPtr<ParticleEmitter> left = continuous;
   effectFrames(10);
   EXPECT_EQ(countInConnection("Explosion"), 0u);
   ASSERT_FALSE(left.isNull()) << "it outlives the explosion while its particles live";
   // With the explosion gone nothing else would delete the emitter, so it has to have been told to
   // go when it runs empty.
   EXPECT_TRUE(left->isDeleteWhenEmpty());
   effectFrames(20);
   EXPECT_TRUE(left.isNull());
}

TEST_F(ExplosionTest, ItsLightGrowsFromItsStartToItsEndRadius)
{
   ASSERT_NE(startLocalGame(), nullptr);
   Explosion* lit = makeExplosion(data("Flash", "lightEndRadius = 5; lifetimeMS = 640; lightStartColor = \"1 1 0 1\";"
                                                "lightEndColor = \"1 0 0 1\";"),
                                  {2, 0, 1});
   ASSERT_NE(lit, nullptr);
   EXPECT_TRUE(Sim::getLightSet()->containsObject(lit));
   // 10 ticks are 320 of the 640 ms. Halfway, the radius is 2.5 on its way from 0 to 5, and green
   // is 0.5 on its way from 1 to 0.
   tick(lit, 10);
   gClientSceneGraph->registerObjectLights();
   // A reference to the manager's own list, so the later checks see it change without fetching it
   // again.
   const DynamicArray<ManagedLight*>& lights = gClientSceneGraph->getLightManager().getRegisteredLights();
   ASSERT_EQ(lights.size(), 1u);
   EXPECT_EQ(lights[0], &lit->getLight());
   EXPECT_EQ(lights[0]->type, LightPoint);
   EXPECT_FLOAT_EQ(lights[0]->radius, 2.5f);
   EXPECT_FLOAT_EQ(lights[0]->color.green, 0.5f);
   EXPECT_EQ(lights[0]->position, (Point3F{2, 0, 1}));
   gClientSceneGraph->registerObjectLights();
   EXPECT_EQ(lights.size(), 1u) << "registered once";
   // A manager of its own starts empty, so whatever the lighting pass registered would show.
   LightManager lighting;
   lit->registerLights(&lighting, true);
   EXPECT_EQ(lighting.getRegisteredLights().size(), 0u) << "nothing during a scene-lighting pass";
   lit->deleteObject();
   EXPECT_EQ(Sim::getLightSet()->size(), 0u);
   // The manager holds a pointer to a light inside the explosion, so the entry has to go with it
   // or it would dangle.
   EXPECT_EQ(lights.size(), 0u) << "the light leaves the manager with its explosion";
}

TEST_F(ExplosionTest, ACloseViewerWithoutAnEyePointIsShaken)
{
   ASSERT_NE(startLocalGame({0, 0, 0}), nullptr);
   struct Case
   {
      Point3F at;
      bool shaken;
   };
   // The viewer stands at the origin and the radius is 10, so the last two cases lie just inside
   // and just outside it.
   const Case cases[] = {{{0, 3, 0}, true}, {{0, 9.9f, 0}, true}, {{0, 10.5f, 0}, false}};
   ExplosionData* shaking = data("Shaking", "shakeCamera = true; camShakeRadius = 10; camShakeAmp = \"2 2 2\";");
   for (const Case& c : cases)
   {
      // Effects of the case before would still be counted, so each case starts with none.
      gCameraFXManager.clear();
      ASSERT_NE(makeExplosion(shaking, c.at), nullptr);
      EXPECT_EQ(gCameraFXManager.getEffectCount(), c.shaken ? 1u : 0u) << c.at.y;
   }
   gCameraFXManager.clear();
   // This changes the viewer's data block, not just the viewer, so it is put back below.
   viewer->getShapeBaseData()->useEyePoint = true;
   ASSERT_NE(makeExplosion(shaking, {0, 1, 0}), nullptr);
   EXPECT_EQ(gCameraFXManager.getEffectCount(), 0u) << "a viewer through its eye point";
   viewer->getShapeBaseData()->useEyePoint = false;
   gCameraFXManager.clear();
}

// In a local game a script's explosion plays its shape, throws debris that
// bounces and trails, shakes the camera, and all of it is gone after its life.
TEST_F(ExplosionTest, AScriptExplosionInALocalGameComesAndGoes)
{
   ASSERT_NE(startLocalGame({0, -4, 1}), nullptr);
   ASSERT_NE(sprite("TrailGlow", "lifetime = 200;"), nullptr);
   ASSERT_NE(emitterOf("Trail", "TrailGlow"), nullptr);
   block<DebrisData>("DebrisData", "Bouncer",
                     "emitters[0] = Trail; numBounces = 2; lifetime = 2.5; velocity = 4; fade = true;");
   data("Blast", std::string("explosionShape = \"") + EffectShapePath +
                    "\"; debris = Bouncer; debrisNum = 6; debrisThetaMax = 60; debrisVelocity = 4;"
                    "shakeCamera = true; camShakeRadius = 20;");
   gCameraFXManager.clear();
   eval("$blast = new Explosion() { dataBlock = Blast; position = \"0 0 1\"; };");
   // Script hands back the object's id as text, which is looked up to get the object itself.
   Explosion* blast = dynamic_cast<Explosion*>(Sim::findObject(eval("return $blast;").c_str()));
   ASSERT_NE(blast, nullptr);
   EXPECT_NE(blast->getShapeInstance(), nullptr);
   EXPECT_EQ(countInConnection("Explosion"), 1u);
   EXPECT_EQ(countInConnection("Debris"), 6u);
   EXPECT_EQ(gCameraFXManager.getEffectCount(), 1u);

   // Pieces delete themselves while the frames run. Holding them by clearing pointers lets the
   // loop below skip those that have gone.
   std::vector<SimObjectPtr<Debris>> pieces;
   for (SimObject* member : *client)
      if (Debris* piece = dynamic_cast<Debris*>(member))
         pieces.push_back(piece);
   effectFrames(50);
   U32 bounced = 0, trailing = 0;
   for (SimObjectPtr<Debris>& piece : pieces)
      if (!piece.isNull())
      {
         // Pieces start with 2 bounces, so fewer left means at least one was used. The comparison
         // adds 1 or 0 to the count.
         bounced += piece->getBouncesLeft() < 2;
         trailing += piece->getEmitter(0) && piece->getEmitter(0)->getParticleCount() > 0;
         EXPECT_GE(piece->getRenderPosition().z, -0.01f) << "it stops on the ground";
      }
   EXPECT_GT(bounced, 0u);
   EXPECT_GT(trailing, 0u);
   EXPECT_EQ(countInConnection("Explosion"), 0u) << "one play of ambient is 1.5 s";
   // These frames carry the debris past its lifetime of 2.5 s, which outlasts the explosion that
   // threw it.
   effectFrames(30);
   EXPECT_EQ(countInConnection("Debris"), 0u);
   gCameraFXManager.clear();
}

// ---- coverage -----------------------------------------------------------------------------------

TEST_F(ExplosionTest, CoverageIsNoneBehindAWallAndFullPastItsTop)
{
   // The target is of type 0x4000 and the wall of type 0x1. The mask says which types may block
   // the view.
   CoverBox* target = placeBox({10, 0, 1}, {1, 1, 1}, 0x4000);
   placeBox({5, 0, 1}, {0.2f, 5, 1}, 0x1);
   struct Case
   {
      Point3F at;
      U32 mask;
      const char* coverage;
   };
   // The first and third cases share a point: under mask 0x1 the wall hides the target, under 0x8
   // it is not looked for and coverage is full. From x = 8 the wall at x = 5 is not between the
   // two.
   const Case cases[] = {
      {{0, 0, 1}, 0x1, "0"},
      {{0, 0, 2.5f}, 0x1, "1"},
      {{0, 0, 1}, 0x8, "1"},
      {{8, 0, 1}, 0x1, "1"},
   };
   for (const Case& c : cases)
   {
      char call[160];
      std::snprintf(call, sizeof(call), "return calcExplosionCoverage(\"%g %g %g\", %u, %u);", c.at.x, c.at.y, c.at.z,
                    target->getId(), c.mask);
      EXPECT_EQ(eval(call), c.coverage) << call;
   }
   // An unknown object is reported, yet the call still answers 1, full coverage.
   EXPECT_EQ(eval("return calcExplosionCoverage(\"0 0 0\", 987654, 1);"), "1");
   EXPECT_TRUE(console.mentions("calcExplosionCoverage: couldn't find object: 987654"));
}
} // namespace
