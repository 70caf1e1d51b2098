/*
 * Keeps one shared copy of each text under a small numeric id, with separate reference counts for
 * code and for scripts. Entries sit in one growing array and are linked by index, either into a
 * hash bucket's chain or into the free list. addString finds or makes an entry, and removeString
 * frees it once both counts reach 0, after which its id can be given to another text. expandString
 * builds a tagged text from an entry and its arguments.
 */
#include "net/netStringTable.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "platform/platform.h"

NetStringTable* NetStringTable::smTable = nullptr;

void NetStringTable::create()
{
   if (!smTable)
      smTable = new NetStringTable;
}

void NetStringTable::destroy()
{
   delete smTable;
   smTable = nullptr;
}

NetStringTable::NetStringTable() : mSize(0), mFirstFree(-1), mEntries(nullptr), mStorage(StorageBlockSize)
{
   // 0 ends a chain, which is why entry 0 can never hold a string.
   for (S32& bucket : mBuckets)
      bucket = 0;
   grow();
   // Entry 0 is never handed out.
   mFirstFree = 1;
}

NetStringTable::~NetStringTable() { dFree(mEntries); }

U32 NetStringTable::bucketOf(const char* text) { return StringTable::hashString(text) % BucketCount; }

// Call only when the free list is empty, because mFirstFree is overwritten. Growing from 256 to
// 512 entries, for example, links 256 to 511 and makes 256 the first free. The array may move, so
// pointers and references to entries taken before the call are no longer valid.
void NetStringTable::grow()
{
   const U32 oldSize = mSize;
   const U32 newSize = oldSize ? oldSize * 2 : InitialSize;
   mEntries = static_cast<Entry*>(dRealloc(mEntries, sizeof(Entry) * newSize));
   for (U32 i = oldSize; i < newSize; i++)
      mEntries[i] = Entry{nullptr, 0, 0, i + 1 < newSize ? S32(i + 1) : -1};
   mSize = newSize;
   mFirstFree = S32(oldSize);
}

bool NetStringTable::isValid(U32 id) const
{
   return id != 0 && id < mSize && mEntries[id].refCount + mEntries[id].scriptRefCount > 0;
}

U32 NetStringTable::addString(const char* text)
{
   if (!text)
      text = "";
   const U32 bucket = bucketOf(text);
   for (S32 walk = mBuckets[bucket]; walk; walk = mEntries[walk].next)
      if (dStrcmp(mEntries[walk].string, text) == 0)
      {
         mEntries[walk].refCount++;
         return U32(walk);
      }

   const U32 id = U32(mFirstFree);
   mFirstFree = mEntries[id].next;
   // Grows as soon as the last free entry is taken, so mFirstFree is a usable id at the next call.
   // The entry reference below must be taken after this, since grow can move the array.
   if (mFirstFree == -1)
      grow();
   Entry& entry = mEntries[id];
   const U32 length = U32(dStrlen(text));
   char* copy = static_cast<char*>(mStorage.alloc(length + 1));
   dMemcpy(copy, text, length + 1);
   entry.string = copy;
   entry.refCount = 1;
   entry.scriptRefCount = 0;
   entry.next = mBuckets[bucket];
   mBuckets[bucket] = S32(id);
   return id;
}

void NetStringTable::incStringRef(U32 id)
{
   if (id != 0 && id < mSize)
      mEntries[id].refCount++;
}

void NetStringTable::incScriptRef(U32 id)
{
   if (id != 0 && id < mSize)
      mEntries[id].scriptRefCount++;
}

void NetStringTable::removeString(U32 id, bool isScript)
{
   if (!isValid(id))
      return;
   Entry& entry = mEntries[id];
   if (isScript)
   {
      if (entry.scriptRefCount == 0)
      {
         if (entry.refCount != 0)
            Con::errorf("removeTaggedString failed!  Ref count is already 0 for string: %s", entry.string);
         return;
      }
      entry.scriptRefCount--;
   }
   else
      entry.refCount--;
   if (entry.refCount == 0 && entry.scriptRefCount == 0)
      freeEntry(id);
}

// Follows the links themselves, so the first entry of a chain needs no special case. Unlinking
// must come before string is cleared, because the text gives the bucket. The freed id goes to the
// front of the free list and is the next one handed out.
void NetStringTable::freeEntry(U32 id)
{
   for (S32* link = &mBuckets[bucketOf(mEntries[id].string)]; *link; link = &mEntries[*link].next)
      if (U32(*link) == id)
      {
         *link = mEntries[id].next;
         break;
      }
   mEntries[id].string = nullptr;
   mEntries[id].next = mFirstFree;
   mFirstFree = S32(id);
}

const char* NetStringTable::lookupString(U32 id) const { return isValid(id) ? mEntries[id].string : nullptr; }

namespace
{
/// Appends text to buffer at *pos, stopping before the last byte.
void appendBounded(char* buffer, U32 bufferSize, U32* pos, const char* text)
{
   // Stops one byte short of the end to leave room for the closing 0.
   while (*text && *pos + 1 < bufferSize)
      buffer[(*pos)++] = *text++;
}

/// A tagged text without its 0x01, id and the space after it.
const char* untagged(const char* text)
{
   if (text[0] != 1)
      return text;
   text++;
   while (*text >= '0' && *text <= '9')
      text++;
   return *text == ' ' ? text + 1 : text;
}
} // namespace

// With id 5 for "Hi %1" and "Bob" as argv[0], the buffer gets the byte 0x01 and then "5 Hi Bob". A
// missing or null argument adds nothing, "%%" gives "%", and a lone "%" at the end is left out.
// Text that does not fit is cut.
void NetStringTable::expandString(U32 id, char* buffer, U32 bufferSize, U32 argc, const char** argv) const
{
   if (bufferSize == 0)
      return;
   char header[16];
   dSprintf(header, sizeof(header), "\x01%d ", S32(id));
   U32 pos = 0;
   appendBounded(buffer, bufferSize, &pos, header);
   if (!isValid(id))
      appendBounded(buffer, bufferSize, &pos, "<NULL>");
   else
      for (const char* walk = mEntries[id].string; *walk && pos + 1 < bufferSize; walk++)
      {
         if (*walk != '%')
         {
            buffer[pos++] = *walk;
            continue;
         }
         walk++;
         if (*walk >= '1' && *walk <= '9')
         {
            const U32 arg = U32(*walk - '1');
            if (arg < argc && argv[arg])
               appendBounded(buffer, bufferSize, &pos, untagged(argv[arg]));
         }
         else if (*walk)
            buffer[pos++] = *walk;
         else
            break;
      }
   buffer[pos < bufferSize ? pos : bufferSize - 1] = 0;
   buffer[bufferSize - 1] = 0;
}
