// The scanner of the "bas" syntax. Its token rules are those of "cs" in the
// same order (longest match first, the earlier rule on a tie) with these
// differences: "rem" plus a space or tab starts a line comment, there are no
// block comments, the keyword set differs, a float needs a digit before its
// "." and keeps its full double value.
#include <cstdlib>

#include "console/basSyntax.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/scriptSyntax.h"
#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
struct BasScanState
{
   const char* text = "";
   U32 length = 0;
   U32 pos = 0;
   const char* fileName = nullptr;
   S32 line = 1;      ///< line the scanner has reached
   S32 tokenLine = 1; ///< line of the last token the parser took
};

BasScanState gBas;

struct WordRule
{
   const char* text;
   S32 kind;
};

const WordRule BasKeywords[] = {
   {"or", rwCASEOR},         {"break", rwBREAK},   {"return", rwRETURN},   {"else", rwELSE},
   {"while", rwWHILE},       {"if", rwIF},         {"then", rwTHEN},       {"do", rwDO},
   {"begin", rwDO},          {"end", rwEND},       {"for", rwFOR},         {"cfor", rwRESERVED},
   {"to", rwRESERVED},       {"step", rwRESERVED}, {"continue", rwCONTINUE}, {"function", rwDEFINE},
   {"sub", rwDEFINE},        {"new", rwNEW},       {"datablock", rwDATABLOCK}, {"case", rwCASE},
   {"switch$", rwSWITCHSTR}, {"switch", rwSWITCH}, {"default", rwDEFAULT}, {"package", rwPACKAGE},
};

/// The multi-character operators, shared with "cs" through its token table.
const WordRule Operators[] = {
#define BAS_OPERATOR_RULE(name, text) {text, name},
   CS_TOKENS(BAS_OPERATOR_RULE)
#undef BAS_OPERATOR_RULE
};

const WordRule ConcatWords[] = {{"NL", '\n'}, {"TAB", '\t'}, {"SPC", ' '}};

U8 byteAt(U32 i) { return i < gBas.length ? U8(gBas.text[i]) : 0; }

