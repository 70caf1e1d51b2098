// Rectangles: a corner point and an extent (width, height).
#pragma once

#include "math/mPoint.h"

class RectI
{
public:
   Point2I point;
   Point2I extent;

   bool operator==(const RectI& o) const { return point == o.point && extent == o.extent; }
};

class RectF
{
public:
   Point2F point;
   Point2F extent;

   bool operator==(const RectF& o) const { return point == o.point && extent == o.extent; }
};
