// Fields by name, the dynamic field dictionary, writing objects as script,
// saving into files between the object-write markers, and the dump listing.
#include <algorithm>
#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/scriptNames.h"
#include "console/stringStack.h"
#include "core/chunkedAllocator.h"
#include "core/fileStream.h"
#include "platform/numberText.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "sim/simBase.h"

namespace
{
// Gives access to an object's fields by name: static ones described by its class rep, and dynamic
// ones kept in a hash dictionary per object. Dictionary entries come from one shared pool, are
// matched by interned name pointer, and return to the pool's free list when removed. Writing as
// script goes from write to writeHeader and writeFields, which read values through the same name
// lookups. saveToFile wraps that output in markers, first setting two console variables that
// writeFields uses to shorten file names, and swaps the finished text in through a temporary file.
constexpr S32 FieldEntryBlockSize = 16376;
/// Room for a dynamic slot name composed with its index text.
constexpr U32 SlotNameSize = 256;
/// The scratch size of a static field write.
constexpr U32 FieldWriteSize = 2048;
// Slot name, tab and value share this buffer, so getDynamicField returns at most 255 characters
// for the three together.
constexpr U32 DynamicFieldResultSize = 256;

// saveToFile compares whole lines with these two texts. If either were changed, blocks in files
// saved earlier would no longer be recognised and a new block would be added after them.
constexpr const char* BeginMarker = "//--- OBJECT WRITE BEGIN ---";
constexpr const char* EndMarker = "//--- OBJECT WRITE END ---";
// Lines taken over from an old file are written with this ending too, whichever ending they had
// before.
constexpr const char* LineEnd = "\r\n";

// ---- the entry pool ----

struct FieldEntryPool
{
   ChunkedAllocator blocks{FieldEntryBlockSize};
   // Entries given back, linked through their own next pointers. They are reused before the
   // chunked allocator is asked for more.
   SimFieldDictionaryEntry* freeList = nullptr;
};

FieldEntryPool& entryPool()
{
   static FieldEntryPool pool;
   return pool;
}

// The entry is returned uninitialised: a reused one still has its old slot name and next pointer,
// a new one has no constructor run on it. The caller must set the fields before linking it, as
// setFieldValue does.
SimFieldDictionaryEntry* allocEntry()
{
   FieldEntryPool& pool = entryPool();
   SimFieldDictionaryEntry* entry = pool.freeList;
   if (entry)
      pool.freeList = entry->next;
   else
      entry = static_cast<SimFieldDictionaryEntry*>(pool.blocks.alloc(sizeof(SimFieldDictionaryEntry)));
   return entry;
}

/// The slot name with its index text appended, interned (insert) or looked up;
/// none, with a console error, when the two do not fit the name buffer.
StringTableEntry indexedSlotName(StringTableEntry slotName, const char* array, bool insert)
{
   // The index is appended with no separator, so slot "x" with index "3" is the same slot as the
   // plain name "x3".
   char composed[SlotNameSize];
   const S32 length = dSprintf(composed, sizeof(composed), "%s%s", slotName, array);
   if (length < 0 || U32(length) >= sizeof(composed))
   {
      Con::errorf("Field name %s%s is longer than %u characters.", slotName, array, SlotNameSize - 1);
      return nullptr;
   }
   // Reading uses lookup so that asking for an unknown slot adds nothing to the string table. A
   // null result then means that no such name was interned, and getDataField answers with empty
   // text.
   return insert ? StringTable::insert(composed) : StringTable::lookup(composed);
}

// A negative type marks an entry in the field list that holds no data. Loops over the list must
// skip it before using its offset or type.
bool isFieldMarker(const AbstractClassRep::Field& field) { return field.type < 0; }

void* elementAddress(SimObject* object, const AbstractClassRep::Field& field)
{
   return reinterpret_cast<U8*>(object) + field.offset;
}

void writeText(Stream& stream, const std::string& text) { stream.write(U32(text.size()), text.data()); }

// Three spaces a level: tabStop 2 gives six spaces.
std::string indent(U32 tabStop) { return std::string(size_t(tabStop) * 3, ' '); }

/// open, inner and close joined. Built by appending: GCC 12 at -O3 warns
/// (falsely) about overlap in "literal" + a temporary string.
std::string enclosed(const char* open, const std::string& inner, const char* close)
{
   std::string text(open);
   text += inner;
   text += close;
   return text;
}

std::string escaped(const char* value)
{
   // Leaves room for four characters for each input byte, the length of a \x escape with two
   // digits, plus the terminator.
   std::vector<char> buffer(dStrlen(value) * 4 + 1);
   expandEscapeString(buffer.data(), value, U32(buffer.size()));
   // Bytes above 127 go as \x escapes too, so saved text is plain ASCII and
   // reads back byte for byte whatever the reader's character handling.
   std::string text;
   for (const char* c = buffer.data(); *c; ++c)
   {
      // The cast matters where char is signed: byte 0xE9 would compare as negative and pass as
      // ASCII. Here it is 233 and is written as \xE9.
      if (U8(*c) < 0x80)
      {
         text += *c;
         continue;
      }
      char escape[8];
      dSprintf(escape, sizeof(escape), "\\x%02X", U8(*c));
      text += escape;
   }
   return text;
}

/// value written relative to the save file's folder ("./") or mod ("~"),
/// for file-name fields.
std::string relativeFileName(const char* value, const std::string& docRoot, const std::string& modRoot)
{
   // The roots end in a slash, and the copy starts at that slash. With docRoot "mod/data/" and
   // modRoot "mod/", "mod/data/a.png" becomes "./a.png" and "mod/b.png" becomes "~/b.png". The
   // folder is tried first because the mod root is usually a prefix of it and would match as well.
   for (const auto& [root, prefix] : {std::pair{&docRoot, "."}, std::pair{&modRoot, "~"}})
      if (!root->empty() && dStrncasecmp(value, root->c_str(), root->size()) == 0)
         return prefix + std::string(value + root->size() - 1);
   return value;
}
} // namespace

