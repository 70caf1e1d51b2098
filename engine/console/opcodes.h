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
// - Stack effect (third column): what the instruction takes from and gives to
//   the typed stacks of the running execution, as "taken>given" with one
//   letter per value: i integer, f float, s pending string entry. "]" taken
//   closes the innermost argument frame (its arguments and the frame's own
//   entry); "[" given opens one. "a|b": a when the instruction's first (I)
//   operand is non-zero, b when it is zero.
// - Flow (fourth column, ScriptFlow): where execution goes next, and what the
//   jump edge of a branch does to the stacks.
// - SCRIPT_OPCODES is the one table: the enum, the names, the operand
//   layouts and stack effects used by the code generator's checks, the
//   ".dso" reader's checks (codePaths.h) and the interpreter all come from it.
#pragma once

#include "platform/types.h"

#define SCRIPT_OPCODES(X)                                                                                  \
   X(OP_DECLARE_FUNCTION, "NNNIJI*", "", Declare)             /* name ns package hasBody end argc */       \
   X(OP_CREATE_OBJECT, "NIJ", "]>", CreateObject)             /* parent name, isDataBlock, fail target */  \
   X(OP_ADD_OBJECT, "I", "i>i|i>ii", AddObject)               /* placeAtRoot */                            \
   X(OP_END_OBJECT, "I", "|i>", EndObject)                    /* placeAtRoot */                            \
   X(OP_JUMP_IF_FLOAT_ZERO, "J", "f>", Branch)                                                             \
   X(OP_JUMP_IF_INT_ZERO, "J", "i>", Branch)                                                               \
   X(OP_JUMP_IF_FLOAT_NONZERO, "J", "f>", Branch)                                                          \
   X(OP_JUMP_IF_INT_NONZERO, "J", "i>", Branch)                                                            \
   X(OP_JUMP_IF_ZERO_KEEP, "J", "i>", BranchKeep)                                                          \
   X(OP_JUMP_IF_NONZERO_KEEP, "J", "i>", BranchKeep)                                                       \
   X(OP_JUMP, "J", "", Jump)                                                                               \
   X(OP_RETURN, "", "", Return)                                                                            \
   X(OP_FLOAT_EQ, "", "ff>i", Next)                                                                        \
   X(OP_FLOAT_GT, "", "ff>i", Next)                                                                        \
   X(OP_FLOAT_GE, "", "ff>i", Next)                                                                        \
   X(OP_FLOAT_LT, "", "ff>i", Next)                                                                        \
   X(OP_FLOAT_LE, "", "ff>i", Next)                                                                        \
   X(OP_FLOAT_NE, "", "ff>i", Next)                                                                        \
   X(OP_INT_XOR, "", "ii>i", Next)                                                                         \
   X(OP_INT_MOD, "", "ii>i", Next)                                                                         \
   X(OP_INT_BIT_AND, "", "ii>i", Next)                                                                     \
   X(OP_INT_BIT_OR, "", "ii>i", Next)                                                                      \
   X(OP_INT_NOT, "", "i>i", Next)                                                                          \
   X(OP_FLOAT_NOT, "", "f>i", Next)                                                                        \
   X(OP_INT_COMPLEMENT, "", "i>i", Next)                                                                   \
   X(OP_INT_SHR, "", "ii>i", Next)                                                                         \
   X(OP_INT_SHL, "", "ii>i", Next)                                                                         \
   X(OP_LOGICAL_AND, "", "ii>i", Next)                                                                     \
   X(OP_LOGICAL_OR, "", "ii>i", Next)                                                                      \
   X(OP_FLOAT_ADD, "", "ff>f", Next)                                                                       \
   X(OP_FLOAT_SUB, "", "ff>f", Next)                                                                       \
   X(OP_FLOAT_MUL, "", "ff>f", Next)                                                                       \
   X(OP_FLOAT_DIV, "", "ff>f", Next)                                                                       \
   X(OP_FLOAT_NEG, "", "f>f", Next)                                                                        \
   X(OP_SET_VAR, "N", "", Next)                                                                            \
   X(OP_SET_VAR_CREATE, "N", "", Next)                                                                     \
   X(OP_SET_VAR_ARRAY, "", "", Next)                                                                       \
   X(OP_SET_VAR_ARRAY_CREATE, "", "", Next)                                                                \
   X(OP_LOAD_VAR_INT, "", ">i", Next)                                                                      \
   X(OP_LOAD_VAR_FLOAT, "", ">f", Next)                                                                    \
   X(OP_LOAD_VAR_STR, "", "", Next)                                                                        \
   X(OP_SAVE_VAR_INT, "", "i>i", Next)                        /* A stays */                                \
   X(OP_SAVE_VAR_FLOAT, "", "f>f", Next)                                                                   \
   X(OP_SAVE_VAR_STR, "", "", Next)                                                                        \
   X(OP_SET_OBJECT, "", "", Next)                                                                          \
   X(OP_SET_OBJECT_NEW, "", "", Next)                                                                      \
   X(OP_SET_FIELD, "N", "", Next)                                                                          \
   X(OP_SET_FIELD_ARRAY, "", "", Next)                                                                     \
   X(OP_LOAD_FIELD_INT, "", ">i", Next)                                                                    \
   X(OP_LOAD_FIELD_FLOAT, "", ">f", Next)                                                                  \
   X(OP_LOAD_FIELD_STR, "", "", Next)                                                                      \
   X(OP_SAVE_FIELD_INT, "", "i>i", Next)                                                                   \
   X(OP_SAVE_FIELD_FLOAT, "", "f>f", Next)                                                                 \
   X(OP_SAVE_FIELD_STR, "", "", Next)                                                                      \
   X(OP_STR_TO_INT, "", ">i", Next)                                                                        \
   X(OP_STR_TO_FLOAT, "", ">f", Next)                                                                      \
   X(OP_STR_TO_NONE, "", "", Next)                                                                         \
   X(OP_FLOAT_TO_INT, "", "f>i", Next)                                                                     \
   X(OP_FLOAT_TO_STR, "", "f>", Next)                                                                      \
   X(OP_FLOAT_TO_NONE, "", "f>", Next)                                                                     \
   X(OP_INT_TO_FLOAT, "", "i>f", Next)                                                                     \
   X(OP_INT_TO_STR, "", "i>", Next)                                                                        \
   X(OP_INT_TO_NONE, "", "i>", Next)                                                                       \
   X(OP_LOAD_INT, "I", ">i", Next)                                                                         \
   X(OP_LOAD_FLOAT, "F", ">f", Next)                                                                       \
   X(OP_TAG_TO_STR, "S", "", Next)                                                                         \
   X(OP_LOAD_STR, "S", "", Next)                                                                           \
   X(OP_LOAD_IDENT, "N", "", Next)                                                                         \
   X(OP_CALL_RESOLVE, "NNI", "]>", Next)                      /* function, ns, call type */                \
   X(OP_CALL, "NNI", "]>", Next)                              /* function, entry or ns, call type */       \
   X(OP_STR_ADVANCE, "", ">s", Next)                                                                       \
   X(OP_STR_ADVANCE_CHAR, "I", ">s", Next)                                                                 \
   X(OP_STR_ADVANCE_COMMA, "", ">s", Next)                                                                 \
   X(OP_STR_ADVANCE_NUL, "", ">s", Next)                                                                   \
   X(OP_STR_REWIND, "", "s>", Next)                                                                        \
   X(OP_STR_TERMINATE_REWIND, "", "s>", Next)                                                              \
   X(OP_STR_COMPARE, "", "s>i", Next)                                                                      \
   X(OP_PUSH_ARG, "", ">s", Next)                                                                          \
   X(OP_PUSH_FRAME, "", ">[", Next)                                                                        \
   X(OP_BREAK, "", "", Return)                                /* written over an opcode in memory */       \
   X(OP_ILLEGAL, "", "", Return)                              /* never emitted; ends execution */

