// The guarded, tracking allocator and memory statistics.
//
// Concepts:
// - Memory::alloc puts a tracking block in front of the caller's memory: its
//   place in a list of live allocations (in allocation order), its number,
//   its size and a flag, and guard words before and after the caller's
//   bytes. Memory::free checks the guards and reports every clobbered word.
// - Console functions check all guards, flag every live allocation (to tell
//   later allocations apart), dump the list to a file and print statistics.
// - The engine's own wrappers (dMalloc ...) do not come through here, so
//   the list holds only what code allocates with Memory::alloc.
//
// Rules: any thread may allocate and free; one lazily created recursive
// mutex guards the list and the counters.
#pragma once

#include "platform/types.h"

namespace Memory
{
/// The largest size one tracked allocation may have.
constexpr U32 MaxAllocationSize = 0x7FFFFFF;

/// A tracked block of size bytes filled with 0xBAADF00D; none for size 0,
/// for a size above MaxAllocationSize and when the system has no memory
/// (each of the last two with a console error).
void* alloc(dsize_t size);
/// Checks the guards (an error per clobbered word), forgets the block and
/// frees it; none is ignored.
void free(void* pointer);
/// Size 0 frees; a block at least as large is kept; otherwise the contents
/// move to a new block.
void* realloc(void* pointer, dsize_t size);
/// The allocation with this number breaks into the debugger.
void setBreakAlloc(U32 number);

/// Counters of the tracker.
struct Stats
{
   U32 allocations;
   U32 bytes;
   U32 flaggedAllocations;
   U32 flaggedBytes;
   U32 allocCalls;
   U32 freeCalls;
};
Stats getStats();
/// Checks the guards of every live allocation; the number of clobbered words.
U32 validate();
/// Flags every live allocation; the number newly flagged.
U32 flagAll();
} // namespace Memory

/// "%i" below 1024 bytes, "%.3fK" up to 1,048,575 bytes, "%.3fM" above.
void formatMemorySize(char* buffer, U32 bufferSize, U32 bytes);

/// A copy of text from dMalloc (none for none).
char* dStrdup(const char* text);
