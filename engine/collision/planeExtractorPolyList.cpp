/*
 * Collects the planes of incoming polygons in the owner's array, working on each one in place.
 * begin appends a slot, a plane setter fills it, and end keeps it or removes it again. The setters
 * and end reach the slot through openPlane, so they change nothing unless a polygon is open.
 */
#include "collision/planeExtractorPolyList.h"

#include <cmath>

namespace
{
constexpr F32 NormalThreshold = 0.9396900f; ///< cos 20 degrees
constexpr F32 DistanceThreshold = 100.0f;
} // namespace

// The owner's output array and the pointer to it are left as they are.
void PlaneExtractorPolyList::clear()
{
   mVertexList.clear();
   mPolyPlaneList.clear();
   mOpen = false;
}

U32 PlaneExtractorPolyList::addPoint(const Point3F& point)
{
   mVertexList.push_back(transformPoint(point));
   return mVertexList.size() - 1;
}

U32 PlaneExtractorPolyList::addPlane(const PlaneF& plane) { return appendMappedPlane(mPolyPlaneList, plane); }

PlaneF* PlaneExtractorPolyList::openPlane()
{
   return mOpen && mPlaneList && !mPlaneList->empty() ? &mPlaneList->last() : nullptr;
}

void PlaneExtractorPolyList::begin(U32 material, U32 surfaceKey)
{
   // Without an output array there is nowhere to put the plane: the polygon is ignored.
   mOpen = mPlaneList != nullptr;
   if (mOpen)
      mPlaneList->increment();
}

void PlaneExtractorPolyList::plane3(U32 i1, U32 i2, U32 i3)
{
   if (PlaneF* plane = openPlane())
      *plane = planeThroughPoints(mVertexList[i1], mVertexList[i2], mVertexList[i3]);
}

void PlaneExtractorPolyList::planeF(const PlaneF& plane)
{
   if (PlaneF* open = openPlane())
      *open = transformPlane(plane);
}

void PlaneExtractorPolyList::planeIndex(U32 index)
{
   if (PlaneF* plane = openPlane())
      *plane = mPolyPlaneList[index];
}

void PlaneExtractorPolyList::end()
{
   const PlaneF* latest = openPlane();
   mOpen = false;
   if (!latest)
      return;
   DynamicArray<PlaneF>& planes = *mPlaneList;
   // The bound leaves out the last entry, the new plane itself, which would match. With d 40
   // against 90 and a normal dot of 0.98, the new plane goes.
   for (U32 i = 0; i + 1 < planes.size(); i++)
   {
      const PlaneF& earlier = planes[i];
      if (std::fabs(earlier.d - latest->d) < DistanceThreshold &&
          mDot(earlier.getNormal(), latest->getNormal()) > NormalThreshold)
      {
         planes.decrement();
         return;
      }
   }
}
