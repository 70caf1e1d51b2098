/*
 * Allocations made here are wrapped in a header and two runs of guard words, so that damage around
 * a block shows when it is freed or when all blocks are validated. Memory::alloc appends each
 * block to a doubly linked list in gTracker and Memory::free unlinks it; the list, the counters
 * and the allocation numbers are shared by all threads and touched under one mutex. The console
 * functions at the end copy what they need out of the list under that mutex, then format and write
 * it after releasing it.
 */
#include "platform/platformMemory.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "console/console.h"
#include "core/fileStream.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/platformFile.h"
#include "platform/threads.h"

namespace
{
constexpr U32 GuardWord = 0xDEADBEEF;
constexpr U32 FillWord = 0xBAADF00D;
constexpr U32 GuardWords = 16;
constexpr U32 MaxPathDepth = 15;
// A value that a running number reaches only after about four billion allocations, so by default
// no allocation breaks.
constexpr U32 NoBreak = U32_MAX;

/// The tracker's block in front of the caller's memory (aligned so the
/// caller's memory is aligned as the system allocator's is).
struct alignas(16) Allocation
{
   Allocation* prev;
   Allocation* next;
   U32 number;
   // The three bit fields fill one 32-bit word (27 + 1 + 4). 27 bits hold at most 0x7FFFFFF, which
   // is why Memory::alloc refuses anything above MaxAllocationSize.
   U32 size : 27;
   U32 flagged : 1;
   /// Depth of the recorded call path; the call path capture gives nothing here.
   U32 pathDepth : 4;
   U32 path[MaxPathDepth];
   /// Keeps the front guard right before the caller's memory.
   U32 padding[3];
   U32 frontGuard[GuardWords];

   // The back guard starts at the rounded size so that its words stay 4-byte aligned. With 8-byte
   // pointers the header takes 160 bytes, so a request for 10 bytes rounds to 12 and makes a block
   // of 160 + 12 + 64 = 236 bytes.
   U32 roundedSize() const { return alignUp(size, 4); }
   U8* memory() { return reinterpret_cast<U8*>(this + 1); }
   U32* backGuard() { return reinterpret_cast<U32*>(memory() + roundedSize()); }
   U32 blockSize() const { return U32(sizeof(Allocation)) + roundedSize() + GuardWords * 4; }
};

// Head and tail are both null when the list is empty and both set otherwise; alloc and free keep
// this by updating the end pointer wherever a block has no neighbour.
struct Tracker
{
   Allocation* head = nullptr;
   Allocation* tail = nullptr;
   U32 nextNumber = 0;
   U32 breakNumber = NoBreak;
   Memory::Stats stats = {};
};

static_assert(sizeof(Allocation) % 16 == 0 && offsetof(Allocation, frontGuard) + GuardWords * 4 == sizeof(Allocation),
              "the front guard must end where the caller's memory begins");

Tracker gTracker;

// The mutex is created on the first call, not at program start, so code that allocates during
// static initialisation also finds it ready.
void* trackerMutex()
{
   static void* mutex = Mutex::create();
   return mutex;
}

class TrackerLock
{
public:
   TrackerLock() { Mutex::lock(trackerMutex()); }
   ~TrackerLock() { Mutex::unlock(trackerMutex()); }
   TrackerLock(const TrackerLock&) = delete;
   TrackerLock& operator=(const TrackerLock&) = delete;
};

// Writes whole words only; a remainder below 4 bytes would be left alone, so callers pass
// multiples of 4.
void fillWords(void* start, U32 bytes, U32 word)
{
   U32* words = static_cast<U32*>(start);
   for (U32 i = 0; i < bytes / 4; i++)
      words[i] = word;
}

// Compares front and back word by word and reports each mismatch, so one block can add up to 32 to
// the count. It only reads, so a damaged block is reported again at the next check. Callers hold
// the tracker lock.
U32 checkGuards(Allocation* block)
{
   U32 clobbered = 0;
   U32* back = block->backGuard();
   for (U32 i = 0; i < GuardWords; i++)
   {
      const U32 pair[2] = {block->frontGuard[i], back[i]};
      for (U32 word : pair)
         if (word != GuardWord)
         {
            Con::errorf("!!! Memory allocation %i has a clobbered guard.", S32(block->number));
            clobbered++;
         }
   }
   return clobbered;
}

// Steps back over the header, which is valid only for a pointer that Memory::alloc returned; null
// has to be sorted out before the call.
Allocation* blockOf(void* pointer) { return reinterpret_cast<Allocation*>(pointer) - 1; }
} // namespace

