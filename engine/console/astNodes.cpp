// Code generation: the two passes over the syntax tree.
//
// Every precompile function counts exactly the words its compile function
// writes for the same requested kind; the word counts in the comments are
// the contract between the pair. Precompile visits the parts in the order
// the code uses them, so constants enter the tables in that order.
#include "console/ast.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/csScanner.h"
#include "platform/platform.h"

using namespace Compiler;

namespace
{
U32 conversionSize(TypeReq from, TypeReq to) { return getConversionOpcode(from, to) != OP_COUNT ? 1 : 0; }

U32 emitConversion(U32* code, U32 ip, TypeReq from, TypeReq to)
{
   const U32 op = getConversionOpcode(from, to);
   if (op != OP_COUNT)
      code[ip++] = op;
   return ip;
}

U32 emitName(U32* code, U32 ip, StringTableEntry name)
{
   code[ip] = identifierHook(name, ip);
   return ip + 1;
}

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
F64 textNumericValue(const char* text, const StmtNode* node)
{
   const F64 value = dAtof(text);
   if (value != 0)
      return value;
   if (dStrcasecmp(text, "true") == 0)
      return 1;
   if (dStrcasecmp(text, "false") != 0 && node->fileName)
      Con::warnf(ConsoleTypeGeneral, "%s (%d): string always evaluates to 0.", node->fileName, node->lineNumber);
   return 0;
}

/// Integer when the condition prefers integer, otherwise float.
bool isIntCondition(ExprNode* condition) { return condition->getPreferredType() == TypeReqUInt; }

TypeReq conditionKind(bool isInt) { return isInt ? TypeReqUInt : TypeReqFloat; }

U32 zeroJump(bool isInt) { return isInt ? OP_JUMP_IF_INT_ZERO : OP_JUMP_IF_FLOAT_ZERO; }
U32 nonZeroJump(bool isInt) { return isInt ? OP_JUMP_IF_INT_NONZERO : OP_JUMP_IF_FLOAT_NONZERO; }

/// Operand kind and opcode of an update operator ("+=" ... and "++"/"--").
void getUpdateOperator(S32 op, TypeReq& kind, U32& opcode)
{
   kind = TypeReqUInt;
   switch (op)
   {
   case '+': kind = TypeReqFloat; opcode = OP_FLOAT_ADD; break;
   case '-': kind = TypeReqFloat; opcode = OP_FLOAT_SUB; break;
   case '*': kind = TypeReqFloat; opcode = OP_FLOAT_MUL; break;
   case '/': kind = TypeReqFloat; opcode = OP_FLOAT_DIV; break;
   case '%': opcode = OP_INT_MOD; break;
   case '&': opcode = OP_INT_BIT_AND; break;
   case '^': opcode = OP_INT_XOR; break;
   case '|': opcode = OP_INT_BIT_OR; break;
   case opSHL: opcode = OP_INT_SHL; break;
   case opSHR: opcode = OP_INT_SHR; break;
   default: kind = TypeReqFloat; opcode = OP_FLOAT_ADD; break;
   }
}

/// Words of an argument list compiled as strings, each followed by OP_PUSH_ARG.
U32 precompileArgs(ExprNode* args)
{
   U32 size = 0;
   for (ExprNode* arg = args; arg; arg = (ExprNode*)arg->next)
      size += arg->precompile(TypeReqString) + 1;
   return size;
}

U32 compileArgs(ExprNode* args, U32* code, U32 ip)
{
   for (ExprNode* arg = args; arg; arg = (ExprNode*)arg->next)
   {
      ip = arg->compile(code, ip, TypeReqString);
      code[ip++] = OP_PUSH_ARG;
   }
   return ip;
}

// The variable selection shared by assignments and update operators:
// OP_SET_VAR_CREATE name, or for an indexed variable
// OP_LOAD_IDENT name, OP_STR_ADVANCE, index, OP_STR_REWIND, OP_SET_VAR_ARRAY_CREATE.
U32 precompileVarSelect(StringTableEntry name, ExprNode* index)
{
   registerName(name);
   return index ? 5 + index->precompile(TypeReqString) : 2;
}

U32 compileVarSelect(U32* code, U32 ip, StringTableEntry name, ExprNode* index)
{
   if (!index)
   {
      code[ip++] = OP_SET_VAR_CREATE;
      return emitName(code, ip, name);
   }
   code[ip++] = OP_LOAD_IDENT;
   ip = emitName(code, ip, name);
   code[ip++] = OP_STR_ADVANCE;
   ip = index->compile(code, ip, TypeReqString);
   code[ip++] = OP_STR_REWIND;
   code[ip++] = OP_SET_VAR_ARRAY_CREATE;
   return ip;
}

// The field selection shared by slot reads and update operators:
// [index, OP_STR_ADVANCE,] object, OP_SET_OBJECT, OP_SET_FIELD name
// [, OP_STR_TERMINATE_REWIND, OP_SET_FIELD_ARRAY].
U32 precompileFieldSelect(ExprNode* object, ExprNode* index, StringTableEntry slotName)
{
   U32 size = index ? index->precompile(TypeReqString) + 3 : 0;
   size += object->precompile(TypeReqString) + 3;
   registerName(slotName);
   return size;
}

U32 compileFieldSelect(U32* code, U32 ip, ExprNode* object, ExprNode* index, StringTableEntry slotName)
{
   if (index)
   {
      ip = index->compile(code, ip, TypeReqString);
      code[ip++] = OP_STR_ADVANCE;
   }
   ip = object->compile(code, ip, TypeReqString);
   code[ip++] = OP_SET_OBJECT;
   code[ip++] = OP_SET_FIELD;
   ip = emitName(code, ip, slotName);
   if (index)
   {
      code[ip++] = OP_STR_TERMINATE_REWIND;
      code[ip++] = OP_SET_FIELD_ARRAY;
   }
   return ip;
}
} // namespace

