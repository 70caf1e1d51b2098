// Variables: the dictionary, its entries and the call frames.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/scriptNames.h"
#include "console/stringStack.h"
#include "core/chainedBuckets.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/wildcardMatch.h"
#include "platform/numberText.h"
#include "platform/platform.h"

namespace
{
// Marks an entry without a text buffer of its own.
char gEmptyText[1] = {0};

/// Where entries come from: blocks of entries made together, and the entries
/// of dropped variables kept for the next ones, so that a new variable costs
/// no allocation of its own and a call frame's variables none at all.
/// Defined before gEvalState so that it outlives it.
struct EntryPool
{
   /// Dropped entries beyond this many give up their own text buffers.
   static constexpr U32 MaxKeptTexts = 4096;
   static constexpr U32 BlockEntries = 512;
   Dictionary::Entry* head = nullptr;
   U32 count = 0;
   std::vector<Dictionary::Entry*> blocks;
   U32 usedInLastBlock = BlockEntries;

   Dictionary::Entry* take()
   {
      if (Dictionary::Entry* entry = head)
      {
         head = entry->next;
         count--;
         return entry;
      }
      if (usedInLastBlock == BlockEntries)
      {
         blocks.push_back(new Dictionary::Entry[BlockEntries]);
         usedInLastBlock = 0;
      }
      return &blocks.back()[usedInLastBlock++];
   }

   ~EntryPool()
   {
      for (Dictionary::Entry* block : blocks)
         delete[] block;
   }
} gEntryPool;

constexpr U32 CacheParseLimit = 256;
constexpr U32 ExportLineSize = 1024;

/// The bucket of an interned name: its address, mixed by a multiplication,
/// scaled to the bucket count without a division (lookups run on nearly
/// every instruction).
U32 bucketOf(StringTableEntry name, S32 bucketCount)
{
   const U32 mixed = U32(std::uintptr_t(name) >> 3) * 2654435769u;
   return U32((U64(mixed) * U64(U32(bucketCount))) >> 32);
}

} // namespace

ScriptEvalState gEvalState;

bool canTabComplete(const char* prevText, const char* best, const char* candidate, S32 baseLen, bool forward)
{
   if (dStrncasecmp(prevText, candidate, dsize_t(baseLen)) != 0)
      return false;
   if (forward)
      return dStrcasecmp(candidate, prevText) > 0 && (!best || dStrcasecmp(candidate, best) < 0);
   if (S32(dStrlen(prevText)) == baseLen)
      return best ? dStrcasecmp(candidate, best) > 0 : dStrcasecmp(candidate, prevText) > 0;
   return dStrcasecmp(candidate, prevText) < 0 && (!best || dStrcasecmp(candidate, best) > 0);
}

// ---- entries ------------------------------------------------------------------

Dictionary::Entry::Entry(StringTableEntry entryName) : name(entryName), text(gEmptyText) {}

Dictionary::Entry::~Entry() { freeText(); }

Dictionary::Entry* Dictionary::Entry::make(StringTableEntry name)
{
   Entry* entry = gEntryPool.take();
   entry->name = name;
   entry->next = nullptr;
   return entry;
}

void Dictionary::Entry::recycle(Entry* entry)
{
   // A slot's entry stays with its slot.
   if (entry->inSlot)
      return;
   if (gEntryPool.count >= EntryPool::MaxKeptTexts)
      entry->freeText();
   entry->reset(entry->name);
   entry->next = gEntryPool.head;
   gEntryPool.head = entry;
   gEntryPool.count++;
}

void Dictionary::Entry::freeText()
{
   if (text != gEmptyText && text != inlineText)
      dFree(text);
   text = gEmptyText;
   textCapacity = 0;
   textLength = 0;
   numberShown = false;
   textName = nullptr;
}

