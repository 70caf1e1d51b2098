// The math library: value types, the routine table and rotations.
//
// Concepts:
// - Value types are plain records (mPoint.h, mRect.h, mBox.h, mPlane.h,
//   color.h, mMatrix.h, mQuat.h): fields in a fixed order, no hidden state,
//   copied freely; streams, packets and console field types use them as is.
// - Matrix4F is row-major, element (r, c) at 4r + c; points are column
//   vectors transformed as M x p; the translation is column 3. Angles are
//   radians unless a name says degrees.
// - MathRoutines (mMathFn.h) is the table of speed-critical routines. Every
//   call goes through its pointer; start-up (MathInit) installs the portable
//   versions and then the processor-specific ones the processor supports.
//   All versions of a routine give the same result within float rounding.
// - QuaternionF and AngleAxisF (mQuat.h) convert between rotation forms,
//   compose, invert and interpolate rotations.
// - mathUtils.h: orientations from a direction, yaw/pitch, angle wrapping
//   and random ranges drawn from globalRandom (mRandom.h).
//
// Rules: no routine checks for degenerate input unless its comment says so
// (a zero vector, a singular matrix); callers that may pass one test first.
#pragma once

#include "math/color.h"
#include "math/mBox.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mQuat.h"
#include "math/mSphere.h"
#include "math/mRect.h"
#include "math/mathUtils.h"
