// The follow AI on the physics world, headless: the state machines of the
// behaviours and navigators at their edges (no player character, a party
// of one, every probe blocked, a leader reset before its first query, a
// goal too near to walk to, the held button), and followers that keep
// their places behind a leader walking 20 m, with and without a box on
// their way, or on their own sides of one walking off 7 m whatever the
// draws.
#include <gtest/gtest.h>

#include <cmath>

#include "game/aiNavigator.h"
#include "gui/core/guiCanvas.h"
#include "math/mRandom.h"
#include "platform/platform.h"
#include "stagingTestSupport.h"

using namespace stagingTest;
using playerTest::TestPlayer;

namespace
{
/// A canvas whose left button a test holds.
class HeldCanvas : public GuiCanvas
{
public:
   bool isMouseButtonDown() override { return held; }
   bool held = false;
};

class AINavigatorTest : public StagingTest
{
protected:
   void SetUp() override
   {
      StagingTest::SetUp();
      setCurrentCanvas(&canvas);
   }
   void TearDown() override
   {
      setCurrentCanvas(nullptr);
      Player::smPlayerCharacter = nullptr;
      StagingTest::TearDown();
   }

   /// The leader (the player character) and its party with the director current.
   TestPlayer* leaderAt(const Point3F& position)
   {
      TestPlayer* leader = hero("Leader", position);
      leader->setAsPC();
      party = makeParty("Friends");
      party->addMember(leader);
      director.setParties(party, makeParty("Foes"));
      CombatDirector::current = &director;
      return leader;
   }
   /// A comrade in the party at position with follow angle.
   TestPlayer* comradeAt(const char* name, const Point3F& position, F32 angle)
   {
      TestPlayer* comrade = hero(name, position);
      comrade->setAsComrade();
      comrade->getNavigator()->setFollowAngle(angle);
      party->addMember(comrade);
      return comrade;
   }
   static F32 flat(const Point3F& a, const Point3F& b) { return std::hypot(a.x - b.x, a.y - b.y); }

