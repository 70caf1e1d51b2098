// Running byte code: the interpreter.
//
// One activation of CodeBlock::execute runs a function body or the top-level
// code of a block on the shared value stacks and string stack (opcodes.h,
// stringStack.h). Calls nest on the native stack, but for calls between the
// functions of one block, which run in the caller's loop (WaitingCaller);
// each activation saves and restores the running code block and the object
// of a method call.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "console/codeBlock.h"
#include "console/compiler.h"
#include "console/consoleInternal.h"
#include "console/fusedCode.h"
#include "console/interpreter.h"
#include "console/opcodes.h"
#include "console/stringStack.h"
#include "core/stringTable.h"
#include "net/netStringTable.h"
#include "platform/platform.h"
#include "sim/simBase.h"

namespace
{
using Interpreter::ValueStackSize;

// The value stacks: index 0 stays unused, the first push writes entry 1.
// An execution starts only below the nominal size less the headroom; the
// slack behind holds what one body can keep pending (the stack check of
// codePaths.h bounds it), so the dispatch loop needs no checks.
constexpr U32 BodySlack = Interpreter::MaxBodyDepth;
S64 gIntStack[ValueStackSize + BodySlack];
F64 gFloatStack[ValueStackSize + BodySlack];
/// The top entries; pointers, as the dispatch loop keeps them.
S64* gIntTop = gIntStack;
F64* gFloatTop = gFloatStack;

/// An object block in progress (OP_CREATE_OBJECT to OP_END_OBJECT). Field
/// assignments reach the innermost one's object, whatever blocks ran inside
/// their values. The reference clears itself when the object is deleted
/// meanwhile (a re-declared data block, an onAdd that deletes its object).
struct ObjectUnderConstruction
{
   SimObjectPtr<SimObject> object;
   U32 failTarget = 0;
   bool owned = false; ///< created by this block and not added yet: deleted when the block is left
};
/// The blocks of every running execution, innermost last (gObjectTop of them).
ObjectUnderConstruction gObjects[ValueStackSize + BodySlack];
U32 gObjectTop = 0;

constexpr U32 FieldIndexSize = 256;
constexpr U32 TraceBufferSize = 1024;
constexpr U32 PreloadErrorSize = 256;

char gCurFieldIndex[FieldIndexSize] = "";
char gTraceBuffer[TraceBufferSize];
char gPreloadError[PreloadErrorSize];

U32 gExecutionDepth = 0;
U32 gCallDepth = 0;
/// Set by a refused call: every running execution unwinds until none runs.
bool gUnwinding = false;
/// The run budget (Interpreter::setRunBudget): whether one is set, and the
/// units left; once used up it stays so, and every execution is refused.
bool gRunBudgetOn = false;
U64 gRunBudgetLeft = 0;

/// Spends one unit of the run budget; true, with every execution unwinding,
/// when none is left (the console error is printed once).
bool runBudgetSpent()
{
   if (gRunBudgetLeft > 1)
   {
      gRunBudgetLeft--;
      return false;
   }
   if (gRunBudgetLeft == 1)
   {
      gRunBudgetLeft = 0;
      Con::errorf(ConsoleTypeScript, "Script run budget used up; script execution stopped.");
   }
   gUnwinding = true;
   return true;
}

// ---- resolved call entries in code words ----

/// Namespace entries never move or go away, so a call site can hold one as a
/// small number (index + 1) in its namespace operand.
struct EntryWords
{
   std::vector<Namespace::Entry*> entries;
   std::unordered_map<Namespace::Entry*, U32> words;
};

EntryWords& entryWords()
{
   static EntryWords table;
   return table;
}

/// The table's entries as a plain array, read on every call.
Namespace::Entry* const* gWordEntries = nullptr;
U32 gWordEntryCount = 0;

U32 entryToWord(Namespace::Entry* entry)
{
   EntryWords& table = entryWords();
   auto found = table.words.find(entry);
   if (found != table.words.end())
      return found->second;
   table.entries.push_back(entry);
   gWordEntries = table.entries.data();
   gWordEntryCount = U32(table.entries.size());
   const U32 word = gWordEntryCount;
   table.words.emplace(entry, word);
   return word;
}

inline Namespace::Entry* wordToEntry(U32 word)
{
   // Word 0 wraps to an index past every entry.
   const U32 index = word - 1;
   return index < gWordEntryCount ? gWordEntries[index] : nullptr;
}

// ---- conversions ----

/// Truncation toward zero; NaN gives 0 and values outside the 64-bit range
/// saturate, so no text or value makes the conversion undefined.
inline S64 floatToInt(F64 value)
{
   if (!(value == value))
      return 0;
   if (value >= 9223372036854775807.0)
      return INT64_MAX;
   if (value <= -9223372036854775808.0)
      return INT64_MIN;
   return S64(value);
}

/// The decimal parse of a text, zero-extended from 32 bits.
inline S64 textToInt(const char* text) { return S64(U32(S32(STR.parseLong(text)))); }

/// The float parse of a text, through the 32-bit float the parsers give.
inline F64 textToFloat(const char* text) { return F64(F32(STR.parseFloat(text))); }

/// Remainder with A's sign; 0 for a zero divisor and for the one quotient
/// that overflows.
inline S64 intMod(S64 a, S64 b)
{
   if (b == 0 || (b == -1 && a == INT64_MIN))
      return 0;
   return a % b;
}

// Binary operators on the tops the dispatch loop keeps in registers: the
// left operand is A (the top), the right one B below it; the result replaces B.
template <class Op>
inline void floatBinary(F64*& floats, Op op)
{
   floats[-1] = op(floats[0], floats[-1]);
   floats--;
}

template <class Op>
inline void intBinary(S64*& ints, Op op)
{
   ints[-1] = op(ints[0], ints[-1]);
   ints--;
}

/// Compiler::wordToIdent without the call: the interpreter turns words into
/// names on nearly every instruction.
inline StringTableEntry ident(U32 word)
{
   // Word 0 wraps to an index past every name.
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   const U32 index = word - 1;
   return index < table.count ? table.names[index] : nullptr;
}

const char* nameOrEmpty(const char* text) { return text ? text : ""; }

/// OP_LOAD_IDENT: the current string := the word's name ("" for none), its length known.
inline void loadIdentifier(U32 word)
{
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   const U32 index = word - 1;
   if (index < table.count)
      STR.setStringValue(table.names[index], table.lengths[index]);
   else
      STR.setStringValue("", 0);
}

// ---- trace lines ----

/// Appends text to the trace buffer, never past its last byte.
void traceAppend(U32& pos, const char* text)
{
   const U32 room = TraceBufferSize - 1 - pos;
   const U32 length = U32(dStrlen(text));
   const U32 n = length < room ? length : room;
   dMemcpy(gTraceBuffer + pos, text, n);
   pos += n;
   gTraceBuffer[pos] = 0;
}

/// "[package]" and "ns::function" or "function" at the start of the trace buffer.
U32 traceCallee(const char* verb, StringTableEntry packageName, Namespace* ns, const char* functionName)
{
   U32 pos = 0;
   gTraceBuffer[0] = 0;
   traceAppend(pos, verb);
   if (packageName)
   {
      traceAppend(pos, "[");
      traceAppend(pos, packageName);
      traceAppend(pos, "]");
   }
   if (ns && ns->name)
   {
      traceAppend(pos, ns->name);
      traceAppend(pos, "::");
   }
   traceAppend(pos, nameOrEmpty(functionName));
   return pos;
}

void traceEnter(StringTableEntry packageName, Namespace* ns, const char* functionName, U32 argc, const char** argv)
{
   U32 pos = traceCallee("Entering ", packageName, ns, functionName);
   traceAppend(pos, "(");
   for (U32 i = 1; i < argc; i++)
   {
      if (i > 1)
         traceAppend(pos, ", ");
      traceAppend(pos, nameOrEmpty(argv[i]));
   }
   traceAppend(pos, ")");
   Con::printf("%s", gTraceBuffer);
}

void traceLeave(StringTableEntry packageName, Namespace* ns, const char* functionName, const char* result)
{
   U32 pos = traceCallee("Leaving ", packageName, ns, functionName);
   traceAppend(pos, "() - return ");
   traceAppend(pos, result);
   Con::printf("%s", gTraceBuffer);
}

// ---- variables ----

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

/// OP_SET_VAR_CREATE: the variable, created when missing.
Dictionary::Entry* createVariable(StringTableEntry name, Dictionary* locals)
{
   if (isGlobalName(name))
      return gEvalState.globalVars.add(name);
   if (locals)
      return locals->add(name);
   Con::warnf(ConsoleTypeScript, "Accessing local variable in global scope... failed: %s", nameOrEmpty(name));
   return nullptr;
}

// ---- global array elements ----

/// Global array elements by number. An element's name is its array's name
/// and the index text joined ("$list" and "12" give "$list12"); this keeps
/// the entries of the last arrays used by index, so that a selection of such
/// a name finds its variable without interning the whole name and looking it
/// up in the global dictionary. A remembered entry is the variable of its
/// name for as long as no global variable has left the dictionary.
class ArrayElements
{
public:
   /// The global variable named by text (length bytes), when it is a
   /// remembered element; none otherwise.
   Dictionary::Entry* find(const char* text, U32 length)
   {
      forgetRemoved();
      // Any array whose name starts the text will do: the index text that
      // follows names one element, as no index has a leading zero.
      for (Array& array : mArrays)
      {
         U32 index;
         if (array.nameLength && length > array.nameLength && sameStart(array.name, text, array.nameLength) &&
             readIndex(text + array.nameLength, length - array.nameLength, index))
            return index < array.elements.size() ? array.elements[index] : nullptr;
      }
      return nullptr;
   }
   /// The remembered element index of the array named by the interned name
   /// base (baseLength bytes), or none.
   Dictionary::Entry* findElement(StringTableEntry base, U32 baseLength, U32 index)
   {
      forgetRemoved();
      // A loop names one array again and again: its interned name finds it without comparing texts.
      Array* array = base == mLastBase ? mLastArray : findArrayNamed(base, baseLength);
      return array && index < array->elements.size() ? array->elements[index] : nullptr;
   }
   /// Remembers entry as the variable named by text, when that is an element name.
   void remember(const char* text, U32 length, Dictionary::Entry* entry)
   {
      Key key;
      if (!entry || !split(text, length, key) || key.index >= MaxIndex)
         return;
      Array* array = findArray(text, key.baseLength);
      if (!array)
      {
         mNewest = (mNewest + 1) % ArrayCount;
         array = &mArrays[mNewest];
         mLastBase = nullptr;
         dMemcpy(array->name, text, key.baseLength);
         array->nameLength = key.baseLength;
         array->elements.clear();
      }
      if (key.index >= array->elements.size())
      {
         // Grown for arrays filled more or less in order; far-off indexes stay by name.
         if (key.index > array->elements.size() * 2 + MinGrowth)
            return;
         array->elements.resize(key.index + 1, nullptr);
      }
      array->elements[key.index] = entry;
   }

private:
   static constexpr U32 ArrayCount = 2;
   static constexpr U32 MaxNameLength = 32;
   /// Indexes beyond are looked up by name: the table stays a small part of
   /// the memory its variables take.
   static constexpr U32 MaxIndex = 1u << 24;
   static constexpr U32 MinGrowth = 1024;

