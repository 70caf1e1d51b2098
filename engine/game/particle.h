// The game's particles: NewParticleDataBlock, the shared description of one
// kind of particle, and NewParticle, the state of one live particle.
//
// Concepts:
// - A particle kind says how a particle is born (life, ejection speed and
//   direction, release period and count), how it moves (drag, gravity, the
//   shared wind, a velocity curve acting as an acceleration) and how it
//   grows, spins and changes colour over its life: five-key curves over the
//   life fraction (age / lifetime; 0 for an endless particle).
// - NewParticleDataBlock itself makes no particles; its subclasses do
//   (sprites, game/particleSprite.h; shapes, game/particleShape.h). Each
//   keeps a NewParticlePool: chunks of 512 particles and a free list, so a
//   steady emitter allocates nothing.
// - The wind: one process-wide vector the sky sets (setWindVelocity); every
//   particle's motion reads it, pushing against it by the kind's "wind".
// - Kinds with batchedRender (sprites) draw inside the emitter's shared
//   additive pass through ParticleQuadBatch: quads are gathered into one
//   vertex array and go out in one draw per run of equal blend and texture.
//
// Rules: main thread only. Every random number comes from globalRandom.
// Server values are repaired, never refused: a batch holds 0 to
// MaxParticlesPerBatch particles whatever the fields say.
#pragma once

#include "math/color.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "sim/simDataBlock.h"

class BitStream;
class NewParticle;
class NewParticleEmitter;
class SceneState;
class SimSet;

class NewParticleDataBlock : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   static constexpr U32 Keys = 5;
   /// The most particles one release batch holds.
   static constexpr U32 MaxParticlesPerBatch = 1000;
   /// The error buffer reload and preload hand to reloadResources.
   static constexpr U32 ErrorBufferSize = 256;

   NewParticleDataBlock();

   // ---- the kind's pool (subclasses) ----
   /// A free particle of this kind with emitter recorded; none in the base.
   virtual NewParticle* createParticle(NewParticleEmitter* emitter) { return nullptr; }
   /// Takes a particle back into the pool.
   virtual void releaseParticle(NewParticle* particle) {}
   /// Loads what the kind draws with (client side); false with a reason in errorBuffer.
   virtual bool reloadResources(char* errorBuffer, U32 bufferSize) { return true; }

   // ---- SimDataBlock ----
   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* slotName) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// The server: true; a client: reloadResources.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   // ---- curves, at a life fraction f ----
   /// The five-key curve of values at f (clamped to [0, 1]).
   F32 evaluate(const F32 values[Keys], F32 f) const;
   ColorF evaluateColor(F32 f) const;
   /// The size curves times their base sizes (y and z follow x with lockScaleToX).
   F32 sizeXAt(F32 f) const { return evaluate(sizeX, f) * baseSizeX; }
   F32 sizeYAt(F32 f) const { return lockScaleToX ? sizeXAt(f) : evaluate(sizeY, f) * baseSizeY; }
   F32 sizeZAt(F32 f) const { return lockScaleToX ? sizeXAt(f) : evaluate(sizeZ, f) * baseSizeZ; }

   /// The count of one release batch: particlesPerPeriod plus a draw of up
   /// to particlesPerPeriodVariance more, within [0, MaxParticlesPerBatch].
   U32 drawBatchCount() const;
   /// The period of one release: period shortened, lengthened or kept by
   /// periodVariance at random, at least 1 ms.
   S32 drawPeriod() const;

   static void initPersistFields();
   DECLARE_CONOBJECT(NewParticleDataBlock);

   // "lifetime - ms"
   S32 lifetime = 1000;
   S32 lifetimeVariance = 0;
   // "ejection"
   F32 ejectionVelocity = 0;
   F32 ejectionVelocityVariance = 0;
   S32 period = 100;
   S32 periodVariance = 0;
   S32 particlesPerPeriod = 1;
   S32 particlesPerPeriodVariance = 0;
   // "direction" (degrees, distances)
   F32 phi = 90;
   F32 phiVariance = 0;
   F32 theta = 0;
   F32 thetaVariance = 180;
   F32 rho = 1;
   F32 rhoVariance = 0;
   // "rotation"
   Point3F rotationAxis{1, 0, 0};
   // "coefficients"
   F32 gravity = 0;
   F32 drag = 0;
   F32 wind = 0;
   // "values over time"
   F32 time[Keys] = {0, 0.25f, 0.5f, 0.75f, 1};
   F32 sizeX[Keys] = {1, 1, 1, 1, 1};
   F32 sizeY[Keys] = {1, 1, 1, 1, 1};
   F32 sizeZ[Keys] = {1, 1, 1, 1, 1};
   F32 velocity[Keys] = {1, 1, 1, 1, 1};
   F32 spinRate[Keys] = {0, 0, 0, 0, 0};
   ColorF color[Keys] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
   F32 sizeVariance = 0;
   F32 velocityVariance = 0;
   F32 spinRateVariance = 0;
   // "size"
   F32 baseSizeX = 1;
   F32 baseSizeY = 1;
   F32 baseSizeZ = 1;
   // "environment"
   F32 inheritedVelocityFactor = 0;
   /// Carried to clients; nothing reads it.
   bool allowLighting = false;
   // "toggles"
   bool randomInitialSpin = false;
   bool orientOnVelocity = false;
   bool emitOnCreation = false;
   bool lockScaleToX = false;
   // "rendering"
   bool hasTransparency = false;
   /// Drawn inside the emitter's shared additive pass (not a field; sprites set it).
   bool batchedRender = false;

   /// A flag as one byte (0 or 1), as the packed forms carry flags.
   static void writeFlagByte(BitStream* stream, bool value);
   /// A flag byte; one that cannot be read leaves the flag as it was.
   static void readFlagByte(BitStream* stream, bool& value);

