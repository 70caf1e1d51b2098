// The interpreter's resolved call entries in code words. Part of
// compiledEval.cpp, the one file that includes it (its names are that file's
// own).
#pragma once

#include <unordered_map>
#include <vector>

#include "console/consoleInternal.h"

namespace
{
/// Namespace entries never move or go away, so a call site can hold one as a
/// small number (index + 1) in its namespace operand.
struct EntryWords
{
   std::vector<Namespace::Entry*> entries;
   std::unordered_map<Namespace::Entry*, U32> words;
};

EntryWords& entryWords()
{
   static EntryWords table;
   return table;
}

/// The table's entries as a plain array, read on every call.
Namespace::Entry* const* gWordEntries = nullptr;
U32 gWordEntryCount = 0;

U32 entryToWord(Namespace::Entry* entry)
{
   EntryWords& table = entryWords();
   auto found = table.words.find(entry);
   if (found != table.words.end())
      return found->second;
   table.entries.push_back(entry);
   gWordEntries = table.entries.data();
   gWordEntryCount = U32(table.entries.size());
   const U32 word = gWordEntryCount;
   table.words.emplace(entry, word);
   return word;
}

inline Namespace::Entry* wordToEntry(U32 word)
{
   // Word 0 wraps to an index past every entry.
   const U32 index = word - 1;
   return index < gWordEntryCount ? gWordEntries[index] : nullptr;
}
} // namespace
