// The interpreter's executions: their set-up and exit around the dispatch
// loop. Part of compiledEval.cpp, the one file that includes it (its names
// are that file's own).
#pragma once

#include "console/evalActivations.h"
#include "console/evalTrace.h"

namespace
{
/// What an execution sets up as it starts (enterExecution) and puts back as
/// it ends (leaveExecution), beside the activation its loop runs.
struct ExecutionStart
{
   /// The block that ran before this execution, running again once it ends.
   CodeBlock* savedBlock;
   /// Whether the execution holds a reference to its block: the innermost
   /// running execution holds its block until after this one ends, so a
   /// nested run of the same block (a recursion) needs none of its own.
   bool holdsItself;
   /// Whether it pushed a call frame, popped as it ends.
   bool popFrame = false;
   /// Where its first instruction is.
   U32 ip;
   /// The string and float tables its code reads.
   const char* strings;
   const F64* floats;
   /// The activation's local slots (function bodies only) and its frame.
   Dictionary::Entry** slots;
   U32 slotCount = 0;
   Dictionary* locals = nullptr;
};

/// Starts an execution of block at ip, as CodeBlock::execute's arguments
/// say: holds the block, opens a function's activation with its arguments
/// bound (argv; argNumbers, a script call's, gives what is known of them) or
/// gives top-level code its frame (setFrame), and makes the block the
/// running one.
INTERP_INLINE ExecutionStart enterExecution(CodeBlock* block, U32 ip, const char* functionName, Namespace* ns,
                                            U32 argc, const char** argv, const KnownNumber* argNumbers,
                                            StringTableEntry packageName, S32 setFrame)
{
   ExecutionStart start;
   start.savedBlock = CodeBlock::smCurrentCodeBlock;
   start.holdsItself = start.savedBlock != block;
   if (start.holdsItself)
      block->incRefCount();
   STR.functionOffset = 0;

   start.slots = gSlotStack + gSlotTop;
   if (argv)
   {
      const bool tracing = gEvalState.traceOn;
      if (tracing)
      {
         const U32 declared = block->code[ip + 5];
         traceEnter(packageName, ns, functionName, argc < declared + 1 ? argc : declared + 1, argv);
      }
      // A script call leaves argv to the trace and hands over the texts where they lie.
      start.ip = startFunction(block, ip, ns, argc, argv, argNumbers, argNumbers && !tracing, start.slots,
                               start.slotCount, start.locals);
      start.popFrame = true;
      start.strings = block->functionStrings;
      start.floats = block->functionFloats;
   }
   else
   {
      // Top-level code has no slots: every selection finds its variable by name.
      if (block->localSlots.empty())
         block->localSlots.assign(block->codeSize, 0);
      start.ip = ip;
      start.strings = block->globalStrings;
      start.floats = block->globalFloats;
      const U32 depth = gEvalState.getStackDepth();
      if (setFrame < 0)
      {
         gEvalState.pushCallFrame(nullptr, nullptr);
         start.popFrame = true;
      }
      else if (depth > 0)
      {
         const S32 index = S32(depth) - setFrame - 1;
         gEvalState.pushSharedFrame(index > 0 ? index : 0);
         start.popFrame = true;
      }
      start.locals = gEvalState.getStackDepth() > 0 ? &gEvalState.getCurrentFrame() : nullptr;
   }
   CodeBlock::smCurrentCodeBlock = block;
   showRunningBlock(block);
   return start;
}

/// Ends the execution enterExecution started, its activation already ended:
/// top-level code's tables go, a function's trace line is printed, the
/// block that ran before runs again and the result's parses are handed to
/// the caller. Returns the result text. The block may be gone afterwards.
INTERP_INLINE const char* leaveExecution(CodeBlock* block, const ExecutionStart& start, bool isFunction,
                                         StringTableEntry packageName, Namespace* ns, const char* functionName,
                                         const KnownNumber& result)
{
   if (!isFunction)
   {
      delete[] block->globalStrings;
      delete[] block->globalFloats;
      block->globalStrings = nullptr;
      block->globalFloats = nullptr;
   }
   else if (gEvalState.traceOn)
      traceLeave(packageName, ns, functionName, STR.getStringValue());
   CodeBlock::smCurrentCodeBlock = start.savedBlock;
   showRunningBlock(start.savedBlock);
   if (start.holdsItself)
      block->decRefCount();
   gResultNumber = result;
   return STR.getStringValue();
}
} // namespace
