// The engine's particle emitter: release timing across calls, the advance
// of the newest particles, the emitter's life, bursts, GUI mode, the
// particle update, bounds, letting go (deleteWhenEmpty) and the pool.
#include <cmath>

#include "engineParticleTestSupport.h"
#include "game/processList.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/simBase.h"

namespace
{
using namespace engineParticleTest;

// Passed as the emission axis by most tests here. With the fixture's ejection velocity of 0 it
// sets a particle's birth direction but does not move it.
constexpr Point3F Up{0, 0, 1};

// Each test builds its emitters through emitter(), drives them with explicit milliseconds, and
// reads the result from the emitter's own counters and particle list.
class EngineParticleEmitterTest : public EngineParticleTest
{
protected:
   /// An emitter of particle data body (still, unless the body says) and emitter body.
   ParticleEmitter* emitter(const std::string& emitterBody = "", const std::string& particleBody = "lifetimeMS = 5000;",
                            bool guiMode = false)
   {
      // Every call registers two named datablocks, so the serial keeps names apart when one test
      // makes several emitters, as the looping tests do.
      static int serial = 0;
      const std::string n = std::to_string(serial++);
      if (!particle(("Kind" + n).c_str(), particleBody))
         return nullptr;
      // The still defaults come first because a later assignment to the same field wins. A body of
      // "ejectionVelocity = 1;" therefore overrides the 0 in front of it.
      ParticleEmitterData* data = emitterData(("Emits" + n).c_str(), ("Kind" + n).c_str(),
                                              "ejectionVelocity = 0; velocityVariance = 0; " + emitterBody);
      return data ? makeEmitter(data, guiMode) : nullptr;
   }

   // Copies the emitter's linked list from its head, so index 0 is the newest particle. The
   // pointers are only good while those particles live, so collect them again after advancing
   // time.
   static std::vector<Particle*> particles(ParticleEmitter* emitter)
   {
      std::vector<Particle*> list;
      for (Particle* walk = emitter->getParticles(); walk; walk = walk->next)
         list.push_back(walk);
      return list;
   }

