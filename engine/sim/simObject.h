// SimObject: the base of everything scripts can name, find, change and delete.
// See simBase.h for the concepts of the simulation as a whole.
#pragma once

#include "console/consoleObject.h"
#include "core/stringTable.h"
#include "platform/numberText.h"

class SimGroup;
class SimObject;
class Stream;
class LightManager;

/// One dynamic field: a name a script invented and the object's own copy of its value.
struct SimFieldDictionaryEntry
{
   StringTableEntry slotName;
   /// The value's text; every reader goes through getValue, which writes it
   /// first when an integer store left it pending.
   char* valueBuffer;
   SimFieldDictionaryEntry* next;
   /// Bytes allocated for valueBuffer: a new value that fits is copied in place.
   U32 capacity;
   /// What the script parsers give for the value (the float parse as a
   /// 32-bit float, the low 32 bits of the integer parse) once the
   /// interpreter has learnt it; every store of a text forgets it.
   F32 numberFloat;
   S32 numberInt;
   bool numberKnown;
   /// The value is "%d" of numberInt (or, with pendingFloat, "%g" of
   /// numberFloat), not yet written into valueBuffer.
   mutable bool textPending;
   bool pendingFloat;

   const char* getValue() const
   {
      if (textPending)
         writePendingText();
      return valueBuffer;
   }

private:
   void writePendingText() const;
};

/// The dynamic fields of one object. Buckets are chosen from the name's text
/// (not its address), so iteration order, and with it saved text, is the same
/// on every run.
class SimFieldDictionary
{
public:
   static constexpr U32 HashTableSize = 19;

   SimFieldDictionary();
   ~SimFieldDictionary();
   SimFieldDictionary(const SimFieldDictionary&) = delete;
   SimFieldDictionary& operator=(const SimFieldDictionary&) = delete;

   /// An empty value removes the entry; any other replaces or adds it.
   void setFieldValue(StringTableEntry slotName, const char* value);
   /// The stored value, or none.
   const char* getFieldValue(StringTableEntry slotName) const;
   /// The entry of slotName, or none.
   SimFieldDictionaryEntry* findEntry(StringTableEntry slotName) const;
   /// The entry's value := the length bytes at text (not empty) and a terminator.
   static void storeValue(SimFieldDictionaryEntry* entry, const char* text, U32 length);
   /// The entry's value := "%d" of value, with its parses; the text is
   /// written when something first reads it.
   static void storeDecimal(SimFieldDictionaryEntry* entry, S32 value)
   {
      // Room for "-2147483648" and its terminator now, so that a reader's write never allocates.
      reserveBuffer(entry, DecimalTextSize);
      entry->numberFloat = F32(value);
      entry->numberInt = value;
      entry->numberKnown = true;
      entry->textPending = true;
      entry->pendingFloat = false;
   }
   /// The entry's value := "%g" of a number whose text's parses are asFloat
   /// and asInt, and which asFloat prints again (NumberText::shortFloatParses);
   /// the text is written when something first reads it.
   static void storeFloatText(SimFieldDictionaryEntry* entry, F32 asFloat, S32 asInt)
   {
      reserveBuffer(entry, NumberText::BufferSize);
      entry->numberFloat = asFloat;
      entry->numberInt = asInt;
      entry->numberKnown = true;
      entry->textPending = true;
      entry->pendingFloat = true;
   }
   /// Moves on whenever an entry of any dictionary goes: an entry found
   /// while it stays is still its dictionary's entry of its name.
   static U32 getRemovals() { return sRemovals; }
   /// Sets every entry of other into this dictionary, in iteration order.
   void assignFrom(const SimFieldDictionary* other);
   U32 getNumFields() const { return mCount; }

private:
   friend class SimFieldDictionaryIterator;
   static U32 bucketOf(StringTableEntry slotName);
   /// The link that holds the entry of slotName (or where it would go).
   SimFieldDictionaryEntry** findLink(StringTableEntry slotName);
   SimFieldDictionaryEntry* mBuckets[HashTableSize];
   U32 mCount = 0;
   /// The entry last found or made: scripts read and write one field again
   /// and again, and this spares hashing its name's text each time.
   mutable SimFieldDictionaryEntry* mRecent = nullptr;
   static U32 sRemovals;
   /// The longest "%d" of a 32-bit integer with its terminator.
   static constexpr U32 DecimalTextSize = 12;
   /// storeValue of size bytes (the terminator included) through dMemmove, growing the buffer when needed.
   static void storeInBuffer(SimFieldDictionaryEntry* entry, const char* text, U32 size);
   /// A buffer of at least size bytes for the entry's value (its text is lost when it grows).
   static void reserveBuffer(SimFieldDictionaryEntry* entry, U32 size)
   {
      if (!entry->valueBuffer || entry->capacity < size)
         growBuffer(entry, size);
   }
   /// A new buffer of at least size bytes for the entry's value.
   static void growBuffer(SimFieldDictionaryEntry* entry, U32 size);
   /// Back to the entry pool, with its value.
   static void freeEntry(SimFieldDictionaryEntry* entry);
};

