// The scanner of the "bas" syntax: the shared token rules (scriptScanner.h)
// with these differences from "cs": "rem" plus a space or tab starts a line
// comment, there are no block comments, the keyword set differs, a float
// needs a digit before its "." and keeps its full double value.
#include "console/basSyntax.h"
#include "console/console.h"
#include "console/scriptScanner.h"
#include "console/scriptSyntax.h"

namespace
{
struct BasScanState
{
   ScanText scan;
   S32 tokenLine = 1; ///< line of the last token the parser took
};

BasScanState gBas;

const TextRule BasKeywords[] = {
   {"or", rwCASEOR},         {"break", rwBREAK},   {"return", rwRETURN},   {"else", rwELSE},
   {"while", rwWHILE},       {"if", rwIF},         {"then", rwTHEN},       {"do", rwDO},
   {"begin", rwDO},          {"end", rwEND},       {"for", rwFOR},         {"cfor", rwRESERVED},
   {"to", rwRESERVED},       {"step", rwRESERVED}, {"continue", rwCONTINUE}, {"function", rwDEFINE},
   {"sub", rwDEFINE},        {"new", rwNEW},       {"datablock", rwDATABLOCK}, {"case", rwCASE},
   {"switch$", rwSWITCHSTR}, {"switch", rwSWITCH}, {"default", rwDEFAULT}, {"package", rwPACKAGE},
};

/// "rem" comments, no block comments, no ".5" floats, floats at full double precision.
const ScanRules BasRules = {{BasKeywords, sizeof(BasKeywords) / sizeof(BasKeywords[0])}, true, false, false, nullptr};
} // namespace

namespace BasScanner
{
void setScanBuffer(const char* text, const char* fileName)
{
   gBas.scan.reset(text, fileName);
   gBas.tokenLine = 1;
}

// The scanner keeps no look-ahead beyond the scan position.
void restart() {}

const char* getCurrentFile() { return gBas.scan.fileName; }
S32 getCurrentLine() { return gBas.tokenLine; }
S32 getScanLine() { return gBas.scan.line; }
void setTokenLine(S32 line) { gBas.tokenLine = line; }

S32 nextToken(CsTokenValue& value, S32& line) { return scanToken(gBas.scan, BasRules, value, &line); }
} // namespace BasScanner

void reportBasSyntaxError()
{
   syntaxErrorSeen = true;
   if (gBas.scan.fileName)
      Con::errorf(ConsoleTypeScript, "%s Line: %d - Syntax error.", gBas.scan.fileName, gBas.scan.line);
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
