// The interpreter's stack overflow: the room a call needs, and the stack
// positions put back when one is refused. Part of compiledEval.cpp, the one
// file that includes it (its names are that file's own).
#pragma once

#include "console/codeBlock.h"
#include "console/evalKnownNumbers.h"
#include "console/evalStacks.h"
#include "console/inlining.h"

namespace
{
/// Whether a new call still has room on every stack and the native stack.
bool haveRoomForCall()
{
   using namespace Interpreter;
   const U32 limit = ValueStackSize - CallHeadroom;
   return gCallDepth < MaxCallDepth && gExecutionDepth < MaxExecutionDepth && gIntTop < gIntStack + limit &&
          gFloatTop < gFloatStack + limit &&
          gObjectTop < limit && STR.startStackSize < ScriptStringStack::MaxStackDepth - CallHeadroom &&
          STR.numFrames < ScriptStringStack::MaxStackDepth - CallHeadroom;
}

/// The stack positions an execution starts at; a refused call or an unwind
/// puts them back so the caller's stacks stay as they were. An execution
/// that a script call started keeps none: its caller unwinds straight after
/// it and puts back its own, which lie at or below.
struct StackMark
{
   // Set only when taken: restore reads them only then.
   S64* intTop;
   F64* floatTop;
   U32 strStart, strEntries, strFrames;
   bool taken;

   explicit StackMark(bool take) : taken(take)
   {
      if (!take)
         return;
      intTop = gIntTop;
      floatTop = gFloatTop;
      strStart = STR.start;
      strEntries = STR.startStackSize;
      strFrames = STR.numFrames;
   }

   /// The positions back (when kept) and an empty current string.
   void restore() const
   {
      if (taken)
      {
         gIntTop = intTop;
         gFloatTop = floatTop;
         STR.start = strStart;
         STR.startStackSize = strEntries;
         STR.numFrames = strFrames;
      }
      STR.setStringValue("");
   }
};

/// Tracks the nesting of executions; clears the unwinding state when the
/// outermost one ends.
struct ExecutionScope
{
   bool isCall;
   ExecutionScope(bool call) : isCall(call)
   {
      gExecutionDepth++;
      if (isCall)
         gCallDepth++;
   }
   ~ExecutionScope()
   {
      if (isCall)
         gCallDepth--;
      if (--gExecutionDepth == 0)
         gUnwinding = false;
   }
};
/// Empties the first count slots; most functions have a handful, so a few
/// stores beat a call of memset.
INTERP_INLINE void clearSlots(Dictionary::Entry** slots, U32 count)
{
   switch (count)
   {
   case 8: slots[7] = nullptr; [[fallthrough]];
   case 7: slots[6] = nullptr; [[fallthrough]];
   case 6: slots[5] = nullptr; [[fallthrough]];
   case 5: slots[4] = nullptr; [[fallthrough]];
   case 4: slots[3] = nullptr; [[fallthrough]];
   case 3: slots[2] = nullptr; [[fallthrough]];
   case 2: slots[1] = nullptr; [[fallthrough]];
   case 1: slots[0] = nullptr; [[fallthrough]];
   case 0: break;
   default: dMemset(slots, 0, count * sizeof(*slots)); break;
   }
}

/// An execution refused for lack of stack room or run budget: reported once,
/// every running execution unwinds, and the result is "".
const char* refuseExecution(CodeBlock* block, const char* functionName, const StackMark& mark)
{
   if (!gUnwinding)
      Con::errorf(ConsoleTypeScript, "Script stack overflow: %s called %u levels deep; script execution stopped.",
                  nameOrEmpty(functionName),
                  gExecutionDepth >= Interpreter::MaxExecutionDepth ? gExecutionDepth : gCallDepth);
   // With no execution left to unwind there is nothing to stop.
   gUnwinding = gExecutionDepth > 0;
   gResultNumber.kind = KnownNumber::Unknown;
   mark.restore();
   // A block nothing holds (fresh from eval or exec) goes as it would have after running.
   block->incRefCount();
   block->decRefCount();
   return STR.getStringValue();
}
} // namespace
