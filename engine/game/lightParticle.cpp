/*
 * Runs a light that is coloured by its own particles. Values arrive from script fields or
 * unpackUpdate and pass through the setters, which on a server object store them and mark dirty
 * bits for packUpdate. On a client copy rebuildEmitter makes the emitter; step, stepAlongAxis or
 * advanceTime then feed it time, average its particles' colour, scale that by the noise and write
 * it into the light record. A light made locally needs setClientOnly before rebuildEmitter, or no
 * emitter is built.
 */
#include "game/lightParticle.h"

#include <algorithm>
#include <cmath>

#include "audio/fmodManager.h"
#include "core/bitStream.h"
#include "game/effectSupport.h"
#include "game/particleEmitter.h"
#include "game/processList.h"

IMPLEMENT_CO_NETOBJECT_V1(ParticleLight);

namespace
{
/// The noise walks entries 0 to 15 and wraps at the last.
constexpr F32 NoiseSpan = 15.0f;
constexpr F32 FixedUnits = 65536.0f;
} // namespace

ParticleLight::ParticleLight()
{
   soundEventName = StringTable::insert("");
   // The qualified call reaches Light's setter; the override in this class is empty, so a plain
   // setType would do nothing.
   Light::setType(LightPoint);
   // Dark until its particles give it a colour.
   mColor = {0, 0, 0, 1};
}

ParticleLight::~ParticleLight()
{
   releaseEmitter();
   stopSound();
}

void ParticleLight::initPersistFields()
{
   Parent::initPersistFields();
   removeField("type");
   removeField("color");
   removeField("spotAngle");
   addField("emitter", TypeNewParticleEmitterDataBlockPtr, Offset(mEmitterBlock, ParticleLight));
   addField("noiseFreq", TypeF32, Offset(mNoiseFreq, ParticleLight));
   addField("noiseScale", TypeF32, Offset(mNoiseScale, ParticleLight));
   addField("FMODSoundEvent", TypeString, Offset(soundEventName, ParticleLight));
}

void ParticleLight::setClientOnly()
{
   // With IsGhost set, the light takes the client branches of its setters and may emit. Clearing
   // Ghostable and ScopeAlways keeps it off the network, since no server object stands behind it.
   mNetFlags = (mNetFlags | IsGhost) & ~U32(Ghostable | ScopeAlways);
}

void ParticleLight::onRemove()
{
   releaseEmitter();
   stopSound();
   Parent::onRemove();
}

void ParticleLight::releaseEmitter()
{
   // An emitter with live particles dies out in the cleanup group; one that
   // never emitted would wait there for ever.
   if (!mEmitter.isNull() && mEmitter->getParticleCount() == 0)
      mEmitter->deleteObject();
   else
      NewParticleEmitter::releaseToCleanup(mEmitter);
   mEmitter = nullptr;
}

void ParticleLight::stopSound()
{
   if (mSound)
      gFMODManager.stopEvent(mSound);
   mSound.clear();
}

void ParticleLight::rebuildEmitter(NewParticleEmitterDataBlock* block)
{
   mEmitterBlock = block;
   if (!isGhost())
   {
      setMaskBits(EmitterMask);
      return;
   }
   releaseEmitter();
   // Black until the new emitter's first step. With no block, or when the emitter fails to
   // register, mEmitter stays null and the light stays black.
   mLightRecord.color = {0, 0, 0, 1};
   if (!block)
      return;
   NewParticleEmitter* emitter = new NewParticleEmitter;
   emitter->onNewDataBlock(block);
   if (!emitter->registerObject())
   {
      delete emitter;
      return;
   }
   emitter->setTransform(mObjToWorld);
   mEmitter = emitter;
   resetNoise();
}

void ParticleLight::setNoiseFreq(F32 frequency)
{
   // A NaN would stop the noise from ever wrapping.
   mNoiseFreq = std::isnan(frequency) ? 0.0f : std::max(frequency, 0.0f);
   if (!isGhost())
      setMaskBits(NoiseFreqMask);
}

void ParticleLight::setNoiseScale(F32 scale)
{
   mNoiseScale = std::isnan(scale) ? 0.0f : std::clamp(scale, 0.0f, 1.0f);
   if (!isGhost())
      setMaskBits(NoiseScaleMask);
}

void ParticleLight::resetNoise()
{
   MRandomLCG& random = lightRandom();
   // A value of 0 gives the lowest factor, 1 - mNoiseScale, so a rebuilt light starts at its
   // dimmest and brightens from there.
   mNoiseTable[0] = 0;
   for (U32 i = 1; i < NoiseEntries; i++)
      mNoiseTable[i] = random.nextFloat();
   mNoisePhase = 0;
}

