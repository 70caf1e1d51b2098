// ParticleLight: a point light whose emitter releases particles where it is
// driven, flickering with its noise. What exists so far is the part the
// state props' light events drive: the emitter it owns (rebuildEmitter),
// the frame step that lets it emit, the restart and the end test, the
// settings it keeps (mask, noise) and its deletion through the tick driver.
// The light it casts comes with the scripted lights' own work.
//
// Rules: main thread only. Made on either side of a prop; it is never
// ghosted, so only the side that steps it emits.
#pragma once

#include "core/iTickable.h"
#include "math/mMatrix.h"
#include "sim/simObject.h"

class NewParticleEmitter;
class NewParticleEmitterDataBlock;

class ParticleLight : public SimObject, public ITickable
{
   typedef SimObject Parent;

public:
   ParticleLight() = default;
   ~ParticleLight() override;

   void onRemove() override;

   /// Lets the old emitter die out, then makes one of block (none: no emitter).
   void rebuildEmitter(NewParticleEmitterDataBlock* block);
   /// A particle light stays a point light.
   void setType(S32 type) {}
   void setLightMask(U32 mask) { mLightMask = mask; }
   /// Below 0 becomes 0.
   void setNoiseFreq(F32 frequency);
   /// Clamped to [0, 1].
   void setNoiseScale(F32 scale);
   void setTransform(const Matrix4F& transform) { mTransform = transform; }
   /// The emitter emits for seconds along the axes from point (useLastPosition as the emitter takes it).
   void step(const Point3F& point, bool useLastPosition, const Point3F& axis, const Point3F& perpendicular,
             const Point3F& velocity, F32 seconds);
   /// The emitter starts over.
   void resetEmitter();
   /// The emitter has run out (true without one).
   bool isFinished() const;

   // ---- ITickable ----
   void interpolateTick(F32) override {}
   void processTick() override {}
   void advanceTime(F32) override {}
   /// Deletes the light.
   void destroyDeferred() override;

   NewParticleEmitter* getEmitter() const { return mEmitter; }
   U32 getLightMask() const { return mLightMask; }
   F32 getNoiseFreq() const { return mNoiseFreq; }
   F32 getNoiseScale() const { return mNoiseScale; }
   const Matrix4F& getTransform() const { return mTransform; }

   DECLARE_CONOBJECT(ParticleLight);

private:
   void releaseEmitter();

   SimObjectPtr<NewParticleEmitter> mEmitter;
   U32 mLightMask = 0;
   F32 mNoiseFreq = 0;
   F32 mNoiseScale = 0;
   Matrix4F mTransform;
};
