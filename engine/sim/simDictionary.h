// The dictionaries that find simulation objects by id and by name.
//
// Chains run through members of the objects themselves, so entering an object
// allocates nothing. Every operation holds the dictionary's recursive mutex,
// so lookups are safe from any thread. Neither dictionary refuses a duplicate:
// the object entered last is found first.
#pragma once

#include "core/stringTable.h"
#include "platform/types.h"

class SimObject;

/// Objects by id: 4,096 buckets chosen by the id's low 12 bits.
class SimIdDictionary
{
public:
   static constexpr U32 TableSize = 4096;
   static constexpr U32 TableMask = TableSize - 1;

   SimIdDictionary();
   ~SimIdDictionary();
   SimIdDictionary(const SimIdDictionary&) = delete;
   SimIdDictionary& operator=(const SimIdDictionary&) = delete;

   void insert(SimObject* object);
   /// The first object with that id, or none.
   SimObject* find(U32 id);
   void remove(SimObject* object);

private:
   SimObject* mTable[TableSize];
   void* mMutex;
};

/// The shared scheme of the two name dictionaries: buckets chosen by the
/// interned name's address, a table that grows to 2n + 1 buckets whenever it
/// holds more objects than buckets, and never shrinks. Chain says which
/// member of SimObject links the chain (SimNameChains in simDictionary.cpp).
template <class Chain>
class SimNameTable
{
public:
   static constexpr U32 InitialSize = 29;

   explicit SimNameTable(bool createTable);
   ~SimNameTable();
   SimNameTable(const SimNameTable&) = delete;
   SimNameTable& operator=(const SimNameTable&) = delete;

   /// Unnamed objects are not entered.
   void insert(SimObject* object);
   /// The object entered last under this interned name, or none.
   SimObject* find(StringTableEntry name);
   void remove(SimObject* object);
   U32 getTableSize() const { return mTableSize; }
   U32 getCount() const { return mCount; }

private:
   void grow();
   SimObject** mTable = nullptr;
   U32 mTableSize = 0;
   U32 mCount = 0;
   void* mMutex;
};

struct SimGroupNameChain;
struct SimManagerNameChain;

/// A group's dictionary of its named members; its table is made at the first named insertion.
class SimNameDictionary : public SimNameTable<SimGroupNameChain>
{
public:
   SimNameDictionary() : SimNameTable(false) {}
};

/// The program-wide dictionary of named objects; its table exists from construction.
class SimManagerNameDictionary : public SimNameTable<SimManagerNameChain>
{
public:
   SimManagerNameDictionary() : SimNameTable(true) {}
};
