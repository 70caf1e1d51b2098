// Fused instructions: an in-memory form of common instruction sequences.
//
// Concepts:
// - A function body's first call rewrites the opcode word that starts each
//   sequence of FUSED_OPCODES into that row's fused opcode (numbered past
//   every opcode a compiled file may hold). The operands and the sequence's
//   other instructions stay where they are, so a jump into the middle of a
//   sequence runs its instructions one by one as ever.
// - A fused instruction does what its sequence does, in the same order, and
//   ends where the sequence ends. Where its handler finds a case it does not
//   take (an element not remembered, an odd value), it runs the sequence's
//   first instruction and goes on with the second, as the code would.
// - The rows whose sequence leaves a text as the current string that nothing
//   reads afterwards (currentStringIsDead) may leave that text unwritten.
// - A number call: a function call (OP_PUSH_FRAME ... OP_CALL) whose one
//   argument is computed by instructions that only touch the value stacks and
//   local variables, then converted to text and pushed, or is a literal. Its
//   frame's opening and its argument's conversion are fused together, so that
//   the call may bind the number straight into its callee's slot without
//   opening the frame at all; where it does not, the frame is opened at the
//   conversion, which nothing between can tell from its opening before. A
//   method number call is the same on the object a local names, pushed first:
//   the object's id (its local's integer) and the number go into the first two
//   slots; where they do not, both are pushed at the conversion. On an object
//   an identifier names (Bag.add(1)) the identifier's text goes into the
//   first slot, knowing its name. A method call with no further argument is
//   linked the same way, its object bound at the object's push.
// - A number element: a global array element whose index is computed by
//   instructions of the same kind ($list[%i % 1000]). The array name's load
//   and advance are kept for the index's conversion, which selects a
//   remembered element by the number, no text joined; where it does not, it
//   loads and advances the name first and runs as ever. An element assigned
//   a local's number ($list[%i % 1000] = %n) holds the number, its text
//   unwritten, from the local's load to that conversion, which stores it in
//   the element; where it does not, the text is loaded and advanced first.
//
// Rules: the file's code never holds a fused opcode (the reader refuses any
// opcode past OP_LAST_IN_FILE); fusedBase gives the opcode a fused one
// stands in for, for anything that walks code in memory by its layouts.
#pragma once

#include "console/opcodes.h"

