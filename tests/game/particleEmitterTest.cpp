// The emitter: releases by period and window, pools, bounds, colours,
// letting go, particle forces, sprite frames, planar birth points and the
// shared drawing pass (over the recording GL table).
#include <cmath>

#include "core/iTickable.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "game/particleForce.h"
#include "particleTestSupport.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

namespace
{
using namespace particleTest;

// Builds kinds and emitters from script text. The running number in the names lets one test
// declare several without a clash, and a test that deletes blocks through script relies on it: its
// first pair is Kind0 and Effect0.
class ParticleEmitterTest : public ParticleTest
{
protected:
   /// An emitter of a sprite kind of body (name taken from the test) and an emitter block of emitterBody.
   NewParticleEmitter* emitterWith(const std::string& body, const std::string& emitterBody = "")
   {
      const std::string kind = "Kind" + std::to_string(mKinds), effect = "Effect" + std::to_string(mKinds);
      mKinds++;
      // Null comes back when either block cannot be declared, so a mistake in the script text
      // shows up at the caller's null check.
      if (!sprite(kind.c_str(), body))
         return nullptr;
      NewParticleEmitterDataBlock* block = emitterOf(effect.c_str(), kind.c_str(), emitterBody);
      return block ? makeEmitter(block) : nullptr;
   }

private:
   // GoogleTest makes a new fixture object for each test, so the numbering starts again at 0 in
   // every one.
   int mKinds = 0;
};

/// A scene object whose particle force is its own.
class ForceSource : public SceneObject
{
public:
   // Public so that a test can change the force while the source is registered, as the reversed
   // pull does.
   ParticleForce force;
   // The accessor is const but hands out a mutable force. The cast is sound as long as the source
   // itself is not a const object.
   ParticleForce* getParticleForce() const override { return const_cast<ParticleForce*>(&force); }
};

TEST_F(ParticleEmitterTest, BatchesGoOutOncePerPeriodAndTheRestWaits)
{
   // calls holds the milliseconds of successive emitParticles calls on one emitter; particles and
   // pending are what must remain after the last of them.
   struct Case
   {
      const char* what;
      const char* body;
      std::vector<U32> calls;
      U32 particles;
      S32 pending;
   };
   // Pending time counts down to the next batch. With period 100 a 250 ms call releases at 100 and
   // 200 and has 50 to go; a further 60 ms releases after 50, and the 10 left over make it 90.
   // With period 60 a 100 ms call releases at 60, so that particle is 40 ms old at the end: a life
   // of 30 is over, one of 50 is not. A batch that falls exactly on the end of the call leaves 0
   // pending, as in the last case.
   const Case cases[] = {
      {"two batches in 250 ms, 50 to go", "period = 100;", {250}, 2, 50},
      {"the next call's first batch after 50 ms", "period = 100;", {250, 60}, 3, 90},
      {"a short call only counts down", "period = 100;", {250, 20}, 2, 30},
      {"emitOnCreation adds one at the start", "period = 100; emitOnCreation = true;", {250}, 3, 50},
      {"a batch dying within its call is dropped", "period = 60; lifetime = 30;", {100}, 0, 20},
      {"a batch living past the call stays", "period = 60; lifetime = 50;", {100}, 1, 20},
      {"variance -1 is none", "period = 100; particlesPerPeriod = 3; particlesPerPeriodVariance = -1;", {250}, 6, 50},
      {"a negative count releases nothing", "period = 100; particlesPerPeriod = -1;", {250}, 0, 50},
      {"a huge count is capped per batch", "period = 100; particlesPerPeriod = 2000000;", {100},
       NewParticleDataBlock::MaxParticlesPerBatch, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // Without lifetime variance the two cases about dying within the call are exact, since they
      // turn on an age of 40 ms against lives of 30 and 50.
      NewParticleEmitter* emitter = emitterWith(std::string(c.body) + " lifetimeVariance = 0;");
      ASSERT_NE(emitter, nullptr);
      U32 total = 0;
      for (U32 ms : c.calls)
      {
         emitter->emitParticles({}, false, {0, 0, 1}, {}, ms, nullptr);
         total += ms;
      }
      EXPECT_EQ(emitter->getParticleCount(), c.particles);
      EXPECT_EQ(emitter->getPendingTime(0), c.pending);
      // Emitted time is the plain sum of the calls, also where the batches were empty or had
      // already died.
      EXPECT_EQ(U32(emitter->getEmittedTime(0)), total);
      emitter->deleteObject();
   }
}

TEST_F(ParticleEmitterTest, AVarianceAboveThePeriodNeverGivesAPeriodBelowOneMillisecond)
{
   // period 2 +- 10: 12, 2 or (cut up from -8) 1 ms.
   NewParticleEmitter* emitter = emitterWith("period = 2; periodVariance = 10; lifetime = 0;");
   ASSERT_NE(emitter, nullptr);
   // The bounds below read the particle count as the number of releases. That holds because
   // lifetime = 0 keeps particles from ageing out, even over a call as long as this one.
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 1000, nullptr);
   const U32 count = emitter->getParticleCount();
   // The slowest case is 12 ms for each period, 1000 / 12 = 83 releases; the fastest is 1 ms for
   // each, 1000 releases.
   EXPECT_GE(count, 1000u / 12);
   EXPECT_LE(count, 1000u);
   // More than the 2 ms draws alone would give: some periods were 1 ms.
   EXPECT_GT(count, 1000u * 2 / (12 + 2 + 2));
   EXPECT_EQ(emitter->getEmittedTime(0), 1000);
}

TEST_F(ParticleEmitterTest, AKindReleasesOnlyInItsWindowOfTheEmittersLife)
{
   // The window is given as fractions of the emitter's life: 0.5 to 1 of 1000 ms is 500 to 1000
   // ms. The period of 50 fits twice into a 100 ms frame, so a frame inside the window cannot pass
   // without a release.
   NewParticleEmitter* emitter =
      emitterWith("period = 50; lifetime = 100; lifetimeVariance = 0;", "lifetime = 1000; start[0] = 0.5; end[0] = 1;");
   ASSERT_NE(emitter, nullptr);
   U32 firstRelease = 0, lastRelease = 0;
   // Sixteen frames of 100 ms run to 1600 ms, well past the life of 1000, so the end of the
   // releases, the death of the last particles and the expiry all fall inside the loop.
   for (U32 frame = 0; frame < 16; frame++)
   {
      // Read before emitting, so a release is dated by the time at which its frame began.
      const U32 elapsed = emitter->getElapsed();
      const U32 before = emitter->getParticleCount();
      emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
      if (emitter->getParticleCount() > before)
      {
         // Zero stands for no release yet. This works because the window opens at 500, so a true
         // first release cannot be at 0.
         if (!firstRelease)
            firstRelease = elapsed;
         lastRelease = elapsed;
      }
      // An emitter may not count as expired while it still holds particles, even when its own life
      // is over.
      EXPECT_FALSE(emitter->hasExpired() && emitter->getParticleCount());
      ITickable::processTickables(100);
   }
   EXPECT_EQ(firstRelease, 500u);
   // The frame that starts at 900 is the last one inside the life; the one that starts at 1000
   // must release nothing.
   EXPECT_EQ(lastRelease, 900u);
   EXPECT_EQ(emitter->getParticleCount(), 0u);
   EXPECT_TRUE(emitter->hasExpired());
   // clearElapsed runs the limited life again.
   emitter->clearElapsed();
   EXPECT_FALSE(emitter->hasExpired());
}

TEST_F(ParticleEmitterTest, ASecondBurstReusesThePool)
{
   // Chunks are counted on the kind, not on the emitter. A batch of 300 fits into one chunk, while
   // two batches alive together do not, and the checks below depend on that.
   SpriteParticleDataBlock* kind = sprite("Puff", "period = 100; particlesPerPeriod = 300; lifetime = 100;");
   ASSERT_NE(kind, nullptr);
   NewParticleEmitter* emitter = makeEmitter(emitterOf("PuffEffect", "Puff"));
   ASSERT_NE(emitter, nullptr);
   emit(emitter, 100);
   EXPECT_EQ(kind->getChunkCount(), 1u);
   EXPECT_EQ(emitter->getParticleCount(), 0u) << "aged past their life by the frame";
   // The first 300 have died and gone back to the pool, so this batch must be served from the same
   // chunk.
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
   EXPECT_EQ(emitter->getParticleCount(), 300u);
   EXPECT_EQ(kind->getChunkCount(), 1u);
   // More than a chunk at once takes a second one.
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
   EXPECT_EQ(kind->getChunkCount(), 2u);
}

TEST_F(ParticleEmitterTest, TheBoxHoldsEveryParticleAndFollowsOnTheNextTick)
{
   NewParticleEmitter* emitter =
      emitterWith("period = 10; lifetime = 0; phiVariance = 90; thetaVariance = 180; rho = 2; rhoVariance = 1;");
   ASSERT_NE(emitter, nullptr);
   // An emitter without particles: 0.5 around its position.
   EXPECT_EQ(emitter->getObjBox().min, (Point3F{-0.5f, -0.5f, -0.5f}));
   // Particles are released around x = 5 while the emitter itself stays where it was, so the box
   // has to follow the particles and not the emitter's position.
   emitter->emitParticles({5, 0, 0}, false, {0, 0, 1}, {}, 200, nullptr);
   const Box3F box = emitter->getObjBox();
   // Counts the particles that lie exactly on the lowest or highest x. The comparison of floats is
   // exact on purpose: a box taken straight from the positions, with no margin, has one particle
   // on each of the two sides.
   U32 onEdge = 0;
   for (NewParticle* p = emitter->getBatchedList(); p; p = p->next)
   {
      for (U32 axis = 0; axis < 3; axis++)
      {
         EXPECT_GE(p->position[axis], box.min[axis]);
         EXPECT_LE(p->position[axis], box.max[axis]);
      }
      onEdge += p->position.x == box.min.x || p->position.x == box.max.x;
   }
   EXPECT_EQ(onEdge, 2u) << "the box is the smallest";
   EXPECT_NEAR((box.min.x + box.max.x) / 2, 5, 1.5f);
   // It enters the client scene by itself once it holds particles.
   EXPECT_EQ(emitter->getContainer(), &gClientContainer);
   // The object box is up to date as soon as emitParticles returns, but the world box is compared
   // only after a tick has passed it on.
   ITickable::processTickables(32);
   EXPECT_EQ(emitter->getWorldBox().min.x, box.min.x);
}

TEST_F(ParticleEmitterTest, ColoursAreAveragedAndOverridesHandedOut)
{
   // All five colour keys are equal, so the average does not depend on how old the particles are.
   NewParticleEmitter* emitter = emitterWith("period = 100; lifetime = 0; color[0] = \"1 0.5 0 0.25\";"
                                             "color[1] = \"1 0.5 0 0.25\"; color[2] = \"1 0.5 0 0.25\";"
                                             "color[3] = \"1 0.5 0 0.25\"; color[4] = \"1 0.5 0 0.25\";");
   ASSERT_NE(emitter, nullptr);
   // With no particles there is nothing to average, and the answer is opaque black.
   EXPECT_EQ(emitter->averageColor(), (ColorF{0, 0, 0, 1}));
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
   const ColorF one = emitter->averageColor();
   EXPECT_FLOAT_EQ(one.red, 1);
   EXPECT_FLOAT_EQ(one.green, 0.5f);
   EXPECT_FLOAT_EQ(one.alpha, 0.25f);

   const ColorF overrides[2] = {{0, 1, 0, 1}, {0, 0, 1, 1}};
   for (const ColorF& c : overrides)
      EXPECT_TRUE(emitter->addOverrideColor(c));
   // Four more on top of the two fill the list to its limit of six. Duplicates are accepted and
   // take up a place.
   for (int i = 2; i < 6; i++)
      EXPECT_TRUE(emitter->addOverrideColor(overrides[0]));
   // A full list refuses the colour by returning false and keeps its six entries.
   EXPECT_FALSE(emitter->addOverrideColor({1, 1, 1, 1})) << "a seventh";
   EXPECT_EQ(emitter->getOverrideColorCount(), 6u);
   // Drops the particle that was released before the overrides existed, which would fail the
   // colour check below. The override list itself survives the reset.
   emitter->reset();
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 2000, nullptr);
   bool seen[2] = {false, false};
   for (NewParticle* p = emitter->getBatchedList(); p; p = p->next)
   {
      const ColorF c = p->getColor();
      ASSERT_TRUE(c == overrides[0] || c == overrides[1]);
      // The comparison serves as the index: the first override marks place 0, the second place 1.
      seen[c == overrides[1]] = true;
   }
   EXPECT_TRUE(seen[0] && seen[1]);
   emitter->clearOverrideColors();
   EXPECT_EQ(emitter->getOverrideColorCount(), 0u);
}

