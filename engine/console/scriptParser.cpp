/*
 * Turns a token stream into a syntax tree by recursive descent, holding one token of lookahead
 * that peek() fills and take() releases. run() loops over declarations, which go down through
 * statement rules into parseBinary(), parseUnary(), parsePrimary() and parsePostfix(). Expression
 * rules hand back a PExpr, and make() raises its depth by one per level and checks it against the
 * limit. A rule that meets an unusable token or passes a limit throws ParseAbort, which unwinds to
 * run(). Node building follows token taking in a fixed order, so moving a take() can change the
 * line a node records.
 */
#include "console/scriptParser.h"

#include "console/compiler.h"
#include "console/interpreter.h"
#include "console/scriptOperators.h"
#include "console/scriptSyntax.h"
#include "core/stringTable.h"

namespace
{
/// Machine stack the parser may use below its entry; nesting beyond it is
/// reported as a parser stack overflow (frames are larger in checked builds).
constexpr size_t ParserStackBudget = 2 * 1024 * 1024;
/// Deepest expression tree accepted.
constexpr U32 TreeDepthLimit = 1000;
// Compiled code keeps at most about one value pending per level of its tree,
// so the interpreter's per-execution stack room is never reached by source.
static_assert(TreeDepthLimit < Interpreter::MaxBodyDepth, "a syntax tree could outgrow the interpreter's stacks");

// Thrown by fail() and overflow() and turned into the return value of run().
struct ParseAbort
{
   S32 result;
};

ExprNode* makeBinary(const ScriptOperator& row, const CsTokenValue& op, ExprNode* left, ExprNode* right)
{
   switch (row.binary)
   {
   case BinaryNode::Float: return FloatBinaryExprNode::alloc(row.token, left, right);
   case BinaryNode::StringEqual: return StreqExprNode::alloc(left, right, true);
   case BinaryNode::StringNotEqual: return StreqExprNode::alloc(left, right, false);
   case BinaryNode::Concat: return StrcatExprNode::alloc(left, right, op.i);
   default: return IntBinaryExprNode::alloc(row.token, left, right);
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
      // Walks to the real end because node may bring followers, as the function list from
      // parsePackage() does. node must not be null.
      for (tail = node; tail->next;)
         tail = tail->next;
   }
};
} // namespace