bool isLetter(U8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(U8 c) { return c >= '0' && c <= '9'; }
bool isHexDigit(U8 c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isLineEnd(U8 c) { return c == '\n' || c == '\r'; }
bool isOperator(S32 kind) { return kind >= opEQ && kind <= opSRASN; }
bool anyKind(S32) { return true; }

bool matchesText(U32 at, const char* word)
{
   for (U32 i = 0; word[i]; i++)
      if (byteAt(at + i) != U8(word[i]))
         return false;
   return true;
}

/// Longest rule of the table (passing the filter) that matches at p; its kind in *kind.
template <size_t N>
U32 matchWords(U32 p, const WordRule (&rules)[N], bool (*filter)(S32), S32* kind)
{
   U32 best = 0;
   for (const WordRule& rule : rules)
   {
      const U32 n = U32(dStrlen(rule.text));
      if (n > best && filter(rule.kind) && matchesText(p, rule.text))
      {
         best = n;
         *kind = rule.kind;
      }
   }
   return best;
}

U32 matchRun(U32 p, bool (*member)(U8))
{
   U32 n = 0;
   while (member(byteAt(p + n)))
      n++;
   return n;
}

bool isBlank(U8 c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isNameChar(U8 c) { return isLetter(c) || isDigit(c); }
bool isCommentChar(U8 c) { return c && !isLineEnd(c); }

U32 matchLineComment(U32 p)
{
   if (matchesText(p, "//"))
      return 2 + matchRun(p + 2, isCommentChar);
   if (matchesText(p, "rem") && (byteAt(p + 3) == ' ' || byteAt(p + 3) == '\t'))
      return 3 + matchRun(p + 3, isCommentChar);
   return 0;
}

U32 matchQuoted(U32 p, U8 quote)
{
   if (byteAt(p) != quote)
      return 0;
   for (U32 n = 1;;)
   {
      const U8 c = byteAt(p + n);
      if (c == quote)
         return n + 1;
      if (c == '\\')
      {
         const U8 escaped = byteAt(p + n + 1);
         if (escaped == '\n' || escaped == 0)
            return 0;
         n += 2;
         continue;
      }
      if (c == 0 || isLineEnd(c))
         return 0;
      n++;
   }
}

U32 matchSingleChar(U32 p)
{
   const U8 c = byteAt(p);
   return c && dStrchr("?[]()+-*/<>|.!:;{},&%^~=", c) ? 1 : 0;
}

/// Letters, digits and runs of ":" that are followed by a letter or digit.
U32 matchVariableTail(U32 p)
{
   U32 n = 0;
   for (;;)
   {
      n += matchRun(p + n, isNameChar);
      U32 colons = 0;
      while (byteAt(p + n + colons) == ':')
         colons++;
      if (!colons || !isNameChar(byteAt(p + n + colons)))
         return n;
      n += colons;
   }
}

U32 matchVariable(U32 p)
{
   const U8 c = byteAt(p);
   if ((c != '$' && c != '%') || !isLetter(byteAt(p + 1)))
      return 0;
   return 2 + matchVariableTail(p + 2);
}

U32 matchIllegalVariable(U32 p)
{
   const U8 c = byteAt(p);
   if (c != '$' && c != '%')
      return 0;
   const U32 digits = matchRun(p + 1, isDigit);
   if (!digits || !isLetter(byteAt(p + 1 + digits)))
      return 0;
   return 2 + digits + matchVariableTail(p + 2 + digits);
}

U32 matchName(U32 p) { return isLetter(byteAt(p)) ? 1 + matchRun(p + 1, isNameChar) : 0; }

U32 matchHex(U32 p)
{
   if (byteAt(p) != '0' || (byteAt(p + 1) != 'x' && byteAt(p + 1) != 'X') || !isHexDigit(byteAt(p + 2)))
      return 0;
   return 2 + matchRun(p + 2, isHexDigit);
}

U32 matchExponent(U32 p)
{
   if (byteAt(p) != 'e' && byteAt(p) != 'E')
      return 0;
   const U32 sign = byteAt(p + 1) == '+' || byteAt(p + 1) == '-' ? 1 : 0;
   const U32 digits = matchRun(p + 1 + sign, isDigit);
   return digits ? 1 + sign + digits : 0;
}

/// digits "." digits [exponent], or digits exponent; never a leading ".".
U32 matchFloat(U32 p)
{
   const U32 whole = matchRun(p, isDigit);
   if (!whole)
      return 0;
   if (byteAt(p + whole) == '.')
   {
      const U32 fraction = matchRun(p + whole + 1, isDigit);
      if (fraction)
         return whole + 1 + fraction + matchExponent(p + whole + 1 + fraction);
   }
   const U32 exponent = matchExponent(p + whole);
   return exponent ? whole + exponent : 0;
}

S32 decimalValue(U32 p, U32 n)
{
   U64 value = 0;
   for (U32 i = 0; i < n && value <= U64(S32_MAX); i++)
      value = value * 10 + U64(gBas.text[p + i] - '0');
   return value > U64(S32_MAX) ? S32_MAX : S32(value);
}

S32 hexValue(U32 p, U32 n)
{
   U64 value = 0;
   for (U32 i = 2; i < n && value <= U64(U32_MAX); i++)
   {
      const U8 c = U8(gBas.text[p + i]);
      value = value * 16 + U64(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
   }
   return S32(value > U64(U32_MAX) ? U32_MAX : U32(value));
}

F64 floatValue(U32 p, U32 n)
{
   const char* copy = Compiler::compilerStrdup(gBas.text + p, n);
   return std::strtod(copy, nullptr);
}

/// The collapsed text between the quotes, in the compiler's pool; none on a bad escape.
const char* stringValue(U32 p, U32 n)
{
   char* copy = Compiler::compilerStrdup(gBas.text + p + 1, n - 2);
   return collapseEscapeString(copy) ? copy : nullptr;
}

/// The rows of the token table, in their order of precedence on a tie.
enum Row
{
   RowBlank = 1,
   RowComment,
   RowReturn,
   RowLineFeed,
   RowString,
   RowTaggedString,
   RowOperator,
   RowConcatWord,
   RowConcat,
   RowSingleChar,
   RowKeyword,
   RowBool,
   RowVariable,
   RowName,
   RowHex,
   RowInteger,
   RowFloat,
   RowIllegalVariable,
   RowIllegal,
};

struct Match
{
   U32 length = 0;
   Row row = RowIllegal;

   void consider(U32 n, Row candidate)
   {
      if (n > length)
      {
         length = n;
         row = candidate;
      }
   }
};
} // namespace

namespace BasScanner
{
void setScanBuffer(const char* text, const char* fileName)
{
   gBas.text = text ? text : "";
   gBas.length = U32(dStrlen(gBas.text));
   gBas.pos = 0;
   gBas.fileName = fileName;
   gBas.line = 1;
   gBas.tokenLine = 1;
}

// The scanner keeps no input buffered beyond the read position.
void restart() {}

const char* getCurrentFile() { return gBas.fileName; }
S32 getCurrentLine() { return gBas.tokenLine; }
S32 getScanLine() { return gBas.line; }
void setTokenLine(S32 line) { gBas.tokenLine = line; }

S32 nextToken(CsTokenValue& value, S32& line)
{
   value = CsTokenValue();
   for (;;)
   {
      const U32 p = gBas.pos;
      line = gBas.line;
      if (byteAt(p) == 0)
         return TOK_END;

      Match best;
      S32 opKind = 0, keywordKind = 0, joinChar = 0;
      best.consider(matchRun(p, isBlank), RowBlank);
      best.consider(matchLineComment(p), RowComment);
      best.consider(byteAt(p) == '\r' ? 1 : 0, RowReturn);
      best.consider(byteAt(p) == '\n' ? 1 : 0, RowLineFeed);
      best.consider(matchQuoted(p, '"'), RowString);
      best.consider(matchQuoted(p, '\''), RowTaggedString);
      best.consider(matchWords(p, Operators, isOperator, &opKind), RowOperator);
      best.consider(matchWords(p, ConcatWords, anyKind, &joinChar), RowConcatWord);
      best.consider(byteAt(p) == '@' ? 1 : 0, RowConcat);
      best.consider(matchSingleChar(p), RowSingleChar);
      best.consider(matchWords(p, BasKeywords, anyKind, &keywordKind), RowKeyword);
      best.consider(matchesText(p, "true") ? 4 : matchesText(p, "false") ? 5 : 0, RowBool);
      best.consider(matchVariable(p), RowVariable);
      best.consider(matchName(p), RowName);
      best.consider(matchHex(p), RowHex);
      best.consider(matchRun(p, isDigit), RowInteger);
      best.consider(matchFloat(p), RowFloat);
      best.consider(matchIllegalVariable(p), RowIllegalVariable);
      best.consider(1, RowIllegal);

      const U32 n = best.length;
      gBas.pos = p + n;
      switch (best.row)
      {
      case RowBlank:
      case RowComment:
      case RowReturn: continue;
      case RowLineFeed: gBas.line++; continue;
      case RowString:
      case RowTaggedString:
         value.s = stringValue(p, n);
         if (!value.s)
         {
            value.i = -1; // a bad escape ends the input
            return TOK_END;
         }
         return best.row == RowString ? TOK_STR : TOK_TAGSTR;
      case RowOperator: value.i = opKind; return opKind;
      case RowConcatWord: value.i = joinChar; return TOK_CONCAT;
      case RowConcat: value.i = 0; return TOK_CONCAT;
      case RowSingleChar: value.i = U8(gBas.text[p]); return value.i;
      case RowKeyword: value.i = gBas.line; return keywordKind;
      case RowBool: value.i = n == 4 ? 1 : 0; return TOK_INT;
      case RowVariable: value.s = StringTable::insertN(gBas.text + p, n, false); return TOK_VAR;
      case RowName: value.s = StringTable::insertN(gBas.text + p, n, false); return TOK_NAME;
      case RowHex: value.i = hexValue(p, n); return TOK_INT;
      case RowInteger: value.i = decimalValue(p, n); return TOK_INT;
      case RowFloat: value.f = floatValue(p, n); return TOK_FLOAT;
      default: value.i = U8(gBas.text[p]); return TOK_ILLEGAL;
      }
   }
}
} // namespace BasScanner

void reportBasSyntaxError()
{
   syntaxErrorSeen = true;
   if (gBas.fileName)
      Con::errorf(ConsoleTypeScript, "%s Line: %d - Syntax error.", gBas.fileName, gBas.line);
   else
      Con::errorf(ConsoleTypeScript, "Syntax error in input.");
}

void registerBasSyntax()
{
   static bool registered = false;
   if (registered)
      return;
   registered = addScriptSyntax("bas", BasScanner::getCurrentFile, BasScanner::getCurrentLine, basParse,
                                BasScanner::restart, BasScanner::setScanBuffer, false);
}
