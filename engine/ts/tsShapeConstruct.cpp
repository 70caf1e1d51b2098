/*
 * Adds the sequences and triggers listed in a datablock to a loaded shape. The entries come from
 * the persistent fields or from unpackData, which reads in the order packData writes and records
 * in mValid whether the received paths and trigger count are acceptable. preload then loads the
 * shape, holds a reference to it, imports the sequence entries and applies the triggers, in that
 * order because a trigger finds its sequence by name. The results are stored in the shape itself,
 * whose sequencesConstructed flag keeps a later preload from adding them again.
 */
#include "ts/tsShapeConstruct.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stream.h"

IMPLEMENT_CO_DATABLOCK_V1(TSShapeConstructor);

namespace
{
constexpr U32 MaxEntryLength = 255;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

/// The word at text (up to the first blank or tab) and where the next word
/// starts (after the blanks and tabs that follow); next is null when no
/// blank or tab follows the word.
size_t splitWord(const char* text, const char*& next)
{
   // For "a/run.dsq  run" the length is 9 and next points at the second "run". A word followed
   // only by blanks gives a next that points at an empty string, not null.
   size_t length = 0;
   while (text[length] && !isBlank(text[length]))
      length++;
   if (!text[length])
   {
      next = nullptr;
      return length;
   }
   next = text + length;
   while (isBlank(*next))
      next++;
   return length;
}
} // namespace

TSShapeConstructor::TSShapeConstructor() = default;

// Gives back the reference taken in preload.
TSShapeConstructor::~TSShapeConstructor() { RefCountedObj::Release(shape); }

void TSShapeConstructor::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Media");
   addField("baseShape", TypeFilename, Offset(baseShape, TSShapeConstructor));
   endGroup("Media");
   addGroup("Sequences");
   for (U32 i = 0; i < MaxSequences; i++)
   {
      // Each field is bound by byte offset to its own element of sequences. The name is interned
      // because this buffer is gone after the iteration.
      char name[32];
      std::snprintf(name, sizeof(name), "sequence%u", i);
      addField(StringTable::insert(name), TypeFilename,
               U32(Offset(sequences, TSShapeConstructor) + i * sizeof(StringTableEntry)));
   }
   endGroup("Sequences");
   addField("animTrigger", TypeString, Offset(animTrigger, TSShapeConstructor));
}

bool TSShapeConstructor::onAdd() { return Parent::onAdd(); }

// Keeps animTriggers sorted by strcmp, since an entry's index becomes its trigger slot in
// applyAnimTrigger and entries for one sequence must stand together. With "run 0.2 a" and "walk
// 0.1 b" held, "run 0.5 c" goes to index 1 and the walk entry moves to 2. False means the table is
// full and nothing changed.
bool TSShapeConstructor::insertAnimTrigger(const char* entry)
{
   if (animTriggerCount >= MaxTriggers)
      return false;
   U32 at = 0;
   while (at < MaxTriggers && animTriggers[at] && std::strcmp(animTriggers[at], entry) < 0)
      at++;
   // Moves from the end down, so that no entry is overwritten before it has been moved up.
   for (U32 i = animTriggerCount; i > at; i--)
      animTriggers[i] = animTriggers[i - 1];
   animTriggers[at] = StringTable::insert(entry);
   animTriggerCount++;
   return true;
}

void TSShapeConstructor::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   if (std::strcmp(slotName, "animTrigger") != 0 || !animTrigger)
      return;
   if (!insertAnimTrigger(animTrigger))
      Con::errorf("TSShapeConstructor: %s has all %u animation triggers; \"%s\" is ignored.", getName() ? getName() : "",
                  MaxTriggers, animTrigger);
   // The field only passes a value on: clearing it after the entry has gone into the table lets
   // the same field be assigned repeatedly, once per trigger.
   animTrigger = nullptr;
}