// ---- statements ----

U32 precompileBlock(StmtNode* block, U32 loopCount)
{
   U32 size = 0;
   for (StmtNode* stmt = block; stmt; stmt = stmt->next)
      size += stmt->precompileStmt(loopCount);
   return size;
}

U32 compileBlock(StmtNode* block, U32* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   for (StmtNode* stmt = block; stmt; stmt = stmt->next)
      ip = stmt->compileStmt(code, ip, continuePoint, breakPoint);
   return ip;
}

U32 ExprNode::precompileStmt(U32 loopCount)
{
   lineEntryCount++;
   return precompile(TypeReqNone);
}

U32 ExprNode::compileStmt(U32* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   recordLineEntry(this, ip);
   return compile(code, ip, TypeReqNone);
}

/// "break" and "continue": OP_JUMP target (2) inside a loop; outside one a warning and no code.
static U32 precompileLoopJump(const StmtNode* node, U32 loopCount, const char* keyword)
{
   if (loopCount == 0)
   {
      Con::warnf(ConsoleTypeGeneral, "%s (%d): %s outside of loop... ignoring.", node->fileName, node->lineNumber,
                 keyword);
      return 0;
   }
   lineEntryCount++;
   return 2;
}

static U32 compileLoopJump(const StmtNode* node, U32* code, U32 ip, U32 target)
{
   if (target == 0)
      return ip;
   recordLineEntry(node, ip);
   code[ip++] = OP_JUMP;
   code[ip++] = target;
   return ip;
}

U32 BreakStmtNode::precompileStmt(U32 loopCount) { return precompileLoopJump(this, loopCount, "break"); }

U32 BreakStmtNode::compileStmt(U32* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   return compileLoopJump(this, code, ip, breakPoint);
}

U32 ContinueStmtNode::precompileStmt(U32 loopCount) { return precompileLoopJump(this, loopCount, "continue"); }

U32 ContinueStmtNode::compileStmt(U32* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   return compileLoopJump(this, code, ip, continuePoint);
}

// value as string (when present), OP_RETURN
U32 ReturnStmtNode::precompileStmt(U32 loopCount)
{
   lineEntryCount++;
   return 1 + (value ? value->precompile(TypeReqString) : 0);
}

U32 ReturnStmtNode::compileStmt(U32* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   recordLineEntry(this, ip);
   if (value)
      ip = value->compile(code, ip, TypeReqString);
   code[ip++] = OP_RETURN;
   return ip;
}

// condition, zero jump (2), then body [, OP_JUMP end (2), else body]
U32 IfStmtNode::precompileStmt(U32 loopCount)
{
   lineEntryCount++;
   conditionIsInt = isIntCondition(condition);
   const U32 conditionSize = condition->precompile(conditionKind(conditionIsInt));
   const U32 thenSize = precompileBlock(thenBody, loopCount);
   if (elseBody)
   {
      elseOffset = conditionSize + thenSize + 4;
      endOffset = elseOffset + precompileBlock(elseBody, loopCount);
   }
   else
      endOffset = conditionSize + thenSize + 2;
   return endOffset;
}

