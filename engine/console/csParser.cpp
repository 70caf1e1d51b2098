// The parser of the "cs" syntax: recursive descent for statements and
// precedence climbing for expressions, building the syntax tree (ast.h).
//
// Rules it keeps:
// - Binary operators are left-associative, by the level table below; "?:"
//   is the loosest and left-associative too.
// - Assignments and update operators are not binary operators: they start at
//   a variable or slot reference and their right side extends as far as an
//   expression can (so "1 + $a = 2" is 1 + ($a = 2)).
// - Only effect expressions (assignments, updates, calls, object creation)
//   stand as statements.
// - No error recovery: the first unusable token reports "parse error" and
//   ends the parse. Nesting beyond the parser's limits reports "parser stack
//   overflow" instead of exhausting the machine stack; the depth of an
//   expression tree is bounded too, which keeps code generation and the
//   interpreter's 1024-entry value stacks safe.
#include "console/ast.h"
#include "console/compiler.h"
#include "console/csScanner.h"
#include "console/scriptSyntax.h"
#include "core/stringTable.h"

namespace
{
/// Most nested parse calls (parentheses, unary chains, statement bodies ...).
constexpr U32 ParserNestingLimit = 3000;
/// Machine stack the parser may use below its entry; nesting beyond it is
/// reported as a parser stack overflow (frames are larger in checked builds).
constexpr size_t ParserStackBudget = 2 * 1024 * 1024;
/// Deepest expression tree accepted.
constexpr U32 TreeDepthLimit = 1000;

struct ParseAbort
{
   S32 result;
};

/// An expression being parsed: its node, its tree depth, and whether it is an
/// effect expression (one that may stand as a statement).
struct PExpr
{
   ExprNode* node = nullptr;
   U32 depth = 0;
   bool effect = false;
};

/// Binding power of a binary operator token; 0 for none. Higher binds tighter.
S32 binaryPower(S32 kind)
{
   switch (kind)
   {
   case '*': case '/': case '%': return 12;
   case '+': case '-': return 11;
   case opSHL: case opSHR: return 10;
   case TOK_CONCAT: case opSTREQ: case opSTRNE: return 9;
   case '<': case '>': case opLE: case opGE: return 8;
   case opEQ: case opNE: return 7;
   case '&': return 6;
   case '^': return 5;
   case '|': return 4;
   case opAND: return 3;
   case opOR: return 2;
   case '?': return 1;
   default: return 0;
   }
}

/// The operator of an update token ("+=" gives '+'); 0 when kind is none.
S32 updateOperator(S32 kind)
{
   switch (kind)
   {
   case opPLUSPLUS: case opPLASN: return '+';
   case opMINUSMINUS: case opMIASN: return '-';
   case opMLASN: return '*';
   case opDVASN: return '/';
   case opMODASN: return '%';
   case opANDASN: return '&';
   case opXORASN: return '^';
   case opORASN: return '|';
   case opSLASN: return opSHL;
   case opSRASN: return opSHR;
   default: return 0;
   }
}

/// Builds a chain through `next` in constant time per link.
template <typename T> struct Chain
{
   T* head = nullptr;
   StmtNode* tail = nullptr;

   /// Links node (possibly a chain itself) behind the last one.
   void add(StmtNode* node)
   {
      if (tail)
         tail->next = node;
      else
         head = (T*)node;
      tail = node;
      while (tail->next)
         tail = tail->next;
   }
};

class CsParser
{
public:
   S32 run()
   {
      mStackBase = (const char*)__builtin_frame_address(0);
      try
      {
         Chain<StmtNode> decls;
         while (peek() != TOK_END)
         {
            decls.add(parseDecl());
            Compiler::statementList = decls.head;
         }
         if (mValue.i < 0)
            fail(); // the input ended at a bad escape in a string
         return ScriptSyntax::ParseAccepted;
      }
      catch (const ParseAbort& abort)
      {
         // Reported here, after unwinding, so a deep nesting never needs the
         // reporter's stack on top of its own; the scanner still stands at
         // the offending token.
         reportSyntaxError(abort.result == ScriptSyntax::ParseStackExhausted ? "parser stack overflow"
                                                                              : "parse error");
         return abort.result;
      }
   }

private:
   S32 mKind = TOK_END;
   CsTokenValue mValue;
   bool mHaveToken = false;
   U32 mNesting = 0;
   const char* mStackBase = nullptr;

   struct NestingGuard
   {
      CsParser& parser;
      explicit NestingGuard(CsParser& p) : parser(p)
      {
         const char* here = (const char*)__builtin_frame_address(0);
         if (++parser.mNesting > ParserNestingLimit || size_t(parser.mStackBase - here) > ParserStackBudget)
            parser.overflow();
      }
      ~NestingGuard() { parser.mNesting--; }
   };