void* Memory::alloc(dsize_t size)
{
   if (size == 0)
      return nullptr;
   // The size field holds 27 bits: anything larger could not be checked or freed.
   if (size > MaxAllocationSize)
   {
      // Sizes above S32_MAX are clamped for the message, since %i would print them as negative.
      Con::errorf("!!! Memory allocation size %i is too large.", S32(size > U32(S32_MAX) ? S32_MAX : size));
      return nullptr;
   }
   // The sum cannot overflow 32 bits, because the size was limited to 27 bits above.
   const U32 blockSize = U32(sizeof(Allocation)) + alignUp(U32(size), 4) + GuardWords * 4;
   Allocation* block = static_cast<Allocation*>(dRawMalloc(blockSize));
   if (!block)
   {
      Con::errorf("!!! Failed to allocate %i bytes.", S32(blockSize));
      return nullptr;
   }

   // The lock is held until the guards are written. If it were released after linking, a validate
   // on another thread could reach the block and report guards that are not there yet.
   TrackerLock lock;
   block->size = U32(size);
   block->flagged = 0;
   block->pathDepth = 0;
   dMemset(block->path, 0, sizeof(block->path));
   block->number = gTracker.nextNumber++;
   // Appending at the tail keeps the list in allocation order, which is also the order of the flat
   // dump.
   block->prev = gTracker.tail;
   block->next = nullptr;
   (gTracker.tail ? gTracker.tail->next : gTracker.head) = block;
   gTracker.tail = block;
   gTracker.stats.allocations++;
   gTracker.stats.bytes += block->size;
   gTracker.stats.allocCalls++;

   fillWords(block->frontGuard, sizeof(block->frontGuard), GuardWord);
   fillWords(block->backGuard(), GuardWords * 4, GuardWord);
   fillWords(block->memory(), block->roundedSize(), FillWord);
   // Checked last, so the debugger stops with the block already linked, counted and filled.
   if (block->number == gTracker.breakNumber)
      Platform::debugBreak();
   return block->memory();
}

void Memory::free(void* pointer)
{
   if (!pointer)
      return;
   Allocation* block = blockOf(pointer);
   TrackerLock lock;
   // The guards have to be checked before the fill below overwrites them along with the header.
   checkGuards(block);
   (block->prev ? block->prev->next : gTracker.head) = block->next;
   (block->next ? block->next->prev : gTracker.tail) = block->prev;
   gTracker.stats.allocations--;
   gTracker.stats.bytes -= block->size;
   if (block->flagged)
   {
      gTracker.stats.flaggedAllocations--;
      gTracker.stats.flaggedBytes -= block->size;
   }
   gTracker.stats.freeCalls++;
   // Wipes header, contents and guards, so a stale pointer tends to read the fill pattern instead
   // of plausible old data. The counters and links above need the header and must be finished
   // first.
   fillWords(block, block->blockSize(), FillWord);
   dRawFree(block);
}

void* Memory::realloc(void* pointer, dsize_t size)
{
   if (size == 0)
   {
      free(pointer);
      return nullptr;
   }
   if (!pointer)
      return alloc(size);
   const U32 oldSize = blockOf(pointer)->size;
   // A shrinking block keeps its recorded size: 100 bytes reallocated to 40 still count as 100,
   // and a later request for 90 returns the same pointer.
   if (oldSize >= size)
      return pointer;
   // A grown block is a new allocation: it gets a new number, goes to the end of the list and
   // starts unflagged. Bytes past the old size hold the fill pattern.
   void* moved = alloc(size);
   if (!moved)
      return nullptr; // the old block stays valid, as with the C library
   dMemcpy(moved, pointer, oldSize);
   free(pointer);
   return moved;
}

