/*
 * Clips convex polygons against a plane and builds the bounding planes of a view volume. Both rest
 * on signed plane distances, where positive means kept or inside, and on one epsilon for deciding
 * when a point lies on a plane. Clipping collects its result in a fixed local buffer and copies it
 * back over the caller's points.
 */
#include "sceneGraph/sgUtil.h"

#include "platform/platformAssert.h"

namespace
{
enum Side
{
   Back,
   On,
   Front,
};

Side classify(const PlaneF& plane, const Point3F& p)
{
   const F32 s = plane.distToPlane(p);
   if (s >= SGUtil::PlaneEpsilon)
      return Front;
   return s > -SGUtil::PlaneEpsilon ? On : Back;
}

Point3F intersect(const PlaneF& plane, const Point3F& p, const Point3F& q)
{
   const Point3F d = q - p;
   // The ends must lie at different distances from the plane, or the divisor is 0. Distances 3 at
   // p and -1 at q give t = 3/4.
   const F32 t = -plane.distToPlane(p) / mDot(plane.getNormal(), d);
   return p + d * t;
}

/// The three-point plane through a, or the horizontal plane through a when degenerate.
PlaneF planeFrom(const Point3F& a, const Point3F& b, const Point3F& c)
{
   const Point3F n = mCross(b - a, c - a);
   PlaneF plane;
   const F32 length = n.len();
   if (length == 0)
   {
      plane.set({0, 0, 1}, -a.z);
      return plane;
   }
   const Point3F unit = n * (1.0f / length);
   plane.set(unit, -mDot(unit, a));
   return plane;
}

struct Output
{
   Point3F points[SGUtil::MaxWindingPoints];
   U32 count = 0;
   void append(const Point3F& p)
   {
      if (count >= SGUtil::MaxWindingPoints)
      {
         AssertISV(false, "MaxWindingPoints exceeded in scenegraph.  Fatal error.");
         return;
      }
      points[count++] = p;
   }
};
} // namespace

// Walks the boundary from a point strictly in front, so the walk cannot begin inside a cut-off
// run. Cutting one corner off a convex polygon adds a point, so the caller's array needs room for
// count + 1. Clipping the square (1,-1), (1,1), (-1,1), (-1,-1) to x >= 0 yields (1,-1), (1,1),
// (0,1), (0,-1).
void SGUtil::clipToPlane(Point3F* points, U32& count, const PlaneF& plane)
{
   U32 start = 0;
   while (start < count && classify(plane, points[start]) != Front)
      ++start;
   if (start >= count)
   {
      count = 0;
      return;
   }

   Output out;
   const auto advance = [count](U32 i) { return i + 1 == count ? 0 : i + 1; };
   U32 c = start;
   U32 x = advance(c);
   while (true)
   {
      if (x == start)
      {
         out.append(points[c]);
         break;
      }
      const Side sc = classify(plane, points[c]);
      const Side sx = classify(plane, points[x]);
      if (sc == Back)
      {
         AssertISV(false, "SGUtil::clipToPlane: error in polygon clipper");
         break;
      }
      if (sx != Back)
      {
         out.append(points[c]);
         c = x;
         x = advance(x);
         continue;
      }
      out.append(points[c]);
      // A point already on the plane is itself the exit point, so no second one is added.
      if (sc == Front)
         out.append(intersect(plane, points[c], points[x]));
      // Skip the back run; its last point becomes the entry point.
      U32 last = x;
      // Ends at the latest at start, which is in front and is not overwritten.
      while (classify(plane, points[x]) == Back)
      {
         last = x;
         x = advance(x);
      }
      points[last] = intersect(plane, points[last], points[x]);
      c = last;
   }
   for (U32 i = 0; i < out.count; ++i)
      points[i] = out.points[i];
   count = out.count;
}

void SGUtil::buildViewPlanes(PlaneF planes[5], const Point3F& e, const Point3F& c0, const Point3F& c1,
                             const Point3F& c2, const Point3F& c3)
{
   // Each plane is normal((b - a) x (c - a)) through a, so with b = e the
   // normal is (e - a) x (c - a) as the corners go round.
   planes[0] = planeFrom(c0, e, c1);
   planes[1] = planeFrom(c2, e, c0);
   planes[2] = planeFrom(c3, e, c2);
   planes[3] = planeFrom(c1, e, c3);
   planes[4] = planeFrom(c2, c0, c3);
   // The five planes share one winding, so if the eye is behind the far plane the corners run the
   // other way round and the whole set is flipped.
   if (planes[4].distToPlane(e) > -PlaneEpsilon)
      return;
   for (U32 i = 0; i < 5; ++i)
      planes[i] = {-planes[i].x, -planes[i].y, -planes[i].z, -planes[i].d};
}
