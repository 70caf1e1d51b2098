// The physics capsule with the real physics library: its size, the contact
// filter, landing and parking, walking to destinations and arriving, early
// reaches, pushing, knock-back, the fall rescue, a body gone bad, the death
// pose and the client's box.
#include <cmath>
#include <functional>
#include <ode/ode.h>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "playerTestSupport.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"
#include "ts/tsShapeInstance.h"

namespace
{
using playerTest::Floor;
using playerTest::runWorldFrames;
using playerTest::TestPlayer;
using shapeBaseTest::callLog;
using shapeBaseTest::clearCallLog;

// Gives the body's centre in world space, which is half the capsule's height above the feet, so it
// can't be compared with getPosition directly. ODE hands back a pointer into its own storage;
// copying the three values keeps the result valid after later steps. The player must still have a
// body.
Point3F bodyPosition(const Player* player)
{
   const dReal* p = dBodyGetPosition(player->getPhysicsBody());
   return {F32(p[0]), F32(p[1]), F32(p[2])};
}

// Reads the capsule geom instead of the body, because the death pose and the client's box are
// checked by where the geom ends up. The result is the centre of the capsule, not the feet.
Point3F geomPosition(Player* player)
{
   const dReal* p = dGeomGetPosition(player->getPhysicsGeom());
   return {F32(p[0]), F32(p[1]), F32(p[2])};
}

// Leaves the height out, as arrival does, so a character that settles a few centimetres above or
// into the floor doesn't disturb the distance checks.
F32 horizontalDistance(const Point3F& a, const Point3F& b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// Steps physics alone, one fixed step at a time.
void steps(int count)
{
   // No ticks or frames run here, so the count translates straight into simulated time: 600 steps
   // of 1/60 s are ten seconds.
   for (int i = 0; i < count; i++)
      odeStepWorld(OdeStepSeconds);
}

// Adds a ready-made starting point to the shared player fixture. Tests that need a character in
// mid-air, or one that has never landed, call make themselves.
class PlayerPhysicsTest : public playerTest::PlayerTest
{
protected:
   /// A character on the floor, landed and parked.
   TestPlayer* standing(const Point3F& feet)
   {
      // The start is 5 cm above the wanted feet, so the character has a short drop to land from
      // instead of beginning in touch with the ground. The caller must have a Floor alive under
      // this place, or the character keeps falling and the check below fails.
      TestPlayer* player = make(feet + Point3F{0, 0, 0.05f});
      runWorldFrames(10);
      // A failed expectation doesn't end the function, so the caller still gets its character and
      // the test runs on, marked as failed.
      EXPECT_TRUE(player->isBodyParked());
      return player;
   }
};
} // namespace

TEST_F(PlayerPhysicsTest, CapsuleSizesFollowTheBoxAndScale)
{
   struct Case
   {
      Point3F box; // "boundingBox" (0: the shape's bounds)
      Point3F scale;
      F32 radius, length, height;
   };
   // Half the diagonal of the 0.6 by 0.6 footprint: 0.36 + 0.36 = 0.72, whose root is 0.8485, so
   // the radius is 0.4243. The straight part is then 1.8 - 0.8485 = 0.9515, and 2.7515 when z is
   // scaled by 2; the radius stays, since x and y keep their scale.
   const F32 footprint = 0.5f * std::sqrt(0.72f);
   // The ball rows turn on width against height, not on the radius: 4 and 3 are greater than the
   // height 2, so the radius is half the height. The last row is 1 wide and 1 high, which is not
   // wider, so it keeps the half diagonal 0.7071 although twice that exceeds its height, and the
   // reported height stays 1.
   const Case cases[] = {
      {{0.6f, 0.6f, 1.8f}, {1, 1, 1}, footprint, 1.8f - 2 * footprint, 1.8f},
      {{0.6f, 0.6f, 1.8f}, {1, 1, 2}, footprint, 3.6f - 2 * footprint, 3.6f},
      // A box wider than it is high: a ball of its height, length 0.001.
      {{4, 1, 2}, {1, 1, 1}, 1, 0.001f, 2},
      {{1, 3, 2}, {1, 1, 1}, 1, 0.001f, 2},
      // Exactly as wide as high: the footprint circle wins, the length is 0.001.
      {{1, 1, 1}, {1, 1, 1}, 0.5f * std::sqrt(2.0f), 0.001f, 1},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.box.x << " " << c.box.y << " " << c.box.z);
      // The datablock is shared, so the box has to be in place before make builds the character
      // from it.
      data->boundingBox = c.box;
      TestPlayer* player = make();
      // Scaling comes after make, so this also checks that an existing capsule is resized and not
      // just sized at creation.
      player->setScale(c.scale);
      EXPECT_NEAR(player->getCapsuleRadius(), c.radius, 1e-5f);
      EXPECT_NEAR(player->getCapsuleLength(), c.length, 1e-5f);
      EXPECT_NEAR(player->getCapsuleHeight(), c.height, 1e-5f);
      // ODE is asked for the size as well, because the player's own getters could be right while
      // the geom still had old measures.
      dReal radius = 0, length = 0;
      dGeomCapsuleGetParams(player->getPhysicsGeom(), &radius, &length);
      EXPECT_NEAR(F32(radius), c.radius, 1e-5f);
      EXPECT_NEAR(F32(length), c.length, 1e-5f);
      // The body centre stands half the height above the feet.
      EXPECT_NEAR(bodyPosition(player).z - player->getPosition().z, c.height / 2, 1e-4f);
      player->deleteObject();
   }
   // Without a box the shape's bounds give it, the y range serving for x too.
   data->boundingBox = {};
   TestPlayer* player = make();
   const Box3F& bounds = data->shape->bounds;
   EXPECT_FLOAT_EQ(player->getObjBox().min.x, bounds.min.y);
   EXPECT_FLOAT_EQ(player->getObjBox().max.x, bounds.max.y);
   EXPECT_FLOAT_EQ(player->getCapsuleHeight(), bounds.max.z - bounds.min.z);
}

