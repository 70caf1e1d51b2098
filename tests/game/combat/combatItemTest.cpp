// Combat items: the ballistic throw (sticky, short, onto its own place),
// the flight over a real physics floor with its one stop, the contact
// filter by category bits, the braking force, freezing, the particle
// effect, the data block's wire form, and the character's throwItem.
#include <ode/ode.h>

#include <cmath>
#include <vector>

#include "collision/odePhysics.h"
#include "combatTestSupport.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "game/combat/combatItem.h"
#include "game/particleEmitter.h"
#include "shapeBaseShapes.h"
#include "shapeBaseTestSupport.h"

namespace
{
using playerTest::Floor;

constexpr const char* PotionPath = "playerFiles/potion.dts";
constexpr F32 Gravity = 19.62f;

class CombatItemTest : public combatTest::CombatTest
{
protected:
   // The shape is filed once per test run, because the static keeps its result, while the data
   // blocks are declared anew for each test. SlidingPotion copies ThrownPotion's fields, its shape
   // file among them, and overrides two. The log is cleared last, so a test can compare the whole
   // log with what it expects.
   void SetUp() override
   {
      CombatTest::SetUp();
      static const bool filed = shapeBaseTest::fileShapeResource(PotionPath, shapeBaseTest::potionShape()) != nullptr;
      ASSERT_TRUE(filed);
      eval(std::string("datablock CombatItemData(ThrownPotion) { shapeFile = \"") + PotionPath +
           "\"; sticky = true; };"
           "datablock CombatItemData(SlidingPotion : ThrownPotion) { sticky = false; stopTime = 0.5; };");
      shapeBaseTest::logCallbacks("ThrownPotion", {"onCombatItemStop"});
      shapeBaseTest::logCallbacks("SlidingPotion", {"onCombatItemStop"});
      shapeBaseTest::clearCallLog();
   }

   /// A server item of data at position, in the scene (with its body).
   CombatItem* item(const char* data, const Point3F& position = {})
   {
      // The data block and the place are set before registration, so the item enters the scene
      // already at position. It then goes into the root group, and a test deletes it itself only
      // when it needs it gone early.
      CombatItem* made = new CombatItem;
      made->setDataBlock(named<CombatItemData>(data));
      Matrix4F at;
      at.setPosition(position);
      made->setTransform(at);
      EXPECT_TRUE(made->registerObject());
      Sim::getRootGroup()->addObject(made);
      return made;
   }

   // A null item gives a zero velocity instead of reaching for its body.
   static Point3F velocityOf(CombatItem* item) { return item ? toPoint(dBodyGetLinearVel(item->getBody())) : Point3F{}; }
   // dReal is float or double depending on how ODE was built, hence the explicit narrowing.
   static Point3F toPoint(const dReal* v) { return {F32(v[0]), F32(v[1]), F32(v[2])}; }

