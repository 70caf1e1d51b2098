/*
 * Turns a triangle mesh into a small convex hull and answers support, contact and ray queries on
 * it. build welds the corners, turns the normals outward and then derives the feature edges, which
 * depend on those final normals. The queries only read these three lists and work in the hull's
 * own space; contactFeature alone maps its results through a transform. A failed build leaves the
 * hull empty, and each query has an answer for that case.
 */
#include "collision/hullMesh.h"

#include <algorithm>

#include "collision/convex.h"

namespace
{
/// Triangles whose normals agree this closely lie in one plane.
constexpr F32 SamePlaneCosine = 0.999f;
/// Sentinel of a corner not (yet) in the feature.
constexpr S32 NotInFeature = -1;

bool sameEdge(const HullMesh::Edge& e, U16 a, U16 b)
{
   return (e.corner[0] == a && e.corner[1] == b) || (e.corner[0] == b && e.corner[1] == a);
}
} // namespace

void HullMesh::clear()
{
   mPoints.clear();
   mTriangles.clear();
   mEdges.clear();
}

// Takes the first corner within tolerance, so indices already handed out stay valid. A full list
// still resolves points that match an existing corner.
S32 HullMesh::weld(const Point3F& p)
{
   for (size_t i = 0; i < mPoints.size(); i++)
      if ((mPoints[i] - p).lenSquared() <= WeldTolerance * WeldTolerance)
         return S32(i);
   if (mPoints.size() >= MaxPoints)
      return -1;
   mPoints.push_back(p);
   return S32(mPoints.size() - 1);
}

bool HullMesh::build(const Point3F* positions, U32 count, const U16* indices, U32 indexCount)
{
   clear();
   std::vector<U16> corners;
   // An incomplete triple at the end is ignored.
   for (U32 i = 0; i + 2 < indexCount; i += 3)
   {
      if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count)
         continue;
      U16 tri[3];
      for (U32 k = 0; k < 3; k++)
      {
         const S32 c = weld(positions[indices[i + k]]);
         if (c < 0)
         {
            clear();
            return false;
         }
         tri[k] = U16(c);
      }
      // Welding can collapse a thin triangle. It is dropped, but its corners remain in mPoints and
      // count for the centre and for support.
      if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2])
         continue;
      if (mTriangles.size() >= MaxTriangles)
      {
         clear();
         return false;
      }
      mTriangles.push_back({{tri[0], tri[1], tri[2]}, {}});
   }
   // Corners may exist without a triangle, so clear keeps the hull consistently empty.
   if (mTriangles.empty())
   {
      clear();
      return false;
   }
   Point3F centre;
   for (const Point3F& p : mPoints)
      centre += p;
   // The mean of the corners lies inside a convex hull, which makes it a reference for telling
   // outward from inward.
   centre = centre * (1.0f / F32(mPoints.size()));
   for (Triangle& t : mTriangles)
   {
      const Point3F& a = mPoints[t.corner[0]];
      Point3F n = mCross(mPoints[t.corner[1]] - a, mPoints[t.corner[2]] - a);
      const F32 length = n.len();
      // A triangle without area has no direction of its own and gets a fixed unit normal instead
      // of a division by zero.
      n = length > 0 ? n * (1.0f / length) : Point3F{0, 0, 1};
      // A convex hull's faces look away from its inside.
      if (mDot(n, a - centre) < 0)
      {
         n = -n;
         // Swapping two corners keeps the winding in step with the turned normal, so corners run
         // counterclockwise seen from outside.
         std::swap(t.corner[1], t.corner[2]);
      }
      t.normal = n;
   }
   findFeatureEdges();
   return true;
}

// Records each edge once unless a neighbour lies in the same plane; an edge without a neighbour is
// kept. A cube of 12 triangles has 18 edges, of which the 6 face diagonals are dropped and 12
// remain.
void HullMesh::findFeatureEdges()
{
   for (size_t i = 0; i < mTriangles.size(); i++)
   {
      const Triangle& t = mTriangles[i];
      for (U32 k = 0; k < 3; k++)
      {
         const U16 a = t.corner[k], b = t.corner[(k + 1) % 3];
         bool known = false;
         for (const Edge& e : mEdges)
            known = known || sameEdge(e, a, b);
         if (known)
            continue;
         // An edge inside one flat face is no feature: its neighbour shares the plane.
         bool flat = false;
         for (size_t j = 0; j < mTriangles.size() && !flat; j++)
         {
            if (j == i)
               continue;
            const Triangle& u = mTriangles[j];
            for (U32 m = 0; m < 3 && !flat; m++)
               if (sameEdge({{u.corner[m], u.corner[(m + 1) % 3]}}, a, b))
                  flat = mDot(u.normal, t.normal) >= SamePlaneCosine;
         }
         if (!flat)
            mEdges.push_back({{a, b}});
      }
   }
}