void Memory::setBreakAlloc(U32 number)
{
   TrackerLock lock;
   gTracker.breakNumber = number;
}

Memory::Stats Memory::getStats()
{
   TrackerLock lock;
   return gTracker.stats;
}

U32 Memory::validate()
{
   TrackerLock lock;
   U32 clobbered = 0;
   for (Allocation* block = gTracker.head; block; block = block->next)
      clobbered += checkGuards(block);
   return clobbered;
}

U32 Memory::flagAll()
{
   TrackerLock lock;
   U32 newlyFlagged = 0;
   // Blocks already flagged are skipped so that they are not counted twice; free subtracts each
   // flagged block once.
   for (Allocation* block = gTracker.head; block; block = block->next)
      if (!block->flagged)
      {
         block->flagged = 1;
         gTracker.stats.flaggedAllocations++;
         gTracker.stats.flaggedBytes += block->size;
         newlyFlagged++;
      }
   return newlyFlagged;
}

// For example, 1536 gives "1.500K", 1048575 gives "1023.999K" and 1048576 gives "1.000M".
void formatMemorySize(char* buffer, U32 bufferSize, U32 bytes)
{
   if (bytes > 1048575)
      dSprintf(buffer, bufferSize, "%.3fM", F64(bytes) / 1048576.0);
   else if (bytes < 1024)
      dSprintf(buffer, bufferSize, "%i", S32(bytes));
   else
      dSprintf(buffer, bufferSize, "%.3fK", F64(bytes) / 1024.0);
}

char* dStrdup(const char* text)
{
   if (!text)
      return nullptr;
   const dsize_t size = dStrlen(text) + 1;
   // The copy has no tracking block in front of it, so it must be released with dFree and not with
   // Memory::free.
   char* copy = static_cast<char*>(dMalloc(size));
   if (copy)
      dMemcpy(copy, text, size);
   return copy;
}

// ---- console functions --------------------------------------------------------------

namespace
{
/// What a dump reports of one allocation.
struct AllocationRecord
{
   U32 number;
   U32 size;
   bool flagged;
   U32 pathDepth;
   U32 path[MaxPathDepth];
};

/// The live allocations the filter ("flagged", "unflagged", anything else: all) selects.
std::vector<AllocationRecord> selectAllocations(const char* filter)
{
   const bool onlyFlagged = dStrcmp(filter, "flagged") == 0;
   const bool onlyUnflagged = dStrcmp(filter, "unflagged") == 0;
   std::vector<AllocationRecord> selected;
   // Records are copied while the lock is held, so the slow file output later needs no lock and
   // blocks may be freed meanwhile.
   TrackerLock lock;
   for (Allocation* block = gTracker.head; block; block = block->next)
   {
      if ((onlyFlagged && !block->flagged) || (onlyUnflagged && block->flagged))
         continue;
      AllocationRecord record{block->number, block->size, block->flagged != 0, block->pathDepth, {}};
      dMemcpy(record.path, block->path, sizeof(record.path));
      selected.push_back(record);
   }
   return selected;
}

/// Opens a dump file that scripts asked for (refused outside the writable roots).
bool openDumpFile(FileStream& stream, const char* fileName)
{
   if (!Platform::isWritablePath(fileName))
      return false;
   if (!stream.open(fileName, File::FileWrite))
   {
      Con::errorf("Cannot open memory dump file \"%s\".", fileName);
      return false;
   }
   return true;
}

void writeText(FileStream& stream, const char* text) { stream.write(U32(dStrlen(text)), text); }

void printDumpSummary(U32 totalBytes, U32 count, const char* filter)
{
   char size[64];
   formatMemorySize(size, sizeof(size), totalBytes);
   Con::printf("> %s in %i %s allocations", size, S32(count), filter);
}

constexpr U32 MaxAllocationGroups = 2500;

// The path points into an AllocationRecord, so the record list must outlive the groups and must
// not grow while they exist.
struct AllocationGroup
{
   U32 pathDepth;
   const U32* path;
   U32 count;
   U32 totalBytes;
};

// Only the recorded depth is compared; two records of depth 0 compare no words and match.
bool samePath(const AllocationGroup& group, const AllocationRecord& record)
{
   return group.pathDepth == record.pathDepth && dMemcmp(group.path, record.path, record.pathDepth * 4) == 0;
}
} // namespace