void TSShapeConstructor::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(baseShape ? baseShape : "", MaxEntryLength);
   U32 count = 0;
   for (StringTableEntry s : sequences)
      count += s && s[0] ? 1 : 0;
   // Empty entries are neither counted nor sent, so the receiver gets the rest packed from index
   // 0. The bit widths here and for the trigger count must match those in unpackData.
   stream->writeInt(S32(count), 7);
   for (StringTableEntry s : sequences)
      if (s && s[0])
         stream->writeString(s, MaxEntryLength);
   count = 0;
   for (StringTableEntry s : animTriggers)
      count += s && s[0] ? 1 : 0;
   stream->writeInt(S32(count), 32);
   for (StringTableEntry s : animTriggers)
      if (s && s[0])
         stream->writeString(s, MaxEntryLength);
}

// Accepts only non-empty relative paths with forward slashes. The ".." test applies anywhere in
// the text, so "a..b/c" is refused as well as "../c".
bool TSShapeConstructor::isPlainDataPath(const char* path)
{
   if (!path || !path[0] || path[0] == '/' || std::strstr(path, "..") || std::strchr(path, '\\') ||
       std::strchr(path, ':'))
      return false;
   return true;
}

void TSShapeConstructor::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   char buffer[256];
   stream->readString(buffer);
   baseShape = StringTable::insert(buffer);
   // An empty base shape passes here, but preload returns false for it. This assignment starts the
   // verdict afresh; the checks below can only turn it to false.
   mValid = !buffer[0] || isPlainDataPath(buffer);
   const U32 sequenceCount = U32(stream->readInt(7));
   for (U32 i = 0; i < MaxSequences; i++)
   {
      // Clearing first means that slots beyond the received count keep nothing from earlier
      // values.
      sequences[i] = nullptr;
      if (i >= sequenceCount)
         continue;
      stream->readString(buffer);
      sequences[i] = StringTable::insert(buffer);
      // The file part goes to the resource layer.
      const char* alias;
      const size_t fileLength = splitWord(buffer, alias);
      // The cut comes after the whole entry has been interned, so the alias is kept there and only
      // the file part is checked.
      buffer[fileLength] = 0;
      mValid = mValid && isPlainDataPath(buffer);
   }
   const U32 triggerCount = U32(stream->readInt(32));
   // Checked before the loop because the count bounds the index into animTriggers; the false
   // mValid makes preload stop with an error.
   if (triggerCount > MaxTriggers)
   {
      Con::errorf("TSShapeConstructor: %u animation triggers received, at most %u are taken.", triggerCount,
                  MaxTriggers);
      mValid = false;
      return;
   }
   for (U32 i = 0; i < triggerCount; i++)
   {
      stream->readString(buffer);
      animTriggers[i] = StringTable::insert(buffer);
   }
}

// Takes an entry of a file, blanks or tabs, and an alias: "a/run.dsq run" imports a/run.dsq and
// adds "run" as a further name of the last sequence in the shape. Failures are described in
// errorBuffer.
bool TSShapeConstructor::importSequenceEntry(const char* entry, char* errorBuffer, U32 bufferSize)
{
   char file[MaxEntryLength + 1];
   const char* alias;
   const size_t fileLength = splitWord(entry, alias);
   if (!alias)
   {
      // Without a blank or tab there is no alias to split off.
      Con::errorf("Bad shape constructor sequence.");
      std::snprintf(errorBuffer, bufferSize, "Bad shape constructor sequence.");
      return false;
   }
   std::snprintf(file, sizeof(file), "%.*s", int(fileLength), entry);
   Stream* stream = ResourceAccess::openStream(file);
   if (!stream || stream->getStatus() != Stream::StreamOk)
   {
      ResourceAccess::closeStream(stream);
      std::snprintf(errorBuffer, bufferSize, "Missing sequence %s for %s", entry, baseShape);
      return false;
   }
   const bool imported = shape->importSequences(*stream, file);
   // Reading up to the end of the file may leave the stream at end-of-stream, so that status
   // counts as success too.
   const bool good = stream->getStatus() == Stream::StreamOk || stream->getStatus() == Stream::StreamEOS;
   ResourceAccess::closeStream(stream);
   if (!imported || !good)
   {
      std::snprintf(errorBuffer, bufferSize, "Load sequence %s failed for %s", entry, baseShape);
      return false;
   }
   if (shape->sequences.empty())
      return true;
   TSShape::Sequence& last = shape->sequences.back();
   // An existing name is reused because sequences refer to names by index, and a second entry for
   // the same text would give it two indices.
   S32 aliasIndex = shape->findName(alias);
   if (aliasIndex < 0)
   {
      shape->names.push_back(StringTable::insert(alias));
      aliasIndex = S32(shape->names.size() - 1);
   }
   // names holds at most MaxNames indices; when it is full the alias is not attached, and the
   // entry still succeeds.
   if (last.nameCount < TSShape::Sequence::MaxNames)
      last.names[last.nameCount++] = aliasIndex;
   return true;
}