U32 IfStmtNode::compileStmt(U32* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   const U32 start = ip;
   recordLineEntry(this, ip);
   ip = condition->compile(code, ip, conditionKind(conditionIsInt));
   code[ip++] = zeroJump(conditionIsInt);
   code[ip++] = start + (elseBody ? elseOffset : endOffset);
   ip = compileBlock(thenBody, code, ip, continuePoint, breakPoint);
   if (elseBody)
   {
      code[ip++] = OP_JUMP;
      code[ip++] = start + endOffset;
      ip = compileBlock(elseBody, code, ip, continuePoint, breakPoint);
   }
   return ip;
}

// init; [condition, zero jump to end (2)]; body; step; condition, non-zero jump to body (2)
U32 LoopStmtNode::precompileStmt(U32 loopCount)
{
   lineEntryCount++;
   conditionIsInt = isIntCondition(condition);
   const U32 initSize = init ? init->precompile(TypeReqNone) : 0;
   const U32 conditionSize = condition->precompile(conditionKind(conditionIsInt));
   const U32 bodySize = precompileBlock(body, loopCount + 1);
   const U32 stepSize = step ? step->precompile(TypeReqNone) : 0;
   if (isDoWhile)
   {
      bodyOffset = initSize;
      continueOffset = initSize + bodySize;
      endOffset = initSize + bodySize + stepSize + conditionSize + 2;
   }
   else
   {
      bodyOffset = initSize + conditionSize + 2;
      continueOffset = bodyOffset + bodySize;
      endOffset = initSize + 2 * conditionSize + 4 + bodySize + stepSize;
   }
   return endOffset;
}

U32 LoopStmtNode::compileStmt(U32* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   const U32 start = ip;
   const TypeReq kind = conditionKind(conditionIsInt);
   recordLineEntry(this, ip);
   if (init)
      ip = init->compile(code, ip, TypeReqNone);
   if (!isDoWhile)
   {
      ip = condition->compile(code, ip, kind);
      code[ip++] = zeroJump(conditionIsInt);
      code[ip++] = start + endOffset;
   }
   ip = compileBlock(body, code, ip, start + continueOffset, start + endOffset);
   if (step)
      ip = step->compile(code, ip, TypeReqNone);
   ip = condition->compile(code, ip, kind);
   code[ip++] = nonZeroJump(conditionIsInt);
   code[ip++] = start + bodyOffset;
   return ip;
}

U32 TTagSetStmtNode::precompileStmt(U32 loopCount) { return 0; }

U32 TTagSetStmtNode::compileStmt(U32* code, U32 ip, U32 continuePoint, U32 breakPoint) { return ip; }

// OP_DECLARE_FUNCTION name ns package hasBody end argc (7), argc names, body, OP_RETURN
U32 FunctionDeclStmtNode::precompileStmt(U32 loopCount)
{
   enterFunctionTables();
   argCount = 0;
   for (StmtNode* param = params; param; param = param->next)
      argCount++;
   registerName(funcName);
   registerName(nameSpace);
   registerName(package);
   for (VarNode* param = params; param; param = (VarNode*)param->next)
      registerName(param->name);
   const U32 bodySize = precompileBlock(body, 0);
   lineEntryCount++;
   leaveFunctionTables();
   endOffset = bodySize + argCount + 8;
   return endOffset;
}

U32 FunctionDeclStmtNode::compileStmt(U32* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   const U32 start = ip;
   code[ip++] = OP_DECLARE_FUNCTION;
   ip = emitName(code, ip, funcName);
   ip = emitName(code, ip, nameSpace);
   ip = emitName(code, ip, package);
   code[ip++] = body ? 1 : 0;
   code[ip++] = start + endOffset;
   code[ip++] = argCount;
   for (VarNode* param = params; param; param = (VarNode*)param->next)
      ip = emitName(code, ip, param->name);
   ip = compileBlock(body, code, ip, 0, 0);
   recordLineEntry(this, ip);
   code[ip++] = OP_RETURN;
   return ip;
}

// ---- binary operators ----

// right as float, left as float, opcode, conversion
U32 FloatBinaryExprNode::precompile(TypeReq type)
{
   U32 size = right->precompile(TypeReqFloat);
   size += left->precompile(TypeReqFloat);
   return size + 1 + conversionSize(TypeReqFloat, type);
}

U32 FloatBinaryExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = right->compile(code, ip, TypeReqFloat);
   ip = left->compile(code, ip, TypeReqFloat);
   switch (op)
   {
   case '+': code[ip++] = OP_FLOAT_ADD; break;
   case '-': code[ip++] = OP_FLOAT_SUB; break;
   case '*': code[ip++] = OP_FLOAT_MUL; break;
   default: code[ip++] = OP_FLOAT_DIV; break;
   }
   return emitConversion(code, ip, TypeReqFloat, type);
}

