#include <gtest/gtest.h>

#include <vector>

#include "math/mRandom.h"

namespace
{
struct SequenceCase
{
   const char* name;
   S32 seed;
   std::vector<S32> expected; // the first values of nextInt
};

// Park-Miller values; the R250-free cases are the documented ones, the
// negative seeds exercise the wrapped product with a signed remainder.
const SequenceCase kLcgCases[] = {
   {"seed 1", 1, {16807, 282475249, 1622650073}},
   {"split above 127773", 127774, {13971}},
   {"seed 0 stays 0", 0, {0, 0}},
   {"0xDEADBEEF as signed", S32(0xDEADBEEFu), {1624390889, 178067112, 1329231113}},
   {"small negative", -5, {-84035}},
   {"largest seed", 2147483646, {2147466840}},
};

TEST(MRandomLCG, GivesTheParkMillerSequenceForEachSeed)
{
   for (const SequenceCase& c : kLcgCases)
   {
      MRandomLCG fromConstructor(c.seed);
      MRandomLCG fromSetSeed(12345);
      fromSetSeed.setSeed(c.seed);
      for (size_t i = 0; i < c.expected.size(); i++)
      {
         EXPECT_EQ(fromConstructor.nextInt(), c.expected[i]) << c.name << " value " << i;
         EXPECT_EQ(fromSetSeed.nextInt(), c.expected[i]) << c.name << " value " << i;
      }
      EXPECT_EQ(fromConstructor.getSeed(), c.expected.back()) << c.name;
   }
}

// Reference values computed independently from the seeding and step rules.
// Index 250 is the first value that reuses table word 0, already rewritten by
// the first step.
struct R250Case
{
   S32 seed;
   S32 first, second, at249, at250, at251;
};
const R250Case kR250Cases[] = {
   {1, 1265211465, 1102942504, 664260393, 8400, 679961112},
   {12345, 1527253377, 1584689825, 942329684, 103741205, 434809827},
   {S32(0xDEADBEEFu), 768514299, 608022058, 1594026590, 812195447, 1792913626},
};

TEST(MRandomR250, GivesTheShiftRegisterSequenceForEachSeed)
{
   for (const R250Case& c : kR250Cases)
   {
      MRandomR250 gen(c.seed);
      MRandomR250 twin(7);
      twin.setSeed(c.seed);
      std::vector<S32> values;
      for (int i = 0; i < 600; i++)
      {
         values.push_back(gen.nextInt());
         ASSERT_EQ(twin.nextInt(), values.back()) << "seed " << c.seed << " value " << i;
         ASSERT_GE(values.back(), 0);
      }
      EXPECT_EQ(values[0], c.first) << c.seed;
      EXPECT_EQ(values[1], c.second) << c.seed;
      EXPECT_EQ(values[249], c.at249) << c.seed;
      EXPECT_EQ(values[250], c.at250) << c.seed;
      EXPECT_EQ(values[251], c.at251) << c.seed;
   }
}

TEST(MRandomDefaultSeed, GlobalRandomTakesTheFirstDefaultSeedAndLaterOnesFollowTheFormula)
{
   // The default-seed state starts at 1376312589 and is advanced once for globalRandom.
   EXPECT_EQ(globalRandom.getSeed(), 29377);

   MRandomLCG unseeded;
   const U32 previous = U32(unseeded.getSeed());
   const S32 next = nextDefaultSeed();
   EXPECT_EQ(U32(next), ((previous * 22695477u + 1u) >> 16) & 0x7FFFu);
   EXPECT_GE(next, 0);
   EXPECT_LE(next, 32767);

   // An unseeded R250 takes the next default seed too.
   const S32 expectedSeed = S32(((U32(next) * 22695477u + 1u) >> 16) & 0x7FFFu);
   MRandomR250 unseededR250;
   MRandomR250 seeded(expectedSeed);
   EXPECT_EQ(unseededR250.nextInt(), seeded.nextInt());
}

/// A generator that always returns one value, to probe the shared operations.
class FixedGenerator : public MRandomGenerator
{
public:
   explicit FixedGenerator(S32 v) : value(v) {}
   void setSeed(S32 seed) override { value = seed; }
   S32 nextInt() override { return value; }
   S32 value;
};

TEST(MRandomGenerator, NextFloatStaysBelowOne)
{
   struct Case
   {
      S32 value;
      F32 expected;
   };
   const Case cases[] = {
      {0, 0.0f},
      {1 << 30, 0.5f},
      {16807, 16807.0f / 2147483648.0f},
   };
   for (const Case& c : cases)
      EXPECT_FLOAT_EQ(FixedGenerator(c.value).nextFloat(), c.expected) << c.value;

   // The largest 31-bit values would round to 1.0 in single precision.
   for (S32 v : {S32_MAX, S32_MAX - 1, S32_MAX - 63})
   {
      const F32 f = FixedGenerator(v).nextFloat();
      EXPECT_LT(f, 1.0f) << v;
      EXPECT_GT(f, 0.9999999f) << v;
   }

   MRandomLCG lcg(1);
   for (int i = 0; i < 10000; i++)
   {
      const F32 f = lcg.nextFloat();
      ASSERT_GE(f, 0.0f);
      ASSERT_LT(f, 1.0f);
   }
}

TEST(MRandomGenerator, NextIntModReducesOnUnsignedValuesAndSurvivesAZeroModulus)
{
   struct Case
   {
      S32 value;
      U32 modulus;
      U32 expected;
   };
   const Case cases[] = {
      {17, 5, 2},
      {17, 1, 0},     // a range of one value
      {-1, 10, 5},    // 0xFFFFFFFF mod 10: unsigned, not a negative remainder
      {123456, 0, 123456}, // the whole 32-bit range: the draw itself
      {-7, 0, 0xFFFFFFF9u},
   };
   for (const Case& c : cases)
      EXPECT_EQ(FixedGenerator(c.value).nextIntMod(c.modulus), c.expected)
         << c.value << " mod " << c.modulus;
}

/// A journal stand-in that holds its value items in memory.
class FakeSeedJournal : public RandomSeedJournal
{
public:
   bool recording = false;
   bool playing = false;
   std::vector<U32> items;
   size_t readIndex = 0;

