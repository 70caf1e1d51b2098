/*
 * Keeps hash tables of simulation objects whose chains run through the objects themselves.
 * Insertion puts an object at the head of its bucket, lookup walks from there, and removal unlinks
 * it. The bucket is computed afresh from the object's current id or name each time, so an object
 * must be removed before either changes. The name table is written once and instantiated for two
 * link members, which lets one object sit in a group's dictionary and the program-wide one
 * together.
 */
#include "sim/simDictionary.h"

#include "platform/platform.h"
#include "sim/simMutexLock.h"
#include "sim/simObject.h"

namespace
{
/// Marks a chain member of an object that is in no name dictionary.
SimObject* const NotEntered = reinterpret_cast<SimObject*>(~uintptr_t(0));
} // namespace

// Which SimObject member links each kind of name chain.
struct SimGroupNameChain
{
   static SimObject*& link(SimObject* object) { return object->mNextInGroupNames; }
};

struct SimManagerNameChain
{
   static SimObject*& link(SimObject* object) { return object->mNextInManagerNames; }
};

// ---- ids ------------------------------------------------------------------------------

SimIdDictionary::SimIdDictionary() : mMutex(Mutex::create())
{
   for (SimObject*& head : mTable)
      head = nullptr;
}

SimIdDictionary::~SimIdDictionary() { Mutex::destroy(mMutex); }

void SimIdDictionary::insert(SimObject* object)
{
   SimMutexLock lock(mMutex);
   // Ids that differ by a multiple of 4,096 share a bucket: 4099 & 4095 is 3, the bucket of id 3
   // as well.
   SimObject*& head = mTable[object->getId() & TableMask];
   object->mNextInIds = head;
   head = object;
}

SimObject* SimIdDictionary::find(U32 id)
{
   SimMutexLock lock(mMutex);
   for (SimObject* walk = mTable[id & TableMask]; walk; walk = walk->mNextInIds)
      if (walk->getId() == id)
         return walk;
   return nullptr;
}

void SimIdDictionary::remove(SimObject* object)
{
   SimMutexLock lock(mMutex);
   // Walking the address of each link lets the head and a middle entry be unlinked by the same
   // assignment. An object not in the chain changes nothing.
   for (SimObject** walk = &mTable[object->getId() & TableMask]; *walk; walk = &(*walk)->mNextInIds)
      if (*walk == object)
      {
         *walk = object->mNextInIds;
         object->mNextInIds = nullptr;
         return;
      }
}

// ---- names --------------------------------------------------------------------------------

namespace
{
// Works on the address, not the letters, so it suits interned names only; equal text at another
// address would usually land elsewhere.
U32 nameBucket(StringTableEntry name, U32 tableSize) { return U32((uintptr_t(name) >> 2) % tableSize); }

SimObject** newTable(U32 size)
{
   SimObject** table = new SimObject*[size];
   for (U32 i = 0; i < size; ++i)
      table[i] = nullptr;
   return table;
}
} // namespace

template <class Chain>
SimNameTable<Chain>::SimNameTable(bool createTable) : mMutex(Mutex::create())
{
   if (createTable)
   {
      mTableSize = InitialSize;
      mTable = newTable(mTableSize);
   }
}

template <class Chain>
SimNameTable<Chain>::~SimNameTable()
{
   delete[] mTable;
   Mutex::destroy(mMutex);
}

template <class Chain>
void SimNameTable<Chain>::insert(SimObject* object)
{
   if (!object->getName())
      return;
   SimMutexLock lock(mMutex);
   if (!mTable)
   {
      mTableSize = InitialSize;
      mTable = newTable(mTableSize);
   }
   SimObject*& head = mTable[nameBucket(object->getName(), mTableSize)];
   Chain::link(object) = head;
   head = object;
   // The 30th object in a table of 29 buckets triggers growth to 59, the 60th to 119. The new
   // object is already linked, so grow moves it along with the rest.
   if (++mCount > mTableSize)
      grow();
}

template <class Chain>
void SimNameTable<Chain>::grow()
{
   // Join every chain into one list, then enter each object again.
   SimObject* all = nullptr;
   // Pushing onto the joined list reverses each chain, and entering the objects again reverses it
   // back. Of two objects with one name, the newer therefore stays in front and is still the one
   // find returns.
   for (U32 i = 0; i < mTableSize; ++i)
      for (SimObject* walk = mTable[i]; walk;)
      {
         SimObject* next = Chain::link(walk);
         Chain::link(walk) = all;
         all = walk;
         walk = next;
      }
   delete[] mTable;
   mTableSize = mTableSize * 2 + 1;
   mTable = newTable(mTableSize);
   while (all)
   {
      SimObject* next = Chain::link(all);
      SimObject*& head = mTable[nameBucket(all->getName(), mTableSize)];
      Chain::link(all) = head;
      head = all;
      all = next;
   }
}

template <class Chain>
SimObject* SimNameTable<Chain>::find(StringTableEntry name)
{
   if (!mTable || !name)
      return nullptr;
   SimMutexLock lock(mMutex);
   for (SimObject* walk = mTable[nameBucket(name, mTableSize)]; walk; walk = Chain::link(walk))
      if (walk->getName() == name)
         return walk;
   return nullptr;
}

template <class Chain>
void SimNameTable<Chain>::remove(SimObject* object)
{
   if (!object->getName() || !mTable)
      return;
   SimMutexLock lock(mMutex);
   for (SimObject** walk = &mTable[nameBucket(object->getName(), mTableSize)]; *walk; walk = &Chain::link(*walk))
      if (*walk == object)
      {
         *walk = Chain::link(object);
         // Mark and count change only when the object was really found in the chain, so a second
         // remove leaves mCount right.
         Chain::link(object) = NotEntered;
         --mCount;
         return;
      }
}

// The member templates are defined in this source file only, so both versions must be instantiated
// here for other sources to link.
template class SimNameTable<SimGroupNameChain>;
template class SimNameTable<SimManagerNameChain>;
