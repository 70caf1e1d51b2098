// Convexes: box supports and contact features, the sibling ring, working
// lists and their entries, collision states and contacts.
#include "collision/clippedPolyList.h"
#include "collision/convexTestSupport.h"

namespace
{
// The working list is a ring closed by mWorking, which is a sentinel and not an entry. An empty
// list links to itself and counts 0.
U32 countWorking(const Convex& convex)
{
   U32 n = 0;
   for (const WorkingListEntry* e = convex.mWorking.wLinkNext; e != &convex.mWorking; e = e->wLinkNext)
      n++;
   return n;
}

// Counts the collision states the same way, around the sentinel mList. A state sits in the rings
// of both its convexes, so either side can be counted.
U32 countStates(const Convex& convex)
{
   U32 n = 0;
   for (const CollisionStateRingEntry* e = convex.mList.next; e != &convex.mList; e = e->next)
      n++;
   return n;
}

const Matrix4F kIdentity;
const Point3F kUnitScale{1, 1, 1};
} // namespace

TEST(BoxConvexTest, SupportPicksTheCornerBySign)
{
   PlacedBox box({0, 0, 0});
   box.mCenter = {1, 2, 3};
   // A zero component counts as positive, so the zero direction gives the corner at the centre
   // plus 0.5 on each axis.
   EXPECT_TRUE(pointNear(box.support({0, 0, 0}), {1.5f, 2.5f, 3.5f}));
   // The sign alone decides, however small the component: -0.0001 in z already picks 3 - 0.5 =
   // 2.5.
   EXPECT_TRUE(pointNear(box.support({-1, 0.1f, -0.0001f}), {0.5f, 2.5f, 2.5f}));
   // The bits of the index choose the side of each axis, x in the lowest. 6 is binary 110: low x,
   // high y, high z.
   EXPECT_TRUE(pointNear(box.getCorner(6), {0.5f, 2.5f, 3.5f}));
}

TEST(BoxConvexTest, ContactFeatureByDirection)
{
   // A face comes as 4 vertices, 4 edges and 2 triangles, an edge as 2 vertices and 1 edge, a
   // corner as 1 vertex. The normal is compared per triangle, so rows without faces leave it
   // empty.
   struct Case
   {
      const char* name;
      Point3F direction;
      U32 vertices, edges, faces;
      Point3F faceNormal;
   } cases[] = {
      {"up: the top face", {0, 0, 1}, 4, 4, 2, {0, 0, 1}},
      {"+x: the +x face", {1, 0, 0}, 4, 4, 2, {1, 0, 0}},
      {"-y: the -y face", {0, -1, 0}, 4, 4, 2, {0, -1, 0}},
      {"diagonal: one corner", {1, 1, 1}, 1, 0, 0, {}},
      {"xy diagonal: the vertical edge", {1, 1, 0}, 2, 1, 0, {}},
      {"nearly up: still the top face", {0.02f, 0.01f, 1}, 4, 4, 2, {0, 0, 1}},
   };
   for (const Case& c : cases)
   {
      PlacedBox box({0, 0, 0});
      // A made-up address that serves as a label: it is compared below and must not be
      // dereferenced.
      box.mObject = reinterpret_cast<SceneObject*>(0x10);
      ContactFeature feature;
      feature.reset();
      Matrix4F moved;
      // The box itself stays at the origin and just the matrix passed in is moved, so the checks
      // below fail if the feature is built from the box's own transform.
      moved.setPosition({5, 0, 0});
      box.getContactFeature(moved, c.direction, &feature);
      EXPECT_EQ(feature.mVertexList.size(), c.vertices) << c.name;
      EXPECT_EQ(feature.mEdgeList.size(), c.edges) << c.name;
      EXPECT_EQ(feature.mFaceList.size(), c.faces) << c.name;
      EXPECT_EQ(feature.object, box.mObject);
      for (const ContactFeature::Face& face : feature.mFaceList)
         EXPECT_TRUE(pointNear(face.normal, c.faceNormal)) << c.name;
      for (const Point3F& p : feature.mVertexList) // mapped by the transform, towards the direction
         EXPECT_GT(mDot(p - Point3F{5, 0, 0}, c.direction), 0) << c.name;
   }
}

TEST(BoxConvexTest, EmitPolygonsGivesSixOutwardFaces)
{
   PlacedBox box({2, 0, 0});
   ClippedPolyList list;
   box.emitPolygons(&list);
   ASSERT_EQ(list.mPolyList.size(), 6u);
   for (U32 f = 0; f < 6; f++)
   {
      EXPECT_EQ(list.mPolyList[f].surfaceKey, f);
      // The centre lies half a unit behind each plane; a face turned inwards would give +0.5.
      EXPECT_NEAR(list.mPolyList[f].plane.distToPlane({2, 0, 0}), -0.5f, 1e-6f) << f;
   }
}

