// The interpreter's fields. Part of compiledEval.cpp, the one file that
// includes it (its names are that file's own).
#pragma once

#include <memory>

#include "console/evalObjectsByName.h"
#include "console/evalStacks.h"
#include "console/inlining.h"
#include "sim/simBase.h"

namespace
{
/// The dynamic field a field access without index reached last. Method
/// bodies read and write one field of one object again and again; the entry
/// stands while no field entry anywhere goes (an object's deletion takes its
/// entries along), the object's dynamic fields stay modifiable and its
/// class's field list is the one it was.
struct RecentField
{
   SimObject* object = nullptr;
   StringTableEntry name = nullptr;
   SimFieldDictionaryEntry* entry = nullptr;
   U32 removals = 0;
   /// The class's field list (an empty one without class) and its extent when remembered.
   const AbstractClassRep::FieldList* fieldList = nullptr;
   const AbstractClassRep::Field* fieldsBegin = nullptr;
   const AbstractClassRep::Field* fieldsEnd = nullptr;
   /// The number the recent object had when the field was remembered, if
   /// that object was this one (RecentObject::NoNumber otherwise), and the
   /// lookup generation then: while it stays, that id still names the object,
   /// so a variable holding it reaches the field without the recent object.
   S64 objectNumber = RecentObject::NoNumber;
   U32 objectGeneration = 0;
   /// The object's dynamic-field hook does nothing (SimObject::keepsBaseDynamicHook), so stores skip it.
   bool baseHook = false;
} gRecentField;

/// The field list of a field lookup without class.
const AbstractClassRep::FieldList gNoFields;

/// The lookup dynamicFieldEntry could not answer; remembered when there is an entry.
SimFieldDictionaryEntry* findAndRememberField(SimObject* object, StringTableEntry name)
{
   SimFieldDictionaryEntry* entry = object->findDynamicEntry(name);
   if (!entry)
      return nullptr;
   RecentField& recent = gRecentField;
   recent.object = object;
   recent.name = name;
   recent.entry = entry;
   recent.removals = SimFieldDictionary::getRemovals();
   const AbstractClassRep* rep = object->getClassRep();
   recent.fieldList = rep ? &rep->getFieldList() : &gNoFields;
   recent.fieldsBegin = std::to_address(recent.fieldList->begin());
   recent.fieldsEnd = std::to_address(recent.fieldList->end());
   const RecentObject& found = gRecentObject;
   recent.objectGeneration = Sim::getLookupGeneration();
   recent.objectNumber = found.object == object && found.generation == recent.objectGeneration
                            ? found.number
                            : RecentObject::NoNumber;
   recent.baseHook = object->keepsBaseDynamicHook();
   return entry;
}

/// Whether the recent field, of the recent field's object, is still the dynamic field of its name.
INTERP_INLINE bool recentFieldStands(const RecentField& recent)
{
   return recent.removals == SimFieldDictionary::getRemovals() && recent.object->isModDynamicFields() &&
          std::to_address(recent.fieldList->begin()) == recent.fieldsBegin &&
          std::to_address(recent.fieldList->end()) == recent.fieldsEnd;
}

/// SimObject::findDynamicEntry(name), from the recent field when it is that field.
inline SimFieldDictionaryEntry* dynamicFieldEntry(SimObject* object, StringTableEntry name)
{
   const RecentField& recent = gRecentField;
   if (object == recent.object && name == recent.name && recentFieldStands(recent))
      return recent.entry;
   return findAndRememberField(object, name);
}

/// The recent field, when it is the field name of the object that loading
/// the variable's text and naming it as the current object would find (an
/// unbound integer variable's text is "%d" of its number): that object and
/// its entry in one check, without the recent object.
INTERP_INLINE bool rememberedFieldOf(const Dictionary::Entry* var, StringTableEntry name, SimObject** object,
                                     SimFieldDictionaryEntry** entry)
{
   const RecentField& recent = gRecentField;
   // A remembered number is never negative, so a negative integer's never matches.
   if (!var || !var->holdsInteger() || var->intCache != recent.objectNumber ||
       recent.objectGeneration != Sim::getLookupGeneration() || name != recent.name || !recentFieldStands(recent))
      return false;
   *object = recent.object;
   *entry = recent.entry;
   return true;
}

/// The entry of field of object when that is a dynamic field reached without
/// index; none otherwise (the field then goes by name). Runs no native code.
inline SimFieldDictionaryEntry* dynamicField(SimObject* object, StringTableEntry field)
{
   if (!object || gCurFieldIndex[0])
      return nullptr;
   return dynamicFieldEntry(object, field);
}

/// Parses the entry's value and keeps the parses beside it.
void learnFieldNumber(SimFieldDictionaryEntry* entry)
{
   F64 asFloat;
   S64 asLong;
   STR.parseNumber(entry->getValue(), &asFloat, &asLong);
   entry->numberFloat = F32(asFloat);
   entry->numberInt = S32(asLong);
   entry->numberKnown = true;
}

/// The entry's value parsed as OP_LOAD_FIELD_INT / OP_LOAD_FIELD_FLOAT parse a
/// field's text, from its parses kept beside it.
inline S64 fieldInt(SimFieldDictionaryEntry* entry)
{
   if (!entry->numberKnown)
      learnFieldNumber(entry);
   return S64(U32(entry->numberInt));
}
inline F64 fieldFloat(SimFieldDictionaryEntry* entry)
{
   if (!entry->numberKnown)
      learnFieldNumber(entry);
   return F64(entry->numberFloat);
}

/// Whether a store into the recent field (of its object) runs the object's
/// dynamic-field hook. Every store below goes to an entry that
/// dynamicFieldEntry or rememberedFieldOf gave, which is the recent field.
inline bool recentFieldHooked() { return !gRecentField.baseHook; }

/// Stores value (the current string, not empty) in the recent field's
/// entry of object, with its parses when known.
void storeInEntry(SimObject* object, SimFieldDictionaryEntry* entry, const char* value, const KnownNumber& number)
{
   // The current string's length is never more than its text's, so a
   // terminator there means it is exact.
   const U32 length = value[STR.len] == 0 ? STR.len : U32(dStrlen(value));
   if (!number.known() || number.length != length)
      return object->setDynamicEntry(entry, value, length, false, 0.0f, 0, recentFieldHooked());
   const F32 asFloat = number.decimal() ? F32(number.asInt) : number.asFloat;
   object->setDynamicEntry(entry, value, length, true, asFloat, number.asInt, recentFieldHooked());
}

/// Stores the current string in the current field of object (not none),
/// with its parses when known; may run native setters. known: the field's
/// entry when already found (a dynamic field reached without index, and the
/// current string not empty), or none.
void storeField(SimObject* object, StringTableEntry field, const KnownNumber& number,
                SimFieldDictionaryEntry* known = nullptr)
{
   const char* value = STR.getStringValue();
   if (known)
      return storeInEntry(object, known, value, number);
   if (gCurFieldIndex[0])
      return object->setDataField(field, gCurFieldIndex, value);
   // An empty text removes a dynamic field: that goes by name.
   if (value[0])
      if (SimFieldDictionaryEntry* entry = dynamicFieldEntry(object, field))
         return storeInEntry(object, entry, value, number);
   object->setDataField(field, nullptr, value);
}

/// storeField of "%d" of value without the current string, for a dynamic
/// field reached without index (known: its entry when already found);
/// false (nothing done) for any other field.
INTERP_INLINE bool storeFieldDecimal(SimObject* object, StringTableEntry field, S32 value,
                                     SimFieldDictionaryEntry* known)
{
   SimFieldDictionaryEntry* entry = known ? known : gCurFieldIndex[0] ? nullptr : dynamicFieldEntry(object, field);
   if (!entry)
      return false;
   object->setDynamicEntryDecimal(entry, value, recentFieldHooked());
   return true;
}
} // namespace
