// Plane: normal (x, y, z) and distance d; p lies on it when n.p + d = 0.
#pragma once

#include "math/mPoint.h"

class PlaneF
{
public:
   F32 x = 0;
   F32 y = 0;
   F32 z = 0;
   F32 d = 0;

   Point3F getNormal() const { return {x, y, z}; }
   void set(const Point3F& normal, F32 dist) { x = normal.x; y = normal.y; z = normal.z; d = dist; }
   /// n.p + d: zero on the plane, positive on the side the normal points to.
   F32 distToPlane(const Point3F& p) const { return x * p.x + y * p.y + z * p.z + d; }
};
