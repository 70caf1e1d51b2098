// Projectiles: the data block's times and validators, a flight with its ray
// casts (arming, the firer's protection, passing through and bouncing), the
// explosion and the delete half a second later, and the ghost update.
#include <cmath>

#include "core/bitStream.h"
#include "net/netConnection.h"
#include "rigidShapeTestSupport.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/simBase.h"
#include "sim/simEvents.h"

namespace
{
using namespace rigidShapeTest;
using worldObjectTest::GhostOf;

// Bolts are made through script, as the game makes them, and then ticked by hand, so each test
// decides how many ticks pass. Sim time moves apart from that, through Sim::advanceTime, which is
// what makes the delayed delete fire.
class ProjectileTest : public RigidShapeTest
{
protected:
   /// A bolt on data from position with velocity (source: an object id or -1).
   static Projectile* fire(const char* data, const Point3F& position, const Point3F& velocity, S32 source = -1)
   {
      // The source goes in as a signed number because -1 stands for no firer; a real id is cast to
      // S32 by the caller.
      char text[512];
      std::snprintf(text, sizeof(text),
                    "new Projectile() { dataBlock = %s; initialPosition = \"%g %g %g\"; initialVelocity = \"%g %g %g\";"
                    " sourceObject = %d; }",
                    data, F64(position.x), F64(position.y), F64(position.z), F64(velocity.x), F64(velocity.y),
                    F64(velocity.z), source);
      return make<Projectile>(text);
   }
   /// Ticks until the projectile explodes or is gone; the tick count then (-1: never).
   static S32 tickUntilExploded(Projectile* bolt, int most)
   {
      // A tick may delete the bolt, for instance at the end of its lifetime, so the raw pointer
      // may be read only while this guarded one is not null. A bolt that vanishes gives -1, just
      // like one that never explodes.
      SimObjectPtr<Projectile> alive = bolt;
      for (int i = 0; i < most && !alive.isNull(); i++)
      {
         bolt->processTick(nullptr);
         if (!alive.isNull() && bolt->hasExploded())
            return bolt->getTickCount();
      }
      return -1;
   }
};

// Times are written in milliseconds and kept as whole ticks of 32 ms: 100 becomes 3, while 200000
// would be 6250 and is cut to 4095. A row that leaves a field out expects its default, here 625
// ticks or a radius of 1.
TEST_F(ProjectileTest, TimesAreTicksAndTheValidatorsClamp)
{
   struct Case
   {
      const char* fields;
      const char* message; ///< expected in the console, or none
      S32 lifetime;
      F32 lightRadius;
   };
   const Case cases[] = {
      {"lifetime = 100;", nullptr, 3, 1},
      {"lifetime = 200000;", "Scaled value must be between 0 and 4095", 4095, 1},
      {"lifetime = -64;", "Scaled value must be between 0 and 4095", 0, 1},
      {"lightRadius = 40;", "Must be between 1 and 20", 625, 20},
   };
   int n = 0;
   for (const Case& c : cases)
   {
      // Emptied for each row, so that a warning from an earlier row can't satisfy the search
      // below.
      console.clear();
      const std::string name = "Timed" + std::to_string(n++);
      eval("datablock ProjectileData(" + name + ") { " + c.fields + " };");
      ProjectileData* data = dynamic_cast<ProjectileData*>(Sim::findObject(name.c_str()));
      ASSERT_NE(data, nullptr) << c.fields;
      EXPECT_EQ(data->lifetime, c.lifetime) << c.fields;
      EXPECT_FLOAT_EQ(data->lightRadius, c.lightRadius) << c.fields;
      // Only the rows that name a message look at the console; a valid value isn't checked for
      // silence.
      if (c.message)
         EXPECT_NE(console.joined().find(c.message), std::string::npos) << c.fields << console.joined();
   }
   // Each colour channel checked here is clamped to 0..1 by itself: 2 becomes 1, -1 becomes 0 and
   // an alpha of 3 becomes 1.
   eval("datablock ProjectileData(Colored) { lightColor = \"2 -1 0.5 3\"; };");
   ProjectileData* colored = dynamic_cast<ProjectileData*>(Sim::findObject("Colored"));
   ASSERT_NE(colored, nullptr);
   EXPECT_EQ(colored->lightColor.red, 1.0f);
   EXPECT_EQ(colored->lightColor.green, 0.0f);
   EXPECT_EQ(colored->lightColor.alpha, 1.0f);
}

TEST_F(ProjectileTest, AnArmedBoltHitsTheTargetExplodesAndIsGoneHalfASecondLater)
{
   StaticShape* target = makeStatic("StrawTarget", {0, 10, 0});
   ASSERT_NE(target, nullptr);
   // The name has to be there before the bolt strikes, because the expected log identifies the
   // target by it.
   eval("$made.setName(PracticeTarget);");
   Projectile* bolt = fire("BoltData", {0, 0, 1}, {0, 40, 0});
   ASSERT_NE(bolt, nullptr) << console.joined();
   const S32 hitTick = tickUntilExploded(bolt, 20);
   // 9.8 units at 1.28 a tick: the eighth tick's step crosses the target's face.
   EXPECT_EQ(hitTick, 8);
   EXPECT_EQ(takeLog(), "hit PracticeTarget from Projectile;explode;");
   EXPECT_NEAR(bolt->getExplosionPosition().y, 9.8f - 0.01f, 1e-3f) << "lifted off the face along its normal";
   EXPECT_NE(bolt->getDeleteEvent(), 0u);
   // The id is kept because the bolt's pointer is dead once the event has run; looking the id up
   // is the valid way to ask whether it still exists.
   const U32 id = bolt->getId();
   // 499 ms and then 2 more straddle the 500 ms mark, so a delete that came too early or too late
   // would show.
   Sim::advanceTime(499);
   EXPECT_NE(Sim::findObject(id), nullptr);
   Sim::advanceTime(2);
   EXPECT_EQ(Sim::findObject(id), nullptr) << "deleted 500 ms after exploding";
}

TEST_F(ProjectileTest, TheLifetimeDeletesFirstAndCancelsTheDeleteEvent)
{
   eval("datablock ProjectileData(ShortBolt : BoltData) { lifetime = 96; };");
   ASSERT_TRUE(preloadBlock("ShortBolt"));
   StaticShape* target = makeStatic("StrawTarget", {0, 1, 0});
   ASSERT_NE(target, nullptr);
   Projectile* bolt = fire("ShortBolt", {0, 0, 1}, {0, 20, 0});
   ASSERT_NE(bolt, nullptr);
   SimObjectPtr<Projectile> alive = bolt;
   ticks(bolt, 2);
   ASSERT_FALSE(alive.isNull());
   ASSERT_TRUE(bolt->hasExploded());
   const U32 event = bolt->getDeleteEvent();
   ASSERT_NE(event, 0u);
   ticks(bolt, 1);
   EXPECT_TRUE(alive.isNull()) << "three ticks of lifetime";
   EXPECT_FALSE(Sim::isEventPending(event)) << "its delete event went with it";
   // Carries the clock past the moment the delete was due, so an event left behind would run here
   // on a bolt that is gone.
   Sim::advanceTime(1000);
}

TEST_F(ProjectileTest, ArmingTheFirersSafetyPassingThroughAndBouncing)
{
   // 3200 ms is 100 ticks, so these bolts stay unarmed for the whole test. With gravityMod at 0
   // the ballistic one flies straight, and only the bounce changes its velocity.
   eval("datablock ProjectileData(LateBolt : BoltData) { armingDelay = 3200; };"
        "datablock ProjectileData(BouncingBolt : LateBolt) { isBallistic = true; gravityMod = 0;"
        "  bounceElasticity = 0.5; bounceFriction = 0.2; };");
   ASSERT_TRUE(preloadBlock("LateBolt") && preloadBlock("BouncingBolt"));
   StaticShape* target = makeStatic("StrawTarget", {0, 3, 0});
   ASSERT_NE(target, nullptr);
   const S32 targetId = S32(target->getId());
   struct Case
   {
      const char* name;
      const char* data;
      Point3F start;
      bool fromTarget;
      S32 explodesAt; ///< -1: never within 20 ticks
   };
   // The face is at y = 2.8 and a bolt moves 1.28 a tick. From -5 it crosses the face in tick 7
   // (2.68 to 3.96), while the firer is still protected, and starts tick 8 beyond the target. From
   // -7 it has reached only 1.96 after seven ticks, so tick 8 (to 3.24) is the one that hits.
   const Case cases[] = {
      {"armingDelay 0: the first tick that hits explodes", "BoltData", {0, 2.0f, 1}, false, 1},
      {"the firer is safe for its first 7 ticks", "BoltData", {0, -5.0f, 1}, true, -1},
      {"from the eighth tick the firer can be hit", "BoltData", {0, -7.0f, 1}, true, 8},
      {"unarmed and straight: it passes through", "LateBolt", {0, 2.0f, 1}, false, -1},
   };
   for (const Case& c : cases)
   {
      Projectile* bolt = fire(c.data, c.start, {0, 40, 0}, c.fromTarget ? targetId : -1);
      ASSERT_NE(bolt, nullptr) << c.name;
      EXPECT_EQ(tickUntilExploded(bolt, 20), c.explodesAt) << c.name;
      if (c.explodesAt < 0)
      {
         // The bolt is read and deleted here after 20 ticks, so the blocks used for these rows
         // need a lifetime longer than that.
         EXPECT_GT(bolt->getCurrentPosition().y, 4.0f) << c.name << ": through and beyond";
         bolt->deleteObject();
      }
      // Drops what this row logged, so that the empty log expected after the bounce speaks for the
      // bounce alone.
      takeLog();
   }
   // A ballistic, unarmed bolt bounces off the target's face and rests just off it for that tick.
   Projectile* bouncer = fire("BouncingBolt", {0, 2.5f, 1}, {1, 20, 0});
   ASSERT_NE(bouncer, nullptr);
   // One tick of 0.64 takes the bolt from 2.5 to 3.14, across the face at 2.8.
   ticks(bouncer, 1);
   EXPECT_FALSE(bouncer->hasExploded());
   EXPECT_NEAR(bouncer->getVelocity().y, -10, 1e-3f) << "reflected, half its speed kept";
   EXPECT_NEAR(bouncer->getVelocity().x, 0.4f, 1e-3f) << "a fifth of the along-surface speed lost, then half";
   EXPECT_NEAR(bouncer->getCurrentPosition().y, 2.8f - 0.05f, 1e-3f);
   EXPECT_EQ(takeLog(), "");
}

TEST_F(ProjectileTest, TheFirstUpdateSendsSpeedsWithinRangeAndTwoExplodesMakeOneExplosion)
{
   struct Case
   {
      F32 speed;
      F32 arrives;
   };
   // Speed arrives in steps of 1/32 with 8191 steps at most, so 300 comes out as about 255.97.
   // 0.02 is less than one step and arrives as standing still.
   const Case cases[] = {{0.02f, 0}, {5, 5}, {300, 8191.0f / 32}};
   for (const Case& c : cases)
   {
      Projectile* bolt = fire("BoltData", {0, 0, 50}, {0, c.speed, 0});
      ASSERT_NE(bolt, nullptr);
      GhostOf<Projectile>* ghost = new GhostOf<Projectile>;
      // The bounce part is masked out, so the position and velocity compared below come from the
      // first update's own fields.
      copyUpdate(bolt, ghost, 0xFFFFFFFF & ~Projectile::BounceMask);
      EXPECT_NEAR(ghost->getVelocity().len(), c.arrives, 0.02f) << c.speed;
      EXPECT_NEAR((ghost->getCurrentPosition() - Point3F{0, 0, 50}).len(), 0, 0.011f);
      // This ghost was never registered, so a plain delete is right; registered objects go through
      // deleteObject.
      delete ghost;
      bolt->deleteObject();
   }

   Projectile* bolt = fire("BoltData", {0, 0, 50}, {0, 5, 0});
   GhostOf<Projectile>* ghost = new GhostOf<Projectile>;
   copyUpdate(bolt, ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject()) << console.joined();
   // The ghost explodes from its own flight first and then hears of the same explosion from the
   // server, so the update must find it already exploded and add nothing.
   ghost->explode({0, 1, 50}, {0, -1, 0}, 0x2000);
   bolt->explode({0, 1, 50}, {0, -1, 0}, 0x2000);
   copyUpdate(bolt, ghost, Projectile::ExplosionMask);
   EXPECT_EQ(ghost->getExplosionCount(), 1u) << "the flight's and the update's explodes run one explosion";
   EXPECT_TRUE(ghost->hasExploded());
   ghost->deleteObject();
}

// The update is written by hand, since the index must take values that a real source would not
// give. The fields have to follow the order and widths unpackUpdate reads; the tick count of 3
// coming back shows that the two agree.
TEST_F(ProjectileTest, ASourceGhostIndexPastTheTableCountsAsNone)
{
   ASSERT_TRUE(connect());
   Projectile* bolt = fire("BoltData", {0, 0, 50}, {0, 5, 0});
   ASSERT_NE(bolt, nullptr);
   // 4095 is the last index accepted and 4096 the first that counts as no source.
   for (U32 index : {4095u, 4096u, 8191u})
   {
      U8 buffer[1024] = {};
      BitStream out(buffer, sizeof(buffer));
      bolt->GameBase::packUpdate(server, 0xFFFFFFFF, &out);
      out.writeFlag(true);
      out.writeCompressedPoint({0, 0, 50}, 0.01f);
      out.writeFlag(false);
      out.writeInt(3, ProjectileData::TickBits);
      out.writeFlag(true);
      out.writeInt(S32(index), Projectile::GhostIndexBits);
      out.writeInt(1, Projectile::SlotBits);
      out.writeFlag(false);
      out.writeFlag(false);
      GhostOf<Projectile> ghost;
      NetConnection::clearLastError();
      BitStream in(buffer, sizeof(buffer));
      ghost.unpackUpdate(client, &in);
      // An index out of range is dropped without an error and the rest of the update stands,
      // unlike a non-finite explosion, which refuses the update.
      EXPECT_EQ(NetConnection::getErrorBuffer()[0], 0) << index;
      EXPECT_EQ(ghost.getTickCount(), 3);
      EXPECT_EQ(ghost.getSourceObjectId(), index <= 4095 ? S32(index) : -1) << index;
      // Even the accepted index resolves to no object here, so the id can be set while the object
      // is null.
      EXPECT_EQ(ghost.getSourceObject(), nullptr);
   }
   bolt->deleteObject();
}

TEST_F(ProjectileTest, ANonFiniteExplosionFromThePeerRefusesTheUpdate)
{
   Projectile* bolt = fire("BoltData", {0, 0, 50}, {0, 5, 0});
   ASSERT_NE(bolt, nullptr);
   GhostOf<Projectile>* ghost = new GhostOf<Projectile>;
   // A good full update comes first, so the refusal below can only be due to the explosion.
   copyUpdate(bolt, ghost, 0xFFFFFFFF);
   bolt->explode({0, std::nanf(""), 50}, {0, -1, 0}, 0x2000);
   // The error buffer is shared by everything in the process: it is cleared before the read so the
   // error is known to be this one, and again afterwards so it doesn't leak into later tests.
   NetConnection::clearLastError();
   copyUpdate(bolt, ghost, Projectile::ExplosionMask);
   EXPECT_NE(NetConnection::getErrorBuffer()[0], 0) << "refused";
   EXPECT_FALSE(ghost->hasExploded());
   EXPECT_EQ(ghost->getExplosionCount(), 0u);
   NetConnection::clearLastError();
   delete ghost;
   bolt->deleteObject();
}
} // namespace

