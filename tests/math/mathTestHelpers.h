// Comparisons shared by the math tests.
#pragma once

#include <gtest/gtest.h>

#include "math/mMath.h"

// The comparison is negated so that a NaN element counts as a mismatch. The tolerance is
// inclusive, so 0 demands equal elements.
inline ::testing::AssertionResult matrixNear(const Matrix4F& a, const Matrix4F& b, F32 tolerance = 1e-5f)
{
   for (U32 i = 0; i < 16; i++)
      if (!(std::fabs(a.m[i] - b.m[i]) <= tolerance))
         return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
   return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult pointNear(const Point3F& a, const Point3F& b, F32 tolerance = 1e-5f)
{
   // NaN makes these comparisons false, so it is reported as a failure.
   if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                        << b.y << ", " << b.z << ")";
}

/// A matrix from its rows, written as they read.
inline Matrix4F matrixFromRows(std::initializer_list<F32> rowMajor)
{
   // Values fill m.m in order, four to a row, which puts column 3 at indices 3, 7, 11 and 15. Pass
   // at most 16, as the index is not checked.
   Matrix4F m;
   U32 i = 0;
   for (F32 v : rowMajor)
      m.m[i++] = v;
   return m;
}
