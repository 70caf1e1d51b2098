/*
 * Implements the set as an array of 32-bit words, where member i is bit i & 31 of word i >> 5;
 * member 70 is bit 6 of word 2. Whole-set operations work word by word, with lowMask cutting a
 * range off inside a word. Walking the members goes from start through next until the index
 * reaches MaxMembers.
 */
#include "ts/tsIntegerSet.h"

#include <bit>

#include "core/boundedReader.h"
#include "dgl/fileBytes.h"
#include "platform/platformAssert.h"

bool TSIntegerSet::test(U32 i) const
{
   AssertISV(i < MaxMembers, "TS::IntegerSet::test");
   // The range is tested again so that a bad index reads as absent if the assertion lets execution
   // continue.
   return i < MaxMembers && (mBits[i >> 5] & (1u << (i & 31)));
}

void TSIntegerSet::set(U32 i)
{
   AssertISV(i < MaxMembers, "TS::IntegerSet::set");
   if (i < MaxMembers)
      mBits[i >> 5] |= 1u << (i & 31);
}

void TSIntegerSet::clear(U32 i)
{
   AssertISV(i < MaxMembers, "TS::IntegerSet::clear");
   if (i < MaxMembers)
      mBits[i >> 5] &= ~(1u << (i & 31));
}

namespace
{
/// The mask of members 0..n-1 inside word w.
U32 lowMask(U32 n, U32 w)
{
   // For n = 40, word 0 is full, word 1 gives 0xFF and later words give 0. The two early returns
   // keep the shift between 1 and 31, as shifting by 32 is undefined.
   const U32 first = w * 32;
   if (n >= first + 32)
      return 0xFFFFFFFFu;
   if (n <= first)
      return 0;
   return (1u << (n - first)) - 1;
}
} // namespace

void TSIntegerSet::clearAll(U32 n)
{
   AssertISV(n <= MaxMembers, "TSIntegerSet::clearAll: out of range");
   // A full clear stores 0 without reading the old word, which the constructor needs because mBits
   // is still uninitialised then.
   for (U32 w = 0; w < MaxWords; w++)
      mBits[w] = n >= MaxMembers ? 0 : mBits[w] & ~lowMask(n, w);
}

void TSIntegerSet::setAll(U32 n)
{
   AssertISV(n <= MaxMembers, "TSIntegerSet::setAll: out of range");
   for (U32 w = 0; w < MaxWords; w++)
      mBits[w] |= lowMask(n, w);
}

bool TSIntegerSet::testAll(U32 n) const
{
   AssertISV(n <= MaxMembers, "TSIntegerSet::testAll: out of range");
   for (U32 w = 0; w < MaxWords; w++)
      if (mBits[w] & lowMask(n, w))
         return true;
   return false;
}

void TSIntegerSet::intersect(const TSIntegerSet& other)
{
   for (U32 w = 0; w < MaxWords; w++)
      mBits[w] &= other.mBits[w];
}

// This is the union: {1, 2} with {2, 3} becomes {1, 2, 3}.
void TSIntegerSet::overlap(const TSIntegerSet& other)
{
   for (U32 w = 0; w < MaxWords; w++)
      mBits[w] |= other.mBits[w];
}

void TSIntegerSet::takeAway(const TSIntegerSet& other)
{
   for (U32 w = 0; w < MaxWords; w++)
      mBits[w] &= ~other.mBits[w];
}

// Keeps members found in exactly one set: {1, 2} with {2, 3} becomes {1, 3}, where takeAway would
// leave {1}.
void TSIntegerSet::difference(const TSIntegerSet& other)
{
   for (U32 w = 0; w < MaxWords; w++)
      mBits[w] ^= other.mBits[w];
}

U32 TSIntegerSet::start() const
{
   for (U32 w = 0; w < MaxWords; w++)
      if (mBits[w])
         return w * 32 + U32(std::countr_zero(mBits[w]));
   return MaxMembers;
}

U32 TSIntegerSet::end() const
{
   // With 40 as the highest member, word 1 has 23 leading zeros, so the result is 32 + 32 - 23 =
   // 41.
   for (U32 w = MaxWords; w-- > 0;)
      if (mBits[w])
         return w * 32 + 32 - U32(std::countl_zero(mBits[w]));
   return 0;
}

void TSIntegerSet::next(U32& i) const
{
   i++;
   if (i >= MaxMembers)
   {
      i = MaxMembers;
      return;
   }
   U32 w = i >> 5;
   // Drops the bits below i in its word; i itself was already stepped past the old position, which
   // need not have been a member.
   U32 rest = mBits[w] & ~((1u << (i & 31)) - 1);
   while (!rest)
   {
      if (++w == MaxWords)
      {
         i = MaxMembers;
         return;
      }
      rest = mBits[w];
   }
   i = w * 32 + U32(std::countr_zero(rest));
}

U32 TSIntegerSet::count() const
{
   U32 total = 0;
   for (U32 w = 0; w < MaxWords; w++)
      total += U32(std::popcount(mBits[w]));
   return total;
}

bool TSIntegerSet::operator==(const TSIntegerSet& other) const
{
   for (U32 w = 0; w < MaxWords; w++)
      if (mBits[w] != other.mBits[w])
         return false;
   return true;
}

bool TSIntegerSet::read(BoundedReader& reader)
{
   // Words beyond the stored count stay zero because of this clear. A failure further on leaves
   // the words read so far.
   clearAll();
   U32 ignored, words;
   if (!reader.readU32(ignored) || !reader.readU32(words))
      return false;
   if (!reader.checkLimit(words, MaxWords, "set word count"))
      return false;
   for (U32 w = 0; w < words; w++)
      if (!reader.readU32(mBits[w]))
         return false;
   return true;
}

void TSIntegerSet::write(FileOutput& out) const
{
   // Trailing zero words are not written: members 3 and 40 give a count of 2, an empty set a count
   // of 0.
   U32 words = 0;
   for (U32 w = 0; w < MaxWords; w++)
      if (mBits[w])
         words = w + 1;
   out.putU32(0);
   out.putU32(words);
   for (U32 w = 0; w < words; w++)
      out.putU32(mBits[w]);
}
