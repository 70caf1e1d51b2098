// The interpreter's variables. Part of compiledEval.cpp, the one file that
// includes it (its names are that file's own).
#pragma once

#include "console/consoleInternal.h"
#include "console/evalConversions.h"

namespace
{
inline bool isGlobalName(StringTableEntry name) { return name && name[0] == '$'; }

/// OP_SET_VAR: the variable without creating it.
Dictionary::Entry* findVariable(StringTableEntry name, Dictionary* locals)
{
   Dictionary::Entry* entry = nullptr;
   if (isGlobalName(name))
      entry = gEvalState.globalVars.lookup(name);
   else if (locals)
      entry = locals->lookup(name);
   if (!entry && Con::gWarnUndefinedVariables)
      Con::warnf(ConsoleTypeScript, "Variable referenced before assignment: %s", nameOrEmpty(name));
   return entry;
}

/// OP_SET_VAR_CREATE: the variable, created when missing; newName says that
/// name was just interned for the first time, so no table holds it yet.
Dictionary::Entry* createVariable(StringTableEntry name, Dictionary* locals, bool newName = false)
{
   if (isGlobalName(name))
      return newName ? gEvalState.globalVars.addNew(name) : gEvalState.globalVars.add(name);
   if (locals)
      return newName ? locals->addNew(name) : locals->add(name);
   Con::warnf(ConsoleTypeScript, "Accessing local variable in global scope... failed: %s", nameOrEmpty(name));
   return nullptr;
}
} // namespace