/// Walks a dictionary bucket by bucket, chain order within a bucket.
class SimFieldDictionaryIterator
{
public:
   /// A none dictionary is at its end at once.
   explicit SimFieldDictionaryIterator(const SimFieldDictionary* dictionary);
   SimFieldDictionaryEntry* operator++();
   /// The current entry, or none at the end.
   SimFieldDictionaryEntry* operator*() const { return mEntry; }

private:
   const SimFieldDictionary* mDictionary;
   S32 mBucket = -1;
   SimFieldDictionaryEntry* mEntry = nullptr;
};

class SimObject : public ConsoleObject
{
   typedef ConsoleObject Parent;

public:
   /// Bits of the flags member.
   enum Flag : U32
   {
      Deleted = 1,          ///< deletion under way; its timed events no longer run
      Removed = 2,          ///< unregistration under way or done
      Added = 8,            ///< onAdd succeeded: the object is live
      Selected = 16,        ///< chosen in an editor
      Expanded = 32,        ///< shown opened in tree views (kept with the object, so every tree agrees)
      ModStaticFields = 64, ///< writes by name may reach the class's fields
      ModDynamicFields = 128, ///< writes by name may reach the dynamic fields
   };

   /// Flags of write and saveToFile.
   enum WriteFlag : U32
   {
      SelectedOnly = 1,
      MembersOnly = 2,
      AsDataBlock = 4,
   };

   /// One notification link; all links come from one pool.
   struct Notify
   {
      enum Kind : U32
      {
         Watching = 0,     ///< on a watcher's list: ptr is the watched object
         WatchedBy = 1,    ///< on a watched object's list: ptr is the watcher
         ObjectRef = 2,    ///< ptr is the address of a pointer variable to clear
         Free = 3,         ///< released entry on the pool's free list
      };
      Kind kind;
      void* ptr;
      Notify* next;
   };

   SimObject();
   ~SimObject() override;
   SimObject(const SimObject&) = delete;
   SimObject& operator=(const SimObject&) = delete;

   // ---- registration and identity (main thread) ----
   /// Makes the object live: id, dictionaries, onAdd. False (and unregistered) when onAdd fails.
   bool registerObject();
   bool registerObject(const char* name);
   bool registerObject(U32 id);
   /// Takes a live object out of the simulation without destroying it.
   void unregisterObject();
   /// Deleted flag, unregistration, destruction: the only way to destroy a registered object.
   void deleteObject();
   /// "" clears the name; names are interned ignoring case.
   void assignName(const char* name);
   /// On an added object re-enters the id dictionary (0 takes the next free id).
   void setId(U32 id);

   U32 getId() const { return mId; }
   /// The id as "%d" in one shared buffer that the next call overwrites.
   const char* getIdString() const;
   const char* getIdStringStatic() const { return getIdString(); }
   /// The name, or none.
   StringTableEntry getName() const { return mObjectName; }
   SimGroup* getGroup() const { return mGroup; }
   Namespace* getNamespace() const { return mNameSpace; }
   /// Script objects point this at the chain they linked for their name and classes.
   void setNamespace(Namespace* ns) { mNameSpace = ns; }
   U32 getType() const { return mTypeMask; }
   StringTableEntry getInternalName() const { return mInternalName; }
   void setInternalName(const char* name);

