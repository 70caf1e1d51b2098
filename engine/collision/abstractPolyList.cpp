/*
 * Shared geometry behind the polygon lists: it maps points and planes from object space into list
 * space, tests planes against the interest normal, and feeds boxes through the virtual calls that
 * each list implements. setTransform must come before the geometry it applies to, since nothing
 * already added is mapped again.
 */
#include "collision/abstractPolyList.h"

namespace
{
// Box corners as offsets of the minimum (1 = add that extent), in the order
// each step moves one coordinate from the previous corner.
const U8 kBoxCorners[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                              {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
// Indices into kBoxCorners, each row going round the edge of one face; their order sets which way
// the face's plane points.
const U8 kBoxFaces[6][4] = {{3, 2, 1, 0}, {7, 4, 5, 6}, {0, 5, 4, 3},
                            {6, 5, 0, 1}, {7, 6, 1, 2}, {4, 7, 2, 3}};
} // namespace

AbstractPolyList::AbstractPolyList() : mPlaneTransform(ScaledPlaneTransform::identity()) {}

void AbstractPolyList::setTransform(const Matrix4F* objectTransform, const Point3F& scale)
{
   // mBaseTransform is read only here, so a change to it takes effect at the next setTransform.
   MathRoutines::multiplyMatrices(mBaseTransform, *objectTransform, mTransform);
   mObjectTransform = *objectTransform;
   mScale = scale;
   mPlaneTransform.set(mTransform, scale);
}

void AbstractPolyList::setInterestNormal(const Point3F& normal)
{
   mInterestNormalSet = true;
   mInterestNormal = normal;
}

Point3F AbstractPolyList::transformPoint(const Point3F& p) const
{
   return mTransform.mulPoint({p.x * mScale.x, p.y * mScale.y, p.z * mScale.z});
}

PlaneF AbstractPolyList::transformPlane(const PlaneF& plane) const
{
   PlaneF out;
   mPlaneTransform.transform(plane, out);
   return out;
}

bool AbstractPolyList::isInterestedInPlane(const PlaneF& plane)
{
   if (!mInterestNormalSet)
      return true;
   // Strictly below zero: a plane at right angles to the interest normal is not wanted.
   return mDot(transformPlane(plane).getNormal(), mInterestNormal) < 0;
}

bool AbstractPolyList::isInterestedInPlaneIndex(U32 index)
{
   if (!mInterestNormalSet)
      return true;
   return mDot(getIndexedPlane(index).getNormal(), mInterestNormal) < 0;
}

void AbstractPolyList::addBox(const Box3F& box)
{
   const Point3F extent = box.max - box.min;
   U32 base = 0;
   for (U32 i = 0; i < 8; i++)
   {
      const Point3F corner{box.min.x + (kBoxCorners[i][0] ? extent.x : 0),
                           box.min.y + (kBoxCorners[i][1] ? extent.y : 0),
                           box.min.z + (kBoxCorners[i][2] ? extent.z : 0)};
      const U32 index = addPoint(corner);
      // Faces count from the first corner's index, so addPoint must hand out consecutive indices
      // for the eight corners.
      if (i == 0)
         base = index;
   }
   for (U32 face = 0; face < 6; face++)
   {
      begin(0, face);
      for (U32 k = 0; k < 4; k++)
         vertex(base + kBoxFaces[face][k]);
      plane3(base + kBoxFaces[face][0], base + kBoxFaces[face][1], base + kBoxFaces[face][2]);
      end();
   }
}

PlaneF planeThroughPoints(const Point3F& a, const Point3F& b, const Point3F& c)
{
   // Both edges start at b, and the normal is (a - b) × (c - b): a = (1,0,0), b = (0,0,0), c =
   // (0,1,0) gives (0,0,1).
   const F64 ux = F64(a.x) - b.x, uy = F64(a.y) - b.y, uz = F64(a.z) - b.z;
   const F64 vx = F64(c.x) - b.x, vy = F64(c.y) - b.y, vz = F64(c.z) - b.z;
   const F64 nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
   const F64 lengthSquared = nx * nx + ny * ny + nz * nz;
   PlaneF plane;
   if (lengthSquared == 0)
   {
      plane.set({0, 0, 1}, -b.z);
      return plane;
   }
   const F64 length = std::sqrt(lengthSquared);
   const F64 x = nx / length, y = ny / length, z = nz / length;
   // The distance is chosen so that normal · b + distance is 0, which puts b on the plane.
   plane.set({F32(x), F32(y), F32(z)}, F32(-(x * b.x + y * b.y + z * b.z)));
   return plane;
}