   /// Physics steps and frames until the item stops or count frames pass.
   static void fly(CombatItem* item, int count)
   {
      // The loop ends on a stop or after count frames, and the two lines below it then run one
      // frame more in either case. A call with 200 therefore covers at most 201 frames, about 6.4
      // s.
      for (int frame = 0; frame < count && !item->hasStopped(); frame++)
      {
         odeStepWorld(0.032f);
         item->advanceTime(0.032f);
      }
      odeStepWorld(0.032f);
      item->advanceTime(0.032f);
   }
};

// The rise is 0.33 of the horizontal travel. For 10 units that is 3.3, so vz = sqrt(2 x 19.62 x
// 3.3) = 11.38, the flight lasts 2 x 11.38 / 19.62 = 1.16 s and vx = 10 / 1.16 = 8.62. An item
// that is not sticky aims half a unit short, so the same sum is done for 9.5. In the sideways case
// it rises 1.32 and falls 3.32, 0.949 s in all, which gives vy = -4 / 0.949 = -4.217.
TEST_F(CombatItemTest, TheThrowRisesAThirdOfItsTravelAndLandsOnItsAim)
{
   struct Case
   {
      const char* name;
      Point3F from, target;
      bool sticky;
      Point3F velocity;
      bool arc;
   } cases[] = {
      {"sticky", {0, 0, 0}, {10, 0, 0}, true, {8.62f, 0, 11.38f}, true},
      {"half a unit short", {0, 0, 0}, {10, 0, 0}, false, {8.40f, 0, 11.09f}, true},
      {"sideways and down", {0, 0, 2}, {0, -4, 0}, true, {0, -4.217f, 7.197f}, true},
      {"onto its own place", {1, 2, 3}, {1, 2, 3}, false, {0, 0, 0}, false},
      {"onto its own place, sticky", {1, 2, 3}, {1, 2, 3}, true, {0, 0, 0}, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // Starting from 9s shows that the cases without an arc write zeros to the output and do not
      // merely return false.
      Point3F velocity{9, 9, 9};
      EXPECT_EQ(CombatItem::ballisticVelocity(c.from, c.target, c.sticky, Gravity, &velocity), c.arc);
      EXPECT_NEAR(velocity.x, c.velocity.x, 0.01f);
      EXPECT_NEAR(velocity.y, c.velocity.y, 0.01f);
      EXPECT_NEAR(velocity.z, c.velocity.z, 0.01f);
      // With no travel both the distance and the flight time are 0, and dividing one by the other
      // would give NaN.
      EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.z));
   }
}

TEST_F(CombatItemTest, AStickyThrowLandsOnTheTargetAndStopsOnce)
{
   CombatItem* potion = item("ThrownPotion");
   ASSERT_NE(potion->getBody(), nullptr);
   // Read from the geom and not written as a constant, because the floor's height below is derived
   // from it.
   const F32 radius = F32(dGeomSphereGetRadius(potion->getGeom()));
   EXPECT_FLOAT_EQ(radius, 0.75f) << "the smallest sphere: 1.5 across";
   // The floor's surface lies a radius below the target, so the item's centre comes down on it.
   Floor floor({10, 0, -radius});
   potion->throwAt({10, 0, 0});
   const Point3F velocity = velocityOf(potion);
   EXPECT_NEAR(velocity.x, 8.62f, 0.01f);
   EXPECT_NEAR(velocity.z, 11.38f, 0.01f);
   // The flight takes about 1.16 s, some 36 frames, so 200 is just a bound that keeps a missed
   // landing from looping for long.
   fly(potion, 200);
   ASSERT_TRUE(potion->hasStopped());
   EXPECT_EQ(shapeBaseTest::callLog(), "onCombatItemStop");
   const Point3F at = potion->getPosition();
   EXPECT_NEAR(at.x, 10, 0.1f);
   EXPECT_NEAR(at.y, 0, 0.1f);
   EXPECT_NEAR(at.z, 0, 0.1f);
   // Lying on the floor, its contacts go on; the call does not come again.
   for (int frame = 0; frame < 30; frame++)
   {
      odeStepWorld(0.032f);
      potion->advanceTime(0.032f);
   }
   // The whole log is compared, so a second call during the 30 frames of resting contact would
   // make this fail.
   EXPECT_EQ(shapeBaseTest::callLog(), "onCombatItemStop");
   EXPECT_NEAR(potion->getPosition().x, 10, 0.1f);
}

