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
} // namespace benchSupport
