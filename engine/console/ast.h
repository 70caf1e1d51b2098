// The syntax tree every script syntax builds, and its code generation.
//
// Concepts:
// - Nodes are plain structures in the compiler's pool (compiler.h), released
//   all at once when a compile ends; they have no destructors. Build them
//   with the static alloc functions, which record the active syntax's file
//   name and line.
// - Statements chain through `next` (so do argument, parameter, field, child
//   and case-value lists).
// - Each node emits its code once, through a CodeStream (codeStream.h); the
//   compile driver runs the tree once, through a stream that fills the
//   constant tables and writes the code as it goes.
// - An expression is compiled for one requested kind and leaves exactly that
//   on the value stacks (a conversion word follows when its natural kind
//   differs).
#pragma once

#include "console/codeStream.h"
#include "console/opcodes.h"
#include "core/stringTable.h"
#include "platform/types.h"

/// Where "continue" and "break" jump; none outside a loop.
struct LoopTargets
{
   CodeLabel continueTarget;
   CodeLabel breakTarget;
};

struct StmtNode
{
   StmtNode* next = nullptr;
   const char* fileName = nullptr;
   S32 lineNumber = 0;

   StmtNode();
   /// Links chain behind the last node of this chain.
   void append(StmtNode* chain);

   /// Emits the statement's code (and its line entry).
   virtual void emitStmt(CodeStream& code, const LoopTargets& loop) = 0;
   virtual void setPackage(StringTableEntry packageName) {}
};

/// Emits a statement chain.
void emitBlock(StmtNode* block, CodeStream& code, const LoopTargets& loop);

struct BreakStmtNode : StmtNode
{
   static BreakStmtNode* alloc();
   void emitStmt(CodeStream& code, const LoopTargets& loop) override;
};

struct ContinueStmtNode : StmtNode
{
   static ContinueStmtNode* alloc();
   void emitStmt(CodeStream& code, const LoopTargets& loop) override;
};

struct ExprNode : StmtNode
{
   void emitStmt(CodeStream& code, const LoopTargets& loop) override;

   /// Emits the expression for the requested kind, which it leaves on the stacks.
   virtual void emit(CodeStream& code, TypeReq type) = 0;
   /// The kind this expression produces without a conversion; none for no preference.
   virtual TypeReq getPreferredType() = 0;
};

#define EXPR_NODE_OPERATIONS                                                                   \
   void emit(CodeStream& code, TypeReq type) override;                                         \
   TypeReq getPreferredType() override;

#define STMT_NODE_OPERATIONS void emitStmt(CodeStream& code, const LoopTargets& loop) override;

struct ReturnStmtNode : StmtNode
{
   ExprNode* value = nullptr;

   static ReturnStmtNode* alloc(ExprNode* value);
   STMT_NODE_OPERATIONS
};

struct IfStmtNode : StmtNode
{
   ExprNode* condition = nullptr;
   StmtNode* thenBody = nullptr;
   StmtNode* elseBody = nullptr;
   bool chainsElse = false; ///< the else is the next case of a switch

   static IfStmtNode* alloc(S32 lineNumber, ExprNode* condition, StmtNode* thenBody, StmtNode* elseBody,
                            bool chainsElse);
   STMT_NODE_OPERATIONS
};

struct LoopStmtNode : StmtNode
{
   ExprNode* condition = nullptr;
   ExprNode* init = nullptr;
   ExprNode* step = nullptr;
   StmtNode* body = nullptr;
   bool isDoWhile = false;

   /// No condition makes IntNode 1 the condition.
   static LoopStmtNode* alloc(S32 lineNumber, ExprNode* init, ExprNode* condition, ExprNode* step, StmtNode* body,
                              bool isDoWhile);
   STMT_NODE_OPERATIONS
};

struct VarNode;

struct FunctionDeclStmtNode : StmtNode
{
   StringTableEntry funcName = nullptr;
   VarNode* params = nullptr;
   StmtNode* body = nullptr;
   StringTableEntry nameSpace = nullptr;
   StringTableEntry package = nullptr;

   static FunctionDeclStmtNode* alloc(StringTableEntry funcName, StringTableEntry nameSpace, VarNode* params,
                                      StmtNode* body);
   STMT_NODE_OPERATIONS
   void setPackage(StringTableEntry packageName) override;
};

// ---- expressions ----

struct BinaryExprNode : ExprNode
{
   S32 op = 0; ///< operator token (a character or a CsToken; its row in scriptOperators.h)
   ExprNode* left = nullptr;
   ExprNode* right = nullptr;
};

struct FloatBinaryExprNode : BinaryExprNode
{
   static FloatBinaryExprNode* alloc(S32 op, ExprNode* left, ExprNode* right);
   EXPR_NODE_OPERATIONS
};

struct IntBinaryExprNode : BinaryExprNode
{
   static IntBinaryExprNode* alloc(S32 op, ExprNode* left, ExprNode* right);
   EXPR_NODE_OPERATIONS
};

struct StreqExprNode : BinaryExprNode
{
   bool isEqual = false;

   static StreqExprNode* alloc(ExprNode* left, ExprNode* right, bool isEqual);
   EXPR_NODE_OPERATIONS
};

struct StrcatExprNode : BinaryExprNode
{
   S32 joinChar = 0; ///< 0, line feed, tab or space

   static StrcatExprNode* alloc(ExprNode* left, ExprNode* right, S32 joinChar);
   EXPR_NODE_OPERATIONS
};

/// Joins the parts of a multi-part array index with "_".
struct CommaCatExprNode : BinaryExprNode
{
   static CommaCatExprNode* alloc(ExprNode* left, ExprNode* right);
   EXPR_NODE_OPERATIONS
};