ConsoleFunction(releaseFreedMemory, void, 1, 1, "() hands the heap's free pages back to the system")
{
   Platform::releaseFreedMemory();
}

ConsoleFunction(ValidateAllocatedMemory, void, 1, 1, "") { Memory::validate(); }

ConsoleFunction(FlagAllocatedMemory, void, 1, 1, "") { Memory::flagAll(); }

ConsoleFunction(DumpFlatAllocatedMemoryList, void, 3, 3, "")
{
   const std::vector<AllocationRecord> selected = selectAllocations(argv[2]);
   FileStream stream;
   if (!openDumpFile(stream, argv[1]))
      return;
   U32 totalBytes = 0;
   for (const AllocationRecord& record : selected)
   {
      char size[64], line[160];
      formatMemorySize(size, sizeof(size), record.size);
      dSprintf(line, sizeof(line), "%i) size: %s flagged: %i\n", S32(record.number), size, record.flagged ? 1 : 0);
      writeText(stream, line);
      totalBytes += record.size;
   }
   stream.close();
   printDumpSummary(totalBytes, U32(selected.size()), argv[2]);
}

ConsoleFunction(DumpGroupedAllocatedMemoryList, void, 3, 3, "")
{
   const std::vector<AllocationRecord> selected = selectAllocations(argv[2]);
   std::vector<AllocationGroup> groups;
   U32 totalBytes = 0, totalCount = 0;
   for (const AllocationRecord& record : selected)
   {
      auto group = std::find_if(groups.begin(), groups.end(),
                                [&](const AllocationGroup& g) { return samePath(g, record); });
      if (group == groups.end())
      {
         // A record that would need a group beyond the limit is left out of the totals too, while
         // later records that fit an existing group still count.
         if (groups.size() >= MaxAllocationGroups)
         {
            Con::errorf("!!! Exhausted allocation path array.");
            continue;
         }
         groups.push_back({record.pathDepth, record.path, 0, 0});
         // push_back may move the array, so the iterator is taken afresh.
         group = groups.end() - 1;
      }
      group->count++;
      group->totalBytes += record.size;
      totalBytes += record.size;
      totalCount++;
   }
   // Largest total first; the stable sort leaves groups with equal totals in the order they were
   // first met.
   std::stable_sort(groups.begin(), groups.end(),
                    [](const AllocationGroup& a, const AllocationGroup& b) { return a.totalBytes > b.totalBytes; });

   FileStream stream;
   if (!openDumpFile(stream, argv[1]))
      return;
   for (U32 i = 0; i < groups.size(); i++)
   {
      char total[64], average[64], line[256];
      formatMemorySize(total, sizeof(total), groups[i].totalBytes);
      // Each group has counted at least the record that created it, so the divisor is never 0. The
      // division drops the fraction: 10 bytes in 4 allocations average 2.
      formatMemorySize(average, sizeof(average), groups[i].totalBytes / groups[i].count);
      dSprintf(line, sizeof(line), "%i) count: %i size: %s average size: %s\n", S32(i + 1), S32(groups[i].count), total,
               average);
      writeText(stream, line);
   }
   stream.close();
   printDumpSummary(totalBytes, totalCount, argv[2]);
}

ConsoleFunction(DumpMemoryStats, void, 1, 1, "")
{
   const Memory::Stats stats = Memory::getStats();
   char size[64];
   formatMemorySize(size, sizeof(size), stats.bytes);
   Con::printf("> %s in %i allocations", size, S32(stats.allocations));
   Con::printf("> %i flagged, %i unflagged", S32(stats.flaggedAllocations),
               S32(stats.allocations - stats.flaggedAllocations));
   Con::printf("> %i alloc calls, %i free calls", S32(stats.allocCalls), S32(stats.freeCalls));
}