   static bool near(const Point3F& a, const Point3F& b, F32 within = 1e-4f) { return (a - b).len() <= within; }
};

// Traces the wait between calls. 250 ms gives the first burst at 0 and releases at 100 and 200,
// leaving 50 to wait. 30 ms cuts that to 20; 40 ms releases at clock 300 and runs 20 past it,
// leaving 80. A step of 0 changes nothing. The last 80 ms end exactly on a release, which leaves a
// wait of 0, not a full period.
TEST_F(EngineParticleEmitterTest, ReleasesFollowThePeriodAcrossCalls)
{
   ParticleEmitter* e = emitter();
   ASSERT_NE(e, nullptr);
   struct Step
   {
      U32 ms;
      U32 particles;
      U32 nextRelease;
      U32 clock;
   };
   // Defaults: period 100, a first burst of 1 and 1 a period.
   const Step steps[] = {{250, 3, 50, 250}, {30, 3, 20, 280}, {40, 4, 80, 320}, {0, 4, 80, 320}, {80, 5, 0, 400}};
   for (const Step& step : steps)
   {
      SCOPED_TRACE(step.ms);
      e->emitParticles({}, false, Up, {}, step.ms);
      EXPECT_EQ(e->getParticleCount(), step.particles);
      EXPECT_EQ(e->getNextRelease(), step.nextRelease);
      EXPECT_EQ(e->getInternalClock(), step.clock);
   }
}

// A particle released partway through a call is moved on by the time left in it: 250 - 200 = 50 ms
// at 1 unit a second is 0.05, and 250 - 100 = 150 ms is 0.15. The first burst stays put, and the
// move does not count towards age.
TEST_F(EngineParticleEmitterTest, TheNewestParticlesMoveOnByTheRestOfTheirStepUnlessOverridden)
{
   for (bool overrideAdvance : {false, true})
   {
      SCOPED_TRACE(overrideAdvance);
      ParticleEmitter* e = emitter(std::string("ejectionVelocity = 1; overrideAdvance = ") +
                                   (overrideAdvance ? "true;" : "false;"));
      ASSERT_NE(e, nullptr);
      e->emitParticles({}, false, Up, {}, 250);
      const std::vector<Particle*> list = particles(e);
      ASSERT_EQ(list.size(), 3u);
      // Newest first: released at 200 ms, at 100 ms, and the first burst.
      const F32 expected[3] = {overrideAdvance ? 0 : 0.05f, overrideAdvance ? 0 : 0.15f, 0};
      for (U32 i = 0; i < 3; i++)
      {
         EXPECT_TRUE(near(list[i]->position, {0, 0, expected[i]})) << i << ": " << list[i]->position.z;
         EXPECT_EQ(list[i]->age, 0u);
      }
   }
}

// The batches at 100 and 200 ms have 150 and 50 ms left, both more than the 10 ms life, so the
// newest of each is dropped. Of 1 + 2 + 2 released, 3 remain until time is advanced.
TEST_F(EngineParticleEmitterTest, ANewestParticleThatWouldDieWithinItsStepGoesAtOnce)
{
   // Two a period: only the newest of each batch is checked.
   ParticleEmitter* e = emitter("particlesPerPeriod = 2;", "lifetimeMS = 10;");
   ASSERT_NE(e, nullptr);
   e->emitParticles({}, false, Up, {}, 250);
   EXPECT_EQ(e->getParticleCount(), 3u) << "the burst and one of each batch";
}

TEST_F(EngineParticleEmitterTest, UsingTheLastPositionSpreadsReleasesAlongThePath)
{
   ParticleEmitter* e = emitter();
   ASSERT_NE(e, nullptr);
   e->emitParticles({0, 0, 0}, true, Up, {}, 250);
   for (Particle* p : particles(e))
      EXPECT_TRUE(near(p->position, {})) << "the first call has no last position";
   // The first call left 50 ms to wait, so the release falls halfway through these 100 ms and
   // halfway along the path from x = 0 to x = 10.
   e->emitParticles({10, 0, 0}, true, Up, {}, 100);
   ASSERT_EQ(e->getParticleCount(), 4u);
   EXPECT_TRUE(near(e->getParticles()->position, {5, 0, 0})) << "released 50 ms into 100";
   e->emitParticles({10, 0, 0}, false, Up, {}, 100);
   EXPECT_TRUE(near(e->getParticles()->position, {10, 0, 0}));
}

// The limit is inclusive: at 1000 ms elapsed a release still happens, at 1002 none does. Elapsed
// time grows through advanceTime, not through the milliseconds given to emitParticles.
TEST_F(EngineParticleEmitterTest, ReleasesStopOnceTheEmittersLifeHasPassed)
{
   ParticleEmitter* e = emitter("lifetimeMS = 1000;");
   ASSERT_NE(e, nullptr);
   EXPECT_EQ(e->getLife(), 1000);
   e->advanceTime(1.0f);
   // A step of 0 ms is enough for the first burst, which does not wait for a period. Several tests
   // use this to get exactly one particle.
   e->emitParticles({}, false, Up, {}, 0);
   EXPECT_EQ(e->getParticleCount(), 1u) << "elapsed 1000 still releases";
   e->advanceTime(0.002f);
   EXPECT_EQ(e->getElapsed(), 1002);
   e->emitParticles({5, 0, 0}, false, Up, {}, 500);
   // A direct burst obeys the emitter's life as well, so neither call adds to the count.
   e->emitBurst({}, Up, 1, {}, 10);
   EXPECT_EQ(e->getParticleCount(), 1u);
   // The first particle lives 5000 ms and survives the reset, so the new first burst brings the
   // count to 2.
   e->reset();
   e->emitParticles({}, false, Up, {}, 0);
   EXPECT_EQ(e->getParticleCount(), 2u) << "reset starts the life again";
}

TEST_F(EngineParticleEmitterTest, AResetStartsWithTheFirstBurstAgain)
{
   ParticleEmitter* e = emitter("initialParticleCount = 5;", "lifetimeMS = 5000;", true);
   ASSERT_NE(e, nullptr);
   e->emitParticles({}, true, Up, {}, 50);
   EXPECT_EQ(e->getParticleCount(), 5u);
   // 50 ms of the period are still to wait, so these 20 ms release nothing and leave 30. After the
   // reset the same 20 ms release 5 at once, which only a renewed first burst can explain.
   e->emitParticles({}, true, Up, {}, 20);
   EXPECT_EQ(e->getParticleCount(), 5u);
   e->reset();
   e->emitParticles({}, true, Up, {}, 20);
   EXPECT_EQ(e->getParticleCount(), 10u);
}

TEST_F(EngineParticleEmitterTest, ABurstWithoutANormalOrRadiusStartsAtTheCentre)
{
   ParticleEmitter* e = emitter();
   ASSERT_NE(e, nullptr);
   // Puts one particle elsewhere and sets a last position, so that the test can see the burst
   // clear it.
   e->emitParticles({3, 3, 3}, false, Up, {}, 10);
   ASSERT_TRUE(e->hasLastPosition());
   const Point3F centre{1, 2, 3};
   // A normal only 0.005 long counts as none, and a radius of 0 leaves no offset from the centre.
   e->emitBurst(centre, {0, 0, 0.005f}, 0, {}, 6);
   const std::vector<Particle*> list = particles(e);
   // Six from the burst plus the one released before it. New particles go to the head of the list,
   // so the loop's first six are the burst's.
   ASSERT_EQ(list.size(), 7u);
   for (U32 i = 0; i < 6; i++)
   {
      EXPECT_TRUE(near(list[i]->position, centre));
      EXPECT_EQ(list[i]->birthDirection, Up) << "the normalised zero offset";
   }
   EXPECT_FALSE(e->hasLastPosition());
   // The box is the centre plus and minus the radius, here a single point. The earlier particle at
   // (3, 3, 3) does not widen it.
   EXPECT_EQ(e->getObjBox().min, centre);
   EXPECT_EQ(e->getObjBox().max, centre);
}

// The offsets are random, so 200 particles are checked against limits, not exact places. The
// normal's length of 2 stretches the box along z to 2, while x and y stay within the radius of 1.
// No time is advanced, so the ejection velocity does not shift the positions.
TEST_F(EngineParticleEmitterTest, ABurstFillsABoxOnTheNormalsSide)
{
   ParticleEmitter* e = emitter("ejectionVelocity = 1;");
   ASSERT_NE(e, nullptr);
   e->emitBurst({}, {0, 0, 2}, 1, {}, 200);
   for (Particle* p : particles(e))
   {
      EXPECT_GE(p->position.z, -1e-4f);
      EXPECT_LE(std::fabs(p->position.x), 1.0001f);
      EXPECT_LE(std::fabs(p->position.y), 1.0001f);
      EXPECT_LE(p->position.z, 2.0001f) << "the axis is not normalised";
   }
   // The bounds come from the radius on all sides, so they reach z = -1 although the particles
   // stay on the normal's side.
   EXPECT_EQ(e->getObjBox().min, (Point3F{-1, -1, -1}));
}

// 9.81 x 0.1 s gives a speed of 0.981. In GUI mode it goes along +y, which is down the screen, and
// in the scene along -z.
TEST_F(EngineParticleEmitterTest, GravityPullsAlongPlusYInGuiModeAndDownInTheScene)
{
   struct Case
   {
      bool gui;
      Point3F velocity;
   };
   const Case cases[] = {{false, {0, 0, -0.981f}}, {true, {0, 0.981f, 0}}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.gui);
      ParticleEmitter* e = emitter("", "lifetimeMS = 5000; gravityCoefficient = 1;", c.gui);
      ASSERT_NE(e, nullptr);
      e->emitParticles({}, false, {0, -1, 0}, {}, 0);
      e->advanceTime(0.1f);
      ASSERT_EQ(e->getParticleCount(), 1u);
      EXPECT_TRUE(near(e->getParticles()->velocity, c.velocity)) << e->getParticles()->velocity.z;
   }
}

