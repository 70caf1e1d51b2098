/*
 * Gathers polygons described point by point, either clipped to a set of planes or stored as given.
 * Callers add points, open a polygon with begin, append vertex indices, set its plane and close it
 * with end. A polygon is a range of the shared index array starting at its vertexStart, so just
 * the last one can be open. In the clipping list, planes must be added before points, because a
 * point's plane mask is computed once, as it is added.
 */
#include "collision/clippedPolyList.h"

#include "collision/polyClip.h"
#include "collision/polyListDraw.h"

bool ClippedPolyList::newPolyFlag = true;

ClippedPolyList::ClippedPolyList()
{
   mIndexList.setSize(100);
   mIndexList.clear();
}

bool ClippedPolyList::addClipPlane(const PlaneF& plane)
{
   if (mPlaneList.size() >= polyClip::MaxPlanes)
      return false;
   mPlaneList.push_back(plane);
   return true;
}

void ClippedPolyList::clear()
{
   mPolyList.clear();
   mVertexList.clear();
   mIndexList.clear();
   mPolyPlaneList.clear();
}

U32 ClippedPolyList::addPoint(const Point3F& point)
{
   Vertex v;
   v.point = transformPoint(point);
   v.mask = polyClip::frontMask(v.point, mPlaneList.address(), mPlaneList.size());
   mVertexList.push_back(v);
   return mVertexList.size() - 1;
}

U32 ClippedPolyList::addPlane(const PlaneF& plane) { return appendMappedPlane(mPolyPlaneList, plane); }

void ClippedPolyList::begin(U32 material, U32 surfaceKey)
{
   appendPolyRecord(mPolyList, material, surfaceKey, mIndexList.size()).polyFlags = newPolyFlag ? 1 : 0;
}

void ClippedPolyList::plane3(U32 i1, U32 i2, U32 i3)
{
   // The vertices were already transformed by addPoint, so this plane needs no further mapping,
   // unlike the one planeF receives.
   mPolyList.last().plane = planeThroughPoints(mVertexList[i1].point, mVertexList[i2].point, mVertexList[i3].point);
}

void ClippedPolyList::planeF(const PlaneF& plane) { mPolyList.last().plane = transformPlane(plane); }

void ClippedPolyList::planeIndex(U32 index) { mPolyList.last().plane = mPolyPlaneList[index]; }

void ClippedPolyList::dropLastPoly()
{
   // Cuts the index array back to where the polygon began: 12 indices with vertexStart 8 lose 4.
   // This must precede removing the record, which holds vertexStart. The vertices stay in
   // mVertexList.
   mIndexList.decrement(mIndexList.size() - mPolyList.last().vertexStart);
   mPolyList.decrement();
}

bool ClippedPolyList::clipLastPoly()
{
   Poly& poly = mPolyList.last();
   // Needs the plane, so one must be set before end. A dot of exactly 0 keeps the polygon, so a
   // zero mNormal drops nothing.
   if (mDot(mNormal, poly.plane.getNormal()) > 0)
   {
      dropLastPoly();
      return false;
   }
   const U32 first = poly.vertexStart;
   U32 ringStart = 0;
   switch (polyClip::clip(mVertexList, mIndexList, first, mPlaneList.address(), mPlaneList.size(), U32_MAX,
                          ringStart))
   {
   case polyClip::Outcome::Whole:
      mPolyList.last().vertexCount = mIndexList.size() - first;
      return true;
   case polyClip::Outcome::Clipped:
      // The surviving ring may start at ringStart rather than first, so its size comes from
      // compactRing and not from the index count.
      mPolyList.last().vertexCount = polyClip::compactRing(mIndexList, first, ringStart);
      return true;
   case polyClip::Outcome::Dropped:
      break;
   }
   dropLastPoly();
   return false;
}

void ClippedPolyList::render()
{
   polyListDraw::drawPolygons(mVertexList.address(), sizeof(Vertex), mPolyList, mIndexList.address(),
                              [](const Poly&) { return true; });
}

// ---- ConcretePolyList -------------------------------------------------------

ConcretePolyList::ConcretePolyList()
{
   mIndexList.setSize(100);
   mIndexList.clear();
}

void ConcretePolyList::clear()
{
   mPolyList.clear();
   mVertexList.clear();
   mIndexList.clear();
   mPolyPlaneList.clear();
}

U32 ConcretePolyList::addPoint(const Point3F& point)
{
   mVertexList.push_back(transformPoint(point));
   return mVertexList.size() - 1;
}

U32 ConcretePolyList::addPlane(const PlaneF& plane) { return appendMappedPlane(mPolyPlaneList, plane); }

void ConcretePolyList::begin(U32 material, U32 surfaceKey)
{
   appendPolyRecord(mPolyList, material, surfaceKey, mIndexList.size());
}

void ConcretePolyList::plane3(U32 i1, U32 i2, U32 i3)
{
   mPolyList.last().plane = planeThroughPoints(mVertexList[i1], mVertexList[i2], mVertexList[i3]);
}

void ConcretePolyList::planeF(const PlaneF& plane) { mPolyList.last().plane = transformPlane(plane); }

void ConcretePolyList::planeIndex(U32 index) { mPolyList.last().plane = mPolyPlaneList[index]; }

void ConcretePolyList::end()
{
   Poly& poly = mPolyList.last();
   // Counts the indices appended since begin, 0 when there were none.
   poly.vertexCount = mIndexList.size() - poly.vertexStart;
}

void ConcretePolyList::render()
{
   polyListDraw::drawPolygons(mVertexList.address(), sizeof(Point3F), mPolyList, mIndexList.address(),
                              [](const Poly& poly) { return S32(poly.material) != -1; });
}