// ---- SimFieldDictionary ---------------------------------------------------------------------------

SimFieldDictionary::SimFieldDictionary()
{
   for (SimFieldDictionaryEntry*& head : mBuckets)
      head = nullptr;
}

SimFieldDictionary::~SimFieldDictionary()
{
   for (SimFieldDictionaryEntry* head : mBuckets)
      while (head)
      {
         // Read before freeEntry, which points next into the pool's free list.
         SimFieldDictionaryEntry* next = head->next;
         freeEntry(head);
         head = next;
      }
}

// Replaces the value with length characters of text plus the terminator. Both flags are cleared
// first, because a number cached for the old value, or one still waiting to be written as text,
// would otherwise override or contradict the new text.
void SimFieldDictionary::storeValue(SimFieldDictionaryEntry* entry, const char* text, U32 length)
{
   const U32 size = length + 1;
   entry->numberKnown = false;
   entry->textPending = false;
   // Most values are short and fit the buffer they have: copied without a call.
   if (size <= 16 && entry->valueBuffer && entry->capacity >= size)
      return copyShortBytes(entry->valueBuffer, text, size);
   storeInBuffer(entry, text, size);
}

// Turns a number stored without its text into text, on demand. The value buffer must already exist
// and be large enough, since nothing is allocated here. The method is const because the value
// stays the same and only its text form is filled in.
void SimFieldDictionaryEntry::writePendingText() const
{
   if (pendingFloat)
      NumberText::formatFloat(valueBuffer, F64(numberFloat));
   else
      NumberText::formatInt(valueBuffer, numberInt);
   textPending = false;
}

void SimFieldDictionary::storeInBuffer(SimFieldDictionaryEntry* entry, const char* text, U32 size)
{
   reserveBuffer(entry, size);
   // A move rather than a copy, so text may overlap the entry's own buffer, as when a value is set
   // from itself.
   dMemmove(entry->valueBuffer, text, size);
}

// Replaces the buffer without carrying the old text over, so the caller must write the whole value
// afterwards. Capacities are multiples of 16: size 16 gives 16, size 17 gives 32.
void SimFieldDictionary::growBuffer(SimFieldDictionaryEntry* entry, U32 size)
{
   // Rounded up so that a value growing by a few characters keeps its buffer.
   const U32 capacity = (size + 15) & ~15u;
   char* buffer = static_cast<char*>(dMalloc(capacity));
   dFree(entry->valueBuffer);
   entry->valueBuffer = buffer;
   entry->capacity = capacity;
}