TEST_F(ParticleEmitterTest, AReleasedEmitterDiesOutInTheCleanupGroup)
{
   SimGroup* cleanup = dynamic_cast<SimGroup*>(Sim::findObject("ParticleCleanup"));
   ASSERT_NE(cleanup, nullptr);
   NewParticleEmitter* emitter = emitterWith("period = 100; lifetime = 200; lifetimeVariance = 0;");
   ASSERT_NE(emitter, nullptr);
   // This pointer turns null when the object is deleted, so the loop below can watch for the end
   // without touching a dead emitter.
   SimObjectPtr<NewParticleEmitter> alive = emitter;
   // The batch falls on the last millisecond of the call, so its particle still has the full 200
   // ms to live when the emitter is let go.
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
   NewParticleEmitter::releaseToCleanup(emitter);
   EXPECT_TRUE(emitter->isReleased());
   EXPECT_EQ(emitter->getGroup(), cleanup);
   EXPECT_EQ(cleanup->size(), 1u);
   // It keeps its particle for its 200 ms, then goes within two tick passes.
   U32 ms = 0;
   // The limit of 1000 ms ends the loop if the emitter never goes; the checks after it then fail
   // instead of the test hanging.
   while (!alive.isNull() && ms < 1000)
   {
      ITickable::processTickables(16);
      ms += 16;
   }
   EXPECT_TRUE(alive.isNull());
   EXPECT_GE(ms, 200u);
   // 200 ms of life, two ticks of 32 ms and one step of 16 ms give 280 ms at the latest.
   EXPECT_LE(ms, 200u + 2 * 32 + 16);
   EXPECT_EQ(cleanup->size(), 0u);

   // One released before it ever emitted goes too.
   SimObjectPtr<NewParticleEmitter> idle = emitterWith("period = 100;");
   NewParticleEmitter::releaseToCleanup(idle);
   // Four passes are the most an emitter without particles may need.
   for (int pass = 0; pass < 4 && !idle.isNull(); pass++)
      ITickable::processTickables(32);
   EXPECT_TRUE(idle.isNull());

   // One that belongs to a group stays there.
   NewParticleEmitter* grouped = emitterWith("period = 100;");
   // An emitter that already has an owner must not be moved, or its group would lose it without
   // notice.
   SimGroup* mine = new SimGroup;
   ASSERT_TRUE(mine->registerObject());
   Sim::getRootGroup()->addObject(mine);
   mine->addObject(grouped);
   NewParticleEmitter::releaseToCleanup(grouped);
   EXPECT_EQ(grouped->getGroup(), mine);

   // Without the cleanup group it goes at once.
   cleanup->deleteObject();
   SimObjectPtr<NewParticleEmitter> orphan = emitterWith("period = 100;");
   NewParticleEmitter::releaseToCleanup(orphan);
   EXPECT_TRUE(orphan.isNull());
   // Null is accepted and does nothing.
   NewParticleEmitter::releaseToCleanup(nullptr);
}