// In the scene phi tilts the direction away from the axis, +x to +z at 90 degrees, and theta then
// turns it about the axis, +z to -y. In GUI mode theta turns the axis within the screen plane, +x
// to +y, and adding a phi of 90 changes nothing.
TEST_F(EngineParticleEmitterTest, DirectionsTurnAboutTheAxisAndTiltAwayFromIt)
{
   struct Case
   {
      const char* body;
      bool gui;
      Point3F direction;
   };
   const Case cases[] = {
      {"theta = 90;", true, {0, 1, 0}},
      {"theta = 90; phi = 90;", true, {0, 1, 0}},
      {"phi = 90;", false, {0, 0, 1}},
      {"phi = 90; theta = 90;", false, {0, -1, 0}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.body);
      ParticleEmitter* e = emitter(c.body, "lifetimeMS = 5000;", c.gui);
      ASSERT_NE(e, nullptr);
      // Axis +x; its perpendicular for emitParticles is (0, -1, 0).
      e->emitParticles({}, false, {1, 0, 0}, {}, 0);
      ASSERT_EQ(e->getParticleCount(), 1u);
      EXPECT_TRUE(near(e->getParticles()->birthDirection, c.direction)) << e->getParticles()->birthDirection.x << " "
                                                                          << e->getParticles()->birthDirection.y << " "
                                                                          << e->getParticles()->birthDirection.z;
   }
}

