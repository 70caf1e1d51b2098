// Packed rotations and the transform helpers of shape animation: Quat16 (a
// quaternion as four 16-bit integers, component x 32767), the one fast
// rotation blend every shape animation uses, and the three node scale kinds.
#pragma once

#include "math/mMatrix.h"
#include "math/mQuat.h"

struct Quat16
{
   static constexpr S16 MaxValue = 32767;

   S16 x = 0;
   S16 y = 0;
   S16 z = 0;
   S16 w = MaxValue;

   QuaternionF getQuat() const;
   /// Components times 32767, truncated toward zero.
   void setFromQuat(const QuaternionF& q);
   bool operator==(const Quat16& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

/// The scale axes (a rotation) and the three factors along them.
struct ArbitraryScale
{
   QuaternionF rotate;
   Point3F scale{1, 1, 1};
};

/// The renormalisation factor (about 1/sqrt(d)) of a squared length d.
F32 interpolationFactor(F32 squaredLength);
/// Linear blend on the shorter arc, renormalised by a polynomial: close to,
/// not exactly, unit length.
void interpolateRotation(const QuaternionF& q1, const QuaternionF& q2, F32 t, QuaternionF& result);

void applyUniformScale(F32 scale, Matrix4F& m);
void applyAlignedScale(const Point3F& scale, Matrix4F& m);
/// M = M x (R x diag(scale) x R^-1), R the rotation of the scale axes.
void applyArbitraryScale(const ArbitraryScale& scale, Matrix4F& m);