TEST_F(ParticleEmitterTest, ADeletedKindLeavesTheEmittersThatHoldIt)
{
   NewParticleEmitter* emitter = emitterWith("period = 10; lifetime = 0;");
   ASSERT_NE(emitter, nullptr);
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
   EXPECT_EQ(emitter->getParticleCount(), 10u);
   // The particles must go at once with their kind, since they hold its data; the count is checked
   // before any tick has run.
   eval("Kind0.delete();");
   EXPECT_EQ(emitter->getParticleCount(), 0u);
   // Emitting and ticking go on with the deleted kind's slot, which must neither crash nor release
   // anything.
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
   ITickable::processTickables(32);
   EXPECT_EQ(emitter->getParticleCount(), 0u);
   // And a deleted emitter block leaves the emitter without one.
   eval("Effect0.delete();");
   EXPECT_EQ(emitter->getDataBlock(), nullptr);
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 100, nullptr);
   // With no block there is no life to run out, so the emitter does not report itself expired.
   EXPECT_FALSE(emitter->hasExpired());
}

TEST_F(ParticleEmitterTest, AnEmitterWithoutABlockIsRefused)
{
   NewParticleEmitter* emitter = new NewParticleEmitter;
   // Cleared first, so that the message found below can only come from this registration.
   console.clear();
   EXPECT_FALSE(emitter->registerObject());
   EXPECT_TRUE(console.mentions("Particle EmitterData missing!"));
   // A refused object was never registered, so the test still owns it and uses plain delete, not
   // deleteObject.
   delete emitter;
}

