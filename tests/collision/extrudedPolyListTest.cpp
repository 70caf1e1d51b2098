// The swept polyhedron: extrusion, the facing and reach tests, earliest-time
// bookkeeping and the skin adjustment.
#include "collision/collisionTestSupport.h"
#include "collision/extrudedPolyList.h"
#include "collision/polyhedron.h"
#include "dgl/glRecorder.h"

namespace
{
/// A unit box (x, y in [-0.5, 0.5]) whose bottom is at height bottom.
Polyhedron unitBoxAt(F32 bottom)
{
   Polyhedron box;
   Matrix4F m;
   m.setPosition({0, 0, bottom});
   box.buildFromMatrixBox(m, {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}});
   return box;
}

/// A 4 x 4 quad at height z facing up (or down).
void emitFloor(AbstractPolyList& list, F32 z, bool facingUp = true, U32 material = 5)
{
   if (facingUp)
      emitPolygon(list, {{-2, -2, z}, {-2, 2, z}, {2, 2, z}, {2, -2, z}}, material);
   else
      emitPolygon(list, {{2, -2, z}, {2, 2, z}, {-2, 2, z}, {-2, -2, z}}, material);
}

struct Sweep
{
   ExtrudedPolyList list;
   CollisionHitList hits;

   Sweep(const Polyhedron& shape, const Point3F& displacement, const Point3F& velocity)
   {
      EXPECT_TRUE(list.extrude(shape, displacement));
      list.setVelocity(velocity);
      list.setCollisionList(&hits);
   }
};
} // namespace

TEST(ExtrudedPolyListTest, ExtrudeActivatesOnlyFacesMovingForward)
{
   ExtrudedPolyList list;
   EXPECT_TRUE(list.extrude(unitBoxAt(0), {0, 0, -2}));
   ASSERT_EQ(list.mExtrudedList.size(), 6u);
   U32 active = 0;
   for (const ExtrudedPolyList::ExtrudedFace& face : list.mExtrudedList)
      active += face.active;
   EXPECT_EQ(active, 1u);
   EXPECT_TRUE(list.mExtrudedList[4].active); // the bottom face
   EXPECT_FLOAT_EQ(list.mExtrudedList[4].maxDistance, 2);
   EXPECT_FLOAT_EQ(list.mExtrudedList[4].faceShift, 0.005f);
   // Face pair plus one side pair for each of the 4 bottom edges.
   EXPECT_EQ(list.mPlaneList.size(), 10u);

   // A diagonal move: three faces forward; one nearly perpendicular (dot 0.00005) is not.
   EXPECT_TRUE(list.extrude(unitBoxAt(0), {1, 1, -1}));
   active = 0;
   for (const ExtrudedPolyList::ExtrudedFace& face : list.mExtrudedList)
      active += face.active;
   EXPECT_EQ(active, 3u);
   EXPECT_TRUE(list.extrude(unitBoxAt(0), {0.00005f, 0, -1}));
   EXPECT_FALSE(list.mExtrudedList[2].active);
   EXPECT_LE(list.mPlaneList.size(), 32u);
}

TEST(ExtrudedPolyListTest, BoxSweptOntoAFloorAtKnownGaps)
{
   struct Case
   {
      F32 gap;      ///< floor below the box's bottom
      bool hit;
      F32 rawTime;  ///< before the skin adjustment
      F32 adjusted;
   } cases[] = {
      {0.5f, true, 0.25f, 0.245f},   // gap / |d| less the skin 0.01 / 2
      {0.0f, true, 0, 0},            // already touching
      {-0.005f, true, 0, 0},         // penetrating within the side tolerance: clamps at 0
      {-0.3f, false, 2, 2},          // deep inside the box: behind the face, out of its sweep
      {2.006f, true, 1.003f, 0.998f}, // just beyond the move, within the slack
      {2.02f, false, 2, 2},          // out of reach: the time stays 2
   };
   for (const Case& c : cases)
   {
      Sweep sweep(unitBoxAt(0), {0, 0, -2}, {0, 0, -10});
      emitFloor(sweep.list, -c.gap);
      EXPECT_EQ(sweep.hits.count > 0, c.hit) << c.gap;
      EXPECT_EQ(sweep.list.isEmpty(), !c.hit);
      EXPECT_NEAR(sweep.hits.t, c.rawTime, 1e-5f) << c.gap;
      sweep.list.adjustCollisionTime();
      EXPECT_NEAR(sweep.hits.t, c.adjusted, 1e-5f) << c.gap;
      if (!c.hit)
         continue;
      const CollisionHit& hit = sweep.hits.hits[0];
      EXPECT_TRUE(pointNear(hit.normal, {0, 0, 1}));
      EXPECT_EQ(hit.material, 5u);
      EXPECT_EQ(hit.face, 4);
      EXPECT_FLOAT_EQ(hit.faceDot, 1);
      EXPECT_NEAR(hit.point.z, -c.gap, 1e-6f);
      // The contact lies under the box: the floor was clipped to its sweep.
      EXPECT_LE(std::fabs(hit.point.x), 0.5f + 1e-5f);
      EXPECT_LE(std::fabs(hit.point.y), 0.5f + 1e-5f);
   }
}

