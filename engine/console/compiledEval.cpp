// Running byte code: the interpreter.
//
// One activation of CodeBlock::execute runs a function body or the top-level
// code of a block on the shared value stacks and string stack (opcodes.h,
// stringStack.h). Calls nest on the native stack, but for calls between the
// functions of one block, which run in the caller's loop (WaitingCaller);
// each activation saves and restores the running code block and the object
// of a method call.
//
// The dispatch loop stays one function. Its parts: the macros it uses
// (evalMacros.h, included just above it), the fused instructions' handlers
// (evalFusedHandlers.inc, included in its switch), its executions' set-up
// and exit (evalExecutions.h), and the helpers it calls, one header for
// each concern: evalStacks.h (the stacks, depths and run budget),
// evalCallEntries.h, evalConversions.h, evalTrace.h, evalVariables.h,
// evalArrayElements.h, evalLocalSlots.h, evalTaggedStrings.h,
// evalObjectsByName.h, evalFields.h, evalKnownNumbers.h (numbers beside texts
// across script calls), evalCallsInLoop.h, evalNativeCalls.h, evalObjects.h,
// evalStackOverflow.h and evalActivations.h. Only this file includes them:
// their names are its own, so the compiler sees the loop and its helpers
// whole.
#include <cstdint>
#include <functional>

#include "console/codeBlock.h"
#include "console/compiler.h"
#include "console/consoleInternal.h"
#include "console/fusedCode.h"
#include "console/interpreter.h"
#include "console/opcodes.h"
#include "console/stringStack.h"
#include "core/stringTable.h"
#include "platform/platform.h"
#include "sim/simBase.h"

// The interpreter's parts, each after those it uses.
#include "console/evalStacks.h"
#include "console/evalCallEntries.h"
#include "console/evalConversions.h"
#include "console/evalTrace.h"
#include "console/evalVariables.h"
#include "console/evalArrayElements.h"
#include "console/evalLocalSlots.h"
#include "console/evalTaggedStrings.h"
#include "console/evalObjectsByName.h"
#include "console/evalFields.h"
#include "console/evalKnownNumbers.h"
#include "console/evalCallsInLoop.h"
#include "console/evalNativeCalls.h"
#include "console/evalObjects.h"
#include "console/evalStackOverflow.h"
#include "console/evalActivations.h"
#include "console/evalExecutions.h"

namespace
{
/// The dispatch table of the threaded interpreter: one handler per opcode and
/// fused opcode, and the end-of-execution handler for every other value of a
/// word's low byte.
struct HandlerTable
{
   void* entries[256];

   HandlerTable(void* const* known, void* const* fused, void* illegal)
   {
      for (U32 i = 0; i < 256; i++)
         entries[i] = i < OP_COUNT ? known[i] : i >= FusedFirst && i < FusedEnd ? fused[i - FusedFirst] : illegal;
   }
   void* at(U32 word) const { return entries[word & 0xFF]; }
};
} // namespace

namespace Interpreter
{
bool tagInPlace(char* literal, U32 id)
{
   char form[16];
   dSprintf(form, sizeof(form), "\x01%u", id);
   const U32 length = U32(dStrlen(literal));
   // Reserved bytes: the text and its terminator, and never fewer than 7.
   const U32 room = length + 1 > 7 ? length + 1 : 7;
   if (dStrlen(form) + 1 > room)
      return false;
   dStrcpyBounded(literal, room, form);
   return true;
}

U32 getIntStackDepth() { return U32(gIntTop - gIntStack); }
U32 getFloatStackDepth() { return U32(gFloatTop - gFloatStack); }
U32 getExecutionDepth() { return gExecutionDepth; }
U32 getPendingObjectCount() { return gObjectTop; }
void setRunBudget(U64 units)
{
   gRunBudgetOn = units != 0;
   gRunBudgetLeft = units;
}
} // namespace Interpreter

#include "console/evalMacros.h"

