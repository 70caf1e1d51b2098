/*
 * Converts between directions, orientations and yaw/pitch angles, wraps degrees and draws random
 * values. The range helpers draw from globalRandom while randomizeDirection draws from
 * directionRandom, so neither disturbs the other's sequence. randomizeDirection builds on
 * orientationFromDirection, whose column 0 gives it an axis to tilt about.
 */
#include "math/mathUtils.h"

#include <cmath>

#include "math/mMathFn.h"
#include "math/mQuat.h"

MRandomLCG directionRandom(DirectionRandomSeed);

namespace
{
// Below this a squared component (or a length) of the side axis counts as 0.
constexpr F32 SideAxisEpsilon = 0.0001f;

F32 sideAxisLength(const Point3F& side)
{
   if (side.x * side.x > SideAxisEpsilon || side.y * side.y > SideAxisEpsilon)
      return side.len();
   return 0;
}

/// A draw of directionRandom in [0, 1].
F64 nextDirectionFraction()
{
   return F64(U32(directionRandom.nextInt())) * (1.0 / 2147483648.0);
}

/// v turned by the angle-axis rotation.
Point3F turn(const Point3F& v, const Point3F& axis, F32 angle)
{
   Matrix4F m;
   AngleAxisF{axis, angle}.toMatrix(m);
   return m.mulVector(v);
}
} // namespace

S32 randomIntInRange(S32 min, S32 max)
{
   // Unsigned arithmetic lets a range cross zero without signed overflow: min -5 and max 5 give
   // modulus 11, and a remainder of 3 wraps back to -2.
   const U32 modulus = U32(max) - U32(min) + 1;
   return S32(U32(min) + globalRandom.nextIntMod(modulus));
}

F32 randomFloatInRange(F32 min, F32 max)
{
   return min + globalRandom.nextFloat() * (max - min);
}

Matrix4F orientationFromDirection(const Point3F& d)
{
   Matrix4F m;
   if (d == Point3F{0, 0, 1})
      return m;
   if (d == Point3F{0, 0, -1})
   {
      m(0, 0) = -1;
      m(2, 2) = -1;
      return m;
   }

   Point3F side{d.y, -d.x, 0}; // d x (0, 0, 1)
   // A nearly vertical d has no usable side axis: (0.005, 0, 1) gives a squared component of
   // 0.000025, below the epsilon, so a fixed axis stands in.
   if (sideAxisLength(side) == 0)
      side = {0, -1, 0};
   const F32 length = sideAxisLength(side);
   if (length > SideAxisEpsilon)
      side = side * (1.0f / length);

   m.setColumn3(0, side);
   m.setColumn3(1, d);
   m.setColumn3(2, mCross(side, d));
   return m;
}

Point3F randomizeDirection(const Point3F& d, F32 minTilt, F32 maxTilt, F32 minSpin, F32 maxSpin)
{
   const Point3F tiltAxis = orientationFromDirection(d).getColumn3(0);
   const F64 r1 = nextDirectionFraction();
   const F64 r2 = nextDirectionFraction();
   const F32 tilt = F32((minTilt + r1 * (maxTilt - minTilt)) * M_DEG_TO_RAD_D);
   const F32 spin = F32((minSpin + r2 * (maxSpin - minSpin)) * M_DEG_TO_RAD_D);

   Point3F v = turn(d, tiltAxis, tilt);
   // The tilt has to come first, because spinning d about itself would leave it unchanged.
   v = turn(v, d, spin);
   MathRoutines::normalize3F(v);
   return v;
}

void getYawPitchFromVector(const Point3F& v, F32& yaw, F32& pitch)
{
   F64 y = std::atan2(F64(v.x), F64(v.y));
   // atan2 gives a negative angle for negative x: (-1, 0, 0) yields -pi/2, stored as 3 pi/2.
   if (y < 0)
      y += M_2PI_D;
   yaw = F32(y);

   const F32 horizontal = std::fmax(std::fabs(v.x), std::fabs(v.y));
   pitch = std::atan2(std::fabs(v.z), horizontal);
   if (v.z < 0)
      pitch = -pitch;
}

Point3F getVectorFromYawPitch(F32 yaw, F32 pitch)
{
   Matrix4F m;
   MathRoutines::eulerToMatrix({-pitch, 0, 0}, m);
   Point3F v = m.mulVector({0, 1, 0});
   MathRoutines::eulerToMatrix({0, 0, yaw}, m);
   return m.mulVector(v);
}

F32 wrapDegrees180(F32 angle)
{
   // Reduce first, so a huge angle cannot keep the loops below from ending
   // (subtracting 360 from it changes nothing); fmod is exact.
   if (angle > 180 || angle < -180)
      angle = std::fmod(angle, 360.0f);
   // After fmod the magnitude is below 360, so one step is enough: 190 becomes -170, while 180 and
   // -180 stay as they are.
   while (angle > 180)
      angle -= 360;
   while (angle < -180)
      angle += 360;
   return angle;
}