// The throw travels 9.5 and lands at 8.40 units a second. Braked evenly to nothing over the 0.5 s
// stopTime it slides another 8.40 x 0.5 / 2 = 2.1, to about 11.6, which lies well inside the
// bounds of 9 and 13.
TEST_F(CombatItemTest, AShortThrowBrakesToAHaltAndItsSphereShrinks)
{
   CombatItem* potion = item("SlidingPotion");
   Floor floor({8, 0, -0.75f});
   potion->throwAt({10, 0, 0});
   fly(potion, 300);
   ASSERT_TRUE(potion->hasStopped());
   EXPECT_TRUE(potion->hasStopForce());
   EXPECT_EQ(shapeBaseTest::callLog(), "onCombatItemStop");
   EXPECT_GT(potion->getPosition().x, 9.0f) << "it slides on past where it landed";
   EXPECT_LT(potion->getPosition().x, 13.0f);
   // In flight the sphere has a radius of at least 0.75; after landing it is half the item's own
   // size.
   EXPECT_NEAR(F32(dGeomSphereGetRadius(potion->getGeom())), potion->getSize() * 0.5f, 1e-5f) << "landed: its real size";
}

// Contacts are handed to the item directly, without stepping the world, so each row depends just
// on the other geom's bits and the velocity set here. The 0x1000 row also carries the surface bit
// 0x2 and is still refused, so the ignored bits win over the surface bits. Terrain is accepted but
// does not stop even a falling sticky item.
TEST_F(CombatItemTest, TheContactFilterGoesByTheOtherGeomsCategoryBits)
{
   struct Case
   {
      const char* name;
      U32 bits;
      Point3F velocity;
      bool accepted;
      bool stops;
   } cases[] = {
      {"props and characters are ignored", 0x400, {0, 0, -1}, false, false},
      {"0x800", 0x800, {0, 0, -1}, false, false},
      {"0x1000", 0x1000 | 0x2, {0, 0, -1}, false, false},
      {"no surface bits: an ordinary contact", 0x20000, {0, 0, 1}, true, false},
      {"a surface passed while rising", 0x1, {1, 0, 2}, false, false},
      {"a surface met falling: sticky stops", 0x2, {1, 0, -2}, true, true},
      {"terrain", 0x200, {0, 1, -2}, true, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      shapeBaseTest::clearCallLog();
      // Each row gets a fresh item, since a stop would otherwise carry over into the next row.
      CombatItem* potion = item("ThrownPotion", {0, 0, 50});
      // Made in no space, so the physics world does not collide with it by itself; its category
      // bits are what the filter reads.
      dGeomID other = dCreateBox(nullptr, 1, 1, 1);
      dGeomSetCategoryBits(other, c.bits);
      dBodySetLinearVel(potion->getBody(), c.velocity.x, c.velocity.y, c.velocity.z);
      dContact contact{};
      EXPECT_EQ(potion->onPhysicsContact(&contact, other, true), c.accepted);
      // Read before postPhysicsStep: the contact itself marks the item as stopped, and the script
      // call follows with the step's end.
      EXPECT_EQ(potion->hasStopped(), c.stops);
      potion->postPhysicsStep(OdeStepSeconds);
      EXPECT_EQ(shapeBaseTest::callLog(), c.stops ? "onCombatItemStop" : "") << "told after the step";
      // A geom that belongs to no space is freed by nobody else.
      dGeomDestroy(other);
      potion->deleteObject();
   }
}

// The braking force is mass x velocity / stopTime, pointed against the motion. The test sets
// velocities by hand and does not step the world, so each contact's effect can be read off the
// body on its own.
TEST_F(CombatItemTest, ASlidingItemIsBrakedUntilItTurnsAgainstTheForce)
{
   CombatItem* potion = item("SlidingPotion", {0, 0, 50});
   dMass mass;
   // A total mass of 2 gives round figures: 2 x 4 / 0.5 = 16.
   dMassSetSphereTotal(&mass, 2, 0.75);
   dBodySetMass(potion->getBody(), &mass);
   dGeomID ground = dCreateBox(nullptr, 1, 1, 1);
   dGeomSetCategoryBits(ground, 0x2);
   dContact contact{};
   dBodySetLinearVel(potion->getBody(), 4, 0, 0);
   // Were the force worked out again at each contact, 2.5 would give -10 and 0.1 would give -0.4.
   // It stays at -16, the value from the first contact at speed 4.
   for (F32 vx : {4.0f, 2.5f, 0.1f})
   {
      SCOPED_TRACE(vx);
      dBodySetLinearVel(potion->getBody(), vx, 0, 0);
      // Forces add up on a body until a step uses them, so the old one is cleared to see what this
      // contact alone applies.
      dBodySetForce(potion->getBody(), 0, 0, 0);
      EXPECT_TRUE(potion->onPhysicsContact(&contact, ground, false));
      EXPECT_FALSE(potion->hasStopped());
      // Computed once, at the first sliding contact: 4 x 2 / 0.5.
      EXPECT_NEAR(potion->getStopForce().x, -16, 1e-4f);
      EXPECT_NEAR(F32(dBodyGetForce(potion->getBody())[0]), -16, 1e-4f);
   }
   // Turned against the force (or still): it stops, the force no longer pushes.
   dBodySetLinearVel(potion->getBody(), -0.2f, 0, 0);
   // The stop force points along -x and the item now moves that way too, which is the sign that
   // braking is over. Going on would push it backwards.
   dBodySetForce(potion->getBody(), 0, 0, 0);
   EXPECT_TRUE(potion->onPhysicsContact(&contact, ground, false));
   EXPECT_TRUE(potion->hasStopped());
   EXPECT_EQ(F32(dBodyGetForce(potion->getBody())[0]), 0);
   EXPECT_EQ(velocityOf(potion).x, 0);
   // A second contact of the same step makes no second call.
   EXPECT_TRUE(potion->onPhysicsContact(&contact, ground, false));
   // The first call after the stop reports it and the second has nothing left to report, so the
   // log holds one entry.
   potion->postPhysicsStep(OdeStepSeconds);
   potion->postPhysicsStep(OdeStepSeconds);
   EXPECT_EQ(shapeBaseTest::callLog(), "onCombatItemStop");
   dGeomDestroy(ground);
}

// Two ways to have nothing to brake: a stopTime of 0, by which the force could not be divided, and
// a throw onto the item's own place, which has no speed to lose. Either way no stop force is set
// and the first contact ends the flight.
TEST_F(CombatItemTest, WithoutBrakingTimeOrAnArcTheItemDropsAndStopsAtItsFirstContact)
{
   // sticky = false is copied from SlidingPotion, so this item still aims half a unit short: -3
   // becomes -2.5.
   eval("datablock CombatItemData(InstantPotion : SlidingPotion) { stopTime = 0; };");
   shapeBaseTest::logCallbacks("InstantPotion", {"onCombatItemStop"});
   struct Case
   {
      const char* data;
      Point3F target;
      F32 landsAt;
   } cases[] = {{"InstantPotion", {-3, 0, 0}, -2.5f}, {"SlidingPotion", {0, 0, 0}, 0}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.data);
      shapeBaseTest::clearCallLog();
      CombatItem* potion = item(c.data);
      // The surface lies one flight radius below the start, so the item thrown onto its own place
      // is already at the height where it touches.
      Floor floor({0, 0, -0.75f});
      potion->throwAt(c.target);
      fly(potion, 200);
      EXPECT_TRUE(potion->hasStopped());
      EXPECT_FALSE(potion->hasStopForce()) << "never braked";
      EXPECT_EQ(shapeBaseTest::callLog(), "onCombatItemStop");
      EXPECT_TRUE(std::isfinite(potion->getPosition().x));
      EXPECT_NEAR(potion->getPosition().x, c.landsAt, 0.1f) << "where it came down: half a unit short";
      potion->deleteObject();
   }
}

