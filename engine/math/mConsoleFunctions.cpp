// Scalar math for scripts: arithmetic, trigonometry, rounding, number
// formatting, random integers and polynomial roots. Floats are read with the
// C library's conversion, so text that is not a number reads as 0.
#include <cmath>
#include <cstdlib>

#include "console/console.h"
#include "console/stringStack.h"
#include "math/mRandom.h"
#include "math/mSolver.h"
#include "math/mathTypes.h"
#include "math/mathUtils.h"
#include "platform/platform.h"

namespace
{
F64 argFloat(const char* text) { return std::strtod(text, nullptr); }

/// A whole float as a 32-bit integer: out-of-range values saturate and NaN
/// gives 0, since the plain conversion is undefined for them.
S32 saturateToS32(F64 value)
{
   if (!(value == value))
      return 0;
   if (value >= 2147483647.0)
      return S32_MAX;
   if (value <= -2147483648.0)
      return S32_MIN;
   return S32(value);
}

/// Digits after the point that mFloatLength uses: 0 to 9, anything else 9.
S32 fixedDigits(S32 digits) { return digits >= 0 && digits <= 9 ? digits : 9; }
} // namespace

ConsoleFunction(mSolveQuadratic, const char*, 4, 4, "")
{
   F32 roots[2] = {0, 0};
   const U32 count = solveQuadratic(F32(argFloat(argv[1])), F32(argFloat(argv[2])), F32(argFloat(argv[3])), roots);
   return Con::getReturnBufferf(MathResultBufferSize, "%d %g %g", S32(count), F64(roots[0]), F64(roots[1]));
}

ConsoleFunction(mSolveCubic, const char*, 5, 5, "")
{
   F32 roots[3] = {0, 0, 0};
   const U32 count = solveCubic(F32(argFloat(argv[1])), F32(argFloat(argv[2])), F32(argFloat(argv[3])),
                                F32(argFloat(argv[4])), roots);
   return Con::getReturnBufferf(MathResultBufferSize, "%d %g %g %g", S32(count), F64(roots[0]), F64(roots[1]), F64(roots[2]));
}

ConsoleFunction(mSolveQuartic, const char*, 6, 6, "")
{
   F32 roots[4] = {0, 0, 0, 0};
   const U32 count = solveQuartic(F32(argFloat(argv[1])), F32(argFloat(argv[2])), F32(argFloat(argv[3])),
                                  F32(argFloat(argv[4])), F32(argFloat(argv[5])), roots);
   return Con::getReturnBufferf(MathResultBufferSize, "%d %g %g %g %g", S32(count), F64(roots[0]), F64(roots[1]), F64(roots[2]),
                           F64(roots[3]));
}

ConsoleFunction(mFloor, S32, 2, 2, "") { return saturateToS32(std::floor(argFloat(argv[1]))); }
ConsoleFunction(mCeil, S32, 2, 2, "") { return saturateToS32(std::ceil(argFloat(argv[1]))); }

ConsoleFunction(mFloatLength, const char*, 3, 3, "")
{
   // Very large values are cut to the 254 characters of the text.
   constexpr U32 TextSize = 255;
   char* text = Con::getReturnBuffer(TextSize);
   dSprintf(text, TextSize, "%.*f", fixedDigits(dAtoi(argv[2])), argFloat(argv[1]));
   return text;
}

ConsoleFunction(mAbs, F32, 2, 2, "") { return F32(std::fabs(argFloat(argv[1]))); }
ConsoleFunction(mSqrt, F32, 2, 2, "") { return F32(std::sqrt(argFloat(argv[1]))); }
ConsoleFunction(mPow, F32, 3, 3, "") { return F32(std::pow(F32(argFloat(argv[1])), argFloat(argv[2]))); }
ConsoleFunction(mLog, F32, 2, 2, "") { return F32(std::log(argFloat(argv[1]))); }
ConsoleFunction(mSin, F32, 2, 2, "") { return F32(std::sin(argFloat(argv[1]))); }
ConsoleFunction(mCos, F32, 2, 2, "") { return F32(std::cos(argFloat(argv[1]))); }
ConsoleFunction(mTan, F32, 2, 2, "") { return F32(std::tan(argFloat(argv[1]))); }

ConsoleFunction(mAsin, F32, 2, 2, "")
{
   const F64 x = argFloat(argv[1]);
   return F32(std::atan2(x, std::sqrt(1.0 - x * x)));
}

ConsoleFunction(mAcos, F32, 2, 2, "")
{
   const F64 x = argFloat(argv[1]);
   return F32(std::atan2(std::sqrt(1.0 - x * x), x));
}

ConsoleFunction(mAtan, F32, 3, 3, "") { return F32(std::atan2(argFloat(argv[1]), argFloat(argv[2]))); }
ConsoleFunction(mRadToDeg, F32, 2, 2, "") { return F32(argFloat(argv[1]) * 57.29577951308232); }
ConsoleFunction(mDegToRad, F32, 2, 2, "") { return F32(argFloat(argv[1]) * 0.017453292519943295); }

// A range whose size wraps to 0 (max = -1, or max one below min) yields the
// unreduced draw (see MRandomGenerator::nextIntMod), never a division by zero.
ConsoleFunction(mRandom, S32, 1, 3, "")
{
   if (argc == 1)
      return globalRandom.nextInt();
   if (argc == 2)
      return S32(globalRandom.nextIntMod(U32(dAtoi(argv[1])) + 1));
   return randomIntInRange(dAtoi(argv[1]), dAtoi(argv[2]));
}
