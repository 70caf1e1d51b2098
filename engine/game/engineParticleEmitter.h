// The engine's particle emitters: ParticleEmitterData (and
// FEParticleEmitterData, the same description under a class of its own for
// the GUI's particle effects), and ParticleEmitter, the client-side object
// that releases, moves and draws the particles of one running effect.
//
// Concepts:
// - The emitter data says how particles are released (period, speed, the
//   direction cone about the ejection axis, offset, counts, the emitter's
//   own life, orientation) and which ParticleData blocks they come from.
//   Its list of blocks travels as their ids and is rebuilt when a block is
//   preloaded (resolveParticleData); the GUI's blocks, never preloaded, load
//   their particles' textures with loadParticleData.
// - Owners (the emitter node, explosions, splashes, the GUI particle
//   effect) construct an emitter, give it its block (onNewDataBlock),
//   register it, and feed it: emitParticles every frame along a moving
//   point, emitParticlesBetween from a fixed one, or emitBurst once. The
//   emitter releases a batch per period, carrying the remainder of a period
//   to the next call; the very first release is a burst of
//   initialParticleCount. Releases stop for good once the emitter's life
//   (lifetimeMS, 0 unlimited) has passed.
// - Out of every list until it first holds particles; from then on it is in
//   the client container, the client scene graph and the client process
//   list, where it ages and moves its particles each frame (advanceTime)
//   and applies its grown box on the next 32 ms tick.
// - Letting go: deleteWhenEmpty. The owner forgets the emitter, whose
//   particles live out their lives; it deletes itself on the tick after the
//   last has died (or on the next tick when it holds none).
// - GUI mode (set before registration): positions in screen pixels,
//   gravity along +y, drawn only by renderGui.
// - Drawing (engineParticleRender.cpp): each particle one quad of its
//   size and colour, camera-facing or stretched along its direction,
//   additive or alpha-blended, without depth writes; particles that allow
//   lighting are lit by the scene's dynamic lights through the lighting
//   add-on (particleLightingServices).
//
// Rules: main thread only. The release counts of a data block are kept
// within 0 .. MaxReleaseCount; a block whose list of particle data is empty
// releases nothing.
#pragma once

#include "console/consoleTypes.h"
#include "game/engineParticle.h"
#include "game/gameBase.h"

class ParticleEmitterData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   /// The most particles one release (a period's batch or the first burst) makes.
   static constexpr S32 MaxReleaseCount = 1000;
   /// The most particle data ids a packed block may carry.
   static constexpr U32 MaxPackedIds = 4096;
   static constexpr U32 MaxParticleString = 255;

   /// The registration checks and the parsing of particles; false refuses.
   bool onAdd() override;
   /// The parent's, then resolveParticleData.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   /// The checks with their messages (fields repaired), then particles
   /// parsed into the lists; false when the block cannot be used.
   bool checkAndParse();
   /// The list of blocks rebuilt from the ids ("unable to find particle
   /// datablock: %d" for an id naming none).
   void resolveParticleData();
   /// resolveParticleData, and each block found reloads its textures
   /// ("Missing particle texture: %s" once per block with a missing one).
   void loadParticleData();

   /// The release count kept within 0 .. MaxReleaseCount.
   static U32 releaseCount(S32 count)
   {
      return U32(count < 0 ? 0 : (count > MaxReleaseCount ? MaxReleaseCount : count));
   }

   static void initPersistFields();
   DECLARE_CONOBJECT(ParticleEmitterData);

   S32 ejectionPeriodMS = 100;
   S32 periodVarianceMS = 0;
   F32 ejectionVelocity = 2;
   F32 velocityVariance = 1;
   F32 ejectionOffset = 0;
   F32 ejectionOffsetVariance = 0;
   F32 theta = 0;
   F32 thetaVariance = 0;
   F32 phi = 0;
   F32 phiVariance = 0;
   bool overrideAdvance = false;
   bool orientParticles = false;
   bool orientOnVelocity = true;
   /// Names of ParticleData blocks; null when never set.
   StringTableEntry particleString = nullptr;
   S32 lifetimeMS = 0;
   S32 lifetimeVarianceMS = 0;
   S32 initialParticleCount = 1;
   S32 particlesPerPeriod = 1;
   bool useEmitterSizes = false;
   bool useEmitterColors = false;

   /// The resolved blocks (a name given twice appears twice) and their ids.
   DynamicArray<ParticleData*> dataBlocks;
   DynamicArray<S32> dataBlockIds;

private:
   /// Runs the checks; false refuses.
   bool checkFields();
   /// Fills both lists from particleString; false when nothing was found.
   bool parseParticleString();

   bool mRefusedInput = false;
};

/// The GUI particle effect's emitter description: a ParticleEmitterData
/// under a class (and field type) of its own.
class FEParticleEmitterData : public ParticleEmitterData
{
   typedef ParticleEmitterData Parent;

public:
   DECLARE_CONOBJECT(FEParticleEmitterData);
};

/// Fields naming a ParticleEmitterData (an FEParticleEmitterData too).
DefineConsoleType(TypeParticleEmitterDataPtr)
/// Fields naming an FEParticleEmitterData only.
DefineConsoleType(TypeFEParticleEmitterDataPtr)