// Calls onPhysicsContact by hand with a box geom made for the purpose, so no world step is
// involved and the result depends on the geom's bits and the two characters alone. Each row's
// setup runs after both characters exist and before the contact; its check runs after the contact.
TEST_F(PlayerPhysicsTest, TheContactFilterDecidesByTheOtherGeomsBits)
{
   // The row with a running battle reaches the filter through this pointer; changing the fixture's
   // director without it would not be noticed by the filter.
   CombatDirector::current = &director;
   PlayerData* heavy = playerTest::makeCharacterData("HeavyData");
   heavy->locomotionPriority = 5;
   shapeBaseTest::logCallbacks("HeavyData", playerTest::CharacterCallbacks);
   struct Case
   {
      const char* what;
      // Refusal outweighs acceptance: 0x202 and 0x200002 both contain 0x2, the bit accepted alone
      // as ground, yet the second is refused. In the same way 0x600 is accepted as a contact but
      // its 0x200 part keeps the 0x400 part from being notified.
      U32 bits;
      std::function<void(TestPlayer& self, TestPlayer& other)> setup;
      bool accepted;
      std::function<void(TestPlayer& self, TestPlayer& other)> check;
   };
   auto none = [](TestPlayer&, TestPlayer&) {};
   // Stop and notification rows need a character on the move, and 20 m is far beyond the arrival
   // distance. An ASSERT returns from the function it stands in, so a failure leaves just this
   // lambda and the row still runs on.
   auto moving = [](TestPlayer& self, TestPlayer&) { ASSERT_TRUE(self.setMoveDestination({0, 20, 0}, false, true)); };
   const Case cases[] = {
      {"ground", 0x202, none, true,
       [](TestPlayer& self, TestPlayer&) { EXPECT_EQ(self.getContactCategories(), 0x202u); }},
      {"a decal", 0x101, none, false, none},
      {"nothing a character hits", 0x10000, none, false, none},
      {"always refused", 0x200002, none, false, none},
      {"ground only: a wall", 0x400, [this](TestPlayer&, TestPlayer&) { data->groundCollisionOnly = true; }, false,
       none},
      {"ground only: the ground", 0x4, [this](TestPlayer&, TestPlayer&) { data->groundCollisionOnly = true; }, true,
       none},
      {"in combat: a character", 0x800, [](TestPlayer& s, TestPlayer&) { s.mInCombat = true; }, false, none},
      {"a summon: a prop", 0x400, [](TestPlayer& s, TestPlayer&) { s.mIsSummon = true; }, false, none},
      {"in combat: the ground", 0x2, [](TestPlayer& s, TestPlayer&) { s.mInCombat = true; }, true, none},
      {"its thrown item", 0x400, [](TestPlayer& s, TestPlayer& o) { s.mThrownItem = &o; }, false, none},
      {"walked through, without the other's client object", 0x1000, none, false,
       [](TestPlayer&, TestPlayer& other) { EXPECT_EQ(other.bloodDroplets, 0u); }},
      {"pushable, equal priority: woken", 0x800, none, true,
       [](TestPlayer&, TestPlayer& other) { EXPECT_TRUE(other.isPhysicsWoken()); }},
      {"pushable, battle running: not woken", 0x800, [this](TestPlayer&, TestPlayer&) { director.combatActive = true; },
       true, [](TestPlayer&, TestPlayer& other) { EXPECT_FALSE(other.isPhysicsWoken()); }},
      {"stop on contact: a wall", 0x400,
       [moving](TestPlayer& s, TestPlayer& o) { moving(s, o); s.setStopOnContact(true); }, true,
       [](TestPlayer& self, TestPlayer&) {
          // The contact call itself ends the move; no tick or step comes between it and this
          // check.
          EXPECT_EQ(self.getAnimState(), Player::IdleState);
          // Searched for and not compared whole, because the log was cleared before the setup and
          // the start of the move can have left its own callbacks in it.
          EXPECT_NE(callLog().find("onReachDestinationEarly"), std::string::npos);
       }},
      {"stop on contact: the ground", 0x8,
       [moving](TestPlayer& s, TestPlayer& o) { moving(s, o); s.setPersistentStopOnContact(); }, true,
       [](TestPlayer& self, TestPlayer&) { EXPECT_EQ(self.getAnimState(), Player::MoveState); }},
      {"notified", 0x400, [moving](TestPlayer& s, TestPlayer& o) { moving(s, o); s.setContactNotification(); }, true,
       [](TestPlayer& self, TestPlayer&) {
          // The contact stores the other geom's bits and calls no script. The steering step below
          // turns them into the callback and sets the store back to 0, so one contact isn't
          // reported again at the next step.
          EXPECT_EQ(self.mPendingContactNotify, 0x400u);
          // The next steering step reports it.
          self.moveTowardsDestination(OdeStepSeconds);
          EXPECT_TRUE(self.isHittingContactMask);
          EXPECT_EQ(self.mPendingContactNotify, 0u);
          EXPECT_NE(callLog().find("onContactNotify"), std::string::npos);
       }},
      {"never notified of 0x200", 0x600,
       [moving](TestPlayer& s, TestPlayer& o) { moving(s, o); s.setContactNotification(); }, true,
       [](TestPlayer& self, TestPlayer&) { EXPECT_EQ(self.mPendingContactNotify, 0u); }},
      {"not notified while idle", 0x400, [](TestPlayer& s, TestPlayer&) { s.setContactNotification(); }, true,
       [](TestPlayer& self, TestPlayer&) { EXPECT_EQ(self.mPendingContactNotify, 0u); }},
      {"notified of a character of equal priority", 0x800,
       [moving](TestPlayer& s, TestPlayer& o) { moving(s, o); s.setContactNotification(); }, true,
       [](TestPlayer& self, TestPlayer&) { EXPECT_EQ(self.mPendingContactNotify, 0x800u); }},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // Rows change the director and the datablock, which outlive the characters, so both are
      // reset here. Without this the ground-only setting would make later wall and character rows
      // fail. Flags set on self and other vanish with them at the end of the round.
      director.combatActive = false;
      data->groundCollisionOnly = false;
      clearCallLog();
      TestPlayer* self = make({0, 0, 0});
      TestPlayer* other = make({0, 5, 0});
      c.setup(*self, *other);
      // Without a space the world's collision pass never finds this box; it meets the character
      // through the direct call below and in no other way.
      dGeomID geom = dCreateBox(nullptr, 1, 1, 1);
      dGeomSetCategoryBits(geom, c.bits);
      // The geom's data pointer is how the filter learns who the other party is: the thrown-item
      // row is refused because this pointer equals mThrownItem.
      dGeomSetData(geom, other);
      dContact contact{};
      // Starts at a value other than 0, so the friction check below proves that the filter wrote
      // it. A zeroed contact would pass untouched.
      contact.surface.mu = 1;
      contact.geom.depth = 0.01f;
      EXPECT_EQ(self->onPhysicsContact(&contact, geom, true), c.accepted);
      if (c.accepted)
         EXPECT_EQ(contact.surface.mu, 0) << "characters slide";
      c.check(*self, *other);
      dGeomDestroy(geom);
      self->deleteObject();
      other->deleteObject();
   }
   // Walking through a character whose client object shows: bloody
   // footprints on this character's client object, the droplets once.
   {
      TestPlayer* self = make();
      TestPlayer* other = make({0, 1, 0});
      TestPlayer* selfClient = playerTest::makeClientOf(self);
      ASSERT_NE(playerTest::makeClientOf(other), nullptr);
      dGeomID geom = dCreateBox(nullptr, 1, 1, 1);
      dGeomSetCategoryBits(geom, 0x1000);
      dGeomSetData(geom, other);
      dContact contact{};
      for (int step = 0; step < 3; step++)
      {
         // Contacts in consecutive steps count as one passing. The first round adds a droplet;
         // prePhysicsStep carries the record into the next step, so rounds two and three add none
         // and the count stays 1.
         EXPECT_FALSE(self->onPhysicsContact(&contact, geom, true));
         self->prePhysicsStep(OdeStepSeconds);
      }
      EXPECT_EQ(other->bloodDroplets, 1u) << "once per character walked through, not once per step";
      EXPECT_EQ(selfClient->mBloodyFootprints, 5);
      EXPECT_EQ(selfClient->mFootprintBloodSource, data);
      self->prePhysicsStep(OdeStepSeconds); // a step without it: the next contact bleeds again
      EXPECT_FALSE(self->onPhysicsContact(&contact, geom, true));
      EXPECT_EQ(other->bloodDroplets, 2u);
      dGeomDestroy(geom);
   }
   // A heavier character is not pushed awake; a lighter one's notification of it is not stored.
   TestPlayer* self = make();
   TestPlayer* big = playerTest::makeCharacter(heavy, {0, 5, 0});
   ASSERT_TRUE(self->setMoveDestination({0, 20, 0}, false, true));
   self->setContactNotification();
   dGeomID geom = dCreateBox(nullptr, 1, 1, 1);
   dGeomSetCategoryBits(geom, 0x800);
   dGeomSetData(geom, big);
   dContact contact{};
   EXPECT_TRUE(self->onPhysicsContact(&contact, geom, true));
   // Two opposite limits on priority. The other is woken unless its priority is lower, and its
   // contact is stored for notification unless its priority is higher. So self wakes big (priority
   // 5) but stores nothing, while big leaves self asleep but stores 0x800. Equal priority passes
   // both, as the rows above show.
   EXPECT_TRUE(big->isPhysicsWoken()) << "the heavier one is not less than this one";
   EXPECT_EQ(self->mPendingContactNotify, 0u) << "its priority is greater";
   // The other way round.
   ASSERT_TRUE(big->setMoveDestination({0, -20, 0}, false, true));
   // Big has to be moving as well, since an idle character stores no notification.
   big->setContactNotification();
   dGeomSetData(geom, self);
   EXPECT_TRUE(big->onPhysicsContact(&contact, geom, true));
   EXPECT_FALSE(self->isPhysicsWoken());
   EXPECT_EQ(big->mPendingContactNotify, 0x800u);
   dGeomDestroy(geom);
}

