// The "bas" script syntax: a keyword-delimited form of the "cs" language for
// files ending in ".bas". Blocks close with "end" instead of braces,
// statements need no ";" (any number may follow a simple statement), and
// "if" / "while" / "for" take "then" / "do" (or "begin") instead of
// parentheses:
//    function count(%n)
//       for %i = 0, %i < %n, %i++ do
//          if %i % 2 == 0 then echo(%i) end
//       end
//    end
// "rem" followed by a space or tab starts a comment, like "//"; there are no
// block comments. Floats keep their full double value.
//
// It builds exactly the syntax tree of "cs" (ast.h), so a program written in
// either syntax with the same line layout compiles to the same byte code.
// Its scanner and parser keep their own state; only syntaxErrorSeen is
// shared with "cs".
#pragma once

#include "console/csScanner.h"

/// Token kinds of "bas" beyond those it shares with "cs" ("begin" scans as
/// rwDO, "sub" as rwDEFINE).
enum BasToken : S32
{
   rwTHEN = CsTokenEnd,
   rwEND,
   rwRESERVED, ///< "cfor", "to", "step": reserved, used by no production
};

namespace BasScanner
{
/// Starts scanning text (kept by the caller until parsing ends): position 0, line 1.
void setScanBuffer(const char* text, const char* fileName);
/// Drops the scanner's look-ahead; the next token is read from the current position.
void restart();
/// The next token's kind (a character, a CsToken, a BasToken or TOK_END), its
/// value and the line it was read on.
S32 nextToken(CsTokenValue& value, S32& line);
const char* getCurrentFile();
/// The line of the last token the parser took: tree nodes record it, so a
/// statement gets the line it ends on even after the parser looked ahead.
S32 getCurrentLine();
/// The line the scanner has reached (where a syntax error is reported).
S32 getScanLine();
/// Called by the parser for every token it takes.
void setTokenLine(S32 line);
} // namespace BasScanner

/// The "bas" syntax-error reporter: "%s Line: %d - Syntax error." (or
/// "Syntax error in input." without a file name); sets syntaxErrorSeen.
void reportBasSyntaxError();

/// The parse hook of the "bas" syntax; a ScriptSyntax parse result.
S32 basParse();

/// Registers the "bas" syntax (not the default), once per process.
void registerBasSyntax();