protected:
   /// The release counts kept within their bounds (script edits and server values alike).
   void repairCounts();
};

class NewParticle
{
public:
   NewParticle() = default;
   virtual ~NewParticle() = default;
   NewParticle(const NewParticle&) = delete;
   NewParticle& operator=(const NewParticle&) = delete;

   /// The birth state at point (plus rho along the drawn direction) about
   /// axis and perpendicular; group is for kinds that spawn objects.
   virtual void init(const Point3F& point, const Point3F& axis, const Point3F& perpendicular,
                     const Point3F& emitterVelocity, NewParticleDataBlock* data, SimSet* group);
   /// Moves the particle by ms; age is the emitter's business.
   virtual void update(U32 ms);
   /// cameraRotation: the transposed model-view (object axes of the camera's right, forward, up).
   virtual void render(SceneState* state, const Matrix4F& cameraRotation) {}
   virtual void setOverrideColor(const ColorF& color) { overrideColor = color; }
   /// spin += (spin rate now + spinRateOffset) x seconds.
   virtual void advanceSpin(F32 seconds);

   F32 getLifeFraction() const { return lifetime ? F32(age) / F32(lifetime) : 0.0f; }
   /// overrideColor while its alpha is above 0, else the colour curve.
   ColorF getColor() const;
   /// The size curves at the life fraction, times (1 + sizeFactor).
   F32 getSizeX() const;
   F32 getSizeY() const;
   F32 getSizeZ() const;

   static void setWindVelocity(const Point3F& velocity);
   static const Point3F& getWindVelocity();

   Point3F position;
   Point3F velocity;
   Point3F initialVelocity;
   Point3F direction;
   F32 spin = 0;
   ColorF overrideColor{0, 0, 0, 0};
   /// Milliseconds; 0 never dies of age.
   U32 lifetime = 0;
   U32 age = 0;
   F32 initialSpin = 0;
   F32 sizeFactor = 0;
   /// Drawn at birth; nothing reads it.
   F32 velocityFactor = 0;
   F32 spinRateOffset = 0;
   NewParticleDataBlock* dataBlock = nullptr;
   /// The emitter's list.
   NewParticle* next = nullptr;
   /// The pool's free list.
   NewParticle* nextFree = nullptr;
   NewParticleEmitter* emitter = nullptr;
};

/// The pool of one particle kind: chunks of ChunkSize constructed particles
/// and a free list through nextFree. Chunks live as long as the pool.
class NewParticlePoolBase
{
public:
   static constexpr U32 ChunkSize = 512;

   explicit NewParticlePoolBase(NewParticleDataBlock* owner) : mOwner(owner) {}
   virtual ~NewParticlePoolBase() = default;
   NewParticlePoolBase(const NewParticlePoolBase&) = delete;
   NewParticlePoolBase& operator=(const NewParticlePoolBase&) = delete;

   /// The head of the free list (a new chunk when it is empty), emitter recorded.
   NewParticle* take(NewParticleEmitter* emitter);
   void give(NewParticle* particle);
   U32 getChunkCount() const { return mChunkCount; }

protected:
   /// Frees every chunk after taking the owner's particles out of the
   /// emitters (the derived pool calls it from its destructor).
   void freeChunks();
   /// A new chunk of ChunkSize particles; the particles in order.
   virtual NewParticle* allocateChunk() = 0;
   virtual void freeChunk(NewParticle* chunk) = 0;
   /// The i-th particle of a chunk.
   virtual NewParticle* at(NewParticle* chunk, U32 i) = 0;

private:
   NewParticleDataBlock* mOwner;
   NewParticle** mChunks = nullptr;
   U32 mChunkCount = 0;
   NewParticle* mFree = nullptr;
};

template <class P> class NewParticlePool : public NewParticlePoolBase
{
public:
   using NewParticlePoolBase::NewParticlePoolBase;
   ~NewParticlePool() override { freeChunks(); }

protected:
   NewParticle* allocateChunk() override { return new P[ChunkSize]; }
   void freeChunk(NewParticle* chunk) override { delete[] static_cast<P*>(chunk); }
   NewParticle* at(NewParticle* chunk, U32 i) override { return static_cast<P*>(chunk) + i; }
};

/// The emitters' shared sprite pass: textured, coloured quads gathered into
/// one vertex array and drawn once per run of equal blend and texture.
namespace ParticleQuadBatch
{
/// Starts the pass: nothing bound, no blend chosen.
void begin();
/// Binds the texture and sets the blend (additive or one minus source
/// alpha) for the quads that follow; GL hears of it only when it changes.
void setState(U32 textureName, bool inverseAlpha);
/// One quad: its corners in order with their texture coordinates, one colour.
void addQuad(const Point3F corners[4], const Point2F texCoords[4], const ColorF& color);
/// Draws what is gathered and ends the pass (client arrays off).
void end();
/// Quads drawn since the program started, for tests and benchmarks.
U64 getQuadCount();
} // namespace ParticleQuadBatch