   // ---- tokens ----

   S32 peek()
   {
      if (!mHaveToken)
      {
         mKind = CsScanner::nextToken(mValue);
         mHaveToken = true;
      }
      return mKind;
   }

   CsTokenValue take()
   {
      peek();
      mHaveToken = false;
      return mValue;
   }

   bool accept(S32 kind)
   {
      if (peek() != kind)
         return false;
      take();
      return true;
   }

   CsTokenValue expect(S32 kind)
   {
      if (peek() != kind)
         fail();
      return take();
   }

   [[noreturn]] void fail() { throw ParseAbort{ScriptSyntax::ParseSyntaxError}; }

   [[noreturn]] void overflow() { throw ParseAbort{ScriptSyntax::ParseStackExhausted}; }

   void checkDepth(U32 depth)
   {
      if (depth > TreeDepthLimit)
         overflow();
   }

   /// The parsed node one level above its deepest child.
   PExpr make(ExprNode* node, U32 childDepth, bool effect = false)
   {
      checkDepth(childDepth + 1);
      return PExpr{node, childDepth + 1, effect};
   }

   static U32 deeper(U32 a, U32 b) { return a > b ? a : b; }

   // ---- declarations ----

   StmtNode* parseDecl()
   {
      if (peek() == rwDEFINE)
         return parseFunctionDef();
      if (peek() == rwPACKAGE)
         return parsePackage();
      return parseStatement();
   }

   FunctionDeclStmtNode* parseFunctionDef()
   {
      expect(rwDEFINE);
      StringTableEntry name = expect(TOK_NAME).s;
      StringTableEntry nameSpace = nullptr;
      if (accept(opCOLONCOLON))
      {
         nameSpace = name;
         name = expect(TOK_NAME).s;
      }
      expect('(');
      Chain<VarNode> params;
      if (peek() == TOK_VAR)
      {
         params.add(VarNode::alloc(take().s, nullptr));
         while (accept(','))
            params.add(VarNode::alloc(expect(TOK_VAR).s, nullptr));
      }
      expect(')');
      expect('{');
      StmtNode* body = parseStatements();
      expect('}');
      return FunctionDeclStmtNode::alloc(name, nameSpace, params.head, body);
   }

   StmtNode* parsePackage()
   {
      expect(rwPACKAGE);
      StringTableEntry name = expect(TOK_NAME).s;
      expect('{');
      Chain<StmtNode> functions;
      functions.add(parseFunctionDef());
      while (peek() == rwDEFINE)
         functions.add(parseFunctionDef());
      expect('}');
      expect(';');
      for (StmtNode* function = functions.head; function; function = function->next)
         function->setPackage(name);
      return functions.head;
   }

   // ---- statements ----

   StmtNode* parseStatements()
   {
      Chain<StmtNode> list;
      for (S32 kind = peek(); kind != '}' && kind != rwCASE && kind != rwDEFAULT && kind != TOK_END; kind = peek())
         list.add(parseStatement());
      return list.head;
   }

   StmtNode* parseBody()
   {
      if (!accept('{'))
         return parseStatement();
      StmtNode* list = parseStatements();
      expect('}');
      return list;
   }

   StmtNode* parseStatement()
   {
      NestingGuard guard(*this);
      switch (peek())
      {
      case rwIF: return parseIf();
      case rwWHILE: return parseWhile();
      case rwDO: return parseDoWhile();
      case rwFOR: return parseFor();
      case rwDATABLOCK: return parseDatablock();
      case rwSWITCH:
      case rwSWITCHSTR: return parseSwitch();
      case rwCONTINUE:
         take();
         expect(';');
         return ContinueStmtNode::alloc();
      case rwRETURN:
      {
         take();
         if (accept(';'))
            return ReturnStmtNode::alloc(nullptr);
         ExprNode* value = parseExpression().node;
         expect(';');
         return ReturnStmtNode::alloc(value);
      }
      case rwBREAK:
      {
         take();
         if (accept(';'))
            return BreakStmtNode::alloc();
         // "break" used as a value, e.g. the object of a method call.
         const PExpr first = make(breakConstant(), 0);
         return finishEffectStatement(parseBinary(1, &first));
      }
      default: return finishEffectStatement(parseExpression());
      }
   }

   StmtNode* finishEffectStatement(const PExpr& expr)
   {
      if (!expr.effect)
         fail();
      expect(';');
      return expr.node;
   }