// No floor is made, so falling is the one thing that can end this flight. With 5 units a second
// upwards the item rises about 0.64 first, and in the roughly 3.2 s of the flight it drops some 86
// units below its start, which has to be enough to leave the world.
TEST_F(CombatItemTest, AnItemFallingOutOfTheWorldCountsAsStopped)
{
   CombatItem* potion = item("ThrownPotion", {0, 0, -999});
   potion->throwAlong({1, 0, 0});
   // throwAlong gives 3 units a second along the direction and 5 upwards, whatever the distance to
   // a target.
   EXPECT_NEAR(velocityOf(potion).x, 3, 1e-5f);
   EXPECT_NEAR(velocityOf(potion).z, 5, 1e-5f);
   fly(potion, 100);
   EXPECT_TRUE(potion->hasStopped());
   EXPECT_EQ(shapeBaseTest::callLog(), "onCombatItemStop");
}

TEST_F(CombatItemTest, DisableCollisionFreezesTheItemWhereItIs)
{
   CombatItem* potion = item("ThrownPotion", {1, 2, 3});
   potion->throwAt({5, 2, 0});
   // One step in flight, so that the item has a velocity and gravity to lose when it is frozen.
   odeStepWorld(0.1f);
   eval(std::string(potion->getIdString()) + ".disableCollision();");
   const Point3F at = potion->getPosition();
   EXPECT_EQ(velocityOf(potion), Point3F{});
   EXPECT_EQ(dBodyGetGravityMode(potion->getBody()), 0);
   // With the geom detached, moving the body no longer moves the geom.
   EXPECT_EQ(dGeomGetBody(potion->getGeom()), nullptr);
   fly(potion, 10);
   EXPECT_NEAR((potion->getPosition() - at).len(), 0, 1e-5f);
   // Freezing is not a stop: the flag stays false although the item no longer moves.
   EXPECT_FALSE(potion->hasStopped());
}

