/*
 * Replaces the program's global new and delete with malloc and free, adding one to a shared atomic
 * counter for each new, so allocationCount can be read before and after a stretch of work.
 */
#include "countedAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<U64> gAllocations{0};
} // namespace

U64 benchSupport::allocationCount() { return gAllocations; }

void* operator new(std::size_t size)
{
   gAllocations++;
   // malloc(0) may return null, which would look like a failure here, so a zero size asks for one
   // byte.
   if (void* block = std::malloc(size ? size : 1))
      return block;
   throw std::bad_alloc();
}
// Counted once, by the single-object form it forwards to.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
   gAllocations++;
   return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
