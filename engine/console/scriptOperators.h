// The operators of the script syntaxes: one row per operator token.
//
// Concepts:
// - A row drives both the parser and the code generator: the binding power
//   and the node a binary use builds, the node a prefix use builds, the
//   instruction and the kind its operands are compiled as, and the
//   compound-assignment and step tokens ("+=", "++") that apply it to a
//   variable or field.
// - Nodes keep the operator's token (a character or a CsToken); the code
//   generator looks its row up again, so no other place spells an operator.
// - Binding power: higher binds tighter; every binary operator is
//   left-associative; 0 means the token is no binary operator.
#pragma once

#include "console/csScanner.h"
#include "console/opcodes.h"

/// The node a binary use of the operator builds.
enum class BinaryNode : U8
{
   None,           ///< not a binary operator
   Float,          ///< FloatBinaryExprNode: float operands and result
   Int,            ///< IntBinaryExprNode: operands of the row's kind, integer result
   ShortCircuit,   ///< IntBinaryExprNode whose opcode is a keep-jump over the right operand
   StringEqual,    ///< StreqExprNode ("$=")
   StringNotEqual, ///< StreqExprNode, negated ("!$=")
   Concat,         ///< StrcatExprNode with the token's joining character
   Conditional,    ///< "?" ... ":" (ConditionalExprNode)
};

/// The node a prefix use of the operator builds.
enum class UnaryNode : U8
{
   None,     ///< not a prefix operator
   Float,    ///< FloatUnaryExprNode ("-")
   Int,      ///< IntUnaryExprNode ("!", "~")
   TagDeref, ///< TTagDerefNode ("*")
};

struct ScriptOperator
{
   S32 token;           ///< a character or a CsToken
   S32 power;           ///< binding power as a binary operator; 0: none
   BinaryNode binary;   ///< the node of a binary use
   U32 opcode;          ///< the binary (and compound-assignment) instruction; OP_COUNT: none
   TypeReq operandKind; ///< the kind its operands are compiled as (binary and compound uses)
   S32 assignToken;     ///< the compound assignment that applies it ("+="); 0: none
   S32 stepToken;       ///< the update that applies it with the operand 1.0 ("++"); 0: none
   UnaryNode unary;     ///< the node of a prefix use
   U32 unaryOpcode;     ///< the prefix instruction for an integer operand
   U32 unaryFloatOpcode; ///< for an operand that prefers float or string; OP_COUNT: the operand is always an integer
};

/// The row of token; for a token that is no operator, a row with power 0 and no nodes.
const ScriptOperator& findOperator(S32 token);
/// The row whose compound-assignment or step token is token; none when it is neither.
const ScriptOperator* findUpdateOperator(S32 token);
