// Code generation: each node emits its code once, through a CodeStream.
//
// The same emit functions run in the counting pass and in the writing pass
// (codeStream.h), so constants enter the tables in the order the code uses
// them, and a node looks up again in the second pass what it found in the
// first (equal texts and numbers share one table entry).
#include "console/ast.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/scriptOperators.h"
#include "platform/numberText.h"
#include "platform/platform.h"

using namespace Compiler;

namespace
{
CodeOperand ident(StringTableEntry entry) { return CodeOperand::ofName(entry); }

/// A float truncated toward zero, as a code word (out-of-range values saturate).
U32 truncateToWord(F64 value)
{
   if (!(value == value))
      return 0;
   if (value >= 9.2e18)
      return U32(S64(0x7FFFFFFFFFFFFFFFll));
   if (value <= -9.2e18)
      return 0;
   return U32(S64(value));
}

/// The number a text stands for when used as a number (see the warning).
F64 textNumericValue(const char* text, const StmtNode* node, const CodeStream& code)
{
   const F64 value = dAtof(text);
   if (value != 0)
      return value;
   if (dStrcasecmp(text, "true") == 0)
      return 1;
   if (dStrcasecmp(text, "false") != 0 && node->fileName && code.firstPassWarnings())
      Con::warnf(ConsoleTypeGeneral, "%s (%d): string always evaluates to 0.", node->fileName, node->lineNumber);
   return 0;
}

/// A number constant for the numeric kinds: OP_LOAD_INT of it truncated, or OP_LOAD_FLOAT of its table index.
void emitNumber(CodeStream& code, F64 value, TypeReq type)
{
   if (type == TypeReqUInt)
      code.emit(OP_LOAD_INT, {truncateToWord(value)});
   else
      code.emit(OP_LOAD_FLOAT, {currentFloats->add(value)});
}

/// Integer when the condition prefers integer, otherwise float.
TypeReq conditionKind(ExprNode* condition)
{
   return condition->getPreferredType() == TypeReqUInt ? TypeReqUInt : TypeReqFloat;
}

U32 zeroJump(TypeReq kind) { return kind == TypeReqUInt ? OP_JUMP_IF_INT_ZERO : OP_JUMP_IF_FLOAT_ZERO; }
U32 nonZeroJump(TypeReq kind) { return kind == TypeReqUInt ? OP_JUMP_IF_INT_NONZERO : OP_JUMP_IF_FLOAT_NONZERO; }

/// The typed instruction of a family by kind: integer, float, or (anything else) string.
U32 byKind(TypeReq kind, U32 forInt, U32 forFloat, U32 forString)
{
   return kind == TypeReqUInt ? forInt : kind == TypeReqFloat ? forFloat : forString;
}

/// An argument list: each argument as a string, followed by OP_PUSH_ARG.
void emitArgs(CodeStream& code, ExprNode* args)
{
   for (ExprNode* arg = args; arg; arg = (ExprNode*)arg->next)
   {
      arg->emit(code, TypeReqString);
      code.emit(OP_PUSH_ARG);
   }
}

/// The string of an index list or a joined text for a numeric kind; nothing for string or none.
void emitStringToNumber(CodeStream& code, TypeReq type)
{
   if (type == TypeReqUInt || type == TypeReqFloat)
      code.emitConversion(TypeReqString, type);
}

/// The two texts joined: left as string, the advance instruction, right as string, OP_STR_REWIND.
void emitJoin(CodeStream& code, ExprNode* left, ExprNode* right, U32 advance,
              std::initializer_list<CodeOperand> operands)
{
   left->emit(code, TypeReqString);
   code.emit(advance, operands);
   right->emit(code, TypeReqString);
   code.emit(OP_STR_REWIND);
}

// The variable selection shared by assignments and update operators:
// OP_SET_VAR_CREATE name, or for an indexed variable
// OP_LOAD_IDENT name, OP_STR_ADVANCE, index, OP_STR_REWIND, OP_SET_VAR_ARRAY_CREATE.
void emitVarSelect(CodeStream& code, StringTableEntry varName, ExprNode* index)
{
   if (!index)
   {
      code.emit(OP_SET_VAR_CREATE, {ident(varName)});
      return;
   }
   code.emit(OP_LOAD_IDENT, {ident(varName)});
   code.emit(OP_STR_ADVANCE);
   index->emit(code, TypeReqString);
   code.emit(OP_STR_REWIND);
   code.emit(OP_SET_VAR_ARRAY_CREATE);
}

// The field selection shared by slot reads and update operators:
// [index, OP_STR_ADVANCE,] object, OP_SET_OBJECT, OP_SET_FIELD name
// [, OP_STR_TERMINATE_REWIND, OP_SET_FIELD_ARRAY].
void emitFieldSelect(CodeStream& code, ExprNode* object, ExprNode* index, StringTableEntry slotName)
{
   if (index)
   {
      index->emit(code, TypeReqString);
      code.emit(OP_STR_ADVANCE);
   }
   object->emit(code, TypeReqString);
   code.emit(OP_SET_OBJECT);
   code.emit(OP_SET_FIELD, {ident(slotName)});
   if (index)
   {
      code.emit(OP_STR_TERMINATE_REWIND);
      code.emit(OP_SET_FIELD_ARRAY);
   }
}

/// "break" and "continue": OP_JUMP to the loop's target; outside a loop a warning and no code.
void emitLoopJump(CodeStream& code, const StmtNode* node, CodeLabel target, const char* keyword)
{
   if (!target.isSet())
   {
      if (code.firstPassWarnings())
         Con::warnf(ConsoleTypeGeneral, "%s (%d): %s outside of loop... ignoring.", node->fileName,
                    node->lineNumber, keyword);
      return;
   }
   code.lineEntry(node);
   code.emit(OP_JUMP, {target});
}
} // namespace

