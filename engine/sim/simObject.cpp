// SimObject: registration, naming, notification links and the script methods
// of the class. Fields by name and writing as script are in simFields.cpp.
#include "sim/simObject.h"

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "core/chunkedAllocator.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "sim/simBase.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(SimObject);

namespace
{
constexpr S32 NotifyBlockSize = 128000;

// An all-ones address that no object has, so a name link holding it can be told from a null link
// and from a link to another object.
SimObject* const NotInAnyNames = reinterpret_cast<SimObject*>(~uintptr_t(0));

/// The pool of every notification link; released links are reused first.
struct NotifyPool
{
   ChunkedAllocator blocks{NotifyBlockSize};
   SimObject::Notify* freeList = nullptr;
};

NotifyPool& notifyPool()
{
   static NotifyPool pool;
   return pool;
}

// Reuses the head of the free list before taking new memory from the blocks. All three fields are
// then overwritten, since a reused entry still has kind Free and a next that points into the free
// list.
SimObject::Notify* allocNotify(SimObject::Notify::Kind kind, void* ptr, SimObject::Notify* next)
{
   NotifyPool& pool = notifyPool();
   SimObject::Notify* entry = pool.freeList;
   if (entry)
      pool.freeList = entry->next;
   else
      entry = static_cast<SimObject::Notify*>(pool.blocks.alloc(sizeof(SimObject::Notify)));
   entry->kind = kind;
   entry->ptr = ptr;
   entry->next = next;
   return entry;
}

// The entry must already be off its object's list, because next is reused here to chain it into
// the free list.
void freeNotify(SimObject::Notify* entry)
{
   NotifyPool& pool = notifyPool();
   entry->kind = SimObject::Notify::Free;
   entry->ptr = nullptr;
   entry->next = pool.freeList;
   pool.freeList = entry;
}

/// Unlinks the first entry of that kind and pointer from list; it is returned, not released.
SimObject::Notify* unlinkNotify(SimObject::Notify*& list, SimObject::Notify::Kind kind, const void* ptr)
{
   // walk is the address of the link, not of the entry, so the head and a middle entry are
   // unlinked by the same assignment. Links are added at the front, so among duplicates the newest
   // goes first.
   for (SimObject::Notify** walk = &list; *walk; walk = &(*walk)->next)
      if ((*walk)->kind == kind && (*walk)->ptr == ptr)
      {
         SimObject::Notify* found = *walk;
         *walk = found->next;
         return found;
      }
   return nullptr;
}

void removeNotify(SimObject::Notify*& list, SimObject::Notify::Kind kind, const void* ptr)
{
   // Finding nothing is normal: clearNotify is also reached after processDeleteNotifies has
   // already taken both halves of the pair.
   if (SimObject::Notify* found = unlinkNotify(list, kind, ptr))
      freeNotify(found);
}

StringTableEntry internOrNone(const char* text) { return text && text[0] ? StringTable::insert(text) : nullptr; }
} // namespace

SimObject::SimObject() : mNextInGroupNames(NotInAnyNames), mNextInManagerNames(NotInAnyNames) {}

SimObject::~SimObject()
{
   // A registered object has no links or events left; these only tidy after
   // misuse (an object destroyed without being unregistered).
   clearAllNotifications();
   processDeleteNotifies();
   Sim::cancelPendingEvents(this);
   delete mFieldDictionary;
}

void SimObject::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("SimBase");
   addField("canSaveDynamicFields", TypeBool, Offset(mCanSaveFieldDictionary, SimObject));
   addField("internalName", TypeString, Offset(mInternalName, SimObject));
   endGroup("SimBase");
}

// ---- registration -----------------------------------------------------------------------

bool SimObject::registerObject()
{
   // Clearing both flags lets an object that was unregistered earlier go live again. An id set
   // beforehand is kept; 0 means none was chosen yet.
   mFlags &= ~(Deleted | Removed);
   if (mId == 0)
      mId = Sim::takeNextObjectId();
   // Id and name are entered before onAdd, so code that onAdd runs can already find the object.
   Sim::insertObjectId(this);
   if (mObjectName)
      Sim::insertObjectName(this);
   // A refused object goes through the full unregistration, so onRemove also runs after a failed
   // onAdd and has to cope with half-finished setup. The object is not deleted; it stays with the
   // caller.
   const bool added = onAdd();
   if (!added)
      unregisterObject();
   return added;
}

