/*
 * Implements ordered collections of simulation objects: a SimSet only refers to its members, while
 * a SimGroup owns them and destroys those it still holds in its destructor. A set learns of a
 * member's end through a watch pair, which leads from processDeleteNotifies to onDeleteNotify and
 * removeObject. A group uses the member's mGroup pointer instead, through which unregisterObject
 * calls back, and it keeps a name dictionary in step with its list. The methods that change a list
 * hold the set's recursive mutex, so they can call each other and run member callbacks that come
 * back to the same set. Iterators walk nested sets depth first, and the script methods at the end
 * resolve their arguments through Sim before calling the classes.
 */
#include "sim/simSet.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "core/stream.h"
#include "platform/platform.h"
#include "platform/threads.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(SimSet);
IMPLEMENT_CONOBJECT(SimGroup);

namespace
{
/// The first component of path (up to "/" or the end) as an interned name,
/// or none when it is empty or was never interned; rest is what follows the
/// "/", or none.
StringTableEntry firstPathComponent(const char* path, const char*& rest)
{
   // "a/b/c" gives the name "a" and the rest "b/c"; "a" alone gives a null rest. "/a" has a first
   // component of length 0 and so finds nothing.
   const char* slash = dStrchr(path, '/');
   const U32 length = slash ? U32(slash - path) : U32(dStrlen(path));
   rest = slash ? slash + 1 : nullptr;
   // lookupN only looks and does not add. Object names are interned, so a text that is not in the
   // table cannot be the name of a member.
   return length ? StringTable::lookupN(path, length) : nullptr;
}

// A null rest means the path ends at this member. Otherwise the member searches on, and a plain
// SimObject finds nothing, so a path cannot lead through an object that holds no others.
SimObject* continuePath(SimObject* member, const char* rest)
{
   if (!member || !rest)
      return member;
   return member->findObject(rest);
}

void writeIndent(Stream& stream, U32 tabStop)
{
   for (U32 i = 0; i < tabStop; ++i)
      stream.write(3, "   ");
}
} // namespace

// ---- SimSet --------------------------------------------------------------------------------------

SimSet::SimSet() : mMutex(Mutex::create()) {}

SimSet::~SimSet()
{
   // Taking the mutex once waits until a thread that still holds it has left, since it must not be
   // destroyed while held.
   lock();
   unlock();
   Mutex::destroy(mMutex);
}

void SimSet::lock() { Mutex::lock(mMutex, true); }

void SimSet::unlock() { Mutex::unlock(mMutex); }

bool SimSet::containsObject(SimObject* object)
{
   SimSetLock hold(this);
   return indexOf(object) >= 0;
}

// Takes no lock itself; the callers here already hold it. They then work from the back of the
// list, so members with the highest ids go first.
void SimSet::sortById()
{
   std::stable_sort(mObjectList.begin(), mObjectList.end(),
                    [](const SimObject* a, const SimObject* b) { return a->getId() < b->getId(); });
}

void SimSet::addObject(SimObject* object)
{
   SimSetLock hold(this);
   // One watch pair per member: a second add must not leave a pair behind
   // that a single remove would not end.
   if (indexOf(object) >= 0)
      return;
   mObjectList.push_back(object);
   deleteNotify(object);
}

// object must be a member, because the negative index of a failed search is not handled here. The
// script method remove asks containsObject first for this reason.
void SimSet::removeObject(SimObject* object)
{
   SimSetLock hold(this);
   mObjectList.erase(U32(indexOf(object)));
   clearNotify(object);
}

void SimSet::pushObject(SimObject* object)
{
   SimSetLock hold(this);
   // A member is moved to the end and keeps the watch pair it has; only a newcomer gets one, which
   // keeps the count at one pair per member.
   const S32 index = indexOf(object);
   if (index >= 0)
      mObjectList.erase(U32(index));
   mObjectList.push_back(object);
   if (index < 0)
      deleteNotify(object);
}

void SimSet::popObject()
{
   SimSetLock hold(this);
   if (mObjectList.empty())
      return;
   SimObject* object = last();
   mObjectList.pop_back();
   clearNotify(object);
}

bool SimSet::reorderObject(SimObject* object, SimObject* before)
{
   SimSetLock hold(this);
   const S32 from = indexOf(object);
   if (from < 0)
      return false;
   if (object == before)
      return true;
   // A null before means the end of the list. Membership does not change in a reorder, so the
   // watch pairs are left as they are.
   if (!before)
   {
      mObjectList.erase(U32(from));
      mObjectList.push_back(object);
      return true;
   }
   // Checked before anything is erased, so a failed call leaves the order untouched.
   if (indexOf(before) < 0)
      return false;
   mObjectList.erase(U32(from));
   // The index of before is looked up after the erase, which may have shifted it. Moving A before
   // C in A, B, C leaves B, C, where C is at 1, and gives B, A, C; the old index 2 would put A
   // last.
   mObjectList.insert(U32(indexOf(before)), object);
   return true;
}

