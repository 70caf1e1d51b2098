// Finding the sequences that fused instructions stand in for.
#include "console/fusedCode.h"

#include <iterator>

#include "console/compiler.h"

namespace
{
#define FUSED_ROW_SEQUENCE(name, ...) constexpr U32 sequenceOf_##name[] = {__VA_ARGS__};
FUSED_OPCODES(FUSED_ROW_SEQUENCE)
#undef FUSED_ROW_SEQUENCE

struct FusedRow
{
   U32 opcode;
   const U32* sequence;
   U32 length;
};
#define FUSED_ROW(name, ...) {name, sequenceOf_##name, U32(std::size(sequenceOf_##name))},
constexpr FusedRow gRows[] = {FUSED_OPCODES(FUSED_ROW)};
#undef FUSED_ROW

#define FUSED_BASE(name, first, ...) first,
constexpr U32 gBaseOf[] = {FUSED_OPCODES(FUSED_BASE)};
#undef FUSED_BASE
static_assert(std::size(gBaseOf) == FusedEnd - FusedFirst, "one base per fused opcode");

/// Longest sequence of a row.
constexpr U32 MaxSequence = 16;
constexpr bool sequencesFit()
{
   for (const FusedRow& row : gRows)
      if (row.length > MaxSequence)
         return false;
   return true;
}
static_assert(sequencesFit(), "every row's sequence fits MaxSequence");
/// Instructions the liveness walk looks at before it gives up (and calls the text read).
constexpr U32 LivenessBudget = 64;

/// The words of the instruction at code[at] (fused or not), or 0 when it
/// does not fit before end.
U32 sizeAt(const U32* code, U32 at, U32 end)
{
   return getInstructionSizeAs(fusedBase(code[at]), code, at, end - at);
}

/// How an instruction treats the current string it finds.
enum class StringUse
{
   Ignores, ///< leaves it alone
   Replaces, ///< writes a new one (or drops it) without reading it
   Jumps,   ///< leaves it alone and goes to its J operand
   Branches, ///< leaves it alone and goes on or to its J operand
   Reads,   ///< anything else, which may read it
};

StringUse stringUse(U32 opcode)
{
   switch (getOpcodeFlow(opcode))
   {
   case ScriptFlow::Jump: return StringUse::Jumps;
   case ScriptFlow::Branch:
   case ScriptFlow::BranchKeep: return StringUse::Branches;
   case ScriptFlow::Return: return StringUse::Reads; // the result is the current string
   default: break;
   }
   switch (opcode)
   {
   case OP_LOAD_STR:
   case OP_TAG_TO_STR:
   case OP_LOAD_IDENT:
   case OP_LOAD_VAR_STR:
   case OP_INT_TO_STR:
   case OP_FLOAT_TO_STR:
   case OP_STR_TERMINATE_REWIND:
   // A call's arguments start past the current string's place; it is never read.
   case OP_PUSH_FRAME: return StringUse::Replaces;
   case OP_SET_VAR:
   case OP_SET_VAR_CREATE:
   case OP_LOAD_VAR_INT:
   case OP_LOAD_VAR_FLOAT:
   case OP_SAVE_VAR_INT:
   case OP_SAVE_VAR_FLOAT:
   case OP_STR_TO_NONE:
   case OP_FLOAT_TO_INT:
   case OP_FLOAT_TO_NONE:
   case OP_INT_TO_FLOAT:
   case OP_INT_TO_NONE:
   case OP_LOAD_INT:
   case OP_LOAD_FLOAT: return StringUse::Ignores;
   default:
      // The comparisons and arithmetic of both value stacks.
      return opcode >= OP_FLOAT_EQ && opcode <= OP_FLOAT_NEG ? StringUse::Ignores : StringUse::Reads;
   }
}

/// Whether the row may leave the current string it ends with unwritten.
bool leavesTextUnwritten(U32 opcode)
{
   return opcode == FUSED_SELECT_ELEMENT_QUIET || opcode == FUSED_SELECT_ELEMENT_CREATE_QUIET ||
          opcode == FUSED_STORE_ELEMENT_FROM_LOCAL || opcode == FUSED_LOAD_FIELD_INT_OF_LOCAL_QUIET ||
          opcode == FUSED_LOAD_FIELD_FLOAT_OF_LOCAL_QUIET || opcode == FUSED_LOAD_FIELD_INT_OF_NAMED_QUIET ||
          opcode == FUSED_LOAD_FIELD_FLOAT_OF_NAMED_QUIET || opcode == FUSED_DROP_UNREAD_STRING ||
          opcode == FUSED_STORE_INT_FIELD_OF_LOCAL_QUIET || opcode == FUSED_STORE_FLOAT_FIELD_OF_LOCAL_QUIET ||
          opcode == FUSED_STORE_INT_FIELD_OF_NAMED_QUIET || opcode == FUSED_STORE_FLOAT_FIELD_OF_NAMED_QUIET ||
          opcode == FUSED_STORE_UNREAD_TEXT;
}

/// Whether code at `at` holds row's sequence within end; fills the
/// instruction positions and the position after the sequence.
bool matches(const U32* code, U32 at, U32 end, const FusedRow& row, U32* positions, U32* after)
{
   for (U32 i = 0; i < row.length; i++)
   {
      if (at >= end || fusedBase(code[at]) != row.sequence[i])
         return false;
      const U32 size = sizeAt(code, at, end);
      if (size == 0)
         return false;
      positions[i] = at;
      at += size;
   }
   *after = at;
   return true;
}

/// The element rows' further needs: the array's name is a global's and the
/// index a local slot (an element's name is OP_LOAD_IDENT, OP_STR_ADVANCE
/// and the index's selection).
bool elementRowApplies(const U32* code, const FusedRow& row, const U32* positions, const U32* slotOf)
{
   for (U32 i = 0; i + 2 < row.length; i++)
      if (row.sequence[i] == OP_LOAD_IDENT && row.sequence[i + 1] == OP_STR_ADVANCE &&
          row.sequence[i + 2] == OP_SET_VAR)
      {
         const StringTableEntry array = Compiler::wordToIdent(code[positions[i] + 1]);
         return array && array[0] == '$' && slotOf[positions[i + 2] + 1] != 0;
      }
   return true;
}

/// Whether the row is fused only by linkNumberCall, never by its sequence alone.
bool linkedRow(U32 opcode)
{
   return opcode == FUSED_OPEN_NUMBER_CALL || opcode == FUSED_FLOAT_ARGUMENT_CALL ||
          opcode == FUSED_INT_ARGUMENT_CALL || opcode == FUSED_LITERAL_ARGUMENT_CALL ||
          opcode == FUSED_OPEN_METHOD_NUMBER_CALL || opcode == FUSED_OPEN_NAMED_METHOD_NUMBER_CALL ||
          opcode == FUSED_LOCAL_METHOD_CALL || opcode == FUSED_NAMED_METHOD_CALL ||
          opcode == FUSED_OPEN_ELEMENT || opcode == FUSED_OPEN_ELEMENT_VALUE || opcode == FUSED_INT_ELEMENT_INDEX ||
          opcode == FUSED_FLOAT_ELEMENT_INDEX;
}

/// Whether code[at] selects a local variable (OP_SET_VAR of a "%" name).
bool selectsLocal(const U32* code, U32 at, U32 end)
{
   if (fusedBase(code[at]) != OP_SET_VAR || sizeAt(code, at, end) != 2)
      return false;
   const StringTableEntry name = Compiler::wordToIdent(code[at + 1]);
   return name && name[0] != '$';
}

/// Whether code[at] pushes a local variable as a call's argument (its
/// selection, text and push); a local is never bound to a native variable,
/// whose reads may run native code.
bool pushesLocal(const U32* code, U32 at, U32 end)
{
   return at + 3 < end && selectsLocal(code, at, end) && code[at + 2] == OP_LOAD_VAR_STR &&
          code[at + 3] == OP_PUSH_ARG;
}

/// Whether code[at] pushes an identifier's text as a call's argument (its load and push).
bool pushesName(const U32* code, U32 at, U32 end)
{
   return at + 2 < end && fusedBase(code[at]) == OP_LOAD_IDENT && sizeAt(code, at, end) == 2 &&
          code[at + 2] == OP_PUSH_ARG;
}

/// Whether an instruction of a number call's argument only works on the value
/// stacks and the selected variable: it writes no text, reads no string,
/// calls nothing, jumps nowhere and prints nothing (a selection may warn, which
/// the interpreter rules out as it opens the call). No fused row holds a text
/// conversion past its first instruction, so a row starting among these ends
/// among them.
bool numericStep(U32 opcode)
{
   switch (opcode)
   {
   case OP_LOAD_INT:
   case OP_LOAD_FLOAT:
   case OP_FLOAT_TO_INT:
   case OP_INT_TO_FLOAT: return true;
   default:
      // The comparisons and arithmetic of both value stacks.
      return opcode >= OP_FLOAT_EQ && opcode <= OP_FLOAT_NEG;
   }
}

/// Whether code[at] may stand among the instructions that compute a number
/// operand (a call's argument, an element's index): a numeric step, a
/// selection of a local, or a load of the local selected (selected: one was).
bool numberOperandStep(const U32* code, U32 at, U32 end, bool& selected)
{
   const U32 opcode = fusedBase(code[at]);
   if (opcode == OP_SET_VAR)
   {
      selected = selectsLocal(code, at, end);
      return selected;
   }
   if (opcode == OP_LOAD_VAR_INT || opcode == OP_LOAD_VAR_FLOAT)
      return selected;
   return numericStep(opcode);
}

/// Fuses the number call whose frame opens at code[at] (OP_PUSH_FRAME), if it
/// is one: a function call, or a method call on the object a local or an
/// identifier names (its push first), whose one further argument is a
/// literal or is made of numeric steps and loads of local variables selected
/// among them, then converted and pushed; or such a method call with no
/// further argument.
void linkNumberCall(U32* code, U32 at, U32 end)
{
   U32 step = at + sizeAt(code, at, end);
   const bool onLocal = pushesLocal(code, step, end);
   const bool onName = !onLocal && pushesName(code, step, end);
   const bool method = onLocal || onName;
   step += onLocal ? 4 : onName ? 3 : 0;
   // A method call with nothing more to push.
   if (method && step + 3 < end && code[step] == OP_CALL && sizeAt(code, step, end) == 4 && code[step + 3] == 1)
   {
      code[at] = onLocal ? FUSED_LOCAL_METHOD_CALL : FUSED_NAMED_METHOD_CALL;
      return;
   }
   const U32 argumentStart = step;
   bool selected = false;
   while (step < end)
   {
      const U32 opcode = fusedBase(code[step]);
      const U32 size = sizeAt(code, step, end);
      if (size == 0)
         return;
      const bool literal = opcode == OP_LOAD_STR && step == argumentStart;
      if (opcode == OP_FLOAT_TO_STR || opcode == OP_INT_TO_STR || literal)
      {
         const U32 push = step + size;
         const U32 call = push + 1;
         if (call >= end || code[push] != OP_PUSH_ARG ||
             (code[call] != OP_CALL_RESOLVE && code[call] != OP_CALL) || sizeAt(code, call, end) != 4 ||
             code[call + 3] != (method ? 1u : 0u))
            return;
         code[at] = onLocal  ? FUSED_OPEN_METHOD_NUMBER_CALL
                    : onName ? FUSED_OPEN_NAMED_METHOD_NUMBER_CALL
                             : FUSED_OPEN_NUMBER_CALL;
         code[step] = literal                     ? FUSED_LITERAL_ARGUMENT_CALL
                      : opcode == OP_FLOAT_TO_STR ? FUSED_FLOAT_ARGUMENT_CALL
                                                  : FUSED_INT_ARGUMENT_CALL;
         return;
      }
      if (!numberOperandStep(code, step, end, selected))
         return;
      step += size;
   }
}

/// Whether the element selected at code[select] is assigned the text that
/// the instructions at code[valueAt] load and advance, a local's, right
/// before its array's name at code[at]; and the value the assignment leaves
/// as the current string is never read.
bool assignsLocalText(const U32* code, U32 valueAt, U32 at, U32 select, U32 begin, U32 end)
{
   const U32 store = select + 1;
   return valueAt + 4 == at && code[valueAt] == OP_SET_VAR && selectsLocal(code, valueAt, end) &&
          code[valueAt + 2] == OP_LOAD_VAR_STR && code[valueAt + 3] == OP_STR_ADVANCE && store + 1 < end &&
          code[store] == OP_STR_TERMINATE_REWIND && code[store + 1] == OP_SAVE_VAR_STR &&
          currentStringIsDead(code, store + 2, begin, end);
}

/// Fuses the element selection whose array name loads at code[at]
/// (OP_LOAD_IDENT of a "$" name, then advanced), if its index is made of
/// numeric steps and loads of local variables selected among them, then
/// converted, rewound onto the name and selected, and the joined name that
/// the selection leaves as the current string is never read; with the local
/// assigned to it, when the instruction at code[valueAt] (three before) starts
/// loading it (see assignsLocalText).
void linkElementIndex(U32* code, U32 at, U32 valueAt, U32 begin, U32 end)
{
   const StringTableEntry array = sizeAt(code, at, end) == 2 ? Compiler::wordToIdent(code[at + 1]) : nullptr;
   U32 step = at + 2;
   if (!array || array[0] != '$' || step >= end || code[step] != OP_STR_ADVANCE)
      return;
   bool selected = false;
   for (step++; step < end;)
   {
      const U32 opcode = fusedBase(code[step]);
      const U32 size = sizeAt(code, step, end);
      if (size == 0)
         return;
      if (opcode == OP_FLOAT_TO_STR || opcode == OP_INT_TO_STR)
      {
         const U32 select = step + 2;
         if (select >= end || code[step] != opcode || code[step + 1] != OP_STR_REWIND ||
             (code[select] != OP_SET_VAR_ARRAY && code[select] != OP_SET_VAR_ARRAY_CREATE) ||
             !currentStringIsDead(code, select + 1, begin, end))
            return;
         code[at] = FUSED_OPEN_ELEMENT;
         code[step] = opcode == OP_FLOAT_TO_STR ? FUSED_FLOAT_ELEMENT_INDEX : FUSED_INT_ELEMENT_INDEX;
         if (assignsLocalText(code, valueAt, at, select, begin, end))
            code[valueAt] = FUSED_OPEN_ELEMENT_VALUE;
         return;
      }
      if (!numberOperandStep(code, step, end, selected))
         return;
      step += size;
   }
}
} // namespace

