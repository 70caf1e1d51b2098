// The state props' physics on real ODE: the kind of geometry a prop gets,
// a barrel falling onto the village's ground and resting there, impacts
// (threshold, spacing, the per-frame rule, sound and decal), the collision
// delay, states that remove the body or follow a collision, and the
// client object reading its server object's body.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/fmodManager.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "game/decalManager.h"
#include "game/tsStatic.h"
#include "platform/platform.h"
#include "statePropTestSupport.h"
#include "support/audioTestSupport.h"

namespace
{
using namespace statePropTest;

/// The ground plate's top (its box of half height 0.05 at -0.12).
constexpr F32 GroundTop = -0.07f;
/// Half the barrel's height: its body's centre rests this far above the ground.
constexpr F32 BarrelHalfHeight = 0.4f;
const char* const Thud = "quorl_ep1/permanent/Global/generic_item_click";

// Declares one Barrel block with five states and lays a static ground plate under each test.
// touch() hands a made-up contact straight to the prop's handler, so the impact rules can be
// checked without waiting for ODE to find a real contact.
class StatePropPhysicsTest : public StatePropTest
{
protected:
   void SetUp() override
   {
      StatePropTest::SetUp();
      // The order here fixes the state indices 0 to 4; a later test adds 5 to 9 after them. Fall
      // is the one state in this set with a collision successor.
      eval("datablock StatePropState(Rest) { name = \"Rest\"; };"
           "datablock StatePropState(Fall) { name = \"Fall\"; nextStateOnCollision = \"Landed\"; };"
           "datablock StatePropState(Landed) { name = \"Landed\"; };"
           "datablock StatePropState(Gone) { name = \"Gone\"; removeCollisionInThisState = true; };"
           "datablock StatePropState(Aloof) { name = \"Aloof\"; collideWithActors = false; collideWithBounds = false; };"
           "datablock StateProp(Barrel) { shapeName = \"quorl/data/shapes/barrel.dts\"; hasRigidBody = true; "
           "states[0] = Rest; states[1] = Fall; states[2] = Landed; states[3] = Gone; states[4] = Aloof; "
           "collisionSound = \"" +
           std::string(Thud) + "\"; };");
      ground = dynamic_cast<TSStatic*>(
         Sim::findObject(eval("return new TSStatic(Ground) { shapeName = \"quorl/data/shapes/ground.dts\"; };").c_str()));
      ASSERT_NE(ground, nullptr) << console.joined();
   }

   // Makes a Barrel in the named state with its body's centre at the given point. The field text
   // is cut at 255 characters, so extra has to stay short.
   StatePropInstance* barrel(const char* state, const Point3F& at, const std::string& extra = "")
   {
      char fields[256];
      std::snprintf(fields, sizeof(fields), "prop = Barrel; stateName = \"%s\"; position = \"%g %g %g\"; %s", state,
                    at.x, at.y, at.z, extra.c_str());
      return makeInstance(fields);
   }
   /// The ground's collision mesh geom, found by a ray.
   dGeomID groundGeom() const
   {
      // The ray runs down the z axis from 5 to -5, so the result is a SurfaceMask geom at x = y =
      // 0, or null when nothing there is hit.
      RayInfo hit;
      const Point3F start{0, 0, 5}, end{0, 0, -5};
      return odeRayCast(&hit, &start, &end, OdeCategory::SurfaceMask) ? hit.geom : nullptr;
   }
   /// A contact below the barrel against other, the normal up out of the ground.
   static bool touch(StatePropInstance* prop, dGeomID other)
   {
      // Brace initialisation zeroes the other members, so the normal's x and y stay 0 and it
      // points straight up.
      dContact contact{};
      const Point3F at = prop->getPosition();
      contact.geom.pos[0] = at.x;
      contact.geom.pos[1] = at.y;
      contact.geom.pos[2] = GroundTop;
      contact.geom.normal[2] = 1;
      contact.geom.depth = 0.01;
      return prop->onPhysicsContact(&contact, other, true);
   }

