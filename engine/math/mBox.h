// Axis-aligned box: its smallest and largest corner.
#pragma once

#include "math/mPoint.h"

class Box3F
{
public:
   Point3F min;
   Point3F max;

   /// Whether the segment from start to end meets the box (slab test).
   bool collideLine(const Point3F& start, const Point3F& end) const;
};