TEST_F(PlayerPhysicsTest, ADroppedCharacterLandsAndParks)
{
   Floor floor({0, 0, 0});
   // Three metres up and away from the floor's centre, so that a character put back at the origin
   // would be caught by the x check below.
   TestPlayer* player = make({-3, -3, 3});
   EXPECT_TRUE(player->isNotLanded());
   EXPECT_TRUE(player->isBodyAttached()) << "a new body is in the simulation";
   F32 seconds = 0;
   // The limit of three seconds makes a character that doesn't park fail the checks below instead
   // of hanging the test.
   while (!player->isBodyParked() && seconds < 3)
   {
      runWorldFrames(1);
      seconds += 0.032f;
   }
   EXPECT_TRUE(player->isBodyParked());
   EXPECT_FALSE(player->isNotLanded());
   EXPECT_FLOAT_EQ(player->getFallTime(), 0);
   EXPECT_NEAR(player->getPosition().z, 0, 0.05f) << "standing on the floor";
   EXPECT_NEAR(player->getPosition().x, -3, 0.01f);
   // Guards against a character that is snapped to the ground: a free fall of 3 m takes about 0.78
   // s under normal gravity.
   EXPECT_GT(seconds, 0.4f) << "it fell first";
   // Parked, it stays: no gravity, no steps.
   const Point3F parked = player->getPosition();
   // The comparison after these frames is exact. A body still in the simulation would show at
   // least some solver drift, which a tolerance would hide.
   runWorldFrames(20);
   EXPECT_EQ(player->getPosition(), parked);
}

