/*
 * Hands out memory by advancing an offset through the block at the head of a linked list; a head
 * without enough room gets a new block put before it, and the list is freed as a whole.
 */
#include "core/chunkedAllocator.h"

#include "platform/platform.h"

ChunkedAllocator::ChunkedAllocator(S32 blockSize) : mBlockSize(blockSize > 0 ? blockSize : 0)
{
   mHead = newBlock(mBlockSize);
}

ChunkedAllocator::~ChunkedAllocator() { freeBlocks(); }

ChunkedAllocator::Block* ChunkedAllocator::newBlock(S32 capacity)
{
   Block* block = static_cast<Block*>(dMalloc(sizeof(Block)));
   block->next = nullptr;
   block->storage = static_cast<U8*>(dMalloc(dsize_t(capacity > 0 ? capacity : 1)));
   block->used = 0;
   block->capacity = capacity;
   return block;
}

void* ChunkedAllocator::alloc(U32 size)
{
   // With Alignment 8, 13 becomes (13 + 7) / 8 * 8 = 16; 64-bit arithmetic keeps sizes near
   // U32_MAX from wrapping.
   const U64 rounded = (U64(size) + Alignment - 1) / Alignment * Alignment;
   if (rounded > U64(S32_MAX))
      return nullptr; // no block can be this large

   if (rounded > U64(mBlockSize))
   {
      // A block of its own, behind the head so the head's free room stays in use.
      Block* own = newBlock(S32(rounded));
      own->used = S32(rounded);
      if (mHead)
      {
         own->next = mHead->next;
         mHead->next = own;
      }
      else
         mHead = own;
      return own->storage;
   }

   // Only the unrounded size must fit: with capacity 20 and 16 used, 3 bytes fit, used becomes 24,
   // and the next small request opens a block.
   if (!mHead || S64(mHead->used) + S64(size) > S64(mHead->capacity))
   {
      Block* block = newBlock(mBlockSize);
      block->next = mHead;
      mHead = block;
   }
   void* result = mHead->storage + mHead->used;
   mHead->used += S32(rounded);
   return result;
}

void ChunkedAllocator::freeBlocks()
{
   while (mHead)
   {
      Block* next = mHead->next;
      dFree(mHead->storage);
      dFree(mHead);
      mHead = next;
   }
}
