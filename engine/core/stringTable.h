// StringTable: one shared copy of every text the engine treats as a name.
//
// Interning a text returns the pointer to its shared copy, so two interned
// names are equal exactly when their pointers are; code everywhere compares
// names by pointer. Texts are never removed one by one: every pointer the
// table returned stays valid until StringTable::destroy. Names compare
// case-insensitively (ASCII letters fold) unless caseSensitive is asked for;
// all case variants of a text share a bucket because the hash folds case.
// StringTable::EmptyString is the interned empty text: code uses it to mean
// "no name". A null text counts as the empty text.
#pragma once

#include "core/chunkedAllocator.h"
#include "platform/types.h"

/// An interned name: compare by pointer.
typedef const char* StringTableEntry;

class StringTable
{
 public:
   /// The interned empty text (valid before create too, and the same pointer in every table).
   static const char* EmptyString;

   /// Builds the global table and returns EmptyString; when a table exists, changes nothing.
   static const char* create();
   /// Frees the global table (if any); every interned pointer becomes invalid.
   static void destroy();

   /// The shared copy of text, added when no equal one is present (creates the table when needed).
   static const char* insert(const char* text, bool caseSensitive = false);
   /// Interns the first n bytes of text (fewer when a NUL comes first); any length.
   static const char* insertN(const char* text, U32 n, bool caseSensitive = false);
   /// The shared copy of text, or null when absent; never inserts.
   static const char* lookup(const char* text, bool caseSensitive = false);
   /// The shared copy whose whole text equals the first n bytes of text, or null.
   static const char* lookupN(const char* text, U32 n, bool caseSensitive = false);

   /// The engine's general string hash; folds ASCII capitals, works without a table.
   static U32 hashString(const char* text);
   /// The same hash over the first n bytes.
   static U32 hashStringN(const char* text, U32 n);

   /// Re-buckets every text into newSize buckets, keeping each chain's order.
   static void resize(U32 newSize);

   /// Number of interned texts (the empty text included); 0 without a table.
   static U32 getItemCount();
   /// Number of buckets; 0 without a table.
   static U32 getBucketCount();

 private:
   struct Node
   {
      const char* text;
      Node* next;
      /// The folded hash of text, kept so that a new name is hashed once and
      /// a resize moves nodes without reading their texts.
      U32 hash;
   };
   struct Table;
   static Table* sTable; ///< the one global instance

   static const char* find(const char* text, U32 length, bool caseSensitive, bool add);
};
