/*
 * Collects clipped polygons that face the viewer, orders them front to back and cuts an outline
 * across them. end() files extents and an order entry for each polygon it keeps; a first sort by
 * nearest depth is then corrected position by position, by moving or splitting polygons where
 * depth alone misleads. partition() drives that correction as it walks the receivers. Splits
 * append to the inherited vertex, index and polygon lists. set() has to come before the polygons,
 * because clipping uses its planes.
 */
#include "collision/depthSortList.h"

#include <algorithm>
#include <utility>

#include "console/console.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"

bool DepthSortList::keepPartialSplits = false;
bool DepthSortList::renderDepthWrites = false;

namespace
{
/// The scratch every list shares: the two sides of a split, the partition's
/// piece lists and the move budget of the position being settled.
struct SortScratch
{
   DynamicArray<U32> frontIndices;
   DynamicArray<U32> backIndices;
   DynamicArray<ClippedPolyList::Poly> pieces[2];
   DynamicArray<ClippedPolyList::Poly> discard;
   S32 moveAttempts = 0;

   SortScratch()
   {
      for (DynamicArray<ClippedPolyList::Poly>* list : {&pieces[0], &pieces[1], &discard})
      {
         list->increment(DepthSortList::PieceReserve);
         list->clear();
      }
   }
};

SortScratch& scratch()
{
   static SortScratch shared;
   return shared;
}

/// Which side of the plane n.v = k a vertex lies on: 0 within the split tolerance.
S32 sideOf(const Point3F& v, const Point3F& n, F32 k, F32 toleranceSquared)
{
   const F32 d = mDot(n, v) - k;
   // d grows with the length of n, so the caller scales the tolerance to match and n needn't be a
   // unit vector. With |n| = 2 and a vertex 0.0004 off the plane, d * d is 0.00000064, below 4 *
   // 0.0005 * 0.0005 = 0.000001: on the plane.
   if (d * d <= toleranceSquared)
      return 0;
   return d > 0 ? 1 : -1;
}

/// The line of the x-z edge p -> q as a x + b z = c; positive is outside.
struct EdgeLine
{
   // Not normalised, so only the sign of side() is meaningful. From p = (0, 0) to q = (1, 0) in x
   // and z, a = 0, b = 1 and c = 0; a point at z = 1 gives 1 and is outside.
   F32 a, b, c;
   EdgeLine(const Point3F& p, const Point3F& q) : a(p.z - q.z), b(q.x - p.x), c(a * p.x + b * p.z) {}
   F32 side(const Point3F& v) const { return a * v.x + b * v.z - c; }
};
} // namespace

DepthSortList::DepthSortList() { scratch(); }

DepthSortList::~DepthSortList() = default;

void DepthSortList::clear()
{
   ClippedPolyList::clear();
   mExtents.clear();
   mSortedOrder.clear();
   mCurrentPosition = -1;
   mTouchedLimit = 0;
   mAddedCount = 0;
   mSplitCount = 0;
}

void DepthSortList::set(const Matrix4F& viewMatrix, const Point3F& extents)
{
   mBaseTransform = viewMatrix;
   mNormal = {0, 1, 0};
   mHalfExtents = extents * 0.5f;
   const F32 hx = mHalfExtents.x, hy = mHalfExtents.y, hz = mHalfExtents.z;
   mPlaneList.clear();
   // Inside is where a plane's distance is not positive. For extents (4, 10, 6) the first plane
   // gives -x - 2 <= 0, so x >= -2, and the fourth gives y - 10 <= 0.
   for (const PlaneF& plane : {PlaneF{-1, 0, 0, -hx}, PlaneF{1, 0, 0, -hx}, PlaneF{0, -1, 0, 0},
                               PlaneF{0, 1, 0, -2 * hy}, PlaneF{0, 0, -1, -hz}, PlaneF{0, 0, 1, -hz}})
      mPlaneList.push_back(plane);
}

