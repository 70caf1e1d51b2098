/*
 * Reduces outlines to straight segments and fills the region between them with triangles. A path
 * is flattened into points, which become segments once its start is supplied again, as flattenPath
 * leaves the start out. The segments of all paths bounding one region must reach tessellateEvenOdd
 * together, because it pairs crossings and an open outline leaves some without a partner. Each
 * step appends to its output, so callers clear their vectors between uses.
 */
#include "swf/swfTessellator.h"

#include <algorithm>
#include <cmath>

namespace gameswf::detail
{
void flattenPath(const Path& path, F32 tolerance, std::vector<point>& points)
{
   point at{path.startX, path.startY};
   for (const Edge& edge : path.edges)
   {
      if (!edge.curve)
      {
         at = point{edge.ax, edge.ay};
         points.push_back(at);
         continue;
      }
      // A quadratic curve strays from its chord by at most a quarter of |p0 - 2c + p2|;
      // n pieces cut that by n squared.
      const F32 dx = at.m_x - 2 * edge.cx + edge.ax, dy = at.m_y - 2 * edge.cy + edge.ay;
      const F32 deviation = 0.25f * std::sqrt(dx * dx + dy * dy);
      // With tolerance 5, a curve from (0, 0) with control (100, 100) to (200, 0) has deviation
      // 50; the root of 10 rounds up to 4 pieces.
      F32 wanted = tolerance > 0 ? std::ceil(std::sqrt(deviation / tolerance)) : F32(MaxCurveSegments);
      // Negated so that NaN, like a curve without any bend, ends up as one piece.
      if (!(wanted >= 1))
         wanted = 1;
      const U32 pieces = wanted > F32(MaxCurveSegments) ? MaxCurveSegments : U32(wanted);
      const point start = at;
      for (U32 i = 1; i <= pieces; i++)
      {
         const F32 t = F32(i) / F32(pieces), u = 1 - t;
         at.m_x = u * u * start.m_x + 2 * u * t * edge.cx + t * t * edge.ax;
         at.m_y = u * u * start.m_y + 2 * u * t * edge.cy + t * t * edge.ay;
         points.push_back(at);
      }
      at = point{edge.ax, edge.ay};
      points.back() = at;
   }
}

void appendSegments(const point& start, const std::vector<point>& points, std::vector<Segment>& segments)
{
   point from = start;
   for (const point& to : points)
   {
      segments.push_back(Segment{from.m_x, from.m_y, to.m_x, to.m_y});
      from = to;
   }
}

namespace
{
struct Crossing
{
   F32 top, bottom, middle;
};

F32 xAt(const Segment& s, F32 y) { return s.x0 + (s.x1 - s.x0) * ((y - s.y0) / (s.y1 - s.y0)); }

void addTriangle(std::vector<F32>& out, F32 ax, F32 ay, F32 bx, F32 by, F32 cx, F32 cy)
{
   out.insert(out.end(), {ax, ay, bx, by, cx, cy});
}
} // namespace

void tessellateEvenOdd(const std::vector<Segment>& segments, std::vector<F32>& triangles)
{
   // Every segment downward; flat and broken ones enclose nothing.
   std::vector<Segment> scratch;
   std::vector<F32> ys;
   for (Segment s : segments)
   {
      // NaN would break the ordering of the sorts below, and a flat segment would make xAt divide
      // by zero.
      if (!std::isfinite(s.x0) || !std::isfinite(s.y0) || !std::isfinite(s.x1) || !std::isfinite(s.y1) ||
          s.y0 == s.y1)
         continue;
      if (s.y0 > s.y1)
         s = Segment{s.x1, s.y1, s.x0, s.y0};
      scratch.push_back(s);
      ys.push_back(s.y0);
      ys.push_back(s.y1);
   }
   if (scratch.size() < 2)
      return;
   std::sort(scratch.begin(), scratch.end(), [](const Segment& a, const Segment& b) { return a.y0 < b.y0; });
   std::sort(ys.begin(), ys.end());
   ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

   // These point into scratch, which must not grow or be reordered from here on.
   std::vector<const Segment*> active;
   std::vector<Crossing> crossings;
   size_t next = 0;
   for (size_t band = 0; band + 1 < ys.size(); band++)
   {
      const F32 top = ys[band], bottom = ys[band + 1];
      while (next < scratch.size() && scratch[next].y0 <= top)
         active.push_back(&scratch[next++]);
      // Bands break at every segment end, so a segment begun by top and not yet ended spans the
      // whole band.
      active.erase(std::remove_if(active.begin(), active.end(), [top](const Segment* s) { return s->y1 <= top; }),
                   active.end());
      crossings.clear();
      for (const Segment* s : active)
      {
         const F32 a = xAt(*s, top), b = xAt(*s, bottom);
         crossings.push_back(Crossing{a, b, (a + b) * 0.5f});
      }
      // Segments meeting in a corner share an x on the band's edge; their middles still tell left
      // from right.
      std::sort(crossings.begin(), crossings.end(),
                [](const Crossing& a, const Crossing& b) { return a.middle < b.middle; });
      // An unpaired last crossing is ignored. An upright square has one band and one pair of
      // sides, giving two triangles.
      for (size_t i = 0; i + 1 < crossings.size(); i += 2)
      {
         const Crossing& left = crossings[i];
         const Crossing& right = crossings[i + 1];
         addTriangle(triangles, left.top, top, right.top, top, left.bottom, bottom);
         addTriangle(triangles, right.top, top, right.bottom, bottom, left.bottom, bottom);
      }
   }
}
} // namespace gameswf::detail
