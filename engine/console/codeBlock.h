// Code blocks: compiled scripts in memory, and the compiled script file
// (".dso") they are stored in.
//
// Concepts:
// - A CodeBlock holds byte code (opcodes.h) with its global and function
//   string and float tables and a line table of (line, code index) pairs
//   that lies directly behind the code. Once in memory, each pair's first
//   word is repacked as line << 8 | the opcode found at its index.
// - The ".dso" file (version 36, little-endian) is: the four tables, the code
//   size and line-pair count, the code words (one byte for 0-254, else 0xFF
//   and the u32), the pairs, and the identifier fix-ups that restore name
//   operands (written as 0) when the file is loaded.
// - A ".dso" file is outside input: CompiledScript::read checks every count
//   against the bytes left, every table offset, jump target, fix-up and
//   line-table index, before anything is used, and proves that no path
//   through the code can take a typed stack out of bounds (codePaths.h). A
//   damaged file gives a console error and no code block. The code generator
//   runs the same checks on everything it emits.
// - Live blocks are listed (newest first); a named block entering the list
//   takes the older block of the same name out of it (without destroying it).
// - Reference counting: running executions and namespace entries hold a
//   block; decRefCount destroys it at 0.
// - Running byte code is CodeBlock::execute, the interpreter's (compiledEval.cpp).
// - Local slots: the first call of a function numbers the distinct "%" names
//   its body selects; each activation then keeps the variable entry of each
//   slot once found, so repeated selections skip the frame's lookup. The
//   numbers live beside the code (localSlots). The same first call rewrites
//   the opcode words that start common sequences of the body into fused
//   opcodes (fusedCode.h); everything else in the code stays as read.
//   Top-level code gets the same at its first jump back (a loop): its
//   selections are numbered, the loop's instructions fused, and its locals,
//   the variables of the frame it runs in, kept by slot from then on. Code
//   that runs once (data blocks, GUI definitions) never pays for either.
#pragma once

#include <vector>

#include "platform/types.h"
#include "core/stringTable.h"

class Stream;
class Namespace;
/// The contents of a compiled script file, as written and read.
struct CompiledScript
{
   static constexpr U32 Version = 36;

   struct Fixup
   {
      U32 offset; ///< of the name's text in the global string table
      std::vector<U32> indexes;
   };

   std::vector<U8> globalStrings;
   std::vector<U8> functionStrings;
   std::vector<F64> globalFloats;
   std::vector<F64> functionFloats;
   std::vector<U32> code;      ///< codeSize words
   std::vector<U32> lineTable; ///< pairs (line, code index), not repacked
   std::vector<Fixup> fixups;

   /// Compiles source for a file (name operands as fix-ups). False, with
   /// nothing usable produced, after a syntax error (already reported) or
   /// when the code generator broke its own rules. generatorFault tells the
   /// latter (an instruction failed its operand check, a jump found no
   /// label, or its code fails the reader's checks).
   bool compile(const char* fileName, const char* script, bool* generatorFault = nullptr);
   /// The whole file, version word first.
   bool write(Stream& stream) const;
   /// Reads and validates what follows the version word; on damage fills
   /// reason and returns false, leaving this unusable.
   bool read(Stream& stream, char* reason, U32 reasonSize);
   /// Checks the structure of code and tables and the stack paths (also
   /// used by read). namesAreFixups: name operands must be 0 (a file);
   /// otherwise they hold identifier words (code compiled to run at once).
   bool validate(char* reason, U32 reasonSize, bool namesAreFixups = true) const;
};

class CodeBlock
{
public:
   StringTableEntry name = nullptr;
   char* globalStrings = nullptr;
   char* functionStrings = nullptr;
   F64* globalFloats = nullptr;
   F64* functionFloats = nullptr;
   U32 codeSize = 0;
   U32* code = nullptr;
   U32 refCount = 0;
   U32 lineBreakPairCount = 0;
   U32* lineBreakPairs = nullptr;
   CodeBlock* nextFile = nullptr;
   StringTableEntry modPath;