// ---- statements ----

void emitBlock(StmtNode* block, CodeStream& code, const LoopTargets& loop)
{
   for (StmtNode* stmt = block; stmt; stmt = stmt->next)
      stmt->emitStmt(code, loop);
}

void ExprNode::emitStmt(CodeStream& code, const LoopTargets& loop)
{
   code.lineEntry(this);
   emit(code, TypeReqNone);
}

void BreakStmtNode::emitStmt(CodeStream& code, const LoopTargets& loop)
{
   emitLoopJump(code, this, loop.breakTarget, "break");
}

void ContinueStmtNode::emitStmt(CodeStream& code, const LoopTargets& loop)
{
   emitLoopJump(code, this, loop.continueTarget, "continue");
}

// value as string (when present), OP_RETURN
void ReturnStmtNode::emitStmt(CodeStream& code, const LoopTargets& loop)
{
   code.lineEntry(this);
   if (value)
      value->emit(code, TypeReqString);
   code.emit(OP_RETURN);
}

// condition, zero jump to else (or end), then body [, OP_JUMP end, else body]
void IfStmtNode::emitStmt(CodeStream& code, const LoopTargets& loop)
{
   const TypeReq kind = conditionKind(condition);
   const CodeLabel otherwise = code.newLabel(), end = code.newLabel();
   code.lineEntry(this);
   condition->emit(code, kind);
   code.emit(zeroJump(kind), {elseBody ? otherwise : end});
   emitBlock(thenBody, code, loop);
   if (elseBody)
   {
      code.emit(OP_JUMP, {end});
      code.place(otherwise);
      emitBlock(elseBody, code, loop);
   }
   code.place(end);
}