/// What particle drawing asks of the lighting add-on. An unset entry does
/// nothing; the reset and combine entries start as the plain GL forms.
struct ParticleLightingServices
{
   /// Resets the lighting state and sets up the dynamic lights that reach object.
   void (*setupDynamicLights)(SceneObject* object) = nullptr;
   /// Materials to their defaults, lights 0 to 7 and lighting off.
   void (*resetState)() = nullptr;
   /// The active unit combines texture x previous at an RGB scale of 2.
   void (*setupCombine)() = nullptr;
   /// RGB scale 1 and texture environment replace.
   void (*resetCombine)() = nullptr;
};
ParticleLightingServices& particleLightingServices();

class ParticleEmitter : public GameBase
{
   typedef GameBase Parent;

public:
   /// The texture lit particles combine through.
   static constexpr const char* LightingTextureName = "common/lighting/whiteNoAlpha";

   ParticleEmitter();
   ~ParticleEmitter() override;

   // ---- life ----
   /// Refuses anything but a ParticleEmitterData; restarts the emitter's
   /// clock and life (its particles are kept).
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// Leaves the server process list at once (see the header).
   bool onAdd() override;
   /// Particles back to the pool; out of the client scene.
   void onRemove() override;
   /// The owner lets the emitter go; it deletes itself once empty.
   void deleteWhenEmpty();
   /// The next release starts with the first burst again, and the life anew.
   void reset();

   // ---- releasing ----
   /// A frame's releases along the path from the last point (useLastPosition)
   /// to point.
   void emitParticles(const Point3F& point, bool useLastPosition, const Point3F& axis, const Point3F& velocity,
                      U32 ms);
   /// The releases of ms along the line from start to end.
   void emitParticlesBetween(const Point3F& start, const Point3F& end, const Point3F& axis, const Point3F& axisX,
                             const Point3F& velocity, U32 ms);
   /// count particles at once in a box of radius on the normal's side of center.
   void emitBurst(const Point3F& center, const Point3F& normal, F32 radius, const Point3F& velocity, U32 count);
   /// The emitter's own five sizes and colours (useEmitterSizes, useEmitterColors).
   void setSizes(const F32* sizes);
   void setColors(const ColorF* colors);

   // ---- ticking ----
   void setTransform(const Matrix4F& matrix) override;
   /// Applies a grown box; deletes the emitter when it is to go.
   void processTick(const Move* move) override;
   /// Ages and moves the particles.
   void advanceTime(F32 dt) override;

   // ---- drawing (engineParticleRender.cpp) ----
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// GUI mode: the particles in screen space for a control extent.width wide.
   void renderGui(const Point2I& extent);

   void setGuiMode(bool on) { mGuiMode = on; }
   bool isGuiMode() const { return mGuiMode; }
   ParticleEmitterData* getEmitterData() const { return mEmitterData; }
   /// Newest first.
   Particle* getParticles() const { return mParticles; }
   U32 getParticleCount() const;
   bool isInScene() const { return getContainer() != nullptr; }
   bool isDeleteWhenEmpty() const { return mDeleteWhenEmpty; }
   U32 getInternalClock() const { return mInternalClock; }
   U32 getNextRelease() const { return mNextRelease; }
   S32 getLife() const { return mLife; }
   S32 getElapsed() const { return mElapsed; }
   bool hasLastPosition() const { return mHasLastPosition; }
   /// Whether the last draw was lit.
   bool wasLit() const { return mLit; }

private:
   /// One particle at position, pushed at the head of the list; none without a pool.
   Particle* addParticle(const Point3F& position, const Point3F& axis, const Point3F& velocity, const Point3F& axisX);
   /// count particles at position.
   void addParticles(U32 count, const Point3F& position, const Point3F& axis, const Point3F& velocity,
                     const Point3F& axisX);
   /// The newest particle dies when it would within ms; otherwise the
   /// newest initialParticleCount move on by ms without ageing.
   void advanceNewest(U32 ms);
   /// Moves, colours and sizes a particle for ms.
   void updateParticle(Particle* particle, U32 ms) const;
   /// The box around the particles (the newest +- 0.5, grown to the others).
   void updateBounds();
   /// Into the client container, scene graph and process list once it holds particles.
   void enterClientScene();
   /// The life drawn from the data (0 or less: unlimited).
   void drawLife();
   bool isLifeOver() const { return mLife > 0 && mElapsed > mLife; }
   void releaseAllParticles();
   /// Sets up lit mode for this draw's particles (engineParticleRender.cpp).
   void setupLighting(const Particle* particles);
   void cleanupLighting();
   /// The draw loop shared by the scene and the GUI (engineParticleRender.cpp).
   template <class Entries, class QuadFn> void drawParticles(const Entries& entries, QuadFn quad);

   TextureRef mLightingTexture;
   bool mLit = false;
   bool mGLLighting = false;
   ParticleEmitterData* mEmitterData = nullptr;
   bool mBoundsDirty = true;
   Particle* mParticles = nullptr;
   U32 mInternalClock = 0;
   U32 mNextRelease = 0;
   Point3F mLastPosition;
   bool mHasLastPosition = false;
   bool mDeleteWhenEmpty = false;
   bool mDeleteOnTick = false;
   S32 mLife = 0;
   S32 mElapsed = 0;
   F32 mSizes[ParticleData::KeyCount] = {1, 1, 1, 1, 1};
   ColorF mColors[ParticleData::KeyCount] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
   bool mGuiMode = false;
};