   StmtNode* parseIf()
   {
      const S32 line = take().i;
      expect('(');
      ExprNode* condition = parseExpression().node;
      expect(')');
      StmtNode* thenBody = parseBody();
      StmtNode* elseBody = accept(rwELSE) ? parseBody() : nullptr;
      return IfStmtNode::alloc(line, condition, thenBody, elseBody, false);
   }

   StmtNode* parseWhile()
   {
      const S32 line = take().i;
      expect('(');
      ExprNode* condition = parseExpression().node;
      expect(')');
      StmtNode* body = parseBody();
      return LoopStmtNode::alloc(line, nullptr, condition, nullptr, body, false);
   }

   StmtNode* parseDoWhile()
   {
      take();
      StmtNode* body = parseBody();
      const S32 line = expect(rwWHILE).i;
      expect('(');
      ExprNode* condition = parseExpression().node;
      expect(')');
      return LoopStmtNode::alloc(line, nullptr, condition, nullptr, body, true);
   }

   StmtNode* parseFor()
   {
      const S32 line = take().i;
      expect('(');
      ExprNode* init = peek() == ';' ? nullptr : parseExpression().node;
      expect(';');
      ExprNode* condition = peek() == ';' ? nullptr : parseExpression().node;
      expect(';');
      ExprNode* step = peek() == ')' ? nullptr : parseExpression().node;
      expect(')');
      StmtNode* body = parseBody();
      return LoopStmtNode::alloc(line, init, condition, step, body, false);
   }

   StmtNode* parseDatablock()
   {
      expect(rwDATABLOCK);
      StringTableEntry className = expect(TOK_NAME).s;
      expect('(');
      StringTableEntry objectName = expect(TOK_NAME).s;
      StringTableEntry parent = accept(':') ? expect(TOK_NAME).s : nullptr;
      expect(')');
      expect('{');
      if (peek() != TOK_NAME && peek() != rwDATABLOCK)
         fail(); // a data block needs at least one field
      U32 depth = 0;
      SlotAssignNode* fields = parseFieldAssigns(depth);
      expect('}');
      expect(';');
      checkDepth(depth);
      return ObjectDeclNode::alloc(ConstantNode::alloc(className), ConstantNode::alloc(objectName), nullptr, parent,
                                   fields, nullptr, true);
   }

   // ---- switch ----

   StmtNode* parseSwitch()
   {
      const bool stringTests = peek() == rwSWITCHSTR;
      take();
      expect('(');
      ExprNode* subject = parseExpression().node;
      expect(')');
      expect('{');
      IfStmtNode* cases = parseCases();
      expect('}');
      for (IfStmtNode* c = cases; c; c = c->chainsElse ? (IfStmtNode*)c->elseBody : nullptr)
         c->condition = buildCaseTest(c->condition, subject, stringTests);
      return cases;
   }

   IfStmtNode* parseCases()
   {
      NestingGuard guard(*this);
      const S32 line = expect(rwCASE).i;
      Chain<ExprNode> values;
      values.add(parseExpression().node);
      U32 count = 1;
      while (accept(rwCASEOR))
      {
         values.add(parseExpression().node);
         if (++count > TreeDepthLimit)
            overflow();
      }
      expect(':');
      StmtNode* body = parseStatements();
      if (accept(rwDEFAULT))
      {
         expect(':');
         StmtNode* otherwise = parseStatements();
         return IfStmtNode::alloc(line, values.head, body, otherwise, false);
      }
      if (peek() == rwCASE)
         return IfStmtNode::alloc(line, values.head, body, parseCases(), true);
      return IfStmtNode::alloc(line, values.head, body, nullptr, false);
   }

   /// The test of one case: subject == value (or $=), "||"-chained over the values.
   ExprNode* buildCaseTest(ExprNode* value, ExprNode* subject, bool stringTests)
   {
      ExprNode* rest = (ExprNode*)value->next;
      value->next = nullptr;
      ExprNode* test = stringTests ? (ExprNode*)StreqExprNode::alloc(subject, value, true)
                                   : (ExprNode*)IntBinaryExprNode::alloc(opEQ, subject, value);
      if (!rest)
         return test;
      return IntBinaryExprNode::alloc(opOR, test, buildCaseTest(rest, subject, stringTests));
   }

   // ---- expressions ----

   PExpr parseExpression() { return parseBinary(1, nullptr); }

