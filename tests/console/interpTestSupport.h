// Shared set-up of the interpreter tests: a started console with the
// simulation, the tagged-string table and the print functions ("echo" ...),
// and the conformance table of small scripts with their expected output.
#pragma once

#include <string>
#include <vector>

#include "console/codeBlock.h"
#include "console/consoleTestSupport.h"

namespace interpTest
{
/// Fixture: console and print functions started once; a fresh simulation,
/// trace off and an empty print capture for every test.
class InterpTest : public consoleTest::ConsoleTest
{
protected:
   static void SetUpTestSuite();
   void SetUp() override;
   void TearDown() override;

   /// Runs source as the file fileName (fresh call frame, compiled in memory);
   /// everything printed meanwhile, lines joined by "\n".
   std::string run(const char* source, const char* fileName = "test.cs");
   /// As run, but through a compiled file image: compiled, written, read
   /// back into a new block and executed, as exec runs a ".dso".
   std::string runCompiled(const char* source, const char* fileName = "test.cs");
   /// As runCompiled, for a script made otherwise (compilerTest::CodeAssembler).
   std::string runScript(const CompiledScript& script, const char* fileName = "test.cs");
};

/// One behaviour of the language: a script and the console output it gives.
struct ConformanceCase
{
   const char* name; ///< test name: letters, digits and "_"
   const char* script;
   const char* expected; ///< printed lines joined by "\n"
};

/// Parameterised over ConformanceCase: each row runs from source and from a
/// compiled image, and must leave the value and string stacks balanced.
/// Further tables join with INSTANTIATE_TEST_SUITE_P(Name, ConformanceTest,
/// ::testing::ValuesIn(rows), conformanceCaseName).
class ConformanceTest : public InterpTest, public ::testing::WithParamInterface<ConformanceCase>
{
};

std::string conformanceCaseName(const ::testing::TestParamInfo<ConformanceCase>& info);

/// Writes text to a file below the user folder (folders created); false on failure.
bool writeUserFile(const char* path, const std::string& text);
/// The absolute path of a user-folder file.
std::string userPath(const char* path);
} // namespace interpTest