   struct Array
   {
      char name[MaxNameLength];
      U32 nameLength = 0; ///< 0 = unused
      std::vector<Dictionary::Entry*> elements;
   };
   struct Key
   {
      U32 baseLength;
      U32 index;
   };

public:
   /// A plain decimal index: 1 to 9 digits, no sign, no leading zero.
   static bool readIndex(const char* digits, U32 count, U32& index)
   {
      if (count == 0 || count > 9 || (count > 1 && digits[0] == '0'))
         return false;
      index = 0;
      for (U32 i = 0; i < count; i++)
      {
         const U32 digit = U32(U8(digits[i]) - U8('0'));
         if (digit > 9)
            return false;
         index = index * 10 + digit;
      }
      return true;
   }

private:
   /// Whether the first count bytes of a and b are equal (both have that many), a word at a time.
   static bool sameStart(const char* a, const char* b, U32 count)
   {
      if (count < 8)
         return std::memcmp(a, b, count) == 0;
      U64 x, y;
      for (U32 at = 0; at + 8 < count; at += 8)
      {
         std::memcpy(&x, a + at, 8);
         std::memcpy(&y, b + at, 8);
         if (x != y)
            return false;
      }
      // The last word ends at count, overlapping the one before when count is not a multiple of 8.
      std::memcpy(&x, a + count - 8, 8);
      std::memcpy(&y, b + count - 8, 8);
      return x == y;
   }
   /// A global name ending in a plain decimal index after a base of at most
   /// MaxNameLength bytes.
   static bool split(const char* text, U32 length, Key& key)
   {
      U32 digitsAt = length;
      while (digitsAt > 0 && text[digitsAt - 1] >= '0' && text[digitsAt - 1] <= '9')
         digitsAt--;
      if (digitsAt == 0 || digitsAt > MaxNameLength || text[0] != '$' ||
          !readIndex(text + digitsAt, length - digitsAt, key.index) || digitsAt == length)
         return false;
      key.baseLength = digitsAt;
      return true;
   }
   /// Anything removed from the globals may have been a remembered element.
   void forgetRemoved()
   {
      const U32 removals = gEvalState.globalVars.removals;
      if (removals == mRemovals)
         return;
      mRemovals = removals;
      for (Array& array : mArrays)
         array.elements.clear();
   }
   /// findElement's search by text; the array found is remembered by base.
   Array* findArrayNamed(StringTableEntry base, U32 baseLength)
   {
      for (Array& array : mArrays)
         if (array.nameLength == baseLength && sameStart(array.name, base, baseLength))
         {
            mLastBase = base;
            mLastArray = &array;
            return &array;
         }
      return nullptr;
   }
   Array* findArray(const char* text, U32 baseLength)
   {
      forgetRemoved();
      for (Array& array : mArrays)
         if (array.nameLength == baseLength && std::memcmp(array.name, text, baseLength) == 0)
            return &array;
      return nullptr;
   }

