// DepthSortList: a ClippedPolyList that gathers the polygons inside a box in
// front of a viewer, orders them front to back and cuts a convex outline
// into one piece per receiving polygon (the projected shadows' receivers).
//
// Concepts:
// - The list's space is the viewer's: the viewer looks along +y, so y is
//   depth (smaller is nearer) and x, z span the picture plane. set() makes
//   the viewing matrix the base transform and the viewing box
//   (|x| <= hx, 0 <= y <= 2 hy, |z| <= hz) the clip planes.
// - end() keeps only polygons facing the viewer (plane normal y below
//   -0.05), clipped to the box, each with its extents record and an entry in
//   the sorted order.
// - Sorting is lazy: positions of the sorted order are settled one at a
//   time (advanceSort) from the front; a pair that cannot be ordered is
//   resolved by moving the farther one forward or by splitting one by the
//   other's plane. Splits append polygons, vertices and indices, which live
//   until the next clear().
// - partition() cuts a convex outline given in list space by the receivers
//   in sorted order; every piece lands on its receiver's plane straight
//   along y. A receiver whose polygon flag bit 0 (ClippedPolyList's
//   newPolyFlag when it was begun) is set hides what lies behind it.
//
// Rules: main thread only. The scratch lists of splitting and partitioning
// are shared by every list, so one list at a time sorts or partitions.
// Splits are bounded: past 4 x the polygons added + 256 splits, a conflict
// is left unresolved (the order is then only roughly front to back).
#pragma once

#include "collision/clippedPolyList.h"
#include "core/dynamicArray.h"

class DepthSortList : public ClippedPolyList
{
 public:
   /// One polygon's box in list space.
   struct PolyExtents
   {
      F32 xMin, xMax, yMin, yMax, zMin, zMax;
   };

   static constexpr F32 DepthTolerance = 0.01f;
   static constexpr F32 SplitTolerance = 0.0005f;
   /// Polygons whose plane normal has y at or above this face away or are seen edge-on.
   static constexpr F32 FacingLimit = -0.05f;
   /// Splits allowed between two clears: SplitsPerPolygon x added + SplitAllowance.
   static constexpr U32 SplitsPerPolygon = 4;
   static constexpr U32 SplitAllowance = 256;
   /// Room each of the partition's piece lists holds from the start.
   static constexpr U32 PieceReserve = 256;

   /// Splits keep a side with no vertex strictly on it (as an empty piece)
   /// instead of failing; partition's cuts set it, sorting clears it.
   static bool keepPartialSplits;
   /// Whether render() writes depth.
   static bool renderDepthWrites;

   DepthSortList();
   ~DepthSortList() override;

   /// Empties the polygons, vertices, indices, extents and sorted order;
   /// clip planes, normal and base transform stay.
   void clear();
   /// The viewing matrix becomes the base transform, the box of the given
   /// full extents the clip planes; the normal becomes (0, 1, 0).
   void set(const Matrix4F& viewMatrix, const Point3F& extents);

   /// Drops a polygon facing away, else clips it and files its extents.
   void end() override;
   /// The inverse of the combined transform and the viewing box; true.
   bool queryHook(Matrix4F* outMatrix, Box3F* outBox) override;

   /// Orders and settles the whole list.
   void sortPolys();
   /// Cuts the convex polygon points[0..count) (list space, in order) over
   /// the receivers and appends the pieces: a piece's vertexStart is its
   /// first point in outPoints, vertexCount its number of points (the other
   /// fields are not meaningful). The output arrays are not cleared.
   void partition(const Point3F* points, U32 count, DynamicArray<Poly>& outPolys, DynamicArray<Point3F>& outPoints);
   /// Debug drawing of the sorted polygons and the viewing box, in world space
   /// ("$only" >= 0 draws only that sorted position).
   void render();

   const DynamicArray<PolyExtents>& getExtents() const { return mExtents; }
   const DynamicArray<U32>& getSortedOrder() const { return mSortedOrder; }
   const Point3F& getHalfExtents() const { return mHalfExtents; }
   U32 getSplitCount() const { return mSplitCount; }

 private:
   Point3F pointOf(const Poly& poly, U32 corner) const { return mVertexList[mIndexList[poly.vertexStart + corner]].point; }
   /// Where the edge ending at corner starts (the first edge runs from the last corner).
   Point3F edgeStart(const Poly& poly, U32 corner) const
   {
      return pointOf(poly, corner ? corner - 1 : poly.vertexCount - 1);
   }
   Point3F centreOf(const Poly& poly) const;
   /// Whether point lies strictly outside one of the x-z edges of poly.
   bool isOutsideSomeEdge(const Poly& poly, const Point3F& point) const;
   PolyExtents measurePoly(const Poly& poly) const;
   void sortByDepth();
   void setCurrent(S32 position);
   /// Settles the next position; false when none is left.
   bool advanceSort();
   bool footprintsOverlap(const Poly& a, const Poly& b) const;
   /// Cuts poly by the plane n.v = k into front (n.v > k) and back records.
   bool splitByPlane(Poly poly, const Point3F& normal, F32 constant, Poly& front, Poly& back);
   void resolveConflict(U32 conflictIndex, const Point3F& normal, F32 constant, S32& offset, bool& moved);
   /// Appends poly as a new polygon with its extents record; its index.
   U32 appendPoly(const Poly& poly);
   void cutByPolygon(const Poly& receiver, Poly piece, DynamicArray<Poly>& outside, DynamicArray<Poly>& outPolys,
                     DynamicArray<Point3F>& outPoints);
   void renderBox() const;

   DynamicArray<PolyExtents> mExtents;
   DynamicArray<U32> mSortedOrder;
   Point3F mHalfExtents;
   S32 mCurrentPosition = -1;
   /// The current polygon's index, plane (n.p = constant on it) and depth.
   U32 mCurrentIndex = 0;
   Point3F mCurrentNormal;
   F32 mCurrentConstant = 0;
   F32 mCurrentYMax = 0;
   /// Positions up to here were disturbed by moves and splits.
   S32 mTouchedLimit = 0;
   U32 mAddedCount = 0;
   U32 mSplitCount = 0;
};