S32 ScriptParser::run()
{
   // Base for the stack measurement in NestingGuard, which subtracts a deeper frame's address from
   // it and so relies on a stack that grows downwards.
   mStackBase = (const char*)__builtin_frame_address(0);
   try
   {
      Chain<StmtNode> decls;
      while (peek() != TOK_END)
      {
         decls.add(parseDecl());
         // Stored after each declaration, so a later abort still leaves the finished ones in the
         // list. Input without declarations does not write it at all.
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
      reportError(abort.result);
      return abort.result;
   }
}

ScriptParser::NestingGuard::NestingGuard(ScriptParser& p) : parser(p)
{
   const char* here = (const char*)__builtin_frame_address(0);
   // Two separate limits apply: the number of live guards, and the bytes of stack used since
   // run(). The second catches nesting whose frames are large before the count is reached.
   if (++parser.mNesting > parser.mNestingLimit || size_t(parser.mStackBase - here) > ParserStackBudget)
      parser.overflow();
}

// ---- tokens ----

S32 ScriptParser::peek()
{
   if (!mHaveToken)
   {
      // The value stays in mValue until the next scan, which is why a taken token can still be
      // returned from there.
      mKind = scanToken(mValue);
      mHaveToken = true;
   }
   return mKind;
}

CsTokenValue ScriptParser::take()
{
   peek();
   mHaveToken = false;
   // The hook runs before mValue is copied out, so an override that peeked would replace the value
   // being returned.
   tokenTaken();
   return mValue;
}

bool ScriptParser::accept(S32 kind)
{
   if (peek() != kind)
      return false;
   take();
   return true;
}

CsTokenValue ScriptParser::expect(S32 kind)
{
   // On a mismatch the token is left untaken, so the scanner has not moved past it when the error
   // is reported.
   if (peek() != kind)
      fail();
   return take();
}

void ScriptParser::endSimple()
{
   if (!mBlocks.optionalTerms)
      expect(';');
   else
      while (accept(';'))
         ;
}

void ScriptParser::fail() { throw ParseAbort{ScriptSyntax::ParseSyntaxError}; }

void ScriptParser::overflow() { throw ParseAbort{ScriptSyntax::ParseStackExhausted}; }

void ScriptParser::checkDepth(U32 depth)
{
   // A depth of 1000 passes and 1001 aborts.
   if (depth > TreeDepthLimit)
      overflow();
}

PExpr ScriptParser::make(ExprNode* node, U32 childDepth, bool effect)
{
   // Leaves pass 0 and get depth 1, so "$a + 1" has depth 2. The effect flag is not inherited from
   // children: a call is an effect, but a call plus 1 is not.
   checkDepth(childDepth + 1);
   return PExpr{node, childDepth + 1, effect};
}

// ---- declarations ----

StmtNode* ScriptParser::parseDecl()
{
   // Only run() calls this, so these two keywords are recognised at the top level, while nested
   // lists go straight to parseStatement().
   if (peek() == rwDEFINE)
      return parseFunctionDef();
   if (peek() == rwPACKAGE)
      return parsePackage();
   return parseStatement();
}

FunctionDeclStmtNode* ScriptParser::parseFunctionDef()
{
   expect(rwDEFINE);
   StringTableEntry name = expect(TOK_NAME).s;
   StringTableEntry nameSpace = nullptr;
   if (accept(opCOLONCOLON))
   {
      // The first name turns out to be the namespace: "A::b" is read as name A, then becomes
      // namespace A and name b.
      nameSpace = name;
      name = expect(TOK_NAME).s;
   }
   expect('(');
   Chain<VarNode> params;
   if (peek() == TOK_VAR)
      do
         params.add(VarNode::alloc(expect(TOK_VAR).s, nullptr));
      while (accept(','));
   expect(')');
   if (mBlocks.open)
      expect(mBlocks.open);
   StmtNode* body = parseStatements();
   expect(mBlocks.close);
   return FunctionDeclStmtNode::alloc(name, nameSpace, params.head, body);
}

StmtNode* ScriptParser::parsePackage()
{
   expect(rwPACKAGE);
   StringTableEntry name = expect(TOK_NAME).s;
   if (mBlocks.open)
      expect(mBlocks.open);
   Chain<StmtNode> functions;
   // The loop body runs first, so a package without a function is a syntax error.
   do
      functions.add(parseFunctionDef());
   while (peek() == rwDEFINE);
   expect(mBlocks.close);
   if (mBlocks.declEnd)
      expect(mBlocks.declEnd);
   // A package has no node of its own. Its name is stamped on each function, and the linked
   // functions are returned for run() to splice into the declarations.
   for (StmtNode* function = functions.head; function; function = function->next)
      function->setPackage(name);
   return functions.head;
}

StmtNode* ScriptParser::parseDatablock()
{
   expect(rwDATABLOCK);
   StringTableEntry className = expect(TOK_NAME).s;
   expect('(');
   StringTableEntry objectName = expect(TOK_NAME).s;
   StringTableEntry parent = accept(':') ? expect(TOK_NAME).s : nullptr;
   expect(')');
   if (mBlocks.open)
      expect(mBlocks.open);
   if (peek() != TOK_NAME && peek() != rwDATABLOCK)
      fail(); // a data block needs at least one field
   U32 depth = 0;
   SlotAssignNode* fields = parseFieldAssigns(depth);
   expect(mBlocks.close);
   if (mBlocks.declEnd)
      expect(mBlocks.declEnd);
   // The result is a statement rather than a PExpr, so it does not pass through make() and the
   // depth of its fields is checked here.
   checkDepth(depth);
   return ObjectDeclNode::alloc(ConstantNode::alloc(className), ConstantNode::alloc(objectName), nullptr, parent,
                                fields, nullptr, true);
}

// ---- statements ----

bool ScriptParser::endsList(S32 kind) const
{
   // The end of input counts as an end too, so an unclosed block stops the loop in
   // parseStatements() and then fails at the caller's expect() of the closing token.
   return kind == mBlocks.close || kind == rwCASE || kind == rwDEFAULT || kind == TOK_END ||
          (kind == rwELSE && mBlocks.elseEndsList);
}

StmtNode* ScriptParser::parseStatements()
{
   Chain<StmtNode> list;
   while (!endsList(peek()))
      list.add(parseStatement());
   // Null for an empty list. The token that ended it is left for the caller.
   return list.head;
}

StmtNode* ScriptParser::finishEffectStatement(const PExpr& expr)
{
   // Checked before the ";" is taken. "$a + 1;" fails here, and so does "($a = 1);" because
   // parentheses clear the flag.
   if (!expr.effect)
      fail();
   endSimple();
   return expr.node;
}

StmtNode* ScriptParser::parseContinue()
{
   take();
   return finishSimple([] { return ContinueStmtNode::alloc(); });
}

StmtNode* ScriptParser::parseReturn()
{
   take();
   // Where ";" is optional, the end of the statement list ends a bare "return" too.
   const bool bare = peek() == ';' || (mBlocks.optionalTerms && endsList(peek()));
   ExprNode* value = bare ? nullptr : parseExpression().node;
   return finishSimple([value] { return ReturnStmtNode::alloc(value); });
}

StmtNode* ScriptParser::parseBreakAsValue()
{
   // The caller has already taken the keyword, so its constant is rebuilt and passed in as the
   // first operand. A method call on it passes the effect check, while the bare word would not.
   const PExpr first = make(breakConstant(), 0);
   return finishEffectStatement(parseBinary(1, &first));
}

// ---- switch ----

StmtNode* ScriptParser::parseSwitch()
{
   // Read before take(), since the lookahead kind is what separates the two switch forms.
   const bool stringTests = peek() == rwSWITCHSTR;
   take();
   if (mBlocks.subjectOpen)
      expect(mBlocks.subjectOpen);
   ExprNode* subject = parseExpression().node;
   if (mBlocks.subjectClose)
      expect(mBlocks.subjectClose);
   if (mBlocks.open)
      expect(mBlocks.open);
   IfStmtNode* cases = parseCases();
   expect(mBlocks.close);
   // Until this loop runs, each condition holds the raw list of case values. chainsElse must be
   // tested before the cast, because elseBody may instead be the statements of a default. The same
   // subject node goes into each test, so relinking or altering it in one place affects them all.
   for (IfStmtNode* c = cases; c; c = c->chainsElse ? (IfStmtNode*)c->elseBody : nullptr)
      c->condition = buildCaseTest(c->condition, subject, stringTests);
   return cases;
}

IfStmtNode* ScriptParser::parseCases()
{
   // Each further case is parsed by a nested call, so a long switch uses up nesting like deep
   // source does. Cases 1 and 2 with a default become: if 1, else if 2, else the default body.
   NestingGuard guard(*this);
   // The scanner stores the source line as a keyword's value. It is kept now because the if node
   // is built after its body has been parsed.
   const S32 line = expect(rwCASE).i;
   Chain<ExprNode> values;
   U32 count = 0;
   do
   {
      values.add(parseExpression().node);
      // buildCaseTest() recurses once per value without a guard, so the count is bounded here:
      // 1000 values pass, the next one aborts.
      if (++count > TreeDepthLimit)
         overflow();
   } while (accept(rwCASEOR));
   expect(':');
   StmtNode* body = parseStatements();
   if (accept(rwDEFAULT))
   {
      expect(':');
      StmtNode* otherwise = parseStatements();
      // Returning here makes default the last label: a case after it meets the caller's expect()
      // of the closing token and fails.
      return IfStmtNode::alloc(line, values.head, body, otherwise, false);
   }
   if (peek() == rwCASE)
      return IfStmtNode::alloc(line, values.head, body, parseCases(), true);
   return IfStmtNode::alloc(line, values.head, body, nullptr, false);
}

/// The test of one case: subject == value (or $=), "||"-chained over the values.
ExprNode* ScriptParser::buildCaseTest(ExprNode* value, ExprNode* subject, bool stringTests)
{
   // The link is saved and then cut so the value becomes a standalone operand. Values 1, 2 and 3
   // give s==1 || (s==2 || s==3).
   ExprNode* rest = (ExprNode*)value->next;
   value->next = nullptr;
   ExprNode* test = stringTests ? (ExprNode*)StreqExprNode::alloc(subject, value, true)
                                : (ExprNode*)IntBinaryExprNode::alloc(opEQ, subject, value);
   if (!rest)
      return test;
   return IntBinaryExprNode::alloc(opOR, test, buildCaseTest(rest, subject, stringTests));
}

// ---- expressions ----

PExpr ScriptParser::parseBinary(S32 minPower, const PExpr* first)
{
   // Precedence climbing: the loop takes operators of at least minPower and leaves weaker ones to
   // an outer call. The right operand is parsed at power + 1, so in "1 - 2 - 3" the inner call
   // stops at the second "-" and the loop builds (1 - 2) - 3.
   NestingGuard guard(*this);
   PExpr lhs = first ? parsePostfix(*first) : parseUnary();
   for (;;)
   {
      const ScriptOperator& row = findOperator(peek());
      const S32 power = row.power;
      if (power == 0 || power < minPower)
         return lhs;
      // Kept because parsing the right operand overwrites mValue, and a concatenation still needs
      // its joining character.
      const CsTokenValue op = take();
      if (row.binary == BinaryNode::Conditional)
      {
         // "?" and ":" enclose the middle part, so it may be a full expression. The last part is
         // parsed at power + 1, which groups "a ? b : c ? d : e" as (a ? b : c) ? d : e.
         const PExpr thenExpr = parseExpression();
         expect(':');
         const PExpr elseExpr = parseBinary(power + 1, nullptr);
         lhs = make(ConditionalExprNode::alloc(lhs.node, thenExpr.node, elseExpr.node),
                    deeper(lhs.depth, deeper(thenExpr.depth, elseExpr.depth)));
         continue;
      }
      const PExpr rhs = parseBinary(power + 1, nullptr);
      lhs = make(makeBinary(row, op, lhs.node, rhs.node), deeper(lhs.depth, rhs.depth));
   }
}

PExpr ScriptParser::parseUnary()
{
   NestingGuard guard(*this);
   const ScriptOperator& row = findOperator(peek());
   if (row.unary == UnaryNode::None)
      return parsePostfix(parsePrimary());
   take();
   // Recursing allows stacked prefixes such as "-!$a". Binary operators are left to the caller
   // while postfix parts are taken below, so "-$a.b + 1" is (-($a.b)) + 1.
   const PExpr operand = parseUnary();
   switch (row.unary)
   {
   case UnaryNode::Float: return make(FloatUnaryExprNode::alloc(row.token, operand.node), operand.depth);
   case UnaryNode::TagDeref: return make(TTagDerefNode::alloc(operand.node), operand.depth);
   default: return make(IntUnaryExprNode::alloc(row.token, operand.node), operand.depth);
   }
}

ConstantNode* ScriptParser::breakConstant() { return ConstantNode::alloc(StringTable::insert("break")); }

PExpr ScriptParser::parsePrimary()
{
   switch (peek())
   {
   case '(':
   {
      take();
      const PExpr inner = parseExpression();
      expect(')');
      // Adds a level although the node is unchanged, so "((1))" counts as depth 3.
      return make(inner.node, inner.depth); // parentheses end an effect expression
   }
   case TOK_STR: return make(StrConstNode::alloc(take().s, false), 0);
   case TOK_TAGSTR: return make(StrConstNode::alloc(take().s, true), 0);
   case TOK_INT: return make(IntNode::alloc(take().i), 0);
   case TOK_FLOAT: return make(FloatNode::alloc(take().f), 0);
   case rwBREAK: take(); return make(breakConstant(), 0);
   case rwNEW: return parseObjectDef();
   case TOK_NAME: return parseNameOrCall();
   case TOK_VAR: return parseVariable();
   default: fail();
   }
}

PExpr ScriptParser::parseNameOrCall()
{
   StringTableEntry name = take().s;
   StringTableEntry nameSpace = nullptr;
   if (accept(opCOLONCOLON))
   {
      nameSpace = name;
      name = expect(TOK_NAME).s;
      // A qualified name must be a call. The "(" is only peeked at, so the accept() below handles
      // both forms.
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

/// Takes the update token of row and parses its operand: 1.0 for a step ("++"), else an expression.
PExpr ScriptParser::parseUpdateOperand(const ScriptOperator& row)
{
   // Must be decided before take() drops the token. "$i++" gets the operand 1.0, while "$i += 2 *
   // 3" gets the whole product.
   const bool isStep = peek() == row.stepToken;
   take();
   return isStep ? make(FloatNode::alloc(1.0), 0) : parseExpression();
}

/// An optional "[" index list "]".
PExpr ScriptParser::parseOptionalIndex()
{
   PExpr index;
   if (accept('['))
   {
      index = parseIndexList();
      expect(']');
   }
   return index;
}

PExpr ScriptParser::parseVariable()
{
   StringTableEntry name = take().s;
   const PExpr index = parseOptionalIndex();
   if (accept('='))
   {
      // A full expression is parsed, so "$a = $b = 1" becomes $a = ($b = 1).
      const PExpr value = parseExpression();
      return make(AssignExprNode::alloc(name, index.node, value.node), deeper(index.depth, value.depth), true);
   }
   if (const ScriptOperator* row = findUpdateOperator(peek()))
   {
      const PExpr operand = parseUpdateOperand(*row);
      return make(AssignOpExprNode::alloc(name, index.node, row->token, operand.node), deeper(index.depth, operand.depth),
                  true);
   }
   return make(VarNode::alloc(name, index.node), index.depth);
}

PExpr ScriptParser::parsePostfix(PExpr base)
{
   // Each turn wraps the result so far as the object of the next part. The last part decides the
   // effect flag: "$a.f()" may stand as a statement, "$a.f().b" may not.
   while (accept('.'))
   {
      StringTableEntry slotName = expect(TOK_NAME).s;
      if (accept('('))
      {
         U32 depth = base.depth;
         ExprNode* args = parseArgsUntil(')', depth);
         expect(')');
         // The object becomes the first argument, so "$o.f(1, 2)" passes $o, 1, 2. It is linked
         // after the arguments are parsed, and overwrites any next link the object node had.
         base.node->next = args;
         base = make(FuncCallExprNode::alloc(slotName, nullptr, base.node, true), depth, true);
         continue;
      }
      const PExpr index = parseOptionalIndex();
      const U32 depth = deeper(base.depth, index.depth);
      if (accept('='))
      {
         const PExpr value = parseSlotValue();
         base = make(SlotAssignNode::alloc(base.node, index.node, slotName, value.node), deeper(depth, value.depth),
                     true);
         continue;
      }
      if (const ScriptOperator* row = findUpdateOperator(peek()))
      {
         const PExpr operand = parseUpdateOperand(*row);
         base = make(SlotAssignOpNode::alloc(base.node, index.node, slotName, row->token, operand.node),
                     deeper(depth, operand.depth), true);
         continue;
      }
      base = make(SlotAccessNode::alloc(base.node, index.node, slotName), depth);
   }
   return base;
}

/// The value of a slot assignment: an expression, or "{" args "}" of which only the first counts.
PExpr ScriptParser::parseSlotValue()
{
   if (!accept('{'))
      return parseExpression();
   PExpr value;
   // Needs at least one expression, so "{}" fails. In "{1, 2}" the 2 is parsed and then cut from
   // the tree, though its depth still counts.
   value.node = parseArgs(value.depth);
   value.node->next = nullptr;
   expect('}');
   return value;
}

/// args: expression { "," expression }; depth becomes the deepest argument's.
ExprNode* ScriptParser::parseArgs(U32& depth)
{
   Chain<ExprNode> args;
   do
   {
      const PExpr arg = parseExpression();
      // Only ever raises depth, so callers can start from 0 or from the depth of an object already
      // parsed.
      depth = deeper(depth, arg.depth);
      args.add(arg.node);
   } while (accept(','));
   return args.head;
}

/// args_opt before the closing token.
ExprNode* ScriptParser::parseArgsUntil(S32 closing, U32& depth)
{
   return peek() == closing ? nullptr : parseArgs(depth);
}

PExpr ScriptParser::parseIndexList()
{
   PExpr list = parseExpression();
   while (accept(','))
   {
      const PExpr next = parseExpression();
      // Each comma nests the list one level deeper on the left: three plain indexes give depth 3.
      // Call arguments are linked side by side instead and do not add up this way.
      list = make(CommaCatExprNode::alloc(list.node, next.node), deeper(list.depth, next.depth));
   }
   return list;
}

// ---- objects ----

/// "new" class "(" [name] [":" parent] ["," args] ")" then the body: fields and
/// child objects, in a block ("cs": an optional braced one).
PExpr ScriptParser::parseObjectDef()
{
   // Child objects recurse directly into this rule without passing parseBinary(), so it needs a
   // guard of its own.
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
   // These tokens mean the name was left out, and each is left for the checks that follow.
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
   // With an opening token in the table the body is optional, and without that token in the source
   // no closing one is expected. With none in the table the body and its closing token are
   // mandatory.
   if (!mBlocks.open || accept(mBlocks.open))
   {
      fields = parseFieldAssigns(depth);
      // Fields must come before child objects: a field after the first child meets the expect() of
      // the closing token and fails.
      while (peek() == rwNEW)
      {
         const PExpr child = parseObjectDef();
         depth = deeper(depth, child.depth);
         children.add(child.node);
         endSimple();
      }
      expect(mBlocks.close);
   }
   return make(ObjectDeclNode::alloc(className, objectName, args, parent, fields, children.head, false), depth, true);
}

/// Field assignments (possibly none): NAME ["[" index "]"] "=" expression, or "datablock" "=" expression.
SlotAssignNode* ScriptParser::parseFieldAssigns(U32& depth)
{
   Chain<SlotAssignNode> fields;
   for (S32 kind = peek(); kind == TOK_NAME || kind == rwDATABLOCK; kind = peek())
   {
      StringTableEntry slotName = take().s;
      // A keyword token carries its line, not a name, so the slot name is supplied here.
      if (kind == rwDATABLOCK)
         slotName = StringTable::insert("datablock");
      const PExpr index = kind == TOK_NAME ? parseOptionalIndex() : PExpr();
      expect('=');
      const PExpr value = parseExpression();
      // The node is built inside the callback so that finishSimple() controls whether the ";" is
      // taken before or after it. The object is null because the fields belong to the declaration
      // being parsed.
      fields.add(finishSimple([&] {
         depth = deeper(depth, deeper(index.depth, value.depth));
         return SlotAssignNode::alloc(nullptr, index.node, slotName, value.node);
      }));
   }
   return fields.head;
}
