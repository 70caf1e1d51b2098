// Real roots of polynomials up to degree four.
//
// Coefficients are given from the highest power down. Each solver writes the
// real roots it finds into roots (room for as many as the degree), sorted
// ascending, and returns their number. A leading coefficient within
// SolverEpsilon of zero drops the degree by one. A double root of a
// quadratic or cubic is written once; the quartic's root 0 found by
// factoring it out may repeat a root of the remaining cubic.
#pragma once

#include "platform/types.h"

/// Values strictly between -SolverEpsilon and SolverEpsilon count as zero.
constexpr F64 SolverEpsilon = 1e-8;

/// a x^2 + b x + c = 0; roots needs room for 2.
U32 solveQuadratic(F32 a, F32 b, F32 c, F32* roots);
/// a x^3 + b x^2 + c x + d = 0; roots needs room for 3.
U32 solveCubic(F32 a, F32 b, F32 c, F32 d, F32* roots);
/// a x^4 + b x^3 + c x^2 + d x + e = 0; roots needs room for 4.
U32 solveQuartic(F32 a, F32 b, F32 c, F32 d, F32 e, F32* roots);
