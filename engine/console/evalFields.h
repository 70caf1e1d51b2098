// The interpreter's fields. Part of compiledEval.cpp, the one file that
// includes it (its names are that file's own).
#pragma once

#include <cstdint>
#include <memory>

#include "console/evalObjectsByName.h"
#include "console/evalStacks.h"
#include "console/inlining.h"
#include "sim/simBase.h"

namespace
{
/// A dynamic field a field access without index reached. Method bodies
/// read and write a few fields of one object again and again; the entry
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
   /// The number a recent object had when the field was remembered, if
   /// that object was this one (RecentObject::NoNumber otherwise), and the
   /// lookup generation then: while it stays, that id still names the object,
   /// so a variable holding it reaches the field without the recent object.
   S64 objectNumber = RecentObject::NoNumber;
   U32 objectGeneration = 0;
   /// The object's dynamic-field hook does nothing (SimObject::keepsBaseDynamicHook), so stores skip it.
   bool baseHook = false;
};

/// The fields reached lately, one place per (object, name) by a hash of
/// the two: enough for the fields a loop's methods touch.
struct RecentFields
{
   static constexpr U32 Count = 32;
   RecentField fields[Count];
   /// The one a lookup found or made last, looked at first.
   RecentField* found = fields;

   RecentField& placeOf(const SimObject* object, StringTableEntry name)
   {
      const U64 mixed = (U64(std::uintptr_t(object)) >> 4) * 0x9E3779B97F4A7C15ull ^ (U64(std::uintptr_t(name)) >> 3);
      return fields[(mixed * 0x9E3779B97F4A7C15ull) >> 59];
   }
} gRecentFields;
static_assert(RecentFields::Count == 32, "placeOf takes the top 5 bits of its hash");

/// The field list of a field lookup without class.
const AbstractClassRep::FieldList gNoFields;

/// The lookup dynamicFieldEntry could not answer; remembered when there is an entry.
SimFieldDictionaryEntry* findAndRememberField(SimObject* object, StringTableEntry name)
{
   SimFieldDictionaryEntry* entry = object->findDynamicEntry(name);
   if (!entry)
      return nullptr;
   RecentField& recent = gRecentFields.placeOf(object, name);
   gRecentFields.found = &recent;
   recent.object = object;
   recent.name = name;
   recent.entry = entry;
   recent.removals = SimFieldDictionary::getRemovals();
   const AbstractClassRep* rep = object->getClassRep();
   recent.fieldList = rep ? &rep->getFieldList() : &gNoFields;
   recent.fieldsBegin = std::to_address(recent.fieldList->begin());
   recent.fieldsEnd = std::to_address(recent.fieldList->end());
   recent.objectGeneration = Sim::getLookupGeneration();
   recent.objectNumber = recentNumberOf(object);
   recent.baseHook = object->keepsBaseDynamicHook();
   return entry;
}

/// Whether a recent field, of its object, is still the dynamic field of its name.
INTERP_INLINE bool recentFieldStands(const RecentField& recent)
{
   return recent.removals == SimFieldDictionary::getRemovals() && recent.object->isModDynamicFields() &&
          std::to_address(recent.fieldList->begin()) == recent.fieldsBegin &&
          std::to_address(recent.fieldList->end()) == recent.fieldsEnd;
}

/// SimObject::findDynamicEntry(name), from the recent fields when it is one of them.
inline SimFieldDictionaryEntry* dynamicFieldEntry(SimObject* object, StringTableEntry name)
{
   const RecentField& last = *gRecentFields.found;
   if (object == last.object && name == last.name && recentFieldStands(last))
      return last.entry;
   RecentField& recent = gRecentFields.placeOf(object, name);
   if (object == recent.object && name == recent.name && recentFieldStands(recent))
   {
      gRecentFields.found = &recent;
      return recent.entry;
   }
   return findAndRememberField(object, name);
}

