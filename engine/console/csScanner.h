// The scanner of the "cs" script syntax and its syntax-error reporter.
//
// Concepts:
// - The token kinds of the script syntaxes (CS_TOKENS) live here; the token
//   rules are the shared ones of scriptScanner.h, with block comments, ".5"
//   floats and floats rounded to single precision.
// - The "read position" used by the error report is the end of the input
//   taken so far (a line at a time), normally just after the line feed of
//   the line being scanned.
#pragma once

#include "platform/types.h"

/// Token kinds above the single characters; CS_TOKENS gives each its text.
#define CS_TOKENS(X)                                                                                 \
   X(TOK_NAME, "NAME")                                                                               \
   X(TOK_VAR, "VAR")                                                                                 \
   X(TOK_STR, "STR")                                                                                 \
   X(TOK_TAGSTR, "TAGSTR")                                                                           \
   X(TOK_INT, "INT")                                                                                 \
   X(TOK_FLOAT, "FLOAT")                                                                             \
   X(TOK_CONCAT, "CONCAT")                                                                           \
   X(TOK_ILLEGAL, "ILLEGAL")                                                                         \
   X(opEQ, "==")                                                                                     \
   X(opNE, "!=")                                                                                     \
   X(opGE, ">=")                                                                                     \
   X(opLE, "<=")                                                                                     \
   X(opAND, "&&")                                                                                    \
   X(opOR, "||")                                                                                     \
   X(opCOLONCOLON, "::")                                                                             \
   X(opMINUSMINUS, "--")                                                                             \
   X(opPLUSPLUS, "++")                                                                               \
   X(opSTREQ, "$=")                                                                                  \
   X(opSTRNE, "!$=")                                                                                 \
   X(opSHL, "<<")                                                                                    \
   X(opSHR, ">>")                                                                                    \
   X(opPLASN, "+=")                                                                                  \
   X(opMIASN, "-=")                                                                                  \
   X(opMLASN, "*=")                                                                                  \
   X(opDVASN, "/=")                                                                                  \
   X(opMODASN, "%=")                                                                                 \
   X(opANDASN, "&=")                                                                                 \
   X(opXORASN, "^=")                                                                                 \
   X(opORASN, "|=")                                                                                  \
   X(opSLASN, "<<=")                                                                                 \
   X(opSRASN, ">>=")                                                                                 \
   X(rwCASEOR, "or")                                                                                 \
   X(rwBREAK, "break")                                                                               \
   X(rwRETURN, "return")                                                                             \
   X(rwELSE, "else")                                                                                 \
   X(rwWHILE, "while")                                                                               \
   X(rwDO, "do")                                                                                     \
   X(rwIF, "if")                                                                                     \
   X(rwFOR, "for")                                                                                   \
   X(rwCONTINUE, "continue")                                                                         \
   X(rwDEFINE, "function")                                                                           \
   X(rwNEW, "new")                                                                                   \
   X(rwDATABLOCK, "datablock")                                                                       \
   X(rwCASE, "case")                                                                                 \
   X(rwSWITCHSTR, "switch$")                                                                         \
   X(rwSWITCH, "switch")                                                                             \
   X(rwDEFAULT, "default")                                                                           \
   X(rwPACKAGE, "package")                                                                           \
   X(rwNAMESPACE, "namespace")

enum CsToken : S32
{
   TOK_END = 0, ///< end of input (also after a bad escape in a string)
   CsTokenFirst = 256,
#define CS_TOKEN_ENUM(name, text) name,
   CsTokenBefore = CsTokenFirst - 1,
   CS_TOKENS(CS_TOKEN_ENUM)
#undef CS_TOKEN_ENUM
   CsTokenEnd
};

/// Three words: a keyword's line, an integer's value or a concatenation's
/// joining character in i; a float in f; an interned name or pooled string in s.
struct CsTokenValue
{
   S32 i = 0;
   F64 f = 0;
   const char* s = nullptr;
};

namespace CsScanner
{
/// Starts scanning text (kept by the caller until parsing ends): position 0, line 1.
void setScanBuffer(const char* text, const char* fileName);
/// Drops buffered input; the next token is read from the current position.
void restart();
/// The next token's kind (a character, a CsToken or TOK_END) and value.
S32 nextToken(CsTokenValue& value);
const char* getCurrentFile();
S32 getCurrentLine();
/// Index of the next byte of the text not yet taken into the scanner's buffer.
U32 getReadPosition();
/// The token kind's text: the character, the operator or keyword, or its class name.
const char* tokenName(S32 kind, char* buffer, U32 size);
} // namespace CsScanner

/// The "cs" syntax-error reporter: prints the message with file, line and
/// context, appends to $ScriptError and sets $ScriptErrorHash.
void reportSyntaxError(const char* format, ...) PRINTF_FORMAT(1, 2);

/// The parse hook of the "cs" syntax (csParser.cpp); a ScriptSyntax parse result.
S32 csParse();
