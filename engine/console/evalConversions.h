// The interpreter's conversions. Part of compiledEval.cpp, the one file that
// includes it (its names are that file's own).
#pragma once

#include <cstdint>
#include <vector>

#include "console/compiler.h"
#include "console/consoleInternal.h"
#include "console/inlining.h"
#include "console/stringStack.h"

namespace
{
/// Truncation toward zero; NaN gives 0 and values outside the 64-bit range
/// saturate, so no text or value makes the conversion undefined.
inline S64 floatToInt(F64 value)
{
   if (!(value == value))
      return 0;
   if (value >= 9223372036854775807.0)
      return INT64_MAX;
   if (value <= -9223372036854775808.0)
      return INT64_MIN;
   return S64(value);
}

/// The decimal parse of a text, zero-extended from 32 bits.
inline S64 textToInt(const char* text) { return S64(U32(S32(STR.parseLong(text)))); }

/// The float parse of a text, through the 32-bit float the parsers give.
inline F64 textToFloat(const char* text) { return F64(F32(STR.parseFloat(text))); }

/// Remainder with A's sign; 0 for a zero divisor and for the one quotient
/// that overflows.
inline S64 intMod(S64 a, S64 b)
{
   if (b == 0 || (b == -1 && a == INT64_MIN))
      return 0;
   return a % b;
}

// Shift counts are taken mod 64; a left shift works on the unsigned bits.
inline S64 intShr(S64 a, S64 b) { return a >> (U64(b) & 63); }
inline S64 intShl(S64 a, S64 b) { return S64(U64(a) << (U64(b) & 63)); }

// Binary operators on the tops the dispatch loop keeps in registers: the
// left operand is A (the top), the right one B below it; the result replaces B.
template <class Op>
inline void floatBinary(F64*& floats, Op op)
{
   floats[-1] = op(floats[0], floats[-1]);
   floats--;
}

template <class Op>
inline void intBinary(S64*& ints, Op op)
{
   ints[-1] = op(ints[0], ints[-1]);
   ints--;
}

/// Compiler::wordToIdent without the call: the interpreter turns words into
/// names on nearly every instruction.
inline StringTableEntry ident(U32 word)
{
   // Word 0 wraps to an index past every name.
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   const U32 index = word - 1;
   return index < table.count ? table.names[index] : nullptr;
}

const char* nameOrEmpty(const char* text) { return text ? text : ""; }

/// OP_LOAD_IDENT: the current string := the word's name ("" for none), its length known.
/// The parses of an identifier's text, as setText would compute them.
struct IdentifierParse
{
   F32 asFloat = 0.0f;
   S32 asInt = 0;
   bool known = false;
};
/// Per identifier word (word - 1), made at the first use.
std::vector<IdentifierParse> gIdentifierParses;

/// identifierParse's first reading of word.
INTERP_NOINLINE const IdentifierParse& learnIdentifierParse(U32 word)
{
   if (word > gIdentifierParses.size())
      gIdentifierParses.resize(Compiler::gIdentifierNames.count);
   IdentifierParse& parse = gIdentifierParses[word - 1];
   F64 asFloat;
   S64 asLong;
   STR.parseNumber(Compiler::gIdentifierNames.names[word - 1], &asFloat, &asLong);
   parse = {F32(asFloat), S32(asLong), true};
   return parse;
}

/// The parses of the text of identifier word (a valid one).
INTERP_INLINE const IdentifierParse& identifierParse(U32 word)
{
   if (word <= gIdentifierParses.size() && gIdentifierParses[word - 1].known)
      return gIdentifierParses[word - 1];
   return learnIdentifierParse(word);
}

/// The variable := the text of identifier word (a valid one), remembering
/// the name (Dictionary::Entry::setNamedText).
inline void setToIdentifier(Dictionary::Entry* variable, U32 word)
{
   const IdentifierParse& parse = identifierParse(word);
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   variable->setNamedText(table.names[word - 1], table.lengths[word - 1], parse.asFloat, parse.asInt);
}

inline void loadIdentifier(U32 word)
{
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   const U32 index = word - 1;
   if (index < table.count)
      STR.setStringValue(table.names[index], table.lengths[index]);
   else
      STR.setStringValue("", 0);
}
} // namespace
