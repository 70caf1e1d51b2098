// TSShapeBuffers: the cursor over a shape body's three parts (32-bit, 16-bit
// and 8-bit words) and the allocator of the shape's one data block.
//
// Assembly walks the body twice: the measuring pass (no block) only counts
// bytes, the copying pass fills a block of exactly that size. Both passes
// make the same calls, so they consume the same values and reach the same
// size. Every read is checked against what is left of its part: a read past
// the end marks the walk failed and gives 0, and counts are checked with
// the have* calls before anything is sized from them. Pointer arrays and
// mesh objects are placed at 8-byte boundaries (alignBlock).
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/types.h"

static_assert(std::endian::native == std::endian::little, "shape bodies are copied as little-endian words");

class TSShapeBuffers
{
public:
   /// The largest data block a shape may need.
   static constexpr U64 MaxBlockSize = U64(512) << 20;

   struct Part
   {
      const U8* data = nullptr;
      size_t count = 0; ///< elements of the part's width
      size_t pos = 0;
   };

   /// Starts a pass; forget also drops the block (the measuring pass). The
   /// block may not grow beyond blockLimit bytes.
   void beginRead(const U8* part32, size_t count32, const U8* part16, size_t count16, const U8* part8,
                  size_t count8, bool forget, U64 blockLimit = MaxBlockSize);
   /// Allocates the measured block (owned by the caller from then on).
   U8* allocateBlock();
   /// Lets go of the block after the copying pass.
   void forgetBlock() { mBlock = nullptr; }
   /// Whether n items could come from the body at all (a bound for counts).
   bool haveAny(U64 n);
   bool measuring() const { return mBlock == nullptr; }
   bool failed() const { return mFailed; }
   /// Marks the walk failed (a bad count or index); always false.
   bool fail();

   // ---- reads from the parts ----
   S32 read32();
   F32 readF32();
   S16 read16();
   S8 read8();
   /// Copies n words (or values) to memory outside the block.
   void read32Into(void* out, size_t n);
   void read16Into(void* out, size_t n);
   /// The cursor's position, then advances by n; nothing goes into the block.
   const void* skip32(size_t n) { return skip(m32, n, 4); }
   const void* skip16(size_t n) { return skip(m16, n, 2); }
   const void* skip8(size_t n) { return skip(m8, n, 1); }

   /// Whether n more elements remain in the part (the walk fails otherwise).
   bool have32(U64 n) { return have(m32, n); }
   bool have16(U64 n) { return have(m16, n); }
   bool have8(U64 n) { return have(m8, n); }
   size_t left8() const { return m8.count - m8.pos; }
   const U8* cursor8() const { return m8.data + m8.pos; }

   // ---- the block ----
   /// Copying pass: n values copied into the block, their place returned.
   /// Measuring pass: the cursor advances, the size grows, and the cursor's
   /// old place is returned when wanted (null otherwise).
   void* copy32(size_t n, bool wantPointer = true) { return copy(m32, n, 4, wantPointer); }
   void* copy16(size_t n, bool wantPointer = true) { return copy(m16, n, 2, wantPointer); }
   void* copy8(size_t n, bool wantPointer = true) { return copy(m8, n, 1, wantPointer); }
   /// Room for n bytes in the block (null while measuring).
   void* reserve(size_t bytes);
   void* reserve32(size_t n) { return reserve(n * 4); }
   /// Copies bytes from outside the parts into the block (a made array);
   /// while skipping, the bytes themselves are handed back.
   void* copyIn(const void* data, size_t bytes);
   void align32() { alignBlock(4); }
   /// Pads the block to the next multiple of alignment.
   void alignBlock(size_t alignment);
   size_t blockSize() const { return mBlockSize; }
   /// While set, nothing takes room in the block (a skipped mesh record).
   void setSkipping(bool on) { mMultiplier = on ? 0 : 1; }
   bool skipping() const { return mMultiplier == 0; }

   /// One value of each part, read and kept; they are not compared.
   void checkGuard();
   S32 guardCount() const { return mGuards; }

private:
   bool have(Part& part, U64 n);
   const void* skip(Part& part, size_t n, size_t width);
   void* copy(Part& part, size_t n, size_t width, bool wantPointer);
   bool grow(size_t bytes);

   Part m32, m16, m8;
   U8* mBlock = nullptr;
   size_t mBlockSize = 0;
   size_t mMultiplier = 1;
   U64 mBlockLimit = MaxBlockSize;
   bool mFailed = false;
   S32 mGuards = 0;
   S32 mLastGuard[3] = {};
};