// init; [condition, zero jump to end]; body; step; condition, non-zero jump to body.
// "continue" runs the step and the test (in a do-while loop: the test).
void LoopStmtNode::emitStmt(CodeStream& code, const LoopTargets& outer)
{
   const TypeReq kind = conditionKind(condition);
   const CodeLabel top = code.newLabel(), next = code.newLabel(), end = code.newLabel();
   code.lineEntry(this);
   if (init)
      init->emit(code, TypeReqNone);
   if (!isDoWhile)
   {
      condition->emit(code, kind);
      code.emit(zeroJump(kind), {end});
   }
   if (isDoWhile && code.fillsTables())
   {
      // The condition's constants enter the tables before the body's, as
      // they always have in the compiled files.
      CodeStream tablesOnly;
      condition->emit(tablesOnly, kind);
   }
   code.place(top);
   emitBlock(body, code, LoopTargets{next, end});
   code.place(next);
   if (step)
      step->emit(code, TypeReqNone);
   {
      // Its first-pass warnings were given where it was first emitted.
      const CodeStream::Repeat again(code);
      condition->emit(code, kind);
   }
   code.emit(nonZeroJump(kind), {top});
   code.place(end);
}

// OP_DECLARE_FUNCTION name ns package hasBody end argc, argc names; body; OP_RETURN.
// The body's constants live in the function tables.
void FunctionDeclStmtNode::emitStmt(CodeStream& code, const LoopTargets& loop)
{
   const CodeLabel end = code.newLabel();
   std::vector<CodeOperand> operands = {ident(funcName), ident(nameSpace), ident(package), U32(body ? 1 : 0), end, 0u};
   for (VarNode* param = params; param; param = (VarNode*)param->next)
      operands.push_back(ident(param->name));
   operands[5].word = U32(operands.size() - 6);
   enterFunctionTables();
   code.emit(OP_DECLARE_FUNCTION, operands.data(), U32(operands.size()));
   emitBlock(body, code, LoopTargets{});
   code.lineEntry(this);
   code.emit(OP_RETURN);
   leaveFunctionTables();
   code.place(end);
}

// ---- binary operators ----

// right as float, left as float, opcode, conversion
void FloatBinaryExprNode::emit(CodeStream& code, TypeReq type)
{
   right->emit(code, TypeReqFloat);
   left->emit(code, TypeReqFloat);
   code.emit(findOperator(op).opcode);
   code.emitConversion(TypeReqFloat, type);
}

TypeReq FloatBinaryExprNode::getPreferredType() { return TypeReqFloat; }

// right, left, opcode, conversion; a short circuit: left, keep-jump to end, right, conversion
void IntBinaryExprNode::emit(CodeStream& code, TypeReq type)
{
   const ScriptOperator& row = findOperator(op);
   if (row.binary == BinaryNode::ShortCircuit)
   {
      const CodeLabel end = code.newLabel();
      left->emit(code, row.operandKind);
      code.emit(row.opcode, {end});
      right->emit(code, row.operandKind);
      code.place(end);
   }
   else
   {
      right->emit(code, row.operandKind);
      left->emit(code, row.operandKind);
      code.emit(row.opcode);
   }
   code.emitConversion(TypeReqUInt, type);
}

TypeReq IntBinaryExprNode::getPreferredType() { return TypeReqUInt; }

// left, OP_STR_ADVANCE_NUL, right, OP_STR_COMPARE [, OP_INT_NOT], conversion
void StreqExprNode::emit(CodeStream& code, TypeReq type)
{
   left->emit(code, TypeReqString);
   code.emit(OP_STR_ADVANCE_NUL);
   right->emit(code, TypeReqString);
   code.emit(OP_STR_COMPARE);
   if (!isEqual)
      code.emit(OP_INT_NOT);
   code.emitConversion(TypeReqUInt, type);
}

TypeReq StreqExprNode::getPreferredType() { return TypeReqUInt; }

// left, advance (with the joining character), right, OP_STR_REWIND [, to number]
void StrcatExprNode::emit(CodeStream& code, TypeReq type)
{
   if (joinChar)
      emitJoin(code, left, right, OP_STR_ADVANCE_CHAR, {U32(joinChar)});
   else
      emitJoin(code, left, right, OP_STR_ADVANCE, {});
   emitStringToNumber(code, type);
}

TypeReq StrcatExprNode::getPreferredType() { return TypeReqString; }

