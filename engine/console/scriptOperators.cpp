/*
 * Answers what a script token means as an operator: its power, syntax nodes, opcodes and operand
 * kind. One constant table holds a row per operator, and an index built from it at compile time
 * turns a token into its row without searching. Both lookups check the token's range, read the
 * index and return constant data, so there is no set-up call and no changing state.
 */
#include "console/scriptOperators.h"

namespace
{
constexpr TypeReq Int = TypeReqUInt;
constexpr TypeReq Float = TypeReqFloat;
constexpr TypeReq Str = TypeReqString;
// Fills the opcode columns of rows that have no such opcode, as in the TOK_CONCAT row.
constexpr U32 None = OP_COUNT;

// token, power, binary node, opcode, operand kind, assignment, step, unary node, unary opcodes
constexpr ScriptOperator gOperators[] = {
   {'*', 12, BinaryNode::Float, OP_FLOAT_MUL, Float, opMLASN, 0, UnaryNode::TagDeref, None, None},
   {'/', 12, BinaryNode::Float, OP_FLOAT_DIV, Float, opDVASN, 0, UnaryNode::None, None, None},
   {'%', 12, BinaryNode::Int, OP_INT_MOD, Int, opMODASN, 0, UnaryNode::None, None, None},
   {'+', 11, BinaryNode::Float, OP_FLOAT_ADD, Float, opPLASN, opPLUSPLUS, UnaryNode::None, None, None},
   {'-', 11, BinaryNode::Float, OP_FLOAT_SUB, Float, opMIASN, opMINUSMINUS, UnaryNode::Float, OP_FLOAT_NEG, None},
   {opSHL, 10, BinaryNode::Int, OP_INT_SHL, Int, opSLASN, 0, UnaryNode::None, None, None},
   {opSHR, 10, BinaryNode::Int, OP_INT_SHR, Int, opSRASN, 0, UnaryNode::None, None, None},
   {TOK_CONCAT, 9, BinaryNode::Concat, None, Str, 0, 0, UnaryNode::None, None, None},
   {opSTREQ, 9, BinaryNode::StringEqual, OP_STR_COMPARE, Str, 0, 0, UnaryNode::None, None, None},
   {opSTRNE, 9, BinaryNode::StringNotEqual, OP_STR_COMPARE, Str, 0, 0, UnaryNode::None, None, None},
   {'<', 8, BinaryNode::Int, OP_FLOAT_LT, Float, 0, 0, UnaryNode::None, None, None},
   {'>', 8, BinaryNode::Int, OP_FLOAT_GT, Float, 0, 0, UnaryNode::None, None, None},
   {opLE, 8, BinaryNode::Int, OP_FLOAT_LE, Float, 0, 0, UnaryNode::None, None, None},
   {opGE, 8, BinaryNode::Int, OP_FLOAT_GE, Float, 0, 0, UnaryNode::None, None, None},
   {opEQ, 7, BinaryNode::Int, OP_FLOAT_EQ, Float, 0, 0, UnaryNode::None, None, None},
   {opNE, 7, BinaryNode::Int, OP_FLOAT_NE, Float, 0, 0, UnaryNode::None, None, None},
   {'&', 6, BinaryNode::Int, OP_INT_BIT_AND, Int, opANDASN, 0, UnaryNode::None, None, None},
   {'^', 5, BinaryNode::Int, OP_INT_XOR, Int, opXORASN, 0, UnaryNode::None, None, None},
   {'|', 4, BinaryNode::Int, OP_INT_BIT_OR, Int, opORASN, 0, UnaryNode::None, None, None},
   {opAND, 3, BinaryNode::ShortCircuit, OP_JUMP_IF_ZERO_KEEP, Int, 0, 0, UnaryNode::None, None, None},
   {opOR, 2, BinaryNode::ShortCircuit, OP_JUMP_IF_NONZERO_KEEP, Int, 0, 0, UnaryNode::None, None, None},
   {'?', 1, BinaryNode::Conditional, None, TypeReqNone, 0, 0, UnaryNode::None, None, None},
   {'!', 0, BinaryNode::None, None, TypeReqNone, 0, 0, UnaryNode::Int, OP_INT_NOT, OP_FLOAT_NOT},
   {'~', 0, BinaryNode::None, None, TypeReqNone, 0, 0, UnaryNode::Int, OP_INT_COMPLEMENT, None},
};

// Has power 0 and BinaryNode::None like the '!' and '~' rows, so a token without a row looks
// equally non-binary.
constexpr ScriptOperator gNoOperator{0, 0, BinaryNode::None, None, TypeReqNone, 0, 0, UnaryNode::None, None, None};

/// Row index + 1 by token (0: no row), and the same by compound-assignment and step token.
struct OperatorIndex
{
   U8 byToken[CsTokenEnd] = {};
   U8 byUpdate[CsTokenEnd] = {};

   constexpr OperatorIndex()
   {
      for (U32 row = 0; row < sizeof(gOperators) / sizeof(gOperators[0]); row++)
      {
         // Storing row + 1 keeps 0 free for "no row": '*' in row 0 is stored as 1. A token
         // repeated in a later row would replace the earlier entry, so '-' keeps its binary and
         // unary forms in one row.
         byToken[gOperators[row].token] = U8(row + 1);
         // Without this test, rows with no assignment token would register themselves under token
         // 0.
         if (gOperators[row].assignToken)
            byUpdate[gOperators[row].assignToken] = U8(row + 1);
         if (gOperators[row].stepToken)
            byUpdate[gOperators[row].stepToken] = U8(row + 1);
      }
   }
};

constexpr OperatorIndex gIndex;

// Both index arrays have CsTokenEnd entries, so a negative token or CsTokenEnd itself must not
// reach them.
bool inRange(S32 token) { return token >= 0 && token < CsTokenEnd; }
} // namespace

const ScriptOperator& findOperator(S32 token)
{
   const U8 row = inRange(token) ? gIndex.byToken[token] : 0;
   return row ? gOperators[row - 1] : gNoOperator;
}

// Compound assignments and steps share one index: opPLASN and opPLUSPLUS both give the '+' row,
// and the caller compares the token with the row's fields to tell them apart. Null means neither.
const ScriptOperator* findUpdateOperator(S32 token)
{
   const U8 row = inRange(token) ? gIndex.byUpdate[token] : 0;
   return row ? &gOperators[row - 1] : nullptr;
}
