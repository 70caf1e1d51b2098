#include "console/scriptScanner.h"

#include <cstring>

#include <cstdlib>
#include <memory>
#include <vector>

#include "console/compiler.h"
#include "console/console.h"
#include "console/scriptNames.h"
#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
/// Most bytes one refill takes from the text.
constexpr U32 RefillLimit = 8192;

const TextRule gTokenRules[] = {
#define CS_TOKEN_RULE(name, text) {text, name},
   CS_TOKENS(CS_TOKEN_RULE)
#undef CS_TOKEN_RULE
};

const TextRule gConcatWords[] = {{"NL", '\n'}, {"TAB", '\t'}, {"SPC", ' '}};

using ScriptNames::isDigit;
using ScriptNames::isLetter;
bool isHexDigit(U8 c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isBlank(U8 c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isCommentChar(U8 c) { return c && !isScanLineEnd(c); }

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
   RowBlockComment,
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

/// A table of text rules indexed by their first byte: the rows starting
/// with byte c are rows[begin[c]] to rows[begin[c + 1] - 1], in table order.
struct RulesByFirstByte
{
   struct Row
   {
      U32 index;  ///< in table
      U32 length; ///< of its text
   };
   const TextRule* table = nullptr;
   U32 count = 0;
   U32 begin[257] = {};
   std::vector<Row> rows;
};

/// The index of rules; the few tables the syntaxes have (static ones, which
/// never move) are indexed once each. Asked only while the scanner builds
/// its tables (a syntax's candidates keep their keywords' index).
const RulesByFirstByte& indexOf(TextRules rules)
{
   static std::vector<std::unique_ptr<RulesByFirstByte>> indexes;
   for (const auto& index : indexes)
      if (index->table == rules.rows && index->count == rules.count)
         return *index;
   auto index = std::make_unique<RulesByFirstByte>();
   index->table = rules.rows;
   index->count = rules.count;
   for (U32 c = 0; c < 256; c++)
   {
      index->begin[c] = U32(index->rows.size());
      for (U32 i = 0; i < rules.count; i++)
         if (U8(rules.rows[i].text[0]) == c)
            index->rows.push_back({i, U32(dStrlen(rules.rows[i].text))});
   }
   index->begin[256] = U32(index->rows.size());
   indexes.push_back(std::move(index));
   return *indexes.back();
}

/// The bytes that are tokens of their own.
struct SingleChars
{
   bool has[256] = {};
   constexpr SingleChars()
   {
      for (const char* c = "?[]()+-*/<>|.!:;{},&%^~="; *c; c++)
         has[U8(*c)] = true;
   }
};
constexpr SingleChars gSingleChars;

constexpr U32 rowBit(Row row) { return 1u << row; }

/// Per first byte, the rows that can match a token starting with it, for the
/// bytes that are neither blank, a letter nor a digit (those take rows of
/// their own). A row left out cannot match there, so skipping it changes
/// nothing; a byte with one candidate row is decided at once.
struct RowCandidates
{
   TextRules keywordRules{};
   const RulesByFirstByte* keywords = nullptr;
   bool remComments = false;
   bool leadingDotFloat = false;
   bool blockComments = false;
   U32 rows[256] = {};
};

bool startsARule(const RulesByFirstByte& index, U8 c) { return index.begin[c] < index.begin[c + 1]; }

/// The candidates of a syntax's rules (and its keywords' index); each
/// syntax's table is built once, and the last one found is looked at first.
const RowCandidates& candidatesFor(const ScanRules& rules, const RulesByFirstByte& operators,
                                   const RulesByFirstByte& concatWords)
{
   static std::vector<std::unique_ptr<RowCandidates>> tables;
   static const RowCandidates* last = nullptr;
   const bool blockComments = rules.reportOpenComment != nullptr;
   const auto same = [&](const RowCandidates& table) {
      return table.keywordRules.rows == rules.keywords.rows && table.keywordRules.count == rules.keywords.count &&
             table.remComments == rules.remComments && table.leadingDotFloat == rules.leadingDotFloat &&
             table.blockComments == blockComments;
   };
   if (last && same(*last))
      return *last;
   for (const auto& table : tables)
      if (same(*table))
         return *(last = table.get());
   const RulesByFirstByte& keywords = indexOf(rules.keywords);
   auto table = std::make_unique<RowCandidates>();
   table->keywordRules = rules.keywords;
   table->keywords = &keywords;
   table->remComments = rules.remComments;
   table->leadingDotFloat = rules.leadingDotFloat;
   table->blockComments = blockComments;
   for (U32 i = 1; i < 256; i++)
   {
      const U8 c = U8(i);
      U32 rows = 0;
      const auto add = [&](bool can, Row row) { rows |= can ? rowBit(row) : 0; };
      add(c == '/' || (c == 'r' && rules.remComments), RowComment);
      add(c == '\r', RowReturn);
      add(c == '\n', RowLineFeed);
      add(c == '"', RowString);
      add(c == '\'', RowTaggedString);
      add(startsARule(operators, c), RowOperator);
      add(startsARule(concatWords, c), RowConcatWord);
      add(c == '@', RowConcat);
      add(c == '/' && blockComments, RowBlockComment);
      add(gSingleChars.has[c], RowSingleChar);
      add(startsARule(keywords, c), RowKeyword);
      add(c == '$' || c == '%', RowVariable);
      add(c == '.', RowFloat);
      add(c == '$' || c == '%', RowIllegalVariable);
      table->rows[c] = rows;
   }
   tables.push_back(std::move(table));
   return *(last = tables.back().get());
}

/// The token rules over one text; each match returns the length it matches at p (0: none).
class Matcher
{
public:
   Matcher(ScanText& scan, const ScanRules& rules) : s(scan), r(rules) {}

   U8 at(U32 i) { return s.byteAt(i); }

   bool matchesText(U32 p, const char* word)
   {
      for (U32 i = 0; word[i]; i++)
         if (at(p + i) != U8(word[i]))
            return false;
      return true;
   }

   U32 matchRun(U32 p, bool (*member)(U8))
   {
      U32 n = 0;
      while (member(at(p + n)))
         n++;
      return n;
   }

   /// Longest text of the rules matching at p, none shorter than atLeast
   /// (a rule that would lose to a longer match anyway); its kind in *kind.
   U32 matchTextRules(U32 p, const RulesByFirstByte& index, S32* kind, U32 atLeast = 0)
   {
      U32 best = atLeast ? atLeast - 1 : 0;
      bool found = false;
      const U8 first = at(p);
      for (U32 k = index.begin[first]; k < index.begin[first + 1]; k++)
      {
         const TextRule& rule = index.table[index.rows[k].index];
         const U32 n = index.rows[k].length;
         if (n > best && matchesText(p, rule.text))
         {
            best = n;
            found = true;
            *kind = rule.kind;
         }
      }
      return found ? best : 0;
   }

   U32 matchLineComment(U32 p)
   {
      // Nearly every token starts with neither comment's first byte.
      const U8 first = at(p);
      if (first == '/' && at(p + 1) == '/')
         return 2 + matchRun(p + 2, isCommentChar);
      if (first == 'r' && r.remComments && matchesText(p, "rem") && (at(p + 3) == ' ' || at(p + 3) == '\t'))
         return 3 + matchRun(p + 3, isCommentChar);
      return 0;
   }

   U32 matchQuoted(U32 p, U8 quote)
   {
      if (at(p) != quote)
         return 0;
      for (U32 n = 1;;)
      {
         const U8 c = at(p + n);
         if (c == quote)
            return n + 1;
         if (c == '\\')
         {
            const U8 escaped = at(p + n + 1);
            if (escaped == '\n' || escaped == 0)
               return 0;
            n += 2;
            continue;
         }
         if (c == 0 || isScanLineEnd(c))
            return 0;
         n++;
      }
   }

   U32 matchSingleChar(U32 p) { return gSingleChars.has[at(p)] ? 1 : 0; }

   U32 matchBool(U32 p) { return matchesText(p, "true") ? 4 : matchesText(p, "false") ? 5 : 0; }

   /// The byte reader the shared identifier matchers (scriptNames.h) take.
   auto reader()
   {
      return [this](U32 i) { return at(i); };
   }

   U32 matchVariable(U32 p) { return ScriptNames::matchVariable(reader(), p); }

   /// "$" or "%", digits, then a variable's tail: a variable name that starts with a digit.
   U32 matchIllegalVariable(U32 p)
   {
      const U8 c = at(p);
      if (c != '$' && c != '%')
         return 0;
      const U32 digits = matchRun(p + 1, isDigit);
      if (!digits || !isLetter(at(p + 1 + digits)))
         return 0;
      return 2 + digits + ScriptNames::matchVariableTail(reader(), p + 2 + digits);
   }

   U32 matchName(U32 p) { return ScriptNames::matchName(reader(), p); }

   U32 matchHex(U32 p)
   {
      if (at(p) != '0' || (at(p + 1) != 'x' && at(p + 1) != 'X') || !isHexDigit(at(p + 2)))
         return 0;
      return 2 + matchRun(p + 2, isHexDigit);
   }

   U32 matchExponent(U32 p)
   {
      if (at(p) != 'e' && at(p) != 'E')
         return 0;
      const U32 sign = at(p + 1) == '+' || at(p + 1) == '-' ? 1 : 0;
      const U32 digits = matchRun(p + 1 + sign, isDigit);
      return digits ? 1 + sign + digits : 0;
   }

   /// [digits] "." digits [exponent], or digits exponent.
   U32 matchFloat(U32 p)
   {
      const U32 whole = matchRun(p, isDigit);
      if (!whole && !r.leadingDotFloat)
         return 0;
      if (at(p + whole) == '.')
      {
         const U32 fraction = matchRun(p + whole + 1, isDigit);
         if (fraction)
            return whole + 1 + fraction + matchExponent(p + whole + 1 + fraction);
      }
      if (!whole)
         return 0;
      const U32 exponent = matchExponent(p + whole);
      return exponent ? whole + exponent : 0;
   }

   // ---- token values ----

   S32 decimalValue(U32 p, U32 n)
   {
      U64 value = 0;
      for (U32 i = 0; i < n && value <= U64(S32_MAX); i++)
         value = value * 10 + U64(s.text[p + i] - '0');
      return value > U64(S32_MAX) ? S32_MAX : S32(value);
   }

   /// Past U32_MAX a literal stays U32_MAX; the bits are the value's, read as S32.
   S32 hexValue(U32 p, U32 n)
   {
      U64 value = 0;
      for (U32 i = 2; i < n && value <= U64(U32_MAX); i++)
      {
         const U8 c = U8(s.text[p + i]);
         value = value * 16 + U64(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
      }
      return S32(value > U64(U32_MAX) ? U32_MAX : U32(value));
   }

   F64 floatValue(U32 p, U32 n)
   {
      F64 exact;
      const F64 value = exactDecimal(s.text + p, n, exact) ? exact : parsedFloat(p, n);
      return r.singleFloat ? F64(F32(value)) : value;
   }

   /// A float token's value when its digits make an integer up to 2^53 and
   /// its decimal exponent is at most 22 either way: both are exact doubles,
   /// so one correctly rounded multiply or divide gives what strtod gives.
   static bool exactDecimal(const char* text, U32 n, F64& value)
   {
      static constexpr F64 Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      U64 digits = 0;
      S32 exponent = 0;
      U32 i = 0;
      bool point = false;
      for (; i < n; i++)
      {
         const U8 c = U8(text[i]);
         if (c == '.')
         {
            point = true;
            continue;
         }
         if (!isDigit(c))
            break;
         if (digits > (U64(1) << 53) / 10)
            return false;
         digits = digits * 10 + U64(c - '0');
         exponent -= point ? 1 : 0;
      }
      if (i < n) // an exponent: "e", a sign, digits
      {
         const bool negative = text[i + 1] == '-';
         S32 written = 0;
         for (i += text[i + 1] == '+' || negative ? 2 : 1; i < n; i++)
         {
            if (written > 1000)
               return false;
            written = written * 10 + (text[i] - '0');
         }
         exponent += negative ? -written : written;
      }
      if (digits > (U64(1) << 53) || exponent < -22 || exponent > 22)
         return false;
      value = exponent < 0 ? F64(digits) / Powers[-exponent] : F64(digits) * Powers[exponent];
      return true;
   }

   F64 parsedFloat(U32 p, U32 n)
   {
      char buffer[512];
      const char* digits = buffer;
      if (n < sizeof(buffer))
      {
         dMemcpy(buffer, s.text + p, n);
         buffer[n] = 0;
      }
      else // only an absurd run of digits gets here; its value needs the whole text
         digits = Compiler::compilerStrdup(s.text + p, n);
      return std::strtod(digits, nullptr);
   }

   /// The collapsed text between the quotes, in the compiler's pool; none on a bad escape.
   const char* stringValue(U32 p, U32 n)
   {
      char* copy = Compiler::compilerStrdup(s.text + p + 1, n - 2);
      return collapseEscapeString(copy) ? copy : nullptr;
   }

   /// Skips a block comment whose "/*" starts at p; reports one left open.
   void skipBlockComment(U32 p)
   {
      U32 i = p + 2;
      U8 previous = 0;
      for (;;)
      {
         const U8 c = at(i);
         if (c == 0)
         {
            s.pos = i;
            r.reportOpenComment();
            return;
         }
         i++;
         if (c == '\n')
            s.line++;
         if (c == '/' && previous == '*')
         {
            s.pos = i;
            return;
         }
         previous = c;
      }
   }

   ScanText& s;
   const ScanRules& r;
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

TextRules csTokenRules(S32 first, S32 last) { return TextRules{gTokenRules + (first - CsTokenFirst), U32(last - first + 1)}; }

void ScanText::reset(const char* source, const char* name)
{
   text = source ? source : "";
   length = U32(dStrlen(text));
   pos = 0;
   readPos = 0;
   fileName = name;
   line = 1;
}

U8 ScanText::takeInputFor(U32 i)
{
   while (i >= readPos && readPos < length)
   {
      // Take the next line, at most RefillLimit bytes.
      const U32 limit = readPos + RefillLimit < length ? readPos + RefillLimit : length;
      const void* lineEnd = std::memchr(text + readPos, '\n', limit - readPos);
      readPos = lineEnd ? U32(static_cast<const char*>(lineEnd) - text) + 1 : limit;
   }
   return i < length ? U8(text[i]) : 0;
}

S32 scanToken(ScanText& scan, const ScanRules& rules, CsTokenValue& value, S32* tokenLine)
{
   static const RulesByFirstByte& operators = indexOf(csTokenRules(opEQ, opSRASN));
   static const RulesByFirstByte& concatWords = indexOf({gConcatWords, sizeof(gConcatWords) / sizeof(gConcatWords[0])});
   const RowCandidates& candidates = candidatesFor(rules, operators, concatWords);
   const RulesByFirstByte& keywords = *candidates.keywords;
   Matcher m(scan, rules);
   value = CsTokenValue();
   for (;;)
   {
      const U32 p = scan.pos;
      if (tokenLine)
         *tokenLine = scan.line;
      if (m.at(p) == 0)
         return TOK_END;

      // Every row in its order; a row that cannot start with this byte
      // matches nothing, so the commonest bytes skip those rows.
      Match best;
      S32 opKind = 0, keywordKind = 0, joinChar = 0;
      const U8 first = m.at(p);
      const bool blank = isBlank(first);
      const bool word = isLetter(first);
      const bool digit = isDigit(first);
      if (blank)
         best.consider(m.matchRun(p, isBlank), RowBlank);
      else if (word)
      {
         // Only these rows take a letter or "_" first; no operator does. A
         // text shorter than the name there loses to it, so is not tried.
         const U32 name = m.matchName(p);
         best.consider(m.matchLineComment(p), RowComment);
         best.consider(m.matchTextRules(p, concatWords, &joinChar, name), RowConcatWord);
         best.consider(m.matchTextRules(p, keywords, &keywordKind, name), RowKeyword);
         best.consider(name <= 5 ? m.matchBool(p) : 0, RowBool);
         best.consider(name, RowName);
      }
      else if (digit)
      {
         // ... and these a digit.
         best.consider(m.matchTextRules(p, operators, &opKind), RowOperator);
         best.consider(m.matchHex(p), RowHex);
         best.consider(m.matchRun(p, isDigit), RowInteger);
         best.consider(m.matchFloat(p), RowFloat);
      }
      else
      {
         const U32 can = candidates.rows[first];
         // The commonest bytes of all can be nothing else.
         if (can == rowBit(RowLineFeed))
         {
            scan.pos = p + 1;
            scan.line++;
            continue;
         }
         if (can == rowBit(RowSingleChar))
         {
            scan.pos = p + 1;
            value.i = first;
            return value.i;
         }
         const auto may = [can](Row row) { return (can & rowBit(row)) != 0; };
         if (may(RowComment))
            best.consider(m.matchLineComment(p), RowComment);
         best.consider(first == '\r' ? 1 : 0, RowReturn);
         if (may(RowString))
            best.consider(m.matchQuoted(p, '"'), RowString);
         if (may(RowTaggedString))
            best.consider(m.matchQuoted(p, '\''), RowTaggedString);
         if (may(RowOperator))
            best.consider(m.matchTextRules(p, operators, &opKind), RowOperator);
         if (may(RowConcatWord))
            best.consider(m.matchTextRules(p, concatWords, &joinChar), RowConcatWord);
         best.consider(first == '@' ? 1 : 0, RowConcat);
         if (may(RowBlockComment))
            best.consider(m.matchesText(p, "/*") ? 2 : 0, RowBlockComment);
         best.consider(may(RowSingleChar) ? 1 : 0, RowSingleChar);
         if (may(RowKeyword))
            best.consider(m.matchTextRules(p, keywords, &keywordKind), RowKeyword);
         if (may(RowVariable))
         {
            best.consider(m.matchVariable(p), RowVariable);
            best.consider(m.matchIllegalVariable(p), RowIllegalVariable);
         }
         // Without a digit first, only a leading point may start a float.
         if (may(RowFloat))
            best.consider(m.matchFloat(p), RowFloat);
      }
      best.consider(1, RowIllegal);

      const U32 n = best.length;
      scan.pos = p + n;
      switch (best.row)
      {
      case RowBlank:
      case RowComment:
      case RowReturn: continue;
      case RowLineFeed: scan.line++; continue;
      case RowBlockComment: m.skipBlockComment(p); continue;
      case RowString:
      case RowTaggedString:
         value.s = m.stringValue(p, n);
         if (!value.s)
         {
            value.i = -1; // a bad escape ends the input
            return TOK_END;
         }
         return best.row == RowString ? TOK_STR : TOK_TAGSTR;
      case RowOperator: value.i = opKind; return opKind;
      case RowConcatWord: value.i = joinChar; return TOK_CONCAT;
      case RowConcat: value.i = 0; return TOK_CONCAT;
      case RowSingleChar: value.i = U8(scan.text[p]); return value.i;
      case RowKeyword: value.i = scan.line; return keywordKind;
      case RowBool: value.i = n == 4 ? 1 : 0; return TOK_INT;
      case RowVariable: value.s = StringTable::insertN(scan.text + p, n, false); return TOK_VAR;
      case RowName: value.s = StringTable::insertN(scan.text + p, n, false); return TOK_NAME;
      case RowHex: value.i = m.hexValue(p, n); return TOK_INT;
      case RowInteger: value.i = m.decimalValue(p, n); return TOK_INT;
      case RowFloat: value.f = m.floatValue(p, n); return TOK_FLOAT;
      default: value.i = U8(scan.text[p]); return TOK_ILLEGAL;
      }
   }
}
