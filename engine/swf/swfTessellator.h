// The player's tessellator: edges flattened into polylines, and the region
// a set of segments encloses (even-odd rule) cut into triangles.
//
// The region is cut into horizontal bands at every segment end; in each band
// the segments that cross it are sorted by their middle and paired left to
// right, each pair giving a trapezoid (two triangles). Segments that cross
// one another inside a band are not split there: shapes are drawn as their
// authors made them, without self-crossing outlines.
#pragma once

#include <vector>

#include "swf/swfDefinition.h"

namespace gameswf::detail
{
struct Segment
{
   F32 x0, y0, x1, y1;
};

/// The most segments one curve is flattened into.
constexpr U32 MaxCurveSegments = 64;

/// Appends the points of the path after its start: one per straight edge,
/// enough per curve to stay within tolerance of it.
void flattenPath(const Path& path, F32 tolerance, std::vector<point>& points);
/// Appends the polyline from start through points as segments.
void appendSegments(const point& start, const std::vector<point>& points, std::vector<Segment>& segments);
/// Appends (x, y) triangle corners covering the even-odd region of the segments.
void tessellateEvenOdd(const std::vector<Segment>& segments, std::vector<F32>& triangles);
} // namespace gameswf::detail
