// State-prop particles: each particle's birth spawns a state prop that
// takes the particle's place, turn, velocity and spin, waits out its
// collision delay, takes the emitter's override colours, joins its group
// and deletes itself when the particle's life has passed.
#include <gtest/gtest.h>

#include <cmath>

#include "core/iTickable.h"
#include "game/particleEmitter.h"
#include "game/particleStateProp.h"
#include "statePropTestSupport.h"

namespace
{
using namespace statePropTest;

class ParticleStatePropTest : public StatePropTest
{
protected:
   void SetUp() override
   {
      StatePropTest::SetUp();
      eval("datablock StatePropState(Tumble) { name = \"Tumble\"; };"
           "datablock StateProp(Shard) { shapeName = \"quorl/data/shapes/barrel.dts\"; hasRigidBody = true; "
           "states[0] = Tumble; };"
           "datablock StatePropParticleDataBlock(ShardParticle) { propName = \"Shard\"; initialStateName = \"Tumble\";"
           "lifetime = 2500; ejectionVelocity = 3; rotationAxis = \"0 0 1\"; spinRate[0] = 2; randomInitialSpin = true;"
           "collisionWaitTime = 0.25; emitOnCreation = true; period = 1000; };"
           "datablock NewParticleEmitterDataBlock(ShardEmitter) { name[0] = \"ShardParticle\"; lifetime = 10; };"
           "new SimGroup(MissionCleanup);");
   }

   /// A registered emitter of ShardEmitter that has released its first particle at point.
   NewParticleEmitter* burst(const Point3F& point, std::initializer_list<ColorF> colours = {})
   {
      NewParticleEmitter* emitter = new NewParticleEmitter;
      emitter->onNewDataBlock(dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject("ShardEmitter")));
      EXPECT_TRUE(emitter->registerObject());
      for (const ColorF& colour : colours)
         emitter->addOverrideColor(colour);
      emitter->emitParticles(point, false, {0, 0, 1}, {}, 16, nullptr);
      return emitter;
   }
   static StatePropInstance* spawned(const NewParticleEmitter* emitter)
   {
      const NewParticle* particle = emitter->getOwnRenderList();
      return particle ? static_cast<const StatePropParticle*>(particle)->instance.getObject() : nullptr;
   }
};

TEST_F(ParticleStatePropTest, ASpawnedPropEndsAfterTwoAndAHalfSeconds)
{
   NewParticleEmitter* emitter = burst({1, 2, 3}, {{1, 0, 0, 1}, {0, 1, 0, 1}});
   const StatePropParticle* particle = static_cast<const StatePropParticle*>(emitter->getOwnRenderList());
   ASSERT_NE(particle, nullptr);
   SimObjectPtr<StatePropInstance> prop = spawned(emitter);
   ASSERT_FALSE(prop.isNull());
   EXPECT_EQ(prop->getProp(), Sim::findObject("Shard"));
   EXPECT_STRCASEEQ(prop->getCurrentState()->name, "Tumble");
   EXPECT_FALSE(prop->isGhost());
   EXPECT_EQ(prop->getGroup(), Sim::findObject("MissionCleanup"));
   for (U32 axis = 0; axis < 3; axis++)
   {
      EXPECT_NEAR(prop->getPosition()[axis], particle->position[axis], 1e-5f) << axis;
      EXPECT_NEAR(prop->getVelocity()[axis], particle->initialVelocity[axis], 1e-5f) << axis;
   }
   // Turned about z by the particle's spin (radians); spinning at the curve's first rate.
   EXPECT_NEAR(prop->getTransform().m[0], std::cos(particle->spin), 1e-4f);
   EXPECT_NEAR(std::fabs(prop->getTransform().m[4]), std::fabs(std::sin(particle->spin)), 1e-4f);
   EXPECT_NEAR(prop->getAngularVelocity().z, 2 + particle->spinRateOffset, 1e-5f);
   EXPECT_EQ(prop->getLifeTimeRemaining(), 2.5f);
   EXPECT_EQ(prop->getParticleColorCount(), 2u) << "every override colour of the emitter";
   EXPECT_EQ(prop->getParticleColor(1), (ColorF{0, 1, 0, 1}));

   // The particle's fate does not matter: its emitter goes at once.
   emitter->deleteObject();
   ASSERT_FALSE(prop.isNull());
   for (int i = 0; i < 4; i++)
      tick(500);
   EXPECT_FALSE(prop.isNull());
   tick(500);
   tick(0);
   EXPECT_TRUE(prop.isNull()) << "deleted once 2.5 s have passed";
}

TEST_F(ParticleStatePropTest, NoPropNoSpawnAndNoGroupNoHome)
{
   eval("ShardParticle.propName = \"Nothing\";");
   // The name is looked up on first use and kept.
   NewParticleEmitter* first = burst({});
   EXPECT_EQ(spawned(first), nullptr);
   EXPECT_NE(first->getOwnRenderList(), nullptr) << "the particle still lives";
   eval("MissionCleanup.delete(); datablock StatePropParticleDataBlock(Loose) { propName = \"Shard\"; "
        "initialStateName = \"Tumble\"; lifetime = 100; emitOnCreation = true; };"
        "ShardEmitter.name[0] = \"Loose\";");
   dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject("ShardEmitter"))->resolveParticles(nullptr, 0);
   NewParticleEmitter* second = burst({});
   StatePropInstance* loose = spawned(second);
   ASSERT_NE(loose, nullptr);
   EXPECT_EQ(loose->getGroup(), nullptr) << "without MissionCleanup it stays groupless";
   SimObjectPtr<StatePropInstance> watched = loose;
   tick(200);
   tick(0);
   EXPECT_TRUE(watched.isNull()) << "and still ends with its life";
}
} // namespace
