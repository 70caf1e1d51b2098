// The interpreter's executions: their set-up and exit around the dispatch
// loop. Part of compiledEval.cpp, the one file that includes it (its names
// are that file's own).
#pragma once

#include "console/evalActivations.h"
#include "console/evalTrace.h"

namespace
{
/// Starts an execution of block at ip, as CodeBlock::execute's arguments
/// say, once the caller holds the block: opens a function's activation with
/// its arguments bound (argv; argNumbers, a script call's, gives what is
/// known of them) or gives top-level code its frame (setFrame), and makes
/// the block the running one. What it sets up is the loop's own: ip becomes
/// where the first instruction is, strings and floats the tables the code
/// reads, slots, slotCount and locals the activation's local slots and its
/// frame, popFrame whether it pushed a call frame.
INTERP_INLINE void enterExecution(CodeBlock* block, U32& ip, const char* functionName, Namespace* ns, U32 argc,
                                  const char** argv, const KnownNumber* argNumbers, StringTableEntry packageName,
                                  S32 setFrame, const char*& strings, const F64*& floats, Dictionary::Entry**& slots,
                                  U32& slotCount, Dictionary*& locals, bool& popFrame)
{
   STR.functionOffset = 0;
   if (argv)
   {
      const bool tracing = gEvalState.traceOn;
      if (tracing)
      {
         const U32 declared = block->code[ip + 5];
         traceEnter(packageName, ns, functionName, argc < declared + 1 ? argc : declared + 1, argv);
      }
      // A script call leaves argv to the trace and hands over the texts where they lie.
      ip = startFunction(block, ip, ns, argc, argv, argNumbers, argNumbers && !tracing, slots, slotCount, locals);
      popFrame = true;
      strings = block->functionStrings;
      floats = block->functionFloats;
   }
   else
   {
      // Top-level code keeps its locals by slot once numbered (numberTopLevel,
      // at its first loop): room for them is kept from the start, empty.
      if (block->localSlots.empty())
         block->localSlots.assign(block->codeSize, 0);
      slotCount = block->topLevelNumbered ? block->topLevelSlotCount : MaxSlotsPerFunction;
      gSlotTop += slotCount;
      clearSlots(slots, slotCount);
      strings = block->globalStrings;
      floats = block->globalFloats;
      const U32 depth = gEvalState.getStackDepth();
      if (setFrame < 0)
      {
         gEvalState.pushCallFrame(nullptr, nullptr);
         popFrame = true;
      }
      else if (depth > 0)
      {
         const S32 index = S32(depth) - setFrame - 1;
         gEvalState.pushSharedFrame(index > 0 ? index : 0);
         popFrame = true;
      }
      locals = gEvalState.getStackDepth() > 0 ? &gEvalState.getCurrentFrame() : nullptr;
   }
   CodeBlock::smCurrentCodeBlock = block;
   showRunningBlock(block);
}

/// Ends the execution enterExecution started, its activation already ended:
/// top-level code's tables go, a function's trace line is printed, the
/// block that ran before (savedBlock) runs again, the execution's hold on
/// block is let go (it took one unless block was that one) and the result's
/// parses are handed to the caller. Returns the result text. The block may
/// be gone afterwards.
INTERP_INLINE const char* leaveExecution(CodeBlock* block, CodeBlock* savedBlock, bool isFunction,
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
   CodeBlock::smCurrentCodeBlock = savedBlock;
   showRunningBlock(savedBlock);
   if (savedBlock != block)
      block->decRefCount();
   gResultNumber = result;
   return STR.getStringValue();
}
} // namespace
