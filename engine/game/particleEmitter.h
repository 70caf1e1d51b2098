// Particle emitters: NewParticleEmitterDataBlock, the description of one
// effect (up to four particle kinds, each released in its window of the
// emitter's life), and NewParticleEmitter, the client-side scene object
// that owns the live particles of one running effect.
//
// Concepts:
// - Owners (characters, props, effects, the emitter node) construct an
//   emitter, give it a block (onNewDataBlock), register it and call
//   emitParticles each frame with the emission point, axis, velocity and
//   the frame's milliseconds. The emitter releases batches of each kind
//   along the path from the last point to this one, one batch per period
//   (the remainder waits for the next call), ages and moves its particles
//   each frame (ITickable::advanceTime) and applies its new box on the next
//   32 ms tick.
// - Particle positions are in the emitter's object space (owners leave the
//   transform alone and pass world points). The box is the particles'
//   positions, computed once per emission call that released a batch.
// - Kinds with batchedRender are drawn in one shared additive pass
//   (ParticleQuadBatch, game/particle.h); the others draw themselves after it.
// - Letting go: releaseToCleanup marks the emitter released and puts it in
//   the group "ParticleCleanup" unless it belongs to a group already; once
//   its last particle has died it deletes itself two tick passes later.
//   Without that group it is deleted at once.
// - A particle or emitter block deleted while emitters still use it leaves
//   them: its particles are taken out of every emitter (dropParticlesOf),
//   an emitter's block pointer clears itself and it releases nothing more.
//
// Rules: main thread only; emitters are client-side objects, never ghosted.
#pragma once

#include "console/consoleTypes.h"
#include "core/iTickable.h"
#include "game/particle.h"
#include "sim/sceneObject.h"

class NewParticleEmitterDataBlock : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   static constexpr U32 Slots = 4;

   NewParticleEmitterDataBlock();

   bool onAdd() override;
   /// The server: true; a client: false when a named kind is missing.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   /// Resolves the four names into particle blocks; false (with the last
   /// "%s is missing particle datablock: %s" in errorBuffer) when one is missing.
   bool resolveParticles(char* errorBuffer, U32 bufferSize);
   /// Whether any resolved kind has hasTransparency.
   bool hasTransparentParticles() const;
   NewParticleDataBlock* getParticleData(U32 slot) const { return particleData[slot]; }

   static void initPersistFields();
   DECLARE_CONOBJECT(NewParticleEmitterDataBlock);

   /// Milliseconds; 0 lives for ever.
   S32 lifetime = 0;
   /// Read by owners: a running emitter of a block that is not stackable is reused.
   bool stackable = false;
   F32 start[Slots] = {0, 0, 0, 0};
   F32 end[Slots] = {1, 1, 1, 1};
   StringTableEntry name[Slots];

private:
   /// Cleared when the particle block is deleted.
   SimObjectPtr<NewParticleDataBlock> particleData[Slots];
};

/// A NewParticleEmitterDataBlock pointer field.
DefineConsoleType(TypeNewParticleEmitterDataBlockPtr)

class NewParticleEmitter : public SceneObject, public ITickable
{
   typedef SceneObject Parent;

public:
   static constexpr U32 MaxOverrideColors = 6;
   static constexpr U32 EnvironmentObjectType = 0x2;

   NewParticleEmitter();
   ~NewParticleEmitter() override;

   // ---- SceneObject ----
   /// Fails ("Particle EmitterData missing!") without a valid block.
   bool onAdd() override;
   void onRemove() override;
   void setTransform(const Matrix4F& matrix) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   // ---- emitting ----
   /// Stores the block (may be none) and its id, then resets.
   virtual bool onNewDataBlock(NewParticleEmitterDataBlock* dataBlock);
   /// The perpendicular axis from the axis, then emitParticlesWithAxes.
   virtual void emitParticles(const Point3F& point, bool useLastPosition, const Point3F& axis,
                              const Point3F& velocity, U32 ms, SimSet* group);
   /// The release step of ms along the path to point.
   virtual void emitParticlesWithAxes(const Point3F& point, bool useLastPosition, const Point3F& axis,
                                      const Point3F& perpendicular, const Point3F& velocity, U32 ms, SimSet* group);
   /// One particle of data at position; the list head it was pushed on.
   virtual NewParticle** addParticle(const Point3F& position, const Point3F& axis, const Point3F& perpendicular,
                                     const Point3F& velocity, NewParticleDataBlock* data, SimSet* group);

