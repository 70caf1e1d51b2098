// Battle staging and follower tests: the combat fixture on a flat terrain
// ground (with stone boxes where a test wants obstacles), the path manager,
// and helpers for markers, groups, paths and ticks of the whole world.
#pragma once

#include <memory>
#include <vector>

#include "combatTestSupport.h"
#include "game/simPath.h"
#include "shapeWriter.h"

namespace stagingTest
{
using playerTest::Block;
using playerTest::groundShape;

/// The transform at position facing heading h: forward (sin h, cos h, 0).
Matrix4F facing(const Point3F& position, F32 heading);

class StagingTest : public combatTest::CombatTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// The ground (40 x 40 around the origin unless made again with blocks).
   void makeGround(const std::vector<Block>& blocks = {}, F32 half = 20);
   /// A registered marker at position facing heading, named when given, in group when given.
   Marker* marker(const Point3F& position, F32 heading = 0, SimGroup* group = nullptr, const char* name = nullptr);
   /// A registered group of that name in the root group.
   static SimGroup* group(const char* name);
   /// A registered path of points (msToNext each, but none from the last of a
   /// path that does not loop), linear, not yet sent to the manager.
   Path* path(const std::vector<Point3F>& points, S32 msToNext, bool looping, SimGroup* group = nullptr);
   /// Whole frames of the world (physics, ticks, packets), 32 ms each.
   static void frames(int count) { playerTest::runWorldFrames(count); }

   std::unique_ptr<playerTest::Floor> ground;
};
} // namespace stagingTest