TEST_F(PlayerPhysicsTest, AWalkOfTenMetresArrivesWithinItsETA)
{
   // The walk leads from y = -4 to y = 6, so a second floor is laid further along y to carry its
   // end.
   Floor near({0, 0, 0});
   Floor far({0, 10, 0});
   TestPlayer* hero = standing({-3, -4, 0});
   // Turns on the onAnimStateChange lines, which the whole-log comparisons below expect.
   hero->stateChangeCallback = true;
   testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   // Both ends are told to take part in ghosting and the scope object is set before ghosting is
   // activated. The ten frames after that give the ghost time to arrive at the client.
   pair.server->setSendsGhosts(true);
   pair.client->setReceivesGhosts(true);
   pair.server->setScopeObject(hero);
   pair.server->activateGhosting();
   runWorldFrames(10);
   Player* ghost = playerTest::ghostOf(pair.server, pair.client, hero);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(hero->getClientObject(), ghost) << "paired in the ghost's onAdd";
   EXPECT_STREQ(ghost->getStateName(), "Idle");

   clearCallLog();
   const Point3F destination{-3, 6, 0};
   ASSERT_TRUE(hero->setMoveDestination(destination, false, true));
   // The order matters to scripts: the state is already Move when they hear of the new
   // destination.
   EXPECT_EQ(callLog(), "onAnimStateChange Move|onDestinationChange");
   // No frame has run since the destination was set, so the client object has to follow its server
   // object at once and not with a later update.
   EXPECT_STREQ(ghost->getStateName(), "Move");
   EXPECT_EQ(ghost->getActionIndex(), PlayerData::RunAction);
   EXPECT_TRUE(hero->isBodyAttached());
   const F32 eta = hero->getETA();
   EXPECT_NEAR(eta, 2.0f, 0.02f) << "10 m at 5 m/s";

   F32 seconds = 0;
   F32 worstLag = 0;
   // The search also matches onReachDestinationEarly, which begins with the same letters. The loop
   // may therefore end on either, and the exact comparison after it tells them apart.
   while (callLog().find("onReachDestination") == std::string::npos && seconds < 5)
   {
      runWorldFrames(1);
      seconds += 0.032f;
      worstLag = std::max(worstLag, (ghost->getPosition() - hero->getPosition()).len());
      // The walk starts 10 m away, so a ghost further off than that has gone the wrong way; the
      // extra centimetre takes up rounding.
      EXPECT_LE(horizontalDistance(ghost->getPosition(), destination), 10.01f);
   }
   EXPECT_EQ(callLog(), "onAnimStateChange Move|onDestinationChange|onAnimStateChange Idle|onReachDestination");
   // Arrival can be noticed only at the end of a frame, so one frame of 0.032 s is allowed on top
   // of the estimate; the last term covers the rounding of the summed time.
   EXPECT_LE(seconds, eta + 0.032f + 1e-4f);
   EXPECT_LT(horizontalDistance(hero->getPosition(), destination), Player::ArriveDistance);
   // One step of 1/60 s at 5 m/s covers 0.083 m. A character just outside 0.3 therefore stops no
   // nearer than about 0.217, which lies between the two limits.
   EXPECT_GT(horizontalDistance(hero->getPosition(), destination), 0.2f) << "it stops on reaching 0.3";
   EXPECT_NEAR(hero->getPosition().z, 0, 0.05f);
   EXPECT_TRUE(hero->isBodyParked());
   EXPECT_NEAR(hero->getForwardVector().y, 1, 1e-4f) << "it faced the way it walked";
   EXPECT_EQ(worstLag, 0) << "the client object stands where its server object stands";
   EXPECT_STREQ(ghost->getStateName(), "Idle");
   EXPECT_EQ(ghost->getActionIndex(), PlayerData::RootAction);
}

