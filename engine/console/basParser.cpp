// The parser of the "bas" syntax: recursive descent for statements and
// precedence climbing for expressions, building the same tree nodes (ast.h)
// that "cs" builds for the same program.
//
// Rules it keeps:
// - Expressions, precedence, slot references, calls, update operators, index
//   lists and the switch rewriting are those of "cs"; only the statement
//   forms differ (keyword-closed blocks, no required ";").
// - A simple statement (break, continue, return, an effect expression, a
//   field assignment, a child object) may be followed by any number of ";".
// - Tree nodes take the line of the last token taken, so the parser's
//   look-ahead into the next line does not move a statement's line.
// - No error recovery: the first unusable token, or nesting beyond the
//   parser's limits, reports the syntax error and ends the parse.
#include "console/ast.h"
#include "console/basSyntax.h"
#include "console/compiler.h"
#include "console/scriptSyntax.h"
#include "core/stringTable.h"

namespace
{
/// Most nested parse calls; the parser's stack of at most 10000 entries.
constexpr U32 NestingLimit = 10000;
/// Machine stack the parser may use below its entry (frames are larger in checked builds).
constexpr size_t StackBudget = 2 * 1024 * 1024;
/// Deepest expression tree accepted, as in "cs": code generation and the
/// interpreter's value stacks rely on it.
constexpr U32 TreeDepthLimit = 1000;

struct ParseAbort
{
   S32 result;
};

/// A parsed expression: its node, its tree depth, whether it may stand as a statement.
struct Parsed
{
   ExprNode* node = nullptr;
   U32 depth = 0;
   bool effect = false;
};

/// Binding power of a binary operator token, loosest 1; 0 for none.
S32 bindingPower(S32 kind)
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

/// The arithmetic operator of an update token ("+=" and "++" give '+'); 0 for none.
S32 updateOperatorOf(S32 kind)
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

U32 maxDepth(U32 a, U32 b) { return a > b ? a : b; }

/// A chain through `next`, appended in constant time.
template <typename T> struct NodeChain
{
   T* head = nullptr;
   StmtNode* tail = nullptr;

   void add(StmtNode* node)
   {
      if (tail)
         tail->next = node;
      else
         head = (T*)node;
      for (tail = node; tail->next;)
         tail = tail->next;
   }
};

class BasParser
{
public:
   S32 run()
   {
      mStackBase = (const char*)__builtin_frame_address(0);
      try
      {
         NodeChain<StmtNode> decls;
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
         reportBasSyntaxError();
         return abort.result;
      }
   }

private:
   S32 mKind = TOK_END;
   S32 mLine = 1;
   CsTokenValue mValue;
   bool mHaveToken = false;
   U32 mNesting = 0;
   const char* mStackBase = nullptr;

   struct Nested
   {
      BasParser& parser;
      explicit Nested(BasParser& p) : parser(p)
      {
         const char* here = (const char*)__builtin_frame_address(0);
         if (++parser.mNesting > NestingLimit || size_t(parser.mStackBase - here) > StackBudget)
            parser.overflow();
      }
      ~Nested() { parser.mNesting--; }
   };

   // ---- tokens ----

   S32 peek()
   {
      if (!mHaveToken)
      {
         mKind = BasScanner::nextToken(mValue, mLine);
         mHaveToken = true;
      }
      return mKind;
   }

   CsTokenValue take()
   {
      peek();
      mHaveToken = false;
      BasScanner::setTokenLine(mLine);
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

   /// The optional ";"s after a simple statement.
   void skipTerms()
   {
      while (accept(';'))
         ;
   }

   [[noreturn]] void fail() { throw ParseAbort{ScriptSyntax::ParseSyntaxError}; }
   [[noreturn]] void overflow() { throw ParseAbort{ScriptSyntax::ParseStackExhausted}; }

   Parsed node(ExprNode* expr, U32 childDepth, bool effect = false)
   {
      if (childDepth + 1 > TreeDepthLimit)
         overflow();
      return Parsed{expr, childDepth + 1, effect};
   }

   static bool endsStatements(S32 kind)
   {
      return kind == rwEND || kind == rwELSE || kind == rwCASE || kind == rwDEFAULT || kind == TOK_END;
   }

   // ---- declarations ----

   StmtNode* parseDecl()
   {
      if (peek() == rwDEFINE)
         return parseFunction();
      if (peek() == rwPACKAGE)
         return parsePackage();
      return parseStatement();
   }

   FunctionDeclStmtNode* parseFunction()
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
      NodeChain<VarNode> params;
      if (peek() == TOK_VAR)
         do
            params.add(VarNode::alloc(expect(TOK_VAR).s, nullptr));
         while (accept(','));
      expect(')');
      StmtNode* body = parseStatements();
      expect(rwEND);
      return FunctionDeclStmtNode::alloc(name, nameSpace, params.head, body);
   }