TypeReq FloatBinaryExprNode::getPreferredType() { return TypeReqFloat; }

// right, left, opcode, conversion; short circuit: left, keep-jump (2), right, conversion
U32 IntBinaryExprNode::precompile(TypeReq type)
{
   operandKind = TypeReqUInt;
   switch (op)
   {
   case '^': opcode = OP_INT_XOR; break;
   case '%': opcode = OP_INT_MOD; break;
   case '&': opcode = OP_INT_BIT_AND; break;
   case '|': opcode = OP_INT_BIT_OR; break;
   case opSHL: opcode = OP_INT_SHL; break;
   case opSHR: opcode = OP_INT_SHR; break;
   case '<': operandKind = TypeReqFloat; opcode = OP_FLOAT_LT; break;
   case '>': operandKind = TypeReqFloat; opcode = OP_FLOAT_GT; break;
   case opLE: operandKind = TypeReqFloat; opcode = OP_FLOAT_LE; break;
   case opGE: operandKind = TypeReqFloat; opcode = OP_FLOAT_GE; break;
   case opEQ: operandKind = TypeReqFloat; opcode = OP_FLOAT_EQ; break;
   case opNE: operandKind = TypeReqFloat; opcode = OP_FLOAT_NE; break;
   case opAND: opcode = OP_JUMP_IF_ZERO_KEEP; break;
   default: opcode = OP_JUMP_IF_NONZERO_KEEP; break; // opOR
   }
   const bool shortCircuit = op == opAND || op == opOR;
   // Constants enter the tables in the order the code uses them.
   ExprNode* first = shortCircuit ? left : right;
   ExprNode* second = shortCircuit ? right : left;
   U32 size = first->precompile(operandKind);
   size += second->precompile(operandKind);
   return size + (shortCircuit ? 2 : 1) + conversionSize(TypeReqUInt, type);
}

U32 IntBinaryExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   if (op == opAND || op == opOR)
   {
      ip = left->compile(code, ip, operandKind);
      code[ip++] = opcode;
      const U32 jumpSlot = ip++;
      ip = right->compile(code, ip, operandKind);
      code[jumpSlot] = ip;
   }
   else
   {
      ip = right->compile(code, ip, operandKind);
      ip = left->compile(code, ip, operandKind);
      code[ip++] = opcode;
   }
   return emitConversion(code, ip, TypeReqUInt, type);
}

TypeReq IntBinaryExprNode::getPreferredType() { return TypeReqUInt; }

// left, OP_STR_ADVANCE_NUL, right, OP_STR_COMPARE [, OP_INT_NOT], conversion
U32 StreqExprNode::precompile(TypeReq type)
{
   U32 size = left->precompile(TypeReqString);
   size += right->precompile(TypeReqString);
   return size + 2 + (isEqual ? 0 : 1) + conversionSize(TypeReqUInt, type);
}

U32 StreqExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = left->compile(code, ip, TypeReqString);
   code[ip++] = OP_STR_ADVANCE_NUL;
   ip = right->compile(code, ip, TypeReqString);
   code[ip++] = OP_STR_COMPARE;
   if (!isEqual)
      code[ip++] = OP_INT_NOT;
   return emitConversion(code, ip, TypeReqUInt, type);
}

TypeReq StreqExprNode::getPreferredType() { return TypeReqUInt; }

/// A joined string needs a number word only for the numeric kinds.
static U32 stringToNumberSize(TypeReq type) { return type == TypeReqUInt || type == TypeReqFloat ? 1 : 0; }

static U32 emitStringToNumber(U32* code, U32 ip, TypeReq type)
{
   if (type == TypeReqUInt)
      code[ip++] = OP_STR_TO_INT;
   else if (type == TypeReqFloat)
      code[ip++] = OP_STR_TO_FLOAT;
   return ip;
}

// left, advance (1 or 2), right, OP_STR_REWIND [, to number]
U32 StrcatExprNode::precompile(TypeReq type)
{
   U32 size = left->precompile(TypeReqString);
   size += right->precompile(TypeReqString);
   return size + (joinChar ? 2 : 1) + 1 + stringToNumberSize(type);
}

U32 StrcatExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = left->compile(code, ip, TypeReqString);
   if (joinChar)
   {
      code[ip++] = OP_STR_ADVANCE_CHAR;
      code[ip++] = U32(joinChar);
   }
   else
      code[ip++] = OP_STR_ADVANCE;
   ip = right->compile(code, ip, TypeReqString);
   code[ip++] = OP_STR_REWIND;
   return emitStringToNumber(code, ip, type);
}

