// The attack approach moves on a real character: the recorded positions,
// the slide's ticks and callbacks, the walk's arrival, the guards, and the
// packet record with its refusals.
#include <cmath>

#include "core/bitStream.h"
#include "game/combat/attack.h"
#include "game/playerAttackMove.h"
#include "playerTestSupport.h"
#include "sim/simBase.h"

namespace
{
using playerTest::runWorldFrames;
using playerTest::TestPlayer;
using shapeBaseTest::callLog;
using shapeBaseTest::clearCallLog;

// Puts the approach moves of an attack on a real player and follows them from begin, through
// arrival at the target, to beginReturn and home again. The plain move is checked for its recorded
// numbers, the slide is stepped by hand with update, and the walk is mostly driven by world
// frames. Arrivals are seen through script callbacks that write to a shared call log, so the log
// is cleared wherever earlier entries would confuse a check. Those callbacks need the hero to have
// a current attack, which the fixture supplies.
class AttackMoveTest : public playerTest::PlayerTest
{
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      Con::evaluate("function HeroData::onAttackComplete(%this, %who) { logCall(\"onAttackComplete\"); }"
                    "function Attack::onAnticipateStart(%this, %who) { logCall(\"onAnticipateStart\"); }");
      hero = make({0, 0, 0});
      ASSERT_NE(hero, nullptr);
      attack = new Attack;
      ASSERT_TRUE(attack->registerObject());
      hero->setCurrentAttack(attack);
      // Last in the set-up, so that nothing logged while the hero and the attack were made reaches
      // a test.
      clearCallLog();
   }
   void TearDown() override
   {
      // The hero lets go of the attack before it is deleted. The null checks matter because
      // TearDown also runs when an assertion has stopped SetUp halfway.
      if (hero)
         hero->setCurrentAttack(nullptr);
      if (attack)
         attack->deleteObject();
      PlayerTest::TearDown();
   }

   TestPlayer* hero = nullptr;
   Attack* attack = nullptr;
};

TEST_F(AttackMoveTest, TheRecordHoldsHomeAttackPositionAndVelocity)
{
   struct Case
   {
      F32 duration;
      F32 distance;
      Point3F end;
      Point3F velocity;
   };
   // The target is 4 away and the move stops "distance" short of it, so distance 1 ends at y = 3.
   // Over 500 ms that is a velocity of 3 / 0.5 = 6; a duration of 0 gives the whole offset of 3
   // undivided. Distance 0 means staying at home.
   for (const Case& c : std::vector<Case>{{500, 1, {0, 3, 0}, {0, 6, 0}},
                                          {0, 1, {0, 3, 0}, {0, 3, 0}},
                                          {500, 0, {0, 0, 0}, {0, 0, 0}}})
   {
      PlayerAttackMove move;
      move.setOwner(hero);
      move.begin(c.duration, c.distance, true, {0, 4, 0});
      ASSERT_TRUE(move.isActive());
      EXPECT_LT((move.getEnd() - c.end).len(), 1e-4f) << c.duration << " " << c.distance;
      EXPECT_LT((move.getVelocity() - c.velocity).len(), 1e-3f) << c.duration << " " << c.distance;
      move.begin(100, 2, true, {9, 9, 0});
      EXPECT_LT((move.getEnd() - c.end).len(), 1e-4f) << "a second begin before coming home changes nothing";
      move.beginReturn(250);
      // Returning from y = 3 in 250 ms takes a velocity of -12, which is the end position times 4
      // with its sign turned.
      EXPECT_LT((move.getVelocity() + c.end * 4.0f).len(), 1e-3f) << "back home in a quarter second";
   }
   PlayerAttackMove idle;
   idle.setOwner(hero);
   idle.beginReturn(100);
   EXPECT_FALSE(idle.isActive()) << "no return before a begin";
   PlayerAttackMove onTarget;
   onTarget.setOwner(hero);
   // Owner and target coincide, so there is no direction to step back along; the end has to stay a
   // usable position.
   onTarget.begin(100, 1, true, hero->getPosition());
   EXPECT_LT((onTarget.getEnd() - hero->getPosition()).len(), 1e-4f) << "an owner on its target strikes from there";
}