void DepthSortList::end()
{
   const Poly& poly = mPolyList.last();
   // Rejecting here saves the clipping work. The polygon's corners leave the index list, but the
   // vertices they name stay. The limit also keeps plane.y away from zero, which partition()
   // divides by.
   if (poly.plane.y >= FacingLimit)
   {
      mIndexList.decrement(mIndexList.size() - poly.vertexStart);
      mPolyList.decrement();
      return;
   }
   if (!clipLastPoly())
      return;
   // Extents are looked up by polygon index, so a kept polygon must add exactly one record.
   mExtents.push_back(measurePoly(mPolyList.last()));
   mSortedOrder.push_back(mPolyList.size() - 1);
   mAddedCount++;
}

bool DepthSortList::queryHook(Matrix4F* outMatrix, Box3F* outBox)
{
   *outMatrix = mTransform;
   outMatrix->invertGeneral();
   outBox->min = {-mHalfExtents.x, 0, -mHalfExtents.z};
   outBox->max = {mHalfExtents.x, 2 * mHalfExtents.y, mHalfExtents.z};
   return true;
}

DepthSortList::PolyExtents DepthSortList::measurePoly(const Poly& poly) const
{
   PolyExtents e{};
   for (U32 i = 0; i < poly.vertexCount; i++)
   {
      const Point3F p = pointOf(poly, i);
      if (i == 0)
      {
         e = {p.x, p.x, p.y, p.y, p.z, p.z};
         continue;
      }
      e.xMin = std::min(e.xMin, p.x);
      e.xMax = std::max(e.xMax, p.x);
      e.yMin = std::min(e.yMin, p.y);
      e.yMax = std::max(e.yMax, p.y);
      e.zMin = std::min(e.zMin, p.z);
      e.zMax = std::max(e.zMax, p.z);
   }
   return e;
}

// ---- sorting -----------------------------------------------------------------------------------

void DepthSortList::sortByDepth()
{
   // Only the indices move; polygons and extents stay in place. A polygon spanning y 2 to 9 comes
   // before one spanning 3 to 4 even if the second hides part of it, which advanceSort() then has
   // to correct.
   std::sort(mSortedOrder.begin(), mSortedOrder.end(),
             [this](U32 a, U32 b) { return mExtents[a].yMin < mExtents[b].yMin; });
}

void DepthSortList::sortPolys()
{
   sortByDepth();
   mCurrentPosition = -1;
   while (advanceSort())
   {
   }
}

// Must be called again whenever another polygon takes this position or the current one is cut, or
// later tests would use the old plane. The constant is -d because planes hold n.p + d = 0.
void DepthSortList::setCurrent(S32 position)
{
   mCurrentPosition = position;
   mCurrentIndex = mSortedOrder[U32(position)];
   const Poly& poly = mPolyList[mCurrentIndex];
   mCurrentNormal = poly.plane.getNormal();
   mCurrentConstant = -poly.plane.d;
   mCurrentYMax = mExtents[mCurrentIndex].yMax;
}

// Compares the next polygon with those after it until depth rules out the rest or the list ends. A
// pair needs action only if its picture boxes overlap, each plane test finds a corner on the wrong
// side, and the outlines really overlap; the costliest test comes last. resolveConflict() may put
// another polygon at this position and sets i to where the scan resumes.
bool DepthSortList::advanceSort()
{
   const S32 next = mCurrentPosition + 1;
   if (next >= S32(mSortedOrder.size()))
   {
      mCurrentPosition = next;
      return false;
   }
   setCurrent(next);
   scratch().moveAttempts = 0;
   // partition() alternates this with cutByPolygon(), which turns the flag on; sorting needs
   // splits that fail when nothing is really cut.
   keepPartialSplits = false;
   bool moved = false;
   S32 i = 0;
   for (;;)
   {
      if (mCurrentPosition + i + 1 >= S32(mSortedOrder.size()))
         return true;
      i++;
      const U32 otherIndex = mSortedOrder[U32(mCurrentPosition + i)];
      const PolyExtents other = mExtents[otherIndex];
      // Past the disturbed positions the order is by y min: nothing later reaches in front.
      if (mCurrentPosition + i > mTouchedLimit && !(mCurrentYMax > other.yMin + DepthTolerance))
         return true;
      const PolyExtents& current = mExtents[mCurrentIndex];
      if (!(other.xMax > current.xMin && other.xMin < current.xMax && other.zMax > current.zMin &&
            other.zMin < current.zMax))
         continue;
      const Poly otherPoly = mPolyList[otherIndex];
      const Poly currentPoly = mPolyList[mCurrentIndex];
      bool inFront = false;
      // Kept polygons face the viewer, so the positive side of a plane is the viewer's. If the
      // other has no corner there, it can't hide the current one.
      for (U32 k = 0; k < otherPoly.vertexCount && !inFront; k++)
         inFront = mDot(mCurrentNormal, pointOf(otherPoly, k)) > mCurrentConstant + DepthTolerance;
      if (!inFront)
         continue;
      const Point3F otherNormal = otherPoly.plane.getNormal();
      const F32 otherConstant = -otherPoly.plane.d;
      bool behind = false;
      for (U32 k = 0; k < currentPoly.vertexCount && !behind; k++)
         behind = mDot(otherNormal, pointOf(currentPoly, k)) < otherConstant - DepthTolerance;
      if (!behind || !footprintsOverlap(currentPoly, otherPoly))
         continue;
      resolveConflict(otherIndex, otherNormal, otherConstant, i, moved);
   }
}