TypeReq StrcatExprNode::getPreferredType() { return TypeReqString; }

// left, OP_STR_ADVANCE_COMMA, right, OP_STR_REWIND [, to number]
U32 CommaCatExprNode::precompile(TypeReq type)
{
   U32 size = left->precompile(TypeReqString);
   size += right->precompile(TypeReqString);
   return size + 2 + stringToNumberSize(type);
}

U32 CommaCatExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = left->compile(code, ip, TypeReqString);
   code[ip++] = OP_STR_ADVANCE_COMMA;
   ip = right->compile(code, ip, TypeReqString);
   code[ip++] = OP_STR_REWIND;
   if (type == TypeReqUInt || type == TypeReqFloat)
      Con::warnf(ConsoleTypeGeneral, "%s (%d): converting comma string to a number... probably wrong.", fileName,
                 lineNumber);
   return emitStringToNumber(code, ip, type);
}

TypeReq CommaCatExprNode::getPreferredType() { return TypeReqString; }

// condition, zero jump (2), then, OP_JUMP end (2), else
U32 ConditionalExprNode::precompile(TypeReq type)
{
   conditionIsInt = isIntCondition(condition);
   U32 size = condition->precompile(conditionKind(conditionIsInt));
   size += thenExpr->precompile(type);
   size += elseExpr->precompile(type);
   return size + 4;
}

U32 ConditionalExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = condition->compile(code, ip, conditionKind(conditionIsInt));
   code[ip++] = zeroJump(conditionIsInt);
   const U32 elseSlot = ip++;
   ip = thenExpr->compile(code, ip, type);
   code[ip++] = OP_JUMP;
   const U32 endSlot = ip++;
   code[elseSlot] = ip;
   ip = elseExpr->compile(code, ip, type);
   code[endSlot] = ip;
   return ip;
}

TypeReq ConditionalExprNode::getPreferredType() { return thenExpr->getPreferredType(); }

// ---- unary operators ----

U32 IntUnaryExprNode::precompile(TypeReq type)
{
   const TypeReq preferred = operand->getPreferredType();
   operandIsInt = op == '~' || !(preferred == TypeReqFloat || preferred == TypeReqString);
   return operand->precompile(operandIsInt ? TypeReqUInt : TypeReqFloat) + 1 + conversionSize(TypeReqUInt, type);
}

U32 IntUnaryExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = operand->compile(code, ip, operandIsInt ? TypeReqUInt : TypeReqFloat);
   if (op == '~')
      code[ip++] = OP_INT_COMPLEMENT;
   else
      code[ip++] = operandIsInt ? OP_INT_NOT : OP_FLOAT_NOT;
   return emitConversion(code, ip, TypeReqUInt, type);
}

TypeReq IntUnaryExprNode::getPreferredType() { return TypeReqUInt; }

U32 FloatUnaryExprNode::precompile(TypeReq type)
{
   return operand->precompile(TypeReqFloat) + 1 + conversionSize(TypeReqFloat, type);
}

U32 FloatUnaryExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = operand->compile(code, ip, TypeReqFloat);
   code[ip++] = OP_FLOAT_NEG;
   return emitConversion(code, ip, TypeReqFloat, type);
}

TypeReq FloatUnaryExprNode::getPreferredType() { return TypeReqFloat; }

// ---- values ----

static U32 loadVarOpcode(TypeReq type)
{
   return type == TypeReqUInt ? OP_LOAD_VAR_INT : type == TypeReqFloat ? OP_LOAD_VAR_FLOAT : OP_LOAD_VAR_STR;
}

// OP_SET_VAR name, load (3); indexed: OP_LOAD_IDENT name, advance, index, rewind, OP_SET_VAR_ARRAY, load (6 + index)
U32 VarNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   registerName(name);
   return index ? 6 + index->precompile(TypeReqString) : 3;
}

U32 VarNode::compile(U32* code, U32 ip, TypeReq type)
{
   if (type == TypeReqNone)
      return ip;
   if (index)
   {
      code[ip++] = OP_LOAD_IDENT;
      ip = emitName(code, ip, name);
      code[ip++] = OP_STR_ADVANCE;
      ip = index->compile(code, ip, TypeReqString);
      code[ip++] = OP_STR_REWIND;
      code[ip++] = OP_SET_VAR_ARRAY;
   }
   else
   {
      code[ip++] = OP_SET_VAR;
      ip = emitName(code, ip, name);
   }
   code[ip++] = loadVarOpcode(type);
   return ip;
}

