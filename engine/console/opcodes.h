// The byte-code instruction set of compiled scripts.
//
// Concepts:
// - Code is an array of 32-bit words; an instruction is one opcode word and
//   its operand words. The numbers are stored in ".dso" files: never renumber.
// - Operand kinds (one letter each in the table below):
//     I  unsigned 32-bit immediate
//     S  byte offset into the current string table
//     F  index into the current float table
//     N  interned name (0 = none); in files always 0 plus an identifier fix-up
//     J  absolute code index to jump to
//     *  the previous I operand is a count of further N operands
// - The current tables are the function tables inside a function body and
//   the global tables elsewhere.
// - SCRIPT_OPCODES is the one table: the enum, the names, the operand
//   layouts used by the code generator's checks, the ".dso" reader's checks
//   and the interpreter all come from it.
#pragma once

#include "platform/types.h"

#define SCRIPT_OPCODES(X)                                                                    \
   X(OP_DECLARE_FUNCTION, "NNNIJI*") /* name, namespace, package, hasBody, end, argc, args */ \
   X(OP_CREATE_OBJECT, "NIJ")        /* parent name, isDataBlock, fail target */             \
   X(OP_ADD_OBJECT, "I")             /* placeAtRoot */                                       \
   X(OP_END_OBJECT, "I")             /* placeAtRoot */                                       \
   X(OP_JUMP_IF_FLOAT_ZERO, "J")                                                             \
   X(OP_JUMP_IF_INT_ZERO, "J")                                                               \
   X(OP_JUMP_IF_FLOAT_NONZERO, "J")                                                          \
   X(OP_JUMP_IF_INT_NONZERO, "J")                                                            \
   X(OP_JUMP_IF_ZERO_KEEP, "J")                                                              \
   X(OP_JUMP_IF_NONZERO_KEEP, "J")                                                           \
   X(OP_JUMP, "J")                                                                           \
   X(OP_RETURN, "")                                                                          \
   X(OP_FLOAT_EQ, "")                                                                        \
   X(OP_FLOAT_GT, "")                                                                        \
   X(OP_FLOAT_GE, "")                                                                        \
   X(OP_FLOAT_LT, "")                                                                        \
   X(OP_FLOAT_LE, "")                                                                        \
   X(OP_FLOAT_NE, "")                                                                        \
   X(OP_INT_XOR, "")                                                                         \
   X(OP_INT_MOD, "")                                                                         \
   X(OP_INT_BIT_AND, "")                                                                     \
   X(OP_INT_BIT_OR, "")                                                                      \
   X(OP_INT_NOT, "")                                                                         \
   X(OP_FLOAT_NOT, "")                                                                       \
   X(OP_INT_COMPLEMENT, "")                                                                  \
   X(OP_INT_SHR, "")                                                                         \
   X(OP_INT_SHL, "")                                                                         \
   X(OP_LOGICAL_AND, "")                                                                     \
   X(OP_LOGICAL_OR, "")                                                                      \
   X(OP_FLOAT_ADD, "")                                                                       \
   X(OP_FLOAT_SUB, "")                                                                       \
   X(OP_FLOAT_MUL, "")                                                                       \
   X(OP_FLOAT_DIV, "")                                                                       \
   X(OP_FLOAT_NEG, "")                                                                       \
   X(OP_SET_VAR, "N")                                                                        \
   X(OP_SET_VAR_CREATE, "N")                                                                 \
   X(OP_SET_VAR_ARRAY, "")                                                                   \
   X(OP_SET_VAR_ARRAY_CREATE, "")                                                            \
   X(OP_LOAD_VAR_INT, "")                                                                    \
   X(OP_LOAD_VAR_FLOAT, "")                                                                  \
   X(OP_LOAD_VAR_STR, "")                                                                    \
   X(OP_SAVE_VAR_INT, "")                                                                    \
   X(OP_SAVE_VAR_FLOAT, "")                                                                  \
   X(OP_SAVE_VAR_STR, "")                                                                    \
   X(OP_SET_OBJECT, "")                                                                      \
   X(OP_SET_OBJECT_NEW, "")                                                                  \
   X(OP_SET_FIELD, "N")                                                                      \
   X(OP_SET_FIELD_ARRAY, "")                                                                 \
   X(OP_LOAD_FIELD_INT, "")                                                                  \
   X(OP_LOAD_FIELD_FLOAT, "")                                                                \
   X(OP_LOAD_FIELD_STR, "")                                                                  \
   X(OP_SAVE_FIELD_INT, "")                                                                  \
   X(OP_SAVE_FIELD_FLOAT, "")                                                                \
   X(OP_SAVE_FIELD_STR, "")                                                                  \
   X(OP_STR_TO_INT, "")                                                                      \
   X(OP_STR_TO_FLOAT, "")                                                                    \
   X(OP_STR_TO_NONE, "")                                                                     \
   X(OP_FLOAT_TO_INT, "")                                                                    \
   X(OP_FLOAT_TO_STR, "")                                                                    \
   X(OP_FLOAT_TO_NONE, "")                                                                   \
   X(OP_INT_TO_FLOAT, "")                                                                    \
   X(OP_INT_TO_STR, "")                                                                      \
   X(OP_INT_TO_NONE, "")                                                                     \
   X(OP_LOAD_INT, "I")                                                                       \
   X(OP_LOAD_FLOAT, "F")                                                                     \
   X(OP_TAG_TO_STR, "S")                                                                     \
   X(OP_LOAD_STR, "S")                                                                       \
   X(OP_LOAD_IDENT, "N")                                                                     \
   X(OP_CALL_RESOLVE, "NNI") /* function, namespace, call type */                            \
   X(OP_CALL, "NNI")         /* function, entry or namespace, call type */                   \
   X(OP_STR_ADVANCE, "")                                                                     \
   X(OP_STR_ADVANCE_CHAR, "I")                                                               \
   X(OP_STR_ADVANCE_COMMA, "")                                                               \
   X(OP_STR_ADVANCE_NUL, "")                                                                 \
   X(OP_STR_REWIND, "")                                                                      \
   X(OP_STR_TERMINATE_REWIND, "")                                                            \
   X(OP_STR_COMPARE, "")                                                                     \
   X(OP_PUSH_ARG, "")                                                                        \
   X(OP_PUSH_FRAME, "")                                                                      \
   X(OP_BREAK, "")   /* breakpoint written over an opcode in memory; never in files */       \
   X(OP_ILLEGAL, "") /* never emitted; every number from here on ends execution */

