#include "core/stringTable.h"

#include <cstring>

#include "core/chainedBuckets.h"

#include "platform/platform.h"

namespace
{
constexpr U32 InitialBuckets = 29;
constexpr S32 ChunkBlockSize = 16376;

// The empty text lives outside the table so EmptyString is valid at any time.
const char gEmptyText[1] = "";

// Entry b is f(b)^2 mod 256, f folding ASCII capitals to lower case only.
U8 gHashTable[256];
bool gHashTableNotBuilt = true;

void buildHashTable()
{
   for (U32 b = 0; b < 256; ++b)
   {
      const U32 folded = (b >= 'A' && b <= 'Z') ? b + 32 : b;
      gHashTable[b] = U8((folded * folded) & 0xFF);
   }
   gHashTableNotBuilt = false;
}

/// Length of text, but at most n.
U32 boundedLength(const char* text, U32 n)
{
   if (n == U32_MAX)
      return U32(std::strlen(text));
   const void* end = std::memchr(text, 0, n);
   return end ? U32(static_cast<const char*>(end) - text) : n;
}

/// The eight bytes of w with ASCII capitals folded to lower case.
U64 foldWord(U64 w)
{
   constexpr U64 Ones = 0x0101010101010101ull;
   constexpr U64 High = 0x8080808080808080ull;
   const U64 low7 = w & ~High;
   const U64 atLeastA = low7 + Ones * (0x80 - 'A');
   const U64 pastZ = low7 + Ones * (0x80 - 'Z' - 1);
   const U64 capitals = atLeastA & ~pastZ & ~w & High;
   return w | (capitals >> 2);
}

/// A well-mixed hash of the text with ASCII capitals folded: the index's
/// hash, taken eight bytes at a time.
U32 foldedHash(const char* text, U32 length)
{
   U64 hash = 0x9E3779B97F4A7C15ull ^ length;
   U32 i = 0;
   for (; i + 8 <= length; i += 8)
   {
      U64 w;
      std::memcpy(&w, text + i, 8);
      hash = (hash ^ foldWord(w)) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 32;
   }
   if (i < length)
   {
      U64 w = 0;
      std::memcpy(&w, text + i, length - i);
      hash = (hash ^ foldWord(w)) * 0xFF51AFD7ED558CCDull;
   }
   hash ^= hash >> 33;
   hash *= 0xC4CEB9FE1A85EC53ull;
   hash ^= hash >> 33;
   return U32(hash);
}

/// The stored text equals the first length bytes of text and ends there.
bool sameText(const char* stored, const char* text, U32 length, bool caseSensitive)
{
   // text has no NUL in its first length bytes, so a match means stored is
   // at least that long and stored[length] can be read.
   const S32 order = caseSensitive ? dStrncmp(stored, text, length) : dStrncasecmp(stored, text, length);
   return order == 0 && stored[length] == 0;
}

/// sameText without case, for a stored text known to be length bytes long,
/// eight bytes at a time (ASCII capitals folded, as dStrncasecmp does).
bool sameFoldedText(const char* stored, const char* text, U32 length)
{
   U32 i = 0;
   for (; i + 8 <= length; i += 8)
   {
      U64 a, b;
      std::memcpy(&a, stored + i, 8);
      std::memcpy(&b, text + i, 8);
      if (a != b && foldWord(a) != foldWord(b))
         return false;
   }
   if (i == length)
      return true;
   U64 a = 0, b = 0;
   std::memcpy(&a, stored + i, length - i);
   std::memcpy(&b, text + i, length - i);
   return a == b || foldWord(a) == foldWord(b);
}

/// Case-insensitive lookups go through a second index, open-addressed and
/// keyed by a well-mixed hash of the folded text, which holds the first
/// spelling of every text (the one a chain walk finds first), so that such a
/// lookup never walks a chain. The chains, kept for case-sensitive lookups
/// and the order of spellings, are bucketed by the same hash.
struct FoldedIndex
{
   struct Slot
   {
      const char* text; ///< null for a free slot
      U32 hash;
      U32 length;
   };
   static constexpr U32 InitialSlots = 64;
   Slot* slots = nullptr;
   U32 mask = 0; ///< slot count - 1 (a power of two)
   U32 used = 0;

   void init()
   {
      slots = static_cast<Slot*>(dMalloc(sizeof(Slot) * InitialSlots));
      dMemset(slots, 0, sizeof(Slot) * InitialSlots);
      mask = InitialSlots - 1;
      used = 0;
   }

   void release()
   {
      dFree(slots);
      slots = nullptr;
   }

   /// The first spelling of the text, or null.
   const char* find(const char* text, U32 length, U32 hash) const
   {
      for (U32 i = hash & mask;; i = (i + 1) & mask)
      {
         const Slot& slot = slots[i];
         if (!slot.text)
            return nullptr;
         if (slot.hash == hash && slot.length == length && sameFoldedText(slot.text, text, length))
            return slot.text;
      }
   }

   /// Records a text no slot has a spelling of yet.
   void add(const char* text, U32 length, U32 hash)
   {
      if (2 * (used + 1) > mask + 1)
         grow();
      place(Slot{text, hash, length});
      ++used;
   }

 private:
   void place(const Slot& entry)
   {
      U32 i = entry.hash & mask;
      while (slots[i].text)
         i = (i + 1) & mask;
      slots[i] = entry;
   }

