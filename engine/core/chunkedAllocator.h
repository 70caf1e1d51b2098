// ChunkedAllocator: carves many small records that are never freed one by one
// (interned strings, namespace entries, compiler nodes) out of large blocks.
// Everything it hands out stays valid until freeBlocks or its destruction.
#pragma once

#include "platform/types.h"

class ChunkedAllocator
{
 public:
   /// Every result is aligned to this (4 bytes on 32-bit builds; pointer-sized
   /// records would be misaligned at 4 on 64-bit builds).
   static constexpr U32 Alignment = sizeof(void*) > 4 ? U32(sizeof(void*)) : 4u;

   explicit ChunkedAllocator(S32 blockSize);
   ~ChunkedAllocator();
   ChunkedAllocator(const ChunkedAllocator&) = delete;
   ChunkedAllocator& operator=(const ChunkedAllocator&) = delete;

   /// Returns size bytes, aligned to Alignment. A request larger than the
   /// block size gets a block of its own.
   void* alloc(U32 size);
   /// Frees every block; earlier results become invalid.
   void freeBlocks();

   S32 getBlockSize() const { return mBlockSize; }

 private:
   struct Block
   {
      Block* next;  ///< the next older block
      U8* storage;
      S32 used;     ///< bytes in use; may pass the capacity by the last rounding
      S32 capacity; ///< the block size, or more for a block of its own
   };

   static Block* newBlock(S32 capacity);

   Block* mHead = nullptr; ///< the newest block
   S32 mBlockSize;
};
