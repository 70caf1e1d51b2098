// The polynomial solvers: one table of coefficient sets with their real roots.
#include <gtest/gtest.h>

#include <vector>

#include "math/mSolver.h"

namespace
{
struct SolverCase
{
   const char* name;
   std::vector<F32> coefficients; ///< highest power first; 3 to 5 of them
   std::vector<F32> roots;        ///< ascending
};

U32 solve(const std::vector<F32>& k, F32* roots)
{
   switch (k.size())
   {
   case 3: return solveQuadratic(k[0], k[1], k[2], roots);
   case 4: return solveCubic(k[0], k[1], k[2], k[3], roots);
   default: return solveQuartic(k[0], k[1], k[2], k[3], k[4], roots);
   }
}

const SolverCase gSolverCases[] = {
   {"QuadraticTwoRoots", {1, -3, 2}, {1, 2}},
   {"QuadraticDoubleRoot", {1, 2, 1}, {-1}},
   {"QuadraticNoRealRoot", {1, 0, 1}, {}},
   {"QuadraticNegativeLeadingOrdersRoots", {-1, 3, -2}, {1, 2}},
   {"LinearFromQuadratic", {0, 2, -4}, {2}},
   {"ConstantHasNoRoot", {0, 0, 5}, {}},
   {"CubicThreeRoots", {1, -6, 11, -6}, {1, 2, 3}},
   {"CubicOneRealRoot", {1, 0, 0, -8}, {2}},
   {"CubicTripleRootAtZero", {1, 0, 0, 0}, {0}},
   {"CubicDoubleRoot", {1, -4, 5, -2}, {1, 2}},
   {"CubicFallsToQuadratic", {0, 1, -3, 2}, {1, 2}},
   {"QuarticFourRoots", {1, -10, 35, -50, 24}, {1, 2, 3, 4}},
   // The depressed quartic's linear term is negative here; the split into
   // two quadratics must follow its sign, or the roots come out mirrored.
   {"QuarticNegativeLinearTerm", {1, -11, 41, -61, 30}, {1, 2, 3, 5}},
   {"QuarticMixedSigns", {1, -1, -7, 1, 6}, {-2, -1, 1, 3}},
   {"QuarticTwoRealRoots", {1, 0, 0, 0, -1}, {-1, 1}},
   {"QuarticRootAtZero", {1, -3, 0, 0, 0}, {0, 0, 3}},
   {"QuarticNoRealRoot", {1, 0, 2, 0, 1}, {}},
   {"QuarticFallsToCubic", {0, 1, -6, 11, -6}, {1, 2, 3}},
};

class SolverTest : public ::testing::TestWithParam<SolverCase>
{
};

TEST_P(SolverTest, GivesTheRealRootsAscending)
{
   const SolverCase& row = GetParam();
   F32 roots[4] = {};
   const U32 count = solve(row.coefficients, roots);
   ASSERT_EQ(count, row.roots.size());
   for (U32 i = 0; i < count; ++i)
      EXPECT_NEAR(roots[i], row.roots[i], 2e-3) << "root " << i;
}

INSTANTIATE_TEST_SUITE_P(Polynomials, SolverTest, ::testing::ValuesIn(gSolverCases),
                         [](const ::testing::TestParamInfo<SolverCase>& info) { return info.param.name; });
} // namespace
