/*
 * Keeps the registry of scriptable classes and answers lookups by class name, network id and field
 * name. Class reps link themselves into one global list as they are constructed; initialize later
 * walks that list to attach namespaces, collect fields and number the network classes. While a
 * class initialises, the static add functions of ConsoleObject append to one shared temporary
 * list, which initialize then copies into that class's rep. Field and class name lookups go
 * through hash indexes that are built on first use and rebuilt once their source has changed.
 */
#include "console/consoleObject.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "console/consoleInternal.h"
#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
constexpr U32 MarkerNameSize = 1024;

// Head of the intrusive list linked through next. It is constant-initialised, so it is already
// null when the first static rep registers, whichever source file that rep comes from.
AbstractClassRep* gClassList = nullptr;

// The field list of the class being initialised.
AbstractClassRep::FieldList& tempFields()
{
   static AbstractClassRep::FieldList list;
   return list;
}

// Network classes by [group][type]. A class's position in table is its id there; count and bits
// are derived from the table's size, so all three must be refreshed together, as initialize does.
struct NetClassTables
{
   U32 count[NetClassGroupsCount][NetClassTypesCount] = {};
   U32 bits[NetClassGroupsCount][NetClassTypesCount] = {};
   std::vector<AbstractClassRep*> table[NetClassGroupsCount][NetClassTypesCount];
};

NetClassTables& netTables()
{
   static NetClassTables tables;
   return tables;
}

/// Bits for ids 0 .. count-1 with one value to spare: log2 of the smallest
/// power of two that is at least count + 1.
U32 idBitsFor(U32 count)
{
   // For example, 3 classes give 2 bits (4 >= 4), while 4 classes already need 3 (8 >= 5). A count
   // of 0 gives 0 bits.
   U32 bits = 0;
   while ((1u << bits) < count + 1)
      ++bits;
   return bits;
}

/// Group marker name: spaces become "_", then the ending.
StringTableEntry markerName(const char* groupName, const char* ending)
{
   // With the ending "_begingroup", "My Group" becomes "My_Group_begingroup". The ending is
   // written over the terminator of the name, with only the room left in the buffer as its bound.
   char name[MarkerNameSize];
   dStrcpyBounded(name, sizeof(name), groupName);
   for (char* p = name; *p; ++p)
      if (*p == ' ')
         *p = '_';
   const dsize_t used = dStrlen(name);
   dStrcpyBounded(name + used, sizeof(name) - used, ending);
   return StringTable::insert(name);
}

StringTableEntry internOrNone(const char* text) { return text ? StringTable::insert(text) : nullptr; }

void appendField(AbstractClassRep::Field field) { tempFields().push_back(field); }
} // namespace

// ---- the registry -----------------------------------------------------------------

AbstractClassRep::AbstractClassRep(const char* name, U32 mask, S32 type, S32 direction, AbstractClassRep* parentRep)
    : groupMask(mask), classType(type), eventDirection(direction), className(name), parent(parentRep)
{
   // Only links the rep. The derived part is not constructed yet, so the virtual init has to wait
   // for initialize.
   registerClassRep(this);
}

void AbstractClassRep::registerClassRep(AbstractClassRep* rep)
{
   // Pushing at the head makes every registration change gClassList, which is how findClassRep
   // notices that its index is stale.
   rep->next = gClassList;
   gClassList = rep;
}

AbstractClassRep* AbstractClassRep::getClassList() { return gClassList; }

namespace
{
/// The first slot of a name in a field index of mask + 1 slots.
U32 fieldSlot(StringTableEntry name, U32 mask) { return U32((std::uintptr_t(name) >> 3) * 2654435769u) & mask; }
} // namespace

void AbstractClassRep::indexFields() const
{
   // At least twice as many slots as fields keeps free slots in the table, and the probe loops
   // here and in searchField rely on them to end. For example, 5 fields need 10 slots and get 16,
   // with mask 15.
   U32 slots = 8;
   while (slots < fields.size() * 2)
      slots *= 2;
   mFieldIndex.assign(slots, -1);
   const U32 mask = slots - 1;
   for (U32 i = 0; i < fields.size(); i++)
   {
      // The first field of a name wins, as in a walk of the list.
      U32 at = fieldSlot(fields[i].name, mask);
      while (mFieldIndex[at] >= 0 && fields[U32(mFieldIndex[at])].name != fields[i].name)
         at = (at + 1) & mask;
      if (mFieldIndex[at] < 0)
         mFieldIndex[at] = S32(i);
   }
   mIndexedFields = fields.data();
   mIndexedCount = fields.size();
   // A remembered miss could be a name the new list does have, and findField would go on answering
   // none for it.
   mLastMissing = nullptr;
}

