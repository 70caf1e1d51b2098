// Paths, markers and the path manager: sampling by smoothing kind, looping
// and waits, animation names, bit counts, marker order and numbering, the
// random waits, empty paths and ids outside the records; BaseMarker's
// update and editor presence.
#include <cmath>

#include "core/bitStream.h"
#include "game/missionMarker.h"
#include "sceneTestSupport.h"
#include "sim/pathManager.h"
#include "game/simPath.h"

using namespace sceneTest;
using simTest::call;

namespace
{
// Adds a fresh path manager to the scene fixture for each test, which is why tests can expect the
// first id to be 0.
class PathTest : public SceneTest
{
protected:
   void SetUp() override
   {
      SceneTest::SetUp();
      PathManager::createGlobal();
   }
   void TearDown() override
   {
      SceneTest::TearDown();
      // Destroyed last, the reverse of SetUp, so gPathManager still exists while the base teardown
      // deals with any paths a test left behind.
      PathManager::destroyGlobal();
   }

   /// A path record of markers at x = 0, 10, 20 (1000 ms apart) of one smoothing kind.
   U32 straightPath(U32 smoothing, bool looping, U32 firstDelay = 0)
   {
      const U32 id = gPathManager->allocatePathId();
      std::vector<QuaternionF> rotations(3);
      rotations[2].fromAngleAxis(AngleAxisF{{0, 0, 1}, F32(M_PI / 2)});
      // The lists run in parallel, one entry per marker. The third marker's 1000 ms leads back to
      // the first, so the total is 3000 and not 2000; firstDelay comes on top. Only the third
      // marker is turned, a quarter about z, and only the first names an animation.
      gPathManager->updatePath(id, {p3(0, 0, 0), p3(10, 0, 0), p3(20, 0, 0)}, rotations, {1000, 1000, 1000},
                               {smoothing, smoothing, smoothing}, {firstDelay, 0, 0},
                               {StringTable::insert("wave"), nullptr, nullptr}, looping);
      return id;
   }

   Point3F sample(U32 id, F64 time)
   {
      // Filled with a value no path here reaches, so a call that writes nothing shows up as -99.
      Point3F position{-99, -99, -99};
      QuaternionF rotation;
      gPathManager->getPathPosition(id, time, position, rotation);
      return position;
   }