   StmtNode* parsePackage()
   {
      expect(rwPACKAGE);
      StringTableEntry name = expect(TOK_NAME).s;
      NodeChain<StmtNode> functions;
      do
         functions.add(parseFunction());
      while (peek() == rwDEFINE);
      expect(rwEND);
      for (StmtNode* function = functions.head; function; function = function->next)
         function->setPackage(name);
      return functions.head;
   }

   // ---- statements ----

   StmtNode* parseStatements()
   {
      NodeChain<StmtNode> list;
      while (!endsStatements(peek()))
         list.add(parseStatement());
      return list.head;
   }

   StmtNode* parseStatement()
   {
      Nested guard(*this);
      switch (peek())
      {
      case rwIF: return parseIf();
      case rwWHILE: return parseWhile();
      case rwFOR: return parseFor();
      case rwDATABLOCK: return parseDatablock();
      case rwSWITCH:
      case rwSWITCHSTR: return parseSwitch();
      case rwCONTINUE:
      {
         take();
         StmtNode* statement = ContinueStmtNode::alloc();
         skipTerms();
         return statement;
      }
      case rwRETURN:
      {
         take();
         const S32 next = peek();
         ExprNode* value = next == ';' || endsStatements(next) ? nullptr : parseExpression().node;
         StmtNode* statement = ReturnStmtNode::alloc(value);
         skipTerms();
         return statement;
      }
      case rwBREAK:
      {
         take();
         if (peek() != '.')
         {
            StmtNode* statement = BreakStmtNode::alloc();
            skipTerms();
            return statement;
         }
         // "break" used as a value, e.g. the object of a method call.
         const Parsed first = node(breakConstant(), 0);
         return finishEffect(parseBinary(1, &first));
      }
      default: return finishEffect(parseExpression());
      }
   }

   StmtNode* finishEffect(const Parsed& expr)
   {
      if (!expr.effect)
         fail();
      skipTerms();
      return expr.node;
   }

   StmtNode* parseIf()
   {
      const S32 line = take().i;
      ExprNode* condition = parseExpression().node;
      expect(rwTHEN);
      StmtNode* thenBody = parseStatements();
      StmtNode* elseBody = accept(rwELSE) ? parseStatements() : nullptr;
      expect(rwEND);
      return IfStmtNode::alloc(line, condition, thenBody, elseBody, false);
   }

   /// The statements of a loop: "do" (or "begin") statements "end".
   StmtNode* parseLoopBody()
   {
      expect(rwDO);
      StmtNode* body = parseStatements();
      expect(rwEND);
      return body;
   }

   StmtNode* parseWhile()
   {
      const S32 line = take().i;
      ExprNode* condition = parseExpression().node;
      StmtNode* body = parseLoopBody();
      return LoopStmtNode::alloc(line, nullptr, condition, nullptr, body, false);
   }

   StmtNode* parseFor()
   {
      const S32 line = take().i;
      ExprNode* init = parseExpression().node;
      expect(',');
      ExprNode* condition = parseExpression().node;
      expect(',');
      ExprNode* step = parseExpression().node;
      StmtNode* body = parseLoopBody();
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
      if (peek() != TOK_NAME && peek() != rwDATABLOCK)
         fail(); // a data block needs at least one field
      U32 depth = 0;
      SlotAssignNode* fields = parseFieldAssigns(depth);
      expect(rwEND);
      if (depth > TreeDepthLimit)
         overflow();
      return ObjectDeclNode::alloc(ConstantNode::alloc(className), ConstantNode::alloc(objectName), nullptr, parent,
                                   fields, nullptr, true);
   }

   // ---- switch ----

   StmtNode* parseSwitch()
   {
      const bool textTests = peek() == rwSWITCHSTR;
      take();
      ExprNode* subject = parseExpression().node;
      IfStmtNode* cases = parseCases();
      expect(rwEND);
      for (IfStmtNode* c = cases; c; c = c->chainsElse ? (IfStmtNode*)c->elseBody : nullptr)
         c->condition = caseTest(c->condition, subject, textTests);
      return cases;
   }

   IfStmtNode* parseCases()
   {
      Nested guard(*this);
      const S32 line = expect(rwCASE).i;
      NodeChain<ExprNode> values;
      U32 count = 0;
      do
      {
         values.add(parseExpression().node);
         if (++count > TreeDepthLimit)
            overflow();
      } while (accept(rwCASEOR));
      expect(':');
      StmtNode* body = parseStatements();
      if (accept(rwDEFAULT))
      {
         expect(':');
         return IfStmtNode::alloc(line, values.head, body, parseStatements(), false);
      }
      if (peek() == rwCASE)
         return IfStmtNode::alloc(line, values.head, body, parseCases(), true);
      return IfStmtNode::alloc(line, values.head, body, nullptr, false);
   }