   Array mArrays[ArrayCount];
   U32 mNewest = 0;
   /// The interned name findElement found last and its array (which holds that name while mLastBase is set).
   StringTableEntry mLastBase = nullptr;
   Array* mLastArray = nullptr;
   U32 mRemovals = 0;
} gArrayElements;

/// The variable named by text (length bytes), by its interned name; remembered when it is an element.
template <bool Create>
Dictionary::Entry* selectByName(const char* text, U32 length, Dictionary* locals)
{
   StringTableEntry name = StringTable::insert(text, false);
   Dictionary::Entry* entry = Create ? createVariable(name, locals) : findVariable(name, locals);
   gArrayElements.remember(text, length, entry);
   return entry;
}

/// OP_SET_VAR_ARRAY and OP_SET_VAR_ARRAY_CREATE: the variable the current
/// string names (interned without regard to case), global elements through
/// the remembered ones.
template <bool Create>
Dictionary::Entry* selectNamedVariable(Dictionary* locals)
{
   const char* text = STR.getStringValue();
   // The current string's length is never more than its text's, so a
   // terminator there means it is exact.
   const U32 length = text[STR.len] == 0 ? STR.len : U32(dStrlen(text));
   if (Dictionary::Entry* known = gArrayElements.find(text, length))
      return known;
   return selectByName<Create>(text, length, locals);
}

// ---- global array elements by a local index ----
//
// "$list[%i]" compiles to OP_LOAD_IDENT "$list", OP_STR_ADVANCE, OP_SET_VAR %i,
// OP_LOAD_VAR_STR, OP_STR_REWIND and OP_SET_VAR_ARRAY(_CREATE), which a
// function body runs as one fused instruction (fusedCode.h): when %i is a
// local slot already learnt, the element comes from the remembered ones by
// the index variable's value, and the joined name is written as the current
// string only where something may read it.

/// Whether the text the variable loads as (OP_LOAD_VAR_STR) is a plain
/// decimal index, and which; read from its number without formatting it.
INTERP_INLINE bool readVariableIndex(Dictionary::Entry* variable, U32& index)
{
   // "%d" of an int (its text when shown); a float below 10^6 with no fraction prints as its digits too.
   switch (variable->kind)
   {
   case Dictionary::KindText: return ArrayElements::readIndex(variable->text, variable->textLength, index);
   case Dictionary::KindInt:
   case Dictionary::KindDecimal:
      index = U32(variable->intCache);
      return variable->intCache >= 0;
   case Dictionary::KindFloat:
   {
      const F32 value = variable->floatCache;
      if (!(value >= 0.0f && value < 1e6f) || std::signbit(value) || value != F32(S32(value)))
         return false;
      index = U32(S32(value));
      return true;
   }
   default: return false;
   }
}

/// The current string := the array's name (word) and the index variable's text joined.
void writeElementName(U32 word, Dictionary::Entry* variable, U32 index)
{
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   const U32 nameLength = table.lengths[word - 1];
   STR.setStringValue(table.names[word - 1], nameLength);
   const bool ownText = variable->hasOwnText();
   const U32 at = STR.start + nameLength;
   const U32 room = (ownText ? variable->textLength + 1 : 0) + NumberText::BufferSize;
   STR.ensureSize(at + room, at + room + 2048);
   char* const out = STR.buffer + at;
   U32 indexLength;
   if (ownText)
   {
      indexLength = variable->textLength;
      dMemcpy(out, variable->text, indexLength + 1);
   }
   else
      indexLength = NumberText::formatInt(out, S32(index));
   STR.len = nameLength + indexLength;
}

/// An element selection that the remembered elements cannot answer: by its joined name.
Dictionary::Entry* selectUnknownElement(U32 word, U32 opcode, Dictionary::Entry* variable, U32 index,
                                        Dictionary* locals)
{
   writeElementName(word, variable, index);
   const bool create = opcode == OP_SET_VAR_ARRAY_CREATE;
   return create ? selectByName<true>(STR.getStringValue(), STR.len, locals)
                 : selectByName<false>(STR.getStringValue(), STR.len, locals);
}

/// The element selection at pc (OP_LOAD_IDENT's operand; opcode the
/// selection's) with the index variable already known; none when it does not
/// apply (the instructions then run one by one). The joined name is written
/// as the current string when the element is remembered only with writeName
/// (something may read it).
inline Dictionary::Entry* selectElement(const U32* pc, U32 opcode, Dictionary::Entry* variable, Dictionary* locals,
                                        bool writeName, bool* done)
{
   *done = false;
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   const U32 word = pc[0];
   U32 index;
   if (word - 1 >= table.count || !isGlobalName(table.names[word - 1]) || !readVariableIndex(variable, index) ||
       STR.startStackSize >= ScriptStringStack::MaxStackDepth)
      return nullptr;
   *done = true;
   Dictionary::Entry* known = gArrayElements.findElement(table.names[word - 1], table.lengths[word - 1], index);
   if (!known)
      return selectUnknownElement(word, opcode, variable, index, locals);
   if (writeName)
      writeElementName(word, variable, index);
   return known;
}

// ---- local slots ----

/// Slots one function numbers at most; further names are looked up each time.
constexpr U32 MaxSlotsPerFunction = 64;
/// The slots of every running function activation, innermost last.
constexpr U32 SlotStackSize = Interpreter::MaxCallDepth * MaxSlotsPerFunction;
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
      if (!block)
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
   if (!locals->slotsOutside)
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

/// Numbers the locals of the function declared at ip (its name operand), once.
const CodeBlock::FunctionLocals& numberLocals(CodeBlock* block, U32 ip)
{
   if (block->localSlots.empty())
      block->localSlots.assign(block->codeSize, 0);
   if (const U32 known = block->localSlots[ip])
      return block->functionLocals[known - 1];

   const U32* code = block->code;
   std::vector<StringTableEntry> names;
   auto slotOf = [&](StringTableEntry name) -> S32 {
      if (!name || name[0] == '$')
         return -1;
      for (U32 i = 0; i < names.size(); i++)
         if (names[i] == name)
            return S32(i);
      if (names.size() >= MaxSlotsPerFunction)
         return -1;
      names.push_back(name);
      return S32(names.size() - 1);
   };
   CodeBlock::FunctionLocals locals;
   locals.functionName = ident(code[ip]);
   const U32 declared = code[ip + 5];
   locals.argumentCount = declared;
   locals.argumentsInOwnSlots = true;
   for (U32 i = 0; i < declared; i++)
   {
      locals.argumentNames.push_back(ident(code[ip + 6 + i]));
      locals.argumentSlots.push_back(slotOf(locals.argumentNames.back()));
      locals.argumentsInOwnSlots = locals.argumentsInOwnSlots && locals.argumentSlots.back() == S32(i);
   }
   // A body holds no declarations, so every instruction's size follows from its operand letters.
   const U32 end = code[ip + 4];
   for (U32 at = ip + 6 + declared; at < end;)
   {
      const U32 opcode = opcodeAt(block, at);
      if ((opcode == OP_SET_VAR || opcode == OP_SET_VAR_CREATE) && at + 1 < end)
         block->localSlots[at + 1] = U32(slotOf(ident(code[at + 1])) + 1);
      at += 1 + U32(dStrlen(getOpcodeOperands(opcode)));
   }
   locals.firstArgumentInSlot = declared > 0 && locals.argumentSlots[0] == 0;
   locals.slotCount = U32(names.size());
   fuseInstructions(block->code, ip + 6 + declared, end, block->localSlots.data());
   block->functionLocals.push_back(std::move(locals));
   block->localSlots[ip] = U32(block->functionLocals.size());
   return block->functionLocals.back();
}

// ---- tagged strings ----

/// Tagged literals whose id does not fit the room the compiler reserved for
/// them (more than 6 digits in a short text): their text keeps its place in
/// the string table and the tagged form is kept here, by text.
std::unordered_map<std::string, std::string>& oversizedTags()
{
   static std::unordered_map<std::string, std::string> tags;
   return tags;
}

/// OP_TAG_TO_STR: turns the literal at text into its tagged form once. True
/// when text now holds that form; false when the form is in *tagged.
bool tagLiteral(char* text, const char** tagged)
{
   if (text[0] == 1)
      return true;
   std::unordered_map<std::string, std::string>& oversized = oversizedTags();
   if (!oversized.empty())
   {
      auto found = oversized.find(text);
      if (found != oversized.end())
      {
         *tagged = found->second.c_str();
         return false;
      }
   }
   NetStringTable::create();
   const U32 id = NetStringTable::get()->addString(text);
   if (Interpreter::tagInPlace(text, id))
      return true;
   char form[16];
   dSprintf(form, sizeof(form), "\x01%u", id);
   *tagged = oversized.emplace(text, form).first->second.c_str();
   return false;
}

// ---- objects by name ----

/// The object a short text named when last looked up. Method calls and field
/// accesses name one object again and again; the answer stands while no
/// object enters or leaves the simulation's dictionaries. When the text is
/// "%d" of a number known beside it, the number is kept too (NoNumber
/// otherwise: no 32-bit integer, so no variable's number ever matches it).
struct RecentObject
{
   static constexpr S64 NoNumber = S64(1) << 40;
   ShortText text;
   S64 number = NoNumber;
   SimObject* object = nullptr;
   U32 generation = 0;
} gRecentObject;

SimObject* findAndRememberObject(const char* text, S64 number = RecentObject::NoNumber);

/// Sim::findObject(text), from the recent object when text is its text.
inline SimObject* findObjectNamed(const char* text)
{
   const RecentObject& recent = gRecentObject;
   // Names and ids come from the string stack: they compare as two words there.
   if (text && recent.generation == Sim::getLookupGeneration() &&
       (STR.holds(text, ShortText::MaxSize) ? recent.text.matchesWords(text) : recent.text.matchesBytes(text)))
      return recent.object;
   return text ? findAndRememberObject(text) : nullptr;
}

/// The lookup findObjectNamed could not answer; remembered when the text is
/// short, with number when the text is "%d" of it.
SimObject* findAndRememberObject(const char* text, S64 number)
{
   RecentObject& recent = gRecentObject;
   SimObject* object = Sim::findObject(text);
   // Paths go through groups, whose members come and go unseen by the generation.
   const U32 size = U32(dStrlen(text)) + 1;
   if (size <= ShortText::MaxSize && !dStrchr(text, '/'))
   {
      char padded[ShortText::MaxSize] = {};
      dMemcpy(padded, text, size);
      recent.text.setFromWords(padded, size);
      recent.number = number;
      recent.object = object;
      recent.generation = Sim::getLookupGeneration();
   }
   return object;
}

/// The recent object, when whole is its number (never so for a negative one).
inline bool recentObjectNumbered(S64 whole, SimObject** object)
{
   const RecentObject& recent = gRecentObject;
   if (recent.number != whole || recent.generation != Sim::getLookupGeneration())
      return false;
   *object = recent.object;
   return true;
}

/// Sim::findObject(text) for a text that is "%d" of whole (not negative),
/// from the recent object when whole is its number.
inline SimObject* findObjectNumbered(S32 whole, const char* text)
{
   SimObject* object;
   return recentObjectNumbered(whole, &object) ? object : findAndRememberObject(text, whole);
}

/// Sim::findObject(text) for a text whose parses may be known beside it.
inline SimObject* findObjectKnown(const char* text, const KnownNumber& number)
{
   return number.decimal() && number.asInt >= 0 ? findObjectNumbered(number.asInt, text) : findObjectNamed(text);
}

/// The object that loading the variable's text and naming it as the current
/// object would find, when the recent object gives it without the text: an
/// unbound integer variable's text is "%d" of its number.
inline bool rememberedObjectOf(const Dictionary::Entry* var, SimObject** object)
{
   // A remembered number is never negative, so a negative integer's text never matches.
   return var && var->holdsInteger() && recentObjectNumbered(var->intCache, object);
}

/// The object a method call's first argument names (the frame
/// closeArgumentFrame has just closed): its text is written only when the
/// recent object does not answer by the argument's number.
inline SimObject* findMethodObject()
{
   const KnownNumber& number = STR.argumentNumbers()[0];
   SimObject* object;
   if (number.decimal() && recentObjectNumbered(number.asInt, &object))
      return object;
   STR.writeArgumentText(0);
   return findObjectKnown(STR.argumentText(0), number);
}

// ---- fields ----

/// The dynamic field a field access without index reached last. Method
/// bodies read and write one field of one object again and again; the entry
/// stands while no field entry anywhere goes (an object's deletion takes its
/// entries along), the object's dynamic fields stay modifiable and its
/// class's field list is the one it was.
struct RecentField
{
   SimObject* object = nullptr;
   StringTableEntry name = nullptr;
   SimFieldDictionaryEntry* entry = nullptr;
   U32 removals = 0;
   /// The class's field list (an empty one without class) and its extent when remembered.
   const AbstractClassRep::FieldList* fieldList = nullptr;
   const AbstractClassRep::Field* fieldsBegin = nullptr;
   const AbstractClassRep::Field* fieldsEnd = nullptr;
   /// The number the recent object had when the field was remembered, if
   /// that object was this one (RecentObject::NoNumber otherwise), and the
   /// lookup generation then: while it stays, that id still names the object,
   /// so a variable holding it reaches the field without the recent object.
   S64 objectNumber = RecentObject::NoNumber;
   U32 objectGeneration = 0;
   /// The object's dynamic-field hook does nothing (SimObject::keepsBaseDynamicHook), so stores skip it.
   bool baseHook = false;
} gRecentField;

/// The field list of a field lookup without class.
const AbstractClassRep::FieldList gNoFields;

/// The lookup dynamicFieldEntry could not answer; remembered when there is an entry.
SimFieldDictionaryEntry* findAndRememberField(SimObject* object, StringTableEntry name)
{
   SimFieldDictionaryEntry* entry = object->findDynamicEntry(name);
   if (!entry)
      return nullptr;
   RecentField& recent = gRecentField;
   recent.object = object;
   recent.name = name;
   recent.entry = entry;
   recent.removals = SimFieldDictionary::getRemovals();
   const AbstractClassRep* rep = object->getClassRep();
   recent.fieldList = rep ? &rep->getFieldList() : &gNoFields;
   recent.fieldsBegin = std::to_address(recent.fieldList->begin());
   recent.fieldsEnd = std::to_address(recent.fieldList->end());
   const RecentObject& found = gRecentObject;
   recent.objectGeneration = Sim::getLookupGeneration();
   recent.objectNumber = found.object == object && found.generation == recent.objectGeneration
                            ? found.number
                            : RecentObject::NoNumber;
   recent.baseHook = object->keepsBaseDynamicHook();
   return entry;
}

/// Whether the recent field, of the recent field's object, is still the dynamic field of its name.
INTERP_INLINE bool recentFieldStands(const RecentField& recent)
{
   return recent.removals == SimFieldDictionary::getRemovals() && recent.object->isModDynamicFields() &&
          std::to_address(recent.fieldList->begin()) == recent.fieldsBegin &&
          std::to_address(recent.fieldList->end()) == recent.fieldsEnd;
}

/// SimObject::findDynamicEntry(name), from the recent field when it is that field.
inline SimFieldDictionaryEntry* dynamicFieldEntry(SimObject* object, StringTableEntry name)
{
   const RecentField& recent = gRecentField;
   if (object == recent.object && name == recent.name && recentFieldStands(recent))
      return recent.entry;
   return findAndRememberField(object, name);
}

/// The recent field, when it is the field name of the object that loading
/// the variable's text and naming it as the current object would find (an
/// unbound integer variable's text is "%d" of its number): that object and
/// its entry in one check, without the recent object.
INTERP_INLINE bool rememberedFieldOf(const Dictionary::Entry* var, StringTableEntry name, SimObject** object,
                                     SimFieldDictionaryEntry** entry)
{
   const RecentField& recent = gRecentField;
   // A remembered number is never negative, so a negative integer's never matches.
   if (!var || !var->holdsInteger() || var->intCache != recent.objectNumber ||
       recent.objectGeneration != Sim::getLookupGeneration() || name != recent.name || !recentFieldStands(recent))
      return false;
   *object = recent.object;
   *entry = recent.entry;
   return true;
}

/// The entry of field of object when that is a dynamic field reached without
/// index; none otherwise (the field then goes by name). Runs no native code.
inline SimFieldDictionaryEntry* dynamicField(SimObject* object, StringTableEntry field)
{
   if (!object || gCurFieldIndex[0])
      return nullptr;
   return dynamicFieldEntry(object, field);
}

/// Parses the entry's value and keeps the parses beside it.
void learnFieldNumber(SimFieldDictionaryEntry* entry)
{
   F64 asFloat;
   S64 asLong;
   STR.parseNumber(entry->getValue(), &asFloat, &asLong);
   entry->numberFloat = F32(asFloat);
   entry->numberInt = S32(asLong);
   entry->numberKnown = true;
}

/// The entry's value parsed as OP_LOAD_FIELD_INT / OP_LOAD_FIELD_FLOAT parse a
/// field's text, from its parses kept beside it.
inline S64 fieldInt(SimFieldDictionaryEntry* entry)
{
   if (!entry->numberKnown)
      learnFieldNumber(entry);
   return S64(U32(entry->numberInt));
}
inline F64 fieldFloat(SimFieldDictionaryEntry* entry)
{
   if (!entry->numberKnown)
      learnFieldNumber(entry);
   return F64(entry->numberFloat);
}

/// Whether a store into the recent field (of its object) runs the object's
/// dynamic-field hook. Every store below goes to an entry that
/// dynamicFieldEntry or rememberedFieldOf gave, which is the recent field.
inline bool recentFieldHooked() { return !gRecentField.baseHook; }

/// Stores value (the current string, not empty) in the recent field's
/// entry of object, with its parses when known.
void storeInEntry(SimObject* object, SimFieldDictionaryEntry* entry, const char* value, const KnownNumber& number)
{
   // The current string's length is never more than its text's, so a
   // terminator there means it is exact.
   const U32 length = value[STR.len] == 0 ? STR.len : U32(dStrlen(value));
   if (!number.known() || number.length != length)
      return object->setDynamicEntry(entry, value, length, false, 0.0f, 0, recentFieldHooked());
   const F32 asFloat = number.decimal() ? F32(number.asInt) : number.asFloat;
   object->setDynamicEntry(entry, value, length, true, asFloat, number.asInt, recentFieldHooked());
}

/// Stores the current string in the current field of object (not none),
/// with its parses when known; may run native setters. known: the field's
/// entry when already found (a dynamic field reached without index, and the
/// current string not empty), or none.
void storeField(SimObject* object, StringTableEntry field, const KnownNumber& number,
                SimFieldDictionaryEntry* known = nullptr)
{
   const char* value = STR.getStringValue();
   if (known)
      return storeInEntry(object, known, value, number);
   if (gCurFieldIndex[0])
      return object->setDataField(field, gCurFieldIndex, value);
   // An empty text removes a dynamic field: that goes by name.
   if (value[0])
      if (SimFieldDictionaryEntry* entry = dynamicFieldEntry(object, field))
         return storeInEntry(object, entry, value, number);
   object->setDataField(field, nullptr, value);
}

/// storeField of "%d" of value without the current string, for a dynamic
/// field reached without index (known: its entry when already found);
/// false (nothing done) for any other field.
INTERP_INLINE bool storeFieldDecimal(SimObject* object, StringTableEntry field, S32 value,
                                     SimFieldDictionaryEntry* known)
{
   SimFieldDictionaryEntry* entry = known ? known : gCurFieldIndex[0] ? nullptr : dynamicFieldEntry(object, field);
   if (!entry)
      return false;
   object->setDynamicEntryDecimal(entry, value, recentFieldHooked());
   return true;
}

// ---- numbers beside texts across script calls ----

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
};
OpenNumberCall gNumberCallOpen = OpenNumberCall::None;
S32 gNumberCallObject = 0;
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
   case Dictionary::KindFloat:
      if (!ScriptStringStack::isSmallWhole(F64(var->floatCache), &whole))
         return false;
      *asFloat = F32(whole);
      *asInt = whole;
      return true;
   default: return false;
   }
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
   F32 asFloat;
   S32 asInt;
   bool decimal;
   U32 index;
   // Two strings are pushed on the way; without room the instructions report it.
   if (!value || !indexVariable || STR.startStackSize + 2 > ScriptStringStack::MaxStackDepth ||
       !knownParses(value, &asFloat, &asInt, &decimal) || word - 1 >= table.count ||
       !isGlobalName(table.names[word - 1]) || !readVariableIndex(indexVariable, index))
      return nullptr;
   Dictionary::Entry* element = gArrayElements.findElement(table.names[word - 1], table.lengths[word - 1], index);
   // An element stored from itself takes its own text: that goes by the copy the instructions make.
   if (!element || element == value)
      return nullptr;
   if (decimal)
      element->setDecimal(asInt);
   else
      element->setParsedText(value->text, value->textLength, asFloat, asInt);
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

