// The interpreter's numbers beside texts across script calls. Part of
// compiledEval.cpp, the one file that includes it (its names are that file's
// own).
#pragma once

#include "console/evalArrayElements.h"
#include "console/evalConversions.h"
#include "console/inlining.h"
#include "console/opcodes.h"

namespace
{
/// The known numbers of the arguments of a script call: set by OP_CALL just
/// before it runs a script function, taken (and cleared) by that execution
/// as it starts, so no other execution ever sees them.
const KnownNumber* gCallNumbers = nullptr;
/// The kind of number call whose fused opening left its frame unopened,
/// until its argument's conversion (see fusedCode.h): nothing between can
/// call, jump or run another execution.
enum class OpenNumberCall : U8
{
   None,
   Function,
   Method, ///< its object's id in gNumberCallObject, not pushed
   NamedMethod, ///< its object named by the identifier word gNumberCallName, not pushed
};
OpenNumberCall gNumberCallOpen = OpenNumberCall::None;
S32 gNumberCallObject = 0;
U32 gNumberCallName = 0;
/// The identifier word of the array whose number element's name load was
/// kept for its index's conversion (see fusedCode.h), or 0; as for number
/// calls, nothing between can tell.
U32 gOpenElementArray = 0;
/// OP_SAVE_VAR_STR of the current string (its text exact), whose parses
/// number may give: a decimal one or a float text as its number (setText of
/// its text makes the same variable; neither needs the text written), known
/// parses without parsing again.
INTERP_INLINE void storeKnownText(Dictionary::Entry* variable, const KnownNumber& number)
{
   if (number.decimal())
      return variable->setDecimal(number.asInt);
   if (number.kind == KnownNumber::FloatText)
      return variable->setUnwrittenFloatText(number.asFloat, number.asInt);
   const char* text = STR.getStringValue();
   if (number.known())
      return variable->setParsedText(text, STR.len, number.asFloat, number.asInt);
   if (text[STR.len] == 0)
      variable->setText(text, STR.len);
   else
      variable->setText(text);
}

/// Pushes the object of a method number call whose frame opened unopened
/// (open: Method or NamedMethod) as its own push would have pushed it.
INTERP_INLINE void pushNumberCallObject(OpenNumberCall open)
{
   if (open == OpenNumberCall::Method)
      return STR.pushUnwrittenDecimal(gNumberCallObject);
   loadIdentifier(gNumberCallName);
   const IdentifierParse& parse = identifierParse(gNumberCallName);
   STR.pushNamed(parse.asFloat, parse.asInt, gNumberCallName);
}

/// Set by OP_CALL with gCallNumbers when the instruction after the call
/// converts the result to a number straight away or drops it unread: the
/// callee may then hand over a known result without writing its text, which
/// nothing would read.
bool gCallWantsNumber = false;
/// The parses of the result text of the execution that ended last, when
/// they are known; every execution sets it as it ends (a callee run in its
/// caller's loop hands them over directly).
KnownNumber gResultNumber;

/// The parses of the text the variable gives, when its kind says them
/// without parsing: a text's caches (texts shorter than 256 bytes), or an
/// integer's text (decimal set) that an integer, a decimal text or a float
/// printed as an integer has.
inline bool knownParses(const Dictionary::Entry* var, F32* asFloat, S32* asInt, bool* decimal)
{
   S32 whole;
   *decimal = true;
   switch (var->kind)
   {
   case Dictionary::KindText:
      *asFloat = var->floatCache;
      *asInt = var->intCache;
      *decimal = false;
      return var->textLength < 256;
   case Dictionary::KindInt:
   case Dictionary::KindDecimal:
      *asFloat = F32(var->intCache);
      *asInt = var->intCache;
      return true;
   case Dictionary::KindFloatText:
      *asFloat = var->floatCache;
      *asInt = var->intCache;
      *decimal = false;
      return true;
   case Dictionary::KindFloat:
      if (!ScriptStringStack::isSmallWhole(F64(var->floatCache), &whole))
         return false;
      *asFloat = F32(whole);
      *asInt = whole;
      return true;
   default: return false;
   }
}

/// The text a number variable loads as (OP_LOAD_VAR_STR), held as the
/// number that stores it again without writing it: an integer's ("%d"), a
/// float's ("%g"), or a float text's (its parses).
struct HeldNumber
{
   S32 kind = Dictionary::KindText; ///< KindText: nothing held
   F32 asFloat = 0.0f;
   S32 asInt = 0;