TEST_F(CombatItemTest, TheParticleEffectFollowsTheItemAndIsLetGoWithIt)
{
   NewParticleEmitterDataBlock* sparkle = new NewParticleEmitterDataBlock;
   // The name is given before the script below runs, because that data block refers to the emitter
   // by it.
   sparkle->assignName("Sparkle");
   ASSERT_TRUE(sparkle->assignId() && sparkle->registerObject());
   eval("datablock CombatItemData(GlowingPotion : ThrownPotion) { particleEmitter = Sparkle;"
        "particleOffset = \"0 0 0.005\"; };");
   CombatItem* plain = item("ThrownPotion");
   eval(std::string(plain->getIdString()) + ".triggerParticleEffect();");
   EXPECT_EQ(plain->getEmitter(), nullptr) << "no emitter in the data block";
   CombatItem* glowing = item("GlowingPotion", {1, 1, 1});
   glowing->triggerParticleEffect();
   // A SimObjectPtr turns null when its object is deleted, so the checks below may look at the old
   // emitter whether it was deleted at once or just released.
   SimObjectPtr<NewParticleEmitter> first = glowing->getEmitter();
   ASSERT_FALSE(first.isNull());
   EXPECT_EQ(first->getDataBlock(), sparkle);
   glowing->triggerParticleEffect();
   // A second trigger replaces the emitter. If the first is already gone, this still checks that
   // there is a new one.
   EXPECT_NE(glowing->getEmitter(), first.getObject());
   EXPECT_TRUE(first.isNull() || first->isReleased());
   glowing->advanceTime(0.032f);
   SimObjectPtr<NewParticleEmitter> second = glowing->getEmitter();
   glowing->deleteObject();
   EXPECT_TRUE(second.isNull() || second->isReleased()) << "removal lets the effect go";
}