// ---- calls run in their caller's loop ----

/// A script call into the code block that makes it, from a function body,
/// runs in the caller's dispatch loop rather than in an execution of its
/// own: what the caller's activation keeps beside its call frame waits here
/// until the callee returns (the slots, the namespace and the string and
/// float tables follow from the frame and the block), with the callee's
/// names. Every step of an execution's entry and exit is taken as ever
/// (depths, frame, slots, $Con::File, the result's parses), so nothing
/// differs but the native stack. Calls with trace on, and calls into other
/// blocks, nest executions.
struct WaitingCaller
{
   U32* pc;
   /// The callee's called name and package (execute's functionName and packageName).
   const char* calleeName;
   StringTableEntry calleePackage;
   SimObject* object;
   StringTableEntry field;
   SimObject* thisObject;
   U32 objectBase;
   bool wantsNumber;
};
/// The callers waiting in every running execution, innermost last (below
/// gWaitingTop); an execution owns those above the top it started with.
WaitingCaller gWaitingCallers[Interpreter::MaxCallDepth];
WaitingCaller* gWaitingTop = gWaitingCallers;

/// The called name of the function running in the execution that was called
/// as executed and whose callers wait above base.
const char* runningFunctionName(const char* executed, const WaitingCaller* base)
{
   return gWaitingTop > base ? gWaitingTop[-1].calleeName : executed;
}

// ---- native calls ----

/// Whether the instruction after a call (at next) converts its result to a
/// number straight away or drops it unread (see gCallWantsNumber).
INTERP_INLINE bool resultTakenAsNumber(const U32* next)
{
   return *next == OP_STR_TO_FLOAT || *next == OP_STR_TO_INT || *next == FUSED_DROP_UNREAD_STRING;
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

// ---- objects ----

/// Adds a registered object to the group its declaration asks for.
void placeObject(SimObject* object, bool placeAtRoot, S64 groupId)
{
   SimGroup* root = Sim::getRootGroup();
   if (!placeAtRoot)
   {
      SimObject* holder = Sim::findObject(U32(groupId));
      if (SimGroup* group = dynamic_cast<SimGroup*>(holder))
         group->addObject(object);
      else if (SimSet* set = dynamic_cast<SimSet*>(holder))
      {
         root->addObject(object);
         set->addObject(object);
      }
      else
         root->addObject(object);
      return;
   }
   if (object->getGroup())
      return;
   SimGroup* instantGroup = nullptr;
   Sim::findObject(Con::getVariable("instantGroup"), instantGroup);
   (instantGroup ? instantGroup : root)->addObject(object);
}

/// Registers, preloads and groups the object being built; false (object
/// gone, messages printed) on failure. Its own onAdd may delete it: the
/// reference then clears itself and the object counts as failed, silently.
bool addNewObject(CodeBlock* block, U32 ip, SimObjectPtr<SimObject>& object, bool placeAtRoot, S64 groupId)
{
   if (!object->isProperlyAdded())
   {
      // A failed registration unregisters the object (clearing the reference) but leaves it alive.
      SimObject* unregistered = object;
      if (!unregistered->registerObject())
      {
         Con::warnf("%s: Register object failed for object %s of class %s.", block->getFileLine(ip),
                    nameOrEmpty(unregistered->getName()), unregistered->getClassName());
         delete unregistered;
         return false;
      }
      if (!object)
         return false;
   }
   if (SimDataBlock* dataBlock = dynamic_cast<SimDataBlock*>(object.getObject()))
      if (!dataBlock->preload(true, gPreloadError, sizeof(gPreloadError)))
      {
         gPreloadError[sizeof(gPreloadError) - 1] = 0;
         Con::errorf("%s: preload failed for %s: %s.", block->getFileLine(ip), nameOrEmpty(object->getName()),
                     gPreloadError);
         object->deleteObject();
         return false;
      }
   if (!object)
      return false;
   placeObject(object, placeAtRoot, groupId);
   return object != nullptr;
}

/// Builds the object of an OP_CREATE_OBJECT from argv (class, name, extra
/// arguments); none (messages printed) on failure. *created tells a new
/// object from an existing data block being declared again.
SimObject* createObject(CodeBlock* block, U32 ip, StringTableEntry parentName, bool isDataBlock, S32 argc,
                        const char** argv, bool* created)
{
   *created = false;
   const char* className = argc > 1 ? argv[1] : "";
   const char* objectName = argc > 2 ? argv[2] : "";
   if (isDataBlock && objectName[0])
   {
      StringTableEntry interned = StringTable::lookup(objectName);
      SimObject* existing = interned ? Sim::getDataBlockGroup()->findMember(interned) : nullptr;
      if (existing)
      {
         if (dStrcasecmp(existing->getClassName(), className) == 0)
            return existing;
         Con::errorf("Cannot re-declare data block %s with a different class.", objectName);
         return nullptr;
      }
   }

   ConsoleObject* instance = AbstractClassRep::create(className);
   if (!instance)
   {
      Con::errorf("%s: Unable to instantiate non-conobject class %s.", block->getFileLine(ip), className);
      return nullptr;
   }
   if (isDataBlock)
   {
      SimDataBlock* dataBlock = dynamic_cast<SimDataBlock*>(instance);
      if (!dataBlock)
      {
         Con::errorf("%s: Unable to instantiate non-datablock class %s.", block->getFileLine(ip), className);
         delete instance;
         return nullptr;
      }
      dataBlock->assignId();
   }
   SimObject* object = dynamic_cast<SimObject*>(instance);
   if (!object)
   {
      Con::errorf("%s: Unable to instantiate non-SimObject class %s.", block->getFileLine(ip), className);
      delete instance;
      return nullptr;
   }
   if (parentName && parentName[0])
   {
      if (SimObject* parent = Sim::findObject(parentName))
         object->assignFieldsFrom(parent);
      else
         Con::errorf("%s: Unable to find parent object %s for %s.", block->getFileLine(ip), parentName, className);
   }
   if (objectName[0])
      object->assignName(objectName);
   if (!object->processArguments(argc > 3 ? argc - 3 : 0, argv + 3))
   {
      delete object;
      return nullptr;
   }
   if (!isDataBlock)
   {
      object->setModStaticFields(true);
      object->setModDynamicFields(true);
   }
   *created = true;
   return object;
}

/// Ends the object blocks above base: an object created and never added is deleted.
void leaveObjectBlocks(U32 base)
{
   while (gObjectTop > base)
   {
      ObjectUnderConstruction& entry = gObjects[--gObjectTop];
      SimObject* orphan = entry.owned ? entry.object.getObject() : nullptr;
      entry.object = nullptr;
      entry.owned = false;
      delete orphan;
   }
}

// ---- stack overflow ----

/// Whether a new call still has room on every stack and the native stack.
bool haveRoomForCall()
{
   using namespace Interpreter;
   const U32 limit = ValueStackSize - CallHeadroom;
   return gCallDepth < MaxCallDepth && gExecutionDepth < MaxExecutionDepth && gIntTop < gIntStack + limit &&
          gFloatTop < gFloatStack + limit &&
          gObjectTop < limit && STR.startStackSize < ScriptStringStack::MaxStackDepth - CallHeadroom &&
          STR.numFrames < ScriptStringStack::MaxStackDepth - CallHeadroom;
}

/// The stack positions an execution starts at; a refused call or an unwind
/// puts them back so the caller's stacks stay as they were. An execution
/// that a script call started keeps none: its caller unwinds straight after
/// it and puts back its own, which lie at or below.
struct StackMark
{
   // Set only when taken: restore reads them only then.
   S64* intTop;
   F64* floatTop;
   U32 strStart, strEntries, strFrames;
   bool taken;

   explicit StackMark(bool take) : taken(take)
   {
      if (!take)
         return;
      intTop = gIntTop;
      floatTop = gFloatTop;
      strStart = STR.start;
      strEntries = STR.startStackSize;
      strFrames = STR.numFrames;
   }

   /// The positions back (when kept) and an empty current string.
   void restore() const
   {
      if (taken)
      {
         gIntTop = intTop;
         gFloatTop = floatTop;
         STR.start = strStart;
         STR.startStackSize = strEntries;
         STR.numFrames = strFrames;
      }
      STR.setStringValue("");
   }
};

/// Tracks the nesting of executions; clears the unwinding state when the
/// outermost one ends.
struct ExecutionScope
{
   bool isCall;
   ExecutionScope(bool call) : isCall(call)
   {
      gExecutionDepth++;
      if (isCall)
         gCallDepth++;
   }
   ~ExecutionScope()
   {
      if (isCall)
         gCallDepth--;
      if (--gExecutionDepth == 0)
         gUnwinding = false;
   }
};
/// Empties the first count slots; most functions have a handful, so a few
/// stores beat a call of memset.
INTERP_INLINE void clearSlots(Dictionary::Entry** slots, U32 count)
{
   switch (count)
   {
   case 8: slots[7] = nullptr; [[fallthrough]];
   case 7: slots[6] = nullptr; [[fallthrough]];
   case 6: slots[5] = nullptr; [[fallthrough]];
   case 5: slots[4] = nullptr; [[fallthrough]];
   case 4: slots[3] = nullptr; [[fallthrough]];
   case 3: slots[2] = nullptr; [[fallthrough]];
   case 2: slots[1] = nullptr; [[fallthrough]];
   case 1: slots[0] = nullptr; [[fallthrough]];
   case 0: break;
   default: dMemset(slots, 0, count * sizeof(*slots)); break;
   }
}

/// An execution refused for lack of stack room or run budget: reported once,
/// every running execution unwinds, and the result is "".
const char* refuseExecution(CodeBlock* block, const char* functionName, const StackMark& mark)
{
   if (!gUnwinding)
      Con::errorf(ConsoleTypeScript, "Script stack overflow: %s called %u levels deep; script execution stopped.",
                  nameOrEmpty(functionName),
                  gExecutionDepth >= Interpreter::MaxExecutionDepth ? gExecutionDepth : gCallDepth);
   // With no execution left to unwind there is nothing to stop.
   gUnwinding = gExecutionDepth > 0;
   gResultNumber.kind = KnownNumber::Unknown;
   mark.restore();
   // A block nothing holds (fresh from eval or exec) goes as it would have after running.
   block->incRefCount();
   block->decRefCount();
   return STR.getStringValue();
}

// ---- function activations ----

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

/// The same for a method number call on the object numbered id: the object
/// the recent object gives for the number (findMethodObject's quick way) and
/// the method its namespace finds now (findCallee's), a numberedCallee with
/// the object's and the number's arguments in the first two slots.
INTERP_INLINE const CodeBlock::FunctionLocals* methodNumberCallee(const U32* call, const CodeBlock* block, S32 id,
                                                                  SimObject** object, Namespace::Entry** calleeEntry)
{
   if (call[0] != OP_CALL || !recentObjectNumbered(id, object) || !*object || !(*object)->getNamespace())
      return nullptr;
   Namespace::Entry* const entry = (*object)->getNamespace()->lookup(ident(call[1]));
   const CodeBlock::FunctionLocals* const declaredLocals = numberedCallee(entry, block);
   if (!declaredLocals || !declaredLocals->argumentsInOwnSlots || declaredLocals->argumentCount < 2)
      return nullptr;
   *calleeEntry = entry;
   return declaredLocals;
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
         else
            variable->setParsedText(text, number.length, number.asFloat, number.asInt);
      }
      else
         variable->setText(text);
   }
   return ip + 6 + declared;
}