   /// subject == value (or $= for switch$), "||"-chained right-nested over the values.
   ExprNode* caseTest(ExprNode* value, ExprNode* subject, bool textTests)
   {
      ExprNode* rest = (ExprNode*)value->next;
      value->next = nullptr;
      ExprNode* test = textTests ? (ExprNode*)StreqExprNode::alloc(subject, value, true)
                                 : (ExprNode*)IntBinaryExprNode::alloc(opEQ, subject, value);
      return rest ? IntBinaryExprNode::alloc(opOR, test, caseTest(rest, subject, textTests)) : test;
   }

   // ---- expressions ----

   Parsed parseExpression() { return parseBinary(1, nullptr); }

   /// Operators binding at least minPower; first, when given, is an already
   /// parsed primary that starts the expression.
   Parsed parseBinary(S32 minPower, const Parsed* first)
   {
      Nested guard(*this);
      Parsed lhs = first ? parsePostfix(*first) : parseUnary();
      for (;;)
      {
         const S32 kind = peek();
         const S32 power = bindingPower(kind);
         if (power == 0 || power < minPower)
            return lhs;
         const CsTokenValue op = take();
         if (kind == '?')
         {
            const Parsed thenExpr = parseExpression();
            expect(':');
            const Parsed elseExpr = parseBinary(power + 1, nullptr);
            lhs = node(ConditionalExprNode::alloc(lhs.node, thenExpr.node, elseExpr.node),
                       maxDepth(lhs.depth, maxDepth(thenExpr.depth, elseExpr.depth)));
            continue;
         }
         const Parsed rhs = parseBinary(power + 1, nullptr);
         lhs = node(binaryNode(kind, op, lhs.node, rhs.node), maxDepth(lhs.depth, rhs.depth));
      }
   }

   static ExprNode* binaryNode(S32 kind, const CsTokenValue& op, ExprNode* left, ExprNode* right)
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

   Parsed parseUnary()
   {
      Nested guard(*this);
      const S32 kind = peek();
      if (kind != '-' && kind != '!' && kind != '~' && kind != '*')
         return parsePostfix(parsePrimary());
      take();
      const Parsed operand = parseUnary();
      if (kind == '-')
         return node(FloatUnaryExprNode::alloc('-', operand.node), operand.depth);
      if (kind == '*')
         return node(TTagDerefNode::alloc(operand.node), operand.depth);
      return node(IntUnaryExprNode::alloc(kind, operand.node), operand.depth);
   }

   static ConstantNode* breakConstant() { return ConstantNode::alloc(StringTable::insert("break")); }

   Parsed parsePrimary()
   {
      switch (peek())
      {
      case '(':
      {
         take();
         const Parsed inner = parseExpression();
         expect(')');
         return node(inner.node, inner.depth); // parentheses end an effect expression
      }
      case TOK_STR: return node(StrConstNode::alloc(take().s, false), 0);
      case TOK_TAGSTR: return node(StrConstNode::alloc(take().s, true), 0);
      case TOK_INT: return node(IntNode::alloc(take().i), 0);
      case TOK_FLOAT: return node(FloatNode::alloc(take().f), 0);
      case TOK_TAG: return node(TTagExprNode::alloc(take().s), 0);
      case rwBREAK: take(); return node(breakConstant(), 0);
      case rwNEW: return parseObject();
      case TOK_NAME: return parseNameOrCall();
      case TOK_VAR: return parseVariable();
      default: fail();
      }
   }

   Parsed parseNameOrCall()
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
         return node(ConstantNode::alloc(name), 0);
      U32 depth = 0;
      ExprNode* args = parseArgsBefore(')', depth);
      expect(')');
      return node(FuncCallExprNode::alloc(name, nameSpace, args, false), depth, true);
   }

   /// Takes the update token; its operand is 1.0 for "++" / "--", else the expression after it.
   Parsed parseUpdateOperand(S32 kind)
   {
      take();
      if (kind == opPLUSPLUS || kind == opMINUSMINUS)
         return node(FloatNode::alloc(1.0), 0);
      return parseExpression();
   }

   /// An optional "[" index list "]".
   Parsed parseOptionalIndex()
   {
      Parsed index;
      if (accept('['))
      {
         index = parseIndexList();
         expect(']');
      }
      return index;
   }

