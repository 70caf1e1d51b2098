// Collision states: one persistent record per pair of nearby convexes that
// answers how far apart they are. GjkCollisionState does it with the
// Gilbert-Johnson-Keerthi algorithm, Johnson's sub-algorithm and cached
// sub-determinants; a query stops early once the pair is known to be
// farther apart than the caller's don't-care distance.
//
// States chain into both convexes' state rings through recycled ring
// entries (convex.h owns the pool).
#pragma once

#include "math/mMath.h"

class Convex;
class CollisionState;
struct CollisionHit;

/// A link in a convex's ring of collision states (the convex owns a sentinel).
struct CollisionStateRingEntry
{
   CollisionStateRingEntry* next;
   CollisionStateRingEntry* prev;
   CollisionState* state;

   /// Links to itself, state null.
   void init()
   {
      next = prev = this;
      state = nullptr;
   }
   void linkAfter(CollisionStateRingEntry* anchor)
   {
      next = anchor->next;
      prev = anchor;
      anchor->next->prev = this;
      anchor->next = this;
   }
   /// Out of its ring, left linked to itself.
   void unlink()
   {
      prev->next = next;
      next->prev = prev;
      next = prev = this;
   }
   /// A recycled or new entry, linked to itself with state null.
   static CollisionStateRingEntry* alloc();
   /// Unlinks the entry and returns it to the free list.
   static void release(CollisionStateRingEntry* entry);
};

class CollisionState
{
 public:
   CollisionState() = default;
   virtual ~CollisionState();
   CollisionState(const CollisionState&) = delete;
   CollisionState& operator=(const CollisionState&) = delete;

   virtual void swapShapes() {}
   virtual void setShapes(Convex* a, Convex* b, const Matrix4F& aToWorld, const Matrix4F& bToWorld) {}
   virtual F32 computeDistance(const Matrix4F& aToWorld, const Matrix4F& bToWorld, F32 dontCareDistance,
                               const Matrix4F* worldToA = nullptr, const Matrix4F* worldToB = nullptr)
   {
      return 0;
   }

   CollisionStateRingEntry* mEntryA = nullptr; ///< this state's entry in A's ring
   CollisionStateRingEntry* mEntryB = nullptr; ///< this state's entry in B's ring
   Convex* mConvexA = nullptr;
   Convex* mConvexB = nullptr;
   F32 mDistance = 0;
   Point3F mSeparation; ///< from B's closest point to A's, world space
};

class GjkCollisionState : public CollisionState
{
 public:
   /// Stores the pair, empties the simplex, takes the initial separation and
   /// allocates both ring entries (the caller links them).
   void setShapes(Convex* a, Convex* b, const Matrix4F& aToWorld, const Matrix4F& bToWorld) override;
   /// Exchanges A and B (and their ring entries) and negates the separation.
   void swapShapes() override;
   /// The distance, or a lower bound once that exceeds dontCareDistance.
   /// Missing inverses are computed from the transforms.
   F32 computeDistance(const Matrix4F& aToWorld, const Matrix4F& bToWorld, F32 dontCareDistance,
                       const Matrix4F* worldToA = nullptr, const Matrix4F* worldToB = nullptr) override;
   bool testIntersection(const Matrix4F& aToWorld, const Matrix4F& bToWorld);
   /// The closest points of the last query, each in its own convex's space.
   /// False (and the newest support points) while the simplex is empty.
   bool closestPoints(Point3F& onA, Point3F& onB) const;
   /// Object, point and unit normal of the contact of the last query.
   void fillCollision(const Matrix4F& aToWorld, CollisionHit* hit) const;
   /// Debug drawing of the simplex and the closest points (GL lines).
   void renderSimplex() const;

   Point3F mSupportA[4]; ///< support points on A, A's space, per slot
   Point3F mSupportB[4]; ///< support points on B, B's space
   Point3F mSimplex[4];  ///< A's support minus B's, world space
   S32 mSlotsInUse = 0;      ///< slots of the current simplex
   S32 mSlotsWithPoints = 0; ///< mSlotsInUse plus the newest slot (valid cache entries)
   F32 mDet[16][4] = {};     ///< sub-determinant of slot i within slot set X
   F32 mDots[4][4] = {};     ///< simplex point i . simplex point j
   S32 mNewest = 0;
   S32 mNewestBit = 1;

 private:
   void initialSeparation(const Matrix4F& aToWorld, const Matrix4F& bToWorld);
   Point3F supportPass(const Matrix4F& aToWorld, const Matrix4F& bToWorld, const Matrix4F& worldToA,
                       const Matrix4F& worldToB);
   bool isDuplicate(const Point3F& w) const;
   void computeDet();
   bool isAcceptable(S32 set) const;
   bool reduceSimplex();
   Point3F weightedPoint(const Point3F* points) const;
};

/// Closest points of segments a0-a1 and b0-b1 and their squared distance.
/// Parallel segments (determinant below 0.00001) and closest points of the
/// lines beyond either segment's ends answer 1e10 and leave the outputs
/// untouched; no clamping to the ends is done.
F32 closestPointsOnSegments(const Point3F& a0, const Point3F& a1, const Point3F& b0, const Point3F& b1,
                            Point3F* onA, Point3F* onB);