// Each row makes a fresh standing character, brings it into a state, asks for a destination and
// compares the return value, the whole callback log, the state and whether the body joined the
// simulation.
TEST_F(PlayerPhysicsTest, DestinationsNearByAndRefusedMoves)
{
   Floor floor({0, 0, 0});
   struct Case
   {
      const char* what;
      // Counted from where the character has settled, not from the origin, because 0.29 and 0.3
      // lie too close to the limit to allow for any drift while landing.
      Point3F offset;
      bool force, stop;
      std::function<void(TestPlayer&)> setup;
      bool started;
      const char* log;
      S32 state;
   };
   auto none = [](TestPlayer&) {};
   // The limit belongs to the moving side: 0.3 starts a move, 0.29 counts as reached. An early
   // reach changes the state only when stop is asked for, so Talk survives in the second row.
   // Force overcomes a locked movement but not death.
   const Case cases[] = {
      {"0.29 away with stop: reached early, Idle", {0.29f, 0, 0}, false, true,
       [](TestPlayer& p) { p.setAnimState(Player::TalkState); }, false,
       "onAnimStateChange Idle|onReachDestinationEarly", Player::IdleState},
      {"0.29 away without stop: the state stays", {0, 0.29f, 0}, false, false,
       [](TestPlayer& p) { p.setAnimState(Player::TalkState); }, false, "onReachDestinationEarly", Player::TalkState},
      {"0.3 away starts a move", {0.3f, 0, 0}, false, true, none, true, "onAnimStateChange Move|onDestinationChange",
       Player::MoveState},
      {"height does not count", {0.1f, 0, 5}, false, true, none, false, "onReachDestinationEarly", Player::IdleState},
      {"locked", {3, 0, 0}, false, true, [](TestPlayer& p) { p.setMovementLocked(true); }, false, "",
       Player::IdleState},
      {"locked, forced", {3, 0, 0}, true, true, [](TestPlayer& p) { p.setMovementLocked(true); }, true,
       "onAnimStateChange Move|onDestinationChange", Player::MoveState},
      {"dead", {3, 0, 0}, true, true, [](TestPlayer& p) { p.getStats().hitPoints = 0; }, false, "",
       Player::IdleState},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      TestPlayer* player = standing({0, 0, 0});
      player->stateChangeCallback = true;
      // The setup runs before the log is cleared, since switching to Talk is itself a state change
      // that would otherwise appear in the expected text.
      c.setup(*player);
      clearCallLog();
      const Point3F position = player->getPosition();
      EXPECT_EQ(player->setMoveDestination(position + c.offset, c.force, c.stop), c.started);
      EXPECT_EQ(callLog(), c.log);
      EXPECT_EQ(player->getAnimState(), c.state);
      EXPECT_EQ(player->isBodyAttached(), c.started) << "an early reach leaves the body alone";
      player->deleteObject();
   }
   // A client object never moves.
   TestPlayer* ghost = new TestPlayer;
   // Given no server object and not registered, which is why it is freed with delete and not
   // deleteObject. Even a forced move is refused.
   ghost->makeGhostOf(nullptr);
   EXPECT_FALSE(ghost->setMoveDestination({5, 5, 0}, true, true));
   delete ghost;
}