   // ---- ITickable ----
   void interpolateTick(F32 delta) override {}
   /// Applies a changed box; a pending deletion is queued.
   void processTick() override;
   /// Ages and moves the particles.
   void advanceTime(F32 seconds) override;
   void destroyDeferred() override;

   /// Emitter time and releases start over; every live particle goes back to its pool.
   void reset();
   /// Emitter time 0, so that a limited life runs again.
   void clearElapsed() { mElapsed = 0; }
   void setEmitting(bool emitting) { mEmitting = emitting; }
   bool isEmitting() const { return mEmitting; }
   /// No particles left and a limited life run out.
   bool hasExpired() const;
   NewParticleEmitterDataBlock* getDataBlock() const { return mDataBlock; }

   // ---- override colours (handed to new particles at random) ----
   void clearOverrideColors() { mOverrideColorCount = 0; }
   /// False, changing nothing, with six held already.
   bool addOverrideColor(const ColorF& color);
   const ColorF& getOverrideColor(U32 index) const { return mOverrideColors[index]; }
   U32 getOverrideColorCount() const { return mOverrideColorCount; }
   /// The mean colour of the live particles; (0, 0, 0, 1) with none.
   ColorF averageColor() const;

   /// Lets the emitter go: it dies out by itself (see the header). Null does nothing.
   static void releaseToCleanup(NewParticleEmitter* emitter);
   /// Takes every live particle of a kind out of every emitter (the kind is going).
   static void dropParticlesOf(NewParticleDataBlock* data);

   void setDebug(bool debug) { mDebug = debug; }
   bool isDebug() const { return mDebug; }
   bool isReleased() const { return mReleased; }
   U32 getElapsed() const { return mElapsed; }
   /// Live particles of both lists (walks them).
   U32 getParticleCount() const;
   NewParticle* getBatchedList() const { return mBatchedList; }
   NewParticle* getOwnRenderList() const { return mOwnRenderList; }
   S32 getPendingTime(U32 slot) const { return mPendingTime[slot]; }
   S32 getEmittedTime(U32 slot) const { return mEmittedTime[slot]; }

   DECLARE_CONOBJECT(NewParticleEmitter);

protected:
   /// Pushes a born particle on the list its kind draws from.
   NewParticle** pushParticle(NewParticle* particle);
   /// The smallest box around the live particles (position +- 0.5 with none); the world box follows.
   void updateBounds();

   bool mReleased = false;
   bool mDeletePending = false;
   U32 mElapsed = 0;
   S32 mPendingTime[NewParticleEmitterDataBlock::Slots] = {0, 0, 0, 0};
   S32 mEmittedTime[NewParticleEmitterDataBlock::Slots] = {0, 0, 0, 0};
   SimObjectPtr<NewParticleEmitterDataBlock> mDataBlock;
   S32 mDataBlockId = 0;
   NewParticle* mBatchedList = nullptr;
   NewParticle* mOwnRenderList = nullptr;
   Point3F mLastPosition;
   bool mHasLastPosition = false;
   bool mBoundsDirty = false;
   bool mEmitting = true;
   bool mHasEmitted = false;
   ColorF mOverrideColors[MaxOverrideColors];
   U32 mOverrideColorCount = 0;
   bool mDebug = false;
   Point3F mLastPoint;
   Point3F mLastAxis{0, 0, 1};
   Point3F mLastPerpendicularAxis{1, 0, 0};
   F32 mLastSpeed = 0;

private:
   /// One slot's releases over ms; whether a batch went out.
   bool releaseSlot(U32 slot, NewParticleDataBlock* data, const Point3F& start, const Point3F& point,
                    const Point3F& axis, const Point3F& perpendicular, const Point3F& velocity, U32 ms,
                    SimSet* group);
   /// count particles at position; each advanced by advanceMs (none when it dies at once).
   void releaseBatch(NewParticleDataBlock* data, const Point3F& position, const Point3F& axis,
                     const Point3F& perpendicular, const Point3F& velocity, SimSet* group, U32 advanceMs);
   /// Every particle of a list back to its pool; the list emptied.
   static void releaseList(NewParticle*& list);
   void enterClientScene();

   // The list of live emitters, for dropParticlesOf.
   NewParticleEmitter* mNextEmitter = nullptr;
   NewParticleEmitter* mPrevEmitter = nullptr;
   static NewParticleEmitter* smEmitters;
};