bool SimObject::registerObject(const char* name)
{
   assignName(name);
   return registerObject();
}

bool SimObject::registerObject(U32 id)
{
   setId(id);
   return registerObject();
}

void SimObject::unregisterObject()
{
   // Removed is set first so that the callbacks below see it. onRemove and the watchers run while
   // the id and name are still in the Sim dictionaries. The object's own watches end before
   // processDeleteNotifies, which would release a Watching entry without ending its other half.
   mFlags |= Removed;
   onRemove();
   clearAllNotifications();
   // A group that unregisters its members itself sets their mGroup to null first, which skips this
   // step and leaves the group's list alone.
   if (mGroup)
      mGroup->removeObject(this);
   processDeleteNotifies();
   Sim::removeObjectName(this);
   Sim::removeObjectId(this);
   Sim::cancelPendingEvents(this);
}

void SimObject::deleteObject()
{
   // Set before unregistration, so that callbacks can tell a deletion from a plain removal through
   // isDeleted.
   mFlags |= Deleted;
   unregisterObject();
   delete this;
}

// Overrides need to call this version: without the Added flag, assignName and setId leave the Sim
// dictionaries alone. A namespace set before registration is replaced by that of the class.
bool SimObject::onAdd()
{
   mFlags |= Added;
   if (AbstractClassRep* rep = getClassRep())
      mNameSpace = rep->getNameSpace();
   return true;
}

void SimObject::onRemove() { mFlags &= ~Added; }

bool SimObject::processArguments(S32 argc, const char** argv) { return argc == 0; }

void SimObject::assignName(const char* name)
{
   // The object leaves each dictionary under its old name and enters it under the new one, so
   // mObjectName must change between the two halves. Sim's dictionary is touched only for a live
   // object; for one not yet live, registerObject enters the name.
   StringTableEntry newName = internOrNone(name);
   if (mGroup)
      mGroup->mNameDictionary.remove(this);
   if (isProperlyAdded())
      Sim::removeObjectName(this);
   mObjectName = newName;
   if (mGroup)
      mGroup->mNameDictionary.insert(this);
   if (isProperlyAdded())
      Sim::insertObjectName(this);
}

void SimObject::setId(U32 id)
{
   // Before registration the id is only stored, and 0 leaves the choice to registerObject.
   if (!isProperlyAdded())
   {
      mId = id;
      return;
   }
   Sim::removeObjectId(this);
   mId = id ? id : Sim::takeNextObjectId();
   Sim::insertObjectId(this);
}

const char* SimObject::getIdString() const
{
   static char buffer[12];
   // The id prints as signed, so 4294967295 gives "-1", and 12 bytes hold "-2147483648" with its
   // terminator. Two calls in one argument list yield the same text.
   dSprintf(buffer, sizeof(buffer), "%d", S32(mId));
   return buffer;
}

void SimObject::setInternalName(const char* name) { mInternalName = StringTable::insert(name ? name : ""); }

// ---- notification links ------------------------------------------------------------------

void SimObject::deleteNotify(SimObject* object)
{
   // One call makes both halves of a pair, one on each object's list, so either side can end it.
   // Repeated calls are not merged: two pairs take two clearNotify calls.
   object->mNotifyList = allocNotify(Notify::WatchedBy, this, object->mNotifyList);
   mNotifyList = allocNotify(Notify::Watching, object, mNotifyList);
}

void SimObject::clearNotify(SimObject* object)
{
   removeNotify(object->mNotifyList, Notify::WatchedBy, this);
   removeNotify(mNotifyList, Notify::Watching, object);
}