void SimSet::onRemove()
{
   {
      SimSetLock hold(this);
      sortById();
      // The test comes before the decrement, so the unsigned index visits 2, 1, 0 for three
      // members and never wraps on an empty list.
      for (U32 i = mObjectList.size(); i-- > 0;)
         clearNotify(mObjectList[i]);
      // Without the watch pairs the set would not hear of its members'
      // deletion, so it keeps no pointers to them.
      mObjectList.clear();
   }
   Parent::onRemove();
}

// processDeleteNotifies has already ended the pair, so here removeObject in effect only drops the
// pointer from the list.
void SimSet::onDeleteNotify(SimObject* object) { removeObject(object); }

SimObject* SimSet::findObject(const char* path)
{
   const char* rest = nullptr;
   StringTableEntry name = firstPathComponent(path, rest);
   if (!name)
      return nullptr;
   SimObject* member = nullptr;
   {
      // The lock covers the search alone and is released before the rest of the path is followed
      // into the member. Names are interned, so comparing pointers is enough; of several members
      // with one name, the first in list order wins.
      SimSetLock hold(this);
      for (SimObject* walk : mObjectList)
         if (walk->getName() == name)
         {
            member = walk;
            break;
         }
   }
   return continuePath(member, rest);
}

void SimSet::write(Stream& stream, U32 tabStop, U32 flags)
{
   SimSetLock hold(this);
   // An unselected set writes no block of its own but still passes the request on, so selected
   // objects deeper in the tree are reached. tabStop stays the same because there is no enclosing
   // block.
   if ((flags & SelectedOnly) && !isSelected())
   {
      for (SimObject* member : mObjectList)
         member->write(stream, tabStop, flags);
      return;
   }
   // MembersOnly applies to this level alone: it is cleared for the members, so a nested set
   // writes its own block as well as its contents.
   if (flags & MembersOnly)
   {
      for (SimObject* member : mObjectList)
         member->write(stream, tabStop, flags & ~MembersOnly);
      return;
   }
   // Without a header the whole block is dropped, members included, as they would otherwise end up
   // outside it.
   if (!writeHeader(stream, tabStop, flags))
      return;
   writeFields(stream, tabStop + 1);
   if (!mObjectList.empty())
   {
      stream.write(2, "\r\n");
      for (SimObject* member : mObjectList)
         member->write(stream, tabStop + 1, flags);
   }
   writeIndent(stream, tabStop);
   stream.write(4, "};\r\n");
}

// ---- SimGroup ------------------------------------------------------------------------------------

SimGroup::~SimGroup()
{
   lock();
   // Names go while all the members still exist, before the loop below starts destroying them.
   for (SimObject* member : mObjectList)
      mNameDictionary.remove(member);
   sortById();
   while (!mObjectList.empty())
   {
      SimObject* member = last();
      mObjectList.pop_back();
      // Deleting a group unregisters its tree first; a group destroyed
      // without that must not leave live objects in the dictionaries.
      if (member->isProperlyAdded())
      {
         // With mGroup null, unregisterObject does not call removeObject on this group, whose list
         // and dictionary have already let the member go.
         member->mGroup = nullptr;
         member->unregisterObject();
      }
      member->mGroup = nullptr;
      delete member;
   }
   // Must come before the base destructor runs, which destroys the mutex.
   unlock();
}

void SimGroup::onRemove()
{
   {
      SimSetLock hold(this);
      sortById();
      for (U32 i = mObjectList.size(); i-- > 0;)
      {
         // Callbacks may remove other members too. If the list shrinks from 5 to 3 while i is 4,
         // index 3 is skipped and the loop goes on at 2.
         if (i >= mObjectList.size())
            continue;
         SimObject* member = mObjectList[i];
         member->onGroupRemove();
         // mGroup is null only during the unregistration, so the member stays in the list. It is
         // restored afterwards because the group still owns the member and deletes it in its
         // destructor.
         member->mGroup = nullptr;
         member->unregisterObject();
         member->mGroup = this;
      }
   }
   // Bypasses SimSet::onRemove on purpose: that one empties the list, and the destructor would
   // then have no members left to delete.
   SimObject::onRemove();
}

namespace
{
/// True when group is candidate or lies inside candidate's tree.
bool isWithin(SimGroup* group, SimObject* candidate)
{
   for (SimGroup* walk = group; walk; walk = walk->getGroup())
      if (walk == candidate)
         return true;
   return false;
}
} // namespace

