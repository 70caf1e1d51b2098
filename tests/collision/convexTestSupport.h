// A box convex placed by the test itself, for the convex and GJK tests that
// need no scene object.
#pragma once

#include "collision/collisionTestSupport.h"
#include "collision/convex.h"

// Answers transform, scale and boxes from its own members, so these queries work while mObject is
// unset or just a label.
class PlacedBox : public BoxConvex
{
 public:
   // The sizes are half extents: the default 0.5 makes a unit cube around mCenter.
   explicit PlacedBox(const Point3F& position, F32 yaw = 0, const Point3F& halfExtents = {0.5f, 0.5f, 0.5f})
   {
      mSize = halfExtents;
      place(position, yaw);
   }

   // Only the matrix changes here; collision states catch up at the next refreshStates.
   void place(const Point3F& position, F32 yaw = 0)
   {
      MathRoutines::eulerPointToMatrix({0, 0, yaw}, position, mPlacement);
   }

   const Matrix4F& getTransform() const override { return mPlacement; }
   const Point3F& getScale() const override { return mPlacementScale; }
   Box3F getWorldBox() const override { return getBoundingBox(mPlacement, mPlacementScale); }
   Box3F getBoundingBox(const Matrix4F& transform, const Point3F& scale) const override
   {
      // Scaling comes before the transform, about the local origin, so an off-centre mCenter is
      // scaled too. A negative scale would swap min and max.
      Box3F box{mCenter - mSize, mCenter + mSize};
      for (U32 axis = 0; axis < 3; axis++)
      {
         box.min[axis] *= scale[axis];
         box.max[axis] *= scale[axis];
      }
      MathRoutines::transformBox(transform, box.min, box.max);
      return box;
   }

   Matrix4F mPlacement;
   Point3F mPlacementScale{1, 1, 1};
};
