// The GJK collision state and the segment routine.
#include "collision/convexTestSupport.h"
#include "collision/gjk.h"
#include "dgl/glRecorder.h"

namespace
{
/// A state over two placed boxes, set up as the working lists do.
struct Pair
{
   // The boxes are declared before the state so that they are destroyed after it. The state gives
   // its ring entries back when it goes, and those entries are linked into lists held by the
   // boxes.
   PlacedBox a, b;
   GjkCollisionState state;

   Pair(const Point3F& bPosition, F32 bYaw = 0) : a({0, 0, 0}), b(bPosition, bYaw)
   {
      state.setShapes(&a, &b, a.getTransform(), b.getTransform());
      state.mEntryA->linkAfter(&a.mList);
      state.mEntryB->linkAfter(&b.mList);
   }
   F32 distance(F32 dontCare = 1e30f) { return state.computeDistance(a.getTransform(), b.getTransform(), dontCare); }
};
} // namespace

TEST(GjkCollisionStateTest, BoxPairDistances)
{
   // This is 45 degrees, so the turned box points an edge along x, 0.5 * sqrt(2) from its centre.
   // At x = 2 that leaves 2 - 0.7071 - 0.5 = 0.7929 to A's face.
   const F32 quarterTurn = F32(M_PI / 4);
   struct Case
   {
      const char* name;
      Point3F position;
      F32 yaw;
      F32 distance;
   } cases[] = {
      {"face to face", {3, 0, 0}, 0, 2},
      {"face to face above", {0, 0, 1.25f}, 0, 0.25f},
      {"corner to corner", {2, 2, 2}, 0, std::sqrt(3.0f)},
      {"edge of a turned box", {2, 0, 0}, quarterTurn, 1.5f - 0.5f * std::sqrt(2.0f)},
      // A's corner faces the middle of B's turned face.
      {"turned, diagonal", {3, 3, 0}, quarterTurn, 2.5f * std::sqrt(2.0f) - 0.5f},
      {"overlapping", {0.5f, 0.2f, 0}, 0, 0},
      {"same place", {0, 0, 0}, 0, 0},
   };
   // The boxes reach 0.5 from their centres, so at (2, 2, 2) the gap is 1 on each axis and the
   // distance is sqrt(3).
   for (const Case& c : cases)
   {
      Pair pair(c.position, c.yaw);
      EXPECT_NEAR(pair.distance(), c.distance, 2e-3f) << c.name;
   }
}

TEST(GjkCollisionStateTest, DontCareDistanceEndsEarlyWithALowerBound)
{
   Pair pair({10, 0, 0});
   const F32 initial = pair.state.mDistance;
   // The true gap is 10 - 0.5 - 0.5 = 9. With a limit of 1 the query may stop once the boxes are
   // proved further apart than that, so the result is only required to lie above 1 and not beyond
   // 9.
   const F32 bound = pair.distance(1);
   EXPECT_GT(bound, 1);
   EXPECT_LE(bound, 9 + 1e-4f);
   // An early end must not store its bound as the distance, and the full query that follows on the
   // same state must still reach 9.
   EXPECT_EQ(pair.state.mDistance, initial);
   EXPECT_NEAR(pair.distance(), 9, 1e-3f);

   // Coinciding zero-direction supports: 0 after one pass, or the bound 0
   // when nothing is cared about.
   Pair same({0, 0, 0});
   EXPECT_EQ(same.distance(0), 0);
   EXPECT_EQ(same.distance(-1), 0);
}

TEST(GjkCollisionStateTest, IntersectionTest)
{
   struct Case
   {
      Point3F position;
      bool meets;
   } cases[] = {{{0.5f, 0, 0}, true}, {{0.9f, 0.9f, 0.9f}, true}, {{1.2f, 0, 0}, false}, {{5, 5, 5}, false}};
   for (const Case& c : cases)
   {
      Pair pair(c.position);
      const F32 stored = pair.state.mDistance;
      EXPECT_EQ(pair.state.testIntersection(pair.a.getTransform(), pair.b.getTransform()), c.meets)
         << c.position.x;
      EXPECT_EQ(pair.state.mDistance, stored);
   }
}