// Counts entries given back, over all dictionaries. While it is unchanged, no entry pointer
// obtained earlier has been recycled.
U32 SimFieldDictionary::sRemovals = 0;

// Puts an entry on the free list. The caller must have unlinked it already, or be dropping the
// whole chain, because next is overwritten here. The entry's memory stays in the pool for the next
// allocEntry.
void SimFieldDictionary::freeEntry(SimFieldDictionaryEntry* entry)
{
   sRemovals++;
   dFree(entry->valueBuffer);
   entry->valueBuffer = nullptr;
   entry->textPending = false;
   entry->capacity = 0;
   entry->next = entryPool().freeList;
   entryPool().freeList = entry;
}

U32 SimFieldDictionary::bucketOf(StringTableEntry slotName) { return StringTable::hashString(slotName) % HashTableSize; }

// Returns the link that points at the entry, or the null link at the end of its bucket when the
// slot is absent. Through that link setFieldValue can append or unlink without treating the head
// of the bucket as a special case. Names are compared as pointers, so slotName must be interned.
SimFieldDictionaryEntry** SimFieldDictionary::findLink(StringTableEntry slotName)
{
   SimFieldDictionaryEntry** walk = &mBuckets[bucketOf(slotName)];
   for (; *walk; walk = &(*walk)->next)
      if ((*walk)->slotName == slotName)
         break;
   return walk;
}

// Null or empty text removes the slot, so a stored value has at least one character when it is set
// here. Setting the slot used last skips the bucket walk through mRecent.
void SimFieldDictionary::setFieldValue(StringTableEntry slotName, const char* value)
{
   const bool removing = !value || !*value;
   if (!removing && mRecent && mRecent->slotName == slotName)
      return storeValue(mRecent, value, U32(dStrlen(value)));
   SimFieldDictionaryEntry** walk = findLink(slotName);
   SimFieldDictionaryEntry* entry = *walk;
   if (removing)
   {
      if (entry)
      {
         // mRecent must point at a live entry of this dictionary or be null. Left in place, it
         // would lead the next lookup to an entry that is on the free list.
         if (entry == mRecent)
            mRecent = nullptr;
         *walk = entry->next;
         freeEntry(entry);
         --mCount;
      }
      return;
   }
   if (!entry)
   {
      // numberKnown is the one state flag not set in this block; storeValue below clears it.
      entry = allocEntry();
      entry->slotName = slotName;
      entry->valueBuffer = nullptr;
      entry->textPending = false;
      entry->capacity = 0;
      entry->next = nullptr;
      *walk = entry;
      ++mCount;
   }
   storeValue(entry, value, U32(dStrlen(value)));
   mRecent = entry;
}

const char* SimFieldDictionary::getFieldValue(StringTableEntry slotName) const
{
   const SimFieldDictionaryEntry* entry = findEntry(slotName);
   return entry ? entry->getValue() : nullptr;
}

// Remembers the entry it finds in mRecent, even though it is const, so repeated access to one slot
// costs a single pointer comparison. A miss leaves mRecent as it was.
SimFieldDictionaryEntry* SimFieldDictionary::findEntry(StringTableEntry slotName) const
{
   if (mRecent && mRecent->slotName == slotName)
      return mRecent;
   for (SimFieldDictionaryEntry* walk = mBuckets[bucketOf(slotName)]; walk; walk = walk->next)
      if (walk->slotName == slotName)
      {
         mRecent = walk;
         return walk;
      }
   return nullptr;
}

// Merges rather than replaces: slots that other lacks keep their values here. A null other copies
// nothing, as the iterator treats it as an empty dictionary.
void SimFieldDictionary::assignFrom(const SimFieldDictionary* other)
{
   if (other == this)
      return;
   for (SimFieldDictionaryIterator it(other); *it; ++it)
      setFieldValue((*it)->slotName, (*it)->getValue());
}

SimFieldDictionaryIterator::SimFieldDictionaryIterator(const SimFieldDictionary* dictionary)
    : mDictionary(dictionary)
{
   operator++();
}

