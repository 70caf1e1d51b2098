// The class registry: one AbstractClassRep per scriptable class.
//
// Concepts:
// - ConsoleObject is the root of every class that scripts can create,
//   inspect or send over the network. A class declares itself with
//   DECLARE_CONOBJECT in its body (and "typedef Base Parent;") and
//   IMPLEMENT_CONOBJECT (or a network variant) in its source file; that
//   builds a static ConcreteClassRep which registers itself before main.
// - Persistent fields are the members scripts read and write by name. A class
//   declares them in its static initPersistFields, which first calls
//   Parent::initPersistFields, so inherited fields come first.
// - AbstractClassRep::initialize (run once by Con::init, after the console
//   types) gives each class its namespace linked under its parent's, collects
//   its fields, and numbers the network classes of each group and type by
//   sorted class name.
//
// Rules: field names are interned without regard to case and compared by
// pointer; class names are compared case-sensitively.
#pragma once

#include <concepts>
#include <cstddef>
#include <typeinfo>
#include <vector>

#include "console/console.h"

class ConsoleObject;
class TypeValidator;

/// The base of field validators: told the index of its field when declared.
class TypeValidator
{
public:
   S32 fieldIndex = -1;
   virtual ~TypeValidator() = default;
   /// Checks (and may correct) the member at typePtr of object.
   virtual void validateType(SimObject* object, void* typePtr) {}
};

enum NetClassGroup
{
   NetClassGroupGame = 0,
   NetClassGroupCommunity,
   NetClassGroup3DS,
   NetClassGroup4,
   NetClassGroupsCount,
};

enum NetClassMask
{
   NetClassGroupGameMask = 1 << NetClassGroupGame,
   NetClassGroupCommunityMask = 1 << NetClassGroupCommunity,
   NetClassGroup3DSMask = 1 << NetClassGroup3DS,
   NetClassGroup4Mask = 1 << NetClassGroup4,
};

enum NetClassType
{
   NetClassTypeNone = -1,
   NetClassTypeObject = 0,
   NetClassTypeDataBlock,
   NetClassTypeEvent,
   NetClassTypesCount,
};

enum NetEventDirection
{
   NetEventDirAny = 0,
   NetEventDirServerToClient = 1,
   NetEventDirClientToServer = 2,
};

class AbstractClassRep
{
public:
   /// Protected write: the value is stored only when this returns true.
   typedef bool (*SetDataNotify)(void* object, const char* data);
   /// Read hook: the value to show for the stored one.
   typedef const char* (*GetDataNotify)(void* object, const char* data);

   enum FieldKind
   {
      DeprecatedFieldType = -1,
      EndGroupFieldType = -2,
      StartGroupFieldType = -3,
   };

   struct Field
   {
      StringTableEntry name = nullptr;
      StringTableEntry groupName = nullptr;
      StringTableEntry docs = nullptr;
      bool groupExpanded = false;
      /// A console type id, or a FieldKind.
      S32 type = DeprecatedFieldType;
      U32 offset = 0;
      S32 elementCount = 1;
      EnumTable* table = nullptr;
      U32 flags = 0;
      TypeValidator* validator = nullptr;
      SetDataNotify setFn = &defaultSetData;
      GetDataNotify getFn = &defaultGetData;
   };
   typedef std::vector<Field> FieldList;

   static bool defaultSetData(void* object, const char* data) { return true; }
   static const char* defaultGetData(void* object, const char* data) { return data; }

   U32 groupMask = 0;
   S32 classType = NetClassTypeNone;
   S32 eventDirection = NetEventDirAny;
   S32 classId[NetClassGroupsCount] = {-1, -1, -1, -1};
   const char* className = nullptr;
   AbstractClassRep* next = nullptr;
   AbstractClassRep* parent = nullptr;
   Namespace* nameSpace = nullptr;
   FieldList fields;
   /// The class's own type: an object of a subclass without a rep of its
   /// own answers with this rep too, and only its type tells them apart.
   const std::type_info* typeInfo = nullptr;
   /// Whether the class keeps its dynamic-field change hook as the class
   /// that declares the hook declares it (see keepsDeclaredDynamicHook).
   bool keepsBaseDynamicHook = false;
   /// The same for its group-member hooks (see keepsDeclaredGroupHooks).
   bool keepsBaseGroupHooks = false;

