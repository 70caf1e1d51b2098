// The interpreter's global array elements. Part of compiledEval.cpp, the one
// file that includes it (its names are that file's own).
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "console/evalConversions.h"
#include "console/evalStacks.h"
#include "console/evalVariables.h"
#include "console/inlining.h"
#include "console/opcodes.h"

namespace
{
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
      if (split(text, length, key))
         rememberElement(text, key.baseLength, key.index, entry);
   }
   /// Remembers entry as the variable named by the base's text (baseLength
   /// bytes, starting with "$") followed by index in decimal.
   void rememberElement(const char* base, U32 baseLength, U32 index, Dictionary::Entry* entry)
   {
      if (!entry || index >= MaxIndex || baseLength > MaxNameLength)
         return;
      Array* array = findArray(base, baseLength);
      if (!array)
      {
         mNewest = (mNewest + 1) % ArrayCount;
         array = &mArrays[mNewest];
         mLastBase = nullptr;
         dMemcpy(array->name, base, baseLength);
         array->nameLength = baseLength;
         array->elements.clear();
      }
      std::vector<Dictionary::Entry*>& elements = array->elements;
      if (index == elements.size())
         return elements.push_back(entry);
      if (index > elements.size())
      {
         // Grown for arrays filled more or less in order; far-off indexes stay by name.
         if (index > elements.size() * 2 + MinGrowth)
            return;
         elements.resize(index + 1, nullptr);
      }
      elements[index] = entry;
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

/// The variable named by text (length bytes), by its interned name.
template <bool Create>
Dictionary::Entry* selectByNameOnly(const char* text, U32 length, Dictionary* locals)
{
   chargeRunBudgetForName(length);
   // Interning that adds a text tells that no variable has the name yet.
   const U32 namesBefore = StringTable::getItemCount();
   StringTableEntry name = StringTable::insert(text, false);
   return Create ? createVariable(name, locals, StringTable::getItemCount() != namesBefore)
                 : findVariable(name, locals);
}

/// selectByNameOnly, the variable remembered when it is an element.
template <bool Create>
Dictionary::Entry* selectByName(const char* text, U32 length, Dictionary* locals)
{
   Dictionary::Entry* entry = selectByNameOnly<Create>(text, length, locals);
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
   Dictionary::Entry* entry = create ? selectByNameOnly<true>(STR.getStringValue(), STR.len, locals)
                                     : selectByNameOnly<false>(STR.getStringValue(), STR.len, locals);
   // The name is the array's and the index's digits: remembered as such, without reading it again.
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   gArrayElements.rememberElement(table.names[word - 1], table.lengths[word - 1], index, entry);
   return entry;
}

/// The remembered element index of the array that identifier word names,
/// when value is a plain decimal index (what the selection's joined name
/// would end in); none otherwise.
INTERP_INLINE Dictionary::Entry* rememberedElement(U32 word, S64 value)
{
   const Compiler::IdentifierNames& table = Compiler::gIdentifierNames;
   // The same bound as readIndex: at most 9 digits.
   if (value < 0 || value > 999999999 || word - 1 >= table.count)
      return nullptr;
   return gArrayElements.findElement(table.names[word - 1], table.lengths[word - 1], U32(value));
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
} // namespace
