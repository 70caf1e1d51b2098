#include "game/lightParticle.h"

#include <algorithm>

#include "game/particleEmitter.h"

IMPLEMENT_CONOBJECT(ParticleLight);

ParticleLight::~ParticleLight() { releaseEmitter(); }

void ParticleLight::onRemove()
{
   releaseEmitter();
   Parent::onRemove();
}

void ParticleLight::releaseEmitter()
{
   NewParticleEmitter::releaseToCleanup(mEmitter);
   mEmitter = nullptr;
}

void ParticleLight::rebuildEmitter(NewParticleEmitterDataBlock* block)
{
   releaseEmitter();
   if (!block)
      return;
   NewParticleEmitter* emitter = new NewParticleEmitter;
   emitter->onNewDataBlock(block);
   if (!emitter->registerObject())
   {
      delete emitter;
      return;
   }
   emitter->setTransform(mTransform);
   mEmitter = emitter;
}

void ParticleLight::setNoiseFreq(F32 frequency) { mNoiseFreq = std::max(frequency, 0.0f); }

void ParticleLight::setNoiseScale(F32 scale) { mNoiseScale = std::clamp(scale, 0.0f, 1.0f); }

void ParticleLight::step(const Point3F& point, bool useLastPosition, const Point3F& axis,
                         const Point3F& perpendicular, const Point3F& velocity, F32 seconds)
{
   if (mEmitter.isNull())
      return;
   const F32 ms = seconds > 0 ? std::min(seconds * 1000.0f, 4.0e9f) : 0.0f;
   mEmitter->emitParticlesWithAxes(point, useLastPosition, axis, perpendicular, velocity, U32(ms), nullptr);
}

void ParticleLight::resetEmitter()
{
   if (!mEmitter.isNull())
      mEmitter->reset();
}

bool ParticleLight::isFinished() const { return mEmitter.isNull() || mEmitter->hasExpired(); }

void ParticleLight::destroyDeferred()
{
   if (isProperlyAdded())
      deleteObject();
   else
      delete this;
}