namespace
{
TEST_F(ProjectileTest, ALitBoltLightsTheClientSceneWhileItFlies)
{
   ASSERT_NE(gClientSceneGraph, nullptr);
   eval("datablock ProjectileData(LitBolt : BoltData) { hasLight = true; lightRadius = 3; lightColor = \"1 0.5 0 1\"; };");
   ASSERT_TRUE(preloadBlock("LitBolt"));
   Projectile* bolt = fire("LitBolt", {0, 0, 50}, {0, 5, 0});
   ASSERT_NE(bolt, nullptr);
   GhostOf<Projectile>* ghost = new GhostOf<Projectile>;
   copyUpdate(bolt, ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject()) << console.joined();
   // The light is compared with the render position, so the ghost is ticked and interpolated
   // before the scene collects its lights.
   ghost->processTick(nullptr);
   ghost->interpolateTick(0);
   // Lights from elsewhere may already be registered, so the manager is checked by difference and
   // not by an absolute count.
   const U32 before = gClientSceneGraph->getLightManager().getRegisteredLights().size();
   gClientSceneGraph->registerObjectLights();
   // The server's bolt lives in this process on the same lit block, yet only the ghost's light is
   // counted.
   ASSERT_EQ(gClientSceneGraph->getDynamicLights().size(), 1u) << "the frame's pass over LightSet";
   const LightInfo& light = *gClientSceneGraph->getDynamicLights()[0];
   EXPECT_EQ(light.type, 0);
   EXPECT_FLOAT_EQ(light.radius, 3);
   EXPECT_EQ(light.position, ghost->getRenderPosition());
   EXPECT_EQ(gClientSceneGraph->getLightManager().getRegisteredLights().size(), before + 1) << "fed to the light manager";
   // The next frame hands it over again, not once more.
   gClientSceneGraph->registerObjectLights();
   EXPECT_EQ(gClientSceneGraph->getLightManager().getRegisteredLights().size(), before + 1);
   // The explosion doesn't remove the light at once as far as this test asks; the next pass over
   // the lights is where both counts must drop.
   ghost->explode(ghost->getCurrentPosition(), {0, 0, 1}, 0);
   gClientSceneGraph->registerObjectLights();
   EXPECT_EQ(gClientSceneGraph->getDynamicLights().size(), 0u) << "an exploded bolt has no light";
   EXPECT_EQ(gClientSceneGraph->getLightManager().getRegisteredLights().size(), before);
   ghost->deleteObject();
}
} // namespace