TEST_F(EngineParticleEmitterTest, ColoursAndSizesFollowTheKeysAndEndOnTheLast)
{
   // A sizeVariance of 0 keeps the random size factor out of the expected sizes.
   ParticleEmitter* e = emitter("", "lifetimeMS = 1000; sizeVariance = 0; times[1] = 0.5; times[2] = 1;"
                                    "sizes[0] = 1; sizes[1] = 3; sizes[2] = 5; sizes[4] = 9;"
                                    "colors[0] = \"0 0 0 1\"; colors[1] = \"1 0 0 1\"; colors[2] = \"1 1 0 1\";");
   ASSERT_NE(e, nullptr);
   e->emitParticles({}, false, Up, {}, 0);
   Particle* p = e->getParticles();
   ASSERT_NE(p, nullptr);
   struct Step
   {
      F32 seconds;
      F32 size;
      ColorF color;
   };
   // The steps add up to ages of 0.25, 0.5 and 0.75 of the life. The first is halfway between keys
   // 0 and 1, so size (1 + 3) / 2 = 2 and red 0.5; the second is on key 1; the third is halfway
   // between keys 1 and 2, so size 4 and green 0.5.
   const Step steps[] = {{0.25f, 2, {0.5f, 0, 0, 1}}, {0.25f, 3, {1, 0, 0, 1}}, {0.25f, 4, {1, 0.5f, 0, 1}}};
   for (const Step& step : steps)
   {
      e->advanceTime(step.seconds);
      EXPECT_NEAR(p->size, step.size, 1e-4f) << p->age;
      EXPECT_NEAR(p->color.red, step.color.red, 1e-4f);
      EXPECT_NEAR(p->color.green, step.color.green, 1e-4f);
   }
}

TEST_F(EngineParticleEmitterTest, AParticlePastTheLastKeyTakesTheFifthColourAndSizeWithoutItsFactor)
{
   ParticleEmitter* e = emitter("", "lifetimeMS = 1000; sizeVariance = 1; times[1] = 0.2; times[2] = 0.3;"
                                    "times[3] = 0.4; times[4] = 0.5; sizes[4] = 4; colors[4] = \"0 1 0 0.5\";");
   ASSERT_NE(e, nullptr);
   e->emitParticles({}, false, Up, {}, 0);
   Particle* p = e->getParticles();
   // Set by hand because the factor is otherwise random, and the expected sizes depend on it.
   p->sizeFactor = 0.5f;
   // Age 0.5 is exactly on the last key, so the factor still applies: 4 x (1 + 0.5) = 6. At 0.6
   // the particle is past the key and takes the plain size 4.
   e->advanceTime(0.5f);
   EXPECT_FLOAT_EQ(p->size, 4 * 1.5f);
   e->advanceTime(0.1f);
   EXPECT_FLOAT_EQ(p->size, 4);
   EXPECT_EQ(p->color, (ColorF{0, 1, 0, 0.5f}));
}

TEST_F(EngineParticleEmitterTest, TheEmittersOwnSizesAndColoursStandInWhenItsDataSaysSo)
{
   ParticleEmitter* e = emitter("useEmitterSizes = true; useEmitterColors = true;", "lifetimeMS = 1000;");
   ASSERT_NE(e, nullptr);
   // All five entries are equal, so the result does not depend on where between two keys the
   // particle's age falls.
   const F32 sizes[5] = {2, 2, 2, 2, 2};
   const ColorF colors[5] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
   e->setSizes(sizes);
   e->setColors(colors);
   e->emitParticles({}, false, Up, {}, 0);
   e->advanceTime(0.1f);
   EXPECT_FLOAT_EQ(e->getParticles()->size, 2);
   EXPECT_EQ(e->getParticles()->color, colors[0]);
}

