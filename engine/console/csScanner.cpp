#include "console/csScanner.h"

#include <cstdlib>

#include "console/compiler.h"
#include "console/console.h"
#include "console/scriptSyntax.h"
#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
/// Most bytes one refill takes from the text.
constexpr U32 RefillLimit = 8192;

struct ScannerState
{
   const char* text = "";
   U32 length = 0;      ///< up to the first byte 0
   U32 pos = 0;         ///< next byte to scan
   U32 readPos = 0;     ///< end of the input taken so far
   const char* fileName = nullptr;
   S32 line = 1;
};

ScannerState gScan;

/// Takes the next line (at most RefillLimit bytes) of the text into the buffer.
void refill()
{
   U32 end = gScan.readPos;
   const U32 limit = gScan.readPos + RefillLimit < gScan.length ? gScan.readPos + RefillLimit : gScan.length;
   while (end < limit)
      if (gScan.text[end++] == '\n')
         break;
   gScan.readPos = end;
}

/// The byte at index i of the text, taking more input as a buffered reader would; 0 at the end.
U8 byteAt(U32 i)
{
   while (i >= gScan.readPos && gScan.readPos < gScan.length)
      refill();
   return i < gScan.length ? U8(gScan.text[i]) : 0;
}

bool isLetter(U8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(U8 c) { return c >= '0' && c <= '9'; }
bool isHexDigit(U8 c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isLineEnd(U8 c) { return c == '\n' || c == '\r'; }

bool matchesText(U32 at, const char* word)
{
   for (U32 i = 0; word[i]; i++)
      if (byteAt(at + i) != U8(word[i]))
         return false;
   return true;
}

// ---- the token rules; each returns the length it matches at p (0: none) ----

U32 matchSpace(U32 p)
{
   U32 n = 0;
   for (U8 c = byteAt(p); c == ' ' || c == '\t' || c == '\v' || c == '\f'; c = byteAt(p + ++n))
      ;
   return n;
}

U32 matchLineComment(U32 p)
{
   if (!matchesText(p, "//"))
      return 0;
   U32 n = 2;
   for (U8 c = byteAt(p + n); c && !isLineEnd(c); c = byteAt(p + ++n))
      ;
   return n;
}

U32 matchQuoted(U32 p, U8 quote)
{
   if (byteAt(p) != quote)
      return 0;
   U32 n = 1;
   for (;;)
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

struct TextRule
{
   const char* text;
   S32 kind;
};

const TextRule gOperators[] = {
#define CS_OPERATOR_RULE(name, text) {text, name},
   CS_TOKENS(CS_OPERATOR_RULE)
#undef CS_OPERATOR_RULE
};

bool isOperatorToken(S32 kind) { return kind >= opEQ && kind <= opSRASN; }
bool isKeywordToken(S32 kind) { return kind >= rwCASEOR && kind <= rwNAMESPACE; }

/// Longest text of the rows whose kind passes the filter; kind in *kind.
U32 matchTextRules(U32 p, bool (*filter)(S32), S32* kind)
{
   U32 best = 0;
   const U8 first = byteAt(p);
   for (const TextRule& rule : gOperators)
   {
      if (U8(rule.text[0]) != first || !filter(rule.kind))
         continue;
      const U32 n = U32(dStrlen(rule.text));
      if (n > best && matchesText(p, rule.text))
      {
         best = n;
         *kind = rule.kind;
      }
   }
   return best;
}

struct ConcatWord
{
   const char* text;
   char joinChar;
};
const ConcatWord gConcatWords[] = {{"NL", '\n'}, {"TAB", '\t'}, {"SPC", ' '}};

U32 matchConcatWord(U32 p, char* joinChar)
{
   for (const ConcatWord& word : gConcatWords)
      if (matchesText(p, word.text))
      {
         *joinChar = word.joinChar;
         return U32(dStrlen(word.text));
      }
   return 0;
}

U32 matchSingleChar(U32 p)
{
   const U8 c = byteAt(p);
   return c && dStrchr("?[]()+-*/<>|.!:;{},&%^~=", c) ? 1 : 0;
}

U32 matchBoolWord(U32 p, S32* value)
{
   if (matchesText(p, "true"))
   {
      *value = 1;
      return 4;
   }
   if (matchesText(p, "false"))
   {
      *value = 0;
      return 5;
   }
   return 0;
}

/// The tail of a variable: letters, digits and runs of ":" followed by a letter or digit.
U32 matchVariableTail(U32 p)
{
   U32 n = 0;
   for (;;)
   {
      const U8 c = byteAt(p + n);
      if (isLetter(c) || isDigit(c))
      {
         n++;
         continue;
      }
      if (c != ':')
         return n;
      U32 colons = 0;
      while (byteAt(p + n + colons) == ':')
         colons++;
      const U8 after = byteAt(p + n + colons);
      if (!isLetter(after) && !isDigit(after))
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

U32 matchName(U32 p)
{
   if (!isLetter(byteAt(p)))
      return 0;
   U32 n = 1;
   while (isLetter(byteAt(p + n)) || isDigit(byteAt(p + n)))
      n++;
   return n;
}

U32 matchHex(U32 p)
{
   if (byteAt(p) != '0' || (byteAt(p + 1) != 'x' && byteAt(p + 1) != 'X') || !isHexDigit(byteAt(p + 2)))
      return 0;
   U32 n = 3;
   while (isHexDigit(byteAt(p + n)))
      n++;
   return n;
}

U32 matchDigits(U32 p)
{
   U32 n = 0;
   while (isDigit(byteAt(p + n)))
      n++;
   return n;
}

U32 matchExponent(U32 p)
{
   const U8 c = byteAt(p);
   if (c != 'e' && c != 'E')
      return 0;
   U32 n = 1;
   if (byteAt(p + n) == '+' || byteAt(p + n) == '-')
      n++;
   const U32 digits = matchDigits(p + n);
   return digits ? n + digits : 0;
}

U32 matchFloat(U32 p)
{
   const U32 whole = matchDigits(p);
   if (byteAt(p + whole) == '.')
   {
      const U32 fraction = matchDigits(p + whole + 1);
      if (fraction)
      {
         const U32 n = whole + 1 + fraction;
         return n + matchExponent(p + n);
      }
   }
   if (!whole)
      return 0;
   const U32 exponent = matchExponent(p + whole);
   return exponent ? whole + exponent : 0;
}

U32 matchIllegalVariable(U32 p)
{
   const U8 c = byteAt(p);
   if (c != '$' && c != '%')
      return 0;
   const U32 digits = matchDigits(p + 1);
   if (!digits || !isLetter(byteAt(p + 1 + digits)))
      return 0;
   return 2 + digits + matchVariableTail(p + 2 + digits);
}

// ---- token values ----

U32 parseDecimal(U32 p, U32 n)
{
   U64 value = 0;
   for (U32 i = 0; i < n; i++)
   {
      value = value * 10 + (gScan.text[p + i] - '0');
      if (value > U64(S32_MAX))
         return U32(S32_MAX);
   }
   return U32(value);
}

U32 parseHex(U32 p, U32 n)
{
   U64 value = 0;
   for (U32 i = 2; i < n; i++)
   {
      const U8 c = U8(gScan.text[p + i]);
      const U32 digit = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * 16 + digit;
      if (value > U64(U32_MAX))
         return U32_MAX;
   }
   return U32(value);
}

F64 parseFloat(U32 p, U32 n)
{
   char buffer[512];
   if (n >= sizeof(buffer))
   {
      // Only an absurd run of digits gets here; its value needs the whole text.
      char* copy = Compiler::compilerStrdup(gScan.text + p, n);
      return F64(F32(std::strtod(copy, nullptr)));
   }
   dMemcpy(buffer, gScan.text + p, n);
   buffer[n] = 0;
   return F64(F32(std::strtod(buffer, nullptr)));
}

/// Skips a block comment whose "/*" starts at p; reports one left open.
void skipBlockComment(U32 p)
{
   U32 i = p + 2;
   U8 previous = 0;
   for (;;)
   {
      const U8 c = byteAt(i);
      if (c == 0)
      {
         gScan.pos = i;
         reportSyntaxError("unexpected end of file found in comment");
         return;
      }
      i++;
      if (c == '\n')
         gScan.line++;
      if (c == '/' && previous == '*')
      {
         gScan.pos = i;
         return;
      }
      previous = c;
   }
}

/// The text between the quotes of a (tagged) string token, collapsed into the pool; none on a bad escape.
const char* stringValue(U32 p, U32 n)
{
   char* copy = Compiler::compilerStrdup(gScan.text + p + 1, n - 2);
   return collapseEscapeString(copy) ? copy : nullptr;
}

struct Candidate
{
   U32 length = 0;
   S32 row = 0;
};

void consider(Candidate& best, U32 length, S32 row)
{
   if (length > best.length)
   {
      best.length = length;
      best.row = row;
   }
}
} // namespace

// ---- the scanner interface ----

namespace CsScanner
{
void setScanBuffer(const char* text, const char* fileName)
{
   gScan.text = text ? text : "";
   gScan.length = U32(dStrlen(gScan.text));
   gScan.pos = 0;
   gScan.readPos = 0;
   gScan.fileName = fileName;
   gScan.line = 1;
}

void restart() { gScan.pos = gScan.readPos; }

const char* getCurrentFile() { return gScan.fileName; }
S32 getCurrentLine() { return gScan.line; }
U32 getReadPosition() { return gScan.readPos; }

S32 nextToken(CsTokenValue& value)
{
   value = CsTokenValue();
   for (;;)
   {
      const U32 p = gScan.pos;
      if (byteAt(p) == 0)
         return TOK_END;

      // Rows in order: the longest match wins, the earlier row on a tie.
      Candidate best;
      S32 opKind = 0, keywordKind = 0, boolValue = 0;
      char joinChar = 0;
      consider(best, matchSpace(p), 1);
      consider(best, matchLineComment(p), 2);
      consider(best, byteAt(p) == '\r' ? 1 : 0, 3);
      consider(best, byteAt(p) == '\n' ? 1 : 0, 4);
      consider(best, matchQuoted(p, '"'), 5);
      consider(best, matchQuoted(p, '\''), 6);
      consider(best, matchTextRules(p, isOperatorToken, &opKind), 7);
      consider(best, matchConcatWord(p, &joinChar), 8);
      consider(best, byteAt(p) == '@' ? 1 : 0, 9);
      consider(best, matchesText(p, "/*") ? 2 : 0, 10);
      consider(best, matchSingleChar(p), 11);
      consider(best, matchTextRules(p, isKeywordToken, &keywordKind), 12);
      consider(best, matchBoolWord(p, &boolValue), 13);
      consider(best, matchVariable(p), 14);
      consider(best, matchName(p), 15);
      consider(best, matchHex(p), 16);
      consider(best, matchDigits(p), 17);
      consider(best, matchFloat(p), 18);
      consider(best, matchIllegalVariable(p), 19);
      consider(best, 1, 20);

      const U32 n = best.length;
      gScan.pos = p + n;
      switch (best.row)
      {
      case 1:
      case 2:
      case 3:
         continue;
      case 4:
         gScan.line++;
         continue;
      case 5:
      case 6:
         value.s = stringValue(p, n);
         if (!value.s)
         {
            value.i = -1; // a bad escape ends the input
            return TOK_END;
         }
         return best.row == 5 ? TOK_STR : TOK_TAGSTR;
      case 7:
         value.i = opKind;
         return opKind;
      case 8:
         value.i = joinChar;
         return TOK_CONCAT;
      case 9:
         value.i = 0;
         return TOK_CONCAT;
      case 10:
         skipBlockComment(p);
         continue;
      case 11:
         value.i = gScan.text[p];
         return U8(gScan.text[p]);
      case 12:
         value.i = gScan.line;
         return keywordKind;
      case 13:
         value.i = boolValue;
         return TOK_INT;
      case 14:
         value.s = StringTable::insertN(gScan.text + p, n, false);
         return TOK_VAR;
      case 15:
         value.s = StringTable::insertN(gScan.text + p, n, false);
         return TOK_NAME;
      case 16:
         value.i = S32(parseHex(p, n));
         return TOK_INT;
      case 17:
         value.i = S32(parseDecimal(p, n));
         return TOK_INT;
      case 18:
         value.f = parseFloat(p, n);
         return TOK_FLOAT;
      default:
         value.i = U8(gScan.text[p]);
         return TOK_ILLEGAL;
      }
   }
}

const char* tokenName(S32 kind, char* buffer, U32 size)
{
   if (kind == TOK_END)
      return "END";
   if (kind > 0 && kind < CsTokenFirst)
   {
      dSprintf(buffer, size, "%c", char(kind));
      return buffer;
   }
   for (const TextRule& rule : gOperators)
      if (rule.kind == kind)
         return rule.text;
   return "?";
}
} // namespace CsScanner

// ---- the syntax-error report ----

namespace
{
constexpr U32 ContextLimit = 1015;      ///< bytes of context around the error
constexpr U32 ContextLineReach = 256;   ///< line ends nearer than this don't stop the context
constexpr U32 ContextFollowLimit = 511; ///< most bytes taken after the error position
U32 gScriptErrorHash = 1000;

/// The text around the read position with "##" on both sides of its byte.
void buildErrorContext(char* out, U32 outSize)
{
   const char* text = gScan.text;
   const U32 length = gScan.length;
   const U32 p = gScan.readPos < length ? gScan.readPos : length;

   U32 before = 0;
   while (before < p && before < ContextLimit)
   {
      const U32 i = p - 1 - before;
      if (isLineEnd(U8(text[i])) && p - i > ContextLineReach)
         break;
      before++;
   }
   U32 after = 0;
   if (before < ContextLimit && p < length)
   {
      for (U32 j = p + 1; j < length; j++)
      {
         if (after >= ContextFollowLimit || before + 1 + after >= ContextLimit)
            break;
         if (isLineEnd(U8(text[j])) && j - p > ContextLineReach)
            break;
         after++;
      }
   }

   U32 o = 0;
   auto put = [&](char c) {
      if (o + 1 < outSize)
         out[o++] = c;
   };
   for (U32 i = p - before; i < p; i++)
      put(text[i]);
   put('#');
   put('#');
   if (p < length)
   {
      put(text[p]);
      put('#');
      put('#');
      for (U32 j = p + 1; j <= p + after; j++)
         put(text[j]);
   }
   out[o] = 0;
   // A carriage return not followed by a line feed reads as a line break.
   for (U32 i = 0; i < o; i++)
      if (out[i] == '\r' && out[i + 1] != '\n')
         out[i] = '\n';
}
} // namespace

void reportSyntaxError(const char* format, ...)
{
   syntaxErrorSeen = true;

   char message[1024];
   va_list args;
   va_start(args, format);
   dVsprintf(message, sizeof(message), format, args);
   va_end(args);

   if (!gScan.fileName)
   {
      Con::errorf(ConsoleTypeScript, "%s", message);
      return;
   }
   const S32 line = gScan.line;
   Con::errorf(ConsoleTypeScript, "%s Line: %d - %s", gScan.fileName, line, message);

   char context[ContextLimit + 8];
   buildErrorContext(context, sizeof(context));
   Con::warnf(ConsoleTypeScript, ">>> Advanced script error report.  Line %d.", line);
   Con::warnf(ConsoleTypeScript, ">>> Some error context, with ## on sides of error halt:");
   Con::errorf(ConsoleTypeScript, "%s", context);
   Con::warnf(ConsoleTypeScript, ">>> Error report complete.\n");

   char record[1024];
   const char* previous = Con::getVariable("$ScriptError");
   if (previous && previous[0])
      dSprintf(record, sizeof(record), "%s\n%s Line: %d - Syntax error.", previous, gScan.fileName, line);
   else
      dSprintf(record, sizeof(record), "%s Line: %d - Syntax error.", gScan.fileName, line);
   Con::setVariable("$ScriptError", record);
   Con::setIntVariable("$ScriptErrorHash", S32(gScriptErrorHash++));
}
