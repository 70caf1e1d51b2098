// Heap allocation counting for the benchmarks whose steady state must not
// allocate. Linking bench_allocation_counter replaces every form of global
// new and delete with counted malloc and free for the whole program.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/types.h"

namespace benchSupport
{
/// Allocations made through global new since the program started.
U64 allocationCount();

/// Sets the counter "allocs_per_iter": allocations since before (a value of
/// allocationCount()) divided by the benchmark's iterations.
void reportAllocations(benchmark::State& state, U64 before);

/// Runs call once to settle, then as the benchmark's body; reports allocations.
template <class Call> void steady(benchmark::State& state, Call call)
{
   call();
   const U64 allocations = allocationCount();
   for (auto _ : state)
      call();
   reportAllocations(state, allocations);
}
} // namespace benchSupport
