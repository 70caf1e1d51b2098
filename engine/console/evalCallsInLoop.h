// The interpreter's calls run in their caller's loop. Part of
// compiledEval.cpp, the one file that includes it (its names are that file's
// own).
#pragma once

#include "console/interpreter.h"
#include "sim/simBase.h"

namespace
{
/// A script call into the code block that makes it, from a function body,
/// runs in the caller's dispatch loop rather than in an execution of its
/// own: what the caller's activation keeps beside its call frame waits here
/// until the callee returns (the slots, the namespace and the string and
/// float tables follow from the frame and the block), with the callee's
/// names. Every step of an execution's entry and exit is taken as ever
/// (depths, frame, slots, $Con::File, the result's parses), so nothing
/// differs but the native stack. Calls with trace on, and calls into other
/// blocks, nest executions.
struct WaitingCaller
{
   U32* pc;
   /// The callee's called name and package (execute's functionName and packageName).
   const char* calleeName;
   StringTableEntry calleePackage;
   StringTableEntry field;
   SimObject* thisObject;
   U32 objectBase;
   bool wantsNumber;
};
/// The callers waiting in every running execution, innermost last (below
/// gWaitingTop); an execution owns those above the top it started with.
WaitingCaller gWaitingCallers[Interpreter::MaxCallDepth];
WaitingCaller* gWaitingTop = gWaitingCallers;

/// The called name of the function running in the execution that was called
/// as executed and whose callers wait above base.
const char* runningFunctionName(const char* executed, const WaitingCaller* base)
{
   return gWaitingTop > base ? gWaitingTop[-1].calleeName : executed;
}
} // namespace