   virtual ~AbstractClassRep() = default;
   /// A new default-constructed object of the class.
   virtual ConsoleObject* create() const = 0;
   /// Links the namespace and declares the fields; called by initialize.
   virtual void init() {}

   const char* getClassName() const { return className; }
   Namespace* getNameSpace() const { return nameSpace; }
   S32 getClassId(U32 group) const { return classId[group]; }
   const FieldList& getFieldList() const { return fields; }
   /// The first field whose name is this interned pointer, or none.
   const Field* findField(StringTableEntry fieldName) const
   {
      // Dynamic fields ask for the same missing name again and again.
      if (fieldName == mLastMissing && mIndexedFields == fields.data() && mIndexedCount == fields.size() &&
          !mFieldIndex.empty())
         return nullptr;
      return searchField(fieldName);
   }

   static void registerClassRep(AbstractClassRep* rep);
   static AbstractClassRep* getClassList();
   static void initialize();
   /// The rep with exactly this class name, or none.
   static AbstractClassRep* findClassRep(const char* name);
   static ConsoleObject* create(const char* className);
   static ConsoleObject* create(U32 group, U32 type, U32 classId);
   static U32 getNetClassCount(U32 group, U32 type);
   static U32 getNetClassBitSize(U32 group, U32 type);

protected:
   AbstractClassRep(const char* name, U32 groupMask, S32 classType, S32 eventDirection, AbstractClassRep* parent);

private:
   /// Field numbers by name pointer for findField (open addressing, -1
   /// free), made by the first search after the field list changed.
   mutable std::vector<S32> mFieldIndex;
   mutable const Field* mIndexedFields = nullptr;
   mutable size_t mIndexedCount = 0;
   /// The last name the index did not have (none after indexing).
   mutable StringTableEntry mLastMissing = nullptr;
   void indexFields() const;
   const Field* searchField(StringTableEntry fieldName) const;
};

/// Whether T's onDynamicModified is the one declared by the class whose
/// member pointer type T inherits as DynamicHook: a class on the way that
/// overrides or hides it makes &T::onDynamicModified name its own member,
/// of another type. False for classes without such a hook.
template <class T>
constexpr bool keepsDeclaredDynamicHook()
{
   if constexpr (requires { typename T::DynamicHook; })
      return requires {
         { &T::onDynamicModified } -> std::same_as<typename T::DynamicHook>;
      };
   else
      return false;
}

/// Whether T's onGroupMemberAdded and onGroupMemberRemoved are both the ones
/// declared by the class whose member pointer type T inherits as GroupHook
/// (as keepsDeclaredDynamicHook tells for the dynamic-field hook).
template <class T>
constexpr bool keepsDeclaredGroupHooks()
{
   if constexpr (requires { typename T::GroupHook; })
      return requires {
         { &T::onGroupMemberAdded } -> std::same_as<typename T::GroupHook>;
         { &T::onGroupMemberRemoved } -> std::same_as<typename T::GroupHook>;
      };
   else
      return false;
}

/// The rep of class T, declared by DECLARE_CONOBJECT / IMPLEMENT_CONOBJECT.
template <class T>
class ConcreteClassRep : public AbstractClassRep
{
public:
   ConcreteClassRep(const char* name, U32 groupMask, S32 classType, S32 eventDirection)
       : AbstractClassRep(name, groupMask, classType, eventDirection, T::getParentStaticClassRep())
   {
      typeInfo = &typeid(T);
      keepsBaseDynamicHook = keepsDeclaredDynamicHook<T>();
      keepsBaseGroupHooks = keepsDeclaredGroupHooks<T>();
   }

   ConsoleObject* create() const override { return new T; }

   void init() override
   {
      if (AbstractClassRep* parentRep = T::getParentStaticClassRep())
         Con::classLinkNamespaces(parentRep->getNameSpace(), getNameSpace());
      T::initPersistFields();
      T::consoleInit();
   }
};