// left, OP_STR_ADVANCE_COMMA, right, OP_STR_REWIND [, to number]
void CommaCatExprNode::emit(CodeStream& code, TypeReq type)
{
   emitJoin(code, left, right, OP_STR_ADVANCE_COMMA, {});
   if (type == TypeReqUInt || type == TypeReqFloat)
      code.lateWarning(std::string(fileName ? fileName : "(null)") + " (" + std::to_string(lineNumber) +
                       "): converting comma string to a number... probably wrong.");
   emitStringToNumber(code, type);
}

TypeReq CommaCatExprNode::getPreferredType() { return TypeReqString; }

// condition, zero jump to else, then, OP_JUMP end, else
void ConditionalExprNode::emit(CodeStream& code, TypeReq type)
{
   const TypeReq kind = conditionKind(condition);
   const CodeLabel otherwise = code.newLabel(), end = code.newLabel();
   condition->emit(code, kind);
   code.emit(zeroJump(kind), {otherwise});
   thenExpr->emit(code, type);
   code.emit(OP_JUMP, {end});
   code.place(otherwise);
   elseExpr->emit(code, type);
   code.place(end);
}

TypeReq ConditionalExprNode::getPreferredType() { return thenExpr->getPreferredType(); }

// ---- unary operators ----

// operand, opcode, conversion; "!" of an operand that prefers float or string tests it as a float
void IntUnaryExprNode::emit(CodeStream& code, TypeReq type)
{
   const ScriptOperator& row = findOperator(op);
   const TypeReq preferred = operand->getPreferredType();
   const bool asFloat =
      row.unaryFloatOpcode != OP_COUNT && (preferred == TypeReqFloat || preferred == TypeReqString);
   operand->emit(code, asFloat ? TypeReqFloat : TypeReqUInt);
   code.emit(asFloat ? row.unaryFloatOpcode : row.unaryOpcode);
   code.emitConversion(TypeReqUInt, type);
}

TypeReq IntUnaryExprNode::getPreferredType() { return TypeReqUInt; }

void FloatUnaryExprNode::emit(CodeStream& code, TypeReq type)
{
   operand->emit(code, TypeReqFloat);
   code.emit(findOperator(op).unaryOpcode);
   code.emitConversion(TypeReqFloat, type);
}

TypeReq FloatUnaryExprNode::getPreferredType() { return TypeReqFloat; }

// ---- values ----

// OP_SET_VAR name; indexed: OP_LOAD_IDENT name, advance, index, rewind, OP_SET_VAR_ARRAY; then the load
void VarNode::emit(CodeStream& code, TypeReq type)
{
   if (type == TypeReqNone)
      return;
   if (index)
   {
      code.emit(OP_LOAD_IDENT, {ident(this->name)});
      code.emit(OP_STR_ADVANCE);
      index->emit(code, TypeReqString);
      code.emit(OP_STR_REWIND);
      code.emit(OP_SET_VAR_ARRAY);
   }
   else
      code.emit(OP_SET_VAR, {ident(this->name)});
   code.emit(byKind(type, OP_LOAD_VAR_INT, OP_LOAD_VAR_FLOAT, OP_LOAD_VAR_STR));
}

TypeReq VarNode::getPreferredType() { return TypeReqNone; }

void IntNode::emit(CodeStream& code, TypeReq type)
{
   switch (type)
   {
   case TypeReqNone: break;
   case TypeReqUInt: code.emit(OP_LOAD_INT, {U32(value)}); break;
   case TypeReqFloat: code.emit(OP_LOAD_FLOAT, {currentFloats->add(F64(value))}); break;
   case TypeReqString: code.emit(OP_LOAD_STR, {currentStrings->addIntText(value)}); break;
   }
}

TypeReq IntNode::getPreferredType() { return TypeReqUInt; }