// The direction need not have unit length, since only the order of the products matters. An empty
// hull answers the origin.
Point3F HullMesh::support(const Point3F& direction) const
{
   size_t best = 0;
   F32 bestDot = -1e30f;
   for (size_t i = 0; i < mPoints.size(); i++)
   {
      const F32 d = mDot(mPoints[i], direction);
      if (d > bestDot)
      {
         bestDot = d;
         best = i;
      }
   }
   return mPoints.empty() ? Point3F{} : mPoints[best];
}

void HullMesh::contactFeature(const Matrix4F& transform, const Point3F& direction, SceneObject* object,
                              ContactFeature* out) const
{
   out->material = 0;
   out->object = object;
   if (mPoints.empty())
      return;
   // The direction is in the hull's space. Unit length makes the products distances, so
   // FeatureTolerance is a true depth there: for a cube reaching up to 0.5, looking along +z,
   // corners above 0.4 belong.
   Point3F normal = direction;
   MathRoutines::normalize3F(normal);
   const F32 top = mDot(support(normal), normal);

   // Maps hull corners to positions in out's vertex list. weld's limit guarantees that the array
   // is large enough.
   S32 featureIndex[MaxPoints];
   for (size_t i = 0; i < mPoints.size(); i++)
   {
      featureIndex[i] = NotInFeature;
      if (mDot(mPoints[i], normal) > top - FeatureTolerance)
      {
         // Counting from the current size keeps indices right when out already holds vertices:
         // after 4 of them, the first corner here gets 4.
         featureIndex[i] = S32(out->mVertexList.size());
         out->mVertexList.push_back(transform.mulPoint(mPoints[i]));
      }
   }
   // Edges are collected before the faces, because the second face pass marks extra corners in
   // featureIndex whose edges do not belong to the contact.
   for (const Edge& e : mEdges)
      if (featureIndex[e.corner[0]] != NotInFeature && featureIndex[e.corner[1]] != NotInFeature)
         out->mEdgeList.push_back({{featureIndex[e.corner[0]], featureIndex[e.corner[1]]}});
   U32 faces = addFeatureFaces(transform, normal, featureIndex, false, out);
   // A lone corner or edge gets the faces around it, so that the feature
   // knows its inside (an edge contact then tells touching from piercing).
   if (faces == 0)
      addFeatureFaces(transform, normal, featureIndex, true, out);
}

// Shares featureIndex with the caller and updates it, so a corner needed by several faces is
// appended once.
U32 HullMesh::addFeatureFaces(const Matrix4F& transform, const Point3F& normal, S32* featureIndex, bool around,
                              ContactFeature* out) const
{
   U32 added = 0;
   for (const Triangle& t : mTriangles)
   {
      // Faces seen edge-on or from behind cannot be part of the contact.
      if (mDot(t.normal, normal) <= 0)
         continue;
      U32 inFeature = 0;
      for (U16 corner : t.corner)
         inFeature += featureIndex[corner] != NotInFeature;
      if (inFeature < (around ? 1u : 3u))
         continue;
      S32 index[3];
      for (U32 k = 0; k < 3; k++)
      {
         S32& known = featureIndex[t.corner[k]];
         if (known == NotInFeature)
         {
            // A corner only a face needs: it stays out of the corner tests' reach.
            known = S32(out->mVertexList.size());
            out->mVertexList.push_back(transform.mulPoint(mPoints[t.corner[k]]));
         }
         index[k] = known;
      }
      // Unit length, so face tests measure true distances under a scaled transform.
      Point3F n = transform.mulVector(t.normal);
      MathRoutines::normalize3F(n);
      // Feature faces go round clockwise seen from outside (the point test's sense).
      out->mFaceList.push_back({n, {index[0], index[2], index[1]}});
      added++;
   }
   return added;
}

// Narrows the span [enter, exit] of the segment plane by plane. From (-3,0,0) to (1,0,0) against a
// cube reaching from -1 to 1, the plane x = -1 has distance 2 and rate -4, so enter becomes 0.5; x
// = 1 leaves exit at 1, and the hit is at 0.5.
bool HullMesh::castRay(const Point3F& start, const Point3F& end, F32* t, Point3F* normal) const
{
   if (mTriangles.empty())
      return false;
   const Point3F along = end - start;
   F32 enter = 0, exit = 1;
   const Triangle* entered = nullptr;
   for (const Triangle& tri : mTriangles)
   {
      const F32 startDistance = mDot(tri.normal, start - mPoints[tri.corner[0]]);
      const F32 rate = mDot(tri.normal, along);
      // A segment parallel to a plane never crosses it: outside it misses the hull, otherwise this
      // plane sets no limit.
      if (rate == 0)
      {
         if (startDistance > 0)
            return false;
         continue;
      }
      const F32 at = -startDistance / rate;
      // A start outside an entering plane gives at > 0; a start inside, at <= 0.
      if (rate < 0 && at > enter)
      {
         enter = at;
         entered = &tri;
      }
      else if (rate > 0)
         exit = std::min(exit, at);
      // Once the span is empty no later plane can reopen it.
      if (exit < enter)
         return false;
   }
   // No plane was entered after the start, so the segment began inside or on the surface; t and
   // normal stay untouched.
   if (!entered)
      return false;
   *t = enter;
   *normal = entered->normal;
   return true;
}