   HeldCanvas canvas;
   Party* party = nullptr;
};

TEST_F(AINavigatorTest, AngleFollowAtItsEdges)
{
   TestPlayer* follower = hero("Follower", {-3, 0, 0});
   AIAngleFollowBehaviour follow;
   follow.setFollowAngle(0.5f);

   // No player character: the follower stays and is not following.
   EXPECT_EQ(follow.getNextDestination(follower), follower->getPosition());
   EXPECT_FALSE(follow.isFollowing());

   // A leader within the trigger distance leaves it where it is.
   TestPlayer* leader = leaderAt({-3, 3, 0});
   EXPECT_EQ(follow.getNextDestination(follower), follower->getPosition());
   EXPECT_FALSE(follow.hasTarget());

   // Beyond it but standing: new values drawn on every query, no target yet.
   leader->setTransform(facing({-3, 9, 0}, 0));
   follow.getNextDestination(follower);
   const F32 firstTrigger = follow.getTriggerDistanceSq();
   follow.getNextDestination(follower);
   EXPECT_NE(follow.getTriggerDistanceSq(), firstTrigger) << "redrawn while the leader stands";
   EXPECT_EQ(follow.getNextDestination(follower), follower->getPosition());
   EXPECT_GE(follow.getAngle(), 0.5f - AIAngleFollowBehaviour::AngleJitter);
   EXPECT_LE(follow.getAngle(), 0.5f + AIAngleFollowBehaviour::AngleJitter);
   EXPECT_GE(follow.getDistance(), 2.5f);
   EXPECT_LE(follow.getDistance(), 3.5f);

   // Moving, in a party of one: the place lies along (1, 0, 0) turned by the angle.
   ASSERT_TRUE(leader->setMoveDestination({-3, 15, 0}, false, true));
   const Point3F place = follow.getNextDestination(follower);
   const F32 a = follow.getAngle();
   const Point3F want = leader->getPosition() + Point3F{std::cos(a), -std::sin(a), 0} * follow.getDistance();
   EXPECT_NEAR(place.x, want.x, 1e-4f);
   EXPECT_NEAR(place.y, want.y, 1e-4f);
   EXPECT_TRUE(follow.isFollowing());
   EXPECT_EQ(follow.getNextStateId(), AIFollowBehaviour::AngleFollowState);

   // The leader stops: a follower with a target keeps its move destination.
   follower->setMoveDestination(place, false, true);
   leader->stopMoving();
   EXPECT_EQ(follow.getNextDestination(follower), follower->getMoveDestination());
   follow.onReachDestination(follower);
   EXPECT_FALSE(follow.isFollowing());
}

TEST_F(AINavigatorTest, AnObstacleOnThePlaceStopsTheFollowerShort)
{
   // A box standing on the follower's place.
   makeGround({{{1, 1, 1}, {3, 0, 1}}});
   TestPlayer* leader = leaderAt({0, 0, 0});
   AIAngleFollowBehaviour follow;
   TestPlayer* follower = hero("Follower", {6.5f, 0, 0});
   ASSERT_TRUE(leader->setMoveDestination({0, -15, 0}, false, true));
   follow.setFollowAngle(0);
   follow.drawValues();
   const Point3F stop = follow.getNextDestination(follower);
   EXPECT_EQ(follow.getNextStateId(), AIFollowBehaviour::AngleFollowState);
   EXPECT_GT(stop.x, 4.0f) << "short of the box's face at x = 4";
   EXPECT_LT(stop.x, 6.5f);
   EXPECT_NEAR(stop.z, 0.5f, 1e-3f) << "on the ray's height plane";

   // Right against the box there is no room: the follower stays.
   follower->setTransform(facing({4.5f, 0, 0}, 0));
   EXPECT_EQ(follow.getNextDestination(follower), follower->getPosition());
}

TEST_F(AINavigatorTest, AvoidanceProbesOnceAndFallsBack)
{
   // A wall 10 long across the way at y = 5 (no probe gets round it) and a short one at y = -5.
   makeGround({{{6, 0.2f, 1}, {0, 5, 1}}, {{1, 0.2f, 1}, {0, -5, 1}}});
   TestPlayer* walker = hero("Walker", {0, 0, 0});
   struct Row
   {
      Point3F goal;
      bool detoured;
      S32 nextState;
   };
   const Row rows[] = {
      {{0, 10, 0}, false, AIFollowBehaviour::AngleFollowState},  // every probe blocked: the goal, fallback at once
      {{0, -10, 0}, true, AIFollowBehaviour::AvoidanceState},    // round the short wall
      {{10, 0, 0}, false, AIFollowBehaviour::AngleFollowState},  // a clear way: the goal
   };
   for (const Row& row : rows)
   {
      AIFollowerAvoidanceFollowBehaviour avoid;
      avoid.activate(&row.goal);
      const Point3F point = avoid.getNextDestination(walker);
      EXPECT_EQ(avoid.getNextStateId(), row.nextState) << row.goal.y;
      EXPECT_EQ(point == row.goal, !row.detoured) << row.goal.y;
      if (row.detoured)
      {
         EXPECT_NEAR(std::fabs(point.x), 2, 1e-3f) << "the second probe on a side clears a wall of half length 1";
         EXPECT_EQ(avoid.getNextDestination(walker), point) << "the detour is kept";
         Platform::advanceTime(AIAvoidanceFollowBehaviour::DetourTimeoutMs + 1);
         EXPECT_EQ(avoid.getNextDestination(walker), point);
         EXPECT_EQ(avoid.getNextStateId(), AIFollowBehaviour::AngleFollowState) << "given up after 2 s";
      }
   }
   // No goal: nothing changes.
   AIFollowerAvoidanceFollowBehaviour idle;
   idle.activate(nullptr);
   EXPECT_FALSE(idle.isDetourFound());
}

TEST_F(AINavigatorTest, TheLeadersCycleOfMouseActions)
{
   TestPlayer* leader = leaderAt({0, 0, 0});
   AILeaderNavigator* navigator = dynamic_cast<AILeaderNavigator*>(leader->getNavigator());
   ASSERT_NE(navigator, nullptr);

   // Reset with a point before the first query: the first query takes the position.
   const Point3F elsewhere{8, 8, 0};
   navigator->reset(&elsewhere);
   EXPECT_EQ(navigator->getNextDestination(leader), leader->getPosition());
   EXPECT_TRUE(navigator->getMouseUp().hasGoal());
   EXPECT_TRUE(navigator->shouldMove());

   // A goal less than sqrt(0.55) away is not worth a move.
   const Point3F near{0.7f, 0.2f, 0};
   navigator->reset(&near);
   EXPECT_EQ(navigator->getNextDestination(leader), near);
   EXPECT_FALSE(navigator->shouldMove());
   const Point3F far{0.75f, 0.0f, 0};
   navigator->reset(&far);
   navigator->getNextDestination(leader);
   EXPECT_TRUE(navigator->shouldMove()) << "0.5625 is far enough";

   // The button held: mouse-down reports the destination set elsewhere, in the same query.
   canvas.held = true;
   ASSERT_TRUE(leader->setMoveDestination({0, 6, 0}, false, true));
   EXPECT_EQ(navigator->getNextDestination(leader), (Point3F{0, 6, 0}));
   EXPECT_EQ(navigator->getCurrent(), &navigator->getMouseDown());
   // Released: mouse-up takes that destination as its goal.
   canvas.held = false;
   EXPECT_EQ(navigator->getNextDestination(leader), (Point3F{0, 6, 0}));
   EXPECT_EQ(navigator->getCurrent(), &navigator->getMouseUp());
   EXPECT_EQ(navigator->getMouseUp().getGoal(), (Point3F{0, 6, 0}));
}

// Reset without a goal (the keys set the navigator aside, a click brings it
// back) and the button already held: the release still leaves its goal.
TEST_F(AINavigatorTest, AClickRightAfterAResetWalksToItsPoint)
{
   TestPlayer* leader = leaderAt({0, 0, 0});
   AILeaderNavigator* navigator = dynamic_cast<AILeaderNavigator*>(leader->getNavigator());
   ASSERT_NE(navigator, nullptr);
   navigator->reset(nullptr);
   canvas.held = true;
   ASSERT_TRUE(leader->setMoveDestination({0, 6, 0}, false, true));
   EXPECT_EQ(navigator->getNextDestination(leader), (Point3F{0, 6, 0}));
   canvas.held = false;
   EXPECT_EQ(navigator->getNextDestination(leader), (Point3F{0, 6, 0}));
   EXPECT_EQ(navigator->getCurrent(), &navigator->getMouseUp());
   EXPECT_TRUE(navigator->getMouseUp().hasGoal());
   EXPECT_TRUE(navigator->shouldMove());
}

TEST_F(AINavigatorTest, TheLeaderAvoidsABlockNearByAndHandsOverWhileTheButtonIsHeld)
{
   makeGround({{{1, 0.2f, 1}, {0, 2, 1}}});
   TestPlayer* leader = leaderAt({0, 0, 0});
   AILeaderNavigator* navigator = dynamic_cast<AILeaderNavigator*>(leader->getNavigator());
   navigator->getNextDestination(leader);
   const Point3F goal{0, 8, 0};
   navigator->reset(&goal);
   // Blocked within 3: avoidance takes over in the same query and probes.
   const Point3F detour = navigator->getNextDestination(leader);
   EXPECT_EQ(navigator->getCurrent(), &navigator->getAvoidance());
   EXPECT_EQ(navigator->getAvoidance().getGoal(), goal);
   EXPECT_TRUE(navigator->getAvoidance().isDetourFound());
   EXPECT_NEAR(std::fabs(detour.x), 2, 1e-3f);

   // Held: no probing, straight to mouse-down with the goal.
   AILeaderAvoidanceFollowBehaviour avoid;
   avoid.activate(&goal);
   canvas.held = true;
   EXPECT_EQ(avoid.getNextDestination(leader), goal);
   EXPECT_EQ(avoid.getNextStateId(), AIFollowBehaviour::MouseDownState);
   EXPECT_FALSE(avoid.isDetourFound());
}

TEST_F(AINavigatorTest, TheDetourTimeoutSurvivesTheClockWrapping)
{
   makeGround({{{1, 0.2f, 1}, {0, 5, 1}}});
   TestPlayer* walker = hero("Walker", {0, 0, 0});
   // The clock a second before it wraps.
   Platform::advanceTime(U32(0) - Platform::getVirtualMilliseconds() - 1000);
   const Point3F goal{0, 10, 0};
   AIFollowerAvoidanceFollowBehaviour avoid;
   avoid.activate(&goal);
   avoid.getNextDestination(walker);
   ASSERT_TRUE(avoid.isDetourFound());
   Platform::advanceTime(1500);
   avoid.getNextDestination(walker);
   EXPECT_EQ(avoid.getNextStateId(), AIFollowBehaviour::AvoidanceState) << "1.5 s across the wrap";
   Platform::advanceTime(600);
   avoid.getNextDestination(walker);
   EXPECT_EQ(avoid.getNextStateId(), AIFollowBehaviour::AngleFollowState);
}

TEST_F(AINavigatorTest, ComradesKeepTheirPlacesBehindAWalkingLeader)
{
   struct Row
   {
      std::vector<Block> blocks;
      bool detours;
      const char* what;
   };
   const Row rows[] = {
      {{}, false, "open ground"},
      // A box across the left comrade's way to its place.
      {{{{1.5f, 0.3f, 1}, {-2.5f, 3, 1}}}, true, "a box on the way"},
   };
   for (const Row& row : rows)
   {
      makeGround(row.blocks);
      TestPlayer* leader = leaderAt({0, -10, 0});
      TestPlayer* left = comradeAt("Left", {-2.5f, -12, 0}, 1.0471976f);
      TestPlayer* right = comradeAt("Right", {2.5f, -12, 0}, -1.0471976f);
      frames(5);
      leader->disableAIFollowMode();
      ASSERT_TRUE(leader->setMoveDestination({0, 10, 0}, false, true)) << row.what;
      F32 seconds = 0;
      F32 leaderStopped = -1;
      while (seconds < 12 && (leader->isInMoveState() || left->isInMoveState() || right->isInMoveState()))
      {
         frames(1);
         seconds += 0.032f;
         if (leaderStopped < 0 && !leader->isInMoveState())
            leaderStopped = seconds;
      }
      EXPECT_NEAR(leaderStopped, 4.0f, 0.2f) << row.what << ": 20 m at 5 m/s";
      EXPECT_LT(seconds - leaderStopped, 5.0f) << row.what << ": the followers arrive within 5 s";
      for (TestPlayer* comrade : {left, right})
      {
         const F32 gap = flat(comrade->getPosition(), leader->getPosition());
         EXPECT_GE(gap, 2.5f - Player::ArriveDistance) << row.what << " " << comrade->getName();
         EXPECT_LE(gap, 3.5f + Player::ArriveDistance + 0.5f) << row.what << " " << comrade->getName();
         EXPECT_GT(comrade->getPosition().y, 0) << row.what << ": it came along";
      }
      EXPECT_LT(left->getPosition().x, right->getPosition().x) << row.what << ": each on its own side";
      EXPECT_EQ(dynamic_cast<AIFollowNavigator*>(left->getNavigator())->getAvoidance().isDetourFound(), row.detours)
         << row.what;
      Player::smPlayerCharacter = nullptr;
      for (Player* character : {(Player*)leader, (Player*)left, (Player*)right})
         character->deleteObject();
      director.setParties(nullptr, nullptr);
   }
}
// Two comrades beside and behind a leader who walks 7 m away from them. The
// angle turns the way back to the party clockwise, so the left one takes a
// negative angle to keep its side. Each draws its trigger distance when the
// leader gets far, so the draws decide whether both set off on one tick:
// with the sides swapped their ways cross, they meet head-on at the
// crossing and, held sideways by each other, walk on together into the
// leader and push it off its goal, again and again.
TEST_F(AINavigatorTest, ComradesKeepingTheirSidesArriveWhateverTheDraws)
{
   const F32 angle = 2.4f;
   const Point3F goal{0, -10.5f, 0};
   for (U32 draw = 1; draw <= 300; draw++)
   {
      makeGround();
      shapeBaseTest::clearCallLog();
      setGlobalRandomSeed(draw * 7919u);
      TestPlayer* leader = leaderAt({0, -3.2f, 0});
      TestPlayer* left = comradeAt("Left", {-0.9f, -3.6f, 0}, -angle);
      TestPlayer* right = comradeAt("Right", {0.9f, -3.6f, 0}, angle);
      frames(30);
      // The walk starts at another point of the physics step and the tick.
      playerTest::runWorldFrames(1, draw % 37);
      leader->getNavigator()->reset(&goal);
      ASSERT_TRUE(leader->setMoveDestination(goal, false, true));
      F32 seconds = 0;
      while (seconds < 8 && (leader->isInMoveState() || left->isInMoveState() || right->isInMoveState()))
      {
         frames(1);
         shapeBaseTest::clearCallLog();
         seconds += 0.032f;
      }
      EXPECT_LT(seconds, 5.0f) << "draw " << draw << ": all three stand again";
      EXPECT_LT(flat(leader->getPosition(), goal), Player::ArriveDistance) << "draw " << draw << ": not pushed off";
      EXPECT_LT(left->getPosition().x, -1) << "draw " << draw;
      EXPECT_GT(right->getPosition().x, 1) << "draw " << draw;
      Player::smPlayerCharacter = nullptr;
      for (Player* character : {(Player*)leader, (Player*)left, (Player*)right})
         character->deleteObject();
      director.setParties(nullptr, nullptr);
   }
}
} // namespace
