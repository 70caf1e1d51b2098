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

/// Scripts covering every construct of the grammar (all compile).
const std::vector<const char*>& scriptCorpus();
} // namespace compilerTest
