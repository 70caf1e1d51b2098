// Shared set-up of the console tests: the string table and the console are
// started once per test program, and a consumer records what was printed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/codeBlock.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"

namespace consoleTest
{
/// Starts the string table and the console the first time it is called.
void startConsole();

struct PrintedLine
{
   U32 level;
   std::string text;
};

/// Records every message printed while it exists.
class CapturePrints
{
public:
   CapturePrints();
   ~CapturePrints();
   const std::vector<PrintedLine>& lines() const;
   /// All texts joined by "\n".
   std::string joined() const;
   void clear();
};

/// Fixture: a started console and a print capture.
class ConsoleTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsole(); }
   CapturePrints prints;
};

inline StringTableEntry name(const char* text) { return StringTable::insert(text); }

/// Makes a code block of that name the running one while it exists (none: no block runs).
class RunningScript
{
public:
   explicit RunningScript(const char* scriptName) : saved(CodeBlock::smCurrentCodeBlock)
   {
      block.name = scriptName ? name(scriptName) : nullptr;
      CodeBlock::smCurrentCodeBlock = scriptName ? &block : nullptr;
   }
   ~RunningScript() { CodeBlock::smCurrentCodeBlock = saved; }

private:
   CodeBlock block;
   CodeBlock* saved;
};
} // namespace consoleTest