// Moves along the current bucket, then on to the next one that has entries. The current entry must
// not be removed before this call, since its next pointer would then lead into the pool's free
// list.
SimFieldDictionaryEntry* SimFieldDictionaryIterator::operator++()
{
   if (!mDictionary)
      return nullptr;
   if (mEntry)
      mEntry = mEntry->next;
   // The increment comes before the test, so mBucket has to start at -1 for bucket 0 to be
   // visited. Once past the last bucket, further calls keep returning null.
   while (!mEntry && ++mBucket < S32(SimFieldDictionary::HashTableSize))
      mEntry = mDictionary->mBuckets[mBucket];
   return mEntry;
}

// ---- fields by name ----------------------------------------------------------------------------------

void SimObject::setDataField(StringTableEntry slotName, const char* array, const char* value)
{
   // Static fields come first: when one has this name, the dynamic slot is not touched. If neither
   // kind may be modified, the value is dropped without a message.
   if (isModStaticFields())
      if (const AbstractClassRep::Field* field = findField(slotName))
      {
         setStaticField(*field, array, value);
         return;
      }
   if (isModDynamicFields())
      setDynamicField(slotName, array, value);
}

void SimObject::setStaticField(const AbstractClassRep::Field& field, const char* array, const char* value)
{
   if (isFieldMarker(field))
      return;
   // No index means element 0.
   const S32 element = array ? dAtoi(array) : 0;
   ConsoleBaseType* type = ConsoleBaseType::getType(field.type);
   if (type && element >= 0 && element < field.elementCount)
   {
      char prepared[FieldWriteSize];
      char copy[FieldWriteSize];
      const char* text = type->prepData(value, prepared, sizeof(prepared));
      // Terminated within its bound: no need to clear the 2 KB first.
      dStrcpyBounded(copy, sizeof(copy), text);
      // setFn receives the private copy of the prepared text and decides by its result whether the
      // value is stored at the field's address.
      if (field.setFn(this, copy))
         Con::setData(field.type, elementAddress(this, field), element, 1, &value, field.table, 0);
   }
   if (field.validator)
      field.validator->validateType(this, elementAddress(this, field));
   onStaticModified(field.name);
}

void SimObject::setDynamicField(StringTableEntry slotName, const char* array, const char* value)
{
   // The slot name carries the index, but the hook at the end is given the name without it.
   StringTableEntry slot = array ? indexedSlotName(slotName, array, true) : slotName;
   if (!slot)
      return;
   if (!mFieldDictionary)
      mFieldDictionary = new SimFieldDictionary;
   mFieldDictionary->setFieldValue(slot, value);
   onDynamicModified(slotName);
}

SimFieldDictionaryEntry* SimObject::findDynamicEntry(StringTableEntry slotName)
{
   // A static field of the name would come first once static fields are modifiable.
   if (!slotName || !isModDynamicFields() || !mFieldDictionary || findField(slotName))
      return nullptr;
   return mFieldDictionary->findEntry(slotName);
}

namespace
{
/// The object's rep, when the object is exactly of its rep's class (a
/// subclass without a rep of its own answers with its parent's); else none.
const AbstractClassRep* exactRep(const SimObject& object)
{
   // The rep's flags describe its own class. A subclass without a rep may override a hook the rep
   // says is kept, so for such an object the two methods below answer false.
   const AbstractClassRep* rep = object.getClassRep();
   return rep && rep->typeInfo && typeid(object) == *rep->typeInfo ? rep : nullptr;
}
} // namespace

bool SimObject::keepsBaseDynamicHook() const
{
   const AbstractClassRep* rep = exactRep(*this);
   return rep && rep->keepsBaseDynamicHook;
}

bool SimObject::keepsBaseGroupHooks() const
{
   const AbstractClassRep* rep = exactRep(*this);
   return rep && rep->keepsBaseGroupHooks;
}

const char* SimObject::getDataField(StringTableEntry slotName, const char* array)
{
   if (isModStaticFields())
      if (const AbstractClassRep::Field* field = findField(slotName))
      {
         if (isFieldMarker(*field))
            return "";
         const S32 element = array ? dAtoi(array) : 0;
         // An array field needs an index to be read: with four elements, no index gives empty
         // text, "3" gives the last element and "4" gives empty text again.
         if ((!array && field->elementCount != 1) || element < 0 || element >= field->elementCount)
            return "";
         const char* text = Con::getData(field->type, elementAddress(this, *field), element, field->table,
                                         field->flags);
         const char* shown = field->getFn(this, text);
         return shown ? shown : "";
      }
   if (isModDynamicFields() && mFieldDictionary)
   {
      StringTableEntry slot = array ? indexedSlotName(slotName, array, false) : slotName;
      const char* value = slot ? mFieldDictionary->getFieldValue(slot) : nullptr;
      return value ? value : "";
   }
   return "";
}

