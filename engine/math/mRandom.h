// Deterministic pseudo-random generators.
//
// Concepts:
// - MRandomGenerator is the common interface: setSeed, nextInt (a 31-bit
//   value) and nextFloat (nextInt x 2^-31, in [0, 1)).
// - MRandomLCG is the Park-Miller "minimal standard" generator; its state is
//   the last value it produced. MRandomR250 is a 250-word shift register
//   seeded through Park-Miller.
// - A generator made without a seed takes one from nextDefaultSeed, a small
//   shared sequence that starts at 1376312589, so construction order decides
//   the seeds and a run is reproducible.
// - globalRandom is the one generator the scripts, effects and game code
//   share. Its seed is set with setGlobalRandomSeed, which goes through the
//   journal so that a recorded run replays with the same numbers.
//
// Rules: main thread only; nothing here locks.
#pragma once

#include "platform/types.h"

class MRandomGenerator
{
public:
   virtual ~MRandomGenerator() = default;
   virtual void setSeed(S32 seed) = 0;
   /// The next value; 31 bits, non-negative for every non-negative seed.
   virtual S32 nextInt() = 0;
   /// nextInt() x 2^-31, in [0, 1).
   virtual F32 nextFloat();

   /// nextInt() mod modulus on unsigned 32-bit values, for random ranges.
   /// A modulus of 0 stands for 2^32 (a range covering every 32-bit value,
   /// or an empty one such as max = min - 1): the draw is returned unreduced
   /// instead of dividing by zero.
   U32 nextIntMod(U32 modulus);
};

class MRandomLCG : public MRandomGenerator
{
public:
   MRandomLCG();
   explicit MRandomLCG(S32 seed);

   /// The seed is taken as given; the next draw continues from it.
   void setSeed(S32 seed) override;
   /// One Park-Miller step; returns the new seed.
   S32 nextInt() override;
   /// The current state: the last value produced (or the seed before any draw).
   S32 getSeed() const { return mSeed; }

   /// One Park-Miller step of s (multiplier 16807, modulus 2^31 - 1).
   static S32 parkMillerStep(S32 s);

private:
   S32 mSeed;
};

class MRandomR250 : public MRandomGenerator
{
public:
   static constexpr U32 TableSize = 250;

   MRandomR250();
   explicit MRandomR250(S32 seed);

   /// Fills the table from Park-Miller draws of the seed.
   void setSeed(S32 seed) override;
   /// One shift-register step.
   S32 nextInt() override;

private:
   S32 mSeed;
   U32 mTable[TableSize];
   U32 mIndex;
};

/// Advances the shared default-seed state and returns it (0 to 32767).
S32 nextDefaultSeed();

extern MRandomLCG globalRandom;

/// What setGlobalRandomSeed needs of the journal. The journal belongs to the
/// application object, which installs its adapter with setRandomSeedJournal;
/// without one, seeds are used as given.
class RandomSeedJournal
{
public:
   virtual ~RandomSeedJournal() = default;
   virtual bool isRecording() const = 0;
   virtual bool isPlaying() const = 0;
   /// Reads one 4-byte value item; false when the journal has none left.
   virtual bool readSeed(U32& seed) = 0;
   /// Writes one 4-byte value item.
   virtual void writeSeed(U32 seed) = 0;
};

/// Installs (or, with nullptr, removes) the journal adapter; not owned.
void setRandomSeedJournal(RandomSeedJournal* journal);

/// Seeds globalRandom. During playback the recorded seed replaces the one
/// given (the given one is kept if the journal has run out); while recording
/// the seed is written to the journal.
void setGlobalRandomSeed(U32 seed);
/// The last seed set through setGlobalRandomSeed (1376312589 before any).
U32 getGlobalRandomSeed();