// The variable must outlive the link or be unregistered first, as SimObjectPtr does in its
// destructor, since processDeleteNotifies writes null through the address.
void SimObject::registerReference(SimObject** address)
{
   mNotifyList = allocNotify(Notify::ObjectRef, address, mNotifyList);
}

void SimObject::unregisterReference(SimObject** address) { removeNotify(mNotifyList, Notify::ObjectRef, address); }

void SimObject::clearAllNotifications()
{
   // Only Watching entries are taken out; WatchedBy and ObjectRef stay for processDeleteNotifies.
   // walk moves on only past an entry that stays, because after an unlink *walk is already the
   // next entry.
   for (Notify** walk = &mNotifyList; *walk;)
   {
      Notify* entry = *walk;
      if (entry->kind != Notify::Watching)
      {
         walk = &entry->next;
         continue;
      }
      *walk = entry->next;
      SimObject* watched = static_cast<SimObject*>(entry->ptr);
      removeNotify(watched->mNotifyList, Notify::WatchedBy, this);
      freeNotify(entry);
   }
}

void SimObject::processDeleteNotifies()
{
   // Each entry leaves the list before its handler runs, so handlers may
   // change this object's links freely.
   while (Notify* entry = mNotifyList)
   {
      mNotifyList = entry->next;
      if (entry->kind == Notify::WatchedBy)
      {
         SimObject* watcher = static_cast<SimObject*>(entry->ptr);
         // The watcher's half goes before its handler runs. SimSet's handler, for example, calls
         // removeObject, whose clearNotify then finds nothing left of this pair.
         removeNotify(watcher->mNotifyList, Notify::Watching, this);
         watcher->onDeleteNotify(this);
      }
      else if (entry->kind == Notify::ObjectRef)
         *static_cast<SimObject**>(entry->ptr) = nullptr;
      // Released only after the handler, so a link made by the handler cannot reuse this entry
      // while it is still being read.
      freeNotify(entry);
   }
}

// ---- other operations --------------------------------------------------------------------

bool SimObject::hasMethod(const char* methodName)
{
   // mNameSpace stays null until onAdd or setNamespace fills it, so before that the answer is
   // false for every name.
   if (!methodName || !methodName[0] || !mNameSpace)
      return false;
   return mNameSpace->lookup(StringTable::insert(methodName)) != nullptr;
}

const char* SimObject::tabComplete(const char* prevText, S32 baseLen, bool forward)
{
   return mNameSpace ? mNameSpace->tabComplete(prevText, baseLen, forward) : nullptr;
}

namespace
{
StringTableEntry dynamicFlagField(const char* name) { return StringTable::insert(name); }
} // namespace

bool SimObject::isLocked() { return dAtob(getDataField(dynamicFlagField("locked"), nullptr)); }

void SimObject::setLocked(bool locked)
{
   // Unlocking stores the text "false" and not an empty value, which would remove a dynamic
   // field's entry.
   setDataField(dynamicFlagField("locked"), nullptr, locked ? "true" : "false");
}

bool SimObject::isObjectHidden() { return dAtob(getDataField(dynamicFlagField("hidden"), nullptr)); }

void SimObject::setObjectHidden(bool hidden)
{
   setDataField(dynamicFlagField("hidden"), nullptr, hidden ? "true" : "false");
}

void SimObject::printClassHierarchy()
{
   for (AbstractClassRep* rep = getClassRep(); rep; rep = rep->parent)
      Con::warnf("%s ->", rep->getClassName());
}

// ---- script methods ------------------------------------------------------------------------

namespace
{
// A missing trailing argument reads as false, so save with only a file name passes false for all
// three flags.
bool flagArgument(S32 argc, const char** argv, S32 index) { return argc > index && dAtob(argv[index]); }

bool isMemberOfClass(SimObject* object, const char* className)
{
   // The object's own class counts as well as its bases, and case is ignored.
   for (AbstractClassRep* rep = object->getClassRep(); rep; rep = rep->parent)
      if (dStrcasecmp(rep->getClassName(), className) == 0)
         return true;
   return false;
}
} // namespace