void SimObject::assignFieldsFrom(SimObject* parent)
{
   if (!parent || parent == this)
      return;
   // Offsets and types match only when both objects share a rep. With different reps the static
   // fields are left alone, while dynamic fields are still merged.
   if (getClassRep() && getClassRep() == parent->getClassRep())
      for (const AbstractClassRep::Field& field : getFieldList())
      {
         if (isFieldMarker(field))
            continue;
         // Elements are copied directly, without the set function or validator that setStaticField
         // uses.
         for (S32 i = 0; i < field.elementCount; ++i)
            Con::copyData(field.type, elementAddress(this, field), elementAddress(parent, field), i, field.table,
                          field.flags);
      }
   if (parent->mFieldDictionary)
   {
      if (!mFieldDictionary)
         mFieldDictionary = new SimFieldDictionary;
      mFieldDictionary->assignFrom(parent->mFieldDictionary);
   }
}

// ---- writing as script ---------------------------------------------------------------------------------

bool SimObject::writeField(StringTableEntry fieldName, const char* value) { return value && *value; }

// Writes the opening line, such as new SimGroup(Name) {, with nothing between the parentheses for
// an unnamed object. False means that nothing was written, and write must then stop, or fields
// would appear without a header.
bool SimObject::writeHeader(Stream& stream, U32 tabStop, U32 flags)
{
   const bool asDataBlock = (flags & AsDataBlock) != 0;
   std::string name = mObjectName ? mObjectName : "";
   if (!name.empty() && !ScriptNames::isName(name.c_str()))
   {
      // A name is read back as code: a data block's must be a plain name, an
      // object's may be a quoted text.
      if (asDataBlock)
      {
         Con::warnf("SimObject::write: data block name \"%s\" is not a valid name; %s is not saved.",
                    escaped(name.c_str()).c_str(), getIdString());
         return false;
      }
      name = enclosed("\"", escaped(name.c_str()), "\"");
   }
   writeText(stream, indent(tabStop) + (asDataBlock ? "datablock " : "new ") + getClassName() + "(" + name + ") {" +
                        LineEnd);
   return true;
}

void SimObject::write(Stream& stream, U32 tabStop, U32 flags)
{
   if ((flags & SelectedOnly) && !isSelected())
      return;
   if (!writeHeader(stream, tabStop, flags))
      return;
   writeFields(stream, tabStop + 1);
   writeText(stream, indent(tabStop) + "};" + LineEnd);
}

void SimObject::writeFields(Stream& stream, U32 tabStop)
{
   // Both are empty unless a save is in progress. relativeFileName skips an empty root, so file
   // names are then written unchanged.
   const std::string docRoot = Con::getVariable("$DocRoot");
   const std::string modRoot = Con::getVariable("$ModRoot");
   for (const AbstractClassRep::Field& field : getFieldList())
   {
      if (isFieldMarker(field))
         continue;
      for (S32 i = 0; i < field.elementCount; ++i)
      {
         char index[16];
         dSprintf(index, sizeof(index), "%d", i);
         // The index is passed even for single fields, where getDataField accepts "0". Only the
         // written name differs: a field of one element gets no brackets, an array element is
         // written as name[2].
         const std::string value = getDataField(StringTable::insert(field.name), index);
         if (!writeField(field.name, value.c_str()))
            continue;
         std::string line = indent(tabStop) + field.name;
         if (field.elementCount != 1)
            line += enclosed("[", index, "]");
         const std::string text =
            field.type == TypeFilename ? relativeFileName(value.c_str(), docRoot, modRoot) : value;
         writeText(stream, line + " = \"" + escaped(text.c_str()) + "\";" + LineEnd);
      }
   }
   if (!mFieldDictionary || !mCanSaveFieldDictionary)
      return;
   for (SimFieldDictionaryIterator it(mFieldDictionary); *it; ++it)
   {
      const SimFieldDictionaryEntry* entry = *it;
      // A slot hidden by a static field is left out, because on reading back its assignment would
      // go to the static field.
      if (findField(entry->slotName) || !writeField(entry->slotName, entry->getValue()))
         continue;
      // The slot name is written as bare code, with no quotes round it, so a name that does not
      // parse would spoil the whole saved object.
      if (!ScriptNames::isName(entry->slotName))
      {
         Con::warnf("SimObject::writeFields: field name \"%s\" of %s is not a valid name and is not saved.",
                    escaped(entry->slotName).c_str(), getIdString());
         continue;
      }
      writeText(stream,
                indent(tabStop + 1) + entry->slotName + " = \"" + escaped(entry->getValue()) + "\";" + LineEnd);
   }
}