class ConsoleObject
{
public:
   virtual AbstractClassRep* getClassRep() const { return nullptr; }
   virtual ~ConsoleObject() = default;

   static AbstractClassRep* getStaticClassRep() { return nullptr; }
   static AbstractClassRep* getParentStaticClassRep() { return nullptr; }
   /// Field declarations of the class; subclasses call their parent's first.
   static void initPersistFields() {}
   /// Console registrations of the class.
   static void consoleInit() {}

   const char* getClassName() const;
   const AbstractClassRep::Field* findField(StringTableEntry fieldName) const;
   const AbstractClassRep::FieldList& getFieldList() const;

   // Declarations, appended to the field list of the class being initialised.
   static void addField(const char* fieldName, S32 type, U32 offset, S32 elementCount = 1, EnumTable* table = nullptr,
                        const char* docs = nullptr);
   static void addField(const char* fieldName, S32 type, U32 offset, const char* docs);
   static void addFieldV(const char* fieldName, S32 type, U32 offset, TypeValidator* validator,
                         const char* docs = nullptr);
   static void addProtectedField(const char* fieldName, S32 type, U32 offset, AbstractClassRep::SetDataNotify setFn,
                                 AbstractClassRep::GetDataNotify getFn, S32 elementCount = 1,
                                 EnumTable* table = nullptr, const char* docs = nullptr);
   static void addProtectedField(const char* fieldName, S32 type, U32 offset, AbstractClassRep::SetDataNotify setFn,
                                 AbstractClassRep::GetDataNotify getFn, const char* docs);
   /// Accepted and ignored on write, never saved.
   static void addDeprecatedField(const char* fieldName);
   static void addGroup(const char* groupName, const char* docs = nullptr);
   static void endGroup(const char* groupName);
   /// Removes the first field of that name (ignoring case); false when none.
   static bool removeField(const char* fieldName);
};

/// Byte offset of a member, for addField.
// offsetof on classes with virtual functions is conditionally supported;
// GCC supports it for single inheritance, which is how these classes derive.
#define Offset(member, className)                                                                                     \
   ([]() {                                                                                                            \
      _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return U32(           \
         offsetof(className, member));                                                                                \
      _Pragma("GCC diagnostic pop")                                                                                   \
   }())

#define DECLARE_CONOBJECT(className)                                                                                  \
   static ConcreteClassRep<className> dynClassRep;                                                                    \
   static AbstractClassRep* getParentStaticClassRep();                                                                \
   static AbstractClassRep* getStaticClassRep();                                                                      \
   AbstractClassRep* getClassRep() const override

#define IMPLEMENT_CONOBJECT_FULL(className, groupMask, classType, eventDirection)                                      \
   AbstractClassRep* className::getClassRep() const { return &className::dynClassRep; }                              \
   [[maybe_unused]] AbstractClassRep* className::getStaticClassRep() { return &dynClassRep; }                        \
   AbstractClassRep* className::getParentStaticClassRep() { return Parent::getStaticClassRep(); }                    \
   ConcreteClassRep<className> className::dynClassRep(#className, groupMask, classType, eventDirection)

#define IMPLEMENT_CONOBJECT(className) IMPLEMENT_CONOBJECT_FULL(className, 0, NetClassTypeNone, NetEventDirAny)
#define IMPLEMENT_CO_NETOBJECT_V1(className)                                                                          \
   IMPLEMENT_CONOBJECT_FULL(className, NetClassGroupGameMask, NetClassTypeObject, NetEventDirAny)
#define IMPLEMENT_CO_DATABLOCK_V1(className)                                                                          \
   IMPLEMENT_CONOBJECT_FULL(className, NetClassGroupGameMask, NetClassTypeDataBlock, NetEventDirAny)
#define IMPLEMENT_CO_NETEVENT_V1(className)                                                                           \
   IMPLEMENT_CONOBJECT_FULL(className, NetClassGroupGameMask, NetClassTypeEvent, NetEventDirAny)
#define IMPLEMENT_CO_CLIENTEVENT_V1(className)                                                                        \
   IMPLEMENT_CONOBJECT_FULL(className, NetClassGroupGameMask, NetClassTypeEvent, NetEventDirServerToClient)
