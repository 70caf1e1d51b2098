/*
 * Tracks the distances between a convex and its neighbours and turns close pairs into contacts.
 * Working-list entries name the candidates; refreshStates creates states for those in reach and
 * deletes the rest, nearestState refreshes and then measures them, and gatherContacts collides the
 * facing features of pairs whose stored distance is small enough. Distances must therefore be
 * computed before contacts are gathered. Ring entries come from a pool shared by all convexes, and
 * a dying convex removes itself from the rings of others. Box convexes supply corners, facing
 * features and polygons from two constant tables.
 */
#include "collision/convex.h"

#include <cmath>

#include "collision/abstractPolyList.h"
#include "core/chunkedAllocator.h"

namespace
{
/// The ring entries' storage: one chunked allocator and two free lists.
struct EntryPool
{
   ChunkedAllocator allocator{16376};
   CollisionStateRingEntry freeStates;
   WorkingListEntry freeWorking;

   EntryPool()
   {
      // The heads must link to themselves before use, since alloc recognises an empty free list by
      // a head whose next is itself.
      freeStates.init();
      freeWorking.init();
   }
};

EntryPool& pool()
{
   // Built on the first call, so the pool is ready however early an entry is requested.
   static EntryPool shared;
   return shared;
}


// One side of a box. The corners use getCorner's numbering and run clockwise seen from outside,
// which the inside test in testPointAgainstFaces depends on. The axis picks the transform column
// that gives the normal, turned over when negated is set.
struct BoxFace
{
   U8 corner[4];
   U8 axis;
   bool negated;
};
const BoxFace kBoxFaces[6] = {
   {{0, 4, 5, 1}, 1, true}, {{0, 2, 6, 4}, 0, true}, {{3, 7, 6, 2}, 1, false},
   {{3, 1, 5, 7}, 0, false}, {{0, 1, 3, 2}, 2, true}, {{4, 6, 7, 5}, 2, false},
};

// The three corners joined to a corner by an edge, and the kBoxFaces index of the side spanned by
// each pair of them.
struct BoxCorner
{
   U8 neighbour[3]; ///< a, b, c
   U8 faceAB, faceAC, faceBC;
};
// Neighbours are in ascending corner number, not axis order. Corner 2 has 0, 3 and 6; its faceAB
// is 4, the side holding corners 0, 2 and 3. Reordering kBoxFaces means renumbering these entries.
const BoxCorner kBoxCorners[8] = {
   {{1, 2, 4}, 4, 0, 1}, {{0, 3, 5}, 4, 0, 3}, {{0, 3, 6}, 4, 1, 2}, {{1, 2, 7}, 4, 3, 2},
   {{0, 5, 6}, 0, 1, 5}, {{1, 4, 7}, 0, 3, 5}, {{2, 4, 7}, 1, 2, 5}, {{3, 5, 6}, 3, 2, 5},
};

Matrix4F scaled(const Matrix4F& m, const Point3F& scale)
{
   Matrix4F out = m;
   out.mulScale(scale);
   return out;
}

/// (scale by 1 / scale) x the rigid inverse of m: world to the scaled object's space.
Matrix4F scaledRigidInverse(const Matrix4F& m, const Point3F& scale)
{
   Matrix4F inverse = m;
   MathRoutines::invertRigid(inverse);
   Matrix4F shrink;
   shrink.m[0] = 1 / scale.x;
   shrink.m[5] = 1 / scale.y;
   shrink.m[10] = 1 / scale.z;
   Matrix4F out;
   MathRoutines::multiplyMatrices(shrink, inverse, out);
   return out;
}
} // namespace

// The first pass steps this to 0, skips that and uses tag 1.
U32 sConvexPassTag = 0xFFFFFFFF;

U32 nextConvexPass()
{
   if (++sConvexPassTag == 0)
      ++sConvexPassTag;
   return sConvexPassTag;
}

// ---- ring entries -------------------------------------------------------------------

CollisionStateRingEntry* CollisionStateRingEntry::alloc()
{
   CollisionStateRingEntry& free = pool().freeStates;
   CollisionStateRingEntry* entry = free.next;
   // A head linked to itself means nothing to recycle, so fresh memory is taken. A recycled entry
   // must be unlinked before init, which would otherwise overwrite its links and leave its old
   // neighbours pointing at it.
   if (entry != &free)
      entry->unlink();
   else
      entry = static_cast<CollisionStateRingEntry*>(pool().allocator.alloc(sizeof(CollisionStateRingEntry)));
   entry->init();
   return entry;
}

