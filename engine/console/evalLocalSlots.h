// The interpreter's local slots. Part of compiledEval.cpp, the one file that
// includes it (its names are that file's own).
#pragma once

#include <vector>

#include "console/codeBlock.h"
#include "console/evalConversions.h"
#include "console/evalVariables.h"
#include "console/fusedCode.h"
#include "console/inlining.h"
#include "console/interpreter.h"
#include "console/stringStack.h"

namespace
{
/// Slots one function numbers at most; further names are looked up each time.
constexpr U32 MaxSlotsPerFunction = 64;
/// The slots of every running activation, innermost last: function bodies
/// and top-level code alike, at most one activation per execution.
constexpr U32 SlotStackSize = Interpreter::MaxExecutionDepth * MaxSlotsPerFunction;
Dictionary::Entry* gSlotStack[SlotStackSize];
U32 gSlotTop = 0;

/// The entries of slots kept outside their frame's table, one per place of
/// gSlotStack. They are made in blocks the first time calls nest that deep
/// and kept for the process, with their text buffers, so that a call makes
/// its variables without allocating.
class SlotEntries
{
public:
   INTERP_INLINE Dictionary::Entry* at(U32 place)
   {
      Dictionary::Entry*& block = mBlocks[place / BlockSize];
      if (!block) [[unlikely]]
         block = makeBlock();
      return block + place % BlockSize;
   }

private:
   static constexpr U32 BlockSize = 1024;
   static Dictionary::Entry* makeBlock()
   {
      Dictionary::Entry* block = new Dictionary::Entry[BlockSize];
      for (U32 i = 0; i < BlockSize; i++)
         block[i].inSlot = true;
      return block;
   }
   Dictionary::Entry* mBlocks[(SlotStackSize + BlockSize - 1) / BlockSize] = {};
} gSlotEntries;

/// The variable of a local slot (0-based) of the running function, made in
/// the slot's own entry while its frame keeps slots outside the table.
INTERP_INLINE Dictionary::Entry* defineSlot(Dictionary::Entry** slots, U32 slot, StringTableEntry name)
{
   Dictionary::Entry* entry = gSlotEntries.at(U32(slots - gSlotStack) + slot);
   entry->reset(name);
   return entry;
}

/// A slot's first selection in an activation. While the frame keeps its
/// slots outside the table nothing else can hold the name (any use by name
/// would have put them in), so no lookup is needed.
template <bool Create>
Dictionary::Entry* learnSlot(StringTableEntry name, U32 slot, Dictionary::Entry** slots, Dictionary* locals)
{
   // Top-level code may run without a frame; its locals then go by name (and warn).
   if (!locals || !locals->slotsOutside)
      return Create ? createVariable(name, locals) : findVariable(name, locals);
   if (Create)
      return defineSlot(slots, slot, name);
   if (Con::gWarnUndefinedVariables)
      Con::warnf(ConsoleTypeScript, "Variable referenced before assignment: %s", nameOrEmpty(name));
   return nullptr;
}

/// selectVariable for a name without a slot, or a slot not learnt yet.
template <bool Create>
INTERP_NOINLINE Dictionary::Entry* selectVariableSlowly(U32 word, U32 slot, Dictionary::Entry** slots,
                                                                 Dictionary* locals)
{
   if (slot == 0)
      return Create ? createVariable(ident(word), locals) : findVariable(ident(word), locals);
   Dictionary::Entry*& known = slots[slot - 1];
   if (!known)
      known = learnSlot<Create>(ident(word), slot - 1, slots, locals);
   return known;
}

/// The variable a selection names (OP_SET_VAR, or OP_SET_VAR_CREATE with
/// Create), through its local slot (slot + 1; 0 for none) once that has
/// learnt it. Only that is inline: the interpreter selects on nearly every
/// other instruction, from many places.
template <bool Create>
INTERP_INLINE Dictionary::Entry* selectVariable(U32 word, U32 slot, Dictionary::Entry** slots, Dictionary* locals)
{
   if (slot != 0)
      if (Dictionary::Entry* known = slots[slot - 1])
         return known;
   return selectVariableSlowly<Create>(word, slot, slots, locals);
}

/// Binds a declared argument: "$" names in the global dictionary, others in
/// their slot or (past the slots) by name in the frame.
Dictionary::Entry* argumentVariable(StringTableEntry name, S32 slot, Dictionary::Entry** slots, Dictionary* frame)
{
   // Only "%" names have slots.
   if (slot >= 0)
   {
      Dictionary::Entry*& known = slots[slot];
      if (!known)
         known = frame->slotsOutside ? defineSlot(slots, U32(slot), name) : frame->add(name);
      return known;
   }
   return isGlobalName(name) ? gEvalState.globalVars.add(name) : frame->add(name);
}

/// The common binding of a script call: an argument whose text is "%d" of
/// an integer (written or not: an object's id, a count), to a fresh local
/// slot. Its entry becomes the number directly, as argumentVariable and
/// setDecimal would make it (a fresh slot is never bound to a native
/// variable); the text is not copied, as it is made again from the number
/// when something reads it. False leaves it to the general way. ownSlots:
/// every argument has its own slot (see FunctionLocals), so this one's is
/// fresh and the frame still keeps its slots outside the table.
INTERP_INLINE bool bindDecimalArgument(const KnownNumber& number, StringTableEntry name, S32 slot, bool ownSlots,
                                       Dictionary::Entry** slots, U32 slotBase, Dictionary* frame)
{
   if (!number.decimal() || (!ownSlots && (slot < 0 || slots[slot] || !frame->slotsOutside)))
      return false;
   Dictionary::Entry* const entry = gSlotEntries.at(slotBase + U32(slot));
   entry->resetToNumber(name, Dictionary::KindDecimal, F32(number.asInt), number.asInt);
   slots[slot] = entry;
   return true;
}

/// The opcode at code[ip], the displaced one where a breakpoint sits, the
/// first of its sequence where a fused one does.
U32 opcodeAt(CodeBlock* block, U32 ip)
{
   U32 opcode = fusedBase(block->code[ip]);
   if (opcode == OP_BREAK)
   {
      U32 line;
      block->findBreakLine(ip, line, opcode);
   }
   return opcode;
}

/// The words of an instruction of opcode (no declaration: none other has counted operands).
U32 plainSize(U32 opcode) { return 1 + U32(opcode < OP_COUNT ? OpcodeTable[opcode].fixedOperands : 0); }

/// The slot numbering of one body of code: each distinct "%" name its
/// selections name gets the next slot, up to MaxSlotsPerFunction.
class SlotNumbering
{
public:
   /// The slot of name (0-based), or -1 ("$" names, none, or past the slots).
   S32 slotOf(StringTableEntry name)
   {
      if (!name || name[0] == '$')
         return -1;
      for (U32 i = 0; i < mNames.size(); i++)
         if (mNames[i] == name)
            return S32(i);
      if (mNames.size() >= MaxSlotsPerFunction)
         return -1;
      mNames.push_back(name);
      return S32(mNames.size() - 1);
   }
   U32 count() const { return U32(mNames.size()); }
   /// Writes the slot + 1 of each selection in code[begin, end) beside its
   /// name operand. No declaration lies in between, so every instruction's
   /// size follows from its operand letters.
   void numberSelections(CodeBlock* block, U32 begin, U32 end)
   {
      const U32* code = block->code;
      for (U32 at = begin; at < end;)
      {
         const U32 opcode = opcodeAt(block, at);
         if ((opcode == OP_SET_VAR || opcode == OP_SET_VAR_CREATE) && at + 1 < end)
            block->localSlots[at + 1] = U32(slotOf(ident(code[at + 1])) + 1);
         at += plainSize(opcode);
      }
   }

private:
   std::vector<StringTableEntry> mNames;
};

/// Numbers the locals of the function declared at ip (its name operand), once.
const CodeBlock::FunctionLocals& numberLocals(CodeBlock* block, U32 ip)
{
   if (block->localSlots.empty())
      block->localSlots.assign(block->codeSize, 0);
   if (const U32 known = block->localSlots[ip])
      return block->functionLocals[known - 1];

   const U32* code = block->code;
   SlotNumbering numbering;
   CodeBlock::FunctionLocals locals;
   locals.functionName = ident(code[ip]);
   const U32 declared = code[ip + 5];
   locals.argumentCount = declared;
   locals.argumentsInOwnSlots = true;
   for (U32 i = 0; i < declared; i++)
   {
      locals.argumentNames.push_back(ident(code[ip + 6 + i]));
      locals.argumentSlots.push_back(numbering.slotOf(locals.argumentNames.back()));
      locals.argumentsInOwnSlots = locals.argumentsInOwnSlots && locals.argumentSlots.back() == S32(i);
   }
   const U32 end = code[ip + 4];
   numbering.numberSelections(block, ip + 6 + declared, end);
   locals.firstArgumentInSlot = declared > 0 && locals.argumentSlots[0] == 0;
   locals.slotCount = numbering.count();
   fuseInstructions(block->code, ip + 6 + declared, end, block->localSlots.data());
   block->functionLocals.push_back(std::move(locals));
   block->localSlots[ip] = U32(block->functionLocals.size());
   return block->functionLocals.back();
}

/// Numbers the locals of the block's top-level code, once: the code outside
/// its function bodies, as one body whose locals are the frame it runs in.
/// Returns the slot count.
U32 numberTopLevel(CodeBlock* block)
{
   if (block->topLevelNumbered)
      return block->topLevelSlotCount;
   if (block->localSlots.empty())
      block->localSlots.assign(block->codeSize, 0);
   SlotNumbering numbering;
   const U32* code = block->code;
   for (U32 at = 0; at < block->codeSize;)
   {
      // The run up to the next declaration, which is top-level code too; its body is not.
      U32 runEnd = at;
      while (runEnd < block->codeSize && opcodeAt(block, runEnd) != OP_DECLARE_FUNCTION)
         runEnd += plainSize(opcodeAt(block, runEnd));
      numbering.numberSelections(block, at, runEnd < block->codeSize ? runEnd : block->codeSize);
      if (runEnd >= block->codeSize)
         break;
      at = code[runEnd + 5];
   }
   block->topLevelSlotCount = numbering.count();
   block->topLevelNumbered = true;
   return block->topLevelSlotCount;
}

/// Fuses the top-level instructions of a loop, code[begin, end) (from a
/// jump back's target to the jump), leaving out any function body inside.
void fuseTopLevelLoop(CodeBlock* block, U32 begin, U32 end)
{
   const U32* code = block->code;
   for (U32 at = begin; at < end;)
   {
      U32 runEnd = at;
      while (runEnd < end && opcodeAt(block, runEnd) != OP_DECLARE_FUNCTION)
         runEnd += plainSize(opcodeAt(block, runEnd));
      // The declaration's own words belong to the run; the body after them does not.
      const U32 declarationEnd =
         runEnd < end ? runEnd + getInstructionSizeAs(OP_DECLARE_FUNCTION, code, runEnd, block->codeSize - runEnd)
                      : end;
      fuseInstructions(block->code, at, declarationEnd < end ? declarationEnd : end, block->localSlots.data());
      if (runEnd >= end)
         break;
      at = code[runEnd + 5];
   }
}

/// The first jump back of a top-level loop, to code[begin] from the jump
/// whose operand is code[end - 1]: the block's top-level selections are
/// numbered (the activation kept room for their slots) and the loop's
/// instructions fused, as a function body's are.
INTERP_NOINLINE void learnTopLevelLoop(CodeBlock* block, U32 begin, U32 end)
{
   numberTopLevel(block);
   fuseTopLevelLoop(block, begin, end < block->codeSize ? end : block->codeSize);
}
} // namespace