TEST_F(EngineParticleEmitterTest, DragWindAndConstantAccelerationMoveTheParticles)
{
   particleWindVelocity = {1, 0, 0};
   ParticleEmitter* e = emitter("ejectionVelocity = 2;", "lifetimeMS = 5000; dragCoefficient = 0.5;"
                                                         "windCoefficient = 2; constantAcceleration = 1;");
   ASSERT_NE(e, nullptr);
   e->emitParticles({}, false, Up, {}, 0);
   Particle* p = e->getParticles();
   // The constant acceleration is fixed at release as the start velocity times the coefficient,
   // (0, 0, 2) x 1.
   EXPECT_EQ(p->acceleration, (Point3F{0, 0, 2}));
   // The acceleration comes to (-2, 0, 1), so the velocity becomes (-1, 0, 2.5). The position uses
   // this new velocity, not the old one, which gives (-0.5, 0, 1.25).
   e->advanceTime(0.5f);
   // a = (0, 0, 2) - (0, 0, 2) x 0.5 - (1, 0, 0) x 2; v += a x 0.5; p += v x 0.5.
   EXPECT_TRUE(near(p->velocity, {-1, 0, 2.5f})) << p->velocity.x << " " << p->velocity.z;
   EXPECT_TRUE(near(p->position, {-0.5f, 0, 1.25f}));
}

TEST_F(EngineParticleEmitterTest, TheBoxIsTheLastBatchsAndTheWorldBoxFollowsOnTheTick)
{
   ParticleEmitter* e = emitter("", "lifetimeMS = 5000;");
   ASSERT_NE(e, nullptr);
   e->emitParticles({0, 0, 0}, true, Up, {}, 0);
   // Releases fall at 100 and 200 ms, at x = 2 and x = 4. The newest gives 3.5 to 4.5 in x, and
   // the particle left at the origin pulls the minimum down to 0.
   e->emitParticles({4, 0, 0}, true, Up, {}, 200);
   const Box3F box = e->getObjBox();
   EXPECT_EQ(box.min, (Point3F{0, -0.5f, -0.5f})) << "the newest +- 0.5 grown to the others";
   EXPECT_EQ(box.max, (Point3F{4.5f, 0.5f, 0.5f}));
   EXPECT_NE(e->getWorldBox().max.x, 4.5f) << "until the tick";
   ASSERT_TRUE(e->isInScene());
   gameFrames(2);
   EXPECT_EQ(e->getWorldBox().max.x, 4.5f);
}

// Making the emitter does not put it in the scene. Its first release does, and from then on the
// client's container, scene graph and process list hold it.
TEST_F(EngineParticleEmitterTest, AnEmitterEntersTheClientSceneOnlyOnceItHoldsParticles)
{
   ParticleEmitter* e = emitter();
   ASSERT_NE(e, nullptr);
   EXPECT_FALSE(e->isInScene());
   EXPECT_TRUE(e->getProcessLink().empty()) << "out of the server list at once";
   e->emitParticles({}, false, Up, {}, 0);
   EXPECT_TRUE(e->isInScene());
   EXPECT_EQ(e->getContainer(), &gClientContainer);
   EXPECT_EQ(e->getSceneGraph(), gClientSceneGraph);
   EXPECT_EQ(gClientProcessList.first(), e);
}

TEST_F(EngineParticleEmitterTest, ReleaseCountsOutsideTheirRangeReleaseNoHugeBatches)
{
   ParticleEmitter* e = emitter();
   ASSERT_NE(e, nullptr);
   // As a block updated in place by a server would hold them, past the registration checks.
   ParticleEmitterData* data = e->getEmitterData();
   data->initialParticleCount = -1;
   data->particlesPerPeriod = -1;
   // Ten periods pass with a count of -1, and each releases none. The call ends exactly on a
   // release, so the next 100 ms hold just one batch, which is cut to MaxReleaseCount.
   e->emitParticles({}, false, Up, {}, 1000);
   EXPECT_EQ(e->getParticleCount(), 0u);
   data->particlesPerPeriod = 1 << 30;
   e->emitParticles({}, false, Up, {}, 100);
   EXPECT_EQ(e->getParticleCount(), U32(ParticleEmitterData::MaxReleaseCount));
}

TEST_F(EngineParticleEmitterTest, AnEmptyParticleListReleasesNothing)
{
   ParticleEmitter* e = emitter();
   ASSERT_NE(e, nullptr);
   // A release needs particle data to choose from. With none, neither emitParticles nor emitBurst
   // adds a particle, so the emitter does not enter the scene either.
   e->getEmitterData()->dataBlocks.clear();
   e->emitParticles({}, false, Up, {}, 500);
   e->emitBurst({}, Up, 1, {}, 10);
   EXPECT_EQ(e->getParticleCount(), 0u);
   EXPECT_FALSE(e->isInScene());
}

