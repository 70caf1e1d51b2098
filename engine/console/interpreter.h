// What the interpreter (CodeBlock::execute, compiledEval.cpp) shows of its
// own state: the depths of its value stacks and the limit on nested script
// calls.
//
// Rules: script calls nest on the native stack. A call deeper than
// MaxCallDepth, an execution deeper than MaxExecutionDepth, or one made with the value or string stacks nearly full, is
// refused with the console error "Script stack overflow ..."; every running
// execution then unwinds (as if it returned "") until the outermost one has
// ended, so a runaway recursion stops cleanly instead of corrupting memory.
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

/// Writes a tagged literal's form (0x01 and the decimal id) over the
/// literal's text in its string table, within the bytes the compiler
/// reserved for it (the text and terminator, at least 7). False, with the
/// text unchanged, when the id does not fit there.
bool tagInPlace(char* literal, U32 id);

/// Values pending on the integer / float stack (0 when balanced).
U32 getIntStackDepth();
U32 getFloatStackDepth();
/// Activations of CodeBlock::execute now running.
U32 getExecutionDepth();
} // namespace Interpreter
