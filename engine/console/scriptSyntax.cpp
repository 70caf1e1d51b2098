/*
 * Links each registered syntax into a list of heap records and searches it by file extension.
 * Nothing here frees or unlinks a record, so a pointer from findScriptSyntax stays usable.
 */
#include "console/scriptSyntax.h"

#include <new>

#include "console/csScanner.h"
#include "platform/platform.h"

bool syntaxErrorSeen = false;

namespace
{
ScriptSyntax* gSyntaxList = nullptr;
ScriptSyntax* gDefaultSyntax = nullptr;
} // namespace

bool addScriptSyntax(const char* extension, const char* (*getCurrentFile)(), S32 (*getCurrentLine)(),
                     S32 (*parse)(), void (*restart)(), void (*setScanBuffer)(const char*, const char*),
                     bool isDefault)
{
   ScriptSyntax* syntax = new (std::nothrow) ScriptSyntax;
   if (!syntax)
      return false;
   *syntax = ScriptSyntax{gSyntaxList, extension, getCurrentFile, getCurrentLine, parse, restart, setScanBuffer};
   gSyntaxList = syntax;
   if (isDefault)
      gDefaultSyntax = syntax;
   return true;
}

ScriptSyntax* findScriptSyntax(const char* fileName)
{
   // The last dot decides, so "main.cs.bas" looks up "bas"; a null name takes the default.
   const char* dot = fileName ? dStrrchr(fileName, '.') : nullptr;
   if (!dot)
      return gDefaultSyntax;
   // Case is ignored, and a later registration of the same extension hides the earlier one.
   for (ScriptSyntax* syntax = gSyntaxList; syntax; syntax = syntax->next)
      if (dStrcasecmp(syntax->extension, dot + 1) == 0)
         return syntax;
   return gDefaultSyntax;
}

void registerCsSyntax()
{
   static bool registered = false;
   if (registered)
      return;
   // Storing the result leaves the flag false after a failed allocation, so the next call tries
   // again.
   registered = addScriptSyntax("cs", CsScanner::getCurrentFile, CsScanner::getCurrentLine, csParse,
                                CsScanner::restart, CsScanner::setScanBuffer, true);
}
