// Sets and groups: the two containers of simulation objects.
//
// A SimSet is an ordered list of references: it owns nothing, an object may
// be in many sets, and the set watches each member so that a deleted member
// drops out. A SimGroup owns its members: an object is in at most one group,
// the group is recorded in the object, named members are found through the
// group's name dictionary, and deleting the group deletes them.
#pragma once

#include <vector>

#include "core/dynamicArray.h"
#include "sim/simDictionary.h"
#include "sim/simObject.h"

class SimSet : public SimObject
{
   typedef SimObject Parent;

public:
   typedef DynamicArray<SimObject*> ObjectList;
   typedef SimObject* const* iterator;

   SimSet();
   ~SimSet() override;

   U32 size() const { return mObjectList.size(); }
   bool empty() const { return mObjectList.empty(); }
   SimObject* at(U32 index) const { return mObjectList[index]; }
   SimObject* first() const { return mObjectList.empty() ? nullptr : mObjectList[0]; }
   SimObject* last() const { return mObjectList.empty() ? nullptr : mObjectList[mObjectList.size() - 1]; }
   iterator begin() const { return mObjectList.address(); }
   iterator end() const { return mObjectList.address() + mObjectList.size(); }
   bool containsObject(SimObject* object);

   /// Holds the set's recursive mutex; every list operation takes it.
   void lock();
   void unlock();

   void onRemove() override;
   void onDeleteNotify(SimObject* object) override;
   SimObject* findObject(const char* path) override;
   void write(Stream& stream, U32 tabStop, U32 flags = 0) override;

   /// Moves object in front of before (to the end when before is none);
   /// false when either is no member.
   virtual bool reorderObject(SimObject* object, SimObject* before = nullptr);
   /// Appends a non-member and watches it; a member is left as it is.
   virtual void addObject(SimObject* object);
   /// Erases a member and ends the watch.
   virtual void removeObject(SimObject* object);
   /// Moves a member to the end or appends a non-member.
   virtual void pushObject(SimObject* object);
   /// Erases the last member.
   virtual void popObject();

   DECLARE_CONOBJECT(SimSet);

protected:
   /// Sorts the members by ascending id (teardown order, highest id first).
   void sortById();
   /// Index of object in the list, or -1.
   /// A member is listed once, so the search may start at the end: the
   /// newest members, which are the likeliest to leave (a group emptied from
   /// its last, an object deleted soon after it was made), are found at once.
   S32 indexOf(SimObject* object) const { return mObjectList.lastIndexOf(object); }

   ObjectList mObjectList;
   void* mMutex;
};

/// Holds a set's lock for a scope.
class SimSetLock
{
public:
   explicit SimSetLock(SimSet* set) : mSet(set) { mSet->lock(); }
   ~SimSetLock() { mSet->unlock(); }
   SimSetLock(const SimSetLock&) = delete;
   SimSetLock& operator=(const SimSetLock&) = delete;

private:
   SimSet* mSet;
};

class SimGroup : public SimSet
{
   typedef SimSet Parent;

public:
   SimGroup() = default;
   /// Destroys the members, highest id first.
   ~SimGroup() override;

   bool processArguments(S32 argc, const char** argv) override { return true; }
   void onRemove() override;
   SimObject* findObject(const char* path) override;
   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;
   /// Keep the group's ownership: push adds (moving to the end), pop removes the last member.
   void pushObject(SimObject* object) override;
   void popObject() override;

   /// Depth first: a member with this internal name, else (searchChildren) one inside member groups.
   SimObject* findObjectByInternalName(StringTableEntry internalName, bool searchChildren = false);
   /// The named member, through the name dictionary.
   SimObject* findMember(StringTableEntry name) { return mNameDictionary.find(name); }
   const SimNameDictionary& getNameDictionary() const { return mNameDictionary; }

   DECLARE_CONOBJECT(SimGroup);

private:
   friend class SimObject;
   SimNameDictionary mNameDictionary;
   /// Whether a member whose group hooks may do something has ever joined.
   /// Until one has, every member's hooks are SimObject's empty ones, and
   /// the calls after each addition and removal (one per member) are skipped.
   bool mMembersMayHook = false;
};

/// Walks every object below a set, parents before members, descending into
/// member sets (SimSetIterator) or member groups only (SimGroupIterator).
class SimSetIterator
{
public:
   explicit SimSetIterator(SimSet* set);
   /// The current object, or none when the walk is over.
   SimObject* operator*() const;
   SimObject* operator++();

protected:
   /// Whether the walk descends into this member.
   virtual SimSet* descendInto(SimObject* object) const;

private:
   struct Position
   {
      SimSet* set;
      U32 index;
   };
   std::vector<Position> mStack;
};

class SimGroupIterator : public SimSetIterator
{
public:
   explicit SimGroupIterator(SimGroup* group) : SimSetIterator(group) {}

protected:
   SimSet* descendInto(SimObject* object) const override;
};
