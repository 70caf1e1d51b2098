#include "math/mSolver.h"

#include <algorithm>
#include <cmath>

#include "math/mConstants.h"

namespace
{
bool nearZero(F64 v) { return v > -SolverEpsilon && v < SolverEpsilon; }

/// The cube root as the solvers have always taken it: a float third power.
F64 cubeRoot(F64 x)
{
   constexpr F64 Third = F64(0.33333334f);
   return x >= 0 ? std::pow(x, Third) : -std::pow(-x, Third);
}

/// Subtracts shift from each root and sorts them ascending.
U32 shiftAndSort(F32* roots, U32 count, F64 shift)
{
   for (U32 i = 0; i < count; ++i)
      roots[i] = F32(roots[i] - shift);
   std::sort(roots, roots + count);
   return count;
}
} // namespace

U32 solveQuadratic(F32 a, F32 b, F32 c, F32* roots)
{
   if (nearZero(a))
   {
      if (nearZero(b))
         return 0;
      roots[0] = F32(-F64(c) / b);
      return 1;
   }
   const F64 discriminant = F64(b) * b - 4.0 * a * c;
   if (nearZero(discriminant))
   {
      roots[0] = F32(-F64(b) / (2.0 * a));
      return 1;
   }
   if (discriminant < 0)
      return 0;
   const F64 s = std::sqrt(discriminant);
   const F32 r0 = F32((-b - s) / (2.0 * a));
   const F32 r1 = F32((s - b) / (2.0 * a));
   roots[0] = std::min(r0, r1);
   roots[1] = std::max(r0, r1);
   return 2;
}

U32 solveCubic(F32 a, F32 b, F32 c, F32 d, F32* roots)
{
   if (nearZero(a))
      return solveQuadratic(b, c, d, roots);

   const F64 A = F64(b) / a, B = F64(c) / a, C = F64(d) / a;
   const F64 p = (B - A * A / 3.0) / 3.0;
   const F64 q = (2.0 * A * A * A / 27.0 - A * B / 3.0 + C) / 2.0;
   const F64 D = p * p * p + q * q;

   U32 count;
   if (nearZero(D))
   {
      if (nearZero(q))
      {
         roots[0] = 0;
         count = 1;
      }
      else
      {
         const F64 u = cubeRoot(-q);
         roots[0] = F32(2.0 * u);
         roots[1] = F32(-u);
         count = 2;
      }
   }
   else if (D < 0)
   {
      // Rounding may carry v a hair outside [-1, 1]; the angle is then 0 or pi.
      const F64 v = std::clamp(-q / std::sqrt(-p * p * p), -1.0, 1.0);
      const F64 phi = std::atan2(std::sqrt(1.0 - v * v), v) / 3.0;
      const F64 t = 2.0 * std::sqrt(-p);
      roots[0] = F32(t * std::cos(phi));
      roots[1] = F32(-t * std::cos(phi + M_PI_D / 3.0));
      roots[2] = F32(-t * std::cos(phi - M_PI_D / 3.0));
      count = 3;
   }
   else
   {
      const F64 s = std::sqrt(D);
      roots[0] = F32(cubeRoot(s - q) - cubeRoot(s + q));
      count = 1;
   }
   return shiftAndSort(roots, count, A / 3.0);
}

U32 solveQuartic(F32 a, F32 b, F32 c, F32 d, F32 e, F32* roots)
{
   if (nearZero(a))
      return solveCubic(b, c, d, e, roots);

   const F64 A = F64(b) / a, B = F64(c) / a, C = F64(d) / a, D = F64(e) / a;
   const F64 S = A * A;
   const F64 p = B - 3.0 * S / 8.0;
   const F64 q = C + S * A / 8.0 - A * B / 2.0;
   const F64 r = D - 3.0 * S * S / 256.0 + S * B / 16.0 - A * C / 4.0;

   U32 count;
   if (nearZero(r))
   {
      // y (y^3 + p y + q) = 0.
      count = solveCubic(1, 0, F32(p), F32(q), roots);
      roots[count++] = 0;
   }
   else
   {
      // Ferrari: a root z of the resolvent cubic splits the depressed
      // quartic into two quadratics. Their linear terms multiply to
      // 2 sqrt(u) sqrt(v) = |q|, so sqrt(u) takes the sign of q; without it a
      // negative q would give the roots of the mirrored polynomial.
      F32 resolvent[3];
      solveCubic(1, F32(-p / 2.0), F32(-r), F32(r * p / 2.0 - q * q / 8.0), resolvent);
      const F64 z = resolvent[0];
      F64 u = z * z - r;
      F64 v = 2.0 * z - p;
      if (nearZero(u))
         u = 0;
      if (nearZero(v))
         v = 0;
      if (u < 0 || v < 0)
         return 0;
      u = q < 0 ? -std::sqrt(u) : std::sqrt(u);
      v = std::sqrt(v);
      count = solveQuadratic(1, F32(v), F32(z - u), roots);
      count += solveQuadratic(1, F32(-v), F32(z + u), roots + count);
   }
   return shiftAndSort(roots, count, A / 4.0);
}