enum ScriptOpcode : U32
{
#define SCRIPT_OPCODE_ENUM(name, operands, effect, flow) name,
   SCRIPT_OPCODES(SCRIPT_OPCODE_ENUM)
#undef SCRIPT_OPCODE_ENUM
   OP_COUNT
};

static_assert(OP_TAG_TO_STR == 65 && OP_PUSH_FRAME == 78 && OP_ILLEGAL == 80,
              "opcode numbers are part of the compiled script format");

/// Highest opcode a compiled script file may hold (OP_BREAK and OP_ILLEGAL never appear there).
constexpr U32 OP_LAST_IN_FILE = OP_PUSH_FRAME;

/// Where execution goes after an instruction (the J operand is the
/// instruction's first jump operand).
enum class ScriptFlow : U8
{
   Next,         ///< the next instruction
   Jump,         ///< the J operand
   Branch,       ///< the next instruction or the J operand; the effect applies to both
   BranchKeep,   ///< the next instruction with the effect, or the J operand with the stacks unchanged
   Return,       ///< ends the execution: every stack must be back where it started
   Declare,      ///< the J operand (the declaration's end); the body between is code of its own
   CreateObject, ///< the next instruction, building an object; or the J operand (the fail target)
   AddObject,    ///< the next instruction; or, stacks unchanged, the built object's fail target
   EndObject,    ///< the next instruction; the object block ends
};