void FloatNode::emit(CodeStream& code, TypeReq type)
{
   switch (type)
   {
   case TypeReqNone: break;
   case TypeReqString:
      if (!text)
      {
         char buffer[NumberText::BufferSize];
         text = compilerStrdup(buffer, NumberText::formatFloat(buffer, value));
      }
      code.emit(OP_LOAD_STR, {currentStrings->add(text)});
      break;
   default: emitNumber(code, value, type); break;
   }
}

TypeReq FloatNode::getPreferredType() { return TypeReqFloat; }

void StrConstNode::emit(CodeStream& code, TypeReq type)
{
   switch (type)
   {
   case TypeReqNone: break;
   case TypeReqString:
      code.emit(isTagged ? OP_TAG_TO_STR : OP_LOAD_STR, {currentStrings->add(text, true, isTagged)});
      break;
   default: emitNumber(code, textNumericValue(text, this, code), type); break;
   }
}

TypeReq StrConstNode::getPreferredType() { return TypeReqString; }

void ConstantNode::emit(CodeStream& code, TypeReq type)
{
   switch (type)
   {
   case TypeReqNone: break;
   case TypeReqString: code.emit(OP_LOAD_IDENT, {ident(name)}); break;
   default: emitNumber(code, textNumericValue(name, this, code), type); break;
   }
}

TypeReq ConstantNode::getPreferredType() { return TypeReqString; }

// ---- assignments ----

// value (V), selection [with string save/restore when V is string and indexed], save, conversion
void AssignExprNode::emit(CodeStream& code, TypeReq type)
{
   TypeReq valueKind = value->getPreferredType();
   if (valueKind == TypeReqNone)
      valueKind = type;
   if (valueKind == TypeReqNone)
      valueKind = TypeReqString;
   value->emit(code, valueKind);
   const bool keepString = index && valueKind == TypeReqString;
   if (keepString)
      code.emit(OP_STR_ADVANCE);
   emitVarSelect(code, varName, index);
   if (keepString)
      code.emit(OP_STR_TERMINATE_REWIND);
   code.emit(byKind(valueKind, OP_SAVE_VAR_INT, OP_SAVE_VAR_FLOAT, OP_SAVE_VAR_STR));
   code.emitConversion(valueKind, type);
}

TypeReq AssignExprNode::getPreferredType() { return value->getPreferredType(); }

// operand (K), selection, load, opcode, save, conversion
void AssignOpExprNode::emit(CodeStream& code, TypeReq type)
{
   const ScriptOperator& row = findOperator(op);
   const TypeReq kind = row.operandKind;
   operand->emit(code, kind);
   emitVarSelect(code, varName, index);
   code.emit(byKind(kind, OP_LOAD_VAR_INT, OP_LOAD_VAR_FLOAT, OP_LOAD_VAR_FLOAT));
   code.emit(row.opcode);
   code.emit(byKind(kind, OP_SAVE_VAR_INT, OP_SAVE_VAR_FLOAT, OP_SAVE_VAR_FLOAT));
   code.emitConversion(kind, type);
}

TypeReq AssignOpExprNode::getPreferredType() { return findOperator(op).operandKind; }

// ---- tags ----

// A tag dereference passes its operand through, so the value stacks stay balanced.
void TTagDerefNode::emit(CodeStream& code, TypeReq type) { operand->emit(code, type); }

TypeReq TTagDerefNode::getPreferredType() { return TypeReqNone; }

// ---- calls ----

// OP_PUSH_FRAME, arguments, call opcode name ns type, conversion
void FuncCallExprNode::emit(CodeStream& code, TypeReq type)
{
   code.emit(OP_PUSH_FRAME);
   emitArgs(code, args);
   code.emit(callType == PlainCall ? OP_CALL_RESOLVE : OP_CALL, {ident(funcName), ident(nameSpace), callType});
   code.emitConversion(TypeReqString, type);
}

TypeReq FuncCallExprNode::getPreferredType() { return TypeReqString; }

// ---- fields ----

void SlotAccessNode::emit(CodeStream& code, TypeReq type)
{
   if (type == TypeReqNone)
      return;
   emitFieldSelect(code, object, index, slotName);
   code.emit(byKind(type, OP_LOAD_FIELD_INT, OP_LOAD_FIELD_FLOAT, OP_LOAD_FIELD_STR));
}