// ---- saving into a file ----------------------------------------------------------------------------------

namespace
{
/// The whole file as lines (ending at "\r\n", "\r" or "\n"); a missing file has none.
std::vector<std::string> readLines(const char* fileName)
{
   std::vector<std::string> lines;
   File file;
   if (file.open(fileName, File::FileRead) != Stream::StreamOk)
      return lines;
   std::string text(file.getSize(), '\0');
   U32 got = 0;
   file.read(U32(text.size()), text.data(), &got);
   // Drops the part that was not read, so a short read does not leave null characters in the last
   // line.
   text.resize(got);
   file.close();
   size_t start = 0;
   for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\r' || text[i] == '\n')
      {
         lines.push_back(text.substr(start, i - start));
         if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
         start = i + 1;
      }
   // Keeps a last line without an ending. A file that does end with one gets no extra empty line:
   // "a\r\nb\n" gives "a" and "b".
   if (start < text.size())
      lines.push_back(text.substr(start));
   return lines;
}

// The folder up to and including a slash, or empty text without one. For "mod/data/x.cs" the first
// slash gives "mod/" and the last gives "mod/data/".
std::string folderOf(const char* fileName, bool firstSlash)
{
   const char* slash = firstSlash ? dStrchr(fileName, '/') : dStrrchr(fileName, '/');
   return slash ? std::string(fileName, size_t(slash - fileName) + 1) : std::string();
}
} // namespace

bool SimObject::saveToFile(const char* fileName, bool selectedOnly, bool membersOnly, bool asDataBlock)
{
   const U32 flags = (selectedOnly ? U32(SelectedOnly) : 0u) | (membersOnly ? U32(MembersOnly) : 0u) |
                     (asDataBlock ? U32(AsDataBlock) : 0u);
   const std::vector<std::string> old = readLines(fileName);

   // The text goes to a file beside the old one, which is replaced only once
   // everything was written: a failed save never costs the old file.
   const std::string temporary = std::string(fileName) + ".tmp";
   FileStream stream;
   if (!stream.open(temporary.c_str(), File::FileWrite))
      return false;

   // Set after the file is open, so the early return above cannot leave them behind, and cleared
   // again once writing is done.
   Con::setVariable("$DocRoot", folderOf(fileName, false).c_str());
   Con::setVariable("$ModRoot", folderOf(fileName, true).c_str());

   size_t line = 0;
   // Without a begin marker this copies the whole old file, and the new block lands at its end.
   for (; line < old.size() && old[line] != BeginMarker; ++line)
      writeText(stream, old[line] + LineEnd);
   const size_t blockStart = line;
   writeText(stream, std::string(BeginMarker) + LineEnd);
   write(stream, 0, flags);
   writeText(stream, std::string(EndMarker) + LineEnd);
   // Skip the old block; a block without its end marker keeps what follows it.
   for (; line < old.size() && old[line] != EndMarker; ++line)
   {
   }
   // For old lines A, BEGIN, x, END, B the skip stops at index 3 and copying resumes at 4, with B.
   // Without END it resumes at blockStart + 1, so x and B are kept. Without BEGIN the result lies
   // past the end and nothing more is copied.
   line = line < old.size() ? line + 1 : blockStart + 1;
   for (; line < old.size(); ++line)
      writeText(stream, old[line] + LineEnd);

   Con::setVariable("$DocRoot", "");
   Con::setVariable("$ModRoot", "");

   // A short write (a full disk) shows as a file smaller than what was written.
   const U32 size = stream.getPosition();
   // The position is taken before the close, the file size after it, so that the comparison sees
   // everything the stream had still buffered.
   const bool flushed = stream.flush();
   stream.close();
   const bool written = flushed && Platform::getFileSize(temporary.c_str()) == size;
   // The replacement is attempted only after the size check has passed; either failure deletes the
   // temporary file.
   if (!written || !replaceWrittenFile(temporary.c_str(), fileName))
   {
      Con::errorf("SimObject::saveToFile: could not write %s; the old file is kept.", fileName);
      dFileDelete(temporary.c_str());
      return false;
   }
   return true;
}

