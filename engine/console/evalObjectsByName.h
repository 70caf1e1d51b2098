// The interpreter's objects by name. Part of compiledEval.cpp, the one file
// that includes it (its names are that file's own).
#pragma once

#include <cstdint>

#include "console/consoleInternal.h"
#include "console/inlining.h"
#include "console/stringStack.h"
#include "sim/simBase.h"

namespace
{
/// The object a short text named when last looked up. Method calls and field
/// accesses name one object again and again; the answer stands while no
/// object enters or leaves the simulation's dictionaries. When the text is
/// "%d" of a number known beside it, the number is kept too (NoNumber
/// otherwise: no 32-bit integer, so no variable's number ever matches it).
struct RecentObject
{
   static constexpr S64 NoNumber = S64(1) << 40;
   ShortText text;
   S64 number = NoNumber;
   SimObject* object = nullptr;
   U32 generation = 0;
} gRecentObject;

SimObject* findAndRememberObject(const char* text, S64 number = RecentObject::NoNumber);

/// Sim::findObject(text), from the recent object when text is its text.
inline SimObject* findObjectNamed(const char* text)
{
   const RecentObject& recent = gRecentObject;
   // Names and ids come from the string stack: they compare as two words there.
   if (text && recent.generation == Sim::getLookupGeneration() &&
       (STR.holds(text, ShortText::MaxSize) ? recent.text.matchesWords(text) : recent.text.matchesBytes(text)))
      return recent.object;
   return text ? findAndRememberObject(text) : nullptr;
}

/// The lookup findObjectNamed could not answer; remembered when the text is
/// short, with number when the text is "%d" of it.
SimObject* findAndRememberObject(const char* text, S64 number)
{
   RecentObject& recent = gRecentObject;
   SimObject* object = Sim::findObject(text);
   // Paths go through groups, whose members come and go unseen by the generation.
   const U32 size = U32(dStrlen(text)) + 1;
   if (size <= ShortText::MaxSize && !dStrchr(text, '/'))
   {
      char padded[ShortText::MaxSize] = {};
      dMemcpy(padded, text, size);
      recent.text.setFromWords(padded, size);
      recent.number = number;
      recent.object = object;
      recent.generation = Sim::getLookupGeneration();
   }
   return object;
}

/// The recent object, when whole is its number (never so for a negative one).
inline bool recentObjectNumbered(S64 whole, SimObject** object)
{
   const RecentObject& recent = gRecentObject;
   if (recent.number != whole || recent.generation != Sim::getLookupGeneration())
      return false;
   *object = recent.object;
   return true;
}

/// Sim::findObject(text) for a text that is "%d" of whole (not negative),
/// from the recent object when whole is its number.
inline SimObject* findObjectNumbered(S32 whole, const char* text)
{
   SimObject* object;
   return recentObjectNumbered(whole, &object) ? object : findAndRememberObject(text, whole);
}

/// Sim::findObject(text) for a text whose parses may be known beside it.
inline SimObject* findObjectKnown(const char* text, const KnownNumber& number)
{
   return number.decimal() && number.asInt >= 0 ? findObjectNumbered(number.asInt, text) : findObjectNamed(text);
}

/// Objects by the interned names code names them by (an identifier, a
/// variable whose text is one): a few names looked up last, each answer
/// standing while no name enters or leaves the simulation's name dictionary.
/// The lookup of an interned name's text is Sim::findObject's, by the
/// name's pointer: an identifier never starts with a digit or holds a "/".
struct NamedObject
{
   StringTableEntry name = nullptr;
   SimObject* object = nullptr;
   U32 generation = 0;
};
constexpr U32 NamedObjectCount = 64;
NamedObject gNamedObjects[NamedObjectCount];

/// namedObject's lookup, remembered in slot.
INTERP_NOINLINE SimObject* findNamedObject(NamedObject& slot, StringTableEntry name)
{
   slot.name = name;
   slot.object = Sim::findObject(name);
   slot.generation = Sim::getNameGeneration();
   return slot.object;
}

/// Sim::findObject(name) of an interned name that is an identifier's text.
INTERP_INLINE SimObject* namedObject(StringTableEntry name)
{
   NamedObject& slot = gNamedObjects[(std::uintptr_t(name) >> 4) % NamedObjectCount];
   if (slot.name == name && slot.generation == Sim::getNameGeneration())
      return slot.object;
   return findNamedObject(slot, name);
}

/// The object that loading the variable's text and naming it as the current
/// object would find, when it is known without the text: an unbound integer
/// variable's text is "%d" of its number (the recent object may know it), a
/// text variable may know the name its text is (Dictionary::Entry::textName).
inline bool rememberedObjectOf(const Dictionary::Entry* var, SimObject** object)
{
   if (!var)
      return false;
   if (const StringTableEntry name = var->namedBy())
   {
      *object = namedObject(name);
      return true;
   }
   // A remembered number is never negative, so a negative integer's text never matches.
   return var->holdsInteger() && recentObjectNumbered(var->intCache, object);
}

/// The object a method call's first argument names (the frame
/// closeArgumentFrame has just closed): its text is written only when the
/// recent object does not answer by the argument's number.
inline SimObject* findMethodObject()
{
   const KnownNumber& number = STR.argumentNumbers()[0];
   SimObject* object;
   if (number.decimal() && recentObjectNumbered(number.asInt, &object))
      return object;
   STR.writeArgumentText(0);
   return findObjectKnown(STR.argumentText(0), number);
}
} // namespace