struct ConditionalExprNode : ExprNode
{
   ExprNode* condition = nullptr;
   ExprNode* thenExpr = nullptr;
   ExprNode* elseExpr = nullptr;

   static ConditionalExprNode* alloc(ExprNode* condition, ExprNode* thenExpr, ExprNode* elseExpr);
   EXPR_NODE_OPERATIONS
};

struct IntUnaryExprNode : ExprNode
{
   S32 op = 0; ///< '!' or '~'
   ExprNode* operand = nullptr;

   static IntUnaryExprNode* alloc(S32 op, ExprNode* operand);
   EXPR_NODE_OPERATIONS
};

struct FloatUnaryExprNode : ExprNode
{
   S32 op = 0; ///< '-'
   ExprNode* operand = nullptr;

   static FloatUnaryExprNode* alloc(S32 op, ExprNode* operand);
   EXPR_NODE_OPERATIONS
};

struct VarNode : ExprNode
{
   StringTableEntry name = nullptr; ///< with its "$" or "%"
   ExprNode* index = nullptr;

   static VarNode* alloc(StringTableEntry name, ExprNode* index);
   EXPR_NODE_OPERATIONS
};

struct IntNode : ExprNode
{
   S32 value = 0;

   static IntNode* alloc(S32 value);
   EXPR_NODE_OPERATIONS
};

struct FloatNode : ExprNode
{
   F64 value = 0;
   /// Its "%g" text in the compiler's pool, made when first emitted as a text
   /// (both code-generation passes, and a loop condition's second copy, use it).
   const char* text = nullptr;

   static FloatNode* alloc(F64 value);
   EXPR_NODE_OPERATIONS
};

struct StrConstNode : ExprNode
{
   const char* text = nullptr;
   bool isTagged = false;

   /// Copies text into the pool.
   static StrConstNode* alloc(const char* text, bool isTagged);
   EXPR_NODE_OPERATIONS
};

struct ConstantNode : ExprNode
{
   StringTableEntry name = nullptr;

   static ConstantNode* alloc(StringTableEntry name);
   EXPR_NODE_OPERATIONS
};

struct AssignExprNode : ExprNode
{
   StringTableEntry varName = nullptr;
   ExprNode* value = nullptr;
   ExprNode* index = nullptr;

   static AssignExprNode* alloc(StringTableEntry varName, ExprNode* index, ExprNode* value);
   EXPR_NODE_OPERATIONS
};

struct AssignOpExprNode : ExprNode
{
   StringTableEntry varName = nullptr;
   ExprNode* operand = nullptr;
   ExprNode* index = nullptr;
   S32 op = 0; ///< the operator without "=" ('+' for "++")

   static AssignOpExprNode* alloc(StringTableEntry varName, ExprNode* index, S32 op, ExprNode* operand);
   EXPR_NODE_OPERATIONS
};

struct TTagDerefNode : ExprNode
{
   ExprNode* operand = nullptr;

   static TTagDerefNode* alloc(ExprNode* operand);
   EXPR_NODE_OPERATIONS
};

struct FuncCallExprNode : ExprNode
{
   enum
   {
      PlainCall = 0,
      MethodCall = 1,
      ParentCall = 2,
   };

   StringTableEntry funcName = nullptr;
   StringTableEntry nameSpace = nullptr;
   ExprNode* args = nullptr;
   U32 callType = PlainCall;

   /// A method call when isMethod; else a parent call when nameSpace is "Parent" (any case).
   static FuncCallExprNode* alloc(StringTableEntry funcName, StringTableEntry nameSpace, ExprNode* args,
                                  bool isMethod);
   EXPR_NODE_OPERATIONS
};

struct SlotAccessNode : ExprNode
{
   ExprNode* object = nullptr;
   ExprNode* index = nullptr;
   StringTableEntry slotName = nullptr;

   static SlotAccessNode* alloc(ExprNode* object, ExprNode* index, StringTableEntry slotName);
   EXPR_NODE_OPERATIONS
};

struct SlotAssignNode : ExprNode
{
   ExprNode* object = nullptr; ///< none inside an object body
   ExprNode* index = nullptr;
   StringTableEntry slotName = nullptr;
   ExprNode* value = nullptr;

   static SlotAssignNode* alloc(ExprNode* object, ExprNode* index, StringTableEntry slotName, ExprNode* value);
   EXPR_NODE_OPERATIONS
};

struct SlotAssignOpNode : ExprNode
{
   ExprNode* object = nullptr;
   ExprNode* index = nullptr;
   StringTableEntry slotName = nullptr;
   S32 op = 0; ///< the operator without "="
   ExprNode* operand = nullptr;

   static SlotAssignOpNode* alloc(ExprNode* object, ExprNode* index, StringTableEntry slotName, S32 op,
                                  ExprNode* operand);
   EXPR_NODE_OPERATIONS
};

struct ObjectDeclNode : ExprNode
{
   ExprNode* className = nullptr;
   StringTableEntry parentName = nullptr; ///< "" when none
   ExprNode* objectName = nullptr;
   ExprNode* args = nullptr;
   SlotAssignNode* fields = nullptr;
   ObjectDeclNode* children = nullptr;
   bool isDatablock = false;

   static ObjectDeclNode* alloc(ExprNode* className, ExprNode* objectName, ExprNode* args,
                                StringTableEntry parentName, SlotAssignNode* fields, ObjectDeclNode* children,
                                bool isDatablock);
   EXPR_NODE_OPERATIONS

   /// The declaration itself (root or child), up to its fail target.
   void emitDeclaration(CodeStream& code, bool isRoot);
};

#undef EXPR_NODE_OPERATIONS
#undef STMT_NODE_OPERATIONS