// ---- forces -------------------------------------------------------------------------------------------------

TEST_F(ParticleEmitterTest, TheForceListKeepsOneEntryAnObjectAndItsOrder)
{
   SceneObject* objects[3];
   for (SceneObject*& object : objects)
   {
      object = new ForceSource;
      ASSERT_TRUE(object->registerObject());
      ParticleForce::registerForce(object);
   }
   console.clear();
   // A second registration of the same object is reported and leaves the list at three entries.
   ParticleForce::registerForce(objects[0]);
   EXPECT_TRUE(console.mentions("Force already added."));
   EXPECT_EQ(ParticleForce::getForces().size(), 3u);
   ParticleForce::unregisterForce(objects[1]);
   ASSERT_EQ(ParticleForce::getForces().size(), 2u);
   EXPECT_EQ(ParticleForce::getForces()[0], objects[0]);
   EXPECT_EQ(ParticleForce::getForces()[1], objects[2]);
   console.clear();
   // Removing an object that is no longer listed is reported too, and the other two entries stay.
   ParticleForce::unregisterForce(objects[1]);
   EXPECT_TRUE(console.mentions("Force not added!"));
   EXPECT_EQ(ParticleForce::getForces().size(), 2u);
   // An object removed without unregistering leaves the list.
   objects[0]->deleteObject();
   ASSERT_EQ(ParticleForce::getForces().size(), 1u);
   EXPECT_EQ(ParticleForce::getForces()[0], objects[2]);
   // This one was unregistered above, so its deletion has nothing to take out of the list.
   objects[1]->deleteObject();
   objects[2]->deleteObject();
   EXPECT_EQ(ParticleForce::getForces().size(), 0u);
}