void SimGroup::addObject(SimObject* object)
{
   SimSetLock hold(this);
   if (object == this)
      return;
   if (object->mGroup != this)
   {
      // A group placed inside its own tree would own itself.
      if (isWithin(this, object))
      {
         Con::warnf("SimGroup::addObject: %s cannot join a group inside its own tree.", object->getIdString());
         return;
      }
      // Leaving the old group first keeps an object in one group at a time. Its onGroupRemove thus
      // runs before the onGroupAdd below, which already sees the new group and list.
      if (object->mGroup)
         object->mGroup->removeObject(object);
      mNameDictionary.insert(object);
      object->mGroup = this;
      mObjectList.push_back(object);
      // Once set, the flag stays set here even if the member that caused it leaves. While it is
      // false the hook loops are skipped; otherwise adding 1000 objects one by one would make 1 +
      // 2 + ... + 1000 = 500500 calls.
      mMembersMayHook = mMembersMayHook || !object->keepsBaseGroupHooks();
      object->onGroupAdd();
   }
   // Runs even when the object was already a member. The size is read again on each pass because a
   // hook may change the list.
   if (mMembersMayHook)
      for (U32 i = 0; i < mObjectList.size(); ++i)
         mObjectList[i]->onGroupMemberAdded();
}

void SimGroup::removeObject(SimObject* object)
{
   SimSetLock hold(this);
   if (object->mGroup == this)
   {
      // Called first, while the object still has its group and its place in the list. The object
      // is not deleted: afterwards it has no group, and this group's destructor no longer takes
      // care of it.
      object->onGroupRemove();
      mNameDictionary.remove(object);
      mObjectList.erase(U32(indexOf(object)));
      object->mGroup = nullptr;
   }
   if (mMembersMayHook)
      for (U32 i = 0; i < mObjectList.size(); ++i)
         mObjectList[i]->onGroupMemberRemoved();
}

void SimGroup::pushObject(SimObject* object)
{
   SimSetLock hold(this);
   addObject(object);
   // addObject may have refused the object, as with the group itself or one of its ancestors, so
   // membership is checked before moving it to the end.
   if (object->mGroup == this)
      reorderObject(object, nullptr);
}

void SimGroup::popObject()
{
   SimSetLock hold(this);
   if (!mObjectList.empty())
      removeObject(last());
}

SimObject* SimGroup::findObject(const char* path)
{
   const char* rest = nullptr;
   StringTableEntry name = firstPathComponent(path, rest);
   return name ? continuePath(mNameDictionary.find(name), rest) : nullptr;
}

SimObject* SimGroup::findObjectByInternalName(StringTableEntry internalName, bool searchChildren)
{
   SimSetLock hold(this);
   for (SimObject* member : mObjectList)
   {
      // Compares pointers, so internalName must be interned, as the script method does. A member
      // is tested before its own children, and those before its next sibling.
      if (member->getInternalName() == internalName)
         return member;
      SimGroup* group = searchChildren ? dynamic_cast<SimGroup*>(member) : nullptr;
      if (SimObject* found = group ? group->findObjectByInternalName(internalName, true) : nullptr)
         return found;
   }
   return nullptr;
}

// ---- iterators -----------------------------------------------------------------------------------

SimSetIterator::SimSetIterator(SimSet* set)
{
   // An empty set is never put on the stack, here or in operator++, so the top position refers to
   // an existing member as long as the sets do not change during the walk.
   if (set && !set->empty())
      mStack.push_back(Position{set, 0});
}

SimObject* SimSetIterator::operator*() const
{
   if (mStack.empty())
      return nullptr;
   const Position& top = mStack.back();
   return top.set->at(top.index);
}

SimSet* SimSetIterator::descendInto(SimObject* object) const { return dynamic_cast<SimSet*>(object); }

// Plain sets are still returned as members, but only groups are entered.
SimSet* SimGroupIterator::descendInto(SimObject* object) const { return dynamic_cast<SimGroup*>(object); }

SimObject* SimSetIterator::operator++()
{
   if (mStack.empty())
      return nullptr;
   // A set is returned before its contents. For A, G holding B, then C, the walk gives A, G, B, C:
   // at G a position for its contents is pushed, while the outer index stays on G until they are
   // done.
   SimSet* child = descendInto(**this);
   if (child && !child->empty())
      mStack.push_back(Position{child, 0});
   else
      ++mStack.back().index;
   // Several levels can end at once, so this repeats. Each pop moves the outer index past the set
   // just finished; an empty stack is the end of the walk.
   while (!mStack.empty() && mStack.back().index >= mStack.back().set->size())
   {
      mStack.pop_back();
      if (!mStack.empty())
         ++mStack.back().index;
   }
   return **this;
}

