#include "console/compiler.h"

#include <algorithm>
#include <unordered_map>

#include "console/ast.h"
#include "console/console.h"
#include "console/scriptSyntax.h"
#include "core/chunkedAllocator.h"
#include "core/stringTable.h"
#include "platform/numberText.h"
#include "platform/platform.h"

namespace Compiler
{
namespace
{
ChunkedAllocator& pool()
{
   static ChunkedAllocator allocator(16376);
   return allocator;
}

/// Texts of tagged entries reserve room for the byte 1 and a decimal id.
constexpr U32 TaggedEntryMinimum = 7;

struct IdentifierTable
{
   std::vector<StringTableEntry> names; ///< word - 1 -> name
   std::vector<U32> lengths;            ///< word - 1 -> length of the name
   NameWordMap words;
};

IdentifierTable& identifiers()
{
   static IdentifierTable table;
   return table;
}
} // namespace

ScriptStringPool globalStrings;
ScriptStringPool functionStrings;
ScriptFloatPool globalFloats;
ScriptFloatPool functionFloats;
ScriptStringPool* currentStrings = &globalStrings;
ScriptFloatPool* currentFloats = &globalFloats;
NameFixupList nameFixups;
StmtNode* statementList = nullptr;
ScriptSyntax* activeSyntax = nullptr;
IdentifierHook identifierHook = fixupIdentifier;

void* compilerAlloc(U32 bytes) { return pool().alloc(bytes); }

char* compilerStrdup(const char* text, U32 length)
{
   char* copy = (char*)compilerAlloc(length + 1);
   dMemcpy(copy, text, length);
   copy[length] = 0;
   return copy;
}

void compilerFreeAll() { pool().freeBlocks(); }

// ---- ScriptStringPool ------------------------------------------------------------

namespace
{
U8 foldByte(U8 c) { return c >= 'A' && c <= 'Z' ? U8(c - 'A' + 'a') : c; }

/// FNV-1a of the text's bytes, capitals folded as dStrcasecmp compares when folded.
U32 textHash(const U8* text, U32 length, bool folded)
{
   U32 hash = 2166136261u;
   for (U32 i = 0; i < length; i++)
      hash = (hash ^ (folded ? foldByte(text[i]) : text[i])) * 16777619u;
   return hash;
}

/// The stored text at stored equals the length bytes of text and ends there.
bool sameStored(const U8* stored, const U8* text, U32 length, bool folded)
{
   if (stored[length] != 0)
      return false;
   if (!folded)
      return dMemcmp(stored, text, length) == 0;
   for (U32 i = 0; i < length; i++)
      if (foldByte(stored[i]) != foldByte(text[i]))
         return false;
   return true;
}
} // namespace

template <typename Same> S32 ScriptStringPool::Index::find(U32 hash, Same same) const
{
   if (slots.empty())
      return -1;
   const U32 mask = U32(slots.size() - 1);
   for (U32 i = hash & mask;; i = (i + 1) & mask)
   {
      const Slot& slot = slots[i];
      if (slot.offsetPlusOne == 0)
         return -1;
      if (slot.hash == hash && same(slot.offsetPlusOne - 1))
         return S32(slot.offsetPlusOne - 1);
   }
}

void ScriptStringPool::Index::insert(U32 hash, U32 offset)
{
   if (2 * (used + 1) > slots.size())
   {
      std::vector<Slot> old = std::move(slots);
      slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
      used = 0;
      for (const Slot& slot : old)
         if (slot.offsetPlusOne)
            insert(slot.hash, slot.offsetPlusOne - 1);
   }
   const U32 mask = U32(slots.size() - 1);
   U32 i = hash & mask;
   while (slots[i].offsetPlusOne)
      i = (i + 1) & mask;
   slots[i] = Slot{offset + 1, hash};
   used++;
}

void ScriptStringPool::Index::clear()
{
   std::fill(slots.begin(), slots.end(), Slot{});
   used = 0;
}

U32 ScriptStringPool::add(const char* text, bool caseSensitive, bool tagged)
{
   const U8* bytes = reinterpret_cast<const U8*>(text);
   const U32 length = U32(dStrlen(text));
   const auto lookup = [&](bool folded, U32 hash) {
      return mIndexes[folded][tagged].find(
         hash, [&](U32 offset) { return sameStored(mBytes.data() + offset, bytes, length, folded); });
   };
   const U32 hash = textHash(bytes, length, !caseSensitive);
   const S32 found = lookup(!caseSensitive, hash);
   if (found >= 0)
      return U32(found);
   // No entry matches (exactly or, for a case-folded lookup, at all): the new
   // one is the first of its exact text, and of its folded text unless an
   // entry spelled otherwise is.
   const U32 foldedHash = caseSensitive ? textHash(bytes, length, true) : hash;
   const bool firstFolded = !caseSensitive || lookup(true, foldedHash) < 0;
   const U32 offset = U32(mBytes.size());
   const U32 reserved = tagged && length + 1 < TaggedEntryMinimum ? TaggedEntryMinimum : length + 1;
   mBytes.insert(mBytes.end(), bytes, bytes + length);
   mBytes.resize(size_t(offset) + reserved, 0);
   mIndexes[false][tagged].insert(caseSensitive ? hash : textHash(bytes, length, false), offset);
   if (firstFolded)
      mIndexes[true][tagged].insert(foldedHash, offset);
   return offset;
}

U32 ScriptStringPool::addName(StringTableEntry name, bool caseSensitive)
{
   NameWordMap& known = mNameOffsets[caseSensitive];
   if (const U32* found = known.find(name))
      return *found;
   const U32 offset = add(name, caseSensitive, false);
   known.insert(name, offset);
   return offset;
}

// ---- NameWordMap ------------------------------------------------------------

U32 NameWordMap::hashOf(StringTableEntry name)
{
   const U64 bits = U64(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull;
   return U32(bits >> 32);
}

const U32* NameWordMap::find(StringTableEntry name) const
{
   if (mSlots.empty())
      return nullptr;
   const U32 mask = U32(mSlots.size() - 1);
   for (U32 i = hashOf(name) & mask;; i = (i + 1) & mask)
   {
      const Slot& slot = mSlots[i];
      if (slot.name == name)
         return &slot.word;
      if (!slot.name)
         return nullptr;
   }
}

void NameWordMap::insert(StringTableEntry name, U32 word)
{
   if (2 * (mUsed + 1) > mSlots.size())
   {
      std::vector<Slot> old = std::move(mSlots);
      mSlots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
      mUsed = 0;
      for (const Slot& slot : old)
         if (slot.name)
            insert(slot.name, slot.word);
   }
   const U32 mask = U32(mSlots.size() - 1);
   U32 i = hashOf(name) & mask;
   while (mSlots[i].name)
      i = (i + 1) & mask;
   mSlots[i] = Slot{name, word};
   mUsed++;
}

void NameWordMap::clear()
{
   std::fill(mSlots.begin(), mSlots.end(), Slot{});
   mUsed = 0;
}

U32 ScriptStringPool::addIntText(S32 value)
{
   char buffer[NumberText::BufferSize];
   NumberText::formatInt(buffer, value);
   return add(buffer, true, false);
}

void ScriptStringPool::reset()
{
   mBytes.clear();
   for (auto& byTagged : mIndexes)
      for (Index& index : byTagged)
         index.clear();
   for (auto& names : mNameOffsets)
      names.clear();
}

// ---- ScriptFloatPool ------------------------------------------------------------

U32 ScriptFloatPool::add(F64 value)
{
   const auto found = mIndexes.find(value);
   if (found != mIndexes.end())
      return found->second;
   entries.push_back(value);
   const U32 index = U32(entries.size() - 1);
   mIndexes.emplace(value, index);
   return index;
}

// ---- NameFixupList ------------------------------------------------------------

U32 NameFixupList::add(StringTableEntry name, U32 ip)
{
   if (const U32* known = mByName.find(name))
   {
      names[*known].indexes.push_back(ip);
      return 0;
   }
   const U32 offset = globalStrings.addName(name, false);
   const auto found = mByOffset.find(offset);
   U32 index;
   if (found != mByOffset.end())
   {
      index = found->second;
      names[index].indexes.push_back(ip);
   }
   else
   {
      index = U32(names.size());
      mByOffset.emplace(offset, index);
      names.push_back(Name{offset, {ip}});
   }
   mByName.insert(name, index);
   return 0;
}

// ---- identifiers ------------------------------------------------------------

U32 fixupIdentifier(StringTableEntry name, U32 ip) { return name ? nameFixups.add(name, ip) : 0; }

U32 directIdentifier(StringTableEntry name, U32 ip) { return identToWord(name); }

U32 identToWord(StringTableEntry name)
{
   if (!name)
      return 0;
   IdentifierTable& table = identifiers();
   if (const U32* found = table.words.find(name))
      return *found;
   table.names.push_back(name);
   table.lengths.push_back(U32(dStrlen(name)));
   const U32 word = U32(table.names.size());
   table.words.insert(name, word);
   gIdentifierNames.names = table.names.data();
   gIdentifierNames.lengths = table.lengths.data();
   gIdentifierNames.count = word;
   return word;
}

IdentifierNames gIdentifierNames;

StringTableEntry wordToIdent(U32 word)
{
   const IdentifierTable& table = identifiers();
   return word > 0 && word <= table.names.size() ? table.names[word - 1] : nullptr;
}

void registerName(StringTableEntry name)
{
   if (name)
      globalStrings.addName(name, true);
}

bool parseUnit(const char* fileName, const char* script)
{
   compilerFreeAll();
   statementList = nullptr;
   syntaxErrorSeen = false;

   ScriptSyntax* syntax = findScriptSyntax(fileName);
   if (!syntax)
   {
      Con::errorf("CodeBlock::compile - no parser available for '%s'!", fileName ? fileName : "");
      return false;
   }
   activeSyntax = syntax;
   syntax->setScanBuffer(script, fileName);
   syntax->restart();
   const S32 result = syntax->parse();
   if (result != ScriptSyntax::ParseAccepted || syntaxErrorSeen)
   {
      // Declarations parsed before the error are dropped with the rest.
      compilerFreeAll();
      statementList = nullptr;
      return false;
   }
   return true;
}

void resetCompilerTables()
{
   currentStrings = &globalStrings;
   currentFloats = &globalFloats;
   globalStrings.reset();
   functionStrings.reset();
   globalFloats.reset();
   functionFloats.reset();
   nameFixups.reset();
}

void enterFunctionTables()
{
   currentStrings = &functionStrings;
   currentFloats = &functionFloats;
}

void leaveFunctionTables()
{
   currentStrings = &globalStrings;
   currentFloats = &globalFloats;
}
} // namespace Compiler
