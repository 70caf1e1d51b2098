// Convexes: the convex pieces of objects' collision shapes.
//
// An object keeps a sentinel convex heading the ring of convexes it has
// built (siblings). A moving convex keeps a working list: entries naming
// the convexes near it, each also linked into the named convex's reference
// ring so that convex can find and free every entry naming it. For each
// pair of its convex with a working-list convex whose boxes meet, a
// collision state (gjk.h) tracks the distance; the nearest states give
// contact features, tested against each other for contacts.
//
// Rules: ring entries come from one chunked allocator and are recycled
// through free lists, never freed singly; marking passes use one shared
// pass counter and each convex's tag instead of sets. Main thread only.
#pragma once

#include "collision/collision.h"
#include "collision/gjk.h"
#include "core/dynamicArray.h"

class AbstractPolyList;
class Convex;
struct CollisionBspNode;

/// An entry of a convex's working ring, also in the named convex's reference ring.
struct WorkingListEntry
{
   WorkingListEntry* wLinkNext;
   WorkingListEntry* wLinkPrev;
   WorkingListEntry* rLinkNext;
   WorkingListEntry* rLinkPrev;
   Convex* mConvex;

   /// All four links to itself.
   void init();
   void linkAfter(WorkingListEntry* anchor);          ///< into the working ring
   void linkReferenceAfter(WorkingListEntry* anchor); ///< into the reference ring
   /// Out of both rings, both left linked to itself.
   void unlink();
   /// A recycled or new entry, linked to itself.
   static WorkingListEntry* alloc();
   /// Unlinks the entry from both rings and puts it at the front of the free list.
   static void release(WorkingListEntry* entry);
};

/// The part of a convex facing a direction, in world space.
struct ContactFeature
{
   struct Edge
   {
      S32 vertex[2];
   };
   struct Face
   {
      Point3F normal;
      S32 vertex[3];
   };

   DynamicArray<Point3F> mVertexList;
   DynamicArray<Edge> mEdgeList;
   DynamicArray<Face> mFaceList;
   U32 material = 0;
   SceneObject* object = nullptr;

   /// Empties the arrays, keeping room for 64 vertices, 128 edges and 64 faces.
   void reset();
   /// True when p lies behind or on every face (always without faces).
   bool containsPoint(const Point3F& p) const;
   /// Hits for p within tolerance of a face and strictly inside its triangle.
   void testPointAgainstFaces(const Point3F& p, CollisionHitList* hits, bool flip, F32 tolerance) const;
   /// Hits for this feature's edges within tolerance of the segment start-end of other.
   void testEdgeAgainstEdges(const ContactFeature& other, const Point3F& start, const Point3F& end,
                             CollisionHitList* hits, F32 tolerance) const;
   /// Vertices against faces both ways, then edges against edges.
   bool collideWith(const ContactFeature& other, CollisionHitList* hits, F32 tolerance) const;
};

class Convex
{
 public:
   Convex();
   virtual ~Convex();
   Convex(const Convex&) = delete;
   Convex& operator=(const Convex&) = delete;

   /// Object to world.
   virtual const Matrix4F& getTransform() const;
   virtual const Point3F& getScale() const;
   virtual Box3F getWorldBox() const;
   /// The object's box scaled by scale, then mapped by transform (axis-aligned).
   virtual Box3F getBoundingBox(const Matrix4F& transform, const Point3F& scale) const;
   /// The farthest point along direction, both in the convex's own space.
   virtual Point3F support(const Point3F& direction) const { return {0, 0, 0}; }
   /// Appends, mapped by transform, the vertices, edges and faces facing direction.
   virtual void getContactFeature(const Matrix4F& transform, const Point3F& direction, ContactFeature* out);
   virtual void emitPolygons(AbstractPolyList* list) {}
   /// The space-partition tree of the convex's solid, for carving a polytope; none by default.
   virtual const CollisionBspNode* getCollisionTree() const { return nullptr; }

   // ---- siblings ----
   /// Links other into this ring right after this convex.
   void linkSibling(Convex* other);
   /// Deletes every sibling no working list names any more.
   void collectGarbage();
   /// Deletes every sibling.
   void deleteAll();

   // ---- working list ----
   /// Puts other at the front of this working list.
   WorkingListEntry* getWorkingListEntry(Convex* other);
   /// Drops entries whose convex left box (or has collision disabled) and asks
   /// the objects of mask overlapping box to add their convexes.
   void updateWorkingList(const Box3F& box, U32 typeMask);

   // ---- states and contacts ----
   /// Drops states whose pair no longer meets the grown box and creates
   /// states for working-list convexes that now do.
   void refreshStates(const Matrix4F& transform, const Point3F& scale, const Point3F* displacement);
   /// The state of least distance below dontCareDistance, or null.
   CollisionState* nearestState(const Matrix4F& transform, const Point3F& scale, F32 dontCareDistance);
   /// Contacts of every state within tolerance; true when hits holds any.
   bool gatherContacts(const Matrix4F& transform, const Point3F& scale, CollisionHitList* hits, F32 tolerance);

   SceneObject* getObject() const { return mObject; }
   Convex* getNext() const { return mNext; }
   const WorkingListEntry& getWorkingList() const { return mWorking; }
   const WorkingListEntry& getReferenceList() const { return mReference; }
   const CollisionStateRingEntry& getStateList() const { return mList; }

   Convex* mNext;
   Convex* mPrev;
   U32 mTag = 0;
   CollisionStateRingEntry mList;
   WorkingListEntry mWorking;
   WorkingListEntry mReference;
   SceneObject* mObject = nullptr;
   U32 mType = 0;

 protected:
   /// The state's other convex, with the state turned so this convex is A.
   Convex* facePair(CollisionStateRingEntry* entry);
};

/// The convex type code of box convexes.
constexpr U32 BoxConvexType = 1;

class BoxConvex : public Convex
{
 public:
   BoxConvex() { mType = BoxConvexType; }

   Point3F support(const Point3F& direction) const override;
   void getContactFeature(const Matrix4F& transform, const Point3F& direction, ContactFeature* out) override;
   void emitPolygons(AbstractPolyList* list) override;
   /// Corner k: + half extents on x for bit 0, y for bit 1, z for bit 2.
   Point3F getCorner(U32 k) const;

   Point3F mCenter;
   Point3F mSize; ///< half extents

 protected:
   void addEdgeFeature(U32 i, U32 j, const Matrix4F& transform, ContactFeature* out) const;
   void addFaceFeature(U32 face, const Matrix4F& transform, ContactFeature* out) const;
};

/// A box that stays axis-aligned in the world whatever its object's rotation.
class OrthoBoxConvex : public BoxConvex
{
 public:
   /// Identity rotation with the object's position.
   const Matrix4F& getTransform() const override;

 private:
   mutable Matrix4F mOrthoMatrix;
};

/// The shared marking-pass counter: a convex whose tag equals it was
/// visited in the current pass.
extern U32 sConvexPassTag;
/// Starts a marking pass: advances the counter, skipping 0 (the tag of a
/// fresh convex, which must never count as visited).
U32 nextConvexPass();

/// Boxes that only touch overlap.
inline bool boxesOverlap(const Box3F& a, const Box3F& b)
{
   return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
          a.min.z <= b.max.z && b.min.z <= a.max.z;
}