TEST_F(ParticleEmitterTest, AForceReachesAsFarAsTheRootOfItsRadius)
{
   // With the variance at zero the push is the same for each particle, so its length can be
   // checked exactly.
   SpriteParticleDataBlock* kind = sprite("Grass", "allowDisplacement = true; displacementVariance = 0;"
                                                   "driftSpeed = 2; phi = 0; phiVariance = 0; rho = 0; lifetime = 0;");
   ASSERT_NE(kind, nullptr);
   ForceSource* source = new ForceSource;
   ASSERT_TRUE(source->registerObject());
   // The test never deletes the source itself; from here on it belongs to the root group.
   Sim::getRootGroup()->addObject(source);
   ParticleForce::registerForce(source);
   struct Case
   {
      Point3F at;
      bool pushed;
   };
   // Radius 3 against the squared distance: 2.25 is inside, 3.24 outside; the
   // source's own place (an infinite push) is left alone; 2D ignores height.
   const Case cases[] = {{{1.5f, 0, 0}, true}, {{1.8f, 0, 0}, false}, {{0, 0, 0}, false}, {{0, 1.5f, 4}, true}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.at.x + c.at.y);
      SpriteParticle particle;
      particle.init(c.at, {0, 0, 1}, {1, 0, 0}, {}, kind, nullptr);
      particle.update(100);
      // The push moves the place where the particle is drawn, not its position, so the difference
      // between the two is the displacement.
      const Point3F moved = particle.renderPosition - c.at;
      // At the source's own place the distance is zero and a division by it would give infinity or
      // NaN, which must not reach the drawn position.
      EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y));
      if (c.pushed)
         // Away from the source at driftSpeed: 2 units a second for 0.1 s.
         EXPECT_NEAR(moved.len(), 0.2f, 1e-4f);
      else
         EXPECT_EQ(moved.len(), 0);
      EXPECT_EQ(particle.position, c.at) << "the particle itself stays";
   }
   // Reversed, it pulls.
   source->force.reversed = true;
   SpriteParticle pulled;
   pulled.init({1.5f, 0, 0}, {0, 0, 1}, {1, 0, 0}, {}, kind, nullptr);
   pulled.update(100);
   EXPECT_LT(pulled.renderPosition.x, 1.5f);
   ParticleForce::unregisterForce(source);
}