const AbstractClassRep::Field* AbstractClassRep::searchField(StringTableEntry fieldName) const
{
   // Fields change only while classes initialise, which resets the index.
   if (mIndexedFields != fields.data() || mIndexedCount != fields.size() || mFieldIndex.empty())
      indexFields();
   const U32 mask = U32(mFieldIndex.size()) - 1;
   for (U32 at = fieldSlot(fieldName, mask);; at = (at + 1) & mask)
   {
      const S32 index = mFieldIndex[at];
      // Entries are never removed singly, so a free slot proves the name is absent. The miss is
      // kept for the shortcut in findField.
      if (index < 0)
      {
         mLastMissing = fieldName;
         return nullptr;
      }
      if (fields[U32(index)].name == fieldName)
         return &fields[U32(index)];
   }
}

AbstractClassRep* AbstractClassRep::findClassRep(const char* name)
{
   // Every object made by script names its class: the names are indexed
   // once per class list (a class registers at its head), the first of a
   // name in list order winning as a walk would find it.
   static std::unordered_map<std::string_view, AbstractClassRep*> index;
   static const AbstractClassRep* indexedHead = nullptr;
   // Must come before the search, since a string_view cannot be made from a null pointer.
   if (!name)
      return nullptr;
   if (indexedHead != gClassList)
   {
      index.clear();
      // emplace leaves an existing key alone, which gives the first class in list order
      // precedence. The keys view className without copying it, so that text must outlive the
      // index.
      for (AbstractClassRep* walk = gClassList; walk; walk = walk->next)
         index.emplace(walk->className, walk);
      indexedHead = gClassList;
   }
   const auto found = index.find(name);
   return found == index.end() ? nullptr : found->second;
}

ConsoleObject* AbstractClassRep::create(const char* name)
{
   AbstractClassRep* rep = findClassRep(name);
   return rep ? rep->create() : nullptr;
}

ConsoleObject* AbstractClassRep::create(U32 group, U32 type, U32 id)
{
   // Unsigned parameters turn a negative type such as NetClassTypeNone into a huge value, which
   // this check also rejects. Until initialize has filled the tables, every id yields null.
   if (group >= NetClassGroupsCount || type >= NetClassTypesCount)
      return nullptr;
   const std::vector<AbstractClassRep*>& table = netTables().table[group][type];
   return id < table.size() ? table[id]->create() : nullptr;
}

U32 AbstractClassRep::getNetClassCount(U32 group, U32 type)
{
   return group < NetClassGroupsCount && type < NetClassTypesCount ? netTables().count[group][type] : 0;
}

U32 AbstractClassRep::getNetClassBitSize(U32 group, U32 type)
{
   return group < NetClassGroupsCount && type < NetClassTypesCount ? netTables().bits[group][type] : 0;
}

void AbstractClassRep::initialize()
{
   // All namespaces are set before any init runs, because init links a class to its parent's
   // namespace and the list does not promise parents first.
   for (AbstractClassRep* walk = gClassList; walk; walk = walk->next)
   {
      walk->nameSpace = Con::lookupNamespace(StringTable::insert(walk->className));
      walk->nameSpace->classRep = walk;
   }

   for (AbstractClassRep* walk = gClassList; walk; walk = walk->next)
   {
      // The list is shared by all classes, so leftovers would become fields of the next one.
      // Inherited fields are declared again in each class's pass, giving every rep its own full
      // copy.
      tempFields().clear();
      walk->init();
      if (!tempFields().empty())
         walk->fields = tempFields();
      // An emptied index forces a rebuild even if the new list has the same address and size as
      // the old one, which the other checks in searchField could not tell apart.
      walk->mFieldIndex.clear();
      tempFields().clear();
   }

   // Ids come from the sorted names, not from the order of static construction.
   NetClassTables& tables = netTables();
   for (U32 group = 0; group < NetClassGroupsCount; ++group)
      for (U32 type = 0; type < NetClassTypesCount; ++type)
      {
         std::vector<AbstractClassRep*>& table = tables.table[group][type];
         table.clear();
         // A class joins the table of each group in its mask: a mask of 3 gives it separate ids in
         // groups 0 and 1. Classes of NetClassTypeNone match no type and keep the id -1.
         for (AbstractClassRep* walk = gClassList; walk; walk = walk->next)
            if (walk->classType == S32(type) && (walk->groupMask & (1u << group)))
               table.push_back(walk);
         // All entries of one table share a type, so the case-sensitive name decides. "Player" and
         // "Item" become Item 0 and Player 1, with a count of 2 and 2 bits.
         std::stable_sort(table.begin(), table.end(), [](const AbstractClassRep* a, const AbstractClassRep* b) {
            if (a->classType != b->classType)
               return a->classType < b->classType;
            return dStrcmp(a->className, b->className) < 0;
         });
         tables.count[group][type] = U32(table.size());
         tables.bits[group][type] = table.empty() ? 0 : idBitsFor(U32(table.size()));
         for (U32 i = 0; i < table.size(); ++i)
            table[i]->classId[group] = S32(i);
      }
}