void CollisionStateRingEntry::release(CollisionStateRingEntry* entry)
{
   entry->unlink();
   entry->state = nullptr;
   entry->linkAfter(&pool().freeStates);
}

void WorkingListEntry::init()
{
   wLinkNext = wLinkPrev = rLinkNext = rLinkPrev = this;
   mConvex = nullptr;
}

// The entry must not be in another working ring, as its old links are overwritten without mending
// that ring. The old successor is updated before the anchor, because it is reached through the
// anchor's next link.
void WorkingListEntry::linkAfter(WorkingListEntry* anchor)
{
   wLinkNext = anchor->wLinkNext;
   wLinkPrev = anchor;
   anchor->wLinkNext->wLinkPrev = this;
   anchor->wLinkNext = this;
}

void WorkingListEntry::linkReferenceAfter(WorkingListEntry* anchor)
{
   rLinkNext = anchor->rLinkNext;
   rLinkPrev = anchor;
   anchor->rLinkNext->rLinkPrev = this;
   anchor->rLinkNext = this;
}

// Harmless on an entry linked to itself, so an entry in just one of the rings, such as one in the
// free list, can be unlinked too.
void WorkingListEntry::unlink()
{
   wLinkPrev->wLinkNext = wLinkNext;
   wLinkNext->wLinkPrev = wLinkPrev;
   wLinkNext = wLinkPrev = this;
   rLinkPrev->rLinkNext = rLinkNext;
   rLinkNext->rLinkPrev = rLinkPrev;
   rLinkNext = rLinkPrev = this;
}

WorkingListEntry* WorkingListEntry::alloc()
{
   WorkingListEntry& free = pool().freeWorking;
   WorkingListEntry* entry = free.wLinkNext;
   if (entry != &free)
      entry->unlink();
   else
      entry = static_cast<WorkingListEntry*>(pool().allocator.alloc(sizeof(WorkingListEntry)));
   entry->init();
   return entry;
}

void WorkingListEntry::release(WorkingListEntry* entry)
{
   entry->unlink();
   entry->mConvex = nullptr;
   // The free list uses the working links alone; the reference links stay on the entry itself.
   entry->linkAfter(&pool().freeWorking);
}

// ---- Convex: siblings and working list ---------------------------------------------

Convex::Convex() : mNext(this), mPrev(this)
{
   mList.init();
   mWorking.init();
   mReference.init();
}

Convex::~Convex()
{
   mPrev->mNext = mNext;
   mNext->mPrev = mPrev;
   // Relies on a state's destructor taking its entry out of this ring; the loop reads the head
   // afresh each time and would not end otherwise.
   while (mList.next != &mList)
      delete mList.next->state;
   while (mWorking.wLinkNext != &mWorking)
      WorkingListEntry::release(mWorking.wLinkNext);
   // These entries belong to other convexes' working lists. Releasing them here keeps those lists
   // from naming a deleted convex.
   while (mReference.rLinkNext != &mReference)
      WorkingListEntry::release(mReference.rLinkNext);
}

// The other convex must be alone in its ring, since its previous links are overwritten.
void Convex::linkSibling(Convex* other)
{
   other->mPrev = this;
   other->mNext = mNext;
   mNext->mPrev = other;
   mNext = other;
}

void Convex::collectGarbage()
{
   for (Convex* c = mNext; c != this;)
   {
      // Read before the delete, which destroys the links. The convex this is called on is not a
      // candidate itself.
      Convex* next = c->mNext;
      if (c->mReference.rLinkNext == &c->mReference)
         delete c;
      c = next;
   }
}

void Convex::deleteAll()
{
   // Each deletion unlinks the sibling, which moves mNext on until the ring holds this convex
   // alone.
   while (mNext != this)
      delete mNext;
}

// Does not look for an existing entry, so naming the same convex twice gives two entries.
WorkingListEntry* Convex::getWorkingListEntry(Convex* other)
{
   WorkingListEntry* entry = WorkingListEntry::alloc();
   entry->mConvex = other;
   entry->linkAfter(&mWorking);
   entry->linkReferenceAfter(&other->mReference);
   return entry;
}

void Convex::getContactFeature(const Matrix4F& transform, const Point3F& direction, ContactFeature* out)
{
   out->object = nullptr;
}

// ---- Convex: states and contacts -------------------------------------------------------

Convex* Convex::facePair(CollisionStateRingEntry* entry)
{
   CollisionState* state = entry->state;
   // Either convex of a pair may be A, depending on who created or last turned the state. The
   // entry must come from this convex's own ring.
   if (state->mEntryA != entry)
      state->swapShapes();
   return state->mConvexB;
}

