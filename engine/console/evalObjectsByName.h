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
/// An object a short text named when looked up. Method calls and field
/// accesses name a few objects again and again; an answer stands while no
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
};

/// The objects looked up last, the oldest replaced first; the one found or
/// made last is looked at first.
struct RecentObjects
{
   static constexpr U32 Count = 4;
   RecentObject objects[Count];
   U32 last = 0;
   U32 oldest = 0;
} gRecentObjects;

SimObject* findAndRememberObject(const char* text, S64 number = RecentObject::NoNumber);

/// Whether recent stands for text (whose first 16 bytes may be read when words).
INTERP_INLINE bool recentObjectIs(const RecentObject& recent, const char* text, bool words)
{
   return recent.generation == Sim::getLookupGeneration() &&
          (words ? recent.text.matchesWords(text) : recent.text.matchesBytes(text));
}

/// Sim::findObject(text), from a recent object when text is its text.
inline SimObject* findObjectNamed(const char* text)
{
   if (!text)
      return nullptr;
   RecentObjects& recent = gRecentObjects;
   // Names and ids come from the string stack: they compare as two words there.
   const bool words = STR.holds(text, ShortText::MaxSize);
   if (recentObjectIs(recent.objects[recent.last], text, words))
      return recent.objects[recent.last].object;
   for (U32 i = 0; i < RecentObjects::Count; i++)
      if (recentObjectIs(recent.objects[i], text, words))
      {
         recent.last = i;
         return recent.objects[i].object;
      }
   return findAndRememberObject(text);
}

/// The lookup findObjectNamed could not answer; remembered when the text is
/// short, with number when the text is "%d" of it.
SimObject* findAndRememberObject(const char* text, S64 number)
{
   SimObject* object = Sim::findObject(text);
   // Paths go through groups, whose members come and go unseen by the generation.
   const U32 size = U32(dStrlen(text)) + 1;
   if (size <= ShortText::MaxSize && !dStrchr(text, '/'))
   {
      RecentObjects& recents = gRecentObjects;
      RecentObject& recent = recents.objects[recents.oldest];
      recents.last = recents.oldest;
      recents.oldest = (recents.oldest + 1) % RecentObjects::Count;
      char padded[ShortText::MaxSize] = {};
      dMemcpy(padded, text, size);
      recent.text.setFromWords(padded, size);
      recent.number = number;
      recent.object = object;
      recent.generation = Sim::getLookupGeneration();
   }
   return object;
}

/// A recent object, when whole is its number (never so for a negative one).
inline bool recentObjectNumbered(S64 whole, SimObject** object)
{
   RecentObjects& recents = gRecentObjects;
   const RecentObject* recent = &recents.objects[recents.last];
   if (recent->number != whole || recent->generation != Sim::getLookupGeneration())
   {
      recent = nullptr;
      for (U32 i = 0; i < RecentObjects::Count && !recent; i++)
         if (recents.objects[i].number == whole && recents.objects[i].generation == Sim::getLookupGeneration())
         {
            recents.last = i;
            recent = &recents.objects[i];
         }
      if (!recent)
         return false;
   }
   *object = recent->object;
   return true;
}

/// The number of a recent object that is object, or NoNumber.
inline S64 recentNumberOf(const SimObject* object)
{
   for (const RecentObject& recent : gRecentObjects.objects)
      if (recent.object == object && recent.generation == Sim::getLookupGeneration() &&
          recent.number != RecentObject::NoNumber)
         return recent.number;
   return RecentObject::NoNumber;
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
/// The lookup is Sim::findObject's of the name's text; an id's digits and a
/// path, which the name dictionary does not decide, are never remembered.
struct NamedObject
{
   StringTableEntry name = nullptr;
   SimObject* object = nullptr;
   U32 generation = 0;
};
constexpr U32 NamedObjectCount = 64;
NamedObject gNamedObjects[NamedObjectCount];

/// namedObject's lookup, remembered in slot when the name dictionary alone
/// decides it (a compiled file may name anything: an id's digits, a path).
INTERP_NOINLINE SimObject* findNamedObject(NamedObject& slot, StringTableEntry name)
{
   SimObject* const object = Sim::findObject(name);
   if (!name || !name[0] || dIsdigit(name[0]) || dStrchr(name, '/'))
      return object;
   slot.name = name;
   slot.object = object;
   slot.generation = Sim::getNameGeneration();
   return object;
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
   if (number.kind == KnownNumber::Named)
      return namedObject(ident(STR.argumentWord(0)));
   STR.writeArgumentText(0);
   return findObjectKnown(STR.argumentText(0), number);
}
} // namespace
