// The parser of the "bas" syntax: keyword-closed statements on the shared
// parser core (scriptParser.h), which parses functions, packages, data
// blocks, switches, objects and all expressions exactly as for "cs", so both
// build the same tree nodes for the same program.
//
// Rules it keeps beyond the core's:
// - "if" cond "then" ... ["else" ...] "end"; "while" cond "do" ... "end";
//   "for" init "," cond "," step "do" ... "end" ("begin" may stand for "do").
// - A simple statement (break, continue, return, an effect expression, a
//   field assignment, a child object) may be followed by any number of ";".
// - Tree nodes take the line of the last token taken, so the parser's
//   look-ahead into the next line does not move a statement's line.
// - Any syntax error or overflow reports the one "bas" syntax error.
#include "console/basSyntax.h"
#include "console/scriptParser.h"

namespace
{
/// Most nested parse calls; the parser's stack of at most 10000 entries.
constexpr U32 NestingLimit = 10000;

const BlockTokens BasBlocks = {0, rwEND, 0, 0, 0, true, true};

class BasParser : public ScriptParser
{
public:
   BasParser() : ScriptParser(BasBlocks, NestingLimit) {}

private:
   S32 mLine = 1; ///< line of the token looked at

   S32 scanToken(CsTokenValue& value) override { return BasScanner::nextToken(value, mLine); }
   void tokenTaken() override { BasScanner::setTokenLine(mLine); }
   void reportError(S32) override { reportBasSyntaxError(); }

   StmtNode* parseStatement() override
   {
      NestingGuard guard(*this);
      switch (peek())
      {
      case rwIF: return parseIf();
      case rwWHILE: return parseWhile();
      case rwFOR: return parseFor();
      case rwDATABLOCK: return parseDatablock();
      case rwSWITCH:
      case rwSWITCHSTR: return parseSwitch();
      case rwCONTINUE: return parseContinue();
      case rwRETURN: return parseReturn();
      case rwBREAK:
      {
         take();
         if (peek() != '.')
            return finishSimple([] { return BreakStmtNode::alloc(); });
         return parseBreakAsValue();
      }
      default: return finishEffectStatement(parseExpression());
      }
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
};
} // namespace

S32 basParse()
{
   BasParser parser;
   return parser.run();
}
