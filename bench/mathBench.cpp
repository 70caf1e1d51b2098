// Matrix product speed, portable routine against the processor-specific one.
#include <benchmark/benchmark.h>

#include "math/mMath.h"

namespace
{
// A chain of products, so each one depends on the last and none is skipped.
// b is a rotation with a translation, which keeps the values bounded.
void runProducts(benchmark::State& state)
{
   Matrix4F a, b;
   MathRoutines::eulerPointToMatrix({0.1f, 0.2f, 0.3f}, {1, 2, 3}, a);
   MathRoutines::eulerPointToMatrix({0.01f, -0.02f, 0.03f}, {0, 0, 0}, b);
   for (auto _ : state)
   {
      MathRoutines::multiplyMatrices(a, b, a);
      benchmark::DoNotOptimize(a);
   }
   state.SetItemsProcessed(state.iterations());
}

void BM_MatrixProductPlain(benchmark::State& state)
{
   MathRoutines::installPlain();
   runProducts(state);
}

void BM_MatrixProductSSE(benchmark::State& state)
{
   MathRoutines::installPlain();
   if (!MathRoutines::installSSE())
   {
      state.SkipWithError("no SSE version in this build");
      return;
   }
   runProducts(state);
   MathRoutines::installPlain();
}
} // namespace

BENCHMARK(BM_MatrixProductPlain);
BENCHMARK(BM_MatrixProductSSE);
BENCHMARK_MAIN();
