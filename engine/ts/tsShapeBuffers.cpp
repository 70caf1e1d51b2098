/*
 * Walks three arrays of 32-, 16- and 8-bit elements, each with its own cursor, and lays out copies
 * of them in a single block. A walk starts with beginRead; with the block forgotten, the copy and
 * reserve calls only add up mBlockSize. allocateBlock turns that total into memory, and a second
 * beginRead, without forget, rewinds the cursors for the walk that fills it. Failure is sticky:
 * once mFailed is set, single-value reads give 0 and copies give null until the next beginRead.
 */
#include "ts/tsShapeBuffers.h"

#include <new>

void TSShapeBuffers::beginRead(const U8* part32, size_t count32, const U8* part16, size_t count16,
                               const U8* part8, size_t count8, bool forget, U64 blockLimit)
{
   mBlockLimit = blockLimit < MaxBlockSize ? blockLimit : MaxBlockSize;
   m32 = {part32, count32, 0};
   m16 = {part16, count16, 0};
   m8 = {part8, count8, 0};
   mGuards = 0;
   mLastGuard[0] = mLastGuard[1] = mLastGuard[2] = 0;
   mMultiplier = 1;
   mFailed = false;
   // Dropping clears the pointer and frees nothing, because the block belongs to the caller of
   // allocateBlock. A null mBlock is also what puts the walk in measuring mode.
   if (forget)
      mBlock = nullptr;
   mBlockSize = 0;
}

// A failed allocation gives null and leaves measuring() true, so the result must be checked before
// the copying pass.
U8* TSShapeBuffers::allocateBlock()
{
   // The copying pass counts again from 0 into the new block.
   mBlock = new (std::nothrow) U8[mBlockSize ? mBlockSize : 1];
   mBlockSize = 0;
   return mBlock;
}

bool TSShapeBuffers::fail()
{
   mFailed = true;
   return false;
}

bool TSShapeBuffers::haveAny(U64 n)
{
   // Bounds n by all three parts together, consumed or not: parts of 10, 4 and 6 elements admit 20
   // and fail 21.
   if (!mFailed && n <= U64(m32.count) + m16.count + m8.count)
      return true;
   mFailed = true;
   return false;
}

bool TSShapeBuffers::have(Part& part, U64 n)
{
   // pos never exceeds count, so the subtraction cannot wrap, whereas pos + n could for a huge n.
   if (!mFailed && n <= part.count - part.pos)
      return true;
   mFailed = true;
   return false;
}

S32 TSShapeBuffers::read32()
{
   if (!have(m32, 1))
      return 0;
   S32 value;
   std::memcpy(&value, m32.data + m32.pos * 4, 4);
   m32.pos++;
   return value;
}

F32 TSShapeBuffers::readF32()
{
   const S32 word = read32();
   return std::bit_cast<F32>(word);
}

S16 TSShapeBuffers::read16()
{
   if (!have(m16, 1))
      return 0;
   S16 value;
   std::memcpy(&value, m16.data + m16.pos * 2, 2);
   m16.pos++;
   return value;
}

S8 TSShapeBuffers::read8()
{
   if (!have(m8, 1))
      return 0;
   return S8(m8.data[m8.pos++]);
}

void TSShapeBuffers::read32Into(void* out, size_t n)
{
   if (!have(m32, n) || n == 0)
      return;
   std::memcpy(out, m32.data + m32.pos * 4, n * 4);
   m32.pos += n;
}

void TSShapeBuffers::read16Into(void* out, size_t n)
{
   if (!have(m16, n) || n == 0)
      return;
   std::memcpy(out, m16.data + m16.pos * 2, n * 2);
   m16.pos += n;
}

const void* TSShapeBuffers::skip(Part& part, size_t n, size_t width)
{
   if (!have(part, n))
      return nullptr;
   // pos counts elements, not bytes: position 3 in the 16-bit part is byte 6.
   const void* at = part.data + part.pos * width;
   part.pos += n;
   return at;
}

bool TSShapeBuffers::grow(size_t bytes)
{
   if (mFailed || U64(mBlockSize) + bytes > mBlockLimit)
      return fail();
   return true;
}

void* TSShapeBuffers::copy(Part& part, size_t n, size_t width, bool wantPointer)
{
   const void* from = skip(part, n, width);
   if (!from)
      return nullptr;
   // While skipping, the multiplier makes this 0: the cursor has still moved past the n values,
   // but the caller gets their place in the part.
   const size_t bytes = n * width * mMultiplier;
   if (!grow(bytes))
      return nullptr;
   if (measuring())
   {
      mBlockSize += bytes;
      return wantPointer ? const_cast<void*>(from) : nullptr;
   }
   if (!bytes)
      return const_cast<void*>(from);
   void* to = mBlock + mBlockSize;
   std::memcpy(to, from, bytes);
   mBlockSize += bytes;
   return to;
}

void* TSShapeBuffers::reserve(size_t bytes)
{
   bytes *= mMultiplier;
   if (!grow(bytes))
      return nullptr;
   void* at = measuring() ? nullptr : mBlock + mBlockSize;
   if (at)
      std::memset(at, 0, bytes);
   mBlockSize += bytes;
   return at;
}

void* TSShapeBuffers::copyIn(const void* data, size_t bytes)
{
   // A skipped record takes no room: its arrays stay views of what it was made from.
   if (skipping())
      return const_cast<void*>(data);
   void* at = reserve(bytes);
   if (at && bytes)
      std::memcpy(at, data, bytes);
   return at;
}

void TSShapeBuffers::alignBlock(size_t alignment)
{
   if (skipping())
      return;
   // With 13 bytes used and an alignment of 8, (13 + 7) / 8 * 8 gives 16, and the copying pass
   // zeroes the 3 bytes between.
   const size_t padded = (mBlockSize + alignment - 1) / alignment * alignment;
   if (!measuring() && padded > mBlockSize)
      std::memset(mBlock + mBlockSize, 0, padded - mBlockSize);
   mBlockSize = padded;
}

void TSShapeBuffers::checkGuard()
{
   mLastGuard[0] = read32();
   mLastGuard[1] = read16();
   mLastGuard[2] = read8();
   mGuards++;
}
