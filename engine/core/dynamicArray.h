// DynamicArray: the engine's growable array of plain values.
//
// Storage grows in blocks of 16 elements through the one resize rule,
// resizeArrayStorage, so capacity is always a multiple of 16 (or 0 with no
// storage). Elements are moved with realloc, so T must be trivially copyable
// (numbers, pointers, plain structs); hold anything else in std::vector.
#pragma once

#include <new>
#include <type_traits>

#include "platform/platform.h"

/// Resizes raw array storage to newCount elements of elementSize bytes:
/// newCount 0 frees it (storage null, capacity 0); otherwise capacity becomes
/// newCount rounded up to 16 and the storage is reallocated (also to shrink),
/// keeping the contents. Returns false, changing nothing, when the size cannot
/// be represented or the memory cannot be had.
bool resizeArrayStorage(U32& capacity, U32& count, void*& storage, U32 newCount, U32 elementSize);

template <class T>
class DynamicArray
{
   static_assert(std::is_trivially_copyable_v<T>, "DynamicArray moves elements with realloc");

   U32 mCount = 0;
   U32 mCapacity = 0;
   T* mArray = nullptr;

   bool resize(U32 newCount)
   {
      void* storage = mArray;
      const bool ok = resizeArrayStorage(mCapacity, mCount, storage, newCount, U32(sizeof(T)));
      mArray = static_cast<T*>(storage);
      return ok;
   }

 public:
   typedef T value_type;
   typedef T* iterator;
   typedef const T* const_iterator;

   DynamicArray() = default;
   DynamicArray(const DynamicArray& other) { *this = other; }
   DynamicArray(DynamicArray&& other) noexcept
       : mCount(other.mCount), mCapacity(other.mCapacity), mArray(other.mArray)
   {
      other.mCount = other.mCapacity = 0;
      other.mArray = nullptr;
   }
   ~DynamicArray() { resize(0); }

   DynamicArray& operator=(const DynamicArray& other)
   {
      if (this != &other && resize(other.mCount) && mCount)
         dMemcpy(mArray, other.mArray, mCount * sizeof(T));
      return *this;
   }
   DynamicArray& operator=(DynamicArray&& other) noexcept
   {
      if (this != &other)
      {
         resize(0);
         mCount = other.mCount;
         mCapacity = other.mCapacity;
         mArray = other.mArray;
         other.mCount = other.mCapacity = 0;
         other.mArray = nullptr;
      }
      return *this;
   }

   U32 size() const { return mCount; }
   U32 capacity() const { return mCapacity; }
   bool empty() const { return mCount == 0; }

   T& operator[](U32 index) { return mArray[index]; }
   const T& operator[](U32 index) const { return mArray[index]; }
   T& first() { return mArray[0]; }
   T& last() { return mArray[mCount - 1]; }
   const T& first() const { return mArray[0]; }
   const T& last() const { return mArray[mCount - 1]; }
   T* address() { return mArray; }
   const T* address() const { return mArray; }

   iterator begin() { return mArray; }
   iterator end() { return mArray + mCount; }
   const_iterator begin() const { return mArray; }
   const_iterator end() const { return mArray + mCount; }

   /// Adds n value-initialised elements at the end; grows only past the capacity.
   void increment(U32 n = 1)
   {
      const U32 oldCount = mCount;
      if (oldCount + n > mCapacity)
      {
         if (oldCount + n < oldCount || !resize(oldCount + n))
            return;
      }
      else
         mCount = oldCount + n;
      for (U32 i = oldCount; i < mCount; ++i)
         new (mArray + i) T();
   }
   /// Drops the last n elements (all of them when there are fewer); keeps the storage.
   void decrement(U32 n = 1) { mCount = n < mCount ? mCount - n : 0; }

   void push_back(const T& value)
   {
      const T copy = value; // value may live in our own storage
      // Within the capacity the one element is written, not value-initialised first.
      if (mCount < mCapacity)
      {
         mArray[mCount++] = copy;
         return;
      }
      const U32 oldCount = mCount;
      increment();
      if (mCount > oldCount)
         mArray[oldCount] = copy;
   }
   void pop_back() { decrement(); }

   /// Inserts value before index (index at or beyond the size appends).
   void insert(U32 index, const T& value)
   {
      const T copy = value;
      const U32 oldCount = mCount;
      increment();
      if (mCount == oldCount)
         return;
      if (index > oldCount)
         index = oldCount;
      dMemmove(mArray + index + 1, mArray + index, (oldCount - index) * sizeof(T));
      mArray[index] = copy;
   }
   /// Removes the element at index, keeping the order of the rest; out of range does nothing.
   void erase(U32 index)
   {
      if (index >= mCount)
         return;
      dMemmove(mArray + index, mArray + index + 1, (mCount - index - 1) * sizeof(T));
      --mCount;
   }
   /// Index of the first element equal to value, or -1.
   S32 indexOf(const T& value) const
   {
      for (U32 i = 0; i < mCount; ++i)
         if (mArray[i] == value)
            return S32(i);
      return -1;
   }
   /// Index of the last element equal to value, or -1.
   S32 lastIndexOf(const T& value) const
   {
      for (U32 i = mCount; i-- > 0;)
         if (mArray[i] == value)
            return S32(i);
      return -1;
   }
   /// Empties the array, keeping the storage for reuse.
   void clear() { mCount = 0; }
   /// Resizes explicitly (reallocating to the rounded capacity); new elements are value-initialised.
   void setSize(U32 n)
   {
      const U32 oldCount = mCount;
      if (!resize(n))
         return;
      for (U32 i = oldCount; i < mCount; ++i)
         new (mArray + i) T();
   }
};
