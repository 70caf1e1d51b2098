// The parser core the script syntaxes share ("cs" and "bas"): recursive
// descent with precedence climbing for expressions, building the syntax tree
// (ast.h).
//
// Rules it keeps:
// - Binary operators are left-associative, by the binding powers of the
//   operator table (scriptOperators.h); "?:" is the loosest and
//   left-associative too.
// - Assignments and update operators are not binary operators: they start at
//   a variable or slot reference and their right side extends as far as an
//   expression can (so "1 + $a = 2" is 1 + ($a = 2)).
// - Only effect expressions (assignments, updates, calls, object creation)
//   stand as statements.
// - No error recovery: the first unusable token ends the parse with a syntax
//   error; nesting beyond the parser's limits ends it as a stack overflow
//   instead of exhausting the machine stack. The depth of an expression tree
//   is bounded too, which keeps code generation and the interpreter's
//   1024-entry value stacks safe.
// - Tree nodes take their line from the syntax when they are built, so every
//   rule takes its tokens and builds its nodes in one fixed order.
//
// A syntax derives from ScriptParser, gives its token source, its error
// report and its statements, and a BlockTokens table of the tokens that
// frame its blocks; functions, packages, data blocks, objects, switches and
// all expressions are parsed here.
#pragma once

#include "console/ast.h"
#include "console/csScanner.h"

struct ScriptOperator;

/// The tokens that frame a syntax's blocks ("cs": braces; "bas": "end").
struct BlockTokens
{
   S32 open;           ///< opens a function, package, data block, switch or object body; 0: none
   S32 close;          ///< closes them
   S32 declEnd;        ///< follows a package or data block; 0: none
   S32 subjectOpen;    ///< before a switch's subject; 0: none
   S32 subjectClose;   ///< after it; 0: none
   bool optionalTerms; ///< a simple statement's ";" is optional and may repeat
   bool elseEndsList;  ///< "else" ends a statement list
};

/// An expression being parsed: its node, its tree depth, and whether it is an
/// effect expression (one that may stand as a statement).
struct PExpr
{
   ExprNode* node = nullptr;
   U32 depth = 0;
   bool effect = false;
};

class ScriptParser
{
public:
   /// Parses the whole input into Compiler::statementList; a ScriptSyntax parse result.
   S32 run();

protected:
   ScriptParser(const BlockTokens& blocks, U32 nestingLimit) : mBlocks(blocks), mNestingLimit(nestingLimit) {}
   virtual ~ScriptParser() = default;

   // ---- what a syntax gives ----

   /// The next token from the syntax's scanner.
   virtual S32 scanToken(CsTokenValue& value) = 0;
   /// Called for every token the parser takes.
   virtual void tokenTaken() {}
   /// Reports the syntax error that ended the parse with result.
   virtual void reportError(S32 result) = 0;
   virtual StmtNode* parseStatement() = 0;

   // ---- tokens ----

   S32 peek();
   CsTokenValue take();
   bool accept(S32 kind);
   CsTokenValue expect(S32 kind);
   /// Ends a simple statement that build makes: with required ";" it is taken
   /// first; optional ";"s are taken after the node is built, so its line is
   /// that of the token before them.
   template <typename Build> auto finishSimple(Build build)
   {
      if (!mBlocks.optionalTerms)
      {
         expect(';');
         return build();
      }
      auto node = build();
      endSimple();
      return node;
   }

   /// Counts one nested parse call for as long as it lives; overflows past the limits.
   struct NestingGuard
   {
      ScriptParser& parser;
      explicit NestingGuard(ScriptParser& p);
      ~NestingGuard() { parser.mNesting--; }
   };

   // ---- shared rules ----

   /// Whether kind ends a statement list: it closes a block or starts a case.
   bool endsList(S32 kind) const;
   StmtNode* parseStatements();
   /// An effect expression standing as a statement, with its ";".
   StmtNode* finishEffectStatement(const PExpr& expr);
   /// "continue" and its ";".
   StmtNode* parseContinue();
   /// "return" [value] and its ";".
   StmtNode* parseReturn();
   /// The statement after a taken "break" that is used as a value, e.g. the
   /// object of a method call.
   StmtNode* parseBreakAsValue();
   /// switch / switch$ [subject] { cases }, rewritten into a chain of ifs.
   StmtNode* parseSwitch();
   StmtNode* parseDatablock();

   PExpr parseExpression() { return parseBinary(1, nullptr); }

private:
   /// The ";" (or optional ";"s) after a simple statement.
   void endSimple();

   [[noreturn]] void fail();
   [[noreturn]] void overflow();
   void checkDepth(U32 depth);
   /// The parsed node one level above its deepest child.
   PExpr make(ExprNode* node, U32 childDepth, bool effect = false);
   static U32 deeper(U32 a, U32 b) { return a > b ? a : b; }

   StmtNode* parseDecl();
   FunctionDeclStmtNode* parseFunctionDef();
   StmtNode* parsePackage();
   IfStmtNode* parseCases();
   ExprNode* buildCaseTest(ExprNode* value, ExprNode* subject, bool stringTests);

   /// Operators of binding power minPower and tighter; first, when given, is an
   /// already parsed primary that starts the expression.
   PExpr parseBinary(S32 minPower, const PExpr* first);
   PExpr parseUnary();
   static ConstantNode* breakConstant();
   PExpr parsePrimary();
   PExpr parseNameOrCall();
   PExpr parseUpdateOperand(const ScriptOperator& row);
   PExpr parseOptionalIndex();
   PExpr parseVariable();
   PExpr parsePostfix(PExpr base);
   PExpr parseSlotValue();
   ExprNode* parseArgs(U32& depth);
   ExprNode* parseArgsUntil(S32 closing, U32& depth);
   PExpr parseIndexList();
   PExpr parseObjectDef();
   SlotAssignNode* parseFieldAssigns(U32& depth);

   const BlockTokens& mBlocks;
   const U32 mNestingLimit;
   S32 mKind = TOK_END;
   CsTokenValue mValue;
   bool mHaveToken = false;
   U32 mNesting = 0;
   const char* mStackBase = nullptr;
};