TEST(GjkCollisionStateTest, ClosestPointsAndTheContactRecord)
{
   Pair pair({3, 0.1f, 0});
   Point3F onA, onB;
   EXPECT_FALSE(pair.state.closestPoints(onA, onB)); // nothing queried yet: no division by zero
   SceneObject* const bObject = reinterpret_cast<SceneObject*>(0x3000);
   pair.b.mObject = bObject;
   ASSERT_NEAR(pair.distance(), 2, 1e-3f);
   ASSERT_TRUE(pair.state.closestPoints(onA, onB));
   EXPECT_NEAR(onA.x, 0.5f, 1e-4f);
   // This point is in B's own space: the near face lies at x = 2.5 in the world but at -0.5 from
   // B's centre. Only x is compared, because the facing sides overlap and many y and z values are
   // equally close.
   EXPECT_NEAR(onB.x, -0.5f, 1e-4f);

   CollisionHit hit;
   pair.state.fillCollision(pair.a.getTransform(), &hit);
   EXPECT_EQ(hit.object, bObject);
   EXPECT_NEAR(hit.point.x, 0.5f, 1e-4f);
   // The normal points from B towards A, as the separation does: 0.5 - 2.5 = -2 along x.
   EXPECT_TRUE(pointNear(hit.normal, {-1, 0, 0}, 1e-4f));
   EXPECT_TRUE(pointNear(pair.state.mSeparation, {-2, 0, 0}, 1e-3f));

   GLRecorder::install();
   pair.state.renderSimplex();
   EXPECT_EQ(GLRecorder::count("glBegin"), 1u);
   EXPECT_EQ(GLRecorder::count("glVertex3f") % 6, 2u); // crosses of six points each, then one segment
   GLRecorder::restore();
}

TEST(GjkCollisionStateTest, SwapShapesTurnsThePairAround)
{
   Pair pair({3, 0, 0});
   CollisionStateRingEntry* const inA = pair.state.mEntryA;
   // No query has run yet, so this is the starting separation. Swapping must reverse its sign,
   // since it runs from the second shape to the first.
   const Point3F separation = pair.state.mSeparation;
   pair.state.swapShapes();
   EXPECT_EQ(pair.state.mConvexA, &pair.b);
   EXPECT_EQ(pair.state.mEntryB, inA);
   EXPECT_TRUE(pointNear(pair.state.mSeparation, -separation));
   EXPECT_NEAR(pair.distance(), 2, 1e-3f);
}

TEST(GjkCollisionStateTest, RingEntriesAreRecycledFirstInFirstReused)
{
   CollisionStateRingEntry* entry = CollisionStateRingEntry::alloc();
   EXPECT_EQ(entry->next, entry);
   EXPECT_EQ(entry->state, nullptr);
   CollisionStateRingEntry::release(entry);
   EXPECT_EQ(CollisionStateRingEntry::alloc(), entry);
   CollisionStateRingEntry::release(entry);

   // A state gives both entries back when it goes.
   CollisionStateRingEntry* inA = nullptr;
   {
      Pair pair({3, 0, 0});
      inA = pair.state.mEntryA;
      EXPECT_EQ(pair.a.mList.next, inA);
   }
   // Both entries of the pair are free again, in an order the test leaves open, so two are taken
   // and one of them must be inA.
   CollisionStateRingEntry* again = CollisionStateRingEntry::alloc();
   CollisionStateRingEntry* second = CollisionStateRingEntry::alloc();
   EXPECT_TRUE(again == inA || second == inA);
   CollisionStateRingEntry::release(again);
   CollisionStateRingEntry::release(second);
}

TEST(ClosestPointsOnSegmentsTest, Table)
{
   struct Case
   {
      const char* name;
      Point3F a0, a1, b0, b1;
      F32 squared;
      Point3F onA, onB;
   } cases[] = {
      {"perpendicular, crossing 1 apart", {-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, 1, {0, 0, 0}, {0, 0, 1}},
      {"touching", {-1, 0, 0}, {1, 0, 0}, {0.5f, -1, 0}, {0.5f, 1, 0}, 0, {0.5f, 0, 0}, {0.5f, 0, 0}},
      {"end parameter 0", {0, 0, 0}, {1, 0, 0}, {0, -1, 2}, {0, 1, 2}, 4, {0, 0, 0}, {0, 0, 2}},
      {"end parameter 1", {0, 0, 0}, {1, 0, 0}, {1, 2, -1}, {1, 2, 1}, 4, {1, 0, 0}, {1, 2, 0}},
      {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1e10f, {9, 9, 9}, {9, 9, 9}},
      {"zero length", {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1e10f, {9, 9, 9}, {9, 9, 9}},
      {"just beyond an end", {0, 0, 0}, {1, 0, 0}, {1.01f, -1, 1}, {1.01f, 1, 1}, 1e10f, {9, 9, 9}, {9, 9, 9}},
   };
   for (const Case& c : cases)
   {
      // The 9s reveal whether the outputs were written. For parallel lines, a segment without
      // length, or closest points that fall outside a segment, the routine returns 1e10 and leaves
      // them alone. Parameters 0 and 1 still count as inside; 1.01 does not and is not clamped.
      Point3F onA{9, 9, 9}, onB{9, 9, 9};
      const F32 squared = closestPointsOnSegments(c.a0, c.a1, c.b0, c.b1, &onA, &onB);
      EXPECT_NEAR(squared, c.squared, 1e-5f) << c.name;
      EXPECT_TRUE(pointNear(onA, c.onA)) << c.name;
      EXPECT_TRUE(pointNear(onB, c.onB)) << c.name;
   }
}