enum ScriptOpcode : U32
{
#define SCRIPT_OPCODE_ENUM(name, operands) name,
   SCRIPT_OPCODES(SCRIPT_OPCODE_ENUM)
#undef SCRIPT_OPCODE_ENUM
   OP_COUNT
};

static_assert(OP_TAG_TO_STR == 65 && OP_PUSH_FRAME == 78 && OP_ILLEGAL == 80,
              "opcode numbers are part of the compiled script format");

/// Highest opcode a compiled script file may hold (OP_BREAK and OP_ILLEGAL never appear there).
constexpr U32 OP_LAST_IN_FILE = OP_PUSH_FRAME;

/// The opcode's name, e.g. "OP_LOAD_INT"; "OP_ILLEGAL" for numbers past the table.
const char* getOpcodeName(U32 opcode);
/// The operand layout letters (see above); "" for numbers past the table.
const char* getOpcodeOperands(U32 opcode);

/// Number of words of the instruction starting at code[ip] (opcode included),
/// given that `available` words follow ip (ip's word included). 0 when the
/// instruction does not fit in them.
U32 getInstructionSize(const U32* code, U32 ip, U32 available);

/// What the consumer of an expression wants on the value stacks.
enum TypeReq
{
   TypeReqNone = 0,   ///< value discarded
   TypeReqUInt = 1,   ///< integer stack
   TypeReqFloat = 2,  ///< float stack
   TypeReqString = 3, ///< current string of the string stack
};

/// The conversion word from one result kind to another; OP_COUNT when the
/// kinds match (no word needed).
U32 getConversionOpcode(TypeReq from, TypeReq to);