TEST_F(ParticleEmitterTest, ADisplacedParticleTakesOnTheDriftColour)
{
   // Both early colour keys are pure blue, so red 1 and blue 0 can come from the drift colour
   // alone.
   SpriteParticleDataBlock* kind =
      sprite("Smoke", "allowDisplacement = true; displacementVariance = 0; useDriftColor = true; maxSpeed = 1;"
                      "driftColor = \"1 0 0 1\"; phi = 0; phiVariance = 0; rho = 0; lifetime = 0;"
                      "color[0] = \"0 0 1 1\"; color[1] = \"0 0 1 1\";");
   ASSERT_NE(kind, nullptr);
   ForceSource* source = new ForceSource;
   ASSERT_TRUE(source->registerObject());
   Sim::getRootGroup()->addObject(source);
   ParticleForce::registerForce(source);
   SpriteParticle particle;
   particle.init({1.5f, 0, 0}, {0, 0, 1}, {1, 0, 0}, {}, kind, nullptr);
   particle.update(10);
   // Pushed 3 / 2.25 units away: more than maxSpeed, so wholly the drift colour.
   EXPECT_FLOAT_EQ(particle.currentColor.red, 1);
   EXPECT_FLOAT_EQ(particle.currentColor.blue, 0);
}

// ---- sprites ------------------------------------------------------------------------------------------------

TEST_F(ParticleEmitterTest, FramesIndexTheTexturesThatLoaded)
{
   // Registered under a texture name, the bitmap lets the kinds below find this texture without a
   // file on disk.
   GBitmap* spark = new GBitmap(2, 2, false, TextureFormat::RGBA);
   TextureManager::registerBitmap(StringTable::insert("quorl/data/particles/spark"), spark, TextureType::Mesh, false);
   struct Case
   {
      const char* what;
      const char* body;
      U32 age;
      S32 frame;
   };
   // The frame is age times rate, wrapped by the number of textures that loaded. At 25 a second
   // 130 ms gives 3.25, so step 3, which wraps to 0 of three; 170 ms gives 4.25, so step 4, which
   // wraps to 1. A name that does not load takes no place, so one good texture in slot 3 is frame
   // 0. A negative rate must still land on a valid index.
   const Case cases[] = {
      {"one texture, random", "randomTexture = true;", 0, 0},
      {"three textures at 25 a second, 130 ms", "animateTexture = true; animationRate = 25;"
       "textureName[1] = \"quorl/data/particles/spark\"; textureName[2] = \"quorl/data/particles/glow\";", 130, 0},
      {"the same at 170 ms", "animateTexture = true; animationRate = 25;"
       "textureName[1] = \"quorl/data/particles/spark\"; textureName[2] = \"quorl/data/particles/glow\";", 170, 1},
      {"none loaded, animated", "textureName[0] = \"\"; animateTexture = true; randomTexture = true;", 500, 0},
      {"a missing one leaves no hole", "textureName[0] = \"quorl/x\"; textureName[3] = \"quorl/data/particles/spark\";"
       "animateTexture = true; animationRate = 1000;", 1, 0},
      {"a negative rate", "animateTexture = true; animationRate = -25;"
       "textureName[1] = \"quorl/data/particles/spark\";", 130, 1},
   };
   int n = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      const std::string name = "Framed" + std::to_string(n++);
      SpriteParticleDataBlock* kind = declare<SpriteParticleDataBlock>("SpriteParticleDataBlock", name.c_str(), c.body);
      ASSERT_NE(kind, nullptr);
      char error[256] = "";
      // Textures are loaded here, so the frame count is not known before this call.
      kind->preload(false, error, sizeof(error));
      // Repeated because a random choice could hit the expected frame by luck in a single draw.
      for (int draw = 0; draw < 8; draw++)
      {
         SpriteParticle particle;
         particle.init({}, {0, 0, 1}, {1, 0, 0}, {}, kind, nullptr);
         particle.age = c.age;
         // Picks the frame for the age set by hand, while the zero lets no time pass.
         particle.advanceSpin(0);
         EXPECT_EQ(particle.frame, c.frame);
         // Compares two truths: frame 0 gives a texture exactly when the kind has at least one,
         // and none otherwise.
         EXPECT_EQ(kind->getFrameTexture(particle.frame) != 0, kind->getTextureCount() != 0);
      }
   }
}