const char* CodeBlock::execute(U32 ip, const char* functionName, Namespace* thisNamespace, U32 argc,
                               const char** argv, bool noCalls, StringTableEntry packageName, S32 setFrame)
{
   // The numbers beside the arguments belong to this execution alone.
   const KnownNumber* const argNumbers = gCallNumbers;
   bool wantsNumber = gCallWantsNumber;
   gCallNumbers = nullptr;
   gCallWantsNumber = false;
   // Only a script call hands over numbers (possibly none known).
   const StackMark mark(argNumbers == nullptr);
   if (!haveRoomForCall() || (gRunBudgetOn && runBudgetSpent()))
      return refuseExecution(this, functionName, mark);
   ExecutionScope scope(argv != nullptr);

   // The innermost running execution holds its block until after this one
   // ends, so a nested run of the same block (a recursion) needs no hold of
   // its own. Taken here rather than in enterExecution: there the compiler
   // kept the loop's registers worse (more instructions in bench_interp).
   CodeBlock* const savedBlock = smCurrentCodeBlock;
   const bool holdsItself = savedBlock != this;
   if (holdsItself)
      incRefCount();

   const char* curStrings;
   const F64* curFloats;
   bool popFrame = false;
   Dictionary::Entry** slots = gSlotStack + gSlotTop;
   U32 slotCount = 0;
   Dictionary* locals = nullptr;
   enterExecution(this, ip, functionName, thisNamespace, argc, argv, argNumbers, packageName, setFrame, curStrings,
                  curFloats, slots, slotCount, locals, popFrame);
   // Never resized once made, so the pointer stays good through nested runs.
   const U32* const slotOf = localSlots.data();

   // The current object, its id and the lookup generation when it was set
   // (see SET_CUR_OBJECT).
   SimObject* curObject = nullptr;
   U32 curObjectId = 0;
   U32 curObjectGeneration = 0;
   StringTableEntry curField = nullptr;
   U32 objectBase = gObjectTop;
   // The parses of the result text, when the instruction before the return knew them.
   KnownNumber result;
   // Callers waiting above this top are this execution's (see WaitingCaller).
   WaitingCaller* const callerBase = gWaitingTop;

   U32* const code = this->code;
   // The next code word; IP() is its index.
   U32* pc = code + ip;
   // Top-level code: the jumps back up to here have had their loops learnt
   // (see JUMP_TO); a function body's were, with the whole body, at its first call.
   const U32* loopsLearnt = argv ? code + codeSize : code;
   // Jumps back from past here have work to do (see JUMP_TO): all of them
   // while the run budget is on, else those past the loops learnt.
   const U32* jumpsWatchedPast = gRunBudgetOn ? code : loopsLearnt;
   // slotOf read at pc's index without the index: the distance of the two arrays in bytes.
   const std::intptr_t slotDistance = reinterpret_cast<std::intptr_t>(slotOf) - reinterpret_cast<std::intptr_t>(code);
   // In registers while instructions run (see SAVE_REGISTERS).
   S64* ints = gIntTop;
   F64* floats = gFloatTop;
   Dictionary::Entry* curVar = gEvalState.currentVariable;

   // The threaded dispatch's table (see OPCODE).
#if defined(__GNUC__)
   static void* const known[OP_COUNT] = {SCRIPT_OPCODES(SCRIPT_HANDLER_ADDRESS)};
   static void* const fused[FusedEnd - FusedFirst] = {FUSED_OPCODES(FUSED_HANDLER_ADDRESS)};
   static const HandlerTable handlers(known, fused, &&L_OP_ILLEGAL);
#endif

   U32 instruction;
   // A method number call's argument and its push, for methodNumberCall.
   S32 numberArgument = 0;
   U32* numberPush = nullptr;
   OpenNumberCall numberOpen = OpenNumberCall::None;
   const char* numberText = nullptr;
   for (;;)
   {
      instruction = *pc++;
   dispatch:
      DISPATCH();
      switch (instruction)
      {
      OPCODE(OP_DECLARE_FUNCTION):
         if (!noCalls)
         {
            StringTableEntry fnName = ident(pc[0]);
            StringTableEntry fnNamespace = ident(pc[1]);
            StringTableEntry fnPackage = ident(pc[2]);
            const bool hasBody = pc[3] != 0;
            Namespace::suspendPackages();
            Namespace::find(fnNamespace, fnPackage)->addScriptFunction(fnName, this, hasBody ? IP() : 0);
            Namespace::resumePackages();
         }
         JUMP_TO(pc[4]);
         NEXT();

      OPCODE(OP_CREATE_OBJECT):
      {
         S32 callArgc;
         const char** callArgv;
         STR.getArgumentVector(StringTable::EmptyString, &callArgc, &callArgv);
         const U32 failTarget = pc[2];
         bool created = false;
         SAVE_REGISTERS();
         SimObject* object = noCalls ? nullptr
                                     : createObject(this, IP() - 1, ident(pc[0]), pc[1] != 0, callArgc,
                                                    callArgv, &created);
         LOAD_REGISTERS();
         if (!object)
         {
            JUMP_TO(failTarget);
            NEXT();
         }
         ObjectUnderConstruction& entry = gObjects[gObjectTop++];
         entry.object = object;
         entry.failTarget = failTarget;
         entry.owned = created;
         pc += 3;
         NEXT();
      }

      OPCODE(OP_ADD_OBJECT):
      {
         ObjectUnderConstruction& entry = gObjects[gObjectTop - 1];
         const bool placeAtRoot = pc[0] != 0;
         // From here the simulation owns the object, or adding it failed and deleted it.
         entry.owned = false;
         SAVE_REGISTERS();
         const bool added = entry.object && addNewObject(this, IP() - 1, entry.object, placeAtRoot, *ints);
         LOAD_REGISTERS();
         if (!added)
         {
            const U32 failTarget = entry.failTarget;
            entry.object = nullptr;
            gObjectTop--;
            curObject = nullptr;
            JUMP_TO(failTarget);
            NEXT();
         }
         pc++;
         if (placeAtRoot)
            *ints = entry.object->getId();
         else
            *++ints = entry.object->getId();
         NEXT();
      }

      OPCODE(OP_END_OBJECT):
         if (*pc++ == 0)
            ints--;
         SAVE_REGISTERS();
         leaveObjectBlocks(gObjectTop - 1);
         LOAD_REGISTERS();
         // The block's object may be gone (never added), and was never in
         // the lookups SET_CUR_OBJECT checks against.
         curObject = nullptr;
         NEXT();

      OPCODE(OP_JUMP_IF_FLOAT_ZERO): BRANCH_IF(*floats-- == 0.0); NEXT();
      OPCODE(OP_JUMP_IF_INT_ZERO): BRANCH_IF(*ints-- == 0); NEXT();
      OPCODE(OP_JUMP_IF_FLOAT_NONZERO): BRANCH_IF(*floats-- != 0.0); NEXT();
      OPCODE(OP_JUMP_IF_INT_NONZERO): BRANCH_IF(*ints-- != 0); NEXT();
      OPCODE(OP_JUMP_IF_ZERO_KEEP):
         if (*ints == 0)
            TAKE_JUMP();
         else
         {
            ints--;
            pc++;
         }
         NEXT();
      OPCODE(OP_JUMP_IF_NONZERO_KEEP):
         if (*ints != 0)
            TAKE_JUMP();
         else
         {
            ints--;
            pc++;
         }
         NEXT();
      OPCODE(OP_JUMP): TAKE_JUMP(); NEXT();
      OPCODE(OP_FLOAT_EQ): FLOAT_COMPARISON(std::equal_to<F64>()); NEXT();
      OPCODE(OP_FLOAT_GT): FLOAT_COMPARISON(std::greater<F64>()); NEXT();
      OPCODE(OP_FLOAT_GE): FLOAT_COMPARISON(std::greater_equal<F64>()); NEXT();
      OPCODE(OP_FLOAT_LT): FLOAT_COMPARISON(std::less<F64>()); NEXT();
      OPCODE(OP_FLOAT_LE): FLOAT_COMPARISON(std::less_equal<F64>()); NEXT();
      OPCODE(OP_FLOAT_NE): FLOAT_COMPARISON(std::not_equal_to<F64>()); NEXT();
      OPCODE(OP_STR_COMPARE): COMPARISON_RESULT(STR.compare() != 0); NEXT();

      OPCODE(OP_RETURN): goto exitExecution;

      OPCODE(OP_INT_XOR): intBinary(ints, std::bit_xor<S64>()); NEXT();
      OPCODE(OP_INT_MOD): intBinary(ints, intMod); NEXT();
      OPCODE(OP_INT_BIT_AND): intBinary(ints, std::bit_and<S64>()); NEXT();
      OPCODE(OP_INT_BIT_OR): intBinary(ints, std::bit_or<S64>()); NEXT();
      OPCODE(OP_INT_NOT): *ints = *ints == 0; NEXT();
      OPCODE(OP_FLOAT_NOT): *++ints = *floats-- == 0.0; NEXT();
      OPCODE(OP_INT_COMPLEMENT): *ints = ~*ints; NEXT();
      OPCODE(OP_INT_SHR): intBinary(ints, intShr); NEXT();
      OPCODE(OP_INT_SHL): intBinary(ints, intShl); NEXT();
      OPCODE(OP_LOGICAL_AND): intBinary(ints, [](S64 a, S64 b) -> S64 { return a && b; }); NEXT();
      OPCODE(OP_LOGICAL_OR): intBinary(ints, [](S64 a, S64 b) -> S64 { return a || b; }); NEXT();

      OPCODE(OP_FLOAT_ADD): floatBinary(floats, std::plus<F64>()); NEXT();
      OPCODE(OP_FLOAT_SUB): floatBinary(floats, std::minus<F64>()); NEXT();
      OPCODE(OP_FLOAT_MUL): floatBinary(floats, std::multiplies<F64>()); NEXT();
      OPCODE(OP_FLOAT_DIV): floatBinary(floats, std::divides<F64>()); NEXT();
      OPCODE(OP_FLOAT_NEG): *floats = -*floats; NEXT();

      OPCODE(OP_SET_VAR):
         curVar = selectVariable<false>(pc[0], SLOT_OF_PC(), slots, locals);
         pc++;
         NEXT();
      OPCODE(OP_SET_VAR_CREATE):
         curVar = selectVariable<true>(pc[0], SLOT_OF_PC(), slots, locals);
         pc++;
         NEXT();
      OPCODE(OP_SET_VAR_ARRAY): curVar = selectNamedVariable<false>(locals); NEXT();
      OPCODE(OP_SET_VAR_ARRAY_CREATE): curVar = selectNamedVariable<true>(locals); NEXT();
      OPCODE(OP_LOAD_VAR_INT): *++ints = curVar ? S64(curVar->getInt()) : 0; NEXT();
      OPCODE(OP_LOAD_VAR_FLOAT): *++floats = curVar ? F64(curVar->getFloat()) : 0.0; NEXT();
      OPCODE(OP_LOAD_VAR_STR):
         // A number variable's text is formatted straight into place (the text
         // getText would give) and kept for the loads that follow.
         if (!curVar)
         {
            STR.setStringValue("", 0);
            NEXT();
         }
         // An integer pushed as an argument goes as its number, its text
         // kept or not (see INTEGER_TEXT below): mostly an object's id, whose
         // text a method call needs only when the recent object does not
         // know the number.
         if (curVar->hasOwnText() && !(curVar->holdsInteger() && *pc == OP_PUSH_ARG))
         {
            // An own buffer has at least 16 bytes.
            if (curVar->textCapacity >= 16)
               STR.setOutsideText(curVar->text, curVar->textLength);
            else
               STR.setStringValue(curVar->text, curVar->textLength);
         }
         else if (curVar->holdsInteger() || curVar->kind == Dictionary::KindFloat ||
                  curVar->kind == Dictionary::KindFloatText)
         {
            // A float text's own parses are the ones "%g" of its float gives.
            S32 whole = curVar->intCache;
            const bool printsWhole = curVar->holdsInteger() ||
                                     (curVar->kind == Dictionary::KindFloat &&
                                      ScriptStringStack::isSmallWhole(F64(curVar->floatCache), &whole));
            // The text is not kept for a variable whose value is being returned.
            if (printsWhole)
            {
               INTEGER_TEXT(whole);
               if (*pc != OP_RETURN)
                  curVar->showNumber(STR.getStringValue(), STR.len);
               ADVANCE_KNOWN(F32(whole), whole, true);
               NEXT();
            }
            const KnownNumber shown = STR.setFloatValue(F64(curVar->floatCache), *pc != OP_STR_ADVANCE);
            if (*pc != OP_RETURN)
               curVar->showNumber(STR.getStringValue(), STR.len);
            ADVANCE_KNOWN(shown.asFloat, shown.asInt, false);
            NEXT();
         }
         else
         {
            STR.setStringValue(curVar->getText());
            NEXT();
         }
         if (*pc == OP_SET_OBJECT)
         {
            // Mostly %this: the object of an id's text found by the id, of a name's by the name.
            if (curVar->holdsInteger() && curVar->intCache >= 0)
            {
               pc++;
               SET_CUR_OBJECT(findObjectNumbered(curVar->intCache, STR.getStringValue()));
            }
            else if (const StringTableEntry name = curVar->namedBy())
            {
               pc++;
               SET_CUR_OBJECT(namedObject(name));
            }
         }
         else if (*pc == OP_PUSH_ARG || *pc == OP_RETURN)
         {
            F32 asFloat;
            S32 asInt;
            bool decimal;
            if (knownParses(curVar, &asFloat, &asInt, &decimal))
               KNOWN_CURRENT_STRING(asFloat, asInt, decimal);
         }
         NEXT();
      OPCODE(OP_SAVE_VAR_INT):
         if (curVar)
            curVar->setInt(S32(U32(U64(*ints))));
         NEXT();
      OPCODE(OP_SAVE_VAR_FLOAT):
         if (curVar)
            curVar->setFloat(F32(*floats));
         NEXT();
      OPCODE(OP_SAVE_VAR_STR):
         if (curVar)
         {
            // The current string's length is never more than its text's, so a
            // terminator there means it is exact.
            const char* text = STR.getStringValue();
            if (text[STR.len] == 0)
               curVar->setText(text, STR.len);
            else
               curVar->setText(text);
         }
         NEXT();

      OPCODE(OP_SET_OBJECT): SET_CUR_OBJECT(findObjectNamed(STR.getStringValue())); NEXT();
      OPCODE(OP_SET_OBJECT_NEW):
         SET_CUR_OBJECT(gObjectTop > objectBase ? gObjects[gObjectTop - 1].object.getObject() : nullptr);
         NEXT();
      OPCODE(OP_SET_FIELD):
         curField = ident(*pc++);
         gCurFieldIndex[0] = 0;
         NEXT();
      OPCODE(OP_SET_FIELD_ARRAY): dStrcpyBounded(gCurFieldIndex, sizeof(gCurFieldIndex), STR.getStringValue()); NEXT();
      OPCODE(OP_LOAD_FIELD_INT):
      {
         // No object reads as "", which both parses read as 0.
         S64 value;
         LOAD_FIELD(value, fieldInt, textToInt);
         *++ints = value;
         NEXT();
      }
      OPCODE(OP_LOAD_FIELD_FLOAT):
      {
         F64 value;
         LOAD_FIELD(value, fieldFloat, textToFloat);
         *++floats = value;
         NEXT();
      }
      OPCODE(OP_LOAD_FIELD_STR):
      {
         const char* text;
         LOAD_FIELD(text, [](SimFieldDictionaryEntry* e) { return e->getValue(); }, [](const char* t) { return t; });
         STR.setStringValue(text);
         NEXT();
      }
      OPCODE(OP_SAVE_FIELD_INT):
      {
         const S32 integer = S32(U32(U64(*ints)));
         STR.setIntValue(integer);
         STORE_FIELD((KnownNumber{F32(integer), integer, STR.len, KnownNumber::Decimal}));
         NEXT();
      }
      OPCODE(OP_SAVE_FIELD_FLOAT):
      {
         STORE_FIELD(STR.setFloatValue(*floats));
         NEXT();
      }
      OPCODE(OP_SAVE_FIELD_STR): STORE_FIELD(KnownNumber{}); NEXT();

      OPCODE(OP_STR_TO_INT): *++ints = textToInt(STR.getStringValue()); NEXT();
      OPCODE(OP_STR_TO_FLOAT): *++floats = textToFloat(STR.getStringValue()); NEXT();
      OPCODE(OP_STR_TO_NONE): NEXT();
      OPCODE(OP_FLOAT_TO_INT): *++ints = floatToInt(*floats--); NEXT();
      OPCODE(OP_FLOAT_TO_STR):
      {
         const F64 value = *floats--;
         S32 whole;
         if (!ScriptStringStack::isSmallWhole(value, &whole))
         {
            const KnownNumber shown = STR.setFloatValue(value, *pc != OP_STR_ADVANCE);
            ADVANCE_KNOWN(shown.asFloat, shown.asInt, false);
            NEXT();
         }
         INTEGER_TEXT(whole);
         ADVANCE_KNOWN(F32(whole), whole, true);
         NEXT();
      }
      OPCODE(OP_FLOAT_TO_NONE): floats--; NEXT();
      OPCODE(OP_INT_TO_FLOAT): *++floats = F64(*ints--); NEXT();
      OPCODE(OP_INT_TO_STR):
      {
         // The text is "%d" of the low 32 bits.
         const S32 low = S32(U32(U64(*ints--)));
         INTEGER_TEXT(low);
         ADVANCE_KNOWN(F32(low), low, true);
         NEXT();
      }
      OPCODE(OP_INT_TO_NONE): ints--; NEXT();
      OPCODE(OP_LOAD_INT): *++ints = S64(*pc++); NEXT();
      OPCODE(OP_LOAD_FLOAT): *++floats = curFloats[*pc++]; NEXT();

      OPCODE(OP_TAG_TO_STR):
      {
         const char* tagged = nullptr;
         if (!tagLiteral(const_cast<char*>(curStrings) + pc[0], &tagged))
         {
            // Kept as OP_TAG_TO_STR: the tagged form lives outside the table.
            pc++;
            STR.setStringValue(tagged);
            NEXT();
         }
         pc[-1] = OP_LOAD_STR;
         STR.setStringValue(curStrings + *pc++);
         NEXT();
      }
      OPCODE(OP_LOAD_STR):
      {
         const char* literal = curStrings + *pc++;
         // An integer literal pushed as an argument goes as its number (see INTEGER_TEXT).
         S32 value;
         if (*pc == OP_PUSH_ARG && NumberText::readDecimalText(literal, &value))
         {
            pc++;
            STR.pushUnwrittenDecimal(value);
            NEXT();
         }
         STR.setStringValue(literal);
         NEXT();
      }
      OPCODE(OP_LOAD_IDENT):
         // An identifier pushed as an argument (mostly a method call's object
         // by its name) goes with its parses and its word (see pushNamed).
         if (pc[1] == OP_PUSH_ARG && pc[0] - 1 < Compiler::gIdentifierNames.count)
         {
            const U32 word = pc[0];
            pc += 2;
            loadIdentifier(word);
            const IdentifierParse& parse = identifierParse(word);
            STR.pushNamed(parse.asFloat, parse.asInt, word);
            NEXT();
         }
         loadIdentifier(*pc++);
         NEXT();

      OPCODE(OP_CALL_RESOLVE):
      {
         StringTableEntry fnNamespace = ident(pc[1]);
         Namespace* ns = fnNamespace ? Namespace::find(fnNamespace) : Namespace::global();
         Namespace::Entry* entry = ns ? ns->lookup(ident(pc[0])) : nullptr;
         if (!entry)
         {
            S32 unusedArgc;
            const char** unusedArgv;
            STR.getArgumentVector(ident(pc[0]), &unusedArgc, &unusedArgv);
            STR.setStringValue("");
            pc += 3;
            NEXT();
         }
         pc[1] = entryToWord(entry);
         pc[-1] = OP_CALL;
      }
         [[fallthrough]];
      OPCODE(OP_CALL):
      {
         const U32 callIp = IP() - 1;
         StringTableEntry fnName = ident(pc[0]);
         const U32 callType = pc[2];
         if (locals)
         {
            // locals is the innermost frame: nested runs have popped theirs.
            locals->codeBlock = this;
            locals->codeIndex = callIp;
         }
         S32 callArgc;
         const char** callArgv;
         // Argument texts are written for whatever reads them: the object
         // name of a method call the recent object does not know, a native,
         // the trace; a script function binds its arguments from their
         // numbers. argv, too, is filled for them alone: a function's entry
         // finds the texts where they lie.
         STR.closeArgumentFrame(fnName, &callArgc, &callArgv);

         SimObject* savedThis = gEvalState.thisObject;
         Namespace::Entry* entry =
            noCalls ? nullptr : findCallee(callType, code, IP(), fnName, thisNamespace, callArgc);
         pc += 3;
         SAVE_REGISTERS();
         if (!entry)
            STR.setStringValue("");
         else if (entry->kind == Namespace::Entry::ScriptFunctionType)
         {
            if (entry->codeOffset == 0 || !entry->code)
               STR.setStringValue("");
            else
            {
               const bool callWantsNumber = resultTakenAsNumber(pc);
               // Between runs of nested executions this block is the running one (they put it back).
               if (entry->code == this && argv && !gEvalState.traceOn && haveRoomForCall())
               {
                  // The callee runs here (see WaitingCaller), entered as execute enters it.
                  if (gRunBudgetOn && runBudgetSpent())
                  {
                     refuseExecution(this, fnName, StackMark(false));
                     gEvalState.thisObject = savedThis;
                     goto callReturned;
                  }
                  ENTER_CALLEE_HERE(entry, fnName, savedThis, callWantsNumber,
                                    startFunction(this, entry->codeOffset, entry->ns, U32(callArgc), callArgv,
                                                  STR.argumentNumbers(), true, slots, slotCount, locals));
               }
               if (gEvalState.traceOn)
               {
                  STR.fillArgumentVector(U32(callArgc - 1));
                  STR.writeArgumentTexts(U32(callArgc - 1));
               }
               gCallNumbers = STR.argumentNumbers();
               gCallWantsNumber = callWantsNumber;
               entry->code->execute(entry->codeOffset, fnName, entry->ns, U32(callArgc), callArgv, false,
                                    entry->package, -1);
               gEvalState.thisObject = savedThis;
               goto callReturned;
            }
         }
         else if ((entry->minArgs && callArgc < entry->minArgs) || (entry->maxArgs && callArgc > entry->maxArgs))
            STR.setStringValue("");
         else
         {
            STR.fillArgumentVector(U32(callArgc - 1));
            STR.writeArgumentTexts(U32(callArgc - 1));
            pc += callNative(entry, this, callIp, code, IP(), callArgc, callArgv, functionName, callerBase);
         }
         LOAD_REGISTERS();
         gEvalState.thisObject = savedThis;
         if (gUnwinding) [[unlikely]]
            goto unwind;
         NEXT();
      }
      // A script function's return to its call (the this-object is back already).
      callReturned:
         if (!gUnwinding)
         {
            const U32 converted = deliverKnownResult(pc, gResultNumber, gIntTop, gFloatTop);
            pc += converted;
            if (converted == 0)
               STORE_KNOWN_RESULT(gResultNumber);
         }
         LOAD_REGISTERS();
         if (gUnwinding) [[unlikely]]
            goto unwind;
         NEXT();
      // The same for a callee run in this loop, whose result's parses come
      // straight from its return, not through gResultNumber.
      calleeReturned:
         LOAD_REGISTERS();
         if (gUnwinding) [[unlikely]]
            goto unwind;
         if (const U32 converted = deliverKnownResult(pc, result, ints, floats))
            pc += converted;
         else
            STORE_KNOWN_RESULT(result);
         // A result's parses are set only just before a return: a caller has none at its call.
         result.kind = KnownNumber::Unknown;
         NEXT();

      OPCODE(OP_STR_ADVANCE): STR.advance(); NEXT();
      OPCODE(OP_STR_ADVANCE_CHAR): STR.advanceChar(char(*pc++)); NEXT();
      OPCODE(OP_STR_ADVANCE_COMMA): STR.advanceChar('_'); NEXT();
      OPCODE(OP_STR_ADVANCE_NUL): STR.advanceChar(0); NEXT();
      OPCODE(OP_STR_REWIND): STR.rewind(); NEXT();
      OPCODE(OP_STR_TERMINATE_REWIND):
         // An assignment takes back the value it kept, with its parses when they are known.
         if (*pc == OP_SAVE_FIELD_STR)
         {
            pc++;
            const KnownNumber number = STR.rewindTerminateKnown();
            STORE_FIELD(number);
            NEXT();
         }
         if (*pc == OP_SAVE_VAR_STR)
         {
            pc++;
            const KnownNumber number = STR.rewindTerminateKnown();
            if (curVar)
               storeKnownText(curVar, number);
            NEXT();
         }
         STR.rewindTerminate();
         NEXT();
      OPCODE(OP_PUSH_ARG): STR.push(); NEXT();
      OPCODE(OP_PUSH_FRAME): STR.pushFrame(); NEXT();

      // ---- fused instructions (fusedCode.h): each does its sequence's work ----
#include "console/evalFusedHandlers.inc"

      OPCODE(OP_BREAK):
      {
         if (locals)
         {
            locals->codeBlock = this;
            locals->codeIndex = IP() - 1;
         }
         U32 line;
         findBreakLine(IP() - 1, line, instruction);
         if (instruction == OP_BREAK)
            goto exitExecution;
         goto dispatch;
      }

      OPCODE(OP_ILLEGAL):
      default: goto exitExecution;
      }
   }

unwind:
   result.kind = KnownNumber::Unknown;
   // A callee run in this loop started with no stack mark, as a nested one would.
   if (gWaitingTop > callerBase)
      STR.setStringValue("");
   else
      mark.restore();
   goto leave;

exitExecution:
   SAVE_REGISTERS();
   // Leaving object blocks may run script code, which changes the current string.
   if (gObjectTop > objectBase) [[unlikely]]
      result.kind = KnownNumber::Unknown;
leave:
   endActivation(objectBase, slotCount, popFrame);
   // The selected variable may be a local that just went: the code that
   // continues selects its own before it loads or saves one.
   gEvalState.currentVariable = nullptr;
   if (gWaitingTop > callerBase)
   {
      // A callee run in this loop returns to its waiting caller, left as execute leaves.
      // The trace's line may run script: the caller waits until it has printed.
      if (gEvalState.traceOn) [[unlikely]]
         traceLeave(gWaitingTop[-1].calleePackage, thisNamespace, gWaitingTop[-1].calleeName,
                    STR.getStringValue());
      // Still the running block (see the call); $Con::File follows it again.
      showRunningBlock(this);
      gCallDepth--;
      gExecutionDepth--;
      const WaitingCaller& caller = *--gWaitingTop;
      locals = &gEvalState.getCurrentFrame();
      slots = locals->slots;
      slotCount = locals->slotCount;
      thisNamespace = locals->frameNamespace;
      pc = caller.pc;
      // The callee may have deleted the object the caller had set; compiled
      // code sets its object again after every call anyway.
      curObject = nullptr;
      curField = caller.field;
      gEvalState.thisObject = caller.thisObject;
      objectBase = caller.objectBase;
      wantsNumber = caller.wantsNumber;
      goto calleeReturned;
   }
   return leaveExecution(this, savedBlock, argv != nullptr, packageName, thisNamespace, functionName,
                         result);
}
