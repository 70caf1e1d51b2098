// ViewFrustum: the six clipping planes of the current GL view, in the space
// of the current model-view matrix, so an object-space box is tested
// directly against them.
//
// Rules:
// - Normals point out of the frustum and have unit length; a point p is
//   outside a plane when n.p + d > 0.
// - updateFromGL rebuilds only when the projection or model-view stack of
//   GLState changed since the last build (their change counters).
// - Main (render) thread only.
#pragma once

#include "math/mBox.h"
#include "math/mMatrix.h"
#include "platform/types.h"

class ViewFrustum
{
public:
   /// What classifyBox answers.
   enum BoxSide : S32
   {
      Outside = 0,
      Crossing = 1,
      Inside = 2,
   };
   struct Plane
   {
      F32 x = 0, y = 0, z = 0, d = 0;
   };

   ViewFrustum() = default;

   /// Builds the planes from a combined (projection x model-view) matrix,
   /// row-major; both serials become 0.
   void setFromMatrix(const Matrix4F& matrix);
   /// Rebuilds from GLState's projection and model-view tops when either
   /// stack changed since the last build.
   void updateFromGL();
   /// Outside, Crossing or Inside.
   S32 classifyBox(const Box3F& box) const;

   const Plane& getPlane(U32 i) const { return mPlanes[i]; }

private:
   Plane mPlanes[6];
   U32 mProjectionSerial = 0;
   U32 mModelviewSerial = 0;
};
