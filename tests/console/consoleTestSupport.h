// Shared set-up of the console tests: the fixture with a started console and
// a print capture (both from tests/support), and a running-script scope.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/codeBlock.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"
#include "support/testSupport.h"

namespace consoleTest
{
// The console start and the print capture are the shared ones of tests/support.
using testSupport::startConsole;
typedef testSupport::ConsoleLine PrintedLine;
typedef testSupport::ConsoleCapture CapturePrints;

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
