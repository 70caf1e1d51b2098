/*
 * Collects polygons into shared point, index and plane lists, where a point or plane close to a
 * stored one reuses its slot. A polygon is either opened by begin and closed by end, or added
 * whole by appendPoly, which serves standalone polygons and copies between lists. Each polygon
 * owns one consecutive run of the index list, so one must be finished before the next starts.
 * Incoming points and planes go through the list's transform unless they are already in list
 * space.
 */
#include "collision/optimizedPolyList.h"

#include <cmath>
#include <initializer_list>

#include "dgl/glDispatch.h"
#include "math/mRandom.h"

namespace
{
// Applied to each component by itself and strictly: 1.0 and 1.009 weld, 1.0 and 1.02 do not.
constexpr F32 WeldTolerance = 0.01f;

bool near(F32 a, F32 b) { return std::fabs(a - b) < WeldTolerance; }
} // namespace

OptimizedPolyList::OptimizedPolyList()
{
   mIndexList.setSize(100);
   mIndexList.clear();
}

void OptimizedPolyList::clear()
{
   mPolyList.clear();
   mPoints.clear();
   mIndexList.clear();
   mPlaneList.clear();
}

U32 OptimizedPolyList::weldPoint(const Point3F& p)
{
   for (U32 i = 0; i < mPoints.size(); i++)
      if (near(mPoints[i].x, p.x) && near(mPoints[i].y, p.y) && near(mPoints[i].z, p.z))
         return i;
   mPoints.push_back(p);
   return mPoints.size() - 1;
}

// All four components must match, so planes facing opposite ways stay separate.
U32 OptimizedPolyList::weldPlane(const PlaneF& plane)
{
   for (U32 i = 0; i < mPlaneList.size(); i++)
   {
      const PlaneF& stored = mPlaneList[i];
      if (near(stored.x, plane.x) && near(stored.y, plane.y) && near(stored.z, plane.z) && near(stored.d, plane.d))
         return i;
   }
   mPlaneList.push_back(plane);
   return mPlaneList.size() - 1;
}

U32 OptimizedPolyList::addPoint(const Point3F& point) { return weldPoint(transformPoint(point)); }

U32 OptimizedPolyList::addPlane(const PlaneF& plane) { return weldPlane(transformPlane(plane)); }

// Passes the current index count as the start of the polygon's run; end() later derives the vertex
// count from it. The plane setters act on the last polygon, so they need this call first.
void OptimizedPolyList::begin(U32 material, U32 surfaceKey)
{
   appendPolyRecord(mPolyList, material, surfaceKey, mIndexList.size());
}

void OptimizedPolyList::plane3(U32 i1, U32 i2, U32 i3)
{
   // The points are in list space already: weld the plane unmapped.
   mPolyList.last().plane = weldPlane(planeThroughPoints(mPoints[i1], mPoints[i2], mPoints[i3]));
}

void OptimizedPolyList::planeF(const PlaneF& plane) { mPolyList.last().plane = addPlane(plane); }

// Takes an index into this list's planes, as returned by addPlane, and stores it unchecked.
void OptimizedPolyList::planeIndex(U32 index) { mPolyList.last().plane = index; }

void OptimizedPolyList::end()
{
   Poly& poly = mPolyList.last();
   poly.vertexCount = mIndexList.size() - poly.vertexStart;
}

OptimizedPolyList::StandalonePoly OptimizedPolyList::getStandalonePoly(U32 index) const
{
   StandalonePoly out;
   const Poly& poly = mPolyList[index];
   out.object = poly.object;
   out.material = poly.material;
   out.surfaceKey = poly.surfaceKey;
   out.plane = mPlaneList[poly.plane];
   out.plane.x = out.plane.y = out.plane.z = 0;
   for (U32 i = 0; i < poly.vertexCount; i++)
   {
      const Point3F& p = mPoints[mIndexList[poly.vertexStart + i]];
      // Repeated corners share one point: list indices 7, 3, 7 become points {7, 3} with indices
      // 0, 1, 0.
      S32 found = out.points.indexOf(p);
      if (found < 0)
      {
         out.points.push_back(p);
         found = S32(out.points.size() - 1);
      }
      out.indices.push_back(U32(found));
   }
   return out;
}

template <class PointAt>
void OptimizedPolyList::appendPoly(SceneObject* object, U32 material, U32 surfaceKey, const PlaneF& plane, U32 count,
                                   PointAt pointAt)
{
   // Sets the count directly, so no end() call is needed. The poly reference stays valid in the
   // loop, which grows only the points and indices.
   const U32 planeIndex = addPlane(plane);
   Poly& poly = appendPolyRecord(mPolyList, material, surfaceKey, mIndexList.size());
   poly.object = object;
   poly.vertexCount = count;
   poly.plane = planeIndex;
   for (U32 i = 0; i < count; i++)
      mIndexList.push_back(addPoint(pointAt(i)));
}

void OptimizedPolyList::addStandalonePoly(const StandalonePoly& poly)
{
   appendPoly(poly.object, poly.material, poly.surfaceKey, poly.plane, poly.indices.size(),
              [&](U32 i) { return poly.points[poly.indices[i]]; });
}

void OptimizedPolyList::copyPolyTo(OptimizedPolyList& destination, U32 index) const
{
   // The destination applies its own transform to the copied plane and points and welds them
   // against its own lists.
   const Poly& poly = mPolyList[index];
   destination.appendPoly(poly.object, poly.material, poly.surfaceKey, mPlaneList[poly.plane], poly.vertexCount,
                          [&](U32 i) { return mPoints[mIndexList[poly.vertexStart + i]]; });
}

void OptimizedPolyList::render()
{
   if (mPolyList.empty() || mPoints.empty())
      return;
   for (const Poly& poly : mPolyList)
   {
      if (poly.vertexCount <= 2)
         continue;
      const F32 r = globalRandom.nextFloat(), g = globalRandom.nextFloat(), b = globalRandom.nextFloat();
      // Set as both colour and material, so the polygon shows it with lighting off or on. The
      // random choice differs from one draw to the next.
      const GLfloat colour[4] = {r, g, b, 1};
      GL::Color3f(r, g, b);
      GL::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
      const Point3F normal = mPlaneList[poly.plane].getNormal();
      const U32* indices = mIndexList.address() + poly.vertexStart;
      GL::Begin(GL_TRIANGLES);
      // Draws a fan around the first vertex, which suits convex polygons: five vertices give
      // (0,1,2), (0,2,3) and (0,3,4).
      for (U32 j = 1; j + 1 < poly.vertexCount; j++)
      {
         GL::Normal3f(normal.x, normal.y, normal.z);
         for (U32 corner : {indices[0], indices[j], indices[j + 1]})
            GL::Vertex3f(mPoints[corner].x, mPoints[corner].y, mPoints[corner].z);
      }
      GL::End();
   }
}