TypeReq SlotAccessNode::getPreferredType() { return TypeReqNone; }

// value, advance, [index, advance], object + OP_SET_OBJECT or OP_SET_OBJECT_NEW, OP_SET_FIELD name,
// [terminate-rewind, OP_SET_FIELD_ARRAY], terminate-rewind, OP_SAVE_FIELD_STR, conversion
void SlotAssignNode::emit(CodeStream& code, TypeReq type)
{
   value->emit(code, TypeReqString);
   code.emit(OP_STR_ADVANCE);
   if (index)
   {
      index->emit(code, TypeReqString);
      code.emit(OP_STR_ADVANCE);
   }
   if (object)
   {
      object->emit(code, TypeReqString);
      code.emit(OP_SET_OBJECT);
   }
   else
      code.emit(OP_SET_OBJECT_NEW);
   code.emit(OP_SET_FIELD, {ident(slotName)});
   if (index)
   {
      code.emit(OP_STR_TERMINATE_REWIND);
      code.emit(OP_SET_FIELD_ARRAY);
   }
   code.emit(OP_STR_TERMINATE_REWIND);
   code.emit(OP_SAVE_FIELD_STR);
   code.emitConversion(TypeReqString, type);
}

TypeReq SlotAssignNode::getPreferredType() { return TypeReqString; }

// operand (K), field selection, load, opcode, save, conversion
void SlotAssignOpNode::emit(CodeStream& code, TypeReq type)
{
   const ScriptOperator& row = findOperator(op);
   const TypeReq kind = row.operandKind;
   operand->emit(code, kind);
   emitFieldSelect(code, object, index, slotName);
   code.emit(byKind(kind, OP_LOAD_FIELD_INT, OP_LOAD_FIELD_FLOAT, OP_LOAD_FIELD_FLOAT));
   code.emit(row.opcode);
   code.emit(byKind(kind, OP_SAVE_FIELD_INT, OP_SAVE_FIELD_FLOAT, OP_SAVE_FIELD_FLOAT));
   code.emitConversion(kind, type);
}

TypeReq SlotAssignOpNode::getPreferredType() { return findOperator(op).operandKind; }

// ---- objects ----

// OP_LOAD_INT 0 (the result when creation fails), the declaration, conversion
void ObjectDeclNode::emit(CodeStream& code, TypeReq type)
{
   code.emit(OP_LOAD_INT, {0u});
   emitDeclaration(code, true);
   code.emitConversion(TypeReqUInt, type);
}

TypeReq ObjectDeclNode::getPreferredType() { return TypeReqUInt; }

// OP_PUSH_FRAME, class + push, name + push, arguments, OP_CREATE_OBJECT parent isDatablock fail,
// fields, OP_ADD_OBJECT root, children, OP_END_OBJECT flag; the fail target is just past it
void ObjectDeclNode::emitDeclaration(CodeStream& code, bool isRoot)
{
   const CodeLabel fail = code.newLabel();
   code.emit(OP_PUSH_FRAME);
   className->emit(code, TypeReqString);
   code.emit(OP_PUSH_ARG);
   objectName->emit(code, TypeReqString);
   code.emit(OP_PUSH_ARG);
   emitArgs(code, args);
   code.emit(OP_CREATE_OBJECT, {ident(parentName), U32(isDatablock ? 1 : 0), fail});
   for (StmtNode* field = fields; field; field = field->next)
      ((ExprNode*)field)->emit(code, TypeReqNone);
   code.emit(OP_ADD_OBJECT, {U32(isRoot ? 1 : 0)});
   for (ObjectDeclNode* child = children; child; child = (ObjectDeclNode*)child->next)
      child->emitDeclaration(code, false);
   code.emit(OP_END_OBJECT, {U32(isRoot || isDatablock ? 1 : 0)});
   code.place(fail);
}