TypeReq VarNode::getPreferredType() { return TypeReqNone; }

U32 IntNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   if (type == TypeReqString)
      slot = currentStrings->addIntText(value);
   else if (type == TypeReqFloat)
      slot = currentFloats->add(F64(value));
   return 2;
}

U32 IntNode::compile(U32* code, U32 ip, TypeReq type)
{
   switch (type)
   {
   case TypeReqNone: return ip;
   case TypeReqUInt: code[ip++] = OP_LOAD_INT; code[ip++] = U32(value); break;
   case TypeReqFloat: code[ip++] = OP_LOAD_FLOAT; code[ip++] = slot; break;
   case TypeReqString: code[ip++] = OP_LOAD_STR; code[ip++] = slot; break;
   }
   return ip;
}

TypeReq IntNode::getPreferredType() { return TypeReqUInt; }

U32 FloatNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   if (type == TypeReqString)
      slot = currentStrings->addFloatText(value);
   else if (type == TypeReqFloat)
      slot = currentFloats->add(value);
   return 2;
}

U32 FloatNode::compile(U32* code, U32 ip, TypeReq type)
{
   switch (type)
   {
   case TypeReqNone: return ip;
   case TypeReqUInt: code[ip++] = OP_LOAD_INT; code[ip++] = truncateToWord(value); break;
   case TypeReqFloat: code[ip++] = OP_LOAD_FLOAT; code[ip++] = slot; break;
   case TypeReqString: code[ip++] = OP_LOAD_STR; code[ip++] = slot; break;
   }
   return ip;
}

TypeReq FloatNode::getPreferredType() { return TypeReqFloat; }

U32 StrConstNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   if (type == TypeReqString)
   {
      slot = currentStrings->add(text, true, isTagged);
      return 2;
   }
   numericValue = textNumericValue(text, this);
   if (type == TypeReqFloat)
      slot = currentFloats->add(numericValue);
   return 2;
}

U32 StrConstNode::compile(U32* code, U32 ip, TypeReq type)
{
   switch (type)
   {
   case TypeReqNone: return ip;
   case TypeReqUInt: code[ip++] = OP_LOAD_INT; code[ip++] = truncateToWord(numericValue); break;
   case TypeReqFloat: code[ip++] = OP_LOAD_FLOAT; code[ip++] = slot; break;
   case TypeReqString: code[ip++] = isTagged ? OP_TAG_TO_STR : OP_LOAD_STR; code[ip++] = slot; break;
   }
   return ip;
}

TypeReq StrConstNode::getPreferredType() { return TypeReqString; }

U32 ConstantNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   if (type == TypeReqString)
   {
      registerName(name);
      return 2;
   }
   numericValue = textNumericValue(name, this);
   if (type == TypeReqFloat)
      slot = currentFloats->add(numericValue);
   return 2;
}

U32 ConstantNode::compile(U32* code, U32 ip, TypeReq type)
{
   switch (type)
   {
   case TypeReqNone: return ip;
   case TypeReqUInt: code[ip++] = OP_LOAD_INT; code[ip++] = truncateToWord(numericValue); break;
   case TypeReqFloat: code[ip++] = OP_LOAD_FLOAT; code[ip++] = slot; break;
   case TypeReqString: code[ip++] = OP_LOAD_IDENT; ip = emitName(code, ip, name); break;
   }
   return ip;
}

TypeReq ConstantNode::getPreferredType() { return TypeReqString; }

// ---- assignments ----

static U32 saveVarOpcode(TypeReq kind)
{
   return kind == TypeReqUInt ? OP_SAVE_VAR_INT : kind == TypeReqFloat ? OP_SAVE_VAR_FLOAT : OP_SAVE_VAR_STR;
}

// value (V), selection [with string save/restore when V is string], save, conversion
U32 AssignExprNode::precompile(TypeReq type)
{
   valueKind = value->getPreferredType();
   if (valueKind == TypeReqNone)
      valueKind = type;
   if (valueKind == TypeReqNone)
      valueKind = TypeReqString;
   U32 size = value->precompile(valueKind);
   size += precompileVarSelect(varName, index) + 1;
   if (index && valueKind == TypeReqString)
      size += 2;
   return size + conversionSize(valueKind, type);
}

U32 AssignExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = value->compile(code, ip, valueKind);
   const bool keepString = index && valueKind == TypeReqString;
   if (keepString)
      code[ip++] = OP_STR_ADVANCE;
   ip = compileVarSelect(code, ip, varName, index);
   if (keepString)
      code[ip++] = OP_STR_TERMINATE_REWIND;
   code[ip++] = saveVarOpcode(valueKind);
   return emitConversion(code, ip, valueKind, type);
}

