// The engine's particle system, beside the game's own (game/particle.h):
// ParticleData, the look and motion of one kind of particle, the Particle
// record, and the process-wide ParticlePool the particles come from. The
// emitters that release and draw them are in game/engineParticleEmitter.h.
//
// Concepts:
// - ParticleData is a data block: drag, wind and gravity factors, a life
//   span, spin, up to 50 textures and five colour, size and time keys (the
//   times are fractions of the particle's life and never decrease). A
//   client loads its textures in preload.
// - The packed form quantises: lifetimes travel as int(10) of ms / 32 (so
//   registration clamps them to 32736 ms), the random spin bounds as int(11)
//   of value + 1000 (clamped to -1000 .. 1047). A block from the server
//   that claims more keys or texture names than exist, or names a texture
//   outside the game's data, is refused: the stream's error flag is set and
//   its preload fails.
// - Particles are plain records handed out by ParticlePool from blocks of
//   512 and taken back on a free list; blocks are kept until the pool is
//   destroyed at shutdown, so a burst of thousands allocates nothing.
// - Every random number of this system comes from particleRandom(), one
//   generator seeded with 1 at program start; every particle update reads
//   particleWindVelocity, the wind the sky sets.
//
// Rules: main thread only; the pool, the wind and the generator are
// process-wide and unguarded.
#pragma once

#include "core/dynamicArray.h"
#include "dgl/textureManager.h"
#include "math/color.h"
#include "math/mPoint.h"
#include "math/mRandom.h"
#include "sim/simDataBlock.h"

class ParticleData;
class ParticleEmitter;

/// One live particle of an engine emitter (positions are world units, or
/// screen pixels for a GUI emitter).
struct Particle
{
   Point3F position;
   /// Per second.
   Point3F velocity;
   /// Constant, set at birth.
   Point3F acceleration;
   /// Unit direction of ejection.
   Point3F birthDirection;
   /// Milliseconds, at least 1.
   U32 totalLife = 0;
   ParticleData* data = nullptr;
   /// The next older particle of the same emitter.
   Particle* next = nullptr;
   U32 age = 0;
   Particle* nextFree = nullptr;
   ParticleEmitter* emitter = nullptr;
   ColorF color;
   /// Current edge length.
   F32 size = 0;
   /// The random size increase drawn at birth.
   F32 sizeFactor = 0;
   /// Degrees per second.
   F32 spinSpeed = 0;
   /// Radians.
   F32 initialRotation = 0;
   U32 textureIndex = 0;
};

class ParticleData : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   static constexpr U32 KeyCount = 5;
   static constexpr U32 MaxTextures = 50;
   /// What the packed form's int(10) of lifetime / 32 carries.
   static constexpr S32 MaxLifetimeMS = 1023 * 32;
   /// What the packed form's int(11) of value + 1000 carries.
   static constexpr F32 MinSpinRandom = -1000;
   static constexpr F32 MaxSpinRandom = 1047;
   static constexpr F32 SpinLimit = 10000;
   static constexpr U32 MaxFramesPerSec = 200;
   static constexpr F32 Gravity = 9.81f;
   /// The texture type of particle textures.
   static constexpr TextureType ParticleTextureType = TextureType::Mesh;

   ParticleData();

   /// The registration checks; false refuses the block.
   bool onAdd() override;
   /// A client loads the textures; false ("Missing particle texture: %s")
   /// when one is missing or the block was refused on unpacking.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   /// The checks with their warnings (fields repaired); false when a value
   /// cannot be repaired.
   bool checkFields();
   /// Loads every set texture name; numFrames counts them. The last name
   /// that found no texture, or none.
   const char* loadTextures();
   /// Fills in a newly born particle whose position, velocity and birth
   /// direction the emitter has set.
   void initializeParticle(Particle* particle, const Point3F& inheritVelocity);
   /// The handle drawn for a particle of this age and texture index (see
   /// animateTexture and randomTexture); null when no texture is loaded.
   const TextureRef& textureFor(U32 age, U32 textureIndex) const;
   /// Whether unpackData found the block unusable.
   bool wasRefused() const { return mRefusedInput; }

   static void initPersistFields();
   DECLARE_CONOBJECT(ParticleData);

   F32 dragCoefficient = 0;
   F32 windCoefficient = 1;
   F32 gravityCoefficient = 0;
   F32 inheritedVelFactor = 0;
   F32 constantAcceleration = 0;
   S32 lifetimeMS = 1000;
   S32 lifetimeVarianceMS = 0;
   F32 spinSpeed = 0;
   F32 initialSpin = 0;
   F32 spinRandomMin = 0;
   F32 spinRandomMax = 0;
   F32 sizeVariance = 0;
   bool useInvAlpha = false;
   bool animateTexture = false;
   bool randomInitialSpin = false;
   bool randomTexture = false;
   S32 framesPerSec = 1;
   /// Element 0 is also the field "textureName"; null for a name never set.
   StringTableEntry animTexName[MaxTextures];
   ColorF colors[KeyCount];
   F32 sizes[KeyCount];
   F32 times[KeyCount];
   bool allowLighting = false;

   /// Loaded textures (1 until textures are loaded).
   U32 numFrames = 1;
   TextureRef textures[MaxTextures];

private:
   bool mRefusedInput = false;
};

/// The pool every engine particle comes from.
class ParticlePool
{
public:
   static constexpr U32 BlockSize = 512;

   /// Whether the pool exists (between createParticlePool and destroyParticlePool).
   static bool exists();
   /// A cleared particle of emitter; none without a pool.
   static Particle* allocate(ParticleEmitter* emitter);
   /// Back on the free list (nothing without a pool: its blocks are gone).
   static void release(Particle* particle);
   static U32 getBlockCount();
   /// Particles on the free list (walks it).
   static U32 getFreeCount();
};

/// The game's start-up and shutdown make and free the pool with every block.
void createParticlePool();
void destroyParticlePool();

/// The engine particles' generator, seeded with 1 at program start.
MRandomLCG& particleRandom();
/// The wind every engine particle update reads; the sky sets it.
extern Point3F particleWindVelocity;

/// value +- variance as (nextInt mod (2 variance + 1)) - variance in
/// unsigned arithmetic (the particle generator's draw).
S32 particleVariation(S32 value, S32 variance);
