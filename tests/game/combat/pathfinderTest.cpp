// The pathfinder on the physics world, headless: the start times of the
// characters along a path, the stepping of 32, 64, 96 ms, a looping and a
// stopping path, the cap of eight, "disable", and a path of no time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/combat/pathfinder.h"
#include "sim/pathManager.h"
#include "stagingTestSupport.h"

using namespace stagingTest;
using playerTest::TestPlayer;

namespace
{
// Height is left out, since only the place on the ground matters to these tests.
bool near(const Point3F& a, const Point3F& b)
{
   return std::fabs(a.x - b.x) < 0.05f && std::fabs(a.y - b.y) < 0.05f;
}

// The finder, its path and its characters all sit in the one group Lead, which is how they come
// together; nothing here hands the path or a character to the finder directly.
class PathfinderTest : public StagingTest
{
protected:
   void SetUp() override
   {
      StagingTest::SetUp();
      eval("datablock BehaviourBaseData(LeadData) { activeOnStartup = true; };");
      lead = group("Lead");
   }
   /// An enabled pathfinder in the lead group.
   Pathfinder* pathfinder()
   {
      // The script variable keeps the finder made last, which is the one the disable test reaches
      // through it. The cast gives null if no pathfinder was made.
      eval("$made = new Pathfinder() { dataBlock = LeadData; }; Lead.add($made);");
      return dynamic_cast<Pathfinder*>(Sim::findObject(eval("return $made;").c_str()));
   }
   // The order of these calls decides the index by which getPathTime and getPlayer refer to a
   // character.
   TestPlayer* walker(const Point3F& position)
   {
      TestPlayer* character = hero(nullptr, position);
      lead->addObject(character);
      return character;
   }
   /// Five points 1 unit apart along x (1000 ms each, 1 unit a second).
   Path* line(bool looping) { return path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 1000, looping, lead); }

   SimGroup* lead = nullptr;
};

TEST_F(PathfinderTest, CharactersStartAPointApart)
{
   Pathfinder* finder = pathfinder();
   line(false);
   for (int i = 0; i < 3; i++)
      walker({F32(i), 0, 0});
   EXPECT_FALSE(finder->isReady()) << "the path is not yet with the manager";
   // The first tick only prepares: it readies the path and gives character i a start time of i
   // times 1000 ms, without stepping anybody ahead yet.
   finder->processTick(nullptr);
   ASSERT_TRUE(finder->isReady());
   EXPECT_EQ(finder->getPathTime(0), 0u);
   EXPECT_EQ(finder->getPathTime(1), 1000u);
   EXPECT_EQ(finder->getPathTime(2), 2000u);
}

TEST_F(PathfinderTest, EachTickStepsAheadUntilAUnitAway)
{
   struct Row
   {
      Point3F at;
      U32 after;
      Point3F sentTo;
      const char* what;
   };
   // In the second row seven steps add up to 896 ms, or 0.896 units, which is still within a unit
   // of the character. The eighth step of 256 ms brings 1152 ms and ends the search. In the first
   // row the character is already five units off, so the first step is enough.
   const Row rows[] = {
      // Far from the path: one step of 32 ms.
      {{0, 5, 0}, 32, {0.032f, 0, 0}, "far away"},
      // On its point: 32 + 64 + ... + 256 ms, the first time more than a unit ahead.
      {{0, 0, 0}, 1152, {1.152f, 0, 0}, "on the path"},
   };
   for (const Row& row : rows)
   {
      Pathfinder* finder = pathfinder();
      line(false);
      TestPlayer* character = walker(row.at);
      finder->processTick(nullptr);
      ASSERT_TRUE(finder->isReady()) << row.what;
      // This is the first tick that steps, as the one before only made the finder ready.
      finder->processTick(nullptr);
      EXPECT_EQ(finder->getPathTime(0), row.after) << row.what;
      EXPECT_NEAR(character->getMoveDestination().x, row.sentTo.x, 1e-4f) << row.what;
      EXPECT_NEAR(character->getMoveDestination().y, row.sentTo.y, 1e-4f) << row.what;
      finder->deleteObject();
      character->deleteObject();
      // The group must be empty before the next row, or its finder would share it with the old
      // path. Deleting an object takes it out of its group, so the first entry is a new one each
      // time round until none is left.
      while (lead->size())
         lead->at(0)->deleteObject();
   }
}