/// One instruction's effect on the typed stacks (see the table's third column).
struct StackEffect
{
   U8 intsTaken = 0, intsGiven = 0;
   U8 floatsTaken = 0, floatsGiven = 0;
   U8 stringsTaken = 0, stringsGiven = 0;
   bool closesFrame = false; ///< taken first: the innermost argument frame
   bool opensFrame = false;  ///< given last: a new argument frame (one string entry)

   constexpr bool operator==(const StackEffect&) const = default;
};

/// The effect text's form for a non-zero (whenSet) or zero first operand.
struct OpcodeStackEffect
{
   StackEffect whenSet, whenZero;
   bool valid = true; ///< false when the text does not follow the notation
};

/// Parses a stack-effect text of the table (constexpr, so the table is checked as it is compiled).
constexpr OpcodeStackEffect parseStackEffect(const char* text)
{
   OpcodeStackEffect result;
   StackEffect* form = &result.whenSet;
   bool given = false;
   bool split = false;
   for (const char* c = text; *c; c++)
   {
      switch (*c)
      {
      case '>':
         result.valid = result.valid && !given;
         given = true;
         break;
      case '|':
         result.valid = result.valid && !split;
         split = true;
         form = &result.whenZero;
         given = false;
         break;
      case 'i': given ? form->intsGiven++ : form->intsTaken++; break;
      case 'f': given ? form->floatsGiven++ : form->floatsTaken++; break;
      case 's': given ? form->stringsGiven++ : form->stringsTaken++; break;
      case ']': result.valid = result.valid && !given; form->closesFrame = true; break;
      case '[': result.valid = result.valid && given; form->opensFrame = true; break;
      default: result.valid = false; break;
      }
   }
   if (!split)
      result.whenZero = result.whenSet;
   return result;
}

