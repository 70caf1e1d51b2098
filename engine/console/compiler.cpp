#include "console/compiler.h"

#include <unordered_map>

#include "console/ast.h"
#include "console/console.h"
#include "console/scriptSyntax.h"
#include "core/chunkedAllocator.h"
#include "core/stringTable.h"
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

U32 ScriptStringPool::add(const char* text, bool caseSensitive, bool tagged)
{
   for (const Entry& entry : entries)
   {
      if (entry.isTagged != tagged)
         continue;
      const bool same = caseSensitive ? dStrcmp(entry.text.c_str(), text) == 0
                                      : dStrcasecmp(entry.text.c_str(), text) == 0;
      if (same)
         return entry.offset;
   }
   Entry entry;
   entry.text = text;
   entry.offset = totalLength;
   entry.length = U32(entry.text.size()) + 1;
   if (tagged && entry.length < TaggedEntryMinimum)
      entry.length = TaggedEntryMinimum;
   entry.isTagged = tagged;
   totalLength += entry.length;
   entries.push_back(std::move(entry));
   return entries.back().offset;
}

U32 ScriptStringPool::addIntText(S32 value)
{
   char buffer[256];
   dSprintf(buffer, sizeof(buffer), "%d", value);
   return add(buffer, true, false);
}

U32 ScriptStringPool::addFloatText(F64 value)
{
   char buffer[256];
   dSprintf(buffer, sizeof(buffer), "%g", value);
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
}

// ---- ScriptFloatPool ------------------------------------------------------------

U32 ScriptFloatPool::add(F64 value)
{
   for (U32 i = 0; i < entries.size(); i++)
      if (entries[i] == value)
         return i;
   entries.push_back(value);
   return U32(entries.size() - 1);
}

// ---- NameFixupList ------------------------------------------------------------

U32 NameFixupList::add(StringTableEntry name, U32 ip)
{
   const U32 offset = globalStrings.add(name, false, false);
   for (Name& entry : names)
      if (entry.offset == offset)
      {
         entry.indexes.push_back(ip);
         return 0;
      }
   names.insert(names.begin(), Name{offset, {ip}});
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
   const U32 word = U32(table.names.size());
   table.words.emplace(name, word);
   return word;
}

StringTableEntry wordToIdent(U32 word)
{
   const IdentifierTable& table = identifiers();
   return word > 0 && word <= table.names.size() ? table.names[word - 1] : nullptr;
}

void registerName(StringTableEntry name)
{
   if (name)
      globalStrings.add(name, true, false);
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