const char* Dictionary::Entry::getText()
{
   switch (kind)
   {
   case KindText: return text;
   // The texts of the float and int console types, made here without the type table.
   case KindFloat:
   case KindFloatText:
   {
      char* formatted = Con::getReturnBuffer(NumberText::BufferSize);
      NumberText::formatFloat(formatted, F64(floatCache));
      return formatted;
   }
   case KindInt:
   case KindDecimal:
   {
      char* formatted = Con::getReturnBuffer(NumberText::BufferSize);
      NumberText::formatInt(formatted, intCache);
      return formatted;
   }
   default:
   {
      const char* text = Con::getData(kind, boundData, 0);
      return text ? text : "";
   }
   }
}

S32 Dictionary::Entry::getBoundInt() { return dAtoi(getText()); }

F32 Dictionary::Entry::getBoundFloat() { return dAtof(getText()); }

void Dictionary::Entry::setText(const char* value)
{
   if (!value)
      value = "";
   // Texts on the string stack (arguments, results) are measured a word at a time.
   if (STR.holds(value, 16))
   {
      const U32 length = shortTextLength(value);
      if (length < 16)
         return setText(value, length);
   }
   setText(value, U32(dStrlen(value)));
}

U32 Dictionary::Entry::reserveText(U32 length)
{
   // Padded to 16 bytes so that small growth reuses the buffer; a buffer
   // keeps its size when a shorter text comes, so a text that grows again
   // (an append loop) does not reallocate each time.
   const U32 needed = (length + 16) & ~15u;
   if (textCapacity >= needed)
      return needed;
   if (needed == sizeof(inlineText))
      text = inlineText;
   else if (text == gEmptyText || text == inlineText)
   {
      char* grown = static_cast<char*>(dMalloc(needed));
      dMemcpy(grown, text, text == inlineText ? sizeof(inlineText) : 1);
      text = grown;
   }
   else
      text = static_cast<char*>(dRealloc(text, needed));
   textCapacity = needed;
   return needed;
}

void Dictionary::Entry::setText(const char* value, U32 len)
{
   if (isBound())
   {
      Con::setData(kind, boundData, 0, 1, &value);
      return;
   }
   if (len < CacheParseLimit)
   {
      F64 asFloat;
      S64 asLong;
      STR.parseNumber(value, &asFloat, &asLong);
      floatCache = F32(asFloat);
      intCache = S32(asLong);
   }
   else
      floatCache = 0.0f, intCache = 0;
   kind = KindText;
   storeText(value, len);
}

void Dictionary::Entry::setFloatText(F64 value)
{
   // An integer below 10^6 prints as "%d" of itself.
   S32 whole;
   if (ScriptStringStack::isSmallWhole(value, &whole))
      return setDecimal(whole);
   F64 asFloat;
   S64 asLong;
   if (!isBound() && NumberText::shortFloatParses(value, &asFloat, &asLong))
      return setNumber(KindFloatText, F32(asFloat), S32(asLong));
   setFormattedFloat(value);
}

void Dictionary::Entry::setFormattedFloat(F64 value)
{
   F64 asFloat;
   S64 asLong;
   char formatted[NumberText::BufferSize];
   const U32 length = NumberText::formatFloat(formatted, value, &asFloat, &asLong);
   setParsedText(formatted, length, F32(asFloat), S32(asLong));
}

void Dictionary::Entry::setParsedText(const char* value, U32 len, F32 asFloat, S32 asInt)
{
   if (isBound() || len >= CacheParseLimit)
      return setText(value, len);
   floatCache = asFloat;
   intCache = asInt;
   kind = KindText;
   storeText(value, len);
}

void Dictionary::Entry::storeText(const char* value, U32 len)
{
   textName = nullptr;
   const U32 needed = reserveText(len);
   textLength = len;
   if (needed == 16 && STR.holds(value, 16))
      dMemcpy(text, value, 16);
   else
      dMemcpy(text, value, len + 1);
}

void Dictionary::Entry::copyShownText(const char* shown, U32 length)
{
   reserveText(length);
   dMemcpy(text, shown, length + 1);
}