TEST_F(AttackMoveTest, ASlideOf320MsArrivesOnTheTenthTickAndWaitsThere)
{
   PlayerAttackSlide slide;
   slide.setOwner(hero);
   // A tick is 32 ms, so 320 ms take ten of them, and the slide ends at y = 4, one short of the
   // target. Ticks 11 and 12 show that it holds there and that the callback is not repeated.
   slide.begin(320, 1, true, {0, 5, 0});
   for (int tick = 1; tick <= 12; tick++)
   {
      slide.update();
      const bool arrived = tick >= 10;
      EXPECT_EQ(callLog(), arrived ? "onAnticipateStart" : "") << "tick " << tick;
      // Compared with the flag both ways, so arriving a tick early fails just as arriving late
      // does.
      EXPECT_EQ((hero->getPosition() - Point3F{0, 4, 0}).len() < 1e-3f, arrived) << "tick " << tick;
   }
   clearCallLog();
   // 64 ms are two ticks: the first is silent, the second brings the hero home and ends the move.
   slide.beginReturn(64);
   slide.update();
   EXPECT_EQ(callLog(), "");
   slide.update();
   EXPECT_EQ(callLog(), "onAttackComplete");
   EXPECT_FALSE(slide.isActive());
   EXPECT_LT(hero->getPosition().len(), 1e-3f);

   hero->setCurrentAttack(nullptr);
   clearCallLog();
   slide.begin(0, 1, true, {0, 5, 0});
   slide.update();
   EXPECT_EQ(callLog(), "") << "without a current attack no one hears the arrival";
}

TEST_F(AttackMoveTest, TheWalkMovesTheCharacterAndHearsItsArrival)
{
   PlayerAttackWalk* walk = hero->getAttackWalk();
   ASSERT_NE(walk, nullptr);
   // With no way to go the walk counts as arrived on the next frame, so the callback comes without
   // any movement.
   walk->begin(1000, 0, true, {3, 0, 0});
   EXPECT_FALSE(hero->isInMoveState()) << "distance 0: no destination";
   // Searches the log instead of comparing all of it, so other calls logged during a world frame
   // do not matter.
   auto heard = [](const char* name) { return callLog().find(name) != std::string::npos; };
   runWorldFrames(1);
   EXPECT_TRUE(heard("onAnticipateStart")) << callLog();
   walk->beginReturn(1000);
   runWorldFrames(1);
   EXPECT_TRUE(heard("onAttackComplete")) << callLog();
   EXPECT_FALSE(walk->isActive());

   walk->begin(1000, 1, true, {0, 4, 0});
   EXPECT_TRUE(hero->isInMoveState());
   EXPECT_LT((hero->getMoveDestination() - Point3F{0, 3, 0}).len(), 0.02f) << "a step short of the target";
   // Removes the arrival heard in the first half, which would otherwise be found again below.
   clearCallLog();
   walk->update();
   EXPECT_FALSE(heard("onAnticipateStart")) << "not there yet";
}

TEST_F(AttackMoveTest, ThePacketRecordRoundTripsAndRefusesWhatIsNotFinite)
{
   PlayerAttackSlide slide;
   slide.setOwner(hero);
   slide.begin(320, 1, true, {0, 5, 0});
   // One tick is played before writing, so the record is taken in mid-slide: 320 - 32 leaves 288
   // ms.
   slide.update();
   U8 buffer[128];
   BitStream out(buffer, sizeof(buffer));
   slide.writePacket(&out);
   PlayerAttackSlide copy;
   BitStream in(buffer, sizeof(buffer));
   ASSERT_TRUE(copy.readPacket(&in));
   EXPECT_EQ(copy.getDuration(), 320.0f);
   EXPECT_EQ(copy.getRemaining(), 288.0f);
   // The times come back exactly, while the end position and rotation are only held to about a
   // hundredth.
   EXPECT_LT((copy.getEnd() - slide.getEnd()).len(), 0.011f);
   EXPECT_NEAR(copy.getEndRotation().z, slide.getEndRotation().z, 0.011f);

   U8 bad[128] = {};
   const F32 nan = std::nanf("");
   BitStream poisoned(bad, sizeof(bad));
   // The NaN goes where the record's first number is read. The refusal must also leave the
   // duration at 0, so nothing of a bad record is kept.
   poisoned.write(nan);
   PlayerAttackSlide refused;
   BitStream read(bad, sizeof(bad));
   EXPECT_FALSE(refused.readPacket(&read));
   EXPECT_EQ(refused.getDuration(), 0.0f);
   // Two bytes of the good record are too few even for its first number, so the read has to fail
   // by running out of data.
   BitStream cut(buffer, 2);
   EXPECT_FALSE(refused.readPacket(&cut));
}
} // namespace