   void grow()
   {
      Slot* old = slots;
      const U32 oldCount = mask + 1;
      const U32 newCount = oldCount * 2;
      slots = static_cast<Slot*>(dMalloc(sizeof(Slot) * newCount));
      dMemset(slots, 0, sizeof(Slot) * newCount);
      mask = newCount - 1;
      for (U32 i = 0; i < oldCount; ++i)
         if (old[i].text)
            place(old[i]);
      dFree(old);
   }
};
} // namespace

struct StringTable::Table
{
   Node** buckets = nullptr;
   U32 size = 0;  ///< bucket count
   U32 count = 0; ///< interned texts, the empty one included
   ChunkedAllocator allocator{ChunkBlockSize};
   FoldedIndex index;
};

StringTable::Table* StringTable::sTable = nullptr;

const char* StringTable::EmptyString = gEmptyText;

const char* StringTable::create()
{
   if (sTable)
      return EmptyString;
   sTable = new Table;
   sTable->size = InitialBuckets;
   sTable->buckets = static_cast<Node**>(dMalloc(sizeof(Node*) * InitialBuckets));
   dMemset(sTable->buckets, 0, sizeof(Node*) * InitialBuckets);
   sTable->count = 0;

   // The empty text gets its node by hand: its text is gEmptyText.
   Node* empty = static_cast<Node*>(sTable->allocator.alloc(sizeof(Node)));
   empty->text = gEmptyText;
   empty->next = nullptr;
   empty->hash = foldedHash(gEmptyText, 0);
   sTable->buckets[empty->hash % InitialBuckets] = empty;
   sTable->count = 1;
   sTable->index.init();
   sTable->index.add(gEmptyText, 0, empty->hash);
   return EmptyString;
}

void StringTable::destroy()
{
   if (sTable)
   {
      dFree(sTable->buckets);
      sTable->index.release();
      sTable->allocator.freeBlocks();
      delete sTable;
   }
   sTable = nullptr;
}

U32 StringTable::hashStringN(const char* text, U32 n)
{
   if (gHashTableNotBuilt)
      buildHashTable();
   U32 hash = 0;
   for (U32 i = 0; text && i < n && text[i]; ++i)
      hash = (hash << 1) ^ gHashTable[U8(text[i])];
   return hash;
}

U32 StringTable::hashString(const char* text) { return hashStringN(text, U32_MAX); }

const char* StringTable::find(const char* text, U32 length, bool caseSensitive, bool add)
{
   if (!sTable)
   {
      if (!add)
         return nullptr;
      create();
   }

   const U32 folded = foldedHash(text, length);
   const char* firstSpelling = sTable->index.find(text, length, folded);
   if (!caseSensitive && (firstSpelling || !add))
      return firstSpelling;

   // The chains share the index's hash: case variants meet in one bucket.
   const U32 bucket = folded % sTable->size;
   if (caseSensitive)
      for (Node* node = sTable->buckets[bucket]; node; node = node->next)
         if (sameText(node->text, text, length, true))
            return node->text;
   if (!add)
      return nullptr;

   if (length >= U32(S32_MAX) - sizeof(Node))
      return nullptr; // beyond what any block can hold
   // The text lies just behind its node: one allocation for a new name.
   Node* node = static_cast<Node*>(sTable->allocator.alloc(U32(sizeof(Node) + length + 1)));
   char* copy = reinterpret_cast<char*>(node + 1);
   dMemcpy(copy, text, length);
   copy[length] = 0;
   node->text = copy;
   node->next = nullptr;
   node->hash = folded;
   // Only the spellings of one text need an order (the first one first): a
   // text of its own goes to the chain's head, another spelling to its end.
   Node** link = &sTable->buckets[bucket];
   if (firstSpelling)
      while (*link)
         link = &(*link)->next;
   node->next = *link;
   *link = node;
   if (!firstSpelling)
      sTable->index.add(copy, length, folded);

   ++sTable->count;
   if (sTable->count > 2 * sTable->size)
      resize(4 * sTable->size - 1);
   return copy;
}

const char* StringTable::insert(const char* text, bool caseSensitive)
{
   return insertN(text, U32_MAX, caseSensitive);
}

const char* StringTable::insertN(const char* text, U32 n, bool caseSensitive)
{
   text = text ? text : gEmptyText;
   return find(text, boundedLength(text, n), caseSensitive, true);
}

const char* StringTable::lookup(const char* text, bool caseSensitive)
{
   return lookupN(text, U32_MAX, caseSensitive);
}

const char* StringTable::lookupN(const char* text, U32 n, bool caseSensitive)
{
   text = text ? text : gEmptyText;
   return find(text, boundedLength(text, n), caseSensitive, false);
}

void StringTable::resize(U32 newSize)
{
   if (!sTable || newSize == 0)
      return;

   Node** grown = static_cast<Node**>(dMalloc(sizeof(Node*) * newSize));
   dMemset(grown, 0, sizeof(Node*) * newSize);
   moveChainedNodes(sTable->buckets, sTable->size, grown, [newSize](const Node* node) { return node->hash % newSize; });
   dFree(sTable->buckets);
   sTable->buckets = grown;
   sTable->size = newSize;
}

U32 StringTable::getItemCount() { return sTable ? sTable->count : 0; }

U32 StringTable::getBucketCount() { return sTable ? sTable->size : 0; }