TEST(ContactFeatureTest, PointsAgainstFacesAndContainment)
{
   PlacedBox box({0, 0, 0});
   ContactFeature top;
   // The feature gathers into lists, so it is reset before it is filled.
   top.reset();
   box.getContactFeature(kIdentity, {0, 0, 1}, &top);
   EXPECT_TRUE(top.containsPoint({0, 0, 0.4f}));
   EXPECT_FALSE(top.containsPoint({0, 0, 0.6f}));

   // The top face lies at z = 0.5 and the tolerance is 0.1. Points 0.05 above or below it hit, one
   // 0.2 above does not, and x = 0.7 is past the edge at 0.5. A point right on the diagonal shared
   // by the two triangles is expected to hit neither.
   struct Case
   {
      Point3F p;
      bool hit;
   } cases[] = {{{0.1f, 0.2f, 0.55f}, true},  {{0.1f, 0.2f, 0.45f}, true}, {{0.1f, 0.2f, 0.7f}, false},
                {{0.7f, 0.2f, 0.5f}, false}, {{0.25f, 0.25f, 0.5f}, false}}; // the last lies on the diagonal
   for (const Case& c : cases)
   {
      CollisionHitList hits;
      top.testPointAgainstFaces(c.p, &hits, true, 0.1f);
      EXPECT_EQ(hits.count, c.hit ? 1u : 0u) << c.p.x << " " << c.p.z;
      if (hits.count)
      {
         // The distance is signed: z = 0.55 gives 0.05 and z = 0.45 gives -0.05.
         EXPECT_NEAR(hits.hits[0].distance, c.p.z - 0.5f, 1e-6f);
         EXPECT_TRUE(pointNear(hits.hits[0].normal, {0, 0, -1})); // flipped
      }
   }
}

TEST(ConvexTest, WorkingListEntriesLinkBothRingsAndAreReused)
{
   PlacedBox mover({0, 0, 0}), near1({1, 0, 0}), near2({0, 1, 0});
   WorkingListEntry* first = mover.getWorkingListEntry(&near1);
   WorkingListEntry* second = mover.getWorkingListEntry(&near2);
   EXPECT_EQ(mover.mWorking.wLinkNext, second); // at the front
   EXPECT_EQ(near1.mReference.rLinkNext, first);
   EXPECT_EQ(countWorking(mover), 2u);

   // Releasing takes the entry out of both rings, so near1's reference ring is back to its
   // sentinel linking to itself.
   WorkingListEntry::release(first);
   EXPECT_EQ(near1.mReference.rLinkNext, &near1.mReference);
   EXPECT_EQ(countWorking(mover), 1u);
   EXPECT_EQ(mover.getWorkingListEntry(&near1), first); // the freed entry comes back first
}

// A convex is named while some working list holds an entry for it. Collection deletes the siblings
// whose reference ring is empty.
TEST(ConvexTest, SiblingGarbageCollectionKeepsNamedConvexes)
{
   Convex owner; // an object's sentinel
   // Both come from new because the owner's ring deletes them: unnamed is gone after
   // collectGarbage and named after deleteAll, and neither pointer may be used from then on.
   PlacedBox* named = new PlacedBox({0, 0, 0});
   PlacedBox* unnamed = new PlacedBox({5, 0, 0});
   owner.linkSibling(named);
   owner.linkSibling(unnamed);
   EXPECT_EQ(owner.mNext, unnamed);

   PlacedBox mover({1, 0, 0});
   mover.getWorkingListEntry(named);
   owner.collectGarbage();
   EXPECT_EQ(owner.mNext, named);
   EXPECT_EQ(named->mNext, &owner);

   // Deleting the convex frees the entry naming it.
   owner.deleteAll();
   EXPECT_EQ(owner.mNext, &owner);
   EXPECT_EQ(countWorking(mover), 0u);
}