   bool isProperlyAdded() const { return (mFlags & Added) != 0; }
   bool isDeleted() const { return (mFlags & Deleted) != 0; }
   bool isRemoved() const { return (mFlags & Removed) != 0; }
   bool isSelected() const { return (mFlags & Selected) != 0; }
   void setSelected(bool on) { setFlag(Selected, on); }
   bool isExpanded() const { return (mFlags & Expanded) != 0; }
   void setExpanded(bool on) { setFlag(Expanded, on); }
   bool isModStaticFields() const { return (mFlags & ModStaticFields) != 0; }
   bool isModDynamicFields() const { return (mFlags & ModDynamicFields) != 0; }
   void setModStaticFields(bool on) { setFlag(ModStaticFields, on); }
   void setModDynamicFields(bool on) { setFlag(ModDynamicFields, on); }
   U32 getFlags() const { return mFlags; }
   bool getCanSaveDynamicFields() const { return mCanSaveFieldDictionary; }
   void setCanSaveDynamicFields(bool on) { mCanSaveFieldDictionary = on; }

   // ---- notification links ----
   /// This object watches object: it gets onDeleteNotify when object is deleted.
   void deleteNotify(SimObject* object);
   /// Ends one watch pair with object (each half only when present).
   void clearNotify(SimObject* object);
   /// The pointer variable at address is set to none when this object is deleted.
   void registerReference(SimObject** address);
   void unregisterReference(SimObject** address);
   /// Ends every watch this object holds on others.
   void clearAllNotifications();
   /// Tells watchers and clears references: empties this object's list.
   void processDeleteNotifies();

   // ---- other operations ----
   /// True when the object's namespace chain has a function of that name.
   bool hasMethod(const char* methodName);
   const char* tabComplete(const char* prevText, S32 baseLen, bool forward);
   /// The dynamic field "locked" (editors).
   bool isLocked();
   void setLocked(bool locked);

   // ---- fields by name (simFields.cpp) ----
   /// A static field (index text selects an array element) or a dynamic one; never none.
   const char* getDataField(StringTableEntry slotName, const char* array);
   void setDataField(StringTableEntry slotName, const char* array, const char* value);
   /// The dynamic field entry that getDataField and setDataField of slotName
   /// without index reach while the dynamic fields stay modifiable (the
   /// class has no field of that name), or none. It stays so while
   /// SimFieldDictionary::getRemovals() and the class's field list stay.
   SimFieldDictionaryEntry* findDynamicEntry(StringTableEntry slotName);
   /// setDataField(the entry's name, none, value) for such an entry and a
   /// value of length bytes that is not empty; with known set, asFloat and
   /// asInt are what the script parsers give for value. hooked false skips
   /// onDynamicModified, for a caller that knows keepsBaseDynamicHook.
   void setDynamicEntry(SimFieldDictionaryEntry* entry, const char* value, U32 length, bool known = false,
                        F32 asFloat = 0.0f, S32 asInt = 0, bool hooked = true)
   {
      SimFieldDictionary::storeValue(entry, value, length);
      // Before the hook, which may store another value.
      entry->numberFloat = asFloat;
      entry->numberInt = asInt;
      entry->numberKnown = known;
      if (hooked)
         onDynamicModified(entry->slotName);
   }
   /// setDynamicEntry of "%d" of value, with its parses.
   void setDynamicEntryDecimal(SimFieldDictionaryEntry* entry, S32 value, bool hooked = true)
   {
      SimFieldDictionary::storeDecimal(entry, value);
      if (hooked)
         onDynamicModified(entry->slotName);
   }
   /// The same with SimFieldDictionary::storeFloatText.
   void setDynamicEntryFloatText(SimFieldDictionaryEntry* entry, F32 asFloat, S32 asInt, bool hooked = true)
   {
      SimFieldDictionary::storeFloatText(entry, asFloat, asInt);
      if (hooked)
         onDynamicModified(entry->slotName);
   }
   /// Whether onDynamicModified is SimObject's own, which does nothing: the
   /// object is of exactly its rep's class, and that class keeps the hook
   /// (proven from its type, see keepsDeclaredDynamicHook).
   bool keepsBaseDynamicHook() const;
   /// Whether its onGroupMemberAdded and onGroupMemberRemoved are SimObject's,
   /// which do nothing (proven from its type, see keepsDeclaredGroupHooks).
   bool keepsBaseGroupHooks() const;
   /// Copies the parent's fields: static ones only when both share a class.
   void assignFieldsFrom(SimObject* parent);
   SimFieldDictionary* getFieldDictionary() const { return mFieldDictionary; }
   /// Prints fields and methods (the script method dump).
   void dump();