#define SCRIPT_OPCODE_EFFECT_CHECK(name, operands, effect, flow)                                        \
   static_assert(parseStackEffect(effect).valid, #name ": stack effect text outside the notation");
SCRIPT_OPCODES(SCRIPT_OPCODE_EFFECT_CHECK)
#undef SCRIPT_OPCODE_EFFECT_CHECK

/// What the table says of one opcode, worked out as the program is compiled:
/// every reader of code (the ".dso" checks, the interpreter's fusing) asks
/// it once per instruction, so it is a plain lookup.
struct OpcodeInfo
{
   const char* name;
   const char* operands;
   OpcodeStackEffect effect;
   ScriptFlow flow;
   /// Operand words before any counted ones (the letters other than '*').
   U8 fixedOperands;
   /// Whether the last fixed operand counts further words ('*').
   bool counted;
   /// Index of the first J operand among the operand words, or -1.
   S8 firstJump;
   /// Whether an instruction of it only moves the value and string depths
   /// (the same whatever its operands) and goes on to the next one.
   bool plain;
   /// The fixed operand words of each kind the ".dso" reader checks, bit k
   /// for the word k after the opcode (counted words are all names).
   U32 nameWords, jumpWords, stringWords, floatWords;
   /// Whether the reader checks any operand word of it (most opcodes: none).
   bool checked;
};

constexpr OpcodeInfo makeOpcodeInfo(const char* name, const char* operands, const char* effect, ScriptFlow flow)
{
   OpcodeInfo info{name, operands, parseStackEffect(effect), flow, 0, false, -1, false, 0, 0, 0, 0, false};
   for (const char* kind = operands; *kind; kind++)
   {
      if (*kind == '*')
      {
         info.counted = true;
         continue;
      }
      if (*kind == 'J' && info.firstJump < 0)
         info.firstJump = S8(info.fixedOperands);
      const U32 bit = 1u << info.fixedOperands;
      info.nameWords |= *kind == 'N' ? bit : 0;
      info.jumpWords |= *kind == 'J' ? bit : 0;
      info.stringWords |= *kind == 'S' ? bit : 0;
      info.floatWords |= *kind == 'F' ? bit : 0;
      info.fixedOperands++;
   }
   info.checked = info.counted || (info.nameWords | info.jumpWords | info.stringWords | info.floatWords) != 0;
   const StackEffect& set = info.effect.whenSet;
   info.plain = flow == ScriptFlow::Next && !info.counted && !set.closesFrame && !set.opensFrame &&
                set == info.effect.whenZero;
   return info;
}

inline constexpr OpcodeInfo OpcodeTable[] = {
#define SCRIPT_OPCODE_INFO(name, operands, effect, flow) makeOpcodeInfo(#name, operands, effect, ScriptFlow::flow),
   SCRIPT_OPCODES(SCRIPT_OPCODE_INFO)
#undef SCRIPT_OPCODE_INFO
};
inline constexpr StackEffect NoStackEffect{};

/// The opcode's name, e.g. "OP_LOAD_INT"; "OP_ILLEGAL" for numbers past the table.
inline const char* getOpcodeName(U32 opcode) { return opcode < OP_COUNT ? OpcodeTable[opcode].name : "OP_ILLEGAL"; }
/// The operand layout letters (see above); "" for numbers past the table.
inline const char* getOpcodeOperands(U32 opcode) { return opcode < OP_COUNT ? OpcodeTable[opcode].operands : ""; }

/// The effect of an instruction of this opcode whose first operand is
/// firstOperand (it matters only for the "a|b" rows); none for numbers past the table.
inline const StackEffect& getStackEffect(U32 opcode, U32 firstOperand)
{
   if (opcode >= OP_COUNT)
      return NoStackEffect;
   const OpcodeStackEffect& effect = OpcodeTable[opcode].effect;
   return firstOperand != 0 ? effect.whenSet : effect.whenZero;
}
/// The opcode's flow; Return for numbers past the table (they end execution).
inline ScriptFlow getOpcodeFlow(U32 opcode) { return opcode < OP_COUNT ? OpcodeTable[opcode].flow : ScriptFlow::Return; }

/// getInstructionSize of the instruction at code[ip] read as having opcode's
/// layout (for code in memory whose opcode word stands in for another).
inline U32 getInstructionSizeAs(U32 opcode, const U32* code, U32 ip, U32 available)
{
   if (available == 0)
      return 0;
   if (opcode >= OP_COUNT)
      return 1;
   const OpcodeInfo& info = OpcodeTable[opcode];
   U64 size = 1 + U64(info.fixedOperands);
   if (size > available)
      return 0;
   // The count operand is the last fixed word.
   if (info.counted)
      size += code[ip + size - 1];
   return size <= available ? U32(size) : 0;
}
/// Number of words of the instruction starting at code[ip] (opcode included),
/// given that `available` words follow ip (ip's word included). 0 when the
/// instruction does not fit in them.
inline U32 getInstructionSize(const U32* code, U32 ip, U32 available)
{
   return available == 0 ? 0 : getInstructionSizeAs(code[ip], code, ip, available);
}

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