// Each row: name, then the opcodes of its sequence in order. "Local" below
// is any variable a selection names; "constant" an OP_LOAD_FLOAT operand.
#define FUSED_FLOAT_ARITHMETIC(X, prefix, ...)                                                              \
   X(prefix##_ADD, __VA_ARGS__, OP_FLOAT_ADD)                                                             \
   X(prefix##_SUB, __VA_ARGS__, OP_FLOAT_SUB)                                                             \
   X(prefix##_MUL, __VA_ARGS__, OP_FLOAT_MUL)                                                             \
   X(prefix##_DIV, __VA_ARGS__, OP_FLOAT_DIV)
#define FUSED_FLOAT_ASSIGNMENT(X, prefix, ...)                                                              \
   X(prefix##_ADD, __VA_ARGS__, OP_FLOAT_ADD, OP_SAVE_VAR_FLOAT, OP_FLOAT_TO_NONE)                       \
   X(prefix##_SUB, __VA_ARGS__, OP_FLOAT_SUB, OP_SAVE_VAR_FLOAT, OP_FLOAT_TO_NONE)                       \
   X(prefix##_MUL, __VA_ARGS__, OP_FLOAT_MUL, OP_SAVE_VAR_FLOAT, OP_FLOAT_TO_NONE)                       \
   X(prefix##_DIV, __VA_ARGS__, OP_FLOAT_DIV, OP_SAVE_VAR_FLOAT, OP_FLOAT_TO_NONE)
#define FUSED_FLOAT_STORE(X)                                                                               \
   X(FUSED_FLOAT_ADD_STORE_LOCAL, OP_FLOAT_ADD, OP_SET_VAR_CREATE, OP_SAVE_VAR_FLOAT, OP_FLOAT_TO_NONE)   \
   X(FUSED_FLOAT_SUB_STORE_LOCAL, OP_FLOAT_SUB, OP_SET_VAR_CREATE, OP_SAVE_VAR_FLOAT, OP_FLOAT_TO_NONE)   \
   X(FUSED_FLOAT_MUL_STORE_LOCAL, OP_FLOAT_MUL, OP_SET_VAR_CREATE, OP_SAVE_VAR_FLOAT, OP_FLOAT_TO_NONE)   \
   X(FUSED_FLOAT_DIV_STORE_LOCAL, OP_FLOAT_DIV, OP_SET_VAR_CREATE, OP_SAVE_VAR_FLOAT, OP_FLOAT_TO_NONE)
#define FUSED_INT_ARITHMETIC(X, prefix, ...)                                                                \
   X(prefix##_XOR, __VA_ARGS__, OP_INT_XOR)                                                               \
   X(prefix##_MOD, __VA_ARGS__, OP_INT_MOD)                                                               \
   X(prefix##_BIT_AND, __VA_ARGS__, OP_INT_BIT_AND)                                                       \
   X(prefix##_BIT_OR, __VA_ARGS__, OP_INT_BIT_OR)                                                         \
   X(prefix##_SHR, __VA_ARGS__, OP_INT_SHR)                                                               \
   X(prefix##_SHL, __VA_ARGS__, OP_INT_SHL)
#define FUSED_FLOAT_BRANCH_SENSES(X, prefix, compare, ...)                                                  \
   X(prefix##_##compare##_JUMP_IF_ZERO, __VA_ARGS__, OP_FLOAT_##compare, OP_JUMP_IF_INT_ZERO)            \
   X(prefix##_##compare##_JUMP_IF_NONZERO, __VA_ARGS__, OP_FLOAT_##compare, OP_JUMP_IF_INT_NONZERO)
#define FUSED_FLOAT_BRANCHES(X, prefix, ...)                                                                \
   FUSED_FLOAT_BRANCH_SENSES(X, prefix, EQ, __VA_ARGS__)                                                  \
   FUSED_FLOAT_BRANCH_SENSES(X, prefix, GT, __VA_ARGS__)                                                  \
   FUSED_FLOAT_BRANCH_SENSES(X, prefix, GE, __VA_ARGS__)                                                  \
   FUSED_FLOAT_BRANCH_SENSES(X, prefix, LT, __VA_ARGS__)                                                  \
   FUSED_FLOAT_BRANCH_SENSES(X, prefix, LE, __VA_ARGS__)                                                  \
   FUSED_FLOAT_BRANCH_SENSES(X, prefix, NE, __VA_ARGS__)

#define FUSED_FIELD_STORES(X, suffix, ...)                                                                  \
   X(FUSED_STORE_INT_FIELD_OF_LOCAL##suffix, OP_INT_TO_STR, OP_STR_ADVANCE, OP_SET_VAR, OP_LOAD_VAR_STR,   \
     OP_SET_OBJECT, OP_SET_FIELD, OP_STR_TERMINATE_REWIND, OP_SAVE_FIELD_STR __VA_ARGS__)                  \
   X(FUSED_STORE_FLOAT_FIELD_OF_LOCAL##suffix, OP_FLOAT_TO_STR, OP_STR_ADVANCE, OP_SET_VAR,                \
     OP_LOAD_VAR_STR, OP_SET_OBJECT, OP_SET_FIELD, OP_STR_TERMINATE_REWIND, OP_SAVE_FIELD_STR __VA_ARGS__)

#define FUSED_NAMED_FIELD_STORES(X, suffix, ...)                                                            \
   X(FUSED_STORE_INT_FIELD_OF_NAMED##suffix, OP_INT_TO_STR, OP_STR_ADVANCE, OP_LOAD_IDENT, OP_SET_OBJECT,     \
     OP_SET_FIELD, OP_STR_TERMINATE_REWIND, OP_SAVE_FIELD_STR __VA_ARGS__)                                 \
   X(FUSED_STORE_FLOAT_FIELD_OF_NAMED##suffix, OP_FLOAT_TO_STR, OP_STR_ADVANCE, OP_LOAD_IDENT, OP_SET_OBJECT, \
     OP_SET_FIELD, OP_STR_TERMINATE_REWIND, OP_SAVE_FIELD_STR __VA_ARGS__)

#define FUSED_OPCODES(X)                                                                                   \
   /* local op top: B := local op B */                                                                     \
   FUSED_FLOAT_ARITHMETIC(X, FUSED_LOCAL_FLOAT, OP_SET_VAR, OP_LOAD_VAR_FLOAT)                            \
   /* local op constant, pushed */                                                                         \
   FUSED_FLOAT_ARITHMETIC(X, FUSED_CONSTANT_LOCAL_FLOAT, OP_LOAD_FLOAT, OP_SET_VAR, OP_LOAD_VAR_FLOAT)     \
   /* local op= top (popped) */                                                                            \
   FUSED_FLOAT_ASSIGNMENT(X, FUSED_ASSIGN_LOCAL_FLOAT, OP_SET_VAR_CREATE, OP_LOAD_VAR_FLOAT)              \
   /* local op= constant */                                                                                \
   FUSED_FLOAT_ASSIGNMENT(X, FUSED_ASSIGN_CONSTANT_LOCAL_FLOAT, OP_LOAD_FLOAT, OP_SET_VAR_CREATE,          \
                          OP_LOAD_VAR_FLOAT)                                                               \
   /* the same on integers: local op top, local op constant (pushed) */                                    \
   FUSED_INT_ARITHMETIC(X, FUSED_LOCAL_INT, OP_SET_VAR, OP_LOAD_VAR_INT)                                  \
   FUSED_INT_ARITHMETIC(X, FUSED_CONSTANT_LOCAL_INT, OP_LOAD_INT, OP_SET_VAR, OP_LOAD_VAR_INT)             \
   /* local compared with the top (popped) or a constant, taken by the jump after */                       \
   FUSED_FLOAT_BRANCHES(X, FUSED_LOCAL_FLOAT, OP_SET_VAR, OP_LOAD_VAR_FLOAT)                              \
   FUSED_FLOAT_BRANCHES(X, FUSED_CONSTANT_LOCAL_FLOAT, OP_LOAD_FLOAT, OP_SET_VAR, OP_LOAD_VAR_FLOAT)       \
   /* local := top (popped), or A op B of the two tops (both popped) */                                   \
   X(FUSED_STORE_LOCAL_FLOAT, OP_SET_VAR_CREATE, OP_SAVE_VAR_FLOAT, OP_FLOAT_TO_NONE)                     \
   FUSED_FLOAT_STORE(X)                                                                                    \
   /* global array element selected by a local index; QUIET: its name, never read, not written */       \
   X(FUSED_SELECT_ELEMENT_QUIET, OP_LOAD_IDENT, OP_STR_ADVANCE, OP_SET_VAR, OP_LOAD_VAR_STR, OP_STR_REWIND,\
     OP_SET_VAR_ARRAY)                                                                                     \
   X(FUSED_SELECT_ELEMENT, OP_LOAD_IDENT, OP_STR_ADVANCE, OP_SET_VAR, OP_LOAD_VAR_STR, OP_STR_REWIND,      \
     OP_SET_VAR_ARRAY)                                                                                     \
   X(FUSED_SELECT_ELEMENT_CREATE_QUIET, OP_LOAD_IDENT, OP_STR_ADVANCE, OP_SET_VAR, OP_LOAD_VAR_STR,       \
     OP_STR_REWIND, OP_SET_VAR_ARRAY_CREATE)                                                               \
   X(FUSED_SELECT_ELEMENT_CREATE, OP_LOAD_IDENT, OP_STR_ADVANCE, OP_SET_VAR, OP_LOAD_VAR_STR,             \
     OP_STR_REWIND, OP_SET_VAR_ARRAY_CREATE)                                                               \
   /* $array[%index] = %local; its value text left unread */                                               \
   X(FUSED_STORE_ELEMENT_FROM_LOCAL, OP_SET_VAR, OP_LOAD_VAR_STR, OP_STR_ADVANCE, OP_LOAD_IDENT,          \
     OP_STR_ADVANCE, OP_SET_VAR, OP_LOAD_VAR_STR, OP_STR_REWIND, OP_SET_VAR_ARRAY_CREATE,                  \
     OP_STR_TERMINATE_REWIND, OP_SAVE_VAR_STR)                                                             \
   /* a field of the object a local names: read, its QUIET name text never read and not written */        \
   X(FUSED_LOAD_FIELD_INT_OF_LOCAL_QUIET, OP_SET_VAR, OP_LOAD_VAR_STR, OP_SET_OBJECT, OP_SET_FIELD,        \
     OP_LOAD_FIELD_INT)                                                                                    \
   X(FUSED_LOAD_FIELD_FLOAT_OF_LOCAL_QUIET, OP_SET_VAR, OP_LOAD_VAR_STR, OP_SET_OBJECT, OP_SET_FIELD,      \
     OP_LOAD_FIELD_FLOAT)                                                                                  \
   X(FUSED_LOAD_FIELD_STR_OF_LOCAL, OP_SET_VAR, OP_LOAD_VAR_STR, OP_SET_OBJECT, OP_SET_FIELD,              \
     OP_LOAD_FIELD_STR)                                                                                    \
   /* ... or assigned a number from the top (popped), the number's text written once; RETURNED: the   */  \
   /* function's last statement, whose value is its result                                            */  \
   FUSED_FIELD_STORES(X, _RETURNED, , OP_STR_TO_NONE, OP_RETURN)                                           \
   /* ... QUIET: the number's text, never read afterwards, written only when the field is read        */  \
   FUSED_FIELD_STORES(X, _QUIET, )                                                                         \
   FUSED_FIELD_STORES(X, , )                                                                               \
   /* the same on the object an identifier names (Bag.count): read, QUIET as above, or assigned */         \
   X(FUSED_LOAD_FIELD_INT_OF_NAMED_QUIET, OP_LOAD_IDENT, OP_SET_OBJECT, OP_SET_FIELD, OP_LOAD_FIELD_INT)  \
   X(FUSED_LOAD_FIELD_FLOAT_OF_NAMED_QUIET, OP_LOAD_IDENT, OP_SET_OBJECT, OP_SET_FIELD, OP_LOAD_FIELD_FLOAT)\
   X(FUSED_LOAD_FIELD_STR_OF_NAMED, OP_LOAD_IDENT, OP_SET_OBJECT, OP_SET_FIELD, OP_LOAD_FIELD_STR)         \
   FUSED_NAMED_FIELD_STORES(X, _RETURNED, , OP_STR_TO_NONE, OP_RETURN)                                     \
   FUSED_NAMED_FIELD_STORES(X, _QUIET, )                                                                   \
   FUSED_NAMED_FIELD_STORES(X, , )                                                                         \
   /* a result dropped that nothing reads afterwards */                                                    \
   X(FUSED_DROP_UNREAD_STRING, OP_STR_TO_NONE)                                                             \
   /* a variable assigned a text that nothing reads afterwards (a call's result, say: see              */  \
   /* gCallWantsNumber): its selection, the store after it                                             */  \
   X(FUSED_STORE_UNREAD_TEXT, OP_SET_VAR_CREATE, OP_SAVE_VAR_STR)                                          \
   /* a local's value returned */                                                                          \
   X(FUSED_RETURN_LOCAL, OP_SET_VAR, OP_LOAD_VAR_STR, OP_RETURN)                                          \
   /* a function call whose one argument is a number (see linkNumberCall): its frame's opening, and the */ \
   /* argument's text conversion and push, or its literal's load and push                             */ \
   X(FUSED_OPEN_NUMBER_CALL, OP_PUSH_FRAME)                                                                \
   X(FUSED_FLOAT_ARGUMENT_CALL, OP_FLOAT_TO_STR, OP_PUSH_ARG)                                              \
   X(FUSED_INT_ARGUMENT_CALL, OP_INT_TO_STR, OP_PUSH_ARG)                                                  \
   X(FUSED_LITERAL_ARGUMENT_CALL, OP_LOAD_STR, OP_PUSH_ARG)                                                \
   /* a method call on the object a local names whose one further argument is a number: its frame's   */  \
   /* opening and the object's push (the argument as above)                                           */  \
   X(FUSED_OPEN_METHOD_NUMBER_CALL, OP_PUSH_FRAME, OP_SET_VAR, OP_LOAD_VAR_STR, OP_PUSH_ARG)               \
   /* ... on the object an identifier names                                                           */  \
   X(FUSED_OPEN_NAMED_METHOD_NUMBER_CALL, OP_PUSH_FRAME, OP_LOAD_IDENT, OP_PUSH_ARG)                       \
   /* a method call with no further argument on the object a local or an identifier names: its frame's */ \
   /* opening and the object's push, the call after them                                              */  \
   X(FUSED_LOCAL_METHOD_CALL, OP_PUSH_FRAME, OP_SET_VAR, OP_LOAD_VAR_STR, OP_PUSH_ARG)                     \
   X(FUSED_NAMED_METHOD_CALL, OP_PUSH_FRAME, OP_LOAD_IDENT, OP_PUSH_ARG)                                   \
   /* a global array element whose index is a number (see linkElementIndex): the array name's load,   */ \
   /* kept for the index's conversion, which selects the element                                      */ \
   X(FUSED_OPEN_ELEMENT, OP_LOAD_IDENT, OP_STR_ADVANCE)                                                    \
   /* ... assigned a local: the local's text, held as its number for the index's conversion to store */     \
   X(FUSED_OPEN_ELEMENT_VALUE, OP_SET_VAR, OP_LOAD_VAR_STR, OP_STR_ADVANCE)                                \
   X(FUSED_INT_ELEMENT_INDEX, OP_INT_TO_STR, OP_STR_REWIND)                                                \
   X(FUSED_FLOAT_ELEMENT_INDEX, OP_FLOAT_TO_STR, OP_STR_REWIND)                                            \
   /* local pushed (after the rows above that begin the same way) */                                       \
   X(FUSED_LOAD_LOCAL_FLOAT, OP_SET_VAR, OP_LOAD_VAR_FLOAT)

/// Fused opcodes, numbered from FusedFirst (past the file's opcodes and
/// OP_BREAK and OP_ILLEGAL, below 256 so that the dispatch table holds them).
enum FusedOpcode : U32
{
   FusedBeforeFirst = 0x9F,
#define FUSED_OPCODE_ENUM(name, ...) name,
   FUSED_OPCODES(FUSED_OPCODE_ENUM)
#undef FUSED_OPCODE_ENUM
   FusedEnd
};
constexpr U32 FusedFirst = FusedBeforeFirst + 1;
static_assert(FusedFirst > OP_COUNT && FusedEnd <= 256, "fused opcodes lie between the file's and 256");

/// The opcode a fused one stands in for (the first of its sequence); any other opcode itself.
U32 fusedBase(U32 opcode);

/// Rewrites the sequences of the function body code[begin, end) into their
/// fused opcodes. slotOf holds the local slots beside the code (see
/// CodeBlock::localSlots): the element rows need their index in a slot.
void fuseInstructions(U32* code, U32 begin, U32 end, const U32* slotOf);

/// Whether the current string the instruction at code[at] finds is never
/// read (each path writes a new one first), within the body code[begin, end).
bool currentStringIsDead(const U32* code, U32 at, U32 begin, U32 end);