TEST(ExtrudedPolyListTest, PolygonsFacingAlongTheMotionOrOutsideTheSweepAreIgnored)
{
   Sweep sweep(unitBoxAt(0), {0, 0, -2}, {0, 0, -1});
   emitFloor(sweep.list, -0.5f, false); // faces down, along the motion
   EXPECT_EQ(sweep.hits.count, 0u);
   EXPECT_FALSE(sweep.list.isInterestedInPlane(makePlane({0, 0, -1}, 0)));
   // Beside the box's path.
   emitPolygon(sweep.list, {{3, -1, -1}, {3, 1, -1}, {5, 1, -1}});
   EXPECT_EQ(sweep.hits.count, 0u);
   // A wall the box slides past, facing sideways: no face sweeps into it.
   emitPolygon(sweep.list, {{0.6f, -1, 0}, {0.6f, 1, 0}, {0.6f, 1, -3}});
   EXPECT_EQ(sweep.hits.count, 0u);
}

TEST(ExtrudedPolyListTest, ZeroVelocityTurnsTheFacingTestsOff)
{
   Sweep sweep(unitBoxAt(0), {0, 0, -2}, {0, 0, 0});
   EXPECT_FALSE(sweep.list.hasInterestNormal());
   EXPECT_TRUE(sweep.list.isInterestedInPlane(makePlane({0, 0, -1}, 0)));
   emitFloor(sweep.list, -0.5f, false); // faces down, yet tested
   EXPECT_EQ(sweep.hits.count, 1u);
}

TEST(ExtrudedPolyListTest, EarliestTimeKeepsSimultaneousHitsAndDropsLaterOnes)
{
   Sweep sweep(unitBoxAt(0), {0, 0, -2}, {0, 0, -1});
   emitFloor(sweep.list, -1.0f, true, 1);     // t = 0.5
   emitFloor(sweep.list, -1.00015f, true, 2); // within 0.0001 of t: held too
   ASSERT_EQ(sweep.hits.count, 2u);
   EXPECT_NEAR(sweep.hits.t, 0.5f, 1e-6f);
   emitFloor(sweep.list, -1.5f, true, 3); // later: ignored
   EXPECT_EQ(sweep.hits.count, 2u);
   emitFloor(sweep.list, -0.5f, true, 4); // earlier by more than the window: replaces both
   ASSERT_EQ(sweep.hits.count, 1u);
   EXPECT_EQ(sweep.hits.hits[0].material, 4u);
   EXPECT_NEAR(sweep.hits.t, 0.25f, 1e-6f);
}

TEST(ExtrudedPolyListTest, HeightIsTheHighestReachedVertex)
{
   Sweep sweep(unitBoxAt(0), {0, 0, -2}, {0, 0, -1});
   // A ramp under the box from z = -1 (x = -0.5) to z = -0.5 (x = 0.5).
   emitPolygon(sweep.list, {{-0.5f, -1, -1}, {-0.5f, 1, -1}, {0.5f, 1, -0.5f}, {0.5f, -1, -0.5f}});
   ASSERT_EQ(sweep.hits.count, 1u);
   EXPECT_NEAR(sweep.hits.t, 0.25f, 1e-5f);
   EXPECT_NEAR(sweep.hits.maxHeight, -0.5f, 1e-5f);
   EXPECT_NEAR(sweep.hits.hits[0].point.x, 0.5f, 1e-5f);
}

TEST(ExtrudedPolyListTest, TheHitListHoldsAtMost64Hits)
{
   Sweep sweep(unitBoxAt(0), {0, 0, -2}, {0, 0, -1});
   for (U32 i = 0; i < 70; i++)
      emitFloor(sweep.list, -1.0f);
   EXPECT_EQ(sweep.hits.count, CollisionHitList::MaxHits);
   emitFloor(sweep.list, -0.2f, true, 9); // even an earlier one is ignored once full
   EXPECT_EQ(sweep.hits.count, CollisionHitList::MaxHits);
   EXPECT_NEAR(sweep.hits.t, 0.5f, 1e-6f);
}

TEST(ExtrudedPolyListTest, ObjectTransformMovesTheEmittedGeometry)
{
   Sweep sweep(unitBoxAt(0), {0, 0, -2}, {0, 0, -1});
   Matrix4F lowered;
   lowered.setPosition({0, 0, -1});
   SceneObject* const floorObject = reinterpret_cast<SceneObject*>(0x2000);
   sweep.list.setObject(floorObject);
   sweep.list.setTransform(&lowered, {1, 1, 1});
   emitFloor(sweep.list, 0);
   ASSERT_EQ(sweep.hits.count, 1u);
   EXPECT_NEAR(sweep.hits.t, 0.5f, 1e-6f);
   EXPECT_EQ(sweep.hits.hits[0].object, floorObject);

   GLRecorder::install();
   sweep.list.render();
   EXPECT_EQ(GLRecorder::count("glVertex3f"), 2u);
   GLRecorder::restore();
}