TypeReq AssignExprNode::getPreferredType() { return value->getPreferredType(); }

// operand (K), selection, load, opcode, save, conversion
U32 AssignOpExprNode::precompile(TypeReq type)
{
   getUpdateOperator(op, operandKind, opcode);
   U32 size = operand->precompile(operandKind);
   size += precompileVarSelect(varName, index);
   return size + 3 + conversionSize(operandKind, type);
}

U32 AssignOpExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = operand->compile(code, ip, operandKind);
   ip = compileVarSelect(code, ip, varName, index);
   code[ip++] = operandKind == TypeReqUInt ? OP_LOAD_VAR_INT : OP_LOAD_VAR_FLOAT;
   code[ip++] = opcode;
   code[ip++] = operandKind == TypeReqUInt ? OP_SAVE_VAR_INT : OP_SAVE_VAR_FLOAT;
   return emitConversion(code, ip, operandKind, type);
}

TypeReq AssignOpExprNode::getPreferredType()
{
   TypeReq kind;
   U32 unused;
   getUpdateOperator(op, kind, unused);
   return kind;
}

// ---- tags ----

// A tag dereference passes its operand through, so the value stacks stay balanced.
U32 TTagDerefNode::precompile(TypeReq type) { return operand->precompile(type); }

U32 TTagDerefNode::compile(U32* code, U32 ip, TypeReq type) { return operand->compile(code, ip, type); }

TypeReq TTagDerefNode::getPreferredType() { return TypeReqNone; }

// A tag expression stands for 0, so the value stacks stay balanced.
U32 TTagExprNode::precompile(TypeReq type)
{
   return type == TypeReqNone ? 0 : 2 + conversionSize(TypeReqUInt, type);
}

U32 TTagExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   if (type == TypeReqNone)
      return ip;
   code[ip++] = OP_LOAD_INT;
   code[ip++] = 0;
   return emitConversion(code, ip, TypeReqUInt, type);
}

TypeReq TTagExprNode::getPreferredType() { return TypeReqNone; }

// ---- calls ----

// OP_PUSH_FRAME, arguments, call opcode name ns type (4), conversion
U32 FuncCallExprNode::precompile(TypeReq type)
{
   const U32 argsSize = precompileArgs(args);
   registerName(funcName);
   registerName(nameSpace);
   return 1 + argsSize + 4 + conversionSize(TypeReqString, type);
}

U32 FuncCallExprNode::compile(U32* code, U32 ip, TypeReq type)
{
   code[ip++] = OP_PUSH_FRAME;
   ip = compileArgs(args, code, ip);
   code[ip++] = callType == PlainCall ? OP_CALL_RESOLVE : OP_CALL;
   ip = emitName(code, ip, funcName);
   ip = emitName(code, ip, nameSpace);
   code[ip++] = callType;
   return emitConversion(code, ip, TypeReqString, type);
}

TypeReq FuncCallExprNode::getPreferredType() { return TypeReqString; }

// ---- fields ----

static U32 loadFieldOpcode(TypeReq type)
{
   return type == TypeReqUInt ? OP_LOAD_FIELD_INT : type == TypeReqFloat ? OP_LOAD_FIELD_FLOAT : OP_LOAD_FIELD_STR;
}

U32 SlotAccessNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   return precompileFieldSelect(object, index, slotName) + 1;
}

U32 SlotAccessNode::compile(U32* code, U32 ip, TypeReq type)
{
   if (type == TypeReqNone)
      return ip;
   ip = compileFieldSelect(code, ip, object, index, slotName);
   code[ip++] = loadFieldOpcode(type);
   return ip;
}

TypeReq SlotAccessNode::getPreferredType() { return TypeReqNone; }

// value, advance, [index, advance], object + OP_SET_OBJECT or OP_SET_OBJECT_NEW, OP_SET_FIELD name,
// [terminate-rewind, OP_SET_FIELD_ARRAY], terminate-rewind, OP_SAVE_FIELD_STR, conversion
U32 SlotAssignNode::precompile(TypeReq type)
{
   U32 size = value->precompile(TypeReqString) + 6;
   if (index)
      size += index->precompile(TypeReqString) + 3;
   if (object)
      size += object->precompile(TypeReqString);
   registerName(slotName);
   return size + conversionSize(TypeReqString, type);
}

