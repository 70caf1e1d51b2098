// The interpreter's stacks, depths and run budget: the value stacks and
// object blocks every execution shares, the nesting of executions and calls.
// Part of compiledEval.cpp, the one file that includes it (its names are
// that file's own).
#pragma once

#include "console/consoleInternal.h"
#include "console/interpreter.h"
#include "sim/simBase.h"

namespace
{
using Interpreter::ValueStackSize;

// The value stacks: index 0 stays unused, the first push writes entry 1.
// An execution starts only below the nominal size less the headroom; the
// slack behind holds what one body can keep pending (the stack check of
// codePaths.h bounds it), so the dispatch loop needs no checks.
constexpr U32 BodySlack = Interpreter::MaxBodyDepth;
S64 gIntStack[ValueStackSize + BodySlack];
F64 gFloatStack[ValueStackSize + BodySlack];
/// The top entries; pointers, as the dispatch loop keeps them.
S64* gIntTop = gIntStack;
F64* gFloatTop = gFloatStack;

/// An object block in progress (OP_CREATE_OBJECT to OP_END_OBJECT). Field
/// assignments reach the innermost one's object, whatever blocks ran inside
/// their values. The reference clears itself when the object is deleted
/// meanwhile (a re-declared data block, an onAdd that deletes its object).
struct ObjectUnderConstruction
{
   SimObjectPtr<SimObject> object;
   U32 failTarget = 0;
   bool owned = false; ///< created by this block and not added yet: deleted when the block is left
};
/// The blocks of every running execution, innermost last (gObjectTop of them).
ObjectUnderConstruction gObjects[ValueStackSize + BodySlack];
U32 gObjectTop = 0;

/// Whether object, made the current object when it had id, still exists:
/// registered under that id, or one of the objects being built.
bool currentObjectStays(SimObject* object, U32 id)
{
   if (!object)
      return false;
   if (Sim::findObject(id) == object)
      return true;
   for (U32 i = gObjectTop; i > 0; i--)
      if (gObjects[i - 1].object.getObject() == object)
         return true;
   return false;
}

constexpr U32 FieldIndexSize = 256;
constexpr U32 TraceBufferSize = 1024;
constexpr U32 PreloadErrorSize = 256;

char gCurFieldIndex[FieldIndexSize] = "";
char gTraceBuffer[TraceBufferSize];
char gPreloadError[PreloadErrorSize];

U32 gExecutionDepth = 0;
U32 gCallDepth = 0;
/// Set by a refused call: every running execution unwinds until none runs.
bool gUnwinding = false;
/// The run budget (Interpreter::setRunBudget): whether one is set, and the
/// units left; once used up it stays so, and every execution is refused.
bool gRunBudgetOn = false;
U64 gRunBudgetLeft = 0;

/// Spends one unit of the run budget; true, with every execution unwinding,
/// when none is left (the console error is printed once).
bool runBudgetSpent()
{
   if (gRunBudgetLeft > 1)
   {
      gRunBudgetLeft--;
      return false;
   }
   if (gRunBudgetLeft == 1)
   {
      gRunBudgetLeft = 0;
      Con::errorf(ConsoleTypeScript, "Script run budget used up; script execution stopped.");
   }
   gUnwinding = true;
   return true;
}

/// Bytes of name work (interning, hashing) that cost one unit of the run
/// budget: a loop that builds ever longer variable names does work that
/// grows with the square of its turns, which counting turns alone misses.
constexpr U32 RunBudgetBytesPerUnit = 256;

/// Charges the run budget for work on a name of length bytes; the unit
/// that would use it up is left for the next loop turn or call to spend,
/// which reports it and unwinds.
inline void chargeRunBudgetForName(U32 length)
{
   const U64 units = length / RunBudgetBytesPerUnit;
   if (!gRunBudgetOn || units == 0 || gRunBudgetLeft <= 1)
      return;
   gRunBudgetLeft = units < gRunBudgetLeft ? gRunBudgetLeft - units : 1;
}
} // namespace