Point3F DepthSortList::centreOf(const Poly& poly) const
{
   // Needs at least one corner, or this divides by zero; footprintsOverlap() returns before it
   // could pass an empty polygon.
   Point3F sum;
   for (U32 k = 0; k < poly.vertexCount; k++)
      sum += pointOf(poly, k);
   return sum * (1.0f / F32(poly.vertexCount));
}

bool DepthSortList::isOutsideSomeEdge(const Poly& poly, const Point3F& point) const
{
   for (U32 e = 0; e < poly.vertexCount; e++)
      if (EdgeLine(edgeStart(poly, e), pointOf(poly, e)).side(point) > 0)
         return true;
   return false;
}

// Tests whether two convex outlines share area in the picture plane, ignoring depth: edges that
// cross, a midpoint of an edge of a inside b, or one centre inside the other. A side of exactly
// zero counts neither as crossing nor as a midpoint inside, so neighbours sharing just an edge
// don't conflict.
bool DepthSortList::footprintsOverlap(const Poly& a, const Poly& b) const
{
   if (b.vertexCount == 0)
      return true;
   for (U32 ea = 0; ea < a.vertexCount; ea++)
   {
      const Point3F p = edgeStart(a, ea), q = pointOf(a, ea);
      const EdgeLine edgeA(p, q);
      const Point3F mid = (p + q) * 0.5f;
      bool midOutside = false;
      for (U32 eb = 0; eb < b.vertexCount; eb++)
      {
         const Point3F r = edgeStart(b, eb), s = pointOf(b, eb);
         const EdgeLine edgeB(r, s);
         if (edgeB.side(mid) >= 0)
            midOutside = true;
         const F32 sp = edgeB.side(p), sq = edgeB.side(q);
         const F32 sr = edgeA.side(r), ss = edgeA.side(s);
         if (((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) && ((sr > 0 && ss < 0) || (sr < 0 && ss > 0)))
            return true;
      }
      if (!midOutside)
         return true;
   }
   // No edges cross: one holds the other's centre, or they lie apart.
   if (!isOutsideSomeEdge(a, centreOf(b)))
      return true;
   return !isOutsideSomeEdge(b, centreOf(a));
}

// Walks the corners once and sends each to the front, the back or, within the tolerance, both.
// Only neighbours strictly on opposite sides make a new vertex, so a cut through an existing
// corner adds none.
bool DepthSortList::splitByPlane(Poly poly, const Point3F& normal, F32 constant, Poly& front, Poly& back)
{
   SortScratch& s = scratch();
   s.frontIndices.clear();
   s.backIndices.clear();
   if (poly.vertexCount == 0)
   {
      front = back = poly;
      return keepPartialSplits;
   }
   const F32 toleranceSquared = normal.lenSquared() * SplitTolerance * SplitTolerance;
   const U32 verticesBefore = mVertexList.size();
   bool frontStrict = false, backStrict = false;

   U32 previous = mIndexList[poly.vertexStart + poly.vertexCount - 1];
   Point3F previousPoint = mVertexList[previous].point;
   S32 previousSide = sideOf(previousPoint, normal, constant, toleranceSquared);
   for (U32 k = 0; k < poly.vertexCount; k++)
   {
      const U32 current = mIndexList[poly.vertexStart + k];
      const Point3F currentPoint = mVertexList[current].point;
      const S32 currentSide = sideOf(currentPoint, normal, constant, toleranceSquared);
      if (previousSide * currentSide < 0)
      {
         // The edge crosses the plane: both sides get the crossing point.
         const F32 dc = mDot(normal, currentPoint);
         // t runs from the current point back to the previous one. With n.v = -1 here, 3 there and
         // constant 0, t = 1 / 4, and -1 + 0.25 * 4 = 0 lands on the plane.
         const F32 t = (constant - dc) / (mDot(normal, previousPoint) - dc);
         Vertex made{};
         made.point = currentPoint + (previousPoint - currentPoint) * t;
         s.frontIndices.push_back(mVertexList.size());
         s.backIndices.push_back(mVertexList.size());
         mVertexList.push_back(made);
      }
      if (currentSide >= 0)
         s.frontIndices.push_back(current);
      if (currentSide <= 0)
         s.backIndices.push_back(current);
      frontStrict = frontStrict || currentSide > 0;
      backStrict = backStrict || currentSide < 0;
      previousPoint = currentPoint;
      previousSide = currentSide;
   }

   // When sorting, a cut counts only if both halves have three corners and one strictly off the
   // plane. Otherwise the new vertices are taken back; no index has been written yet.
   if (!keepPartialSplits &&
       (s.frontIndices.size() < 3 || s.backIndices.size() < 3 || !frontStrict || !backStrict))
   {
      mVertexList.decrement(mVertexList.size() - verticesBefore);
      front.vertexCount = back.vertexCount = 0;
      return false;
   }
   // A side with all its corners on the plane has no area: a square touching the plane with one
   // edge would leave a two-corner piece.
   if (!frontStrict)
      s.frontIndices.clear();
   if (!backStrict)
      s.backIndices.clear();

   front = poly;
   front.vertexStart = mIndexList.size();
   front.vertexCount = s.frontIndices.size();
   back = poly;
   back.vertexStart = front.vertexStart + front.vertexCount;
   back.vertexCount = s.backIndices.size();
   for (U32 index : s.frontIndices)
      mIndexList.push_back(index);
   for (U32 index : s.backIndices)
      mIndexList.push_back(index);
   return true;
}

U32 DepthSortList::appendPoly(const Poly& poly)
{
   mPolyList.push_back(poly);
   mExtents.push_back(measurePoly(poly));
   return mPolyList.size() - 1;
}

// Moving is tried first as it adds no geometry, but after one move the next conflict is split if
// possible, or two polygons that overlap each other could keep changing places. On return, offset
// is the last one that needs no further test, since the caller adds one before it looks.
void DepthSortList::resolveConflict(U32 conflictIndex, const Point3F& normal, F32 constant, S32& offset, bool& moved)
{
   const Poly current = mPolyList[mCurrentIndex];
   const Poly conflict = mPolyList[conflictIndex];
   bool mayMove = false;
   if (!moved)
   {
      bool currentBehind = true;
      for (U32 k = 0; k < current.vertexCount && currentBehind; k++)
         currentBehind = mDot(normal, pointOf(current, k)) <= constant + DepthTolerance;
      bool conflictInFront = true;
      for (U32 k = 0; k < conflict.vertexCount && conflictInFront; k++)
         conflictInFront = mDot(mCurrentNormal, pointOf(conflict, k)) >= mCurrentConstant - DepthTolerance;
      mayMove = currentBehind || conflictInFront;
   }

   if (!mayMove)
   {
      const U32 position = U32(mCurrentPosition);
      Poly front, back;
      if (mSplitCount < SplitsPerPolygon * mAddedCount + SplitAllowance)
      {
         if (splitByPlane(current, normal, constant, front, back))
         {
            // The current polygon cut by the other's plane: its front part
            // stays current, its back part goes right after it.
            mSplitCount++;
            // The front half reuses the current index, so the order entry stays right. The back
            // half lies behind the other's plane, so at its own turn the other can move ahead of
            // it.
            mPolyList[mCurrentIndex] = front;
            mExtents[mCurrentIndex] = measurePoly(front);
            mSortedOrder.insert(position + 1, appendPoly(back));
            setCurrent(S32(position));
            offset++;
            mTouchedLimit++;
            moved = false;
            return;
         }
         if (splitByPlane(conflict, mCurrentNormal, mCurrentConstant, front, back))
         {
            // The other cut by the current plane: its front part becomes current.
            mSplitCount++;
            // Inserting here pushes the old current polygon back by one. Offset 0 restarts the
            // scan right behind the new one, which hasn't been compared with anything yet.
            mSortedOrder.insert(position, appendPoly(front));
            mPolyList[conflictIndex] = back;
            mExtents[conflictIndex] = measurePoly(back);
            setCurrent(S32(position));
            offset = 0;
            mTouchedLimit++;
            moved = false;
            return;
         }
      }
      // Neither splits: the other may still come forward, within a budget.
      S32& attempts = scratch().moveAttempts;
      // With 10 positions from here to the end, counts 0 to 20 pass and 21 is refused. This bounds
      // the moves when polygons overlap in a ring.
      const bool exhausted = (S32(mSortedOrder.size()) - mCurrentPosition) * 2 < attempts;
      attempts++;
      if (exhausted)
         return; // the pair stays in conflict
   }

   // The other polygon comes forward to the current position.
   const U32 position = U32(mCurrentPosition);
   const U32 moving = mSortedOrder[position + U32(offset)];
   // The entries in between keep their order: with position 0 and offset 2, A B C D becomes C A B
   // D.
   for (U32 k = position + U32(offset); k > position; k--)
      mSortedOrder[k] = mSortedOrder[k - 1];
   mSortedOrder[position] = moving;
   setCurrent(S32(position));
   mTouchedLimit = std::max(mTouchedLimit, S32(position) + offset);
   // The polygon just displaced sits at offset 1 and is settled against this one, so the scan goes
   // on from 2.
   offset = 1;
   moved = true;
}

// ---- partition ---------------------------------------------------------------------------------

void DepthSortList::partition(const Point3F* points, U32 count, DynamicArray<Poly>& outPolys,
                              DynamicArray<Point3F>& outPoints)
{
   if (mCurrentPosition < 0)
      sortByDepth();
   if (count == 0)
      return;
   SortScratch& s = scratch();
   DynamicArray<Poly>* current = &s.pieces[0];
   DynamicArray<Poly>* next = &s.pieces[1];
   current->clear();
   next->clear();
   s.discard.clear();

   Poly outline{};
   // The outline goes into the shared vertex and index lists so that splitByPlane() can cut it,
   // but not into mPolyList, so it never becomes a receiver.
   outline.vertexStart = mIndexList.size();
   outline.vertexCount = count;
   for (U32 k = 0; k < count; k++)
   {
      mIndexList.push_back(mVertexList.size());
      mVertexList.push_back(Vertex{points[k], 0});
   }
   current->push_back(outline);

   for (U32 j = 0; !current->empty(); j++)
   {
      if (S32(j) >= mCurrentPosition && !advanceSort())
         break;
      const Poly receiver = mPolyList[mSortedOrder[j]];
      const bool occludes = receiver.polyFlags & 1;
      const U32 firstNewPoint = outPoints.size();
      // If the receiver doesn't occlude, the outside pieces are discarded and the current list
      // stays as it is, so receivers behind it still get the uncut pieces.
      for (U32 k = 0; k < current->size(); k++)
         cutByPolygon(receiver, (*current)[k], occludes ? *next : s.discard, outPolys, outPoints);
      // The new pieces lie on the receiver, straight along the view.
      const PlaneF& plane = receiver.plane;
      for (U32 k = firstNewPoint; k < outPoints.size(); k++)
      {
         Point3F& p = outPoints[k];
         // Solves the plane equation for y. For the normal (0, -1, 0) and d = 5 this gives -5 / -1
         // = 5. The divisor isn't zero, because end() keeps only normals with y below -0.05.
         p.y = -(plane.x * p.x + plane.z * p.z + plane.d) / plane.y;
      }
      if (occludes)
      {
         // What lies outside this receiver goes on to those behind it.
         current->clear();
         std::swap(current, next);
      }
   }
}

// Trims the piece against one receiver edge after another: what lies outside an edge goes to the
// outside list, the rest on to the next edge. A four-edged receiver in the middle of a larger
// outline gives four outside pieces and one inside.
void DepthSortList::cutByPolygon(const Poly& receiver, Poly piece, DynamicArray<Poly>& outside,
                                 DynamicArray<Poly>& outPolys, DynamicArray<Point3F>& outPoints)
{
   // Without this, a piece entirely on one side of an edge would fail to split and lose both
   // halves.
   keepPartialSplits = true;
   const Poly unchanged = piece;
   const U32 indicesBefore = mIndexList.size(), verticesBefore = mVertexList.size(), outsideBefore = outside.size();

   for (U32 e = 0; e < receiver.vertexCount; e++)
   {
      const Point3F p = edgeStart(receiver, e), q = pointOf(receiver, e);
      const Point3F normal{p.z - q.z, 0, q.x - p.x};
      Poly front, back;
      splitByPlane(piece, normal, mDot(normal, p), front, back);
      if (front.vertexCount)
         outside.push_back(front);
      piece = back;
      if (!piece.vertexCount)
         break;
   }

   if (piece.vertexCount)
   {
      Poly out = piece;
      out.vertexStart = outPoints.size();
      outPolys.push_back(out);
      for (U32 k = 0; k < piece.vertexCount; k++)
         outPoints.push_back(pointOf(piece, k));
      return;
   }
   // Wholly outside the receiver: the piece goes on as it was.
   mIndexList.decrement(mIndexList.size() - indicesBefore);
   mVertexList.decrement(mVertexList.size() - verticesBefore);
   outside.decrement(outside.size() - outsideBefore);
   outside.push_back(unchanged);
}

// ---- debug drawing -----------------------------------------------------------------------------

void DepthSortList::render()
{
   GL::PushAttrib(GL_DEPTH_BUFFER_BIT);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   Matrix4F toWorld = mBaseTransform;
   toWorld.invertGeneral();
   GLState::multMatrix(toWorld);

   GL::VertexPointer(3, GL_FLOAT, sizeof(Vertex), mVertexList.address());
   GL::EnableClientState(GL_VERTEX_ARRAY);
   GL::Color4f(1, 0, 0, 0.25f);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthMask(renderDepthWrites ? GL_TRUE : GL_FALSE);
   GL::Disable(GL_CULL_FACE);
   const char* onlyText = Con::getVariable("$only");
   const S32 only = onlyText && onlyText[0] ? dAtoi(onlyText) : -1;
   for (U32 position = 0; position < mSortedOrder.size(); position++)
   {
      if (only >= 0 && S32(position) != only)
         continue;
      const Poly& poly = mPolyList[mSortedOrder[position]];
      GL::DrawElements(GL_POLYGON, GLsizei(poly.vertexCount), GL_UNSIGNED_INT, mIndexList.address() + poly.vertexStart);
   }
   GL::Disable(GL_BLEND);
   GL::DisableClientState(GL_VERTEX_ARRAY);
   renderBox();
   GLState::popMatrix();
   GL::PopAttrib();
}

void DepthSortList::renderBox() const
{
   const Point3F& h = mHalfExtents;
   // Corner i: x from bit 0, y from bit 1, z from bit 2.
   auto corner = [&h](U32 i) {
      return Point3F{(i & 1) ? h.x : -h.x, (i & 2) ? 2 * h.y : 0, (i & 4) ? h.z : -h.z};
   };
   // Neighbouring corners in a row differ in one bit, so each loop follows box edges and no
   // diagonal. Corner 5 has bits 0 and 2 set: x = h.x, y = 0, z = h.z.
   static const U8 Faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
   static const F32 Colours[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                     {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}};
   for (const U8* face : Faces)
   {
      GL::Begin(GL_LINE_LOOP);
      for (U32 k = 0; k < 4; k++)
      {
         const F32* c = Colours[face[k]];
         GL::Color3f(c[0], c[1], c[2]);
         const Point3F p = corner(face[k]);
         GL::Vertex3f(p.x, p.y, p.z);
      }
      GL::End();
   }
}
