// Shared helpers of the script compiler tests: a fixture with the "cs"
// syntax registered, a printer of syntax trees, a disassembler of compiled
// code, and the corpus of small scripts every whole-compiler test runs.
#pragma once

#include <string>
#include <vector>

#include "console/codeBlock.h"
#include "console/consoleTestSupport.h"

struct StmtNode;

namespace compilerTest
{
/// Fixture: started console, "cs" registered, prints captured, $ScriptError cleared.
class CompilerTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override;

   /// Parses source (as "test.cs"); the statements as trees, one per line, or
   /// "" after a syntax error.
   std::string parseTree(const char* source);
   /// Compiles source; its code disassembled (names restored from the
   /// fix-ups), or "" after a syntax error. Fails the test on a size mismatch.
   std::string disassemble(const char* source);
   /// Compiles source into script; false after a syntax error. Fails the
   /// test on a size mismatch.
   bool compileChecked(const char* source, CompiledScript& script);
};

/// One statement or expression tree as an S-expression.
std::string describeTree(const StmtNode* node);
/// The code words as "OP_NAME operand ..." separated by "; ".
std::string disassembleCode(const CompiledScript& script);
/// The file bytes of a compiled script.
std::vector<U8> writeBytes(const CompiledScript& script);
/// Reads file bytes (version word included); false when the reader rejects them.
bool readBytes(const std::vector<U8>& bytes, CompiledScript& script, std::string* reason = nullptr);

/// Code written by hand, for files the compiler never writes: code words
/// and global string texts (name operands are left 0, no fix-ups).
struct CodeAssembler
{
   CompiledScript script;

   /// Appends a text to the global string table; its offset.
   U32 text(const char* value);
   /// Appends an instruction; the index it starts at.
   U32 op(U32 opcode, std::initializer_list<U32> operands = {});
   /// The index the next instruction starts at.
   U32 here() const { return U32(script.code.size()); }
   /// Sets the word at index (a forward jump target).
   void patch(U32 index, U32 value) { script.code[index] = value; }
   /// Makes the name operand at index name value (a fix-up).
   void name(U32 index, const char* value) { script.fixups.push_back({text(value), {index}}); }
   /// Opens an argument frame with class and object name: the start of an object block.
   void objectArguments(const char* className, const char* objectName);
};

/// Checks that source compiled as fileName gives the ".dso" bytes listed
/// under its text in the golden list (DSO_GOLDENS), so code generation stays
/// byte for byte what it was. Interned names keep the spelling first seen in
/// the process, so letters are compared without case. With DSO_GOLDENS_RECORD
/// set in the environment the digest is appended to the list instead.
void expectGoldenBytes(const char* fileName, const char* source);

/// Scripts covering every construct of the grammar (all compile).
const std::vector<const char*>& scriptCorpus();
} // namespace compilerTest
