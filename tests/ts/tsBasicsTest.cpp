// The fixed bit set and the packed rotations.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "core/boundedReader.h"
#include "dgl/fileBytes.h"
#include "ts/tsIntegerSet.h"
#include "ts/tsTransform.h"

namespace
{
// Writes the set to an in-memory output and copies the bytes into 32-bit words, so a test can
// compare the stream form number by number. The vector is sized by bytes / 4 but the copy takes
// the full byte count, so the output must be a whole number of words.
std::vector<U32> writtenWords(const TSIntegerSet& set)
{
   FileOutput out;
   set.write(out);
   std::vector<U32> words(out.bytes().size() / 4);
   std::memcpy(words.data(), out.bytes().data(), out.bytes().size());
   return words;
}

bool readWords(TSIntegerSet& set, const std::vector<U32>& words)
{
   // The reader covers just these words, so a list cut short makes the read run out of data and
   // return false.
   BoundedReader reader(words.data(), words.size() * 4);
   return set.read(reader);
}
} // namespace

TEST(TSIntegerSet, RangesWalksAndAlgebra)
{
   TSIntegerSet set;
   set.clearAll();
   set.setAll(33);
   EXPECT_EQ(set.start(), 0u);
   EXPECT_EQ(set.end(), 33u);
   EXPECT_TRUE(set.test(32));
   EXPECT_FALSE(set.test(33));
   EXPECT_EQ(set.count(), 33u);

   // 64 bits end exactly on a word boundary: two words are full and the third must stay 0.
   TSIntegerSet two;
   two.clearAll();
   two.setAll(64);
   EXPECT_EQ(two.words()[0], 0xFFFFFFFFu);
   EXPECT_EQ(two.words()[1], 0xFFFFFFFFu);
   EXPECT_EQ(two.words()[2], 0u);

   TSIntegerSet sparse;
   sparse.clearAll();
   sparse.set(31);
   sparse.set(64);
   // next looks strictly past the index it is given, so 31 is not found again; with no member left
   // it stops at 640, the set's capacity.
   U32 i = 31;
   sparse.next(i);
   EXPECT_EQ(i, 64u);
   sparse.next(i);
   EXPECT_EQ(i, 640u);
   // testAll(n) asks about the members below n: bit 31 is outside the first 31 bits but inside the
   // first 32.
   EXPECT_FALSE(sparse.testAll(31));
   EXPECT_TRUE(sparse.testAll(32));

   TSIntegerSet empty;
   EXPECT_EQ(empty.start(), 640u);
   EXPECT_EQ(empty.end(), 0u);

   TSIntegerSet a = set; // 0..32
   a.intersect(sparse);  // {31}
   EXPECT_EQ(a.count(), 1u);
   EXPECT_TRUE(a.test(31));
   a.overlap(sparse); // {31, 64}
   a.takeAway(set);   // {64}
   EXPECT_EQ(a.start(), 64u);
   // Both sets hold 64, so it drops out; 31, held by one side alone, comes in.
   a.difference(sparse); // {31}
   EXPECT_EQ(a.start(), 31u);
   EXPECT_EQ(a.end(), 32u);
   TSIntegerSet last;
   last.set(639);
   EXPECT_EQ(last.end(), 640u);
   last.clear(639);
   EXPECT_FALSE(last.testAll());
}