   Parsed parseVariable()
   {
      StringTableEntry name = take().s;
      const Parsed index = parseOptionalIndex();
      if (accept('='))
      {
         const Parsed value = parseExpression();
         return node(AssignExprNode::alloc(name, index.node, value.node), maxDepth(index.depth, value.depth), true);
      }
      if (const S32 op = updateOperatorOf(peek()))
      {
         const Parsed operand = parseUpdateOperand(peek());
         return node(AssignOpExprNode::alloc(name, index.node, op, operand.node),
                     maxDepth(index.depth, operand.depth), true);
      }
      return node(VarNode::alloc(name, index.node), index.depth);
   }

   Parsed parsePostfix(Parsed base)
   {
      while (accept('.'))
      {
         StringTableEntry slotName = expect(TOK_NAME).s;
         if (accept('('))
         {
            U32 depth = base.depth;
            ExprNode* args = parseArgsBefore(')', depth);
            expect(')');
            base.node->next = args;
            base = node(FuncCallExprNode::alloc(slotName, nullptr, base.node, true), depth, true);
            continue;
         }
         const Parsed index = parseOptionalIndex();
         const U32 depth = maxDepth(base.depth, index.depth);
         if (accept('='))
         {
            const Parsed value = parseSlotValue();
            base = node(SlotAssignNode::alloc(base.node, index.node, slotName, value.node),
                        maxDepth(depth, value.depth), true);
            continue;
         }
         if (const S32 op = updateOperatorOf(peek()))
         {
            const Parsed operand = parseUpdateOperand(peek());
            base = node(SlotAssignOpNode::alloc(base.node, index.node, slotName, op, operand.node),
                        maxDepth(depth, operand.depth), true);
            continue;
         }
         base = node(SlotAccessNode::alloc(base.node, index.node, slotName), depth);
      }
      return base;
   }

   /// The value of a slot assignment: an expression, or "{" args "}" of which only the first counts.
   Parsed parseSlotValue()
   {
      if (!accept('{'))
         return parseExpression();
      Parsed value;
      value.node = parseArgs(value.depth);
      value.node->next = nullptr;
      expect('}');
      return value;
   }

   /// expression { "," expression }; depth becomes the deepest argument's.
   ExprNode* parseArgs(U32& depth)
   {
      NodeChain<ExprNode> args;
      do
      {
         const Parsed arg = parseExpression();
         depth = maxDepth(depth, arg.depth);
         args.add(arg.node);
      } while (accept(','));
      return args.head;
   }

   ExprNode* parseArgsBefore(S32 closing, U32& depth) { return peek() == closing ? nullptr : parseArgs(depth); }

   Parsed parseIndexList()
   {
      Parsed list = parseExpression();
      while (accept(','))
      {
         const Parsed next = parseExpression();
         list = node(CommaCatExprNode::alloc(list.node, next.node), maxDepth(list.depth, next.depth));
      }
      return list;
   }

   // ---- objects ----

   /// "new" class "(" [name] [":" parent] ["," args] ")" [fields] [children] "end".
   Parsed parseObject()
   {
      Nested guard(*this);
      expect(rwNEW);
      U32 depth = 0;
      ExprNode* className;
      if (peek() == TOK_NAME)
         className = ConstantNode::alloc(take().s);
      else
      {
         expect('(');
         const Parsed chosen = parseExpression();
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
         const Parsed name = parseExpression();
         objectName = name.node;
         depth = maxDepth(depth, name.depth);
      }
      StringTableEntry parent = accept(':') ? expect(TOK_NAME).s : nullptr;
      ExprNode* args = accept(',') ? parseArgs(depth) : nullptr;
      expect(')');

      SlotAssignNode* fields = parseFieldAssigns(depth);
      NodeChain<ObjectDeclNode> children;
      while (peek() == rwNEW)
      {
         const Parsed child = parseObject();
         depth = maxDepth(depth, child.depth);
         children.add(child.node);
         skipTerms();
      }
      expect(rwEND);
      return node(ObjectDeclNode::alloc(className, objectName, args, parent, fields, children.head, false), depth,
                  true);
   }

   /// Field assignments (possibly none): NAME ["[" index "]"] "=" expression, or "datablock" "=" expression.
   SlotAssignNode* parseFieldAssigns(U32& depth)
   {
      NodeChain<SlotAssignNode> fields;
      for (S32 kind = peek(); kind == TOK_NAME || kind == rwDATABLOCK; kind = peek())
      {
         StringTableEntry slotName = take().s;
         if (kind == rwDATABLOCK)
            slotName = StringTable::insert("datablock");
         const Parsed index = kind == TOK_NAME ? parseOptionalIndex() : Parsed();
         expect('=');
         const Parsed value = parseExpression();
         depth = maxDepth(depth, maxDepth(index.depth, value.depth));
         fields.add(SlotAssignNode::alloc(nullptr, index.node, slotName, value.node));
         skipTerms();
      }
      return fields.head;
   }
};
} // namespace

S32 basParse()
{
   BasParser parser;
   return parser.run();
}