   /// The local slots of one function body.
   struct FunctionLocals
   {
      U32 slotCount = 0;
      /// The declared argument count, as the declaration's operand holds it.
      U32 argumentCount = 0;
      /// The declaration's name operand, interned.
      StringTableEntry functionName = nullptr;
      /// Per declared argument: its name and its slot, or -1 (a "$" name, or past the slots).
      std::vector<StringTableEntry> argumentNames;
      std::vector<S32> argumentSlots;
      /// Whether argument i has slot i, for every declared one (no "$" name, none declared twice).
      bool argumentsInOwnSlots = false;
      /// Whether there is an argument and the first has slot 0 (slots are numbered from the arguments on).
      bool firstArgumentInSlot = false;
   };
   /// Per code word: at a variable selection's name operand, its slot + 1; at a
   /// declaration's name operand, its functionLocals index + 1; else 0. Empty
   /// until a function of the block first runs.
   std::vector<U32> localSlots;
   std::vector<FunctionLocals> functionLocals;
   /// The slots of the top-level code (see Local slots), numbered at its first loop.
   U32 topLevelSlotCount = 0;
   bool topLevelNumbered = false;

   CodeBlock();
   /// Takes the block out of the live list and frees its tables and code.
   ~CodeBlock();
   CodeBlock(const CodeBlock&) = delete;
   CodeBlock& operator=(const CodeBlock&) = delete;

   /// Compiles script (named fileName, which picks the syntax) into the
   /// compiled file codeFileName. False after a syntax error or a generator
   /// fault (nothing is written) or when the file cannot be written.
   /// generatorFault as for CompiledScript::compile.
   static bool compile(const char* codeFileName, const char* fileName, const char* script,
                       bool* generatorFault = nullptr);
   /// As compile, and then a new block (named fileName, listed) holding what
   /// reading the written file back gives; none when nothing was written.
   static CodeBlock* compileToFileAndLoad(const char* codeFileName, StringTableEntry fileName, const char* script);

   /// Fills this empty block from a stream positioned behind the version
   /// word; on a damaged file prints an error and leaves the block empty.
   bool read(StringTableEntry fileName, Stream& stream);
   /// Reads the version word (it must be 36), then as read.
   bool readFile(StringTableEntry fileName, Stream& stream);

   /// Compiles script into this new block and runs it as top-level code.
   /// Returns the result text, or "" when nothing compiled (a syntax error
   /// compiles nothing). The block belongs to its references afterwards:
   /// when nothing holds it, it is destroyed, so callers must not use it.
   const char* compileExec(StringTableEntry fileName, const char* script, bool noCalls, S32 setFrame);
   /// compileExec on a new block (the console's hook).
   static const char* compileAndRun(StringTableEntry fileName, const char* script, bool noCalls, S32 setFrame);

   void incRefCount() { refCount++; }
   /// Destroys the block when the count reaches 0.
   void decRefCount()
   {
      if (refCount > 1)
         refCount--;
      else
         releaseLastReference();
   }
   /// decRefCount's end: down to 0, the block destroys itself.
   void releaseLastReference();

   /// "%s (%d)": name ("<input>" when none) and the line of the last pair at or
   /// before ip (0 outside the pairs). The text is overwritten by the next call.
   const char* getFileLine(U32 ip);
   /// Line and displaced opcode of the pair at ip; line 0 and OP_ILLEGAL when none.
   void findBreakLine(U32 ip, U32& line, U32& instruction);
   /// Repacks each pair's first word as line << 8 | opcode at its index.
   void repackLineTable();

   /// Runs the byte code from ip (the interpreter). argv none for top-level code.
   const char* execute(U32 ip, const char* functionName, Namespace* thisNamespace, U32 argc, const char** argv,
                       bool noCalls, StringTableEntry packageName, S32 setFrame);

   /// The block now executing (set by the interpreter), or none.
   static CodeBlock* smCurrentCodeBlock;
   static const char* getCurrentCodeBlockName();

   /// Head of the live list.
   static CodeBlock* getCodeBlockList() { return smCodeBlockList; }
   /// The listed block of that (interned) name, or none.
   static CodeBlock* find(StringTableEntry name);

private:
   static CodeBlock* smCodeBlockList;

   void addToCodeList();
   void removeFromCodeList();
   /// Takes the tables, code and line table of a compiled script; name
   /// operands become identifier words (through the fix-ups when useFixups).
   void install(const CompiledScript& script, bool useFixups);
   /// Names this empty block fileName, installs script (its names as fix-ups) and lists it.
   void adopt(StringTableEntry fileName, const CompiledScript& script);
};