TEST_F(ParticleEmitterTest, SpritesAreBillboardsOrStreaks)
{
   SpriteParticleDataBlock* kind = sprite("Streak", "phi = 0; phiVariance = 0; rho = 0; baseSizeX = 2; baseSizeY = 4;"
                                                    "billboard = false; orientOnVelocity = true;");
   ASSERT_NE(kind, nullptr);
   SpriteParticle particle;
   particle.init({0, 5, 0}, {0, 0, 1}, {1, 0, 0}, {}, kind, nullptr);
   Point3F corners[4];
   const Matrix4F identity;
   EXPECT_FALSE(particle.getCorners({}, identity, corners)) << "no velocity, no streak";
   // The speed of 3 gives the direction only; the streak's length stays baseSizeY, 4, which puts
   // its ends at -2 and 2.
   particle.velocity = {0, 0, 3};
   ASSERT_TRUE(particle.getCorners({}, identity, corners));
   // Along the velocity (z), 4 long; across the view (x), 2 wide.
   EXPECT_NEAR(corners[0].z, -2, 1e-5f);
   EXPECT_NEAR(corners[2].z, 2, 1e-5f);
   // The absolute value leaves open which of the two corners is on the left.
   EXPECT_NEAR(std::abs(corners[0].x - corners[1].x), 2, 1e-5f);

   // The particle reads the live block, so this change applies to the next call. orientOnVelocity
   // is still set, and billboard wins over it.
   eval("Streak.billboard = true;");
   // In degrees. The 4-long side now lies along x, so a corner is 2 out in x and 1 out in z.
   particle.spin = 90;
   ASSERT_TRUE(particle.getCorners({}, identity, corners));
   // Turned a quarter in the view plane: the 2-wide side now runs along z.
   EXPECT_NEAR(corners[0].x, 2, 1e-5f);
   EXPECT_NEAR(corners[0].z, -1, 1e-5f);
   EXPECT_NEAR(corners[0].y, 5, 1e-5f);
}

// ---- planar emitters ----------------------------------------------------------------------------------------

TEST_F(ParticleEmitterTest, PlanarBirthPointsStayInTheRectangleOrTheDisc)
{
   // A plain local block is enough, as drawOffset is static and needs no emitter and no
   // registration.
   PlanarParticleEmitterDataBlock plane;
   // For the rectangle the extents are full widths, so offsets reach 2 in x and 1 in y to either
   // side.
   plane.extentX = 4;
   plane.extentY = 2;
   F32 widest = 0, deepest = 0;
   for (int i = 0; i < 500; i++)
   {
      const Point3F o = PlanarParticleEmitter::drawOffset(plane, {0, 0, 1}, {1, 0, 0});
      EXPECT_LE(std::abs(o.x), 2.0f);
      EXPECT_LE(std::abs(o.y), 1.0f);
      EXPECT_EQ(o.z, 0);
      widest = std::max(widest, std::abs(o.x));
      deepest = std::max(deepest, std::abs(o.y));
   }
   // The upper limits alone would also pass if all points sat in the middle. 500 draws must come
   // within a tenth of the edge.
   EXPECT_GT(widest, 1.8f);
   EXPECT_GT(deepest, 0.9f);
   // For the disc extentX is the radius, not the width: 3 allows a distance of 3. extentY is still
   // 2 and must not limit it, as the last check demands more than 2.7.
   plane.isCircular = true;
   plane.extentX = 3;
   F32 farthest = 0;
   for (int i = 0; i < 500; i++)
   {
      // The axis is now y, so the disc lies in the plane of x and z.
      const Point3F o = PlanarParticleEmitter::drawOffset(plane, {0, 1, 0}, {1, 0, 0});
      EXPECT_LE(o.len(), 3.0f + 1e-4f);
      EXPECT_NEAR(o.y, 0, 1e-4f) << "across the axis";
      farthest = std::max(farthest, o.len());
   }
   EXPECT_GT(farthest, 2.7f);
}

