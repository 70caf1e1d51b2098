// The registry of script syntaxes. A syntax is a scanner and a parser that
// build the one shared syntax tree (ast.h); the file name's extension picks
// the syntax, and the code generator never knows which one was used.
//
// Rules: the list is newest first; a name without a "." or with an unknown
// extension gets the default syntax (the last registered with the default
// flag). Compiling is single-threaded and not re-entrant.
#pragma once

#include "platform/types.h"

struct ScriptSyntax
{
   /// parse results
   enum
   {
      ParseAccepted = 0,
      ParseSyntaxError = 1,
      ParseStackExhausted = 2,
   };

   ScriptSyntax* next;
   const char* extension; ///< without the dot, e.g. "cs"; static text, not copied
   const char* (*getCurrentFile)();
   S32 (*getCurrentLine)();
   S32 (*parse)();
   void (*restart)();
   void (*setScanBuffer)(const char* text, const char* fileName);
};

/// Prepends a syntax; with isDefault it becomes the default. False only when
/// the record cannot be allocated.
bool addScriptSyntax(const char* extension, const char* (*getCurrentFile)(), S32 (*getCurrentLine)(),
                     S32 (*parse)(), void (*restart)(), void (*setScanBuffer)(const char*, const char*),
                     bool isDefault);
/// The syntax for a file name (see the rules above); none only when nothing matches and no default exists.
ScriptSyntax* findScriptSyntax(const char* fileName);

/// Registers the "cs" syntax as the default, once per process.
void registerCsSyntax();

/// Set by the syntax-error reporters; cleared by the compiler before each compile.
extern bool syntaxErrorSeen;