// ---- ConsoleObject -------------------------------------------------------------------

const char* ConsoleObject::getClassName() const
{
   AbstractClassRep* rep = getClassRep();
   return rep ? rep->getClassName() : "";
}

const AbstractClassRep::Field* ConsoleObject::findField(StringTableEntry fieldName) const
{
   AbstractClassRep* rep = getClassRep();
   return rep ? rep->findField(fieldName) : nullptr;
}

const AbstractClassRep::FieldList& ConsoleObject::getFieldList() const
{
   // Static, so the returned reference stays valid for objects without a rep.
   static const AbstractClassRep::FieldList none;
   AbstractClassRep* rep = getClassRep();
   return rep ? rep->getFieldList() : none;
}

void ConsoleObject::addField(const char* fieldName, S32 type, U32 offset, S32 elementCount, EnumTable* table,
                             const char* docs)
{
   addProtectedField(fieldName, type, offset, &AbstractClassRep::defaultSetData, &AbstractClassRep::defaultGetData,
                     elementCount, table, docs);
}

void ConsoleObject::addField(const char* fieldName, S32 type, U32 offset, const char* docs)
{
   addField(fieldName, type, offset, 1, nullptr, docs);
}

void ConsoleObject::addFieldV(const char* fieldName, S32 type, U32 offset, TypeValidator* validator, const char* docs)
{
   // Taken before the append, the size is the index the new field will get: 4 when four fields
   // precede it. back() below relies on addField appending exactly one entry.
   if (validator)
      validator->fieldIndex = S32(tempFields().size());
   addField(fieldName, type, offset, 1, nullptr, docs);
   tempFields().back().validator = validator;
}

void ConsoleObject::addProtectedField(const char* fieldName, S32 type, U32 offset,
                                      AbstractClassRep::SetDataNotify setFn, AbstractClassRep::GetDataNotify getFn,
                                      S32 elementCount, EnumTable* table, const char* docs)
{
   AbstractClassRep::Field f;
   // Interning here is what lets findField compare names by pointer.
   f.name = StringTable::insert(fieldName);
   f.docs = internOrNone(docs);
   f.type = type;
   f.offset = offset;
   f.elementCount = elementCount;
   f.table = table;
   f.setFn = setFn;
   f.getFn = getFn;
   appendField(f);
}

void ConsoleObject::addProtectedField(const char* fieldName, S32 type, U32 offset,
                                      AbstractClassRep::SetDataNotify setFn, AbstractClassRep::GetDataNotify getFn,
                                      const char* docs)
{
   addProtectedField(fieldName, type, offset, setFn, getFn, 1, nullptr, docs);
}

void ConsoleObject::addDeprecatedField(const char* fieldName)
{
   AbstractClassRep::Field f;
   f.name = StringTable::insert(fieldName);
   f.type = AbstractClassRep::DeprecatedFieldType;
   appendField(f);
}

void ConsoleObject::addGroup(const char* groupName, const char* docs)
{
   AbstractClassRep::Field f;
   f.name = markerName(groupName, "_begingroup");
   // Keeps the spelling with its spaces, while name holds the marker form. Markers are ordinary
   // entries, so they take up positions in the field list.
   f.groupName = StringTable::insert(groupName);
   f.docs = internOrNone(docs);
   f.type = AbstractClassRep::StartGroupFieldType;
   appendField(f);
}

void ConsoleObject::endGroup(const char* groupName)
{
   AbstractClassRep::Field f;
   f.name = markerName(groupName, "_endgroup");
   f.groupName = StringTable::insert(groupName);
   f.type = AbstractClassRep::EndGroupFieldType;
   appendField(f);
}

bool ConsoleObject::removeField(const char* fieldName)
{
   // Works on the class being initialised only: an inherited field can be dropped once the
   // parent's declarations have run, and the parent's own list keeps it.
   AbstractClassRep::FieldList& list = tempFields();
   for (auto it = list.begin(); it != list.end(); ++it)
      if (dStrcasecmp(it->name, fieldName) == 0)
      {
         list.erase(it);
         return true;
      }
   return false;
}
