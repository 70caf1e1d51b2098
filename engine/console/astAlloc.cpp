// Construction of syntax-tree nodes in the compiler's pool.
#include <new>

#include "console/ast.h"
#include "console/compiler.h"
#include "console/scriptSyntax.h"
#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
// Builds the syntax-tree nodes that code generation later walks. Memory comes from the compiler's
// allocator, the StmtNode constructor stamps the node with the active parser's file and line, and
// the alloc function then fills in the fields. Child pointers are stored as passed, and null often
// carries a meaning that the emit functions test for. Statements, arguments and parameters form
// lists through next, which append extends.
template <typename T> T* newNode()
{
   // Placement new only constructs, and nothing here deletes a node, so a member that owns heap
   // memory could not count on its destructor to release it.
   return new (Compiler::compilerAlloc(sizeof(T))) T();
}
} // namespace

StmtNode::StmtNode()
{
   // Nodes may also be built with no active parser; this constructor then sets neither field.
   if (ScriptSyntax* syntax = Compiler::activeSyntax)
   {
      fileName = syntax->getCurrentFile();
      lineNumber = syntax->getCurrentLine();
   }
}

// Links a whole list, not just one node: a->b with c->d appended becomes a->b->c->d, and a null
// chain changes nothing. The chain must not already contain this node, or the list becomes a ring
// and loops such as emitBlock never end. Each call walks from this node to the tail.
void StmtNode::append(StmtNode* chain)
{
   StmtNode* last = this;
   while (last->next)
      last = last->next;
   last->next = chain;
}

BreakStmtNode* BreakStmtNode::alloc() { return newNode<BreakStmtNode>(); }

ContinueStmtNode* ContinueStmtNode::alloc() { return newNode<ContinueStmtNode>(); }

ReturnStmtNode* ReturnStmtNode::alloc(ExprNode* value)
{
   ReturnStmtNode* node = newNode<ReturnStmtNode>();
   node->value = value;
   return node;
}

IfStmtNode* IfStmtNode::alloc(S32 lineNumber, ExprNode* condition, StmtNode* thenBody, StmtNode* elseBody,
                              bool chainsElse)
{
   IfStmtNode* node = newNode<IfStmtNode>();
   // Replaces the line taken by the constructor: condition and bodies exist before this node does,
   // so the parser may already be well past the start of the statement.
   node->lineNumber = lineNumber;
   node->condition = condition;
   node->thenBody = thenBody;
   node->elseBody = elseBody;
   node->chainsElse = chainsElse;
   return node;
}

LoopStmtNode* LoopStmtNode::alloc(S32 lineNumber, ExprNode* init, ExprNode* condition, ExprNode* step,
                                  StmtNode* body, bool isDoWhile)
{
   LoopStmtNode* node = newNode<LoopStmtNode>();
   node->lineNumber = lineNumber;
   node->init = init;
   // Emission asks the condition for its preferred type without a null check, so a missing one
   // becomes the integer 1. The zero jump is then never taken, and such a loop ends only by break
   // or return. A null init or step stays null and is skipped.
   node->condition = condition ? condition : IntNode::alloc(1);
   node->step = step;
   node->body = body;
   node->isDoWhile = isDoWhile;
   return node;
}

// The package is not set here; setPackage has to run before emission, which writes it into
// OP_DECLARE_FUNCTION. A null body is emitted as hasBody 0.
FunctionDeclStmtNode* FunctionDeclStmtNode::alloc(StringTableEntry funcName, StringTableEntry nameSpace,
                                                  VarNode* params, StmtNode* body)
{
   FunctionDeclStmtNode* node = newNode<FunctionDeclStmtNode>();
   node->funcName = funcName;
   node->nameSpace = nameSpace;
   node->params = params;
   node->body = body;
   return node;
}

void FunctionDeclStmtNode::setPackage(StringTableEntry packageName) { package = packageName; }

// T needs op, left and right fields. Callers whose emit never looks up an operator pass 0 as op.
template <typename T> static T* newBinary(S32 op, ExprNode* left, ExprNode* right)
{
   T* node = newNode<T>();
   node->op = op;
   node->left = left;
   node->right = right;
   return node;
}

FloatBinaryExprNode* FloatBinaryExprNode::alloc(S32 op, ExprNode* left, ExprNode* right)
{
   return newBinary<FloatBinaryExprNode>(op, left, right);
}

IntBinaryExprNode* IntBinaryExprNode::alloc(S32 op, ExprNode* left, ExprNode* right)
{
   return newBinary<IntBinaryExprNode>(op, left, right);
}

StreqExprNode* StreqExprNode::alloc(ExprNode* left, ExprNode* right, bool isEqual)
{
   StreqExprNode* node = newBinary<StreqExprNode>(0, left, right);
   // False makes emit add OP_INT_NOT after the comparison, so one node type serves both equality
   // and inequality.
   node->isEqual = isEqual;
   return node;
}

StrcatExprNode* StrcatExprNode::alloc(ExprNode* left, ExprNode* right, S32 joinChar)
{
   StrcatExprNode* node = newBinary<StrcatExprNode>(0, left, right);
   // Zero means a plain join; any other value becomes the operand of OP_STR_ADVANCE_CHAR and lands
   // between the two texts.
   node->joinChar = joinChar;
   return node;
}

CommaCatExprNode* CommaCatExprNode::alloc(ExprNode* left, ExprNode* right)
{
   return newBinary<CommaCatExprNode>(0, left, right);
}

