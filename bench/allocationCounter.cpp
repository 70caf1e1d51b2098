// The replacement operators live alone in this file so that no caller sees
// both sides of a pair inlined (GCC then takes free for a mismatched delete).
#include "allocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<U64> gAllocations{0};

void* countedAllocate(std::size_t size) noexcept
{
   gAllocations++;
   return std::malloc(size ? size : 1);
}
} // namespace

namespace benchSupport
{
U64 allocationCount() { return gAllocations; }

void reportAllocations(benchmark::State& state, U64 before)
{
   state.counters["allocs_per_iter"] =
      benchmark::Counter(F64(gAllocations - before) / F64(state.iterations() ? state.iterations() : 1));
}
} // namespace benchSupport

void* operator new(std::size_t size)
{
   if (void* block = countedAllocate(size))
      return block;
   throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
