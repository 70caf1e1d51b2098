// Geometry sources shared by the collision tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "collision/abstractPolyList.h"
#include "math/mathTestHelpers.h"

/// Emits one polygon through the list's public interface: its points, then
/// begin, the vertices, the plane from the first three and end. Answers the
/// index of the first point.
inline U32 emitPolygon(AbstractPolyList& list, std::initializer_list<Point3F> points, U32 material = 0,
                       U32 surfaceKey = 0)
{
   std::vector<U32> indices;
   for (const Point3F& p : points)
      indices.push_back(list.addPoint(p));
   list.begin(material, surfaceKey);
   for (U32 i : indices)
      list.vertex(i);
   list.plane3(indices[0], indices[1], indices[2]);
   list.end();
   return indices[0];
}

inline PlaneF makePlane(const Point3F& normal, F32 d)
{
   PlaneF plane;
   plane.set(normal, d);
   return plane;
}

inline ::testing::AssertionResult planeNear(const PlaneF& a, const PlaneF& b, F32 tolerance = 1e-5f)
{
   if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
       std::fabs(a.d - b.d) <= tolerance)
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.d << ") vs ("
                                        << b.x << ", " << b.y << ", " << b.z << ", " << b.d << ")";
}
