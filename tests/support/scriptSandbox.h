// Running untrusted script (fuzz targets): the console and the simulation
// started once, the functions that would quit the process, write or delete
// files, run files or open sockets replaced by ones that do nothing, and a
// run budget so that no loop or recursion runs for long. Script "eval"
// names its code blocks (uniqueScriptName).
#pragma once

#include "core/stringTable.h"
#include "platform/types.h"

namespace testSupport
{
/// Starts the console (startConsole) and the simulation, and replaces the
/// functions and methods listed in scriptSandbox.cpp; the console keeps
/// no log lines in memory. Idempotent.
void startScriptSandbox();

/// A script file name no earlier call gave ("<stem>N.cs"), interned: each
/// run's code block stays listed under its own name (the list keeps one
/// block per name), so a block that the functions it declared keep is still
/// reachable when the program ends without shutting the console down.
StringTableEntry uniqueScriptName(const char* stem);

/// While it exists, scripts run under a run budget of that many units (see
/// Interpreter::setRunBudget); when it goes, objects the scripts left behind
/// in the root simulation are deleted, and the globals are as the sandbox
/// started (new ones removed, changed ones set back).
class SandboxRun
{
public:
   static constexpr U64 DefaultBudget = 5000;
   explicit SandboxRun(U64 budget = DefaultBudget);
   ~SandboxRun();
   SandboxRun(const SandboxRun&) = delete;
   SandboxRun& operator=(const SandboxRun&) = delete;

private:
   U32 mFirstNewId;
};
} // namespace testSupport