   bool isRecording() const override { return recording; }
   bool isPlaying() const override { return playing; }
   bool readSeed(U32& seed) override
   {
      if (readIndex >= items.size())
         return false;
      seed = items[readIndex++];
      return true;
   }
   void writeSeed(U32 seed) override { items.push_back(seed); }
};

/// Leaves the global generator as it found it, so test order does not matter.
class GlobalSeedTest : public ::testing::Test
{
protected:
   void TearDown() override
   {
      setRandomSeedJournal(nullptr);
      setGlobalRandomSeed(savedLastSeed);
      globalRandom.setSeed(savedState);
   }
   const U32 savedLastSeed = getGlobalRandomSeed();
   const S32 savedState = globalRandom.getSeed();
   FakeSeedJournal journal;
};

TEST_F(GlobalSeedTest, WithoutAJournalTheSeedIsUsedAsGiven)
{
   EXPECT_EQ(getGlobalRandomSeed(), 1376312589u);
   setGlobalRandomSeed(1);
   EXPECT_EQ(getGlobalRandomSeed(), 1u);
   EXPECT_EQ(globalRandom.nextInt(), 16807);
}

TEST_F(GlobalSeedTest, RecordingWritesTheSeedAndPlaybackReplaysIt)
{
   journal.recording = true;
   setRandomSeedJournal(&journal);
   setGlobalRandomSeed(1);
   setGlobalRandomSeed(127774);
   ASSERT_EQ(journal.items, (std::vector<U32>{1, 127774}));
   EXPECT_EQ(globalRandom.nextInt(), 13971);

   journal.recording = false;
   journal.playing = true;
   for (U32 ignored : {999u, 0u})
      setGlobalRandomSeed(ignored);
   EXPECT_EQ(getGlobalRandomSeed(), 127774u);
   EXPECT_EQ(globalRandom.nextInt(), 13971);

   // Once the journal has no more values, the given seed is kept.
   setGlobalRandomSeed(1);
   EXPECT_EQ(getGlobalRandomSeed(), 1u);
   EXPECT_EQ(journal.items.size(), 2u); // playback never writes
}
} // namespace
