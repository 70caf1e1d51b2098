// The interpreter's native calls. Part of compiledEval.cpp, the one file
// that includes it (its names are that file's own).
#pragma once

#include "console/codeBlock.h"
#include "console/evalCallEntries.h"
#include "console/evalCallsInLoop.h"
#include "console/evalConversions.h"
#include "console/evalObjectsByName.h"
#include "console/evalStacks.h"
#include "console/fusedCode.h"

namespace
{
/// Whether the instruction after a call (at next) converts its result to a
/// number straight away, drops it unread or stores it in a variable, the
/// text never read afterwards (see gCallWantsNumber).
INTERP_INLINE bool resultTakenAsNumber(const U32* next)
{
   return *next == OP_STR_TO_FLOAT || *next == OP_STR_TO_INT || *next == FUSED_DROP_UNREAD_STRING ||
          *next == FUSED_STORE_UNREAD_TEXT;
}

/// Whether the instruction word drops the current string (fused or not).
inline bool dropsString(U32 word) { return word == OP_STR_TO_NONE || word == FUSED_DROP_UNREAD_STRING; }

/// A typed native result: fed straight to a following numeric conversion or
/// printed as the current string. Returns the instructions to skip (0 or 1).
U32 deliverNumber(const U32* code, U32 ip, S64 asInt, F64 asFloat, bool isFloat)
{
   if (dropsString(code[ip]))
      return 1;
   switch (code[ip])
   {
   case OP_STR_TO_INT: *++gIntTop = asInt; return 1;
   case OP_STR_TO_FLOAT: *++gFloatTop = asFloat; return 1;
   default:
      if (isFloat)
         STR.setFloatValue(asFloat);
      else
         STR.setIntValue(asInt);
      return 0;
   }
}

/// Runs a native entry whose limits allow argc; returns the instructions to
/// skip. functionName and waitingBase: the calling execution's, for
/// runningFunctionName.
U32 callNative(Namespace::Entry* entry, CodeBlock* block, U32 callIp, const U32* code, U32 ip, S32 argc,
               const char** argv, const char* functionName, const WaitingCaller* waitingBase)
{
   SimObject* object = gEvalState.thisObject;
   switch (entry->kind)
   {
   case Namespace::Entry::StringCallbackType:
   {
      const char* result = entry->cb.stringCallback(object, argc, argv);
      if (result == STR.getStringValue())
         STR.len = U32(dStrlen(result));
      else
         STR.setStringValue(result);
      return 0;
   }
   case Namespace::Entry::IntCallbackType:
   {
      const S32 value = entry->cb.intCallback(object, argc, argv);
      return deliverNumber(code, ip, S64(value), F64(value), false);
   }
   case Namespace::Entry::FloatCallbackType:
   {
      const F32 value = entry->cb.floatCallback(object, argc, argv);
      return deliverNumber(code, ip, floatToInt(value), F64(value), true);
   }
   case Namespace::Entry::BoolCallbackType:
   {
      const bool value = entry->cb.boolCallback(object, argc, argv);
      return deliverNumber(code, ip, value ? 1 : 0, value ? 1.0 : 0.0, false);
   }
   case Namespace::Entry::VoidCallbackType:
      entry->cb.voidCallback(object, argc, argv);
      STR.setStringValue("");
      if (!dropsString(code[ip]))
         Con::warnf("%s: Call to %s in %s uses result of void function call.", block->getFileLine(callIp),
                    nameOrEmpty(argv[0]), nameOrEmpty(runningFunctionName(functionName, waitingBase)));
      return 0;
   default: STR.setStringValue(""); return 0;
   }
}

/// The entry a call of the given type reaches, or none. A method call makes
/// the object named by its first argument the this-object. Inlined: every
/// call asks, and its arguments cost more to pass than its common path costs
/// to run.
INTERP_INLINE Namespace::Entry* findCallee(U32 callType, const U32* code, U32 ip, StringTableEntry functionName,
                                           Namespace* thisNamespace, S32 argc)
{
   switch (callType)
   {
   case 0: return wordToEntry(code[ip + 1]);
   case 1:
   {
      SimObject* object = argc > 1 ? findMethodObject() : nullptr;
      if (!object || !object->getNamespace())
         return nullptr;
      gEvalState.thisObject = object;
      return object->getNamespace()->lookup(functionName);
   }
   case 2:
      return thisNamespace && thisNamespace->parent ? thisNamespace->parent->lookup(functionName) : nullptr;
   default: return nullptr;
   }
}
} // namespace