   /// Operators of binding power minPower and tighter; first, when given, is an
   /// already parsed primary that starts the expression.
   PExpr parseBinary(S32 minPower, const PExpr* first)
   {
      NestingGuard guard(*this);
      PExpr lhs = first ? parsePostfix(*first) : parseUnary();
      for (;;)
      {
         const S32 kind = peek();
         const S32 power = binaryPower(kind);
         if (power == 0 || power < minPower)
            return lhs;
         const CsTokenValue op = take();
         if (kind == '?')
         {
            const PExpr thenExpr = parseExpression();
            expect(':');
            const PExpr elseExpr = parseBinary(power + 1, nullptr);
            lhs = make(ConditionalExprNode::alloc(lhs.node, thenExpr.node, elseExpr.node),
                       deeper(lhs.depth, deeper(thenExpr.depth, elseExpr.depth)));
            continue;
         }
         const PExpr rhs = parseBinary(power + 1, nullptr);
         lhs = make(makeBinary(kind, op, lhs.node, rhs.node), deeper(lhs.depth, rhs.depth));
      }
   }

   static ExprNode* makeBinary(S32 kind, const CsTokenValue& op, ExprNode* left, ExprNode* right)
   {
      switch (kind)
      {
      case '+': case '-': case '*': case '/': return FloatBinaryExprNode::alloc(kind, left, right);
      case opSTREQ: return StreqExprNode::alloc(left, right, true);
      case opSTRNE: return StreqExprNode::alloc(left, right, false);
      case TOK_CONCAT: return StrcatExprNode::alloc(left, right, op.i);
      default: return IntBinaryExprNode::alloc(kind, left, right);
      }
   }

   PExpr parseUnary()
   {
      NestingGuard guard(*this);
      const S32 kind = peek();
      switch (kind)
      {
      case '-':
      {
         take();
         const PExpr operand = parseUnary();
         return make(FloatUnaryExprNode::alloc('-', operand.node), operand.depth);
      }
      case '!':
      case '~':
      {
         take();
         const PExpr operand = parseUnary();
         return make(IntUnaryExprNode::alloc(kind, operand.node), operand.depth);
      }
      case '*':
      {
         take();
         const PExpr operand = parseUnary();
         return make(TTagDerefNode::alloc(operand.node), operand.depth);
      }
      default: return parsePostfix(parsePrimary());
      }
   }

   ConstantNode* breakConstant() { return ConstantNode::alloc(StringTable::insert("break")); }

   PExpr parsePrimary()
   {
      switch (peek())
      {
      case '(':
      {
         take();
         PExpr inner = parseExpression();
         expect(')');
         return make(inner.node, inner.depth); // parentheses end an effect expression
      }
      case TOK_STR: return make(StrConstNode::alloc(take().s, false), 0);
      case TOK_TAGSTR: return make(StrConstNode::alloc(take().s, true), 0);
      case TOK_INT: return make(IntNode::alloc(take().i), 0);
      case TOK_FLOAT: return make(FloatNode::alloc(take().f), 0);
      case TOK_TAG: return make(TTagExprNode::alloc(take().s), 0);
      case rwBREAK: take(); return make(breakConstant(), 0);
      case rwNEW: return parseObjectDef();
      case TOK_NAME: return parseNameOrCall();
      case TOK_VAR: return parseVariable();
      default: fail();
      }
   }

   PExpr parseNameOrCall()
   {
      StringTableEntry name = take().s;
      StringTableEntry nameSpace = nullptr;
      if (accept(opCOLONCOLON))
      {
         nameSpace = name;
         name = expect(TOK_NAME).s;
         if (peek() != '(')
            fail();
      }
      if (!accept('('))
         return make(ConstantNode::alloc(name), 0);
      U32 depth = 0;
      ExprNode* args = parseArgsUntil(')', depth);
      expect(')');
      return make(FuncCallExprNode::alloc(name, nameSpace, args, false), depth, true);
   }

   /// Takes the update token kind and parses its operand: 1.0 for "++"/"--", else an expression.
   PExpr parseUpdateOperand(S32 kind)
   {
      take();
      if (kind == opPLUSPLUS || kind == opMINUSMINUS)
         return make(FloatNode::alloc(1.0), 0);
      return parseExpression();
   }

   PExpr parseVariable()
   {
      StringTableEntry name = take().s;
      PExpr index;
      if (accept('['))
      {
         index = parseIndexList();
         expect(']');
      }
      if (accept('='))
      {
         const PExpr value = parseExpression();
         return make(AssignExprNode::alloc(name, index.node, value.node), deeper(index.depth, value.depth), true);
      }
      if (const S32 op = updateOperator(peek()))
      {
         const PExpr operand = parseUpdateOperand(peek());
         return make(AssignOpExprNode::alloc(name, index.node, op, operand.node), deeper(index.depth, operand.depth),
                     true);
      }
      return make(VarNode::alloc(name, index.node), index.depth);
   }