   bool held() const { return kind != Dictionary::KindText; }
};

/// With gOpenElementArray, the number of the local assigned to the element
/// (FUSED_OPEN_ELEMENT_VALUE), or nothing.
HeldNumber gOpenElementValue;

/// Holds the variable's text when it is a number variable's.
INTERP_INLINE HeldNumber holdNumber(const Dictionary::Entry* var)
{
   HeldNumber number;
   switch (var->kind)
   {
   case Dictionary::KindInt:
   case Dictionary::KindDecimal:
   case Dictionary::KindFloat:
   case Dictionary::KindFloatText: number = {var->kind, var->floatCache, var->intCache}; break;
   default: break;
   }
   return number;
}

/// target := the held text (OP_SAVE_VAR_STR of it), still unwritten where it may be.
INTERP_INLINE void storeHeldNumber(Dictionary::Entry* target, const HeldNumber& number)
{
   switch (number.kind)
   {
   case Dictionary::KindFloat: return target->setFloatText(F64(number.asFloat));
   case Dictionary::KindFloatText: return target->setUnwrittenFloatText(number.asFloat, number.asInt);
   default: return target->setDecimal(number.asInt);
   }
}

/// The current string := the held text, as OP_LOAD_VAR_STR of its variable
/// makes it (for the instructions that run as ever after all).
inline void loadHeldNumber(const HeldNumber& number)
{
   if (number.kind == Dictionary::KindInt || number.kind == Dictionary::KindDecimal)
      return STR.setIntValue(number.asInt);
   STR.setFloatValue(F64(number.asFloat));
}

/// $array[%index] = %value as one step (FUSED_STORE_ELEMENT_FROM_LOCAL;
/// selection is the operand of its OP_LOAD_IDENT): the remembered element
/// set from the value variable's number or its text with the parses it
/// keeps, the value's text never written. None (nothing done) when it does
/// not apply, and the instructions run one by one.
Dictionary::Entry* storeElementFromVariable(const U32* selection, Dictionary::Entry* value,
                                            Dictionary::Entry* indexVariable)
{
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   const U32 word = selection[0];
   U32 index;
   const HeldNumber number = value ? holdNumber(value) : HeldNumber();
   // Two strings are pushed on the way; without room the instructions report it.
   if (!value || !indexVariable || STR.startStackSize + 2 > ScriptStringStack::MaxStackDepth ||
       (!number.held() && (value->kind != Dictionary::KindText || value->textLength >= 256)) ||
       word - 1 >= table.count || !isGlobalName(table.names[word - 1]) || !readVariableIndex(indexVariable, index))
      return nullptr;
   Dictionary::Entry* element = gArrayElements.findElement(table.names[word - 1], table.lengths[word - 1], index);
   // An element stored from itself takes its own text: that goes by the copy the instructions make.
   if (!element || element == value)
      return nullptr;
   if (number.held())
      storeHeldNumber(element, number);
   else
      element->setParsedText(value->text, value->textLength, value->floatCache, value->intCache);
   return element;
}

/// A script function's known result (number) fed straight to the numeric
/// conversion at next, if one follows, onto the stacks with those tops (its
/// text stays the current string). Returns the instructions to skip (0 or 1).
INTERP_INLINE U32 deliverKnownResult(const U32* next, const KnownNumber& number, S64*& intTop, F64*& floatTop)
{
   if (*next == OP_STR_TO_FLOAT && number.known())
   {
      *++floatTop = F64(number.asFloat);
      return 1;
   }
   if (*next == OP_STR_TO_INT && number.known())
   {
      *++intTop = S64(U32(number.asInt));
      return 1;
   }
   return 0;
}
} // namespace