void Convex::refreshStates(const Matrix4F& transform, const Point3F& scale, const Point3F* displacement)
{
   Box3F reach = getBoundingBox(transform, scale);
   reach.min = reach.min - Point3F{1, 1, 1};
   reach.max = reach.max + Point3F{1, 1, 1};
   if (displacement)
   {
      // Covers the start and end of the move with one box. On x, a box from 0 to 2 grows to -1 to
      // 3; a displacement of 5 gives 4 to 8, and the union is -1 to 8.
      const Box3F moved{reach.min + *displacement, reach.max + *displacement};
      for (U32 axis = 0; axis < 3; axis++)
      {
         reach.min[axis] = std::min(reach.min[axis], moved.min[axis]);
         reach.max[axis] = std::max(reach.max[axis], moved.max[axis]);
      }
   }

   const U32 pass = nextConvexPass();
   for (CollisionStateRingEntry* entry = mList.next; entry != &mList;)
   {
      CollisionStateRingEntry* next = entry->next;
      CollisionState* state = entry->state;
      Convex* other = state->mConvexA == this ? state->mConvexB : state->mConvexA;
      // Marks partners that already have a state, so the second loop does not create another for
      // the same pair.
      other->mTag = pass;
      if (!boxesOverlap(reach, other->getWorldBox()))
         delete state;
      entry = next;
   }

   for (WorkingListEntry* entry = mWorking.wLinkNext; entry != &mWorking; entry = entry->wLinkNext)
   {
      Convex* other = entry->mConvex;
      if (other->mTag == pass || !boxesOverlap(reach, other->getWorldBox()))
         continue;
      GjkCollisionState* state = new GjkCollisionState;
      state->setShapes(this, other, transform, other->getTransform());
      // One entry goes in each convex's ring, so whichever is destroyed first finds the state and
      // deletes it.
      state->mEntryA->linkAfter(&mList);
      state->mEntryB->linkAfter(&other->mList);
   }
}

CollisionState* Convex::nearestState(const Matrix4F& transform, const Point3F& scale, F32 dontCareDistance)
{
   refreshStates(transform, scale, nullptr);
   const Matrix4F toWorld = scaled(transform, scale);
   // Computed once for the whole loop, as this convex is the same in each pair.
   const Matrix4F fromWorld = scaledRigidInverse(transform, scale);

   CollisionState* nearest = nullptr;
   F32 nearestDistance = 1e30f;
   for (CollisionStateRingEntry* entry = mList.next; entry != &mList; entry = entry->next)
   {
      Convex* other = facePair(entry);
      const Matrix4F otherToWorld = scaled(other->getTransform(), other->getScale());
      const Matrix4F otherFromWorld = scaledRigidInverse(other->getTransform(), other->getScale());
      const F32 distance =
         entry->state->computeDistance(toWorld, otherToWorld, dontCareDistance, &fromWorld, &otherFromWorld);
      // On equal distances the state met first in the ring wins.
      if (distance < nearestDistance)
      {
         nearestDistance = distance;
         nearest = entry->state;
      }
   }
   return nearestDistance < dontCareDistance ? nearest : nullptr;
}

// Uses the distance and separation stored in each state and refreshes neither, so they must be
// current for this transform.
bool Convex::gatherContacts(const Matrix4F& transform, const Point3F& scale, CollisionHitList* hits, F32 tolerance)
{
   // Reused between calls so steady-state contact gathering allocates nothing.
   static ContactFeature featureA, featureB;
   const Matrix4F toWorld = scaled(transform, scale);
   Matrix4F fromWorld = toWorld;
   MathRoutines::invertAffine(fromWorld);

   for (CollisionStateRingEntry* entry = mList.next; entry != &mList; entry = entry->next)
   {
      Convex* other = facePair(entry);
      const CollisionState* state = entry->state;
      // Written as a negation so that a NaN distance is skipped as well.
      if (!(state->mDistance <= tolerance))
         continue;
      featureA.reset();
      featureB.reset();
      // The two features are asked for in opposite directions, so that they face each other. The
      // separation is in world space and is turned into each convex's own space first.
      getContactFeature(toWorld, fromWorld.mulVector(-state->mSeparation), &featureA);
      const Matrix4F otherToWorld = scaled(other->getTransform(), other->getScale());
      Matrix4F otherFromWorld = otherToWorld;
      MathRoutines::invertAffine(otherFromWorld);
      other->getContactFeature(otherToWorld, otherFromWorld.mulVector(state->mSeparation), &featureB);
      featureA.collideWith(featureB, hits, tolerance);
   }
   // The list is not emptied here, so hits from an earlier call also give true.
   return hits->count > 0;
}