// ---- script methods --------------------------------------------------------------------------------

ConsoleMethod(SimSet, listObjects, void, 2, 2, "")
{
   SimSetLock hold(object);
   for (SimObject* member : *object)
   {
      const char* flag = dynamic_cast<SimSet*>(member) ? "(g)" : "";
      if (member->getName())
         Con::printf("   %d,\"%s\": %s %s", S32(member->getId()), member->getName(), member->getClassName(), flag);
      else
         Con::printf("   %d: %s %s", S32(member->getId()), member->getClassName(), flag);
   }
}

ConsoleMethod(SimSet, add, void, 3, 0, "")
{
   for (S32 i = 2; i < argc; ++i)
   {
      // Each argument is looked up on its own, so a missing object is reported and the remaining
      // ones are still added.
      if (SimObject* member = Sim::findObject(argv[i]))
         object->addObject(member);
      else
         Con::printf("Set::add: Object \"%s\" doesn't exist", argv[i]);
   }
}

ConsoleMethod(SimSet, remove, void, 3, 0, "")
{
   for (S32 i = 2; i < argc; ++i)
   {
      SimObject* member = Sim::findObject(argv[i]);
      if (member && object->containsObject(member))
         object->removeObject(member);
   }
}

ConsoleMethod(SimSet, clear, void, 2, 2, "")
{
   SimSetLock hold(object);
   while (!object->empty())
   {
      const U32 before = object->size();
      object->removeObject(object->first());
      // Stops when a removal leaves the size unchanged, for example because a hook added another
      // object; the loop might otherwise never end.
      if (object->size() == before)
         break;
   }
}

namespace
{
void reorderByNames(SimSet* set, const char* objectName, const char* beforeName)
{
   SimObject* object = Sim::findObject(objectName);
   SimObject* before = Sim::findObject(beforeName);
   // Both must exist. A missing before would reach reorderObject as null, which there means a move
   // to the end.
   if (object && before)
      set->reorderObject(object, before);
}
} // namespace

ConsoleMethod(SimSet, reorderChild, void, 4, 4, "") { reorderByNames(object, argv[2], argv[3]); }

ConsoleMethod(SimSet, reorder, void, 4, 4, "") { reorderByNames(object, argv[2], argv[3]); }

ConsoleMethod(SimSet, getCount, S32, 2, 2, "") { return S32(object->size()); }

ConsoleMethod(SimSet, getObject, S32, 3, 3, "")
{
   const S32 index = dAtoi(argv[2]);
   // Negative values are refused before the conversion to U32, where -1 would become 4294967295.
   if (index < 0 || index >= S32(object->size()))
   {
      Con::printf("Set::getObject index out of range.");
      return -1;
   }
   return S32(object->at(U32(index))->getId());
}

ConsoleMethod(SimSet, getObjectByName, S32, 3, 3, "")
{
   // The search covers the whole simulation and membership is checked afterwards, so an object
   // found outside this set gives -1.
   SimObject* member = Sim::findObject(argv[2]);
   if (!member)
      return -1;
   if (!object->containsObject(member))
   {
      Con::printf("SimSet::getObjectByName: %s is not a member of %s.", argv[2],
                  object->getName() ? object->getName() : "");
      return -1;
   }
   return S32(member->getId());
}

ConsoleMethod(SimSet, isMember, bool, 3, 3, "")
{
   SimObject* member = Sim::findObject(argv[2]);
   if (!member)
   {
      Con::printf("SimSet::isMember: %s is not an object.", argv[2]);
      return false;
   }
   return object->containsObject(member);
}

ConsoleMethod(SimSet, bringToFront, void, 3, 3, "")
{
   SimObject* member = Sim::findObject(argv[2]);
   // first() needs a member to return, hence the test for an empty set. A member already in front
   // is left there.
   if (member && !object->empty())
      object->reorderObject(member, object->first());
}

ConsoleMethod(SimSet, pushToBack, void, 3, 3, "")
{
   if (SimObject* member = Sim::findObject(argv[2]))
      object->reorderObject(member, nullptr);
}

ConsoleMethod(SimGroup, findObjectByInternalName, S32, 3, 4, "")
{
   const bool searchChildren = argc > 3 && dAtob(argv[3]);
   SimObject* found = object->findObjectByInternalName(StringTable::insert(argv[2]), searchChildren);
   // Not found gives 0 here, while getObject and getObjectByName give -1.
   return found ? S32(found->getId()) : 0;
}