/// Whether the recent field is the field name of the object the variable's integer numbers.
INTERP_INLINE bool fieldOfNumber(const RecentField& recent, const Dictionary::Entry* var, StringTableEntry name)
{
   // A remembered number is never negative, so a negative integer's never matches.
   return var->intCache == recent.objectNumber && name == recent.name &&
          recent.objectGeneration == Sim::getLookupGeneration() && recentFieldStands(recent);
}

/// A recent field, when it is the field name of the object that loading
/// the variable's text and naming it as the current object would find (an
/// unbound integer variable's text is "%d" of its number, a text variable's
/// may be a name): that object and its entry in one check.
INTERP_INLINE bool rememberedFieldOf(const Dictionary::Entry* var, StringTableEntry name, SimObject** object,
                                     SimFieldDictionaryEntry** entry)
{
   if (!var)
      return false;
   // A text that is a name: its object by the name, then the field's place.
   if (const StringTableEntry objectName = var->namedBy())
   {
      SimObject* const named = namedObject(objectName);
      RecentField& recent = gRecentFields.placeOf(named, name);
      if (!named || recent.object != named || recent.name != name || !recentFieldStands(recent))
         return false;
      gRecentFields.found = &recent;
      *object = named;
      *entry = recent.entry;
      return true;
   }
   if (!var->holdsInteger())
      return false;
   RecentField* recent = gRecentFields.found;
   if (!fieldOfNumber(*recent, var, name))
   {
      // The object the number names, if a recent object knows it, and then its field's place.
      SimObject* numbered;
      if (!recentObjectNumbered(var->intCache, &numbered) || !numbered)
         return false;
      recent = &gRecentFields.placeOf(numbered, name);
      if (recent->object != numbered || !fieldOfNumber(*recent, var, name))
         return false;
      gRecentFields.found = recent;
   }
   *object = recent->object;
   *entry = recent->entry;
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

/// The known number of the entry's text returned as a script function's result.
inline KnownNumber fieldResult(SimFieldDictionaryEntry* entry)
{
   if (!entry->numberKnown)
      learnFieldNumber(entry);
   return {entry->numberFloat, entry->numberInt, 0, KnownNumber::Parsed};
}

/// The known number of the entry's text, still unwritten, returned without it.
inline KnownNumber pendingFieldResult(const SimFieldDictionaryEntry* entry)
{
   return {entry->numberFloat, entry->numberInt, 0,
           entry->pendingFloat ? KnownNumber::FloatText : KnownNumber::Decimal};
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

/// Whether a store into the recent field the last lookup found (of its
/// object) runs the object's dynamic-field hook. Every store below goes to
/// the entry that dynamicFieldEntry or rememberedFieldOf gave just before.
inline bool fieldHooked() { return !gRecentFields.found->baseHook; }

/// Stores value (the current string, not empty) in the recent field's
/// entry of object, with its parses when known.
void storeInEntry(SimObject* object, SimFieldDictionaryEntry* entry, const char* value, const KnownNumber& number)
{
   // The current string's length is never more than its text's, so a
   // terminator there means it is exact.
   const U32 length = value[STR.len] == 0 ? STR.len : U32(dStrlen(value));
   if (!number.known() || number.length != length)
      return object->setDynamicEntry(entry, value, length, false, 0.0f, 0, fieldHooked());
   const F32 asFloat = number.decimal() ? F32(number.asInt) : number.asFloat;
   object->setDynamicEntry(entry, value, length, true, asFloat, number.asInt, fieldHooked());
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
   object->setDynamicEntryDecimal(entry, value, fieldHooked());
   return true;
}

/// The same for "%g" of a number whose text's parses are asFloat and asInt
/// (NumberText::shortFloatParses).
INTERP_INLINE bool storeFieldFloatText(SimObject* object, StringTableEntry field, F32 asFloat, S32 asInt,
                                       SimFieldDictionaryEntry* known)
{
   SimFieldDictionaryEntry* entry = known ? known : gCurFieldIndex[0] ? nullptr : dynamicFieldEntry(object, field);
   if (!entry)
      return false;
   object->setDynamicEntryFloatText(entry, asFloat, asInt, fieldHooked());
   return true;
}
} // namespace
