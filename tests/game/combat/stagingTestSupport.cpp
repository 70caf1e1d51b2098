/*
 * Builds the world for staging and follower tests: a ground with optional boxes, the global path
 * manager, and markers, groups and paths that are registered and then put in a group, the root
 * group by default. SetUp makes the manager and the ground after the combat fixture; TearDown
 * drops the ground first and the manager last, once the combat fixture is gone.
 */
#include "stagingTestSupport.h"

#include <cmath>

#include "sim/pathManager.h"
#include "sim/simBase.h"

namespace stagingTest
{
Matrix4F facing(const Point3F& position, F32 heading)
{
   // Heading 0 faces along y; a quarter turn gives forward (1, 0, 0) and right (0, -1, 0).
   const F32 s = std::sin(heading);
   const F32 c = std::cos(heading);
   Matrix4F m;
   m.setColumn3(0, {c, -s, 0});
   m.setColumn3(1, {s, c, 0});
   m.setColumn3(2, {0, 0, 1});
   m.setPosition(position);
   return m;
}

void StagingTest::SetUp()
{
   CombatTest::SetUp();
   PathManager::createGlobal();
   makeGround();
}

void StagingTest::TearDown()
{
   ground.reset();
   CombatTest::TearDown();
   PathManager::destroyGlobal();
}

void StagingTest::makeGround(const std::vector<Block>& blocks, F32 half)
{
   // The old floor goes before the new one is built; the assignment alone would let both exist for
   // a moment.
   ground.reset();
   ground = std::make_unique<playerTest::Floor>(Point3F{0, 0, 0}, groundShape(half, blocks));
}

Marker* StagingTest::marker(const Point3F& position, F32 heading, SimGroup* group, const char* name)
{
   Marker* made = new Marker;
   made->setTransform(facing(position, heading));
   EXPECT_TRUE(made->registerObject(name));
   (group ? group : Sim::getRootGroup())->addObject(made);
   return made;
}

SimGroup* StagingTest::group(const char* name)
{
   SimGroup* made = new SimGroup;
   EXPECT_TRUE(made->registerObject(name));
   Sim::getRootGroup()->addObject(made);
   return made;
}

Path* StagingTest::path(const std::vector<Point3F>& points, S32 msToNext, bool looping, SimGroup* group)
{
   Path* made = new Path;
   made->mIsLooping = looping;
   EXPECT_TRUE(made->registerObject());
   (group ? group : Sim::getRootGroup())->addObject(made);
   for (size_t i = 0; i < points.size(); i++)
   {
      const Point3F& point = points[i];
      Marker* waypoint = new Marker;
      Matrix4F placement;
      placement.setPosition(point);
      waypoint->setTransform(placement);
      // A path that stops has no way back from its last point to its first.
      waypoint->mMSToNext = !looping && i + 1 == points.size() ? 0 : msToNext;
      waypoint->mSmoothingType = Marker::SmoothingTypeLinear;
      EXPECT_TRUE(waypoint->registerObject());
      made->addObject(waypoint);
   }
   return made;
}
} // namespace stagingTest
