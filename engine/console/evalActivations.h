// The interpreter's function activations. Part of compiledEval.cpp, the one
// file that includes it (its names are that file's own).
#pragma once

#include "console/evalCallEntries.h"
#include "console/evalLocalSlots.h"
#include "console/evalObjects.h"
#include "console/evalObjectsByName.h"
#include "console/evalStackOverflow.h"

namespace
{
/// Opens the activation of a function with those locals for the namespace
/// ns: its slots (slots, slotCount, all empty but the first kept ones, which
/// the caller fills) and its call frame (locals); returns the place of its first slot.
INTERP_INLINE U32 openActivation(const CodeBlock::FunctionLocals& declaredLocals, Namespace* ns,
                                 Dictionary::Entry**& slots, U32& slotCount, Dictionary*& locals, U32 kept = 0)
{
   const U32 slotBase = gSlotTop;
   slots = gSlotStack + slotBase;
   slotCount = declaredLocals.slotCount;
   gSlotTop = slotBase + slotCount;
   clearSlots(slots + kept, slotCount - kept);
   // The declaration's own name operand: interned, whatever the caller passed.
   locals = gEvalState.pushFunctionFrame(declaredLocals.functionName, ns, slots, slotCount, true);
   return slotBase;
}

/// The locals of entry when it is a function of block with a body, numbered already; none otherwise.
INTERP_INLINE const CodeBlock::FunctionLocals* numberedCallee(const Namespace::Entry* entry, const CodeBlock* block)
{
   if (!entry || entry->kind != Namespace::Entry::ScriptFunctionType || entry->code != block ||
       entry->codeOffset == 0)
      return nullptr;
   const U32 numbered = block->localSlots[entry->codeOffset];
   return numbered == 0 ? nullptr : &block->functionLocals[numbered - 1];
}

/// The locals of the function a number call (see fusedCode.h) at call (its
/// OP_CALL word) reaches, when the call may bind its argument straight into
/// the first slot: a numberedCallee whose first argument has that slot. None
/// otherwise.
INTERP_INLINE const CodeBlock::FunctionLocals* numberCallee(const U32* call, const CodeBlock* block,
                                                            Namespace::Entry** calleeEntry)
{
   if (call[0] != OP_CALL)
      return nullptr;
   Namespace::Entry* const entry = wordToEntry(call[2]);
   const CodeBlock::FunctionLocals* const declaredLocals = numberedCallee(entry, block);
   if (!declaredLocals || !declaredLocals->firstArgumentInSlot)
      return nullptr;
   *calleeEntry = entry;
   return declaredLocals;
}

/// The method a method call (its OP_CALL word at call) reaches on object,
/// found through the object's namespace as the call finds it, when it is a
/// numberedCallee whose arguments have their own slots and that declares
/// bound of them at least (the ones the call binds straight); none otherwise.
INTERP_INLINE const CodeBlock::FunctionLocals* methodCalleeOf(const U32* call, const CodeBlock* block,
                                                              SimObject* object, Namespace::Entry** calleeEntry,
                                                              U32 bound = 2)
{
   if (!object || !object->getNamespace())
      return nullptr;
   Namespace::Entry* const entry = object->getNamespace()->lookup(ident(call[1]));
   const CodeBlock::FunctionLocals* const declaredLocals = numberedCallee(entry, block);
   if (!declaredLocals || !declaredLocals->argumentsInOwnSlots || declaredLocals->argumentCount < bound)
      return nullptr;
   *calleeEntry = entry;
   return declaredLocals;
}

/// The same for a method number call on the object numbered id: the object
/// the recent object gives for the number (findMethodObject's quick way) and
/// the method its namespace finds now (findCallee's), a numberedCallee with
/// the object's and the number's arguments in the first two slots.
INTERP_INLINE const CodeBlock::FunctionLocals* methodNumberCallee(const U32* call, const CodeBlock* block, S32 id,
                                                                  SimObject** object, Namespace::Entry** calleeEntry)
{
   if (call[0] != OP_CALL || !recentObjectNumbered(id, object))
      return nullptr;
   return methodCalleeOf(call, block, *object, calleeEntry);
}

/// The same on the object identifier word names (namedObject).
INTERP_INLINE const CodeBlock::FunctionLocals* namedMethodNumberCallee(const U32* call, const CodeBlock* block,
                                                                       U32 word, SimObject** object,
                                                                       Namespace::Entry** calleeEntry)
{
   if (call[0] != OP_CALL)
      return nullptr;
   *object = namedObject(ident(word));
   return methodCalleeOf(call, block, *object, calleeEntry);
}

/// startFunction of a call whose first Count arguments are "%d" of
/// values, their texts never written, and no more are given: the arguments'
/// variables are those numbers in their fresh slots, as bindDecimalArgument
/// makes them (numberCallee and methodNumberCallee tell that they have them).
template <U32 Count>
INTERP_INLINE U32 startNumberFunction(const CodeBlock::FunctionLocals& declaredLocals, U32 ip, Namespace* ns,
                                      const S32 (&values)[Count], Dictionary::Entry**& slots, U32& slotCount,
                                      Dictionary*& locals)
{
   static_assert(Count == 1 || Count == 2);
   const U32 slotBase = openActivation(declaredLocals, ns, slots, slotCount, locals, Count);
   for (U32 i = 0; i < Count; i++)
   {
      const KnownNumber number{F32(values[i]), values[i], 0, KnownNumber::Unwritten};
      bindDecimalArgument(number, declaredLocals.argumentNames[i], S32(i), true, slots, slotBase, locals);
   }
   return ip + 6 + declaredLocals.argumentCount;
}

/// The first slot's entry of an activation whose slots start at slotBase,
/// made the fresh variable of the first argument's name.
INTERP_INLINE Dictionary::Entry* freshFirstArgument(const CodeBlock::FunctionLocals& declaredLocals, U32 slotBase,
                                                     Dictionary::Entry** slots)
{
   Dictionary::Entry* const self = gSlotEntries.at(slotBase);
   self->reset(declaredLocals.argumentNames[0]);
   slots[0] = self;
   return self;
}

/// startNumberFunction of a method number call, its two arguments bound as
/// binding their pushed texts makes them: %this is the text of identifier
/// word (knowing the name), or for word 0 the number self; the second is the
/// number value, or the literal text when there is one.
INTERP_INLINE U32 startMethodNumberFunction(const CodeBlock::FunctionLocals& declaredLocals, U32 ip, Namespace* ns,
                                            U32 word, S32 self, S32 value, const char* text,
                                            Dictionary::Entry**& slots, U32& slotCount, Dictionary*& locals)
{
   const U32 slotBase = openActivation(declaredLocals, ns, slots, slotCount, locals, 2);
   Dictionary::Entry* const first = freshFirstArgument(declaredLocals, slotBase, slots);
   if (word)
      setToIdentifier(first, word);
   else
      first->setDecimal(self);
   if (text)
   {
      Dictionary::Entry* const second = gSlotEntries.at(slotBase + 1);
      second->reset(declaredLocals.argumentNames[1]);
      second->setText(text);
      slots[1] = second;
   }
   else
   {
      const KnownNumber number{F32(value), value, 0, KnownNumber::Unwritten};
      bindDecimalArgument(number, declaredLocals.argumentNames[1], 1, true, slots, slotBase, locals);
   }
   return ip + 6 + declaredLocals.argumentCount;
}

/// The method a method call with no further argument (its OP_CALL word at
/// call) reaches on object, as methodCalleeOf finds it for %this alone.
INTERP_INLINE const CodeBlock::FunctionLocals* selfCallee(const U32* call, const CodeBlock* block, SimObject* object,
                                                          Namespace::Entry** calleeEntry)
{
   return call[0] == OP_CALL ? methodCalleeOf(call, block, object, calleeEntry, 1) : nullptr;
}

/// startFunction of such a call: %this alone is bound, as binding its pushed
/// text makes it (the other arguments are missing): the identifier word's
/// text, or (word 0) the object's local's value: its id's number or its text,
/// knowing the name.
INTERP_INLINE U32 startSelfFunction(const CodeBlock::FunctionLocals& declaredLocals, U32 ip, Namespace* ns, U32 word,
                                    const Dictionary::Entry* objectVariable, Dictionary::Entry**& slots, U32& slotCount,
                                    Dictionary*& locals)
{
   const U32 slotBase = openActivation(declaredLocals, ns, slots, slotCount, locals, 1);
   Dictionary::Entry* const self = freshFirstArgument(declaredLocals, slotBase, slots);
   if (word)
      setToIdentifier(self, word);
   else if (objectVariable->holdsInteger())
      self->setDecimal(objectVariable->intCache);
   else
      self->setNamedText(objectVariable->namedBy(), objectVariable->textLength, objectVariable->floatCache,
                         objectVariable->intCache);
   return ip + 6 + declaredLocals.argumentCount;
}

/// A method's object argument mostly names its object by the object's own
/// name (Bag.add(1)): bound to the this-object's name's text, the variable
/// remembers the name, so the body finds the object without its text.
INTERP_INLINE void rememberThisName(Dictionary::Entry* variable)
{
   const SimObject* self = gEvalState.thisObject;
   const StringTableEntry name = self ? self->getName() : nullptr;
   if (name && variable->kind == Dictionary::KindText && !variable->textName && dStrcmp(variable->text, name) == 0)
      variable->textName = name;
}

/// Starts the activation of the function declared in block at ip (its name
/// operand) for the namespace ns: its slots (slots, slotCount), its call
/// frame (locals), and the first arguments of argv bound to the declared
/// names; returns where its body starts. argNumbers (a script call's) gives
/// what is known of the argument texts; with textsInPlace the texts are read
/// where the closed argument frame left them, not from argv.
INTERP_INLINE U32 startFunction(CodeBlock* block, U32 ip, Namespace* ns, U32 argc, const char** argv,
                                const KnownNumber* argNumbers, bool textsInPlace, Dictionary::Entry**& slots,
                                U32& slotCount, Dictionary*& locals)
{
   const U32 numbered = block->localSlots.empty() ? 0 : block->localSlots[ip];
   const CodeBlock::FunctionLocals& declaredLocals =
      numbered ? block->functionLocals[numbered - 1] : numberLocals(block, ip);
   const U32 slotBase = openActivation(declaredLocals, ns, slots, slotCount, locals);
   const U32 declared = declaredLocals.argumentCount;
   const U32 given = argc > 0 ? argc - 1 : 0;
   const U32 bound = declared < given ? declared : given;
   const StringTableEntry* const names = declaredLocals.argumentNames.data();
   const S32* const argumentSlots = declaredLocals.argumentSlots.data();
   const bool ownSlots = declaredLocals.argumentsInOwnSlots;
   for (U32 i = 0; i < bound; i++)
   {
      if (textsInPlace &&
          bindDecimalArgument(argNumbers[i], names[i], argumentSlots[i], ownSlots, slots, slotBase, locals))
         continue;
      Dictionary::Entry* variable = argumentVariable(names[i], argumentSlots[i], slots, locals);
      const char* const text = textsInPlace ? STR.argumentText(i) : argv[i + 1];
      if (argNumbers && argNumbers[i].known())
      {
         const KnownNumber& number = argNumbers[i];
         if (number.decimal())
         {
            variable->setDecimal(number.asInt);
            // A text already written (an object's id, say) is kept as the variable's.
            if (number.kind == KnownNumber::Decimal && !variable->isBound() && STR.holds(text, 16))
               variable->showNumber(text, number.length);
         }
         else if (number.kind == KnownNumber::Named)
            setToIdentifier(variable, STR.argumentWord(i));
         else
            variable->setParsedText(text, number.length, number.asFloat, number.asInt);
      }
      else
         variable->setText(text);
      if (i == 0)
         rememberThisName(variable);
   }
   return ip + 6 + declared;
}

/// Ends an activation: its object blocks, its slots and its call frame go.
INTERP_INLINE void endActivation(U32 objectBase, U32 slotCount, bool popFrame)
{
   if (gObjectTop > objectBase) [[unlikely]]
      leaveObjectBlocks(objectBase);
   gSlotTop -= slotCount;
   if (popFrame)
      gEvalState.popCallFrame();
}

/// $Con::File and $Con::Root follow the running code block when it has a name.
INTERP_INLINE void showRunningBlock(const CodeBlock* block)
{
   if (block && block->name)
   {
      Con::gCurrentFile = block->name;
      Con::gCurrentRoot = block->modPath;
   }
}
} // namespace