TEST_F(PathfinderTest, AStoppingPathHoldsItsTimesAtTheEndAndALoopingOneWraps)
{
   for (bool looping : {false, true})
   {
      Pathfinder* finder = pathfinder();
      line(looping);
      walker({0, 0, 0});
      U32 highest = 0;
      bool wrapped = false;
      // After the preparing tick, 249 ticks of at least 32 ms cover 7968 ms, more than either path
      // lasts.
      for (int tick = 0; tick < 250; tick++)
      {
         finder->processTick(nullptr);
         // Time only falls when it has passed the end and started over, so one drop is enough to
         // show a wrap.
         wrapped |= finder->getPathTime(0) < highest;
         highest = std::max(highest, finder->getPathTime(0));
      }
      EXPECT_EQ(wrapped, looping) << looping;
      // Five legs of 1000 ms lead round the loop, but a stopping path has no leg back from its
      // last point and so lasts 4000 ms.
      const U32 total = looping ? 5000 : 4000;
      if (!looping)
      {
         EXPECT_EQ(finder->getPathTime(0), total) << "held at the total";
         EXPECT_EQ(finder->getPlayer(0)->getMoveDestination(), (Point3F{4, 0, 0})) << "sent to the path's end";
      }
      else
         EXPECT_LT(highest, total);
      finder->deleteObject();
      while (lead->size())
         lead->at(0)->deleteObject();
   }
}

TEST_F(PathfinderTest, OnlyAsManyCharactersAsPointsAndAtMostEight)
{
   struct Row
   {
      int points;
      int characters;
      U32 led;
   };
   // The smallest of three numbers wins: the cap of eight in the first row, the points in the
   // second and the characters in the third.
   const Row rows[] = {{10, 9, 8}, {3, 5, 3}, {5, 3, 3}};
   for (const Row& row : rows)
   {
      Pathfinder* finder = pathfinder();
      std::vector<Point3F> points;
      for (int i = 0; i < row.points; i++)
         points.push_back({F32(i), 0, 0});
      path(points, 1000, false, lead);
      for (int i = 0; i < row.characters; i++)
         walker({F32(i), 2, 0});
      finder->processTick(nullptr);
      EXPECT_EQ(finder->getPlayerCount(), row.led) << row.points << " points, " << row.characters << " characters";
      finder->deleteObject();
      while (lead->size())
         lead->at(0)->deleteObject();
   }
}

TEST_F(PathfinderTest, DisableStopsTheWalkersWhereTheyAre)
{
   Pathfinder* finder = pathfinder();
   line(true);
   TestPlayer* character = walker({0, 3, 0});
   // Whole frames are needed here and not just ticks of the finder, because the character has to
   // walk.
   frames(20);
   EXPECT_TRUE(character->isInMoveState()) << "led toward the path";
   eval("$made.disable();");
   EXPECT_FALSE(finder->isEnabled());
   EXPECT_FALSE(character->isInMoveState());
   const Point3F stopped = character->getPosition();
   const U32 time = finder->getPathTime(0);
   // Ten more frames would show either a walker still under way or a path time still running.
   frames(10);
   EXPECT_TRUE(near(character->getPosition(), stopped));
   EXPECT_EQ(finder->getPathTime(0), time);
}

TEST_F(PathfinderTest, APathOfNoTimeIsRefused)
{
   Pathfinder* finder = pathfinder();
   // With 0 ms on every leg the whole path lasts no time. The finder still becomes ready, but the
   // time stays at 0 and no destination is sent.
   path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0, true, lead);
   TestPlayer* character = walker({0, 3, 0});
   for (int tick = 0; tick < 5; tick++)
      finder->processTick(nullptr);
   EXPECT_TRUE(finder->isReady());
   EXPECT_EQ(finder->getPathTime(0), 0u);
   EXPECT_FALSE(character->isInMoveState()) << "nobody is led";
}
} // namespace
