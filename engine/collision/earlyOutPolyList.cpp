/*
 * Finds out whether something reaches inside the clip planes, by passing geometry to the base
 * class until the first hit sets mEarlyOut. From then on the calls overridden here return at once,
 * until clear() resets the flag.
 */
#include "collision/earlyOutPolyList.h"

void EarlyOutPolyList::clear()
{
   ClippedPolyList::clear();
   mEarlyOut = false;
}

U32 EarlyOutPolyList::addPoint(const Point3F& point)
{
   if (mEarlyOut)
      return 0;
   const U32 index = ClippedPolyList::addPoint(point);
   // A mask of 0 means the point is outside none of the planes.
   if (mVertexList[index].mask == 0)
      mEarlyOut = true;
   return index;
}

void EarlyOutPolyList::begin(U32 material, U32 surfaceKey)
{
   if (!mEarlyOut)
      ClippedPolyList::begin(material, surfaceKey);
}

void EarlyOutPolyList::plane3(U32 i1, U32 i2, U32 i3)
{
   if (!mEarlyOut)
      ClippedPolyList::plane3(i1, i2, i3);
}

void EarlyOutPolyList::planeF(const PlaneF& plane)
{
   if (!mEarlyOut)
      ClippedPolyList::planeF(plane);
}

void EarlyOutPolyList::planeIndex(U32 index)
{
   if (!mEarlyOut)
      ClippedPolyList::planeIndex(index);
}

void EarlyOutPolyList::vertex(U32 vertexIndex)
{
   if (!mEarlyOut)
      ClippedPolyList::vertex(vertexIndex);
}

void EarlyOutPolyList::end()
{
   if (!mEarlyOut && clipLastPoly())
      mEarlyOut = true;
}