// ---- contact features ------------------------------------------------------------------

void ContactFeature::reset()
{
   // Sizing up and then clearing reserves storage without leaving elements behind.
   if (mVertexList.capacity() < 64)
      mVertexList.setSize(64);
   if (mEdgeList.capacity() < 128)
      mEdgeList.setSize(128);
   if (mFaceList.capacity() < 64)
      mFaceList.setSize(64);
   mVertexList.clear();
   mEdgeList.clear();
   mFaceList.clear();
   material = 0;
   object = nullptr;
}

bool ContactFeature::containsPoint(const Point3F& p) const
{
   for (const Face& face : mFaceList)
      if (mDot(p - mVertexList[face.vertex[0]], face.normal) > 0)
         return false;
   return true;
}

void ContactFeature::testPointAgainstFaces(const Point3F& p, CollisionHitList* hits, bool flip, F32 tolerance) const
{
   for (const Face& face : mFaceList)
   {
      if (hits->isFull())
         return;
      const Point3F corners[3] = {mVertexList[face.vertex[0]], mVertexList[face.vertex[1]],
                                  mVertexList[face.vertex[2]]};
      const F32 s = mDot(face.normal, p - corners[0]);
      if (s < -tolerance || s > tolerance)
         continue;
      bool inside = true;
      for (U32 e = 0; e < 3 && inside; e++)
      {
         // The cross product points out of the triangle across this edge. With normal (0, 0, 1)
         // and edge (0, 1, 0) it is (-1, 0, 0), so a point 2 further along x gives -2 and is
         // inside. A point exactly on the edge gives 0 and is rejected.
         const Point3F& start = corners[e];
         const Point3F along = corners[(e + 1) % 3] - start;
         inside = mDot(mCross(face.normal, along), p - start) < 0;
      }
      if (!inside)
         continue;
      // Cannot be null, as the loop has just checked for room and adds one hit per face.
      CollisionHit& hit = *hits->append();
      hit.object = object;
      hit.point = p;
      hit.normal = flip ? -face.normal : face.normal;
      hit.material = material;
      hit.distance = s;
   }
}

void ContactFeature::testEdgeAgainstEdges(const ContactFeature& other, const Point3F& start, const Point3F& end,
                                          CollisionHitList* hits, F32 tolerance) const
{
   for (const Edge& edge : mEdgeList)
   {
      if (hits->isFull())
         return;
      Point3F onSegment, onEdge;
      const F32 squared = closestPointsOnSegments(start, end, mVertexList[edge.vertex[0]],
                                                  mVertexList[edge.vertex[1]], &onSegment, &onEdge);
      if (squared > tolerance * tolerance)
         continue;
      F32 distance = std::sqrt(squared);
      if (containsPoint(onSegment) || other.containsPoint(onEdge))
         distance = -distance;
      CollisionHit& hit = *hits->append();
      hit.object = object;
      hit.point = onSegment;
      // Dividing by the signed distance gives a unit normal and turns it round when penetrating: a
      // gap of (0, 0, -0.02) with distance -0.02 gives (0, 0, 1). Near 0 there is no usable
      // direction, so the normal is zero.
      hit.normal = distance > -1e-8f && distance < 1e-8f ? Point3F{0, 0, 0} : (onSegment - onEdge) * (1 / distance);
      hit.material = material;
      hit.distance = distance;
   }
}

bool ContactFeature::collideWith(const ContactFeature& other, CollisionHitList* hits, F32 tolerance) const
{
   for (const Point3F& p : mVertexList)
      other.testPointAgainstFaces(p, hits, false, tolerance);
   for (const Point3F& p : other.mVertexList)
   {
      const U32 before = hits->count;
      // Flipped because these are this feature's own faces; the normal then points from other
      // towards this feature, as in the loop above.
      testPointAgainstFaces(p, hits, true, tolerance);
      if (hits->count > before)
      {
         hits->hits[hits->count - 1].material = other.material;
         hits->hits[hits->count - 1].object = other.object;
      }
   }
   for (const Edge& edge : mEdgeList)
      other.testEdgeAgainstEdges(*this, mVertexList[edge.vertex[0]], mVertexList[edge.vertex[1]], hits, tolerance);
   // True even without a contact; gatherContacts looks at the hit count instead.
   return true;
}

// ---- box convexes -----------------------------------------------------------------------

Point3F BoxConvex::getCorner(U32 k) const
{
   return {mCenter.x + ((k & 1) ? mSize.x : -mSize.x), mCenter.y + ((k & 2) ? mSize.y : -mSize.y),
           mCenter.z + ((k & 4) ? mSize.z : -mSize.z)};
}