/// Ends an activation: its object blocks, its slots and its call frame go.
INTERP_INLINE void endActivation(U32 objectBase, U32 slotCount, bool popFrame)
{
   if (gObjectTop > objectBase)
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
   // ends, so a nested run of the same block (a recursion) needs no
   // reference of its own.
   CodeBlock* const savedBlock = smCurrentCodeBlock;
   const bool holdsItself = savedBlock != this;
   if (holdsItself)
      incRefCount();
   STR.functionOffset = 0;

   const char* curStrings;
   const F64* curFloats;
   bool popFrame = false;
   // The activation's local slots (function bodies only) and the slot numbers beside the code.
   Dictionary::Entry** slots = gSlotStack + gSlotTop;
   U32 slotCount = 0;
   Dictionary* locals = nullptr;
   if (argv)
   {
      const bool tracing = gEvalState.traceOn;
      if (tracing)
      {
         const U32 declared = code[ip + 5];
         traceEnter(packageName, thisNamespace, functionName, argc < declared + 1 ? argc : declared + 1, argv);
      }
      // A script call leaves argv to the trace and hands over the texts where they lie.
      ip = startFunction(this, ip, thisNamespace, argc, argv, argNumbers, argNumbers && !tracing, slots,
                         slotCount, locals);
      popFrame = true;
      curStrings = functionStrings;
      curFloats = functionFloats;
   }
   else
   {
      // Top-level code has no slots: every selection finds its variable by name.
      if (localSlots.empty())
         localSlots.assign(codeSize, 0);
      curStrings = globalStrings;
      curFloats = globalFloats;
      const U32 depth = gEvalState.getStackDepth();
      if (setFrame < 0)
      {
         gEvalState.pushCallFrame(nullptr, nullptr);
         popFrame = true;
      }
      else if (depth > 0)
      {
         const S32 index = S32(depth) - setFrame - 1;
         gEvalState.pushSharedFrame(index > 0 ? index : 0);
         popFrame = true;
      }
      locals = gEvalState.getStackDepth() > 0 ? &gEvalState.getCurrentFrame() : nullptr;
   }
   // Never resized once made, so the pointer stays good through nested runs.
   const U32* const slotOf = localSlots.data();

   SimObject* curObject = nullptr;
   StringTableEntry curField = nullptr;
   U32 objectBase = gObjectTop;
   // The parses of the result text, when the instruction before the return knew them.
   KnownNumber result;
   // Callers waiting above this top are this execution's (see WaitingCaller).
   WaitingCaller* const callerBase = gWaitingTop;

   smCurrentCodeBlock = this;
   showRunningBlock(this);

   U32* const code = this->code;
   // The next code word; IP() is its index.
   U32* pc = code + ip;
#define IP() U32(pc - code)
   // slotOf read at pc's index without the index: the distance of the two arrays in bytes.
   const std::intptr_t slotDistance = reinterpret_cast<std::intptr_t>(slotOf) - reinterpret_cast<std::intptr_t>(code);
#define SLOT_AT(at) (*reinterpret_cast<const U32*>(reinterpret_cast<std::intptr_t>(at) + slotDistance))
#define SLOT_OF_PC() SLOT_AT(pc)
   // The tops of the value stacks and the current variable live in registers
   // while instructions run. SAVE_REGISTERS writes them back before anything
   // that may run script code or use the stacks (calls, objects, fields);
   // LOAD_REGISTERS takes them up again afterwards.
   S64* ints = gIntTop;
   F64* floats = gFloatTop;
   Dictionary::Entry* curVar = gEvalState.currentVariable;
#define SAVE_REGISTERS()                                                                                     \
   (gIntTop = ints, gFloatTop = floats, gEvalState.currentVariable = curVar)
#define LOAD_REGISTERS()                                                                                     \
   (ints = gIntTop, floats = gFloatTop, curVar = gEvalState.currentVariable)

// OPCODE labels an instruction's code; NEXT runs the next instruction. With
// GCC and Clang each instruction jumps straight to the next one's code
// (threaded dispatch) through a table of 256 entries, so the low byte of any
// word is a valid index; elsewhere the switch does it.
#if defined(__GNUC__)
#define SCRIPT_HANDLER_ADDRESS(name, operands, effect, flow) &&L_##name,
   static void* const known[OP_COUNT] = {SCRIPT_OPCODES(SCRIPT_HANDLER_ADDRESS)};
#undef SCRIPT_HANDLER_ADDRESS
#define FUSED_HANDLER_ADDRESS(name, ...) &&L_##name,
   static void* const fused[FusedEnd - FusedFirst] = {FUSED_OPCODES(FUSED_HANDLER_ADDRESS)};
#undef FUSED_HANDLER_ADDRESS
   static const HandlerTable handlers(known, fused, &&L_OP_ILLEGAL);
#define OPCODE(op) case op: L_##op
#define DISPATCH() goto* handlers.at(instruction)
#define NEXT() goto* handlers.at(*pc++)
// Runs the code of instruction op (known where written) on the operands at pc.
#define RUN_AS(op) goto L_##op
#else
#define OPCODE(op) case op
#define DISPATCH() ((void)0)
#define NEXT() break
#define RUN_AS(op)                                                                                           \
   do                                                                                                        \
   {                                                                                                         \
      instruction = op;                                                                                      \
      goto dispatch;                                                                                         \
   } while (0)
#endif

// Every jump to an operand's target goes through here: a jump back (the only
// way code repeats without a call, whether a loop's or a damaged file's fail
// target) spends the run budget.
#define JUMP_TO(destination)                                                                                 \
   do                                                                                                        \
   {                                                                                                         \
      U32* const target = code + (destination);                                                              \
      if (target <= pc && gRunBudgetOn && runBudgetSpent())                                                 \
         goto unwind;                                                                                        \
      pc = target;                                                                                           \
   } while (0)

// The current string was just made from a number whose parses are known:
// an argument pushed next carries them, and so does a result returned next.
#define KNOWN_CURRENT_STRING(asFloatValue, asIntValue, decimal)                                              \
   do                                                                                                        \
   {                                                                                                         \
      if (*pc == OP_PUSH_ARG)                                                                                \
      {                                                                                                      \
         pc++;                                                                                               \
         STR.pushKnownArgument(asFloatValue, asIntValue, decimal);                                           \
      }                                                                                                      \
      else if (*pc == OP_RETURN)                                                                             \
         result = {asFloatValue, asIntValue, 0, KnownNumber::Parsed};                                        \
   } while (0)
// A current string with known parses kept by an advance next keeps them
// beside it, for a field assignment that takes it back.
#define ADVANCE_KNOWN(asFloatValue, asIntValue, decimal)                                                     \
   do                                                                                                        \
   {                                                                                                         \
      if (*pc == OP_STR_ADVANCE)                                                                             \
      {                                                                                                      \
         pc++;                                                                                               \
         STR.advanceKnown(asFloatValue, asIntValue, decimal);                                                \
      }                                                                                                      \
   } while (0)

// The current string := "%d" of an integer, for the instruction after: an
// argument pushed next has its text written only when read; a result
// returned next goes with its parses, and without its text to a caller that
// converts it straight back (see gCallWantsNumber) when no object block is
// left and no trace prints it. Otherwise the text is written and the
// instruction after runs as ever.
#define INTEGER_TEXT(value)                                                                                  \
   do                                                                                                        \
   {                                                                                                         \
      const S32 integer = (value);                                                                           \
      if (*pc == OP_PUSH_ARG)                                                                                \
      {                                                                                                      \
         pc++;                                                                                               \
         STR.pushUnwrittenDecimal(integer);                                                                  \
         NEXT();                                                                                             \
      }                                                                                                      \
      if (*pc == OP_RETURN)                                                                                  \
      {                                                                                                      \
         result = {F32(integer), integer, 0, KnownNumber::Decimal};                                          \
         if (wantsNumber && gObjectTop == objectBase && !gEvalState.traceOn)                                 \
         {                                                                                                   \
            STR.len = 0;                                                                                     \
            goto exitExecution;                                                                              \
         }                                                                                                   \
      }                                                                                                      \
      STR.setIntValue(integer);                                                                              \
   } while (0)

// Enters the callee entry of a call run in this loop (see WaitingCaller),
// pc just past the call: the caller waits, and start (startFunction or the
// like) opens the callee's activation and gives where its body starts.
#define ENTER_CALLEE_HERE(entry, fnName, savedThis, callWantsNumber, start)                                  \
   do                                                                                                        \
   {                                                                                                         \
      *gWaitingTop++ = {pc,       fnName,    (entry)->package, curObject,                                    \
                        curField, savedThis, objectBase,       wantsNumber};                                 \
      gExecutionDepth++;                                                                                     \
      gCallDepth++;                                                                                          \
      STR.functionOffset = 0;                                                                                \
      const U32 bodyStart = (start);                                                                         \
      thisNamespace = (entry)->ns;                                                                           \
      wantsNumber = (callWantsNumber);                                                                       \
      curObject = nullptr;                                                                                   \
      curField = nullptr;                                                                                    \
      objectBase = gObjectTop;                                                                               \
      result.kind = KnownNumber::Unknown;                                                                    \
      showRunningBlock(this);                                                                                \
      pc = code + bodyStart;                                                                                 \
      NEXT();                                                                                                \
   } while (0)

   U32 instruction;
   // A method number call's argument and its push, for methodNumberCall.
   S32 numberArgument = 0;
   U32* numberPush = nullptr;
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
         NEXT();

#define TAKE_JUMP() JUMP_TO(*pc)
#define BRANCH_IF(condition)                                                                                 \
   do                                                                                                        \
   {                                                                                                         \
      if (condition)                                                                                         \
         TAKE_JUMP();                                                                                        \
      else                                                                                                   \
         pc++;                                                                                               \
   } while (0)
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
// A comparison's result, taken by the conditional jump that follows it
// without going through the int stack, or pushed there.
#define COMPARISON_RESULT(value)                                                                             \
   do                                                                                                        \
   {                                                                                                         \
      const bool result = (value);                                                                           \
      if (*pc == OP_JUMP_IF_INT_ZERO || *pc == OP_JUMP_IF_INT_NONZERO)                                       \
      {                                                                                                      \
         const bool jumpOn = *pc++ == OP_JUMP_IF_INT_NONZERO;                                                \
         BRANCH_IF(result == jumpOn);                                                                        \
      }                                                                                                      \
      else                                                                                                   \
         *++ints = result;                                                                                   \
   } while (0)
#define FLOAT_COMPARISON(op)                                                                                 \
   do                                                                                                        \
   {                                                                                                         \
      floats -= 2;                                                                                           \
      COMPARISON_RESULT(op(floats[2], floats[1]));                                                           \
   } while (0)
      OPCODE(OP_FLOAT_EQ): FLOAT_COMPARISON(std::equal_to<F64>()); NEXT();
      OPCODE(OP_FLOAT_GT): FLOAT_COMPARISON(std::greater<F64>()); NEXT();
      OPCODE(OP_FLOAT_GE): FLOAT_COMPARISON(std::greater_equal<F64>()); NEXT();
      OPCODE(OP_FLOAT_LT): FLOAT_COMPARISON(std::less<F64>()); NEXT();
      OPCODE(OP_FLOAT_LE): FLOAT_COMPARISON(std::less_equal<F64>()); NEXT();
      OPCODE(OP_FLOAT_NE): FLOAT_COMPARISON(std::not_equal_to<F64>()); NEXT();
      OPCODE(OP_STR_COMPARE): COMPARISON_RESULT(STR.compare() != 0); NEXT();
#undef FLOAT_COMPARISON
#undef COMPARISON_RESULT
#undef BRANCH_IF
#undef TAKE_JUMP

      OPCODE(OP_RETURN): goto exitExecution;

      OPCODE(OP_INT_XOR): intBinary(ints, std::bit_xor<S64>()); NEXT();
      OPCODE(OP_INT_MOD): intBinary(ints, intMod); NEXT();
      OPCODE(OP_INT_BIT_AND): intBinary(ints, std::bit_and<S64>()); NEXT();
      OPCODE(OP_INT_BIT_OR): intBinary(ints, std::bit_or<S64>()); NEXT();
      OPCODE(OP_INT_NOT): *ints = *ints == 0; NEXT();
      OPCODE(OP_FLOAT_NOT): *++ints = *floats-- == 0.0; NEXT();
      OPCODE(OP_INT_COMPLEMENT): *ints = ~*ints; NEXT();
      // Shift counts are taken mod 64; a left shift works on the unsigned bits.
      OPCODE(OP_INT_SHR): intBinary(ints, [](S64 a, S64 b) { return a >> (U64(b) & 63); }); NEXT();
      OPCODE(OP_INT_SHL): intBinary(ints, [](S64 a, S64 b) { return S64(U64(a) << (U64(b) & 63)); }); NEXT();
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
         else if (curVar->holdsInteger() || curVar->kind == Dictionary::KindFloat)
         {
            S32 whole = curVar->intCache;
            if (curVar->kind != Dictionary::KindFloat || ScriptStringStack::isSmallWhole(F64(curVar->floatCache), &whole))
               INTEGER_TEXT(whole);
            else
               STR.setFloatValue(F64(curVar->floatCache));
            // Not kept for a variable whose value is being returned.
            if (*pc != OP_RETURN)
               curVar->showNumber(STR.getStringValue(), STR.len);
            NEXT();
         }
         else
         {
            STR.setStringValue(curVar->getText());
            NEXT();
         }
         if (*pc == OP_SET_OBJECT)
         {
            // Mostly %this: the object of an id's text found by the id.
            if (curVar->holdsInteger() && curVar->intCache >= 0)
            {
               pc++;
               curObject = findObjectNumbered(curVar->intCache, STR.getStringValue());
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

      OPCODE(OP_SET_OBJECT): curObject = findObjectNamed(STR.getStringValue()); NEXT();
      OPCODE(OP_SET_OBJECT_NEW):
         curObject = gObjectTop > objectBase ? gObjects[gObjectTop - 1].object.getObject() : nullptr;
         NEXT();
      OPCODE(OP_SET_FIELD):
         curField = ident(*pc++);
         gCurFieldIndex[0] = 0;
         NEXT();
      OPCODE(OP_SET_FIELD_ARRAY): dStrcpyBounded(gCurFieldIndex, sizeof(gCurFieldIndex), STR.getStringValue()); NEXT();
// A field's text; "" without a current object. Field access may run native getters and setters.
#define FIELD_TEXT()                                                                                         \
   (curObject ? curObject->getDataField(curField, gCurFieldIndex[0] ? gCurFieldIndex : nullptr) : "")
// result := a dynamic field's value through fromEntry, any other field's text by name through convert.
#define LOAD_FIELD(result, fromEntry, convert)                                                               \
   do                                                                                                        \
   {                                                                                                         \
      if (SimFieldDictionaryEntry* entry = dynamicField(curObject, curField))                                \
         result = fromEntry(entry);                                                                          \
      else                                                                                                   \
      {                                                                                                      \
         SAVE_REGISTERS();                                                                                   \
         result = convert(FIELD_TEXT());                                                                     \
         LOAD_REGISTERS();                                                                                   \
      }                                                                                                      \
   } while (0)
// Stores the current string, whose parses number may give (STORE_FIELD_IN:
// in the field's entry known, when already found).
#define STORE_FIELD(number) STORE_FIELD_IN(number, nullptr)
#define STORE_FIELD_IN(number, known)                                                                        \
   do                                                                                                        \
   {                                                                                                         \
      if (curObject)                                                                                         \
      {                                                                                                      \
         SAVE_REGISTERS();                                                                                   \
         storeField(curObject, curField, number, known);                                                     \
         LOAD_REGISTERS();                                                                                   \
      }                                                                                                      \
   } while (0)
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
         S32 whole;
         const bool decimal = ScriptStringStack::isSmallWhole(*floats, &whole);
         STR.setFloatValue(*floats);
         STORE_FIELD((decimal ? KnownNumber{F32(whole), whole, STR.len, KnownNumber::Decimal} : KnownNumber{}));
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
            STR.setFloatValue(value);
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
      OPCODE(OP_LOAD_IDENT): loadIdentifier(*pc++); NEXT();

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
         if (gUnwinding)
            goto unwind;
         NEXT();
      }
      // A script function's return to its call (the this-object is back already).
      callReturned:
         if (!gUnwinding)
            pc += deliverKnownResult(pc, gResultNumber, gIntTop, gFloatTop);
         LOAD_REGISTERS();
         if (gUnwinding)
            goto unwind;
         NEXT();
      // The same for a callee run in this loop, whose result's parses come
      // straight from its return, not through gResultNumber.
      calleeReturned:
         LOAD_REGISTERS();
         if (gUnwinding)
            goto unwind;
         pc += deliverKnownResult(pc, result, ints, floats);
         // A result's parses are set only just before a return: a caller has none at its call.
         result.kind = KnownNumber::Unknown;
         NEXT();

      OPCODE(OP_STR_ADVANCE): STR.advance(); NEXT();
      OPCODE(OP_STR_ADVANCE_CHAR): STR.advanceChar(char(*pc++)); NEXT();
      OPCODE(OP_STR_ADVANCE_COMMA): STR.advanceChar('_'); NEXT();
      OPCODE(OP_STR_ADVANCE_NUL): STR.advanceChar(0); NEXT();
      OPCODE(OP_STR_REWIND): STR.rewind(); NEXT();
      OPCODE(OP_STR_TERMINATE_REWIND):
         // A field assignment takes back the value it kept, with its parses when they are known.
         if (*pc == OP_SAVE_FIELD_STR)
         {
            pc++;
            const KnownNumber number = STR.rewindTerminateKnown();
            STORE_FIELD(number);
            NEXT();
         }
         STR.rewindTerminate();
         NEXT();
      OPCODE(OP_PUSH_ARG): STR.push(); NEXT();
      OPCODE(OP_PUSH_FRAME): STR.pushFrame(); NEXT();

      // ---- fused instructions (fusedCode.h): each does its sequence's work ----
// The variable the selection whose name operand is at `at` names, made current as the selection would.
#define FUSED_SELECT(create, at) (curVar = selectVariable<create>(*(at), SLOT_AT(at), slots, locals))
#define FUSED_FLOAT_OF(variable) ((variable) ? F64((variable)->getFloat()) : 0.0)
#define FUSED_BRANCH(taken)                                                                                  \
   do                                                                                                        \
   {                                                                                                         \
      if (taken)                                                                                             \
         JUMP_TO(*pc);                                                                                       \
      else                                                                                                   \
         pc++;                                                                                               \
   } while (0)
#define FUSED_ARITHMETIC(suffix, op)                                                                         \
   OPCODE(FUSED_LOCAL_FLOAT_##suffix) : FUSED_SELECT(false, pc);                                             \
   *floats = op(FUSED_FLOAT_OF(curVar), *floats);                                                            \
   pc += 3;                                                                                                  \
   NEXT();                                                                                                   \
   OPCODE(FUSED_CONSTANT_LOCAL_FLOAT_##suffix) :                                                             \
   {                                                                                                         \
      const F64 constant = curFloats[pc[0]];                                                                 \
      FUSED_SELECT(false, pc + 2);                                                                           \
      *++floats = op(FUSED_FLOAT_OF(curVar), constant);                                                      \
      pc += 5;                                                                                               \
      NEXT();                                                                                                \
   }                                                                                                         \
   OPCODE(FUSED_ASSIGN_LOCAL_FLOAT_##suffix) :                                                               \
   {                                                                                                         \
      FUSED_SELECT(true, pc);                                                                                \
      const F64 value = op(FUSED_FLOAT_OF(curVar), *floats--);                                               \
      if (curVar)                                                                                            \
         curVar->setFloat(F32(value));                                                                       \
      pc += 5;                                                                                               \
      NEXT();                                                                                                \
   }                                                                                                         \
   OPCODE(FUSED_ASSIGN_CONSTANT_LOCAL_FLOAT_##suffix) :                                                      \
   {                                                                                                         \
      const F64 constant = curFloats[pc[0]];                                                                 \
      FUSED_SELECT(true, pc + 2);                                                                            \
      if (curVar)                                                                                            \
         curVar->setFloat(F32(op(F64(curVar->getFloat()), constant)));                                       \
      pc += 7;                                                                                               \
      NEXT();                                                                                                \
   }                                                                                                         \
   OPCODE(FUSED_FLOAT_##suffix##_STORE_LOCAL) :                                                              \
   {                                                                                                         \
      const F64 value = op(floats[0], floats[-1]);                                                           \
      floats -= 2;                                                                                           \
      FUSED_SELECT(true, pc + 1);                                                                            \
      if (curVar)                                                                                            \
         curVar->setFloat(F32(value));                                                                       \
      pc += 4;                                                                                               \
      NEXT();                                                                                                \
   }
      FUSED_ARITHMETIC(ADD, std::plus<F64>())
      FUSED_ARITHMETIC(SUB, std::minus<F64>())
      FUSED_ARITHMETIC(MUL, std::multiplies<F64>())
      FUSED_ARITHMETIC(DIV, std::divides<F64>())
// A comparison of the local with the top (popped) or a constant, taken by the jump after it when it is jumpOn.
#define FUSED_BRANCHES(compare, op)                                                                          \
   OPCODE(FUSED_LOCAL_FLOAT_##compare##_JUMP_IF_ZERO) : FUSED_LOCAL_BRANCH(op, false);                       \
   NEXT();                                                                                                   \
   OPCODE(FUSED_LOCAL_FLOAT_##compare##_JUMP_IF_NONZERO) : FUSED_LOCAL_BRANCH(op, true);                     \
   NEXT();                                                                                                   \
   OPCODE(FUSED_CONSTANT_LOCAL_FLOAT_##compare##_JUMP_IF_ZERO) : FUSED_CONSTANT_BRANCH(op, false);           \
   NEXT();                                                                                                   \
   OPCODE(FUSED_CONSTANT_LOCAL_FLOAT_##compare##_JUMP_IF_NONZERO) : FUSED_CONSTANT_BRANCH(op, true);         \
   NEXT();
#define FUSED_LOCAL_BRANCH(op, jumpOn)                                                                       \
   do                                                                                                        \
   {                                                                                                         \
      FUSED_SELECT(false, pc);                                                                               \
      const bool taken = op(FUSED_FLOAT_OF(curVar), *floats--) == (jumpOn);                                  \
      pc += 4;                                                                                               \
      FUSED_BRANCH(taken);                                                                                   \
   } while (0)
#define FUSED_CONSTANT_BRANCH(op, jumpOn)                                                                    \
   do                                                                                                        \
   {                                                                                                         \
      const F64 constant = curFloats[pc[0]];                                                                 \
      FUSED_SELECT(false, pc + 2);                                                                           \
      const bool taken = op(FUSED_FLOAT_OF(curVar), constant) == (jumpOn);                                   \
      pc += 6;                                                                                               \
      FUSED_BRANCH(taken);                                                                                   \
   } while (0)
      FUSED_BRANCHES(EQ, std::equal_to<F64>())
      FUSED_BRANCHES(GT, std::greater<F64>())
      FUSED_BRANCHES(GE, std::greater_equal<F64>())
      FUSED_BRANCHES(LT, std::less<F64>())
      FUSED_BRANCHES(LE, std::less_equal<F64>())
      FUSED_BRANCHES(NE, std::not_equal_to<F64>())
      OPCODE(FUSED_STORE_LOCAL_FLOAT):
         FUSED_SELECT(true, pc);
         if (curVar)
            curVar->setFloat(F32(*floats));
         floats--;
         pc += 3;
         NEXT();
      OPCODE(FUSED_LOAD_LOCAL_FLOAT):
         FUSED_SELECT(false, pc);
         *++floats = FUSED_FLOAT_OF(curVar);
         pc += 2;
         NEXT();
// An element selection by a local index already learnt (its slot is beside
// the OP_SET_VAR's operand); otherwise its instructions run one by one.
#define FUSED_ELEMENT_SELECTION(opcode, writeName)                                                           \
   do                                                                                                        \
   {                                                                                                         \
      if (Dictionary::Entry* variable = slots[SLOT_AT(pc + 3) - 1])                                          \
      {                                                                                                      \
         bool done;                                                                                          \
         Dictionary::Entry* element = selectElement(pc, opcode, variable, locals, writeName, &done);         \
         if (done)                                                                                           \
         {                                                                                                   \
            curVar = element;                                                                                \
            pc += 7;                                                                                         \
            NEXT();                                                                                          \
         }                                                                                                   \
      }                                                                                                      \
      loadIdentifier(*pc++);                                                                                 \
   } while (0)
      OPCODE(FUSED_SELECT_ELEMENT): FUSED_ELEMENT_SELECTION(OP_SET_VAR_ARRAY, true); NEXT();
      OPCODE(FUSED_SELECT_ELEMENT_QUIET): FUSED_ELEMENT_SELECTION(OP_SET_VAR_ARRAY, false); NEXT();
      OPCODE(FUSED_SELECT_ELEMENT_CREATE): FUSED_ELEMENT_SELECTION(OP_SET_VAR_ARRAY_CREATE, true); NEXT();
      OPCODE(FUSED_SELECT_ELEMENT_CREATE_QUIET): FUSED_ELEMENT_SELECTION(OP_SET_VAR_ARRAY_CREATE, false); NEXT();
      OPCODE(FUSED_STORE_ELEMENT_FROM_LOCAL):
         // The value's selection, then the element's (its OP_LOAD_IDENT operand at pc + 4, the index's at pc + 7).
         FUSED_SELECT(false, pc);
         if (Dictionary::Entry* element = storeElementFromVariable(pc + 4, curVar, slots[SLOT_AT(pc + 7) - 1]))
         {
            curVar = element;
            pc += 13;
            NEXT();
         }
         pc++;
         NEXT();
// A field of the object the local selected at pc names, made current as the
// instructions would (the local too) when the recent object gives it, and
// then read by the sequence's last instruction; otherwise the selection is
// done and the instructions after it run.
// The recent field, when it is that field of that object, is read at once
// (take, as load takes a dynamic field's entry).
#define FUSED_LOAD_FIELD_OF_LOCAL(load, take)                                                                \
   do                                                                                                        \
   {                                                                                                         \
      FUSED_SELECT(false, pc);                                                                               \
      SimObject* object;                                                                                     \
      SimFieldDictionaryEntry* entry;                                                                        \
      const StringTableEntry field = ident(pc[4]);                                                           \
      const bool known = rememberedFieldOf(curVar, field, &object, &entry);                                  \
      if (!known && !rememberedObjectOf(curVar, &object))                                                    \
      {                                                                                                      \
         pc++;                                                                                               \
         NEXT();                                                                                             \
      }                                                                                                      \
      curObject = object;                                                                                    \
      curField = field;                                                                                      \
      gCurFieldIndex[0] = 0;                                                                                 \
      pc += 6;                                                                                               \
      if (!known)                                                                                            \
         RUN_AS(load);                                                                                       \
      take(entry);                                                                                           \
      NEXT();                                                                                                \
   } while (0)
#define FUSED_PUSH_FIELD_INT(entry) (*++ints = fieldInt(entry))
#define FUSED_PUSH_FIELD_FLOAT(entry) (*++floats = fieldFloat(entry))
#define FUSED_SHOW_FIELD(entry) STR.setStringValue((entry)->getValue())
      OPCODE(FUSED_LOAD_FIELD_INT_OF_LOCAL_QUIET): FUSED_LOAD_FIELD_OF_LOCAL(OP_LOAD_FIELD_INT, FUSED_PUSH_FIELD_INT);
      OPCODE(FUSED_LOAD_FIELD_FLOAT_OF_LOCAL_QUIET):
         FUSED_LOAD_FIELD_OF_LOCAL(OP_LOAD_FIELD_FLOAT, FUSED_PUSH_FIELD_FLOAT);
      OPCODE(FUSED_LOAD_FIELD_STR_OF_LOCAL): FUSED_LOAD_FIELD_OF_LOCAL(OP_LOAD_FIELD_STR, FUSED_SHOW_FIELD);
#undef FUSED_SHOW_FIELD
#undef FUSED_PUSH_FIELD_FLOAT
#undef FUSED_PUSH_FIELD_INT
// number := the top's value as the text conversion first (base) would
// write it; the number's text is then the current string, where the advance
// and the rewind around the object's name would leave it. Otherwise (a
// number printed otherwise, an object not remembered, a string stack too
// full to advance) the instructions run one by one. A returned value that
// the caller takes as a number or drops unread (see gCallWantsNumber) goes
// with its parses alone, printed only into a dynamic field.
#define FUSED_STORE_FIELD_OF_LOCAL(base, take, pop, returned)                                                \
   do                                                                                                        \
   {                                                                                                         \
      S32 number;                                                                                            \
      SimObject* object;                                                                                     \
      SimFieldDictionaryEntry* entry = nullptr;                                                              \
      const StringTableEntry field = ident(pc[6]);                                                           \
      Dictionary::Entry* const holder = selectVariable<false>(pc[2], SLOT_AT(pc + 2), slots, locals);       \
      if (!(take) || STR.startStackSize >= ScriptStringStack::MaxStackDepth ||                               \
          (!rememberedFieldOf(holder, field, &object, &entry) && !rememberedObjectOf(holder, &object)))      \
      {                                                                                                      \
         RUN_AS(base);                                                                                       \
      }                                                                                                      \
      pop;                                                                                                   \
      curVar = holder;                                                                                       \
      curObject = object;                                                                                    \
      curField = field;                                                                                      \
      gCurFieldIndex[0] = 0;                                                                                 \
      pc += 9;                                                                                               \
      if ((returned) && wantsNumber && gObjectTop == objectBase && !gEvalState.traceOn)                      \
      {                                                                                                      \
         SAVE_REGISTERS();                                                                                   \
         const bool stored = object && storeFieldDecimal(object, field, number, entry);                      \
         LOAD_REGISTERS();                                                                                   \
         if (stored || !object)                                                                              \
         {                                                                                                   \
            result = {F32(number), number, 0, KnownNumber::Decimal};                                         \
            STR.len = 0;                                                                                     \
            goto exitExecution;                                                                              \
         }                                                                                                   \
      }                                                                                                      \
      STR.setIntValue(number);                                                                               \
      STORE_FIELD_IN((KnownNumber{F32(number), number, STR.len, KnownNumber::Decimal}), entry);              \
      NEXT();                                                                                                \
   } while (0)
// The text is "%d" of the low 32 bits.
#define FUSED_STORE_INT_FIELD(returned)                                                                      \
   FUSED_STORE_FIELD_OF_LOCAL(OP_INT_TO_STR, (number = S32(U32(U64(*ints))), true), ints--, returned)
#define FUSED_STORE_FLOAT_FIELD(returned)                                                                    \
   FUSED_STORE_FIELD_OF_LOCAL(OP_FLOAT_TO_STR, ScriptStringStack::isSmallWhole(*floats, &number), floats--, returned)
      OPCODE(FUSED_STORE_INT_FIELD_OF_LOCAL): FUSED_STORE_INT_FIELD(false);
      OPCODE(FUSED_STORE_INT_FIELD_OF_LOCAL_RETURNED): FUSED_STORE_INT_FIELD(true);
      OPCODE(FUSED_STORE_FLOAT_FIELD_OF_LOCAL): FUSED_STORE_FLOAT_FIELD(false);
      OPCODE(FUSED_STORE_FLOAT_FIELD_OF_LOCAL_RETURNED): FUSED_STORE_FLOAT_FIELD(true);
      OPCODE(FUSED_DROP_UNREAD_STRING): NEXT();
      OPCODE(FUSED_RETURN_LOCAL):
         // An integer returned to a caller that takes it as a number goes
         // without its text, as INTEGER_TEXT lets it; anything else as the
         // instructions do it.
         FUSED_SELECT(false, pc);
         if (curVar && !curVar->hasOwnText() && curVar->holdsInteger() && wantsNumber && gObjectTop == objectBase &&
             !gEvalState.traceOn)
         {
            result = {F32(curVar->intCache), curVar->intCache, 0, KnownNumber::Decimal};
            STR.len = 0;
            goto exitExecution;
         }
         pc += 2;
         RUN_AS(OP_LOAD_VAR_STR);
      OPCODE(FUSED_OPEN_NUMBER_CALL):
         // A selection among the argument's instructions may warn, and what
         // the warning runs must find the frame open.
         if (Con::gWarnUndefinedVariables)
            RUN_AS(OP_PUSH_FRAME);
         gNumberCallOpen = OpenNumberCall::Function;
         NEXT();
      OPCODE(FUSED_OPEN_METHOD_NUMBER_CALL):
         // The object's local holds an integer, which its push would push as
         // its number; anything else opens the frame and runs as ever.
         if (Con::gWarnUndefinedVariables)
            RUN_AS(OP_PUSH_FRAME);
         FUSED_SELECT(false, pc + 1);
         if (!curVar || !curVar->holdsInteger())
            RUN_AS(OP_PUSH_FRAME);
         gNumberCallOpen = OpenNumberCall::Method;
         gNumberCallObject = curVar->intCache;
         pc += 4;
         NEXT();
// Enters the callee entry (its locals calleeLocals) of the number call whose
// push is at push, the call after it, with the numbers bound in its first
// slots and object (none: the caller's) as the this-object.
#define ENTER_NUMBER_CALLEE(push, entry, calleeLocals, object, bound)                                        \
   do                                                                                                        \
   {                                                                                                         \
      if (locals)                                                                                            \
      {                                                                                                      \
         locals->codeBlock = this;                                                                           \
         locals->codeIndex = U32((push) + 1 - code);                                                         \
      }                                                                                                      \
      const char* const fnName = ident((push)[2]);                                                           \
      SimObject* const savedThis = gEvalState.thisObject;                                                    \
      if (SimObject* const thisObject = (object))                                                            \
         gEvalState.thisObject = thisObject;                                                                 \
      pc = (push) + 5;                                                                                       \
      SAVE_REGISTERS();                                                                                      \
      /* The current string where the frame's closing would leave it. */                                     \
      STR.len = 0;                                                                                           \
      ENTER_CALLEE_HERE(entry, fnName, savedThis, resultTakenAsNumber(pc),                                   \
                        startNumberFunction(*(calleeLocals), (entry)->codeOffset, (entry)->ns, bound, slots,  \
                                            slotCount, locals));                                             \
   } while (0)
// The argument of a number call whose frame is left unopened, its push at
// pushAt and the call after it: when take gives its value and the call may
// bind it straight (numberCallee; a method call goes on at
// methodNumberCall), the callee is entered as the call would enter it, the
// value popped, no text written; otherwise the frame opens now (with a
// method call's object pushed as its number, as its local's push would push
// it) and the conversion runs as ever.
#define NUMBER_CALL_ARGUMENT(conversion, take, pop, pushAt)                                                  \
   do                                                                                                        \
   {                                                                                                         \
      const OpenNumberCall open = gNumberCallOpen;                                                           \
      if (open == OpenNumberCall::None)                                                                      \
         RUN_AS(conversion);                                                                                 \
      gNumberCallOpen = OpenNumberCall::None;                                                                \
      S32 value = 0;                                                                                         \
      U32* const push = (pushAt);                                                                            \
      Namespace::Entry* entry = nullptr;                                                                     \
      const CodeBlock::FunctionLocals* calleeLocals;                                                         \
      if (open == OpenNumberCall::Method)                                                                    \
      {                                                                                                      \
         if (!(take))                                                                                        \
         {                                                                                                   \
            STR.pushFrame();                                                                                 \
            STR.pushUnwrittenDecimal(gNumberCallObject);                                                     \
            RUN_AS(conversion);                                                                              \
         }                                                                                                   \
         pop;                                                                                                \
         numberArgument = value;                                                                             \
         numberPush = push;                                                                                  \
         goto methodNumberCall;                                                                              \
      }                                                                                                      \
      if ((take) && !noCalls && argv && !gEvalState.traceOn && !gRunBudgetOn &&                              \
          (calleeLocals = numberCallee(push + 1, this, &entry)) != nullptr && haveRoomForCall())             \
      {                                                                                                      \
         pop;                                                                                                \
         const S32 bound[1] = {value};                                                                       \
         ENTER_NUMBER_CALLEE(push, entry, calleeLocals, nullptr, bound);                                     \
      }                                                                                                      \
      STR.pushFrame();                                                                                       \
      RUN_AS(conversion);                                                                                    \
   } while (0)
      OPCODE(FUSED_FLOAT_ARGUMENT_CALL):
         NUMBER_CALL_ARGUMENT(OP_FLOAT_TO_STR, ScriptStringStack::isSmallWhole(*floats, &value), floats--, pc);
      OPCODE(FUSED_INT_ARGUMENT_CALL):
         // The text is "%d" of the low 32 bits.
         NUMBER_CALL_ARGUMENT(OP_INT_TO_STR, (value = S32(U32(U64(*ints))), true), ints--, pc);
      OPCODE(FUSED_LITERAL_ARGUMENT_CALL):
         // Only a literal that is "%d" of its number goes as one (see OP_LOAD_STR).
         NUMBER_CALL_ARGUMENT(OP_LOAD_STR, NumberText::readDecimalText(curStrings + *pc, &value), (void)0, pc + 1);
      // A method number call's argument, numberArgument, taken and popped, its
      // push at numberPush: the object the local's id names and its method
      // are found now, as the call would find them, and %this and the number
      // are bound straight when they may be; otherwise both are pushed as
      // their pushes would push them and the call runs as ever.
      methodNumberCall:
      {
         SimObject* object = nullptr;
         Namespace::Entry* entry = nullptr;
         const CodeBlock::FunctionLocals* calleeLocals;
         if (!noCalls && argv && !gEvalState.traceOn && !gRunBudgetOn &&
             (calleeLocals = methodNumberCallee(numberPush + 1, this, gNumberCallObject, &object, &entry)) !=
                nullptr &&
             haveRoomForCall())
         {
            const S32 bound[2] = {gNumberCallObject, numberArgument};
            ENTER_NUMBER_CALLEE(numberPush, entry, calleeLocals, object, bound);
         }
         STR.pushFrame();
         STR.pushUnwrittenDecimal(gNumberCallObject);
         STR.pushUnwrittenDecimal(numberArgument);
         pc = numberPush + 1;
         NEXT();
      }
#undef NUMBER_CALL_ARGUMENT
#undef ENTER_NUMBER_CALLEE
#undef FUSED_STORE_FLOAT_FIELD
#undef FUSED_STORE_INT_FIELD
#undef FUSED_STORE_FIELD_OF_LOCAL
#undef FUSED_LOAD_FIELD_OF_LOCAL
#undef FUSED_ELEMENT_SELECTION
#undef FUSED_CONSTANT_BRANCH
#undef FUSED_LOCAL_BRANCH
#undef FUSED_BRANCHES
#undef FUSED_ARITHMETIC
#undef FUSED_BRANCH
#undef FUSED_FLOAT_OF
#undef FUSED_SELECT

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
#undef OPCODE
#undef DISPATCH
#undef NEXT
#undef RUN_AS
#undef JUMP_TO
#undef KNOWN_CURRENT_STRING
#undef ADVANCE_KNOWN
#undef STORE_FIELD
#undef STORE_FIELD_IN
#undef LOAD_FIELD
#undef FIELD_TEXT
#undef INTEGER_TEXT
#undef ENTER_CALLEE_HERE
#undef IP
#undef SLOT_OF_PC
#undef SLOT_AT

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
   if (gObjectTop > objectBase)
      result.kind = KnownNumber::Unknown;
leave:
   endActivation(objectBase, slotCount, popFrame);
   if (gWaitingTop > callerBase)
   {
      // A callee run in this loop returns to its waiting caller, left as execute leaves.
      // The trace's line may run script: the caller waits until it has printed.
      if (gEvalState.traceOn)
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
      curObject = caller.object;
      curField = caller.field;
      gEvalState.thisObject = caller.thisObject;
      objectBase = caller.objectBase;
      wantsNumber = caller.wantsNumber;
      goto calleeReturned;
   }
#undef SAVE_REGISTERS
#undef LOAD_REGISTERS
   if (!argv)
   {
      delete[] globalStrings;
      delete[] globalFloats;
      globalStrings = nullptr;
      globalFloats = nullptr;
   }
   else if (gEvalState.traceOn)
      traceLeave(packageName, thisNamespace, functionName, STR.getStringValue());
   smCurrentCodeBlock = savedBlock;
   showRunningBlock(savedBlock);
   if (holdsItself)
      decRefCount();
   gResultNumber = result;
   return STR.getStringValue();
}