TEST_F(EngineParticleEmitterTest, LetGoItDeletesItselfOnTheTickAfterItsLastParticleDied)
{
   ParticleEmitter* e = emitter("", "lifetimeMS = 100;");
   ASSERT_NE(e, nullptr);
   // The pointer turns null when the object is deleted, which lets the test watch for it. The raw
   // pointer must not be used after that.
   SimObjectPtr<ParticleEmitter> alive = e;
   e->emitParticles({}, false, Up, {}, 0);
   e->deleteWhenEmpty();
   gameFrames(3);
   EXPECT_FALSE(alive.isNull()) << "its particle lives 100 ms";
   int frames = 0;
   // The limit of 20 frames makes an emitter that stays alive fail the test instead of hanging it.
   while (!alive.isNull() && frames < 20)
   {
      gameFrames(1);
      frames++;
   }
   EXPECT_TRUE(alive.isNull());
   EXPECT_LE(frames, 3);
}

TEST_F(EngineParticleEmitterTest, LetGoBeforeItEverHeldAParticleItGoesOnTheNextTick)
{
   ParticleEmitter* e = emitter();
   ASSERT_NE(e, nullptr);
   SimObjectPtr<ParticleEmitter> alive = e;
   e->deleteWhenEmpty();
   // deleteWhenEmpty only marks the emitter, even when it is already empty. The deletion waits for
   // the tick, so the caller's pointer is still valid right after the call.
   EXPECT_FALSE(alive.isNull());
   gameFrames(1);
   EXPECT_TRUE(alive.isNull());
}

TEST_F(EngineParticleEmitterTest, ThePoolHandsOutBlocksOf512AndTakesParticlesBack)
{
   ParticleEmitter* e = emitter("", "lifetimeMS = 50;");
   ASSERT_NE(e, nullptr);
   // The pool allocates nothing until particles are first asked for.
   EXPECT_EQ(ParticlePool::getBlockCount(), 0u);
   // 600 particles do not fit in one block of 512, so a second is taken and 1024 - 600 = 424 stay
   // free.
   e->emitBurst({}, Up, 1, {}, 600);
   EXPECT_EQ(ParticlePool::getBlockCount(), 2u);
   EXPECT_EQ(ParticlePool::getFreeCount(), 1024u - 600u);
   // 100 ms outlast the 50 ms life, so all 600 go back to the free list. The blocks themselves are
   // kept, and the next burst of 1000 fits in them.
   e->advanceTime(0.1f);
   EXPECT_EQ(e->getParticleCount(), 0u);
   EXPECT_EQ(ParticlePool::getFreeCount(), 1024u);
   e->emitBurst({}, Up, 1, {}, 1000);
   EXPECT_EQ(ParticlePool::getBlockCount(), 2u) << "the freed particles are reused";
   Particle* p = e->getParticles();
   EXPECT_EQ(p->emitter, e);
   EXPECT_EQ(p->age, 0u) << "cleared when taken";
}

TEST_F(EngineParticleEmitterTest, AnEmitterRemovedAfterThePoolWentDropsItsList)
{
   ParticleEmitter* e = emitter();
   ASSERT_NE(e, nullptr);
   e->emitBurst({}, Up, 1, {}, 20);
   // The emitter still holds 20 particles whose memory goes with the pool. Its removal must not
   // hand them back, nor bring a new pool into being.
   destroyParticlePool();
   e->deleteObject();
   EXPECT_FALSE(ParticlePool::exists());
   e = emitter();
   ASSERT_NE(e, nullptr);
   e->emitParticles({}, false, Up, {}, 100);
   EXPECT_EQ(e->getParticleCount(), 0u) << "no pool, no particles";
   // Puts back the pool that this test took away.
   createParticlePool();
}

TEST_F(EngineParticleEmitterTest, ANewDataBlockRestartsTheClockButKeepsTheParticles)
{
   ParticleEmitter* e = emitter("lifetimeMS = 300;");
   ASSERT_NE(e, nullptr);
   e->emitParticles({}, false, Up, {}, 250);
   e->advanceTime(0.1f);
   ASSERT_EQ(e->getParticleCount(), 3u);
   // Even the same block counts as new: the wait of 50, the clock of 250 and the elapsed 100 ms
   // all return to 0, while the three living particles stay.
   EXPECT_TRUE(e->onNewDataBlock(e->getEmitterData()));
   EXPECT_EQ(e->getNextRelease(), 0u);
   EXPECT_EQ(e->getInternalClock(), 0u);
   EXPECT_EQ(e->getElapsed(), 0);
   EXPECT_EQ(e->getParticleCount(), 3u);
   // A datablock of another kind is refused.
   EXPECT_FALSE(e->onNewDataBlock(makeData("NotEmitter")));
}
} // namespace
