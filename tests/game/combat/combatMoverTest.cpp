// The combat movers on the physics world, headless: the common start, the
// teleport's ground snap, the walk, and the jump's ticks (its 31st tick's
// remainder, the scale ramp, the arc's middle, the post-jump animation, a
// jump of no time), and the movers' ghost records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/combat/combatMover.h"
#include "stagingTestSupport.h"

using namespace stagingTest;
using playerTest::TestPlayer;

namespace
{
// Replaces the script callback that a jump makes at its end with one that counts its calls and
// returns $postJump. The default of 0 lets the mover finish at once; a test sets "true" to have it
// wait for an animation.
class CombatMoverTest : public StagingTest
{
protected:
   void SetUp() override
   {
      StagingTest::SetUp();
      eval("$postJump = 0; $postJumps = 0;"
           "function HeroData::startPostJumpAnimation(%data, %id) { $postJumps++; return $postJump; }");
   }
   /// count ticks of the mover.
   static void tick(CombatMover& mover, int count)
   {
      // Ticks the mover alone, without running the character or the physics world, so elapsed time
      // is exactly count x 32 ms.
      for (int i = 0; i < count; i++)
         mover.processTick();
   }
   static int postJumps() { return std::stoi(eval("return $postJumps;")); }
};

// Both a player and a marker are needed: with either missing, start leaves the mover idle and the
// character untouched. Type 7 names no mover, and create falls back to a teleport for it.
TEST_F(CombatMoverTest, AMoverWithoutPlayerOrMarkerDoesNothing)
{
   TestPlayer* character = hero("Mover", {0, -5, 0});
   Marker* target = marker({3, 3, 0}, 0.5f);
   for (S32 type : {S32(JumpMovement), S32(TeleportMovement), S32(WalkMovement), 7})
   {
      // The caller owns what create returns.
      std::unique_ptr<CombatMover> mover(CombatMover::create(type));
      EXPECT_EQ(mover->getType(), type == 7 ? TeleportMovement : type);
      mover->start(nullptr, target, 1.0f);
      mover->start(character, nullptr, 1.0f);
      EXPECT_FALSE(mover->isMoving()) << type;
      EXPECT_EQ(mover->getPlayer(), nullptr) << type;
      EXPECT_EQ(character->getPosition(), (Point3F{0, -5, 0})) << type;
      EXPECT_EQ(character->getAnimState(), Player::IdleState) << type;
   }
}

// The whole move happens inside start, which is why the position can be checked without a tick and
// isMoving is false at once. The marker's protection flags are carried over to the character's
// stats.
TEST_F(CombatMoverTest, ATeleportLandsOnTheFloorUnderTheMarkerWithItsProtections)
{
   TestPlayer* character = hero("Mover", {0, -5, 0});
   Marker* target = marker({3, 3, 2}, 0.5f);
   target->mMeleeAttackProtected = true;
   CombatTeleportMover mover;
   mover.start(character, target, 1.0f);
   EXPECT_NEAR(character->getPosition().z, 0, 1e-3f) << "2 above the floor, snapped down";
   EXPECT_NEAR(character->getPosition().x, 3, 1e-4f);
   EXPECT_NEAR(character->getPosition().y, 3, 1e-4f);
   EXPECT_NEAR(character->getZRotation(), 0.5f, 1e-4f);
   EXPECT_EQ(character->getAnimState(), Player::CombatAnticipateState);
   EXPECT_EQ(character->getReturnMarker(), target);
   EXPECT_TRUE(character->getStats().meleeAttackProtected);
   EXPECT_FALSE(character->getStats().rangedAttackProtected);
   EXPECT_FALSE(mover.isMoving()) << "never moving: gone on the next tick";
   // No ground within reach: the marker's own point.
   Marker* high = marker({3, 3, 9}, 0);
   // The same mover is started again; from 9 up no ground is found, and the marker's height is
   // kept.
   mover.start(character, high, 1.0f);
   EXPECT_NEAR(character->getPosition().z, 9, 1e-4f);
}

// The way from y = -5 to y = 3 takes 8 / 5 = 1.6 s, or 50 steps of 32 ms, half the limit of 100.
// The loop's own bound of 200 keeps a walk that never arrives from hanging the test.
TEST_F(CombatMoverTest, AWalkMovesWhileTheCharacterIsInMove)
{
   TestPlayer* character = hero("Mover", {0, -5, 0});
   Marker* target = marker({0, 3, 0}, 1.5707964f);
   CombatWalkMover mover;
   mover.start(character, target, 1.0f);
   EXPECT_TRUE(mover.isMoving());
   int ticks = 0;
   for (; ticks < 200 && mover.isMoving(); ticks++)
      frames(1);
   EXPECT_FALSE(mover.isMoving());
   EXPECT_LT(ticks, 100) << "8 m at 5 m/s";
   // Distance is measured on the ground plane; arriving means within ArriveDistance, not on the
   // exact point.
   EXPECT_LT(std::hypot(character->getPosition().x, character->getPosition().y - 3), Player::ArriveDistance);
   // The marker's heading is a quarter turn, which points the forward vector along x.
   EXPECT_NEAR(character->getForwardVector().x, 1, 1e-3f) << "facing the marker's heading";
   mover.reset();
   EXPECT_FALSE(mover.isMoving()) << "without a character";
}

// A tick takes 0.032 s off the time, so 1 s needs 32 ticks: after 31 ticks 0.992 s are gone and
// about 0.008 is left. A time of 0 or less is used up by the first tick. Whatever the start scale,
// the jump ends at scale 1, on the marker and with gravity back on.
TEST_F(CombatMoverTest, JumpTicks)
{
   struct Row
   {
      F32 scale;
      F32 jumpTime;
      S32 ticks;
      const char* what;
   };
   const Row rows[] = {
      {1.0f, 1.0f, 32, "a full-size jump of 1 s"},
      {0.5f, 1.0f, 32, "a small one"},
      {1.0f, 0.0f, 1, "a jump of no time"},
      {1.0f, -2.0f, 1, "a jump of negative time"},
   };
   for (const Row& row : rows)
   {
      TestPlayer* character = hero(nullptr, {0, 0, 0});
      character->setScale({row.scale, row.scale, row.scale});
      Marker* target = marker({0, 8, 0}, 0.25f);
      CombatJumpMover mover;
      // The counter is a script global and would otherwise carry over from the row before.
      eval("$postJumps = 0;");
      mover.start(character, target, row.jumpTime);
      EXPECT_TRUE(mover.isMoving()) << row.what;
      EXPECT_EQ(mover.isScaling(), row.scale < 1) << row.what;
      EXPECT_FALSE(character->isGravityEnabled()) << row.what;
      ASSERT_EQ(mover.getPath().size(), 3) << row.what;
      // For the jumps of no time this runs zero ticks.
      tick(mover, row.ticks - 1);
      if (row.ticks == 32)
      {
         EXPECT_NEAR(mover.getRemaining(), 0.0079998f, 1e-6f) << row.what << ": the 31st tick's remainder";
         EXPECT_EQ(postJumps(), 0) << row.what;
      }
      tick(mover, 1);
      // The last tick overshoots by about 0.024 s, and the remainder is held at exactly 0 instead
      // of going negative.
      EXPECT_EQ(mover.getRemaining(), 0) << row.what;
      EXPECT_EQ(postJumps(), 1) << row.what << ": the last tick calls startPostJumpAnimation";
      EXPECT_FALSE(mover.isMoving()) << row.what;
      EXPECT_TRUE(character->isGravityEnabled()) << row.what << ": physics back";
      EXPECT_NEAR(character->getPosition().y, 8, 1e-3f) << row.what << ": at the marker";
      EXPECT_NEAR(character->getPosition().z, 0, 1e-3f) << row.what << ": on the ground";
      EXPECT_EQ(character->getScale(), (Point3F{1, 1, 1})) << row.what;
      EXPECT_NEAR(character->getZRotation(), 0.25f, 1e-3f) << row.what;
      character->deleteObject();
   }
}

TEST_F(CombatMoverTest, ASmallJumperGrowsAlongTheArcAndAFullSizeOneWaitsAtTheMarker)
{
   TestPlayer* small = hero("Small", {0, 0, 0});
   small->setScale({0.5f, 0.5f, 0.5f});
   Marker* target = marker({0, 8, 0}, 0);
   CombatJumpMover arc;
   // 1.024 s is exactly 32 ticks, so 16 ticks are half the jump: scale halfway from 0.5 to 1, y
   // halfway to 8.
   arc.start(small, target, 1.024f);
   tick(arc, 16);
   EXPECT_NEAR(arc.getRemaining(), 0.512f, 1e-5f);
   for (U32 axis = 0; axis < 3; axis++)
      EXPECT_NEAR(small->getScale()[axis], 0.75f, 1e-4f) << "halfway";
   EXPECT_NEAR(small->getPosition().y, 4, 1e-3f);
   // ArcHeight is a fraction of the distance jumped, here 8.
   EXPECT_NEAR(small->getPosition().z, CombatJumpMover::ArcHeight * 8, 1e-3f) << "the arc's middle";
   tick(arc, 4);
   EXPECT_LT(small->getPosition().y, 8) << "still on the way";

   TestPlayer* full = hero("Full", {0, 0, 0});
   Marker* other = marker({5, 5, 1.5f}, 0);
   CombatJumpMover wait;
   // A character already at full size has nothing to grow, so it does not travel the arc. It is
   // put at the marker, snapped from 1.5 down to the floor, and just waits out the time.
   wait.start(full, other, 1.0f);
   tick(wait, 1);
   EXPECT_NEAR(full->getPosition().x, 5, 1e-4f) << "at the snapped marker from the first tick";
   EXPECT_NEAR(full->getPosition().z, 0, 1e-3f);
   tick(wait, 20);
   EXPECT_TRUE(wait.isMoving()) << "waiting out the jump time";
}

TEST_F(CombatMoverTest, APostJumpAnimationHoldsTheMoverUntilTheStateChanges)
{
   eval("$postJump = \"true\";");
   TestPlayer* character = hero("Mover", {0, 0, 0});
   Marker* target = marker({0, 4, 0}, 0);
   CombatJumpMover mover;
   mover.start(character, target, 0.064f);
   // 0.064 s is two ticks, so the time is up here and the animation has begun.
   tick(mover, 2);
   EXPECT_EQ(mover.getRemaining(), 0);
   EXPECT_TRUE(mover.isPostJumpRunning());
   tick(mover, 3);
   EXPECT_TRUE(mover.isMoving()) << "the state has not changed";
   // The mover waits for a change of animation state, so any other state than the one it saw lets
   // it go on the next tick.
   character->setAnimState(Player::IdleState);
   tick(mover, 1);
   EXPECT_FALSE(mover.isMoving());

   // A character deleted mid-jump: the time runs out without a call.
   eval("$postJumps = 0;");
   TestPlayer* gone = hero("Gone", {0, 0, 0});
   CombatJumpMover orphan;
   orphan.start(gone, target, 0.064f);
   // $postJump is still "true", so a call made for the deleted character would show in the count
   // and could hold the mover.
   gone->deleteObject();
   tick(orphan, 3);
   EXPECT_FALSE(orphan.isMoving());
   EXPECT_EQ(postJumps(), 0);
}
} // namespace