// argv[1] is the object and the script's own arguments start at argv[2], so the counts 3 and 6
// allow one to four of them.
ConsoleMethod(SimObject, save, bool, 3, 6, "")
{
   if (!Platform::isWritablePath(argv[2]))
      return false;
   return object->saveToFile(argv[2], flagArgument(argc, argv, 3), flagArgument(argc, argv, 4),
                             flagArgument(argc, argv, 5));
}

ConsoleMethod(SimObject, setName, void, 3, 3, "") { object->assignName(argv[2]); }

ConsoleMethod(SimObject, getName, const char*, 2, 2, "")
{
   return object->getName() ? object->getName() : "";
}

ConsoleMethod(SimObject, getClassName, const char*, 2, 2, "") { return object->getClassName(); }

ConsoleMethod(SimObject, getFieldValue, const char*, 3, 3, "")
{
   return object->getDataField(StringTable::insert(argv[2]), nullptr);
}

ConsoleMethod(SimObject, setFieldValue, bool, 4, 4, "")
{
   object->setDataField(StringTable::insert(argv[2]), nullptr, argv[3]);
   return true;
}

ConsoleMethod(SimObject, setInternalName, void, 3, 3, "") { object->setInternalName(argv[2]); }

ConsoleMethod(SimObject, getInternalName, const char*, 2, 2, "")
{
   return object->getInternalName() ? object->getInternalName() : "";
}

ConsoleMethod(SimObject, dumpClassHierarchy, void, 2, 2, "") { object->printClassHierarchy(); }

ConsoleMethod(SimObject, dumpContainerHierarchy, void, 2, 2, "")
{
   for (SimObject* walk = object; walk; walk = walk->getGroup())
      Con::warnf("%s ->", walk->getName() ? walk->getName() : "");
}

ConsoleMethod(SimObject, isMemberOfClass, bool, 3, 3, "") { return isMemberOfClass(object, argv[2]); }

ConsoleMethod(SimObject, getId, S32, 2, 2, "") { return S32(object->getId()); }

ConsoleMethod(SimObject, getGroup, S32, 2, 2, "")
{
   return object->getGroup() ? S32(object->getGroup()->getId()) : -1;
}

ConsoleMethod(SimObject, delete, void, 2, 2, "") { object->deleteObject(); }

ConsoleMethod(SimObject, schedule, S32, 4, 0, "")
{
   // The event's texts: the method name, the object as the caller gave it, the arguments.
   const U32 delay = Sim::parseDelay(argv[2]);
   // The delay must be parsed before this overwrites it. For a script call schedule(100, "foo",
   // 7), argc is 5 and argv[2] to argv[4] are "100", "foo", "7"; after the two moves they are
   // "foo", the object, "7", and argc - 2 = 3 texts go to the event.
   argv[2] = argv[3];
   argv[3] = argv[1];
   SimConsoleEvent* event = new SimConsoleEvent(argc - 2, argv + 2, true);
   return S32(Sim::postCurrentEvent(object, event, delay));
}

ConsoleMethod(SimObject, getType, S32, 2, 2, "") { return S32(object->getType()); }

ConsoleMethod(SimObject, isMethod, bool, 3, 3, "") { return object->hasMethod(argv[2]); }

ConsoleMethod(SimObject, setHidden, void, 3, 3, "") { object->setObjectHidden(dAtob(argv[2])); }

ConsoleMethod(SimObject, isHidden, bool, 2, 2, "") { return object->isObjectHidden(); }

ConsoleMethod(SimObject, isChildOfGroup, bool, 3, 3, "")
{
   // The argument has to be a numeric id, as dAtoi turns a name into 0. An object that is not a
   // group fails the cast and gives false.
   SimGroup* group = dynamic_cast<SimGroup*>(Sim::findObject(U32(dAtoi(argv[2]))));
   if (!group)
      return false;
   // A group counts as its own child here; the loop below then accepts a group at any depth above
   // the object.
   if (object == group)
      return true;
   for (SimGroup* walk = object->getGroup(); walk; walk = walk->getGroup())
      if (walk == group)
         return true;
   return false;
}