TEST(ConvexTest, RefreshStatesFollowsTheGrownBox)
{
   // The pass counter wraps past 0 without taking fresh convexes (tag 0) for visited ones.
   sConvexPassTag = 0xFFFFFFFF;
   // The mover ends at x = 0.5 and the other begins at 1.3, which is inside the grown edge at 1.5.
   PlacedBox mover({0, 0, 0}), other({1.8f, 0, 0}); // 0.8 apart, within the box grown by 1
   mover.getWorkingListEntry(&other);
   mover.refreshStates(mover.getTransform(), kUnitScale, nullptr);
   ASSERT_EQ(countStates(mover), 1u);
   EXPECT_EQ(countStates(other), 1u);
   mover.refreshStates(mover.getTransform(), kUnitScale, nullptr);
   EXPECT_EQ(countStates(mover), 1u); // kept, not duplicated

   // The other now begins at x = 2.5, past the grown edge at 1.5, so the state has to leave both
   // rings.
   other.place({3, 0, 0}); // beyond the box grown by 1
   mover.refreshStates(mover.getTransform(), kUnitScale, nullptr);
   EXPECT_EQ(countStates(mover), 0u);
   EXPECT_EQ(countStates(other), 0u);
   // A displacement towards it brings it back.
   const Point3F move{2, 0, 0};
   // The displacement carries the mover's edge to 2.5 and the growth takes it to 3.5, so the box
   // that begins at 2.5 is reached again.
   mover.refreshStates(mover.getTransform(), kUnitScale, &move);
   EXPECT_EQ(countStates(mover), 1u);
}

TEST(ConvexTest, NearestStateAndContactsOfStackedBoxes)
{
   // The upper box's bottom is at 1.01 - 0.5 = 0.51, a gap of 0.01 above the lower one's top. The
   // far box begins at x = 1.8, beyond the grown edge at 1.5.
   PlacedBox lower({0, 0, 0}), upper({0.2f, 0.1f, 1.01f}), far({2.3f, 0, 0});
   SceneObject* const upperObject = reinterpret_cast<SceneObject*>(0x20);
   upper.mObject = upperObject;
   lower.getWorkingListEntry(&upper);
   lower.getWorkingListEntry(&far);

   // The limit 0.005 is smaller than the gap of 0.01, so no state qualifies. No refreshStates call
   // comes first: nearestState has to find the states by itself.
   EXPECT_EQ(lower.nearestState(lower.getTransform(), kUnitScale, 0.005f), nullptr);
   CollisionState* nearest = lower.nearestState(lower.getTransform(), kUnitScale, 1e30f);
   ASSERT_NE(nearest, nullptr);
   EXPECT_EQ(nearest->mConvexB, &upper);
   EXPECT_NEAR(nearest->mDistance, 0.01f, 1e-3f);

   CollisionHitList hits;
   ASSERT_TRUE(lower.gatherContacts(lower.getTransform(), kUnitScale, &hits, 0.1f));
   bool sawUpperFace = false;
   for (U32 i = 0; i < hits.count; i++)
   {
      EXPECT_LE(std::fabs(hits.hits[i].distance), 0.1f);
      // The hit on the upper box must name its object and have a normal pointing down, towards the
      // lower box.
      if (hits.hits[i].object == upperObject && pointNear(hits.hits[i].normal, {0, 0, -1}))
         sawUpperFace = true;
   }
   EXPECT_TRUE(sawUpperFace);

   // far stays in the working list without a state: it is beyond the grown box.
   EXPECT_EQ(countStates(lower), 1u);
   EXPECT_EQ(countWorking(lower), 2u);

   // Deleting a convex deletes its states.
   {
      // The bottom of this box is at 0.7, only 0.2 above the lower one, so it gets a state.
      // Leaving the block destroys it, and both its state and its working list entry must go with
      // it.
      PlacedBox passing({0, 0, 1.2f});
      lower.getWorkingListEntry(&passing);
      lower.refreshStates(lower.getTransform(), kUnitScale, nullptr);
      EXPECT_EQ(countStates(lower), 2u);
   }
   EXPECT_EQ(countStates(lower), 1u);
   EXPECT_EQ(countWorking(lower), 2u);
}

TEST(ConvexTest, UpdateWorkingListDropsConvexesOutsideTheBox)
{
   PlacedBox mover({0, 0, 0}), inside({1, 0, 0}), outside({8, 0, 0});
   mover.getWorkingListEntry(&inside);
   WorkingListEntry* dropped = mover.getWorkingListEntry(&outside);
   mover.updateWorkingList({{-2, -2, -2}, {2, 2, 2}}, U32_MAX);
   EXPECT_EQ(countWorking(mover), 1u);
   EXPECT_EQ(mover.mWorking.wLinkNext->mConvex, &inside);
   // Getting the same pointer back shows that the entry was freed for reuse and not just unlinked.
   EXPECT_EQ(mover.getWorkingListEntry(&outside), dropped);
}