ConditionalExprNode* ConditionalExprNode::alloc(ExprNode* condition, ExprNode* thenExpr, ExprNode* elseExpr)
{
   ConditionalExprNode* node = newNode<ConditionalExprNode>();
   node->condition = condition;
   node->thenExpr = thenExpr;
   node->elseExpr = elseExpr;
   return node;
}

IntUnaryExprNode* IntUnaryExprNode::alloc(S32 op, ExprNode* operand)
{
   IntUnaryExprNode* node = newNode<IntUnaryExprNode>();
   node->op = op;
   node->operand = operand;
   return node;
}

FloatUnaryExprNode* FloatUnaryExprNode::alloc(S32 op, ExprNode* operand)
{
   FloatUnaryExprNode* node = newNode<FloatUnaryExprNode>();
   node->op = op;
   node->operand = operand;
   return node;
}

VarNode* VarNode::alloc(StringTableEntry name, ExprNode* index)
{
   VarNode* node = newNode<VarNode>();
   node->name = name;
   // Null selects a plain variable; otherwise the index is emitted as a string to pick an array
   // element.
   node->index = index;
   return node;
}

IntNode* IntNode::alloc(S32 value)
{
   IntNode* node = newNode<IntNode>();
   node->value = value;
   return node;
}

FloatNode* FloatNode::alloc(F64 value)
{
   FloatNode* node = newNode<FloatNode>();
   // The text form is not made here: emit formats it when a string is first wanted and reuses it
   // in the next pass.
   node->value = value;
   return node;
}

StrConstNode* StrConstNode::alloc(const char* text, bool isTagged)
{
   StrConstNode* node = newNode<StrConstNode>();
   // Emission reads the text long after parsing, so the node takes its own copy. The text must not
   // be null, since its length is measured first.
   node->text = Compiler::compilerStrdup(text, U32(dStrlen(text)));
   node->isTagged = isTagged;
   return node;
}

ConstantNode* ConstantNode::alloc(StringTableEntry name)
{
   ConstantNode* node = newNode<ConstantNode>();
   node->name = name;
   return node;
}

AssignExprNode* AssignExprNode::alloc(StringTableEntry varName, ExprNode* index, ExprNode* value)
{
   AssignExprNode* node = newNode<AssignExprNode>();
   node->varName = varName;
   node->index = index;
   node->value = value;
   return node;
}

AssignOpExprNode* AssignOpExprNode::alloc(StringTableEntry varName, ExprNode* index, S32 op, ExprNode* operand)
{
   AssignOpExprNode* node = newNode<AssignOpExprNode>();
   node->varName = varName;
   node->index = index;
   node->op = op;
   node->operand = operand;
   return node;
}

TTagDerefNode* TTagDerefNode::alloc(ExprNode* operand)
{
   TTagDerefNode* node = newNode<TTagDerefNode>();
   node->operand = operand;
   return node;
}

FuncCallExprNode* FuncCallExprNode::alloc(StringTableEntry funcName, StringTableEntry nameSpace, ExprNode* args,
                                          bool isMethod)
{
   FuncCallExprNode* node = newNode<FuncCallExprNode>();
   node->funcName = funcName;
   node->nameSpace = nameSpace;
   node->args = args;
   // The method test comes first, so a method call stays MethodCall even with "Parent" as its
   // namespace. The comparison ignores case, and the null check keeps a missing namespace away
   // from it. Only PlainCall is emitted as OP_CALL_RESOLVE; the other two use OP_CALL.
   if (isMethod)
      node->callType = MethodCall;
   else if (nameSpace && dStrcasecmp(nameSpace, "Parent") == 0)
      node->callType = ParentCall;
   else
      node->callType = PlainCall;
   return node;
}

SlotAccessNode* SlotAccessNode::alloc(ExprNode* object, ExprNode* index, StringTableEntry slotName)
{
   SlotAccessNode* node = newNode<SlotAccessNode>();
   node->object = object;
   node->index = index;
   node->slotName = slotName;
   return node;
}

SlotAssignNode* SlotAssignNode::alloc(ExprNode* object, ExprNode* index, StringTableEntry slotName,
                                      ExprNode* value)
{
   SlotAssignNode* node = newNode<SlotAssignNode>();
   // Must not be null, unlike in SlotAssignNode, because the field selection emits it
   // unconditionally.
   node->object = object;
   node->index = index;
   node->slotName = slotName;
   node->value = value;
   return node;
}

SlotAssignOpNode* SlotAssignOpNode::alloc(ExprNode* object, ExprNode* index, StringTableEntry slotName, S32 op,
                                          ExprNode* operand)
{
   SlotAssignOpNode* node = newNode<SlotAssignOpNode>();
   node->object = object;
   node->index = index;
   node->slotName = slotName;
   node->op = op;
   node->operand = operand;
   return node;
}

ObjectDeclNode* ObjectDeclNode::alloc(ExprNode* className, ExprNode* objectName, ExprNode* args,
                                      StringTableEntry parentName, SlotAssignNode* fields,
                                      ObjectDeclNode* children, bool isDatablock)
{
   ObjectDeclNode* node = newNode<ObjectDeclNode>();
   node->className = className;
   node->objectName = objectName;
   node->args = args;
   // Keeps the parent operand of OP_CREATE_OBJECT a valid table entry when no parent was named.
   node->parentName = parentName ? parentName : StringTable::insert("");
   node->fields = fields;
   node->children = children;
   node->isDatablock = isDatablock;
   return node;
}