void Dictionary::Entry::setBoundFrom(S32 numberType, void* value)
{
   const char* formatted = Con::getData(numberType, value, 0);
   Con::setData(kind, boundData, 0, 1, &formatted);
}

void Dictionary::Entry::setBoundInt(S32 value) { setBoundFrom(TypeS32, &value); }

void Dictionary::Entry::setBoundFloat(F32 value) { setBoundFrom(TypeF32, &value); }

// ---- dictionary -------------------------------------------------------------------

Dictionary::~Dictionary()
{
   if (table && table->owner == this)
   {
      clear();
      dFree(table->buckets);
      delete table;
   }
   table = nullptr;
}

void Dictionary::attach(ScriptEvalState* owningState, Dictionary* shareWith)
{
   state = owningState;
   if (shareWith)
   {
      table = shareWith->table;
      return;
   }
   table = new Table;
   table->owner = this;
   table->bucketCount = InitialBuckets;
   table->allocatedBuckets = InitialBuckets;
   table->entryCount = 0;
   table->buckets = static_cast<Entry**>(dMalloc(sizeof(Entry*) * InitialBuckets));
   dMemset(table->buckets, 0, sizeof(Entry*) * InitialBuckets);
}

/// Asks for the first entry of the bucket a few ahead of a walk over the
/// buckets: a big table's entries lie all over memory, and waiting for each
/// in turn is most of a walk's time.
static void prefetchBucketAhead(Dictionary::Entry* const* buckets, S32 at, S32 bucketCount)
{
   constexpr S32 Ahead = 8;
   if (at + Ahead < bucketCount)
      __builtin_prefetch(buckets[at + Ahead]);
}

template <class Fn>
void Dictionary::forEachEntry(Fn fn)
{
   linkSlots();
   for (S32 i = 0; i < table->bucketCount; ++i)
   {
      prefetchBucketAhead(table->buckets, i, table->bucketCount);
      for (Entry* walk = table->buckets[i]; walk;)
      {
         Entry* next = walk->next; // fn may remove walk
         fn(walk);
         walk = next;
      }
   }
}

Dictionary::Entry* Dictionary::findInTable(StringTableEntry name)
{
   for (Entry* walk = table->buckets[bucketOf(name, table->bucketCount)]; walk; walk = walk->next)
      if (walk->name == name)
         return walk;
   return nullptr;
}

void Dictionary::rehash(S32 newBucketCount)
{
   linkSlots();
   Entry** grown = static_cast<Entry**>(dMalloc(sizeof(Entry*) * size_t(newBucketCount)));
   dMemset(grown, 0, sizeof(Entry*) * size_t(newBucketCount));
   moveChainedNodes(table->buckets, U32(table->bucketCount), grown,
                    [newBucketCount](const Entry* e) { return bucketOf(e->name, newBucketCount); });
   dFree(table->buckets);
   table->buckets = grown;
   table->bucketCount = newBucketCount;
   table->allocatedBuckets = newBucketCount;
}

Dictionary::Entry* Dictionary::add(StringTableEntry name)
{
   if (Entry* existing = lookup(name))
      return existing;
   Entry* entry = Entry::make(name);
   insert(entry);
   return entry;
}

Dictionary::Entry* Dictionary::addNew(StringTableEntry name)
{
   linkSlots();
   Entry* entry = Entry::make(name);
   insert(entry);
   return entry;
}

void Dictionary::insert(Entry* entry)
{
   table->entryCount++;
   if (table->entryCount > table->bucketCount * 2)
      rehash(table->bucketCount * 4 - 1);
   Entry*& head = table->buckets[bucketOf(entry->name, table->bucketCount)];
   entry->next = head;
   head = entry;
}

void Dictionary::linkSlotEntries()
{
   // Off first: the table is complete from here on.
   slotsOutside = false;
   for (U32 i = 0; i < slotCount; i++)
      // Two slots never share an entry: a name has one slot.
      if (slots[i])
         insert(slots[i]);
}