// The emitter crosses the wire as an id and is turned back into a pointer in onAdd, so a block
// must be registered before its particleEmitter can be compared.
TEST_F(CombatItemTest, TheDataBlocksWireFormRoundTripsAndABadEmitterIsNamed)
{
   NewParticleEmitterDataBlock* sparkle = new NewParticleEmitterDataBlock;
   ASSERT_TRUE(sparkle->assignId() && sparkle->registerObject());
   CombatItemData* sent = named<CombatItemData>("SlidingPotion");
   sent->stopTime = 0.75f;
   sent->collideWithProps = true;
   sent->distractedAttackCount = 3;
   sent->closeDistance = 2.5f;
   sent->particleEmitter = sparkle;
   sent->particleOffset = {0, 0, 0.3f};
   std::vector<U8> bytes(4096);
   BitStream out(bytes.data(), S32(bytes.size()));
   sent->packData(&out);
   CombatItemData* got = new CombatItemData;
   BitStream in(bytes.data(), S32(bytes.size()));
   got->unpackData(&in);
   ASSERT_TRUE(got->assignId() && got->registerObject());
   // The reader must consume exactly the bits the writer wrote, or whatever follows in the same
   // stream would be read from the wrong place.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_FLOAT_EQ(got->stopTime, 0.75f);
   EXPECT_FALSE(got->sticky);
   EXPECT_TRUE(got->collideWithProps);
   EXPECT_EQ(got->distractedAttackCount, 3);
   EXPECT_FLOAT_EQ(got->closeDistance, 2.5f);
   EXPECT_EQ(got->particleEmitter, sparkle) << "found by its id in onAdd";
   EXPECT_FLOAT_EQ(got->particleOffset.z, 0.3f);
   // An id that names no emitter is reported, and the block still registers.
   sparkle->deleteObject();
   CombatItemData* orphan = new CombatItemData;
   // The same bytes are read again, now that the id in them belongs to no object.
   BitStream again(bytes.data(), S32(bytes.size()));
   orphan->unpackData(&again);
   // Cleared just before registration, so the message found can only come from this block.
   console.clear();
   ASSERT_TRUE(orphan->assignId() && orphan->registerObject());
   EXPECT_TRUE(console.mentions("CombatItemData::onAdd bad id: 0x")) << console.joined();
   EXPECT_EQ(orphan->particleEmitter, nullptr);
   // A collideWithProps item collides with cover props too.
   CombatItem* potion = item("SlidingPotion");
   // Comparing with the whole mask demands all of its bits, where a plain non-zero test would pass
   // on one; other bits may be set as well.
   EXPECT_EQ(potion->getCollideBits() & CombatItem::PropCollideBits, CombatItem::PropCollideBits);
   EXPECT_EQ(potion->getCategoryBits() & CombatItem::ItemCategoryBits, CombatItem::ItemCategoryBits);
   EXPECT_TRUE(potion->getType() & CombatItem::EnvironmentObjectType);
}

// Nothing is stepped between a throw and its checks, so the velocities read are those of the
// launch. With a target point the item flies the arc, 8.40 for 10 units less the half; without one
// it gets 3 along the thrower's facing and 5 upwards.
TEST_F(CombatItemTest, ACharacterThrowsAnItemAtAPointOrAlongItsFacing)
{
   playerTest::TestPlayer* thrower = hero("Thrower");
   // Made well away from both start points, so that the position checks prove throwItem moved it.
   CombatItem* potion = item("SlidingPotion", {0, 0, 30});
   potion->assignName("ThrowMe");
   console.clear();
   eval("Thrower.throwItem(NoSuchItem, \"1 2 3\");");
   EXPECT_TRUE(console.mentions("throwItem - Could not find item!"));
   eval("Thrower.throwItem(ThrowMe, \"0 0 1\", \"10 0 1\");");
   EXPECT_NEAR((potion->getPosition() - Point3F{0, 0, 1}).len(), 0, 1e-4f) << "placed at the start";
   EXPECT_NEAR(velocityOf(potion).x, 8.40f, 0.01f);
   eval("Thrower.throwItem(ThrowMe, \"2 2\");");
   EXPECT_NEAR((potion->getPosition() - Point3F{2, 2, 0}).len(), 0, 1e-4f) << "missing values are 0";
   const Point3F facing = thrower->getForwardVector();
   EXPECT_NEAR(velocityOf(potion).x, 3 * facing.x, 1e-4f);
   EXPECT_NEAR(velocityOf(potion).y, 3 * facing.y, 1e-4f);
   EXPECT_NEAR(velocityOf(potion).z, 5, 1e-4f);
}
} // namespace