TEST_F(PlayerPhysicsTest, StopFacingAndScriptTransformsEndMoves)
{
   Floor floor({0, 0, 0});
   TestPlayer* player = standing({0, 0, 0});
   player->assignName("Walker");
   // A yaw of a quarter turn means facing +x, so yaw is measured from +y towards +x. The walk goes
   // along +y, so the facing found on arrival can't be left over from walking.
   Con::evaluate("Walker.setDestinationYaw(1.5707963); Walker.setMoveDestination(\"0 4 0\", 1);");
   EXPECT_EQ(player->getAnimState(), Player::MoveState) << "the second argument has no effect";
   runWorldFrames(60);
   EXPECT_EQ(player->getAnimState(), Player::IdleState);
   EXPECT_NEAR(player->getForwardVector().x, 1, 1e-4f) << "the destination facing is turned to on arrival";
   EXPECT_NEAR(player->getTransform().getColumn3(1).x, 1, 1e-4f);

   // stop parks a moving character where it is.
   Con::evaluate("Walker.setMoveDestination(\"0 -4 0\");");
   // Five frames are 0.16 s, about 0.8 m of an almost 8 m way, so the character is certainly still
   // moving when stop is called.
   runWorldFrames(5);
   Con::evaluate("Walker.stop();");
   EXPECT_EQ(player->getAnimState(), Player::IdleState);
   EXPECT_TRUE(player->isBodyParked());
   const Point3F stopped = player->getPosition();
   runWorldFrames(5);
   EXPECT_NEAR((player->getPosition() - stopped).len(), 0, 1e-5f);

   // A script transform stops a move and stands the character upright.
   Con::evaluate("Walker.setMoveDestination(\"0 -4 0\");");
   // Position 2 2 0, then a rotation of 0.7 about x, which would tip the character over if taken
   // as given. The up column is compared exactly with (0, 0, 1).
   Con::evaluate("Walker.setTransform(\"2 2 0 1 0 0 0.7\");");
   EXPECT_EQ(player->getAnimState(), Player::IdleState);
   EXPECT_EQ(player->getTransform().getColumn3(2), (Point3F{0, 0, 1})) << "turned about x: upright anyway";
   EXPECT_NEAR(player->getPosition().x, 2, 1e-5f);

   // faceTarget turns at once, keeping the horizontal part.
   player->faceTarget(player->getPosition() + Point3F{-3, 0, 7});
   EXPECT_NEAR(player->getForwardVector().x, -1, 1e-5f);
   EXPECT_STREQ(Con::evaluate("return Walker.getFacing();"), "-1 0 0");
   // Axis 2 is up; 4 is not an axis and gives an empty text. The bar between them makes that
   // emptiness visible in the result.
   EXPECT_STREQ(Con::evaluate("return Walker.getBasisVector(2) @ \"|\" @ Walker.getBasisVector(4);"), "0 0 1|");
   // Worked out: forward (-1, 0, 0) crossed with up (0, 0, 1) is (0, 1, 0), so the right-hand
   // column points along +y.
   EXPECT_NEAR(player->getFacingMatrix().getColumn3(0).y, 1, 1e-5f) << "right = forward x up";
   // The vector has no horizontal part to normalise, so a fixed direction has to stand in. The
   // walk below goes along +x, so that ending up facing +y can come only from this fallback.
   player->setDestinationFacing({0, 0, 5});
   player->setMoveDestination(player->getPosition() + Point3F{1, 0, 0}, false, true);
   runWorldFrames(30);
   EXPECT_NEAR(player->getForwardVector().y, 1, 1e-5f) << "a facing without x and y is (0, 1, 0)";
}

