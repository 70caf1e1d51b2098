// The stack check of compiled code: every path the interpreter can take
// through a unit keeps each typed stack inside what the unit itself pushed.
//
// Concepts:
// - The interpreter's dispatch loop checks nothing (compiledEval.cpp), so
//   code is proven before it runs: the ".dso" reader runs this check on
//   every file, and the code generator on everything it emits, both from the
//   one opcode table (opcodes.h: stack effect and flow of each opcode).
// - A unit holds top-level code from index 0 and function bodies (the code
//   between a declaration's operands and its end); each starts with empty
//   stacks and is walked on its own.
// - The walk follows every edge: the next instruction, jump targets, the
//   fail targets of object creation, the declaration's end. Along each path
//   it tracks the integer, float and string-entry depths, the open argument
//   frames and the objects under construction (with their fail targets).
// - Refused: a path that takes a stack below empty (or a string entry out
//   of the argument frame it belongs to), one that could hold more than
//   Interpreter::MaxBodyDepth values or objects, two paths that meet with
//   different stacks, a return with values, string entries or argument
//   frames left pending (objects still under construction are deleted by
//   the interpreter on the way out), and code that runs off the end of its
//   body.
//
// The structure (opcodes, operands, jump targets inside instructions and
// regions) must have been checked first (CompiledScript::validate does both).
#pragma once

#include "platform/types.h"

/// True when every path of the unit's code keeps its stacks sound; otherwise
/// reason (reasonSize bytes) tells the first fault found.
bool checkCodePaths(const U32* code, U32 codeSize, char* reason, U32 reasonSize);
/// checkCodePaths given the join points already found: joinPoints[i] is
/// non-zero when some operand jumps to code index i (codeSize entries).
bool checkCodePaths(const U32* code, U32 codeSize, const U8* joinPoints, char* reason, U32 reasonSize);
