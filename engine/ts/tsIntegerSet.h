// TSIntegerSet: a fixed set of the integers 0..639 (20 words of bits), the
// set type of sequences and of node animation. A plain value: copying it
// copies the bits, nothing is allocated.
#pragma once

#include "platform/types.h"

class BoundedReader;
class FileOutput;

class TSIntegerSet
{
public:
   static constexpr U32 MaxWords = 20;
   static constexpr U32 MaxMembers = MaxWords * 32;

   TSIntegerSet() { clearAll(); }

   bool test(U32 i) const;
   void set(U32 i);
   void clear(U32 i);

   /// Members 0..n-1 (n at most 640).
   void clearAll(U32 n = MaxMembers);
   void setAll(U32 n = MaxMembers);
   /// Whether any of 0..n-1 is a member.
   bool testAll(U32 n = MaxMembers) const;

   void intersect(const TSIntegerSet& other);
   void overlap(const TSIntegerSet& other);
   void takeAway(const TSIntegerSet& other);
   void difference(const TSIntegerSet& other);

   /// The lowest member, 640 when empty.
   U32 start() const;
   /// One past the highest member, 0 when empty.
   U32 end() const;
   /// Moves i to the next member above it; 640 when there is none.
   void next(U32& i) const;
   /// The number of members.
   U32 count() const;

   bool operator==(const TSIntegerSet& other) const;

   /// The stream form: an ignored word, a word count, the words. A count
   /// above 20 is refused (the reader fails) rather than stored past the set.
   bool read(BoundedReader& reader);
   void write(FileOutput& out) const;

   const U32* words() const { return mBits; }

private:
   U32 mBits[MaxWords];
};
