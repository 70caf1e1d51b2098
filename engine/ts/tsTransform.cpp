/*
 * Converts rotations between floats and 16-bit integers, blends two rotations without a square
 * root, and multiplies node scales into a matrix. A blend runs along the shorter arc, and
 * interpolationFactor then brings its length back near 1. No function keeps state between calls.
 */
#include "ts/tsTransform.h"

#include <algorithm>
#include <bit>

#include "math/mMathFn.h"

namespace
{
// The constants are given by their bits: the animation must match them exactly.
constexpr F32 UnpackScale = std::bit_cast<F32>(0x38000100u); // 1/32767
constexpr F32 PolynomialSplit = std::bit_cast<F32>(0x3F5B645Au); // 0.857
constexpr F32 LowA = std::bit_cast<F32>(0x3F3309C8u), LowB = std::bit_cast<F32>(0xBFE8F545u),
              LowC = std::bit_cast<F32>(0x4008166Eu);
constexpr F32 HighA = std::bit_cast<F32>(0x3EE87443u), HighB = std::bit_cast<F32>(0xBFB3A672u),
              HighC = std::bit_cast<F32>(0x3FF98A98u);
} // namespace

QuaternionF Quat16::getQuat() const
{
   QuaternionF q;
   q.x = F32(x) * UnpackScale;
   q.y = F32(y) * UnpackScale;
   q.z = F32(z) * UnpackScale;
   q.w = F32(w) * UnpackScale;
   return q;
}

namespace
{
/// Blended rotations are only close to unit length: a component just past 1 packs as the largest value.
S16 packComponent(F32 c)
{
   // The clamp comes before the cast, because converting a float outside the S16 range is
   // undefined. -32768 is never written.
   return S16(std::clamp(c * F32(Quat16::MaxValue), -F32(Quat16::MaxValue), F32(Quat16::MaxValue)));
}
} // namespace

void Quat16::setFromQuat(const QuaternionF& q)
{
   x = packComponent(q.x);
   y = packComponent(q.y);
   z = packComponent(q.z);
   w = packComponent(q.w);
}

// Two quadratics, split at 0.857: d = 1 gives about 1.00004, d = 0.5 about 1.391 where 1/sqrt(d)
// is 1.414.
F32 interpolationFactor(F32 d)
{
   if (d < PolynomialSplit)
      return (d * LowA + LowB) * d + LowC;
   return (d * HighA + HighB) * d + HighC;
}

void interpolateRotation(const QuaternionF& q1In, const QuaternionF& q2, F32 t, QuaternionF& result)
{
   QuaternionF q1 = q1In;
   // q and -q are the same rotation, so flipping the local copy changes only the path. All input
   // is read before result is written, so result may be either input.
   if (q1.dot(q2) < 0.0f)
   {
      q1.x = -q1.x;
      q1.y = -q1.y;
      q1.z = -q1.z;
      q1.w = -q1.w;
   }
   QuaternionF q;
   q.x = q1.x + t * (q2.x - q1.x);
   q.y = q1.y + t * (q2.y - q1.y);
   q.z = q1.z + t * (q2.z - q1.z);
   q.w = q1.w + t * (q2.w - q1.w);
   const F32 f = interpolationFactor(q.dot(q));
   result.x = q.x * f;
   result.y = q.y * f;
   result.z = q.z * f;
   result.w = q.w * f;
}

void applyUniformScale(F32 scale, Matrix4F& m) { m.mulScale(Point3F{scale, scale, scale}); }

void applyAlignedScale(const Point3F& scale, Matrix4F& m) { m.mulScale(scale); }

void applyArbitraryScale(const ArbitraryScale& scale, Matrix4F& m)
{
   Matrix4F rotation;
   scale.rotate.toMatrix(rotation);
   // Copied before the scale goes into rotation; inverted later, it would cancel the scale too.
   Matrix4F inverse = rotation;
   inverse.invertGeneral();
   rotation.mulScale(scale.scale);
   Matrix4F t;
   MathRoutines::multiplyMatrices(rotation, inverse, t);
   MathRoutines::multiplyMatrices(m, t, m);
}