Point3F BoxConvex::support(const Point3F& direction) const
{
   // The sign of each component picks the side, with 0 going to the positive one: (-1, 0, 2)
   // selects bits 2 and 4, corner 6.
   return getCorner((direction.x >= 0 ? 1 : 0) | (direction.y >= 0 ? 2 : 0) | (direction.z >= 0 ? 4 : 0));
}

void BoxConvex::addEdgeFeature(U32 i, U32 j, const Matrix4F& transform, ContactFeature* out) const
{
   // Edge indices are relative to the whole vertex array, which may already hold points.
   const S32 first = S32(out->mVertexList.size());
   out->mVertexList.push_back(transform.mulPoint(getCorner(i)));
   out->mVertexList.push_back(transform.mulPoint(getCorner(j)));
   out->mEdgeList.push_back({{first, first + 1}});
}

void BoxConvex::addFaceFeature(U32 face, const Matrix4F& transform, ContactFeature* out) const
{
   const BoxFace& f = kBoxFaces[face];
   const S32 v = S32(out->mVertexList.size());
   for (U8 corner : f.corner)
      out->mVertexList.push_back(transform.mulPoint(getCorner(corner)));
   for (S32 i = 0; i < 4; i++)
      out->mEdgeList.push_back({{v + i, v + (i + 1) % 4}});
   // Unit length, so face tests measure true distances under a scaled transform.
   Point3F normal = transform.getColumn3(f.axis);
   MathRoutines::normalize3F(normal);
   if (f.negated)
      normal = -normal;
   // Splits the side along the diagonal from its first to its third corner, keeping the corner
   // order. The diagonal is not added as an edge.
   out->mFaceList.push_back({normal, {v, v + 1, v + 2}});
   out->mFaceList.push_back({normal, {v, v + 2, v + 3}});
}

void BoxConvex::getContactFeature(const Matrix4F& transform, const Point3F& direction, ContactFeature* out)
{
   out->material = 0;
   out->object = mObject;
   const U32 v = (direction.x >= 0 ? 1 : 0) | (direction.y >= 0 ? 2 : 0) | (direction.z >= 0 ? 4 : 0);
   Point3F normal = direction;
   MathRoutines::normalize3F(normal);
   PlaneF plane;
   // This plane passes through the extreme corner, square to the direction. Neighbours within 0.1
   // of it, in the convex's own units, count as facing the same way.
   plane.set(normal, -mDot(normal, getCorner(v)));

   const BoxCorner& corner = kBoxCorners[v];
   U32 mask = 0;
   for (U32 i = 0; i < 3; i++)
   {
      const F32 distance = plane.distToPlane(getCorner(corner.neighbour[i]));
      if (distance > -0.1f && distance < 0.1f)
         mask |= 1u << i;
   }
   // The marked neighbours decide between corner, edge and side. With half extents of 1 and
   // direction (0, 0, 1), v is 7 with neighbours 3, 5 and 6 at distances -2, 0 and 0; the mask is
   // 6, so faceBC gives side 5, the top.
   switch (mask)
   {
   case 0:
      out->mVertexList.push_back(transform.mulPoint(getCorner(v)));
      break;
   case 1:
   case 2:
   case 4:
      addEdgeFeature(v, corner.neighbour[mask == 1 ? 0 : (mask == 2 ? 1 : 2)], transform, out);
      break;
   case 3:
      addFaceFeature(corner.faceAB, transform, out);
      break;
   case 5:
      addFaceFeature(corner.faceAC, transform, out);
      break;
   case 6:
      addFaceFeature(corner.faceBC, transform, out);
      break;
   default: // every neighbour on the plane: nothing stands out
      break;
   }
}

void BoxConvex::emitPolygons(AbstractPolyList* list)
{
   // Must come before the points, which lists such as ClippedPolyList transform as they are added.
   list->setTransform(&getTransform(), getScale());
   list->setObject(mObject);
   U32 base = 0;
   for (U32 k = 0; k < 8; k++)
   {
      const U32 index = list->addPoint(getCorner(k));
      // Just the first index is kept; the rest are taken as base + corner, so the list must number
      // these eight points consecutively.
      if (k == 0)
         base = index;
   }
   for (U32 f = 0; f < 6; f++)
   {
      const BoxFace& face = kBoxFaces[f];
      list->begin(0, f);
      for (U8 corner : face.corner)
         list->vertex(base + corner);
      // Set before end, where a clipping list tests the plane.
      list->plane3(base + face.corner[0], base + face.corner[1], base + face.corner[2]);
      list->end();
   }
}
