#include "math/mRandom.h"

namespace
{
constexpr U32 InitialSeedState = 1376312589u; // 0x5208DD0D

// Constant-initialised, so generators built by any static initialiser see it.
U32 sDefaultSeedState = InitialSeedState;
U32 sLastGlobalSeed = InitialSeedState;
RandomSeedJournal* sSeedJournal = nullptr;

constexpr S32 ParkMillerModulus = 2147483647; // 2^31 - 1
constexpr S32 ParkMillerMultiplier = 16807;
constexpr S32 SchrageQ = 127773; // modulus div multiplier
constexpr S32 SchrageR = 2836;   // modulus mod multiplier

constexpr U32 R250Lag = 103;
} // namespace

S32 nextDefaultSeed()
{
   sDefaultSeedState = ((sDefaultSeedState * 22695477u + 1u) >> 16) & 0x7FFFu;
   return S32(sDefaultSeedState);
}

// ---- MRandomGenerator ------------------------------------------------------

F32 MRandomGenerator::nextFloat()
{
   // The 31-bit values near 2^31 round to 1.0 in single precision; keep the
   // result inside [0, 1) as every caller expects.
   constexpr F32 LargestBelowOne = 0.99999994f;
   const F32 value = F32(F64(nextInt()) * (1.0 / 2147483648.0));
   return value < 1.0f ? value : LargestBelowOne;
}

U32 MRandomGenerator::nextIntMod(U32 modulus)
{
   const U32 value = U32(nextInt());
   return modulus == 0 ? value : value % modulus;
}

// ---- MRandomLCG ------------------------------------------------------------

MRandomLCG::MRandomLCG() : mSeed(nextDefaultSeed()) {}

MRandomLCG::MRandomLCG(S32 seed) : mSeed(seed) {}

void MRandomLCG::setSeed(S32 seed)
{
   mSeed = seed;
}

S32 MRandomLCG::parkMillerStep(S32 s)
{
   if (s > SchrageQ)
   {
      // Schrage's split keeps the product inside 32 bits.
      s = ParkMillerMultiplier * (s % SchrageQ) - SchrageR * (s / SchrageQ);
      if (s <= 0)
         s += ParkMillerModulus;
      return s;
   }
   // Small and negative seeds: the product wraps in 32 bits (done unsigned to
   // stay defined) and the remainder keeps the product's sign.
   const S32 product = S32(U32(s) * U32(ParkMillerMultiplier));
   return product % ParkMillerModulus;
}

S32 MRandomLCG::nextInt()
{
   mSeed = parkMillerStep(mSeed);
   return mSeed;
}

// ---- MRandomR250 -----------------------------------------------------------

MRandomR250::MRandomR250()
{
   setSeed(nextDefaultSeed());
}

MRandomR250::MRandomR250(S32 seed)
{
   setSeed(seed);
}

void MRandomR250::setSeed(S32 seed)
{
   mSeed = seed;
   mIndex = 0;

   S32 s = seed;
   for (U32 i = 0; i < TableSize; i++)
   {
      s = MRandomLCG::parkMillerStep(s);
      mTable[i] = U32(s);
   }
   for (U32 i = 0; i < TableSize; i++)
   {
      s = MRandomLCG::parkMillerStep(s);
      if (s > 0x40000000)
         mTable[i] |= 0x80000000u;
   }
   // Make the 32 words 3, 10, ..., 220 linearly independent.
   for (U32 k = 0; k < 32; k++)
   {
      const U32 mask = 0xFFFFFFFFu >> k;
      const U32 bit = 0x80000000u >> k;
      U32& word = mTable[3 + 7 * k];
      word = bit | (word & mask);
   }
}

S32 MRandomR250::nextInt()
{
   const U32 i = mIndex;
   const U32 j = i < TableSize - R250Lag ? i + R250Lag : i - (TableSize - R250Lag);
   mTable[i] ^= mTable[j];
   mIndex = i + 1 == TableSize ? 0 : i + 1;
   return S32(mTable[i] >> 1);
}

// ---- the global generator ----------------------------------------------------

MRandomLCG globalRandom;

void setRandomSeedJournal(RandomSeedJournal* journal)
{
   sSeedJournal = journal;
}

void setGlobalRandomSeed(U32 seed)
{
   if (sSeedJournal && sSeedJournal->isPlaying())
   {
      U32 recorded;
      if (sSeedJournal->readSeed(recorded))
         seed = recorded;
   }
   else if (sSeedJournal && sSeedJournal->isRecording())
      sSeedJournal->writeSeed(seed);

   sLastGlobalSeed = seed;
   globalRandom.setSeed(S32(seed));
}

U32 getGlobalRandomSeed()
{
   return sLastGlobalSeed;
}
