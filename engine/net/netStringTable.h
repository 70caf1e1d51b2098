// NetStringTable: the process-wide table of tagged strings.
//
// Concepts:
// - A tagged string is a text that server and client refer to by a small
//   number instead of sending it again. In script it is written as the byte
//   0x01 followed by the decimal id (id 12: 0x01 '1' '2').
// - Each distinct text (compared case-sensitively) has one id. Code
//   references (refCount) and script references (scriptRefCount) are
//   counted apart; an id is valid while either is above 0 and is handed out
//   again after the last reference goes. Id 0 is never used.
// - The entry array starts with 16 entries and doubles when its last free
//   entry is taken, so ids never move. Texts are copied once into 64 KB
//   blocks and are not reclaimed when their entry is freed.
//
// Rules: main thread only. create() right after the console starts,
// destroy() at shutdown.
#pragma once

#include "core/chunkedAllocator.h"
#include "platform/types.h"

class NetStringTable
{
public:
   static constexpr U32 InitialSize = 16;
   static constexpr U32 BucketCount = 2128;
   static constexpr S32 StorageBlockSize = 64 * 1024;

   struct Entry
   {
      const char* string;
      U32 refCount;
      U32 scriptRefCount;
      /// Next entry of the same bucket while used; next free entry (-1 ends) while free.
      S32 next;
   };

   static void create();
   static void destroy();
   /// The table, or none before create / after destroy.
   static NetStringTable* get() { return smTable; }

   /// The id of text (added when new); adds one code reference.
   U32 addString(const char* text);
   void incStringRef(U32 id);
   void incScriptRef(U32 id);
   /// Drops one reference of that kind; frees the id when none remain. A
   /// script reference released once too often prints an error (while the
   /// text is in use) and changes nothing.
   void removeString(U32 id, bool isScript = false);
   /// The text of a valid id, else none (also for 0 and ids out of range).
   const char* lookupString(U32 id) const;
   /// Writes 0x01, "%d " and the id's text with "%1".."%9" replaced by the
   /// arguments (a tagged argument without its 0x01, id and space), or
   /// "<NULL>" for an invalid id; always within bufferSize and terminated.
   void expandString(U32 id, char* buffer, U32 bufferSize, U32 argc, const char** argv) const;

   U32 getSize() const { return mSize; }
   const Entry& getEntry(U32 id) const { return mEntries[id]; }

private:
   NetStringTable();
   ~NetStringTable();
   NetStringTable(const NetStringTable&) = delete;
   NetStringTable& operator=(const NetStringTable&) = delete;

   bool isValid(U32 id) const;
   static U32 bucketOf(const char* text);
   /// Doubles the entry array; the new entries become the free list.
   void grow();
   void freeEntry(U32 id);

   U32 mSize;
   S32 mFirstFree;
   Entry* mEntries;
   S32 mBuckets[BucketCount];
   ChunkedAllocator mStorage;

   static NetStringTable* smTable;
};
