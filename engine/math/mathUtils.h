// Direction, angle and random-range helpers on the math value types.
//
// Orientations follow mMatrix.h: column 0 is the side axis, column 1 the
// forward direction, column 2 the up axis. Yaw turns about z from +y toward
// +x; pitch is positive above the horizontal. Degrees only where the name
// or argument says so.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mRandom.h"

/// The seed of directionRandom: the bit pattern 0xDEADBEEF, negative as S32.
constexpr S32 DirectionRandomSeed = S32(0xDEADBEEFu);
/// The generator randomizeDirection draws from; seeded once with
/// DirectionRandomSeed and never reseeded (setGlobalRandomSeed leaves it alone).
extern MRandomLCG directionRandom;

/// min + (a draw of globalRandom mod (max - min + 1)) on unsigned 32-bit
/// values. When that modulus wraps to 0 (the full 32-bit range, or
/// max = min - 1) the draw is added unreduced.
S32 randomIntInRange(S32 min, S32 max);
/// min + a draw of globalRandom in [0, 1) x (max - min).
F32 randomFloatInRange(F32 min, F32 max);

/// A rotation whose column 1 is d (as given, not normalised), except for the
/// exactly vertical d = (0, 0, +-1), which give fixed matrices.
Matrix4F orientationFromDirection(const Point3F& d);
/// d turned away by a random tilt in [minTilt, maxTilt] and then spun about
/// d by a random angle in [minSpin, maxSpin] (degrees); unit length.
Point3F randomizeDirection(const Point3F& d, F32 minTilt, F32 maxTilt, F32 minSpin, F32 maxSpin);

/// yaw in [0, 2 pi) from +y toward +x; pitch from the horizontal, where the
/// horizontal extent is the larger of |x| and |y| (not the length of x, y).
void getYawPitchFromVector(const Point3F& v, F32& yaw, F32& pitch);
/// The unit vector of a yaw and a pitch (radians).
Point3F getVectorFromYawPitch(F32 yaw, F32 pitch);

/// The angle in degrees wrapped into [-180, 180]; a non-finite angle stays non-finite.
F32 wrapDegrees180(F32 angle);
