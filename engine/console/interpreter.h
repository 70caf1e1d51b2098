// What the interpreter (CodeBlock::execute, compiledEval.cpp) shows of its
// own state: the depths of its value stacks and the limit on nested script
// calls.
//
// Rules:
// - Script calls nest on the native stack, except a call from a function body
//   into a function of the same code block (with trace off), which runs in
//   its caller's dispatch loop; it counts as a nested execution all the same,
//   so every limit below applies as to any call. A call deeper than MaxCallDepth,
//   an execution deeper than MaxExecutionDepth, or one made with the value
//   or string stacks nearly full, is refused with the console error "Script
//   stack overflow ..."; every running execution then unwinds (as if it
//   returned "") until the outermost one has ended, so a runaway recursion
//   stops cleanly instead of corrupting memory.
// - The dispatch loop checks no stack bounds: code runs only after the stack
//   check of codePaths.h proved that no path of it holds more than
//   MaxBodyDepth values (or objects under construction) of its own, takes
//   below what it pushed, or returns with anything pending.
// - An object created by an object block and not yet added to the
//   simulation belongs to the execution building it: every way out of the
//   execution (return, failure, unwind) deletes it.
#pragma once

#include "platform/types.h"

namespace Interpreter
{
/// Entries of the integer and float stacks (index 0 stays unused).
constexpr U32 ValueStackSize = 1024;
/// Most script function activations nested at once.
constexpr U32 MaxCallDepth = 800;
/// Most executions nested at once, top-level runs (exec, eval) included:
/// a script that execs itself recurses without any script call.
constexpr U32 MaxExecutionDepth = MaxCallDepth + 200;
/// Entries a call leaves free on every stack for the body it starts.
constexpr U32 CallHeadroom = 96;
/// Most values one execution may keep pending on the integer or the float
/// stack, and most objects it may have under construction at once; the
/// stacks hold this much behind their nominal size. Above the parser's limit
/// on the depth of a syntax tree, so compiled source never comes near it.
constexpr U32 MaxBodyDepth = 1024;

/// Writes a tagged literal's form (0x01 and the decimal id) over the
/// literal's text in its string table, within the bytes the compiler
/// reserved for it (the text and terminator, at least 7). False, with the
/// text unchanged, when the id does not fit there.
bool tagInPlace(char* literal, U32 id);

/// Values pending on the integer / float stack (0 when balanced).
U32 getIntStackDepth();
U32 getFloatStackDepth();
/// Executions now running, calls run in their caller's loop included.
U32 getExecutionDepth();
/// Objects under construction in the running executions (0 when none runs).
U32 getPendingObjectCount();
/// A run budget for code that may never end (fuzzing untrusted files):
/// every execution and every jump back spends one unit; the last one prints
/// "Script run budget used up; script execution stopped." and every running
/// execution unwinds. 0 (the default) sets no budget. Set it only while no
/// script runs: a running execution watches its jumps back as the budget was
/// when it started.
void setRunBudget(U64 units);
} // namespace Interpreter
