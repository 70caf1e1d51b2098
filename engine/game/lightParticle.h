// ParticleLight: a Light (game/light.h) that owns an emitter of the game's
// particles (game/particleEmitter.h) and takes its colour from them: each
// step lets the emitter emit, averages the colour of its live particles and
// multiplies it by a smooth random noise factor, so the light flickers like
// a fire. It is always a point light; "type" and "color" set nothing.
//
// Concepts:
// - Only a client copy builds the emitter (rebuildEmitter): a ghost of a
//   scripted light, or a light the state props' light events make on the
//   client (setClientOnly) and drive frame by frame through step.
// - The noise: a table of 16 random values walked at "noiseFreq" entries a
//   second; the factor is 1 - "noiseScale" + "noiseScale" x the value.
//   Each rebuild starts the table at 0.
// - A ghost over the local connection emits by itself each frame along its
//   up axis (advanceTime); "FMODSoundEvent" starts once where the object
//   stands, on the object the script set it on.
// - Dirty bits beyond Light's: 0x1000 emitter block, 0x2000 "noiseFreq",
//   0x4000 "noiseScale", 0x4 hidden.
//
// Rules: main thread only. Owners let a light go through the tick driver
// (ITickable::queueDeferredDelete), which calls destroySelf.
#pragma once

#include "audio/fmodEvent.h"
#include "game/light.h"
#include "game/particleEmitter.h"

class ParticleLight : public Light
{
   typedef Light Parent;

public:
   enum ParticleLightMasks : U32
   {
      EmitterMask = 0x1000,
      NoiseFreqMask = 0x2000,
      NoiseScaleMask = 0x4000,
   };
   static constexpr U32 NoiseEntries = 16;

   ParticleLight();
   ~ParticleLight() override;

   void onRemove() override;
   void onStaticModified(const char* slotName) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   /// An id naming no emitter block clears the emitter.
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// The emitter follows on a client copy.
   void setTransform(const Matrix4F& matrix) override;
   /// A particle light stays a point light.
   void setType(S32) override {}
   /// Its colour comes from its particles.
   void setColor(const ColorF&) override {}
   /// A local ghost emits along its up axis; the sound starts once.
   void advanceTime(F32 seconds) override;
   /// Deletes the light.
   void destroyDeferred() override { destroySelf(); }

   /// A light the client side makes for itself: it acts as its own ghost.
   void setClientOnly();
   /// Server: the block and dirty bit 0x1000. Client: the old emitter dies
   /// out, the record goes black, a new emitter of block (none: no emitter)
   /// and the noise starts over.
   void rebuildEmitter(NewParticleEmitterDataBlock* block);
   /// Below 0 becomes 0.
   void setNoiseFreq(F32 frequency);
   /// Clamped to [0, 1].
   void setNoiseScale(F32 scale);
   /// A client copy with an emitter, not hidden: emits for seconds along the
   /// axes from point, then the record takes the particles' colour.
   void step(const Point3F& point, bool useLastPosition, const Point3F& axis, const Point3F& perpendicular,
             const Point3F& velocity, F32 seconds);
   /// step with the emitter's own perpendicular axis.
   void stepAlongAxis(const Point3F& point, bool useLastPosition, const Point3F& axis, const Point3F& velocity,
                      F32 seconds);
   /// The emitter starts over; a started sound stops.
   void resetEmitter();
   /// The emitter has run out (true without one, which also stops the sound).
   bool isFinished();
   /// Deletes the object.
   void destroySelf();

   /// The noise factor after advancing the noise by seconds.
   F32 stepNoise(F32 seconds);
   /// The table and phase start over (entry 0 is 0).
   void resetNoise();

   NewParticleEmitter* getEmitter() const { return mEmitter; }
   NewParticleEmitterDataBlock* getEmitterBlock() const { return mEmitterBlock; }
   F32 getNoiseFreq() const { return mNoiseFreq; }
   F32 getNoiseScale() const { return mNoiseScale; }
   F32 getNoisePhase() const { return mNoisePhase; }
   bool isSoundStarted() const { return mSoundStarted; }

   static void initPersistFields();
   DECLARE_CONOBJECT(ParticleLight);

   StringTableEntry soundEventName;

private:
   void releaseEmitter();
   void stopSound();
   /// The record's colour: the particles' mean times the noise factor.
   void takeParticleColor(F32 seconds);
   bool canEmit() const;

   NewParticleEmitterDataBlock* mEmitterBlock = nullptr;
   SimObjectPtr<NewParticleEmitter> mEmitter;
   F32 mNoiseFreq = 4.0f;
   F32 mNoiseScale = 0.25f;
   F32 mNoiseTable[NoiseEntries] = {};
   F32 mNoisePhase = 0;
   FMOD::Event mSound;
   bool mSoundStarted = false;
};