   // ---- virtual operations ----
   /// Writes the object between the object-write markers of fileName.
   virtual bool saveToFile(const char* fileName, bool selectedOnly, bool membersOnly, bool asDataBlock);
   virtual void printClassHierarchy();
   /// Extra declaration arguments: a plain object accepts none.
   virtual bool processArguments(S32 argc, const char** argv);
   virtual bool onAdd();
   virtual void onRemove();
   virtual void onGroupAdd() {}
   virtual void onGroupRemove() {}
   virtual void onStaticModified(const char* slotName) {}
   virtual void onDynamicModified(const char* slotName) {}
   /// The type of &SimObject::onDynamicModified, which subclasses inherit
   /// (see keepsDeclaredDynamicHook).
   using DynamicHook = void (SimObject::*)(const char*);
   virtual void onGroupMemberAdded() {}
   virtual void onGroupMemberRemoved() {}
   /// The type of &SimObject::onGroupMemberAdded and onGroupMemberRemoved
   /// (see keepsDeclaredGroupHooks).
   using GroupHook = void (SimObject::*)();
   virtual void inspectPreApply() {}
   virtual void inspectPostApply() {}
   /// A watched object is being deleted.
   virtual void onDeleteNotify(SimObject* object) {}
   virtual void onEditorWake() {}
   virtual void onEditorSleep() {}
   /// The mission editor's calls on every object as it opens and closes
   /// ("editingMission" is true in between): world objects seen only while
   /// editing join the scene and the ghosting here.
   virtual void enterEditMode() {}
   virtual void leaveEditMode() {}
   /// Child by "/" path; none for a plain object.
   virtual SimObject* findObject(const char* path) { return nullptr; }
   virtual bool isObjectHidden();
   virtual void setObjectHidden(bool hidden);
   /// Whether a field is saved: a non-empty value.
   virtual bool writeField(StringTableEntry fieldName, const char* value);
   /// Writes the object as a script block at tabStop (WriteFlag bits in flags).
   virtual void write(Stream& stream, U32 tabStop, U32 flags = 0);
   virtual void writeFields(Stream& stream, U32 tabStop);
   virtual void submitLights(LightManager* lightManager, bool staticLighting) {}

   static void initPersistFields();
   DECLARE_CONOBJECT(SimObject);

protected:
   void setFlag(U32 flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
   /// The block header "new Class(Name) {" (or "datablock ..."); false when the
   /// name cannot be written safely (a warning was printed).
   bool writeHeader(Stream& stream, U32 tabStop, U32 flags);

   U32 mTypeMask = 0;

private:
   friend class SimGroup;
   friend class SimIdDictionary;
   friend struct SimGroupNameChain;
   friend struct SimManagerNameChain;

   void setDynamicField(StringTableEntry slotName, const char* array, const char* value);
   void setStaticField(const AbstractClassRep::Field& field, const char* array, const char* value);

   SimGroup* mGroup = nullptr;
   StringTableEntry mObjectName = nullptr;
   SimObject* mNextInGroupNames;
   SimObject* mNextInManagerNames;
   SimObject* mNextInIds = nullptr;
   U32 mFlags = ModStaticFields | ModDynamicFields;
   Notify* mNotifyList = nullptr;
   U32 mId = 0;
   Namespace* mNameSpace = nullptr;
   SimFieldDictionary* mFieldDictionary = nullptr;
   bool mCanSaveFieldDictionary = true;
   StringTableEntry mInternalName = nullptr;
};

/// A pointer variable that is cleared when its object is deleted.
template <class T>
class SimObjectPtr
{
public:
   SimObjectPtr() = default;
   SimObjectPtr(T* object) { set(object); }
   SimObjectPtr(const SimObjectPtr& other) { set(other.mObject); }
   ~SimObjectPtr() { set(nullptr); }
   SimObjectPtr& operator=(const SimObjectPtr& other)
   {
      set(other.mObject);
      return *this;
   }
   SimObjectPtr& operator=(T* object)
   {
      set(object);
      return *this;
   }

   bool isNull() const { return mObject == nullptr; }
   T* getObject() const { return static_cast<T*>(mObject); }
   operator T*() const { return getObject(); }
   T* operator->() const { return getObject(); }
   T& operator*() const { return *getObject(); }

private:
   void set(SimObject* object)
   {
      if (object == mObject)
         return;
      if (mObject)
         mObject->unregisterReference(&mObject);
      mObject = object;
      if (mObject)
         mObject->registerReference(&mObject);
   }

   SimObject* mObject = nullptr;
};
