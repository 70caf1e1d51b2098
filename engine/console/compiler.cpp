#include "console/compiler.h"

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
   std::unordered_map<StringTableEntry, U32> words;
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
U32 lineEntryCount = 0;
U32* lineTable = nullptr;
U32 lineTableCapacity = 0;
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

/// Text with ASCII capitals folded, as dStrcasecmp compares, in a buffer
/// kept between calls (no allocation once it is grown): valid until the next call.
static std::string_view foldCaseForLookup(const char* text)
{
   static std::string folded;
   folded.assign(text);
   for (char& c : folded)
      if (c >= 'A' && c <= 'Z')
         c = char(c - 'A' + 'a');
   return folded;
}

/// foldCase as a text of its own, for a key that is kept.
static std::string foldCase(const char* text) { return std::string(foldCaseForLookup(text)); }

U32 ScriptStringPool::add(const char* text, bool caseSensitive, bool tagged)
{
   auto& index = caseSensitive ? mExact[tagged] : mFolded[tagged];
   const auto found = index.find(caseSensitive ? std::string_view(text) : foldCaseForLookup(text));
   if (found != index.end())
      return found->second;
   Entry entry;
   entry.text = text;
   entry.offset = totalLength;
   entry.length = U32(entry.text.size()) + 1;
   if (tagged && entry.length < TaggedEntryMinimum)
      entry.length = TaggedEntryMinimum;
   entry.isTagged = tagged;
   totalLength += entry.length;
   mExact[tagged].emplace(entry.text, entry.offset);
   mFolded[tagged].emplace(foldCase(text), entry.offset);
   entries.push_back(std::move(entry));
   return entries.back().offset;
}

U32 ScriptStringPool::addName(StringTableEntry name, bool caseSensitive)
{
   auto& known = mNameOffsets[caseSensitive];
   const auto found = known.find(name);
   if (found != known.end())
      return found->second;
   const U32 offset = add(name, caseSensitive, false);
   known.emplace(name, offset);
   return offset;
}

U32 ScriptStringPool::addIntText(S32 value)
{
   char buffer[NumberText::BufferSize];
   NumberText::formatInt(buffer, value);
   return add(buffer, true, false);
}

U32 ScriptStringPool::addFloatText(F64 value)
{
   char buffer[NumberText::BufferSize];
   NumberText::formatFloat(buffer, value);
   return add(buffer, true, false);
}

std::vector<U8> ScriptStringPool::build() const
{
   std::vector<U8> bytes(totalLength, 0);
   for (const Entry& entry : entries)
      dMemcpy(bytes.data() + entry.offset, entry.text.c_str(), entry.text.size() + 1);
   return bytes;
}

void ScriptStringPool::reset()
{
   totalLength = 0;
   entries.clear();
   for (int tagged = 0; tagged < 2; tagged++)
   {
      mExact[tagged].clear();
      mFolded[tagged].clear();
      mNameOffsets[tagged].clear();
   }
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
   if (const auto known = mByName.find(name); known != mByName.end())
   {
      names[known->second].indexes.push_back(ip);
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
   mByName.emplace(name, index);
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
   auto found = table.words.find(name);
   if (found != table.words.end())
      return found->second;
   table.names.push_back(name);
   table.lengths.push_back(U32(dStrlen(name)));
   const U32 word = U32(table.names.size());
   table.words.emplace(name, word);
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

void recordLineEntry(const StmtNode* node, U32 ip)
{
   const U32 entry = lineEntryCount++;
   if (lineTable && entry < lineTableCapacity)
   {
      lineTable[entry * 2] = U32(node->lineNumber);
      lineTable[entry * 2 + 1] = ip;
   }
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