F32 ParticleLight::stepNoise(F32 seconds)
{
   mNoisePhase += mNoiseFreq * std::max(seconds, 0.0f);
   // Written as a negation so that a NaN phase also enters the wrap, where the check after fmod
   // sets it to 0.
   if (!(mNoisePhase < NoiseSpan))
   {
      MRandomLCG& random = lightRandom();
      // The old last value becomes the new first one, so the brightness does not jump where the
      // table is redrawn.
      mNoiseTable[0] = mNoiseTable[NoiseEntries - 1];
      for (U32 i = 1; i < NoiseEntries; i++)
         mNoiseTable[i] = random.nextFloat();
      // Wrapped whole: a step of 15 entries or more stays inside the table.
      mNoisePhase = std::fmod(mNoisePhase, NoiseSpan);
      if (!(mNoisePhase >= 0 && mNoisePhase < NoiseSpan))
         mNoisePhase = 0;
   }
   // The index stops at 14 because the blend below also reads entry i + 1.
   const U32 i = std::min(U32(mNoisePhase), NoiseEntries - 2);
   const F32 f = mNoisePhase - std::floor(mNoisePhase);
   const F32 v = mNoiseTable[i] + f * (mNoiseTable[i + 1] - mNoiseTable[i]);
   // At phase 2.5, between entries of 0.2 and 0.6, v is 0.4; with a scale of 0.25 the factor is
   // 0.75 + 0.25 x 0.4 = 0.85.
   return 1.0f - mNoiseScale + mNoiseScale * v;
}

void ParticleLight::takeParticleColor(F32 seconds)
{
   const F32 factor = stepNoise(seconds);
   const ColorF mean = mEmitter->averageColor();
   // Written straight into the record because setColor is empty in this class.
   mLightRecord.color = {mean.red * factor, mean.green * factor, mean.blue * factor, mean.alpha * factor};
}

bool ParticleLight::canEmit() const { return isGhost() && !mEmitter.isNull() && !mHidden; }

void ParticleLight::step(const Point3F& point, bool useLastPosition, const Point3F& axis,
                         const Point3F& perpendicular, const Point3F& velocity, F32 seconds)
{
   if (!canEmit())
      return;
   mEmitter->emitParticlesWithAxes(point, useLastPosition, axis, perpendicular, velocity,
                                   Effects::truncatedU32(seconds * 1000.0f), nullptr);
   takeParticleColor(seconds);
}

void ParticleLight::stepAlongAxis(const Point3F& point, bool useLastPosition, const Point3F& axis,
                                  const Point3F& velocity, F32 seconds)
{
   if (!canEmit())
      return;
   mEmitter->emitParticles(point, useLastPosition, axis, velocity, Effects::truncatedU32(seconds * 1000.0f), nullptr);
   takeParticleColor(seconds);
}

void ParticleLight::advanceTime(F32 seconds)
{
   if (ProcessList::isPaused())
      return;
   if (canEmit() && getServerObject())
   {
      const Point3F up = mObjToWorld.getColumn3(2);
      mEmitter->emitParticles({0, 0, 0}, true, up, up, Effects::truncatedU32(seconds * 1000.0f), nullptr);
      takeParticleColor(seconds);
   }
   // This part also runs on objects that cannot emit. The flag is set whatever playEvent returns
   // and is not cleared when the sound stops, so an object tries its sound once.
   if (soundEventName && soundEventName[0] && !mSoundStarted)
   {
      const Point3F position = getPosition();
      mSound = gFMODManager.playEvent(soundEventName, &position);
      mSoundStarted = true;
   }
}

void ParticleLight::resetEmitter()
{
   if (isGhost() && !mEmitter.isNull())
      mEmitter->reset();
   stopSound();
}

bool ParticleLight::isFinished()
{
   if (isGhost() && !mEmitter.isNull())
      return mEmitter->hasExpired();
   stopSound();
   return true;
}

void ParticleLight::destroySelf()
{
   if (isProperlyAdded())
      deleteObject();
   else
      delete this;
}

void ParticleLight::setTransform(const Matrix4F& matrix)
{
   Parent::setTransform(matrix);
   if (isGhost() && !mEmitter.isNull())
      mEmitter->setTransform(matrix);
}

void ParticleLight::onStaticModified(const char* slotName)
{
   // The console has already written the raw value into the field; running the setter on it
   // applies the clamp and marks the dirty bit.
   if (!dStrcasecmp(slotName, "emitter"))
      rebuildEmitter(mEmitterBlock);
   else if (!dStrcasecmp(slotName, "noiseFreq"))
      setNoiseFreq(mNoiseFreq);
   else if (!dStrcasecmp(slotName, "noiseScale"))
      setNoiseScale(mNoiseScale);
   else
      Parent::onStaticModified(slotName);
}

U32 ParticleLight::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // The mask goes out again after Light's part because unpackUpdate needs it to know which groups
   // follow. Both sides must keep the same group order.
   stream->writeInt(mask, 32);
   if (mask & EmitterMask)
      stream->writeInt(mEmitterBlock ? U32(mEmitterBlock->getId()) : 0u, 32);
   // Sent as fixed point in units of 1/65536: a frequency of 4 travels as 262144.
   if (mask & NoiseFreqMask)
      stream->writeInt(U32(Effects::scaledInt(mNoiseFreq, FixedUnits)), 32);
   if (mask & NoiseScaleMask)
      stream->writeInt(U32(Effects::scaledInt(mNoiseScale, FixedUnits)), 32);
   if (mask & HiddenMask)
      stream->writeFlag(mHidden);
   return retMask;
}

void ParticleLight::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   const U32 mask = stream->readInt(32);
   if (mask & EmitterMask)
      rebuildEmitter(dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject(stream->readInt(32))));
   if (mask & NoiseFreqMask)
      setNoiseFreq(F32(S32(stream->readInt(32))) / FixedUnits);
   if (mask & NoiseScaleMask)
      setNoiseScale(F32(S32(stream->readInt(32))) / FixedUnits);
   if (mask & HiddenMask)
      setObjectHidden(stream->readFlag());
}
