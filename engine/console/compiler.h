// The script compiler's working storage: the memory pool for tree nodes and
// token texts, the constant tables, the identifier fix-ups and the line-entry
// counter shared by the parser, the code generator and the compile driver.
//
// Concepts:
// - One compile runs at a time, on the main thread. Every compile starts with
//   compilerFreeAll and resetCompilerTables; nothing survives between them.
// - Constants go to the "current" pools: the function pools while code
//   generation is inside a function body, the global pools elsewhere.
//   Equal texts share an entry; tagged and untagged entries are kept apart,
//   and a tagged entry reserves at least 7 bytes (room for the byte 1 and a
//   decimal id the interpreter writes over it).
// - A name operand goes into the code through identifierHook: for a ".dso"
//   file it records a fix-up and writes 0; for compile-and-run it writes the
//   name's identifier word (identToWord), which the interpreter turns back
//   into the interned text with wordToIdent.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/types.h"
#include "core/stringTable.h"

struct ScriptSyntax;
struct StmtNode;

namespace Compiler
{
// ---- memory pool ------------------------------------------------------------
/// Memory from the compiler's pool, never freed singly.
void* compilerAlloc(U32 bytes);
/// Copies text (and its terminator) into the pool.
char* compilerStrdup(const char* text, U32 length);
/// Releases every node, token text and pool copy at once.
void compilerFreeAll();

// ---- constant tables ----------------------------------------------------------
/// A map from interned names (by pointer) to words, open-addressed: a
/// lookup hashes the pointer and allocates nothing; an addition grows the
/// slots now and then.
class NameWordMap
{
public:
   /// The word of name, or null when it has none.
   const U32* find(StringTableEntry name) const;
   /// Gives name (not there yet) its word.
   void insert(StringTableEntry name, U32 word);
   void clear();

private:
   struct Slot
   {
      StringTableEntry name = nullptr; ///< null: free
      U32 word = 0;
   };
   static U32 hashOf(StringTableEntry name);
   std::vector<Slot> mSlots; ///< a power of two of them, or none
   U32 mUsed = 0;
};

struct ScriptStringPool
{
   /// Offset of the first entry equal to text (exactly when caseSensitive, else
   /// ignoring case) among entries of the same taggedness; appends when none.
   U32 add(const char* text, bool caseSensitive = true, bool tagged = false);
   /// add of the "%d" text of value (case-sensitive, untagged).
   U32 addIntText(S32 value);
   /// add of an interned name (untagged); a name met before is found by its
   /// pointer instead of its text.
   U32 addName(StringTableEntry name, bool caseSensitive);
   /// The table's bytes, every text at its offset (padding zeroed).
   std::vector<U8> build() const { return mBytes; }
   /// Bytes the table has.
   U32 size() const { return U32(mBytes.size()); }
   void reset();

private:
   /// The first entry of each text, by its hash (exact or with case folded),
   /// open-addressed over the table's own bytes: a lookup or an addition
   /// allocates nothing once the slots are grown.
   struct Index
   {
      struct Slot
      {
         U32 offsetPlusOne = 0; ///< 0: free
         U32 hash = 0;
      };
      std::vector<Slot> slots; ///< a power of two of them, or none
      U32 used = 0;

      /// The offset of the entry at hash whose text matches, or -1.
      template <typename Same> S32 find(U32 hash, Same same) const;
      void insert(U32 hash, U32 offset);
      void clear();
   };

   std::vector<U8> mBytes;
   /// By [case folded][tagged].
   Index mIndexes[2][2];
   /// addName's answers, by case sensitivity: an entry's offset never changes.
   NameWordMap mNameOffsets[2];
};

struct ScriptFloatPool
{
   std::vector<F64> entries;

   /// Index of the first entry equal to value, appending when none.
   U32 add(F64 value);
   U32 count() const { return U32(entries.size()); }
   void reset()
   {
      entries.clear();
      mIndexes.clear();
   }

private:
   std::unordered_map<F64, U32> mIndexes; ///< first index of each value (0.0 and -0.0 are equal)
};

/// Identifiers written into code, with the code indexes that hold them.
struct NameFixupList
{
   struct Name
   {
      U32 offset;              ///< the text's offset in the global string table
      std::vector<U32> indexes; ///< code words that receive the name
   };
   std::vector<Name> names; ///< oldest first (the file lists them newest first)

   /// Records that code[ip] holds name; returns the word to write (0).
   U32 add(StringTableEntry name, U32 ip);
   void reset()
   {
      names.clear();
      mByOffset.clear();
      mByName.clear();
   }

private:
   std::unordered_map<U32, U32> mByOffset; ///< offset -> index in names
   NameWordMap mByName; ///< the same, by interned name
};

// ---- working storage ------------------------------------------------------------
extern ScriptStringPool globalStrings;
extern ScriptStringPool functionStrings;
extern ScriptFloatPool globalFloats;
extern ScriptFloatPool functionFloats;
extern ScriptStringPool* currentStrings;
extern ScriptFloatPool* currentFloats;
extern NameFixupList nameFixups;

/// Head of the top-level statements of the unit being compiled.
extern StmtNode* statementList;
/// The syntax of the unit being compiled; node constructors ask it for the
/// file name and line.
extern ScriptSyntax* activeSyntax;

typedef U32 (*IdentifierHook)(StringTableEntry name, U32 ip);
/// How name operands are written (fixupIdentifier or directIdentifier).
extern IdentifierHook identifierHook;

/// For ".dso" files: records a fix-up, writes 0.
U32 fixupIdentifier(StringTableEntry name, U32 ip);
/// For compile-and-run: the name's identifier word.
U32 directIdentifier(StringTableEntry name, U32 ip);

/// The code word that stands for an interned name (0 for none); the same name
/// always gives the same word.
U32 identToWord(StringTableEntry name);
/// The interned name of a word made by identToWord; none for 0 or an unknown word.
StringTableEntry wordToIdent(U32 word);
/// Every word's name (word - 1 -> name) for the interpreter to read inline:
/// the first count words have names. Updated whenever a name gets a word.
struct IdentifierNames
{
   const StringTableEntry* names = nullptr;
   const U32* lengths = nullptr; ///< each name's length
   U32 count = 0;
};
extern IdentifierNames gIdentifierNames;

/// Adds a name the code will hold to the global strings (case-sensitive), so
/// the table is complete before it is written. Null is ignored.
void registerName(StringTableEntry name);

/// Resets the working storage and parses script with the syntax its file
/// name picks; statementList then holds the unit. False after a syntax
/// error (reported by the syntax), with nothing kept.
bool parseUnit(const char* fileName, const char* script);

/// Global pools current; all four pools and the fix-ups emptied.
void resetCompilerTables();
/// Function-body switching of code generation (both passes).
void enterFunctionTables();
void leaveFunctionTables();
} // namespace Compiler