// Splits an entry into sequence name, position and optional label: "run 0.5 step" in slot 3 writes
// trigger 3 with state 3 and position 0.5, and stores the hash of "step" at index 3. An entry
// without a position, or whose sequence is not found, is passed over without an error.
void TSShapeConstructor::applyAnimTrigger(U32 slot)
{
   const char* entry = animTriggers[slot];
   const char* positionText;
   const size_t nameLength = splitWord(entry, positionText);
   if (!positionText)
      return;
   char name[MaxEntryLength + 1];
   std::snprintf(name, sizeof(name), "%.*s", int(nameLength), entry);
   const char* label;
   const size_t positionLength = splitWord(positionText, label);
   char position[MaxEntryLength + 1];
   std::snprintf(position, sizeof(position), "%.*s", int(positionLength), positionText);

   const S32 nameIndex = shape->findName(name);
   const S32 index = nameIndex >= 0 ? shape->findSequence(nameIndex) : -1;
   if (index < 0 || slot >= shape->triggers.size())
      return;
   TSShape::Trigger& trigger = shape->triggers[slot];
   trigger.on = 1;
   trigger.invertWhenReversed = 0;
   trigger.state = S32(slot);
   trigger.position = F32(std::atof(position));
   TSShape::Sequence& seq = shape->sequences[size_t(index)];
   seq.numTriggers++;
   // Only the first trigger applied sets firstTrigger; later ones just raise numTriggers. This
   // relies on preload going through the slots in ascending order and on the sorted table: slots 3
   // and 4 for a sequence without triggers give first 3 and count 2.
   if (!seq.hasConstructorTriggers)
   {
      seq.firstTrigger = S32(slot);
      seq.flags |= TSShape::Sequence::MakePath;
      seq.hasConstructorTriggers = true;
   }
   if (label && label[0])
      shape->animTriggerLabelHashes[slot] = TSShape::hashTriggerLabel(label);
}

bool TSShapeConstructor::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (!mValid)
   {
      std::snprintf(errorBuffer, bufferSize, "TSShapeConstructor: refused names or counts from the network");
      return false;
   }
   // The cast gives null when the resource is not a TSShape, which ends in the same false return
   // as a missing one.
   TSShape* loaded = baseShape && baseShape[0] ? dynamic_cast<TSShape*>(ResourceAccess::load(baseShape)) : nullptr;
   // The new reference is taken before the old one is released, because both may be the same shape
   // and releasing first could drop its last reference.
   if (loaded)
      RefCountedObj::AddRef(loaded);
   RefCountedObj::Release(shape);
   shape = loaded;
   if (!shape)
      return false;
   if (shape->sequencesConstructed)
      return true;
   bool failed = false;
   // The import stands first in the || so that it runs even after an earlier entry has failed. The
   // loop ends at the first empty entry.
   for (U32 i = 0; i < MaxSequences && sequences[i] && sequences[i][0]; i++)
      failed = !importSequenceEntry(sequences[i], errorBuffer, bufferSize) || failed;
   for (U32 slot = 0; slot < MaxTriggers; slot++)
      if (animTriggers[slot] && animTriggers[slot][0])
         applyAnimTrigger(slot);
   if (!failed)
      shape->sequencesConstructed = true;
   return !failed;
}