   TSStatic* ground = nullptr;
};

TEST_F(StatePropPhysicsTest, ThePropsFieldsChooseItsGeometry)
{
   // SPHERE and sphere are both used, so the geometry type has to be matched without regard to
   // case.
   eval("datablock StateProp(Boulder) { shapeName = \"quorl/data/shapes/rock.dts\"; hasRigidBody = true; states[0] = Rest; };"
        "datablock StateProp(Ball) { shapeName = \"quorl/data/shapes/barrel.dts\"; hasRigidBody = true; "
        "geometryType = \"SPHERE\"; overrideCollisionRadius = 0.3; states[0] = Rest; };"
        "datablock StateProp(Round) { shapeName = \"quorl/data/shapes/barrel.dts\"; hasRigidBody = true; "
        "geometryType = \"sphere\"; states[0] = Rest; };"
        "datablock StateProp(Pill) { shapeName = \"quorl/data/shapes/barrel.dts\"; hasRigidBody = true; "
        "geometryType = \"capsule\"; states[0] = Rest; };"
        "datablock StateProp(Ghostly) { shapeName = \"quorl/data/shapes/barrel.dts\"; hasRigidBody = true; "
        "noCollision = true; states[0] = Rest; };"
        "datablock StateProp(Crate) { shapeName = \"quorl/data/shapes/barrel.dts\"; states[0] = Rest; };");
   // bodyClass is the ODE class of the body's geom, -1 for no such geom; a radius of 0 means none
   // is checked. Ball gets its radius from the override, 0.3, while Round has no override and
   // comes out at 0.4.
   const struct
   {
      const char* prop;
      bool mesh;
      int bodyClass;
      F32 radius;
      bool geometry;
   } cases[] = {
      {"Boulder", true, -1, 0, true}, {"Ball", false, dSphereClass, 0.3f, true},
      {"Round", false, dSphereClass, 0.4f, true}, {"Pill", false, dCapsuleClass, 0, true},
      {"Barrel", false, dBoxClass, 0, true},      {"Ghostly", false, -1, 0, false},
      {"Crate", false, -1, 0, true},
   };
   for (const auto& c : cases)
   {
      StatePropInstance* prop = makeInstance(std::string("prop = ") + c.prop + "; stateName = \"Rest\";");
      ASSERT_NE(prop, nullptr) << c.prop;
      EXPECT_EQ(prop->usesShapeMesh(), c.mesh) << c.prop;
      EXPECT_EQ(prop->hasPhysicsGeom(), c.geometry) << c.prop;
      dGeomID body = prop->getBody().getGeom();
      EXPECT_EQ(body ? dGeomGetClass(body) : -1, c.bodyClass) << c.prop;
      // dGeomSphereGetRadius is valid only on a sphere geom, and the rows with a radius are
      // exactly the two sphere rows.
      if (c.radius > 0)
         EXPECT_NEAR(dGeomSphereGetRadius(body), c.radius, 1e-5f) << c.prop;
      // Worked through the table, this expects a geom for Crate alone: Boulder uses its mesh,
      // Ghostly has no geometry, and the others carry a body geom with a class of 0 or higher.
      EXPECT_EQ(prop->getPhysicsGeom() != nullptr, !c.mesh && c.geometry && c.bodyClass < 0) << c.prop << ": the box";
   }
   EXPECT_FALSE(dynamic_cast<StateProp*>(Sim::findObject("Boulder"))->hasRigidBody)
      << "a collision detail makes the prop static for every instance";
   // The second instance starts from a block whose rigid body flag is already cleared and still
   // has to pick the shape's mesh.
   StatePropInstance* second = makeInstance("prop = Boulder; stateName = \"Rest\";");
   EXPECT_TRUE(second->usesShapeMesh());
}

TEST_F(StatePropPhysicsTest, ABarrelFallsOntoTheGroundAndRestsWhileItsClientFollows)
{
   StatePropInstance* drum = barrel("Rest", {1, 2, 2});
   ASSERT_NE(drum, nullptr);
   ASSERT_NE(drum->getBody().getBody(), nullptr);
   StatePropInstance* ghost = makeGhost(drum);
   ASSERT_NE(ghost, nullptr);
   // Ten frames of 32 ms are 0.32 s of simulated fall from z = 2.
   propFrames(10);
   EXPECT_LT(drum->getPosition().z, 2.0f) << "it falls";
   EXPECT_LT(drum->getVelocity().z, -1.0f);
   EXPECT_EQ(ghost->getVelocity(), drum->getVelocity()) << "the client reads its server object's body";
   propFrames(90);
   // After 100 frames, 3.2 s in all, the centre should stand at -0.07 + 0.4 = 0.33; the tolerance
   // leaves room for the slight sinking of ODE contacts.
   EXPECT_NEAR(drum->getPosition().z, GroundTop + BarrelHalfHeight, 0.05f);
   EXPECT_NEAR(drum->getPosition().x, 1.0f, 0.05f);
   EXPECT_LT(std::fabs(drum->getVelocity().z), 0.05f) << "and rests there";
   EXPECT_EQ(ghost->getPosition(), drum->getPosition()) << "the client takes its pose from the body each frame";

   // While the mission editor is awake the body is held and drives nothing.
   gMissionEditorActive = true;
   const Point3F held = drum->getPosition();
   // An upward speed of 5 over five frames would clearly move a free body, so an exactly equal
   // position shows that it is held.
   drum->setVelocity({0, 0, 5});
   propFrames(5);
   EXPECT_EQ(drum->getPosition(), held);
   EXPECT_FALSE(dBodyIsEnabled(drum->getBody().getBody()));
   // The flag is global, so it is put back here; a failed EXPECT does not leave the test, so this
   // line is still reached.
   gMissionEditorActive = false;
}

TEST_F(StatePropPhysicsTest, ImpactsNeedSpeedAndSpacingOrAFreshFrameAtThresholdZero)
{
   testSupport::AudioSession audio;
   eval("FMODInit(); datablock DecalData(Scuff) { textureName = \"quorl/data/textures/hitMark\"; sizeX = 0.3; sizeY = 0.3; }; Barrel.collisionDecal = Scuff;");
   createDecalManager();
   DecalManager::smDecalsOn = true;
   ASSERT_NE(Sim::findObject("Scuff"), nullptr) << console.joined();
   ASSERT_STREQ(dynamic_cast<StateProp*>(Sim::findObject("Barrel"))->collisionDecal, "Scuff");
   // The floor is looked up before the barrel is placed at the origin, in the ray's path.
   dGeomID floor = groundGeom();
   ASSERT_NE(floor, nullptr);
   StatePropInstance* drum = barrel("Rest", {0, 0, 0.5f});
   // Drops whatever was logged so far, so that the running total of sounds can begin at 0.
   audio.log().clear();
   // Each step: wait, then a contact at a downward speed; whether it sounds.
   const struct
   {
      F32 threshold;
      // Virtual milliseconds before the contact. The 400 ms step comes 32 + 400 = 432 ms after the
      // first impact and is refused; the next comes 632 ms after it and sounds, which also shows
      // that a refused contact does not restart the spacing.
      U32 waitMs;
      // Downward speed at the contact. The fifth step's 1.5 is below its threshold of 2, so it
      // stays silent although 600 ms have passed.
      F32 speed;
      bool sounds;
   } steps[] = {
      {2.0f, 600, 5, true},  // a drop at 5 units per second
      {2.0f, 32, 0, false},  // resting
      {2.0f, 400, 5, false}, // a bounce 0.4 s later
      {2.0f, 200, 5, true},  // 0.6 s after the first
      {2.0f, 600, 1.5f, false},
      {0.0f, 1, 0, true},  // threshold 0: the first contact of a new millisecond
      {0.0f, 0, 0, false}, // not a second one in the same millisecond
      {0.0f, 1, 0, true},
   };
   size_t sounds = 0;
   // Decals are counted from what the manager already holds, then rise in step with the sounds.
   size_t decals = theDecalManager->getDecalCount();
   for (const auto& step : steps)
   {
      // The threshold is changed on the shared block while the barrel exists, so the prop must not
      // rely on a value taken when it was made.
      dynamic_cast<StateProp*>(Sim::findObject("Barrel"))->substantialImpactThreshold = step.threshold;
      // A wait of 0 leaves the clock alone, which puts the contact in the same millisecond as the
      // one before.
      if (step.waitMs)
      {
         Platform::advanceTime(step.waitMs);
         tick(step.waitMs);
      }
      // No physics step runs in this loop, so gravity and the ground do not alter the velocity
      // before the contact is handled.
      drum->setVelocity({0, 0, -step.speed});
      // The contact is accepted on silent steps too: the impact rules decide on sound and decal,
      // not on the joint.
      EXPECT_TRUE(touch(drum, floor));
      sounds += step.sounds ? 1 : 0;
      decals += step.sounds ? 1 : 0;
      EXPECT_EQ(audio.log().count("Event::start"), sounds) << "after a wait of " << step.waitMs << " at " << step.speed;
      EXPECT_EQ(theDecalManager->getDecalCount(), decals);
   }
   // Contacts with anything but static meshes keep their joint and count nothing.
   StatePropInstance* other = barrel("Rest", {3, 0, 0.5f});
   // The wait and the speed would satisfy the impact rules, and the threshold is still 0 from the
   // last step, so only the kind of geom touched explains the silence.
   Platform::advanceTime(600);
   tick(600);
   drum->setVelocity({0, 0, -9});
   EXPECT_TRUE(touch(drum, other->getBody().getGeom()));
   EXPECT_EQ(audio.log().count("Event::start"), sounds);
   destroyDecalManager();
   eval("FMODShutdown();");
}

TEST_F(StatePropPhysicsTest, ACollisionDelayLetsTheBodyFallThrough)
{
   const struct
   {
      const char* delay;
      bool through;
   } cases[] = {{"0", false}, {"0.5", true}};
   for (const auto& c : cases)
   {
      // The barrel's bottom starts at 0.45 - 0.4 = 0.05, which is 0.12 above the plate.
      StatePropInstance* drum = barrel("Rest", {4, 0, 0.45f});
      drum->setCollisionDelay(F32(std::atof(c.delay)));
      dGeomID floor = groundGeom();
      // While the delay runs, the handler returns false and the contact is refused.
      EXPECT_EQ(touch(drum, floor), !c.through) << c.delay;
      // Thirty frames are 0.96 s, longer than the 0.5 s delay, so the delayed barrel must also
      // stay below the plate once its contacts count again.
      propFrames(30);
      EXPECT_EQ(drum->getPosition().z < GroundTop, c.through) << "delay " << c.delay << ": z " << drum->getPosition().z;
      // Both cases use the same spot, so the first barrel is removed before the second is placed
      // there.
      drum->deleteObject();
   }
}

TEST_F(StatePropPhysicsTest, StatesRemoveTheBodyAndFollowCollisions)
{
   StatePropInstance* drum = barrel("Rest", {-2, 0, 1});
   ASSERT_NE(drum->getBody().getBody(), nullptr);
   EXPECT_EQ(drum->getCollideBits() & StatePropInstance::AllCategories, StatePropInstance::AllCategories);
   // Aloof turns off collision with actors and bounds, which leaves just the props category.
   drum->setStateName("Aloof");
   EXPECT_EQ(drum->getCollideBits() & StatePropInstance::AllCategories, StatePropInstance::PropsCategory);
   drum->setStateName("Gone");
   EXPECT_EQ(drum->getBody().getBody(), nullptr);
   EXPECT_FALSE(drum->hasPhysicsGeom());
   EXPECT_EQ(drum->getCollideBits() & StatePropInstance::AllCategories, 0u);
   const Point3F left = drum->getPosition();
   propFrames(10);
   EXPECT_EQ(drum->getPosition(), left) << "without a body the prop stays where it was left";
   drum->setStateName("Rest");
   ASSERT_NE(drum->getBody().getBody(), nullptr);
   EXPECT_NEAR(drum->getPosition().z, left.z, 1e-4f) << "a new body where it stands";

   // A touch of static ground in a state with a collision successor moves on at the next advance.
   drum->setStateName("Fall");
   // The root group holds the client object, so the returned pointer can be dropped.
   makeGhost(drum);
   // The contact only marks a collision as pending; the state changes in the tick below, which
   // also clears the mark.
   EXPECT_TRUE(touch(drum, groundGeom()));
   EXPECT_TRUE(drum->isCollisionPending());
   tick(16);
   EXPECT_STREQ(drum->getCurrentState()->name, "Landed");
   EXPECT_FALSE(drum->isCollisionPending());
}

TEST_F(StatePropPhysicsTest, APendingCollisionRunsThroughTheStatesThatFollow)
{
   // Drop names both kinds of successor, Roll only a plain one and Slide only a collision one.
   // They join Barrel before the instance that starts in Drop is made.
   eval("datablock StatePropState(Drop) { name = \"Drop\"; nextStateName = \"Roll\"; nextStateOnCollision = \"Crack\"; };"
        "datablock StatePropState(Roll) { name = \"Roll\"; nextStateName = \"Slide\"; };"
        "datablock StatePropState(Slide) { name = \"Slide\"; nextStateOnCollision = \"Split\"; };"
        "datablock StatePropState(Split) { name = \"Split\"; };"
        "datablock StatePropState(Crack) { name = \"Crack\"; };"
        "Barrel.states[5] = Drop; Barrel.states[6] = Roll; Barrel.states[7] = Slide; Barrel.states[8] = Split;"
        "Barrel.states[9] = Crack;");
   StatePropInstance* drum = barrel("Drop", {-4, 0, 1});
   StatePropInstance* ghost = makeGhost(drum);
   ASSERT_TRUE(touch(drum, groundGeom()));
   // Drop goes to Roll, not Crack, so the plain successor wins when a state has both. Roll leads
   // to Slide, whose one exit is a collision, so the touch made in Drop must still be pending
   // there to reach Split. Split has no successor, and the fourth tick stays in it.
   const char* expected[] = {"Roll", "Slide", "Split", "Split"};
   for (const char* state : expected)
   {
      tick(16);
      // Sends only the state bits to the client object; the check after it reads the server
      // object.
      update(drum, ghost, StatePropInstance::StateMask);
      EXPECT_STREQ(drum->getCurrentState()->name, state);
   }
   EXPECT_FALSE(drum->isCollisionPending());
}
} // namespace