TEST_F(PlayerPhysicsTest, CharactersPushAndBlockEachOther)
{
   CombatDirector::current = &director;
   Floor floor({0, 0, 0});
   PlayerData* light = playerTest::makeCharacterData("LightData");
   // Lower than the walker's priority, which by the contact filter's rule means it isn't woken and
   // stays parked.
   light->locomotionPriority = -1;
   struct Case
   {
      const char* what;
      PlayerData* standingData;
      bool pushed;
   };
   const Case cases[] = {
      {"equal priority: woken and pushed", data, true},
      {"lower priority: a wall", light, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      TestPlayer* walker = standing({-2, -2, 0});
      // Stands right on the walker's line from y = -2 to y = 3, so the walker can't pass without
      // touching it.
      TestPlayer* obstacle = playerTest::makeCharacter(c.standingData, {-2, 0, 0.05f});
      runWorldFrames(10);
      ASSERT_TRUE(obstacle->isBodyParked());
      const Point3F before = obstacle->getPosition();
      walker->setMoveDestination({-2, 3, 0}, false, true);
      // 40 frames are 1.28 s, while the 5 m would take one second at 5 m/s. A walker that met
      // nothing would have arrived by now.
      runWorldFrames(40);
      const F32 moved = (obstacle->getPosition() - before).len();
      if (c.pushed)
         EXPECT_GT(moved, 0.05f);
      else
      {
         EXPECT_LT(moved, 1e-4f);
         EXPECT_LT(walker->getPosition().y, before.y - 0.5f) << "the walker is held by the parked geom";
      }
      walker->deleteObject();
      obstacle->deleteObject();
   }
}

TEST_F(PlayerPhysicsTest, KnockBackHoldsAVelocityForAWhile)
{
   Floor floor({0, 0, 0});
   TestPlayer* player = standing({0, 0, 0});
   // 3 m/s for 0.5 s. After 10 frames (0.32 s) the velocity still holds; after 30 (0.96 s) it has
   // ended, leaving 3 x 0.5 = 1.5 m travelled and the body parked.
   player->setForcedVelocity({0, 3, 0}, 0.5f);
   EXPECT_TRUE(player->isBodyAttached());
   runWorldFrames(10);
   EXPECT_NEAR(player->getVelocity().y, 3, 0.2f);
   runWorldFrames(20);
   EXPECT_TRUE(player->isBodyParked()) << "after the time, nothing keeps it awake";
   EXPECT_NEAR(player->getPosition().y, 1.5f, 0.3f);
   EXPECT_EQ(player->getVelocity(), Point3F());
}

TEST_F(PlayerPhysicsTest, AFallOfTenSecondsIsRescued)
{
   TestPlayer* player = make({0, 0, 50});
   // There is no floor in this test, so the fall goes on until the rescue. The reset position lies
   // away from the origin to show that it is used, although the console line speaks of the origin.
   player->setFallResetPosition({5, 5, 3});
   console.clear();
   int count = 0;
   // 700 steps are about 11.7 s, enough to pass the ten seconds and still end if no rescue comes.
   while (!console.mentions("appears to have fallen off the world") && count < 700)
   {
      steps(1);
      count++;
   }
   // Ten seconds of steps, give or take the step in which the sum of
   // 1/60 s steps crosses 10 and the step that checks it.
   EXPECT_NEAR(count * OdeStepSeconds, 10.0f, 3 * OdeStepSeconds);
   EXPECT_TRUE(console.mentions("placing at the origin."));
   const Point3F body = bodyPosition(player);
   EXPECT_NEAR(body.x, 5, 1e-4f);
   EXPECT_NEAR(body.y, 5, 1e-4f);
   // The rescue height is added to the reset position and compared with the body's centre, so half
   // the capsule's height does not come into it.
   EXPECT_NEAR(body.z, 3 + Player::FallRescueHeight, 0.05f);
   EXPECT_FLOAT_EQ(player->getFallTime(), 0);
   EXPECT_EQ(player->getVelocity().len(), 0);
   // Without gravity nothing falls: no fall time, the body parks.
   TestPlayer* floating = make({20, 0, 50});
   floating->setGravityEnabled(false);
   steps(3);
   EXPECT_FLOAT_EQ(floating->getFallTime(), 0);
   EXPECT_TRUE(floating->isBodyParked());
}

TEST_F(PlayerPhysicsTest, ABadBodyLeavesPhysicsWhileOthersStep)
{
   Floor floor({0, 0, 0});
   TestPlayer* bad = standing({-3, -3, 0});
   TestPlayer* walker = standing({3, -3, 0});
   walker->assignName("StillWalking");
   bad->assignName("Broken");
   // Both are sent walking first, because a parked body takes no part in the steps and a bad
   // position in it would not be met there.
   ASSERT_TRUE(walker->setMoveDestination({3, 3, 0}, false, true));
   ASSERT_TRUE(bad->setMoveDestination({-3, 3, 0}, false, true));
   // Written straight into ODE, past the player's own setters. One coordinate that is not a number
   // is enough to make the body invalid.
   dBodySetPosition(bad->getPhysicsBody(), 0, std::nan(""), 0);
   const Point3F start = walker->getPosition();
   console.clear();
   // Five frames are 0.16 s, in which the other walker covers about 0.8 m, more than the half
   // metre asked for below.
   runWorldFrames(5);
   EXPECT_TRUE(console.mentions("[Body position] vector: [")) << console.joined();
   EXPECT_TRUE(console.mentions("] is invalid."));
   EXPECT_TRUE(console.mentions("Something terrible has happened to player: Broken, removing from physics simulation."));
   // Both pointers become null while the character itself lives on, so code that uses the body or
   // geom has to check for null.
   EXPECT_EQ(bad->getPhysicsBody(), nullptr);
   EXPECT_EQ(bad->getPhysicsGeom(), nullptr);
   EXPECT_GT(walker->getPosition().y, start.y + 0.5f) << "the others step on";
   // Without a body every physics operation does nothing.
   bad->attachBody();
   bad->parkBody(true);
   bad->setForcedVelocity({1, 0, 0}, 1);
   EXPECT_FALSE(bad->isBodyAttached());
   EXPECT_EQ(bad->getVelocity(), Point3F());
}

TEST_F(PlayerPhysicsTest, TheDeathPoseLaysTheCapsuleAlongTheBody)
{
   TestPlayer* hero = make({1, 2, 0});
   TestPlayer* client = playerTest::makeClientOf(hero);
   ASSERT_NE(client, nullptr);
   struct Case
   {
      const char* what;
      std::function<void()> pose;
      bool laid;
   };
   // The rows share one pair of characters and must run in this order: the upright check needs
   // them before the death state is set, and nothing brings them back to life. The death action is
   // ended on the client object, and the pose is then applied to the server's capsule.
   const Case cases[] = {
      {"standing: the axis is vertical, the capsule stays upright", [] {}, false},
      {"at the end of the death action", [&] {
          hero->setDeathState(true);
          client->checkAnimationDone(0.002f);
       },
       true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      hero->parkBody(false);
      // Taken after parking, so that only the row's pose and applyDeathPose lie between this
      // position and the one compared with it.
      const Point3F upright = geomPosition(hero);
      c.pose();
      hero->applyDeathPose();
      const dReal* rotation = dGeomGetRotation(hero->getPhysicsGeom());
      // ODE keeps rotations as three rows of four values, so 2, 6 and 10 form the third column:
      // the geom's own z axis in world space. A capsule lies along that axis, which makes this the
      // direction of the capsule.
      const Point3F axis{F32(rotation[2]), F32(rotation[6]), F32(rotation[10])};
      if (!c.laid)
      {
         EXPECT_NEAR(axis.z, 1, 1e-5f);
         // Exact, because an upright body must leave the geom untouched, not move it to nearly the
         // same place.
         EXPECT_EQ(geomPosition(hero), upright);
         continue;
      }
      // "death" lays the body on its back, along -y from the feet.
      const Point3F spine = hero->getJointPosition("spineBase_JNT");
      const Point3F neck = hero->getJointPosition("neck_JNT");
      EXPECT_NEAR(axis.y, -1, 1e-3f);
      EXPECT_NEAR(axis.z, 0, 1e-3f);
      // The laid capsule is centred on the spine joint, and its axis runs from there towards the
      // neck, which lies about 0.55 m further along -y.
      EXPECT_NEAR((geomPosition(hero) - spine).len(), 0, 1e-4f);
      EXPECT_NEAR(neck.y - spine.y, -0.55f, 0.01f);
   }
   // A shape without the spine and neck: the capsule keeps its rotation.
   gameTest::TestGameData* stage = stageData("PoseStage");
   PlayerData* plain = new PlayerData;
   plain->shapeName = stage->shapeName;
   char error[256] = "";
   ASSERT_TRUE(plain->assignId() && plain->registerObject() && plain->preload(true, error, sizeof(error)));
   TestPlayer* statue = playerTest::makeCharacter(plain, {5, 0, 0});
   statue->applyDeathPose();
   const dReal* rotation = dGeomGetRotation(statue->getPhysicsGeom());
   EXPECT_NEAR(rotation[10], 1, 1e-5);
   // A missing joint gives the zero point, which looks like a real position. The pose code
   // therefore can't rely on the returned point to tell that a joint is absent.
   EXPECT_EQ(statue->getJointPosition("neck_JNT"), Point3F());
}

TEST_F(PlayerPhysicsTest, TheClientBoxFollowsLifeAndTheCapsuleTheRoot)
{
   TestPlayer* hero = make({0, 0, 0});
   TestPlayer* client = playerTest::makeClientOf(hero);
   ASSERT_NE(client, nullptr);
   hero->parkBody(false);
   hero->setPosition({4, 1, 0});
   hero->parkBody(false);
   client->interpolateTick(0);
   // Called on the client object, yet it moves the server object's capsule: the check below reads
   // the hero's geom. The client is interpolated after the move, so that it stands at the new
   // place.
   client->updateClientPhysicsBox();
   EXPECT_NEAR(horizontalDistance(geomPosition(hero), {4, 1, 0}), 0, 1e-4f) << "the root node of the idle pose";
   EXPECT_NEAR(geomPosition(hero).z, hero->getCapsuleHeight() / 2, 1e-4f);

   // The client reads its server object's hit points, since no update is sent between this line
   // and the next. The hero's own box keeps its living size and serves as the measure.
   hero->getStats().hitPoints = 0;
   client->updateClientPhysicsBox();
   const Box3F& box = client->getObjBox();
   const Box3F& alive = hero->getObjBox();
   EXPECT_FLOAT_EQ(box.min.x, alive.min.x - 1);
   EXPECT_FLOAT_EQ(box.max.x, alive.max.x + 1);
   // The box grows by far the most towards -y, the way the death action lays the body, so that a
   // fallen character stays inside its box.
   EXPECT_FLOAT_EQ(box.min.y, alive.min.y - 10);
   EXPECT_FLOAT_EQ(box.max.y, alive.max.y);
   EXPECT_FLOAT_EQ(box.max.z, alive.max.z);
}

TEST_F(PlayerPhysicsTest, PhysicsCategoriesFollowLife)
{
   TestPlayer* player = make();
   // The categories are worked out in the tick, so each change of life in this test is followed by
   // one before anything is read.
   player->processTick(nullptr);
   const U32 living = player->getCategoryBits();
   EXPECT_TRUE(living & Player::LivingCategories);
   EXPECT_EQ(U32(dGeomGetCategoryBits(player->getPhysicsGeom())), living);
   struct Case
   {
      S32 hitPoints;
      bool lowPriority;
      U32 set, clear;
   };
   // WalkThrough is part of the bits cleared at death and is then set again, so it is masked out
   // of the clear column: 0x31C00 without 0x1000 leaves 0x30C00 that must be gone. Dead and living
   // rows alternate, so that each one is a real change.
   const Case cases[] = {
      // The dead are walked through: 0x31C00 go, 0x1000 comes (back).
      {0, false, Player::WalkThroughCategory, Player::DeadClearedCategories & ~Player::WalkThroughCategory},
      // Back to life: 0x1000 goes, 0x10800 (0x20800 for low-priority contexts) comes.
      {5, false, Player::LivingCategory, Player::WalkThroughCategory},
      {0, true, Player::WalkThroughCategory, Player::DeadClearedCategories & ~Player::WalkThroughCategory},
      {5, true, Player::LowPriorityLivingCategory, Player::WalkThroughCategory},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.hitPoints);
      // Set before the tick, as the choice between the two living categories is made when the
      // character comes back to life.
      data->lowPriorityContext = c.lowPriority;
      player->getStats().hitPoints = c.hitPoints;
      player->processTick(nullptr);
      EXPECT_EQ(player->getCategoryBits() & c.set, c.set);
      EXPECT_EQ(player->getCategoryBits() & c.clear, 0u);
      EXPECT_EQ(U32(dGeomGetCategoryBits(player->getPhysicsGeom())), player->getCategoryBits()) << "the capsule follows";
   }
}