// ---- dump ----------------------------------------------------------------------------------------------

namespace
{
bool lessIgnoringCase(const char* a, const char* b) { return dStrcasecmp(a, b) < 0; }

void printAssignment(const std::string& left, const char* value)
{
   Con::printf("%s", (left + " = \"" + escaped(value) + "\"").c_str());
}
} // namespace

void SimObject::dump()
{
   Con::printf("Member Fields:");
   std::vector<const AbstractClassRep::Field*> fields;
   for (const AbstractClassRep::Field& field : getFieldList())
      if (!isFieldMarker(field))
         fields.push_back(&field);
   // Stable, so names that differ only in case stay in declaration order.
   std::stable_sort(fields.begin(), fields.end(), [](const auto* a, const auto* b) {
      return lessIgnoringCase(a->name, b->name);
   });
   for (const AbstractClassRep::Field* field : fields)
      for (S32 i = 0; i < field->elementCount; ++i)
      {
         // Reads the stored data directly, so the listing does not pass through the field's get
         // function as getDataField does.
         const char* text = Con::getData(field->type, elementAddress(this, *field), i, field->table, field->flags);
         if (!text)
            continue;
         std::string left = std::string("  ") + field->name;
         if (field->elementCount != 1)
            left += enclosed("[", std::to_string(i), "]");
         printAssignment(left, text);
      }

   Con::printf("Tagged Fields:");
   std::vector<const SimFieldDictionaryEntry*> tagged;
   // An object without dynamic fields has a null dictionary, which the iterator accepts. The
   // collected pointers stay valid because nothing is removed while listing.
   for (SimFieldDictionaryIterator it(mFieldDictionary); *it; ++it)
      if (!findField((*it)->slotName))
         tagged.push_back(*it);
   std::stable_sort(tagged.begin(), tagged.end(), [](const auto* a, const auto* b) {
      return lessIgnoringCase(a->slotName, b->slotName);
   });
   for (const SimFieldDictionaryEntry* entry : tagged)
      printAssignment(std::string("  ") + entry->slotName, entry->getValue());

   Con::printf("Methods:");
   if (!mNameSpace)
      return;
   DynamicArray<Namespace::Entry*> entries;
   mNameSpace->collectEntries(entries);
   for (Namespace::Entry* entry : entries)
      Con::printf("  %s() - %s", entry->functionName, entry->usage ? entry->usage : "");
}

// ---- script methods ------------------------------------------------------------------------------------

ConsoleMethod(SimObject, getDynamicFieldCount, S32, 2, 2, "")
{
   const SimFieldDictionary* dictionary = object->getFieldDictionary();
   return dictionary ? S32(dictionary->getNumFields()) : 0;
}

ConsoleMethod(SimObject, getDynamicField, const char*, 3, 3, "")
{
   // The index counts in bucket order, which is neither the order of creation nor alphabetical,
   // and adding or removing slots can shift it.
   SimFieldDictionaryIterator it(object->getFieldDictionary());
   for (S32 n = dAtoi(argv[2]); n > 0 && *it; --n)
      ++it;
   const SimFieldDictionaryEntry* entry = *it;
   if (!entry)
   {
      Con::warnf("Invalid dynamic field index passed to SimObject::getDynamicField!");
      return "";
   }
   char* result = Con::getReturnBuffer(DynamicFieldResultSize);
   dSprintf(result, DynamicFieldResultSize, "%s\t%s", entry->slotName, entry->getValue());
   return result;
}

ConsoleMethod(SimObject, dump, void, 2, 2, "") { object->dump(); }
