// The parser of the "cs" syntax: C-like statements with braced blocks and
// required ";" on the shared parser core (scriptParser.h), which parses
// functions, packages, data blocks, switches, objects and all expressions.
//
// Rules it keeps beyond the core's:
// - "if", "while", "do" / "while" and "for" put their heads in parentheses;
//   their bodies are one statement or a braced block.
// - A syntax error reports "parse error", nesting beyond the parser's limits
//   "parser stack overflow", through the "cs" reporter.
#include "console/csScanner.h"
#include "console/scriptParser.h"
#include "console/scriptSyntax.h"

namespace
{
/// Most nested parse calls (parentheses, unary chains, statement bodies ...).
constexpr U32 ParserNestingLimit = 3000;

const BlockTokens CsBlocks = {'{', '}', ';', '(', ')', false, false};

class CsParser : public ScriptParser
{
public:
   CsParser() : ScriptParser(CsBlocks, ParserNestingLimit) {}

private:
   S32 scanToken(CsTokenValue& value) override { return CsScanner::nextToken(value); }

   void reportError(S32 result) override
   {
      reportSyntaxError(result == ScriptSyntax::ParseStackExhausted ? "parser stack overflow" : "parse error");
   }

   StmtNode* parseStatement() override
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
      case rwCONTINUE: return parseContinue();
      case rwRETURN: return parseReturn();
      case rwBREAK:
      {
         take();
         if (peek() == ';')
            return finishSimple([] { return BreakStmtNode::alloc(); });
         return parseBreakAsValue();
      }
      default: return finishEffectStatement(parseExpression());
      }
   }

   /// One statement, or a braced block of them.
   StmtNode* parseBody()
   {
      if (!accept('{'))
         return parseStatement();
      StmtNode* list = parseStatements();
      expect('}');
      return list;
   }

   /// "(" expression ")"
   ExprNode* parseCondition()
   {
      expect('(');
      ExprNode* condition = parseExpression().node;
      expect(')');
      return condition;
   }

   StmtNode* parseIf()
   {
      const S32 line = take().i;
      ExprNode* condition = parseCondition();
      StmtNode* thenBody = parseBody();
      StmtNode* elseBody = accept(rwELSE) ? parseBody() : nullptr;
      return IfStmtNode::alloc(line, condition, thenBody, elseBody, false);
   }

   StmtNode* parseWhile()
   {
      const S32 line = take().i;
      ExprNode* condition = parseCondition();
      StmtNode* body = parseBody();
      return LoopStmtNode::alloc(line, nullptr, condition, nullptr, body, false);
   }

   StmtNode* parseDoWhile()
   {
      take();
      StmtNode* body = parseBody();
      const S32 line = expect(rwWHILE).i;
      ExprNode* condition = parseCondition();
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
};
} // namespace

S32 csParse()
{
   CsParser parser;
   return parser.run();
}