   // Returns a registered marker already in the group, which holds it from then on.
   Marker* makeMarker(SimGroup* group, S32 seqNum, const Point3F& position)
   {
      Marker* marker = new Marker;
      marker->setTransform(translation(position));
      EXPECT_TRUE(marker->registerObject());
      group->addObject(marker);
      // Set after addObject, because joining a path gives the marker a number of its own that
      // would overwrite an earlier one.
      marker->mSeqNum = seqNum;
      return marker;
   }
};

TEST_F(PathTest, SamplingByKindLoopingAndTime)
{
   // At 2500 the third segment is half done, from 20 back towards 0, hence 10. Past the end a path
   // that doesn't loop sits on its last marker, while a looping one stays at time 3000, back on
   // the first; wrapping 3500 to 500 would give 5. The spline's 4.375 is the Catmull-Rom midpoint
   // (-p0 + 9*p1 + 9*p2 - p3) / 16 for 0, 0, 10, 20, where the first marker is its own
   // predecessor; taking the third one instead would give 3.125.
   struct Case
   {
      const char* name;
      U32 smoothing;
      bool looping;
      F64 time;
      F32 x;
   } cases[] = {
      {"linear 500", PathManager::Linear, false, 500, 5},
      {"linear 1500", PathManager::Linear, false, 1500, 15},
      {"linear back toward the first", PathManager::Linear, false, 2500, 10},
      {"linear past the end", PathManager::Linear, false, 3500, 20},
      {"looping past the end holds the end time", PathManager::Linear, true, 3500, 0},
      {"eased midpoint", PathManager::Eased, false, 500, 5},
      {"eased start", PathManager::Eased, false, 0, 0},
      {"spline at a marker", PathManager::Spline, false, 1000, 10},
      {"spline midpoint of evenly spaced markers", PathManager::Spline, false, 500, 4.375f},
      {"unknown kind leaves the output", 7, false, 500, -99},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      const U32 id = straightPath(c.smoothing, c.looping);
      EXPECT_EQ(gPathManager->getPathTotalTime(id), 3000u);
      EXPECT_NEAR(sample(id, c.time).x, c.x, 1e-3f);
   }
}

TEST_F(PathTest, EasedSegmentsStartAndEndWithZeroSlope)
{
   const U32 id = straightPath(PathManager::Eased, false);
   // Constant speed would give 0.1 here and 9.9 at 990 ms, so both bounds fail unless the motion
   // is slow at each end.
   EXPECT_LT(sample(id, 10).x, 0.01f);
   EXPECT_GT(sample(id, 990).x, 9.99f);
}

TEST_F(PathTest, WaitsAnimationNamesAndRotations)
{
   const U32 id = straightPath(PathManager::Linear, false, 500);
   EXPECT_EQ(gPathManager->getPathTotalTime(id), 3500u);
   // The wait covers its whole 500 ms, both ends included, and the animation name is reported for
   // just as long.
   for (F64 time : {0.0, 250.0, 500.0})
   {
      EXPECT_EQ(sample(id, time).x, 0.0f);
      EXPECT_STREQ(gPathManager->getPathAnimationName(id, time), "wave");
   }
   // Motion starts after the wait: (1000 - 500) / 1000 is half of the first segment.
   EXPECT_NEAR(sample(id, 1000).x, 5, 1e-4f);
   EXPECT_EQ(gPathManager->getPathAnimationName(id, 1000), nullptr);
   // A waypoint's time is the arrival there, before its own wait: 0 for the first, and 500 + 1000
   // + 1000 = 2500 for the third.
   EXPECT_EQ(gPathManager->getWaypointTime(id, 0), 0u);
   EXPECT_EQ(gPathManager->getWaypointTime(id, 2), 2500u);

   Point3F position;
   QuaternionF rotation;
   // The second segment runs from 1500 to 2500, so 2000 is halfway between no turn and a quarter
   // turn.
   gPathManager->getPathPosition(id, 2000, position, rotation);
   AngleAxisF turned;
   turned.fromQuaternion(rotation.normalize());
   EXPECT_NEAR(turned.angle, F32(M_PI / 4), 1e-3f);
}

TEST_F(PathTest, BitCountsAndDegeneratePaths)
{
   const U32 empty = gPathManager->allocatePathId();
   // A path without waypoints still gets a width of one bit, never zero.
   EXPECT_EQ(gPathManager->getPathTimeBits(empty), 1u);
   EXPECT_EQ(gPathManager->getPathWaypointBits(empty), 1u);
   EXPECT_EQ(sample(empty, 100).x, -99.0f);
   EXPECT_EQ(gPathManager->getPathAnimationName(empty, 0), nullptr);
   const U32 id = straightPath(PathManager::Linear, false);
   // 3000 lies between 2048 and 4096, which takes 12 bits; three waypoints take 2.
   EXPECT_EQ(gPathManager->getPathTimeBits(id), 12u);
   EXPECT_EQ(gPathManager->getPathWaypointBits(id), 2u);
   // Ids outside the records answer nothing.
   EXPECT_EQ(sample(99, 100).x, -99.0f);
   EXPECT_EQ(gPathManager->getPathTotalTime(99), 0u);

   const U32 single = gPathManager->allocatePathId();
   // One marker with no travel time makes a looping path of total length 0, so sampling has to
   // return the marker without dividing by that length or needing spline neighbours.
   gPathManager->updatePath(single, {p3(3, 4, 5)}, {QuaternionF()}, {0}, {PathManager::Spline}, {0}, {nullptr}, true);
   for (F64 time : {0.0, 10.0, 1e6})
      EXPECT_EQ(sample(single, time), p3(3, 4, 5));

   gPathManager->clearPaths();
   EXPECT_EQ(gPathManager->getPathCount(), 0u);
   // Clearing also restarts the numbering, so ids handed out earlier must not be used afterwards.
   EXPECT_EQ(gPathManager->allocatePathId(), 0u);
}

TEST_F(PathTest, MarkersNumberThemselvesAndPathsSortThem)
{
   Path* path = new Path;
   ASSERT_TRUE(path->registerObject());
   Sim::getRootGroup()->addObject(path);
   SimGroup* inner = new SimGroup;
   ASSERT_TRUE(inner->registerObject());
   // The markers join out of order with a plain group among them, so the order checked below can
   // only come from sorting.
   Marker* third = makeMarker(path, 3, {30, 0, 0});
   path->addObject(inner);
   Marker* first = makeMarker(path, 1, {10, 0, 0});
   Marker* second = makeMarker(path, 2, {20, 0, 0});
   // Adding markers to a path that has no id yet creates no record; the first updatePath does
   // that.
   EXPECT_EQ(path->getPathId(), Path::NoPathId);
   EXPECT_EQ(gPathManager->getPathCount(), 0u);

   path->updatePath();
   // Objects that aren't markers sort ahead of the markers, which follow by mSeqNum.
   EXPECT_EQ(path->at(0), inner);
   EXPECT_EQ(path->at(1), first);
   EXPECT_EQ(path->at(2), second);
   EXPECT_EQ(path->at(3), third);
   const U32 id = U32(path->getPathId());
   EXPECT_EQ(gPathManager->getPathNumWaypoints(id), 3u);
   EXPECT_EQ(simTest::callMethod(path, "getPathId"), std::to_string(id));

   Marker* fourth = new Marker;
   ASSERT_TRUE(fourth->registerObject());
   path->addObject(fourth);
   // The group now has five members, inner included, and the number is 5, not one past the highest
   // existing number.
   EXPECT_EQ(fourth->mSeqNum, 5);
   // Once the path has an id, adding or removing a marker refreshes its record without a call to
   // updatePath.
   EXPECT_EQ(gPathManager->getPathNumWaypoints(id), 4u);
   path->removeObject(fourth);
   fourth->deleteObject();
   EXPECT_EQ(gPathManager->getPathNumWaypoints(id), 3u);
}

TEST_F(PathTest, DelaysVaryWithinTheirRangeAndNeverGoNegative)
{
   Path* path = new Path;
   ASSERT_TRUE(path->registerObject());
   Marker* marker = makeMarker(path, 1, {0, 0, 0});
   // With no travel time, the path's total time is the wait alone.
   marker->mMSToNext = 0;
   struct Case
   {
      S32 delay, variance, low, high;
   } cases[] = {{100, 50, 50, 150}, {10, 50, 0, 60}, {0, 0, 0, 0}};
   // The wait is the delay plus or minus the variance, drawn at random and cut off at 0: 10 with a
   // variance of 50 could reach -40, but its range is 0 to 60. Repeated updates give the bounds
   // many draws to fail on.
   for (const Case& c : cases)
   {
      marker->mDelayTimeMS = c.delay;
      marker->mDelayTimeVarianceMS = c.variance;
      for (int i = 0; i < 40; i++)
      {
         path->updatePath();
         const S32 total = S32(gPathManager->getPathTotalTime(U32(path->getPathId())));
         EXPECT_GE(total, c.low);
         EXPECT_LE(total, c.high);
      }
   }
   path->deleteObject();
}

TEST_F(PathTest, MissionLoadBuildsNestedPaths)
{
   SimGroup* mission = new SimGroup;
   // The name matters: the script function gets no arguments, so it has to find the mission by it.
   // The path sits one group deeper to show that the search descends.
   ASSERT_TRUE(mission->registerObject("MissionGroup"));
   SimGroup* inner = new SimGroup;
   ASSERT_TRUE(inner->registerObject());
   mission->addObject(inner);
   Path* path = new Path;
   ASSERT_TRUE(path->registerObject());
   inner->addObject(path);
   makeMarker(path, 1, {0, 0, 0});
   call("pathOnMissionLoadDone");
   EXPECT_EQ(path->getPathId(), 0);
   EXPECT_EQ(gPathManager->getPathNumWaypoints(0), 1u);
   call("clearServerPaths");
   EXPECT_EQ(gPathManager->getPathCount(), 0u);
   mission->deleteObject();
}

TEST_F(PathTest, BaseMarkerSendsItsTransformAndColour)
{
   BaseMarker* marker = new BaseMarker;
   marker->mColour = {0, 1, 0.5f, 1};
   marker->setTransform(translation({1, 2, 3}));
   ASSERT_TRUE(marker->registerObject());
   EXPECT_EQ(marker->getType(), BaseMarker::MarkerObjectType);
   EXPECT_EQ(marker->getCategoryBits(), BaseMarker::MarkerCategoryBit);
   // Outside edit mode a marker is neither ghosted nor filed in a container.
   EXPECT_FALSE(marker->getNetFlags() & NetObject::Ghostable);
   EXPECT_EQ(marker->getContainer(), nullptr);
   EXPECT_EQ(marker->getObjBox().max, p3(0.25f, 0.25f, 0.25f));

   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   // The mask is 0, yet transform and colour both arrive, so neither depends on a mask bit.
   marker->packUpdate(nullptr, 0, &out);
   BitStream in(buffer, sizeof(buffer));
   BaseMarker* ghost = new BaseMarker;
   ghost->unpackUpdate(nullptr, &in);
   EXPECT_EQ(ghost->getPosition(), p3(1, 2, 3));
   // Colour channels travel as 8 bits: 0.5 * 255 = 127.5 is rounded to 128.
   EXPECT_NEAR(ghost->mColour.blue, 128 / 255.0f, 1e-6f);
   EXPECT_EQ(ghost->mColour.green, 1.0f);
   // Never registered, so it is deleted directly and not through deleteObject.
   delete ghost;

   // Entering edit mode makes the marker ghostable, puts it in the ghost-always set and files it
   // in the server container; deleting it must undo the filing.
   marker->enterEditMode();
   EXPECT_TRUE(marker->getNetFlags() & NetObject::Ghostable);
   EXPECT_TRUE(Sim::getGhostAlwaysSet()->containsObject(marker));
   EXPECT_EQ(marker->getContainer(), &gServerContainer);
   marker->deleteObject();
   EXPECT_EQ(gServerContainer.getFirstObject(), nullptr);
}
} // namespace