TEST_F(ParticleEmitterTest, APlanarEmitterJoinsMissionCleanupAndGivesNoOverrideColour)
{
   sprite("Mote", "period = 100; lifetime = 0;");
   PlanarParticleEmitterDataBlock* block = declare<PlanarParticleEmitterDataBlock>(
      "PlanarParticleEmitterDataBlock", "Pool", "name[0] = \"Mote\"; extentX = 2; extentY = 2;");
   ASSERT_NE(block, nullptr);
   // Without the group it stays groupless.
   NewParticleEmitter* groupless = makeEmitter(block);
   ASSERT_NE(groupless, nullptr);
   EXPECT_EQ(groupless->getGroup(), nullptr);
   eval("new SimGroup(MissionCleanup);");
   NewParticleEmitter* emitter = makeEmitter(block);
   ASSERT_NE(emitter, nullptr);
   EXPECT_EQ(emitter->getGroup(), Sim::findObject("MissionCleanup"));
   // Taken by the emitter but not handed on: the particles below have override alpha 0, which
   // stands for no override.
   emitter->addOverrideColor({1, 0, 0, 1});
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 300, nullptr);
   ASSERT_EQ(emitter->getParticleCount(), 3u);
   for (NewParticle* p = emitter->getBatchedList(); p; p = p->next)
      EXPECT_EQ(p->overrideColor.alpha, 0);
   // It already belongs to a group, so letting it go does not move it to the particle cleanup
   // group.
   NewParticleEmitter::releaseToCleanup(emitter);
   EXPECT_EQ(emitter->getGroup(), Sim::findObject("MissionCleanup"));
   // A plain block makes no planar emitter.
   PlanarParticleEmitter* wrong = new PlanarParticleEmitter;
   // The block is handed over directly, so that the refusal comes from the planar emitter's own
   // check at registration.
   wrong->onNewDataBlock(emitterOf("NotPlanar", "Mote"));
   console.clear();
   EXPECT_FALSE(wrong->registerObject());
   EXPECT_TRUE(console.mentions("Planar Particle Emitter Data missing!"));
   delete wrong;
}

// ---- drawing ------------------------------------------------------------------------------------------------

TEST_F(ParticleEmitterTest, TheSharedPassSetsBlendAndTextureOnlyWhenTheyChange)
{
   NewParticleEmitter* emitter = emitterWith("period = 10; lifetime = 0; billboard = true;");
   ASSERT_NE(emitter, nullptr);
   emitter->emitParticles({}, false, {0, 0, 1}, {}, 500, nullptr);
   ASSERT_EQ(emitter->getParticleCount(), 50u);
   SceneState state;
   // Empties the record of what set-up and emitting called, so that what follows belongs to this
   // one pass.
   GLRecorder::clear();
   // The counter runs on across passes, so the quads of this pass are the difference.
   const U64 quads = ParticleQuadBatch::getQuadCount();
   emitter->renderObject(&state, nullptr);
   EXPECT_EQ(ParticleQuadBatch::getQuadCount() - quads, 50u);
   // One state set-up and one draw for the pass, then its tear-down.
   const std::vector<std::string> pass =
      GLRecorder::sequence({"glBlendFunc", "glBindTexture", "glDrawArrays", "glDepthMask"});
   // The comparison below takes the first five entries, so a shorter record has to stop the test
   // here.
   ASSERT_GE(pass.size(), 5u);
   EXPECT_EQ(std::vector<std::string>(pass.begin(), pass.begin() + 5),
             (std::vector<std::string>{"glDepthMask", "glBlendFunc", "glBindTexture", "glDrawArrays", "glDepthMask"}));
   EXPECT_EQ(GLRecorder::callsTo("glBlendFunc")[0].enumArg(1), GLenum(GL_ONE)) << "additive";
   // 50 quads of 4 vertices each, all in a single draw.
   EXPECT_EQ(GLRecorder::callsTo("glDrawArrays")[0].intArg(2), 200);
   EXPECT_EQ(GLRecorder::count("glLineWidth"), 0u);
   const size_t calls = GLRecorder::calls().size();
   // Fewer calls than sprites: the cost of the pass must not grow with each particle.
   EXPECT_LT(calls, 40u) << "GL calls for one emitter of 50 sprites";

   // The debug axis: a magenta line 3 wide and a box.
   emitter->setDebug(true);
   GLRecorder::clear();
   emitter->renderObject(&state, nullptr);
   // At least two calls, as the check below covers just the first of them, the width of 3.
   ASSERT_GE(GLRecorder::count("glLineWidth"), 2u);
   EXPECT_EQ(GLRecorder::callsTo("glLineWidth")[0].floatArg(0), 3);
   const std::vector<GLCall> colours = GLRecorder::callsTo("glColor3f");
   ASSERT_FALSE(colours.empty());
   EXPECT_EQ(colours[0].args, (std::vector<F64>{1, 0, 1}));
}
} // namespace