U32 SlotAssignNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = value->compile(code, ip, TypeReqString);
   code[ip++] = OP_STR_ADVANCE;
   if (index)
   {
      ip = index->compile(code, ip, TypeReqString);
      code[ip++] = OP_STR_ADVANCE;
   }
   if (object)
   {
      ip = object->compile(code, ip, TypeReqString);
      code[ip++] = OP_SET_OBJECT;
   }
   else
      code[ip++] = OP_SET_OBJECT_NEW;
   code[ip++] = OP_SET_FIELD;
   ip = emitName(code, ip, slotName);
   if (index)
   {
      code[ip++] = OP_STR_TERMINATE_REWIND;
      code[ip++] = OP_SET_FIELD_ARRAY;
   }
   code[ip++] = OP_STR_TERMINATE_REWIND;
   code[ip++] = OP_SAVE_FIELD_STR;
   return emitConversion(code, ip, TypeReqString, type);
}

TypeReq SlotAssignNode::getPreferredType() { return TypeReqString; }

// operand (K), field selection, load, opcode, save, conversion
U32 SlotAssignOpNode::precompile(TypeReq type)
{
   getUpdateOperator(op, operandKind, opcode);
   U32 size = operand->precompile(operandKind);
   size += precompileFieldSelect(object, index, slotName);
   return size + 3 + conversionSize(operandKind, type);
}

U32 SlotAssignOpNode::compile(U32* code, U32 ip, TypeReq type)
{
   ip = operand->compile(code, ip, operandKind);
   ip = compileFieldSelect(code, ip, object, index, slotName);
   code[ip++] = operandKind == TypeReqUInt ? OP_LOAD_FIELD_INT : OP_LOAD_FIELD_FLOAT;
   code[ip++] = opcode;
   code[ip++] = operandKind == TypeReqUInt ? OP_SAVE_FIELD_INT : OP_SAVE_FIELD_FLOAT;
   return emitConversion(code, ip, operandKind, type);
}

TypeReq SlotAssignOpNode::getPreferredType()
{
   TypeReq kind;
   U32 unused;
   getUpdateOperator(op, kind, unused);
   return kind;
}

// ---- objects ----

// OP_LOAD_INT 0 (the result when creation fails), the declaration, conversion
U32 ObjectDeclNode::precompile(TypeReq type)
{
   return 2 + precompileDeclaration(true) + conversionSize(TypeReqUInt, type);
}

U32 ObjectDeclNode::compile(U32* code, U32 ip, TypeReq type)
{
   code[ip++] = OP_LOAD_INT;
   code[ip++] = 0;
   ip = compileDeclaration(code, ip, true);
   return emitConversion(code, ip, TypeReqUInt, type);
}

TypeReq ObjectDeclNode::getPreferredType() { return TypeReqUInt; }

// OP_PUSH_FRAME, class + push, name + push, arguments, OP_CREATE_OBJECT parent isDatablock fail (4),
// fields, OP_ADD_OBJECT root (2), children, OP_END_OBJECT flag (2)
U32 ObjectDeclNode::precompileDeclaration(bool isRoot)
{
   U32 size = 11 + className->precompile(TypeReqString);
   size += objectName->precompile(TypeReqString);
   size += precompileArgs(args);
   registerName(parentName);
   for (StmtNode* field = fields; field; field = field->next)
      size += ((ExprNode*)field)->precompile(TypeReqNone);
   for (ObjectDeclNode* child = children; child; child = (ObjectDeclNode*)child->next)
      size += child->precompileDeclaration(false);
   failOffset = size;
   return size;
}

U32 ObjectDeclNode::compileDeclaration(U32* code, U32 ip, bool isRoot)
{
   const U32 start = ip;
   code[ip++] = OP_PUSH_FRAME;
   ip = className->compile(code, ip, TypeReqString);
   code[ip++] = OP_PUSH_ARG;
   ip = objectName->compile(code, ip, TypeReqString);
   code[ip++] = OP_PUSH_ARG;
   ip = compileArgs(args, code, ip);
   code[ip++] = OP_CREATE_OBJECT;
   ip = emitName(code, ip, parentName);
   code[ip++] = isDatablock ? 1 : 0;
   code[ip++] = start + failOffset;
   for (StmtNode* field = fields; field; field = field->next)
      ip = ((ExprNode*)field)->compile(code, ip, TypeReqNone);
   code[ip++] = OP_ADD_OBJECT;
   code[ip++] = isRoot ? 1 : 0;
   for (ObjectDeclNode* child = children; child; child = (ObjectDeclNode*)child->next)
      ip = child->compileDeclaration(code, ip, false);
   code[ip++] = OP_END_OBJECT;
   code[ip++] = isRoot || isDatablock ? 1 : 0;
   return ip;
}