/// An entry that goes stops being the interpreter's selected variable, which
/// an instruction after a native call would otherwise write through.
static void forgetIfCurrent(const Dictionary::Entry* entry)
{
   if (gEvalState.currentVariable == entry)
      gEvalState.currentVariable = nullptr;
}

void Dictionary::unlink(Entry** link)
{
   Entry* entry = *link;
   removals++;
   *link = entry->next;
   forgetIfCurrent(entry);
   Entry::recycle(entry);
   table->entryCount--;
}

void Dictionary::remove(Entry* entry)
{
   linkSlots();
   for (Entry** link = &table->buckets[bucketOf(entry->name, table->bucketCount)]; *link; link = &(*link)->next)
      if (*link == entry)
         return unlink(link);
}

const char* Dictionary::getValue(StringTableEntry name, bool* found)
{
   if (Entry* entry = lookup(name))
   {
      if (found)
         *found = true;
      return entry->getText();
   }
   if (found)
      *found = false;
   if (Con::gWarnUndefinedVariables)
      Con::warnf(" *** Accessed undefined variable '%s'", name);
   return "";
}

void Dictionary::setValue(StringTableEntry name, const char* value) { add(name)->setText(value ? value : ""); }

void Dictionary::bindVariable(const char* name, S32 type, void* data)
{
   char buffer[Con::NameBufferSize];
   if (name[0] != '$')
   {
      buffer[0] = '$';
      dStrcpyBounded(buffer + 1, sizeof(buffer) - 1, name);
      name = buffer;
   }
   Entry* entry = add(StringTable::insert(name));
   entry->freeText();
   entry->kind = type;
   entry->boundData = data;
}

bool Dictionary::dropVariable(const char* name)
{
   StringTableEntry interned = StringTable::lookup(name);
   Entry* entry = interned ? lookup(interned) : nullptr;
   if (!entry)
      return false;
   remove(entry);
   return true;
}

void Dictionary::deleteMatching(const char* pattern)
{
   // Unlinked where the walk finds them: a removal by entry would walk the bucket again.
   linkSlots();
   for (S32 i = 0; i < table->bucketCount; ++i)
   {
      prefetchBucketAhead(table->buckets, i, table->bucketCount);
      for (Entry** link = &table->buckets[i]; *link;)
         if (wildcardMatch(pattern, (*link)->name, false))
            unlink(link);
         else
            link = &(*link)->next;
   }
}

std::vector<Dictionary::Entry*> Dictionary::listEntries()
{
   std::vector<Entry*> entries;
   forEachEntry([&entries](Entry* e) { entries.push_back(e); });
   return entries;
}

void Dictionary::exportMatching(const char* pattern, const char* fileName, bool append)
{
   std::vector<Entry*> matches;
   forEachEntry([&](Entry* e) {
      if (wildcardMatch(pattern, e->name, false))
         matches.push_back(e);
   });
   if (matches.empty())
      return;
   std::stable_sort(matches.begin(), matches.end(),
                    [](const Entry* a, const Entry* b) { return dStrcasecmp(a->name, b->name) < 0; });

   FileStream stream;
   if (fileName)
   {
      if (!ResourceAccess::openFile(stream, fileName, append ? File::FileReadWrite : File::FileWrite))
      {
         Con::errorf("Unable to open file '%s for writing.", fileName);
         return;
      }
      if (append)
         stream.setPosition(stream.getStreamSize());
   }
   const char* lineEnd = fileName ? "\r\n" : "";

   for (Entry* e : matches)
   {
      // A name that is not an identifier could carry code into the file.
      if (!ScriptNames::isVariable(e->name))
      {
         Con::warnf("Skipping export of variable with an invalid name: %s", e->name);
         continue;
      }
      char line[ExportLineSize];
      S32 length;
      if (e->kind == KindInt)
         length = dSprintf(line, sizeof(line), "%s = %d;%s", e->name, e->intCache, lineEnd);
      else if (e->kind == KindFloat)
         length = dSprintf(line, sizeof(line), "%s = %g;%s", e->name, F64(e->floatCache), lineEnd);
      else
      {
         // Room for the escaped value: the line less the name and the punctuation.
         char escaped[ExportLineSize];
         const U32 overhead = U32(dStrlen(e->name) + dStrlen(" = \"\";") + dStrlen(lineEnd));
         const U32 room = overhead < ExportLineSize ? ExportLineSize - overhead : 1;
         expandEscapeString(escaped, e->getText(), room);
         length = dSprintf(line, sizeof(line), "%s = \"%s\";%s", e->name, escaped, lineEnd);
      }
      // A cut line would lose its ending and run into the next one, so the
      // file would no longer execute.
      if (length < 0 || U32(length) >= sizeof(line))
      {
         Con::warnf("Skipping export of variable whose name is too long for one line: %.64s...", e->name);
         continue;
      }
      if (fileName)
         stream.write(U32(dStrlen(line)), line);
      else
         Con::printf("%s", line);
   }
   if (fileName)
      stream.close();
}

