// The token rules the script syntaxes share ("cs" and "bas"), driven by a
// small table of what each syntax adds or changes.
//
// Concepts:
// - ScanText is the text being scanned. It is taken a line at a time (at most
//   8192 bytes per refill), like a buffered reader: readPos is the end of the
//   input taken so far, which the "cs" error report shows.
// - Tokens are matched longest first; between rules of equal length the
//   earlier rule wins (so keywords beat names). Single-character tokens have
//   the character as their kind; every other kind is a CsToken (or a syntax's
//   own kind) above 255.
// - Line feeds count lines; carriage returns do not.
// - Names and variables are interned ignoring case; string literals are
//   collapsed (collapseEscapeString) into the compiler's pool.
#pragma once

#include "console/csScanner.h"

/// The text of one token kind (an operator, keyword or concatenation word).
struct TextRule
{
   const char* text;
   S32 kind;
};

/// A run of rows of a TextRule table.
struct TextRules
{
   const TextRule* rows;
   U32 count;
};

/// The rows of CS_TOKENS from kind first to kind last, both included.
TextRules csTokenRules(S32 first, S32 last);

/// The text being scanned and the scanner's place in it.
struct ScanText
{
   const char* text = "";
   U32 length = 0;  ///< up to the first byte 0
   U32 pos = 0;     ///< next byte to scan
   U32 readPos = 0; ///< end of the input taken so far
   const char* fileName = nullptr;
   S32 line = 1;

   /// Starts at position 0, line 1; a null text scans as empty.
   void reset(const char* source, const char* name);
   /// The byte at index i, taking more input as a buffered reader would; 0 at the end.
   U8 byteAt(U32 i) { return i < readPos ? U8(text[i]) : takeInputFor(i); }
   /// byteAt of a byte past the input taken so far.
   U8 takeInputFor(U32 i);
};

/// What a syntax's token rules add to or change in the shared ones.
struct ScanRules
{
   TextRules keywords;
   bool remComments;     ///< "rem" followed by a space or tab starts a line comment
   bool leadingDotFloat; ///< ".5" is a float (else a float needs a digit before its ".")
   bool singleFloat;     ///< float values are rounded to single precision
   /// When set, "/*" ... "*/" are block comments and this reports one left open.
   void (*reportOpenComment)();
};

/// Scans the next token of scan by rules: its kind (a character, a token kind
/// or TOK_END) and value; *tokenLine (when given) gets the line it starts on.
S32 scanToken(ScanText& scan, const ScanRules& rules, CsTokenValue& value, S32* tokenLine);

inline bool isScanLineEnd(U8 c) { return c == '\n' || c == '\r'; }
