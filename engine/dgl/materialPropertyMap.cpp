/*
 * Turns property strings from scripts into one record per material name and finds those records
 * again by name. addMapping picks or creates the record, then applyProperty matches each string
 * against the known prefixes and stores its values. Names are interned, so a lookup compares
 * pointers while walking the vector. Entry pointers handed out point into that vector, and adding
 * a new material may move it and leave them dangling.
 */
#include "dgl/materialPropertyMap.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/platform.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(MaterialPropertyMap);

namespace
{
std::string_view skipBlanks(std::string_view text)
{
   while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
      text.remove_prefix(1);
   return text;
}

/// The text after a prefix (letter case ignored) with its blanks skipped, or false.
bool afterPrefix(const char* property, const char* prefix, std::string_view& rest)
{
   // Only the prefix is compared, so "Detail:  rock" matches "detail:" and leaves "rock".
   const size_t length = dStrlen(prefix);
   if (dStrncasecmp(property, prefix, length) != 0)
      return false;
   rest = skipBlanks(std::string_view(property).substr(length));
   return true;
}

/// The next space-separated word (runs of spaces count as one), cut to the
/// longest word; "" when none is left.
std::string nextWord(std::string_view& text)
{
   while (!text.empty() && text.front() == ' ')
      text.remove_prefix(1);
   // Without a further space the word runs to the end of the text. The whole word is removed even
   // when the returned copy is cut, so its tail is not read as the next word.
   const size_t end = std::min(text.find(' '), text.size());
   std::string word(text.substr(0, std::min<size_t>(end, MaterialPropertyMap::MaxWordLength)));
   text.remove_prefix(end);
   return word;
}

StringTableEntry internWord(const std::string& word) { return StringTable::insert(word.c_str()); }
} // namespace

void MaterialPropertyMap::applyProperty(MapEntry& entry, const char* property)
{
   // A detail name takes all the remaining text, spaces included, unlike the environment name,
   // which ends at the first space.
   std::string_view rest;
   if (afterPrefix(property, "detail:", rest))
      entry.detailMapName = internWord(std::string(rest.substr(0, MaxWordLength)));
   else if (afterPrefix(property, "environment:", rest))
   {
      // The word up to the first space, then the strength after that space.
      const size_t space = std::min(rest.find(' '), rest.size());
      // "sky 0.5" stores "sky" and leaves " 0.5", giving the factor 0.5; "sky" alone sets the
      // factor to 0.
      entry.environmentMapName = internWord(std::string(rest.substr(0, std::min<size_t>(space, MaxWordLength))));
      rest.remove_prefix(space);
      entry.environmentMapFactor = rest.empty() ? 0 : dAtof(nextWord(rest).c_str());
   }
   else if (afterPrefix(property, "color:", rest))
   {
      F32 words[5];
      for (F32& value : words)
         value = dAtof(nextWord(rest).c_str());
      // The two colours share red, green and blue and differ in alpha: "1 0.5 0 0.3 0.8" gives
      // colorA alpha 0.3 and colorB alpha 0.8.
      entry.colorA = {words[0], words[1], words[2], words[3]};
      entry.colorB = {words[0], words[1], words[2], words[4]};
   }
   else if (afterPrefix(property, "sound:", rest))
   {
      const size_t space = std::min(rest.find(' '), rest.size());
      entry.sound = dAtoi(std::string(rest.substr(0, std::min<size_t>(space, MaxWordLength))).c_str());
   }
   else if (*property)
      Con::warnf("Warning, misunderstood material parameter: %s in materialEntry %s", property, entry.name);
}

bool MaterialPropertyMap::addMapping(S32 count, const char** strings)
{
   if (count < 1 || !strings || !strings[0])
      return false;
   // Interning before the search gives the entry the same pointer that later lookups compare with.
   const StringTableEntry name = StringTable::insert(strings[0]);
   MapEntry* entry = findMapping(name);
   if (entry)
      Con::warnf("Warning, overwriting material properties for: %s", name);
   else
   {
      mapEntries.push_back(MapEntry());
      entry = &mapEntries.back();
   }
   // The name is set before any property is applied because applyProperty prints it in its
   // warning. Properties run in order, so the last of two equal kinds wins.
   entry->name = name;
   entry->detailMapName = nullptr;
   entry->environmentMapName = nullptr;
   for (S32 i = 1; i < count; i++)
      if (strings[i])
         applyProperty(*entry, strings[i]);
   return true;
}

S32 MaterialPropertyMap::getIndexFromName(const char* name) const
{
   // Names are interned without regard to case: equal names share one pointer.
   const StringTableEntry interned = name ? StringTable::lookup(name) : nullptr;
   // A name missing from the string table cannot belong to an entry, so the walk is skipped.
   if (!interned)
      return -1;
   for (size_t i = 0; i < mapEntries.size(); i++)
      if (mapEntries[i].name == interned)
         return S32(i);
   return -1;
}

MaterialPropertyMap::MapEntry* MaterialPropertyMap::getMapEntryFromIndex(S32 index)
{
   return index >= 0 && size_t(index) < mapEntries.size() ? &mapEntries[size_t(index)] : nullptr;
}

MaterialPropertyMap::MapEntry* MaterialPropertyMap::findMapping(const char* name)
{
   // An unknown name passes on as -1, which getMapEntryFromIndex answers with null.
   return getMapEntryFromIndex(getIndexFromName(name));
}

const MaterialPropertyMap::MapEntry* MaterialPropertyMap::getMapEntry(const char* name) const
{
   const S32 index = getIndexFromName(name);
   return index >= 0 ? &mapEntries[size_t(index)] : nullptr;
}

ConsoleFunction(addMaterialMapping, bool, 2, 99, "")
{
   MaterialPropertyMap* map;
   if (!Sim::findObject("MaterialPropertyMap", map))
   {
      Con::errorf("Error, cannot find the global material map object");
      return false;
   }
   // Skipping argv[0] makes the material's name strings[0], followed by its properties.
   map->addMapping(argc - 1, argv + 1);
   return true;
}