   PExpr parsePostfix(PExpr base)
   {
      while (accept('.'))
      {
         StringTableEntry slotName = expect(TOK_NAME).s;
         if (accept('('))
         {
            U32 depth = base.depth;
            ExprNode* args = parseArgsUntil(')', depth);
            expect(')');
            base.node->next = args;
            base = make(FuncCallExprNode::alloc(slotName, nullptr, base.node, true), depth, true);
            continue;
         }
         PExpr index;
         if (accept('['))
         {
            index = parseIndexList();
            expect(']');
         }
         const U32 depth = deeper(base.depth, index.depth);
         if (accept('='))
         {
            PExpr value;
            if (accept('{'))
            {
               // Only the first of the braced values is assigned.
               U32 valuesDepth = 0;
               value.node = parseArgs(valuesDepth);
               value.depth = valuesDepth;
               value.node->next = nullptr;
               expect('}');
            }
            else
               value = parseExpression();
            base = make(SlotAssignNode::alloc(base.node, index.node, slotName, value.node), deeper(depth, value.depth),
                        true);
            continue;
         }
         if (const S32 op = updateOperator(peek()))
         {
            const PExpr operand = parseUpdateOperand(peek());
            base = make(SlotAssignOpNode::alloc(base.node, index.node, slotName, op, operand.node),
                        deeper(depth, operand.depth), true);
            continue;
         }
         base = make(SlotAccessNode::alloc(base.node, index.node, slotName), depth);
      }
      return base;
   }

   /// args: expression { "," expression }; depth becomes the deepest argument's.
   ExprNode* parseArgs(U32& depth)
   {
      Chain<ExprNode> args;
      do
      {
         const PExpr arg = parseExpression();
         depth = deeper(depth, arg.depth);
         args.add(arg.node);
      } while (accept(','));
      return args.head;
   }

   /// args_opt before the closing token.
   ExprNode* parseArgsUntil(S32 closing, U32& depth) { return peek() == closing ? nullptr : parseArgs(depth); }

   PExpr parseIndexList()
   {
      PExpr list = parseExpression();
      while (accept(','))
      {
         const PExpr next = parseExpression();
         list = make(CommaCatExprNode::alloc(list.node, next.node), deeper(list.depth, next.depth));
      }
      return list;
   }

   // ---- objects ----

   PExpr parseObjectDef()
   {
      NestingGuard guard(*this);
      expect(rwNEW);
      U32 depth = 0;
      ExprNode* className;
      if (peek() == TOK_NAME)
         className = ConstantNode::alloc(take().s);
      else
      {
         expect('(');
         const PExpr chosen = parseExpression();
         expect(')');
         className = chosen.node;
         depth = chosen.depth;
      }
      expect('(');
      ExprNode* objectName;
      const S32 kind = peek();
      if (kind == ':' || kind == ',' || kind == ')')
         objectName = StrConstNode::alloc("", false);
      else
      {
         const PExpr name = parseExpression();
         objectName = name.node;
         depth = deeper(depth, name.depth);
      }
      StringTableEntry parent = accept(':') ? expect(TOK_NAME).s : nullptr;
      ExprNode* args = accept(',') ? parseArgs(depth) : nullptr;
      expect(')');

      SlotAssignNode* fields = nullptr;
      Chain<ObjectDeclNode> children;
      if (accept('{'))
      {
         fields = parseFieldAssigns(depth);
         while (peek() == rwNEW)
         {
            const PExpr child = parseObjectDef();
            depth = deeper(depth, child.depth);
            children.add(child.node);
            expect(';');
         }
         expect('}');
      }
      return make(ObjectDeclNode::alloc(className, objectName, args, parent, fields, children.head, false), depth,
                  true);
   }

   /// field_assigns (possibly none): NAME ["[" index "]"] "=" expression ";" or "datablock" "=" ...
   SlotAssignNode* parseFieldAssigns(U32& depth)
   {
      Chain<SlotAssignNode> fields;
      for (S32 kind = peek(); kind == TOK_NAME || kind == rwDATABLOCK; kind = peek())
      {
         StringTableEntry slotName = kind == TOK_NAME ? take().s : (take(), StringTable::insert("datablock"));
         PExpr index;
         if (kind == TOK_NAME && accept('['))
         {
            index = parseIndexList();
            expect(']');
         }
         expect('=');
         const PExpr value = parseExpression();
         expect(';');
         depth = deeper(depth, deeper(index.depth, value.depth));
         fields.add(SlotAssignNode::alloc(nullptr, index.node, slotName, value.node));
      }
      return fields.head;
   }
};
} // namespace

S32 csParse()
{
   CsParser parser;
   return parser.run();
}
