// Heap allocations counted for a benchmark program: linking
// countedAllocations.cpp routes every form of new and delete through malloc
// and free and counts the news, so a benchmark can report the allocations
// per iteration of a path that must allocate nothing in steady state.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/types.h"

namespace benchSupport
{
/// Every new since the program started.
U64 allocationCount();

/// The counter "allocs_per_iter": allocations since before, per iteration.
inline void reportAllocations(benchmark::State& state, U64 before)
{
   state.counters["allocs_per_iter"] =
      benchmark::Counter(F64(allocationCount() - before) / F64(state.iterations() ? state.iterations() : 1));
}
} // namespace benchSupport