U32 fusedBase(U32 opcode)
{
   return opcode >= FusedFirst && opcode < FusedEnd ? gBaseOf[opcode - FusedFirst] : opcode;
}

bool currentStringIsDead(const U32* code, U32 at, U32 begin, U32 end)
{
   // Every path from at, searched until each meets a new string; a place seen before is searched already.
   // Each place seen adds at most one pending place beyond the one it takes.
   U32 pending[LivenessBudget + 2];
   U32 seen[LivenessBudget];
   U32 pendingCount = 0, seenCount = 0;
   pending[pendingCount++] = at;
   while (pendingCount > 0)
   {
      const U32 place = pending[--pendingCount];
      bool known = false;
      for (U32 i = 0; i < seenCount; i++)
         known = known || seen[i] == place;
      if (known)
         continue;
      if (seenCount == LivenessBudget || place < begin || place >= end)
         return false;
      seen[seenCount++] = place;
      const U32 size = sizeAt(code, place, end);
      if (size == 0)
         return false;
      switch (stringUse(fusedBase(code[place])))
      {
      case StringUse::Replaces: break;
      case StringUse::Reads: return false;
      case StringUse::Ignores: pending[pendingCount++] = place + size; break;
      case StringUse::Jumps: pending[pendingCount++] = code[place + 1]; break;
      case StringUse::Branches:
         // At most one place per place seen is pending beside the one taken, so both fit.
         pending[pendingCount++] = place + size;
         pending[pendingCount++] = code[place + 1];
         break;
      }
   }
   return true;
}

void fuseInstructions(U32* code, U32 begin, U32 end, const U32* slotOf)
{
   U32 positions[MaxSequence];
   // The starts of the three instructions before at, the earliest first (end: none).
   U32 before[3] = {end, end, end};
   for (U32 at = begin; at < end;)
   {
      const U32 size = sizeAt(code, at, end);
      if (size == 0)
         return;
      if (code[at] == OP_PUSH_FRAME)
         linkNumberCall(code, at, end);
      else if (code[at] == OP_LOAD_IDENT)
         linkElementIndex(code, at, before[0], begin, end);
      // An instruction fused by linkNumberCall stays as it made it.
      for (const FusedRow& row : gRows)
      {
         U32 after;
         if (code[at] != fusedBase(code[at]) || linkedRow(row.opcode) ||
             !matches(code, at, end, row, positions, &after) || !elementRowApplies(code, row, positions, slotOf) ||
             (leavesTextUnwritten(row.opcode) && !currentStringIsDead(code, after, begin, end)))
            continue;
         code[at] = row.opcode;
         break;
      }
      before[0] = before[1];
      before[1] = before[2];
      before[2] = at;
      at += size;
   }
}
