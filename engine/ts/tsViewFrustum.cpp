#include "ts/tsViewFrustum.h"

#include <cmath>

#include "dgl/glState.h"
#include "math/mMathFn.h"

namespace
{
/// Each plane from the matrix rows: -(row + row 3) when negate is set, else
/// row - row 3 (row 3 is the clip-space w).
struct PlaneRule
{
   U32 row;
   bool negate;
};
constexpr PlaneRule PlaneRules[6] = {
   {0, true},  // left:   -(r0 + r3)
   {0, false}, // right:  r0 - r3
   {1, false}, // top:    r1 - r3
   {1, true},  // bottom: -(r1 + r3)
   {2, true},  // near:   -(r2 + r3)
   {2, false}, // far:    r2 - r3
};
} // namespace

void ViewFrustum::setFromMatrix(const Matrix4F& matrix)
{
   for (U32 i = 0; i < 6; i++)
   {
      const PlaneRule& rule = PlaneRules[i];
      F32 v[4];
      for (U32 c = 0; c < 4; c++)
         v[c] = rule.negate ? -(matrix(rule.row, c) + matrix(3, c)) : matrix(rule.row, c) - matrix(3, c);
      const F32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      // A degenerate matrix leaves a plane that no box is outside of.
      const F32 scale = length > 0 ? 1.0f / length : 0.0f;
      mPlanes[i] = {v[0] * scale, v[1] * scale, v[2] * scale, v[3] * scale};
   }
   mProjectionSerial = 0;
   mModelviewSerial = 0;
}

void ViewFrustum::updateFromGL()
{
   const U32 projection = GLState::getStackSerial(GL_PROJECTION);
   const U32 modelview = GLState::getStackSerial(GL_MODELVIEW);
   if (projection == mProjectionSerial && modelview == mModelviewSerial)
      return;
   Matrix4F combined;
   MathRoutines::multiplyMatrices(*GLState::getProjectionPtr(), *GLState::getModelviewPtr(), combined);
   setFromMatrix(combined);
   mProjectionSerial = projection;
   mModelviewSerial = modelview;
}

S32 ViewFrustum::classifyBox(const Box3F& box) const
{
   bool crossing = false;
   for (const Plane& p : mPlanes)
   {
      // The near corner is the one deepest inside along the normal.
      const Point3F nearCorner{p.x >= 0 ? box.min.x : box.max.x, p.y >= 0 ? box.min.y : box.max.y,
                               p.z >= 0 ? box.min.z : box.max.z};
      const Point3F farCorner{p.x >= 0 ? box.max.x : box.min.x, p.y >= 0 ? box.max.y : box.min.y,
                              p.z >= 0 ? box.max.z : box.min.z};
      if (p.x * nearCorner.x + p.y * nearCorner.y + p.z * nearCorner.z + p.d > 0)
         return Outside;
      if (p.x * farCorner.x + p.y * farCorner.y + p.z * farCorner.z + p.d >= 0)
         crossing = true;
   }
   return crossing ? Crossing : Inside;
}