TEST(TSIntegerSet, StreamForm)
{
   TSIntegerSet set;
   set.set(0);
   set.set(5);
   // The second word counts the set's words that follow: 33 is 1 + 32, bits 0 and 5. Trailing zero
   // words are not stored, so an empty set has the count 0.
   EXPECT_EQ(writtenWords(set), (std::vector<U32>{0, 1, 33}));
   EXPECT_EQ(writtenWords(TSIntegerSet()), (std::vector<U32>{0, 0}));

   TSIntegerSet read;
   read.set(100); // reading clears first
   ASSERT_TRUE(readWords(read, {0, 2, 1, 1}));
   EXPECT_EQ(read.count(), 2u);
   EXPECT_TRUE(read.test(0));
   EXPECT_TRUE(read.test(32));

   TSIntegerSet full;
   full.setAll();
   TSIntegerSet back;
   ASSERT_TRUE(readWords(back, writtenWords(full)));
   EXPECT_EQ(back, full);

   // More than 20 words would be stored past the set: refused.
   std::vector<U32> tooMany = {0, 21};
   // Two leading words plus 21 make 23, so the data is complete and the refusal comes from the
   // count, not from running out.
   tooMany.resize(23, 1);
   TSIntegerSet refused;
   EXPECT_FALSE(readWords(refused, tooMany));
   EXPECT_FALSE(readWords(refused, {0, 3, 1})); // ends early
}

TEST(Quat16, PackingAndInterpolation)
{
   QuaternionF q;
   q.x = 0.7071f;
   q.y = -0.7071f;
   q.z = 0;
   q.w = 1;
   Quat16 packed;
   packed.setFromQuat(q);
   // 0.7071 x 32767 is about 23169.55: packing cuts the fraction towards zero for both signs
   // instead of rounding.
   EXPECT_EQ(packed.x, 23169);
   EXPECT_EQ(packed.y, -23169);
   EXPECT_EQ(packed.w, 32767);
   EXPECT_EQ(packed.getQuat().w, 1.0f);
   EXPECT_EQ(Quat16().getQuat().w, 1.0f);
   EXPECT_EQ(std::bit_cast<U32>(F32(1) * std::bit_cast<F32>(0x38000100u)), 0x38000100u);

   // The ends are negated onto the shorter arc: both become (0, 0, 0, -1).
   QuaternionF a, b, r;
   b.w = -1;
   interpolateRotation(a, b, 0.5f, r);
   EXPECT_FLOAT_EQ(r.w, -1.000037f);
   EXPECT_EQ(r.x, 0.0f);
   EXPECT_FLOAT_EQ(interpolationFactor(1.0f), 1.000037f);
   // 0.857 exactly belongs to the second polynomial.
   const F32 split = std::bit_cast<F32>(0x3F5B645Au);
   EXPECT_FLOAT_EQ(interpolationFactor(split), (split * 0.454012f - 1.403517f) * split + 1.949542f);
   EXPECT_FLOAT_EQ(interpolationFactor(0.5f), (0.5f * 0.699368f - 1.819985f) * 0.5f + 2.126369f);
   QuaternionF start;
   start.x = 0.6f;
   start.w = 0.8f;
   // The blend is only approximately normalised, so even at factor 0 the start comes back within a
   // tolerance and not bit for bit.
   interpolateRotation(start, a, 0, r);
   EXPECT_NEAR(r.x, 0.6f, 1e-4f);
   EXPECT_NEAR(r.w, 0.8f, 1e-4f);
}

TEST(ShapeTransforms, ScaleKinds)
{
   Matrix4F m;
   applyUniformScale(2, m);
   EXPECT_EQ(m.mulPoint({1, 1, 1}), (Point3F{2, 2, 2}));
   Matrix4F aligned;
   applyAlignedScale({1, 2, 3}, aligned);
   EXPECT_EQ(aligned.mulPoint({1, 1, 1}), (Point3F{1, 2, 3}));
   // Scaling x by 2 along axes turned 90 degrees about z scales world y.
   ArbitraryScale s;
   s.rotate.fromAngleAxis(AngleAxisF{{0, 0, 1}, 1.5707963f});
   s.scale = {2, 1, 1};
   Matrix4F arbitrary;
   applyArbitraryScale(s, arbitrary);
   const Point3F p = arbitrary.mulPoint({1, 1, 1});
   EXPECT_NEAR(p.x, 1, 1e-5f);
   EXPECT_NEAR(p.y, 2, 1e-5f);
   EXPECT_NEAR(p.z, 1, 1e-5f);
}