void Dictionary::clear()
{
   // Slot entries outside the table are the interpreter's; it forgets them.
   slots = nullptr;
   slotCount = 0;
   slotsOutside = false;
   // Stops at the last entry: a call frame holds a few variables in many buckets.
   Entry** const buckets = table->buckets;
   const S32 bucketCount = table->bucketCount;
   S32 left = table->entryCount;
   for (S32 i = 0; i < bucketCount && left > 0; ++i)
   {
      prefetchBucketAhead(buckets, i, bucketCount);
      Entry* walk = buckets[i];
      if (!walk)
         continue;
      buckets[i] = nullptr;
      while (walk)
      {
         Entry* next = walk->next;
         forgetIfCurrent(walk);
         Entry::recycle(walk);
         left--;
         walk = next;
      }
   }
   if (table->entryCount > 0)
      removals++;
   table->entryCount = 0;
   // The bucket array keeps its allocation; only the first 15 buckets are used again.
   table->bucketCount = InitialBuckets;
}

const char* Dictionary::tabComplete(const char* prevText, S32 baseLen, bool forward)
{
   const char* best = nullptr;
   forEachEntry([&](Entry* e) {
      if (canTabComplete(prevText, best, e->name, baseLen, forward))
         best = e->name;
   });
   return best;
}

// ---- call frames ----------------------------------------------------------------------

ScriptEvalState::ScriptEvalState() { globalVars.attach(this); }

ScriptEvalState::~ScriptEvalState()
{
   while (stack.size())
      popCallFrame();
}

FrameStack::~FrameStack()
{
   while (mCount)
      pop();
   for (U32 i = 0; i < mCapacity; i++)
      delete mKept[i];
   delete[] mFrames;
   delete[] mKept;
}

void FrameStack::grow()
{
   const U32 capacity = mCapacity ? mCapacity * 2 : 64;
   Dictionary** frames = new Dictionary*[capacity]();
   Dictionary** kept = new Dictionary*[capacity]();
   for (U32 i = 0; i < mCapacity; i++)
   {
      frames[i] = mFrames[i];
      kept[i] = mKept[i];
   }
   delete[] mFrames;
   delete[] mKept;
   mFrames = frames;
   mKept = kept;
   mCapacity = capacity;
}

Dictionary* FrameStack::makeKept(ScriptEvalState* state)
{
   Dictionary* frame = new Dictionary;
   frame->attach(state);
   mKept[mCount] = frame;
   return frame;
}

void FrameStack::destroy(Dictionary* frame) { delete frame; }

void ScriptEvalState::pushSharedFrame(S32 stackIndex)
{
   Dictionary* frame = new Dictionary;
   // An index outside the stack gets a table of its own rather than a wild one.
   const bool valid = stackIndex >= 0 && U32(stackIndex) < stack.size();
   Dictionary* sharedWith = valid ? stack[U32(stackIndex)] : nullptr;
   // Code run in that frame finds its variables by name.
   if (sharedWith)
      sharedWith->linkSlots();
   frame->attach(this, sharedWith);
   stack.pushOther(frame);
}

