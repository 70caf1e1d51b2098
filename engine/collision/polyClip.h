// The one polygon clipper shared by the clipped, early-out and extruded lists.
//
// Vertices carry a mask with one bit per plane, set when the vertex lies in
// front of (outside) that plane. A polygon is a run of the shared index
// array; clipping appends new vertices and new index runs (a ring per
// crossed plane) and never builds temporary polygons, so a list that throws
// the result away only has to restore its counts.
#pragma once

#include "core/dynamicArray.h"
#include "math/mPlane.h"

namespace polyClip
{
/// The most planes a mask can hold.
constexpr U32 MaxPlanes = 32;

/// Mask of the planes (bits of eligible, at most MaxPlanes) that p lies
/// strictly in front of.
inline U32 frontMask(const Point3F& p, const PlaneF* planes, U32 planeCount, U32 eligible = U32_MAX)
{
   U32 mask = 0;
   for (U32 i = 0; i < planeCount && i < MaxPlanes; i++)
      if ((eligible & (1u << i)) && planes[i].distToPlane(p) > 0)
         mask |= 1u << i;
   return mask;
}

enum class Outcome
{
   Whole,   ///< every vertex inside every plane: the polygon is untouched
   Dropped, ///< wholly outside one plane, or clipped to fewer than 3 vertices
   Clipped, ///< the remainder is the ring [ringStart, end of indices)
};

/// Clips the polygon indices[first ...] against the planes whose bits are in
/// planeMask (vertex masks are read through that mask). A vertex made on a
/// plane gets the bits of every later plane in planeMask it lies strictly in
/// front of, so no part of the polygon escapes a later plane. On Clipped,
/// ringStart gives the remainder's first index.
template <class Vertex>
Outcome clip(DynamicArray<Vertex>& vertices, DynamicArray<U32>& indices, U32 first, const PlaneF* planes,
             U32 planeCount, U32 planeMask, U32& ringStart)
{
   U32 front = 0, back = 0;
   for (U32 i = first; i < indices.size(); i++)
   {
      const U32 mask = vertices[indices[i]].mask & planeMask;
      front |= mask;
      back |= ~mask;
   }
   if (front == 0)
      return Outcome::Whole;
   const U32 cross = front & back;
   if (front & ~cross)
      return Outcome::Dropped;

   U32 start = first;
   for (U32 p = 0; p < planeCount && p < MaxPlanes; p++)
   {
      const U32 bit = 1u << p;
      if (!(cross & bit))
         continue;
      const PlaneF& plane = planes[p];
      const U32 laterPlanes = planeMask & ~((bit << 1) - 1);
      const U32 end = indices.size();
      U32 previous = indices[end - 1];
      for (U32 i = start; i < end; i++)
      {
         const U32 current = indices[i];
         const U32 previousMask = vertices[previous].mask, currentMask = vertices[current].mask;
         if ((previousMask ^ currentMask) & bit)
         {
            const Point3F a = vertices[previous].point;
            const Point3F d = vertices[current].point - a;
            const F32 t = -plane.distToPlane(a) / mDot(plane.getNormal(), d);
            Vertex made{};
            made.point = a + d * t;
            made.mask = frontMask(made.point, planes, planeCount, laterPlanes);
            indices.push_back(vertices.size());
            vertices.push_back(made);
         }
         if (!(currentMask & bit))
            indices.push_back(current);
         previous = current;
      }
      start = end;
      if (indices.size() - start < 3)
         return Outcome::Dropped;
   }
   ringStart = start;
   return Outcome::Clipped;
}

/// Moves the ring [ringStart, end) down to first and cuts the array after
/// it; answers the ring's length.
inline U32 compactRing(DynamicArray<U32>& indices, U32 first, U32 ringStart)
{
   const U32 count = indices.size() - ringStart;
   for (U32 i = 0; i < count; i++)
      indices[first + i] = indices[ringStart + i];
   indices.decrement(indices.size() - (first + count));
   return count;
}
} // namespace polyClip
