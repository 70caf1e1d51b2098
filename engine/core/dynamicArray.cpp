/*
 * Sizes raw storage for the array template, rounding the element count up to whole blocks: 17
 * elements get room for 32.
 */
#include "core/dynamicArray.h"

namespace
{
constexpr U64 BlockElements = 16;
}

bool resizeArrayStorage(U32& capacity, U32& count, void*& storage, U32 newCount, U32 elementSize)
{
   if (newCount == 0)
   {
      if (storage)
         dFree(storage);
      storage = nullptr;
      capacity = 0;
      count = 0;
      return true;
   }

   // 64-bit arithmetic: neither the rounding nor the byte size may wrap.
   const U64 newCapacity = (U64(newCount) + BlockElements - 1) / BlockElements * BlockElements;
   const U64 bytes = newCapacity * elementSize;
   if (newCapacity > U32_MAX || bytes > dsize_t(-1) / 2)
      return false;

   // The result goes to a local first, because a failed dRealloc leaves the old block valid and
   // still owned by storage.
   void* grown = storage ? dRealloc(storage, dsize_t(bytes)) : dMalloc(dsize_t(bytes));
   if (!grown)
      return false;
   storage = grown;
   capacity = U32(newCapacity);
   count = newCount;
   return true;
}
