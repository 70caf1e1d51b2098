// Small geometric services of the scene graph: clipping a convex winding by
// a plane, and the five planes of a view volume.
//
// Rules: no state; the clipper works in a fixed buffer of MaxWindingPoints.
#pragma once

#include "math/mPlane.h"
#include "math/mPoint.h"
#include "platform/types.h"

namespace SGUtil
{
constexpr U32 MaxWindingPoints = 128;
/// Points closer to a plane than this count as on it.
constexpr F32 PlaneEpsilon = 0.005f;

/// Keeps the part of the convex polygon (points in boundary order) on the
/// plane's positive side, in place; count becomes 0 when nothing lies in front.
/// Points on the plane stay.
void clipToPlane(Point3F* points, U32& count, const PlaneF& plane);

/// The left, top, right, bottom and far planes of the volume from eye through
/// the far corners (left, top), (left, bottom), (right, top), (right, bottom),
/// with the inside (the eye's side) positive.
void buildViewPlanes(PlaneF planes[5], const Point3F& eye, const Point3F& c0, const Point3F& c1, const Point3F& c2,
                     const Point3F& c3);
} // namespace SGUtil
