/*
 * Gives each newborn particle a StatePropInstance, placed, turned and set moving from the
 * particle's own birth values. The kind looks its prop up by name through resolveProp and keeps
 * the result, so births after the first skip the search. Once spawned, the instance runs on its
 * own timer, and the particle keeps only a handle to it, used to pass on the emitter's colours.
 */
#include "game/particleStateProp.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/stateProp.h"
#include "game/statePropInstance.h"
#include "math/mQuat.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(StatePropParticleDataBlock);

// ---- StatePropParticleDataBlock ----------------------------------------------------------------------------

StatePropParticleDataBlock::StatePropParticleDataBlock()
   : propName(StringTable::EmptyString), initialStateName(StringTable::insert("state0"))
{
}

void StatePropParticleDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Prop");
   addField("propName", TypeString, Offset(propName, StatePropParticleDataBlock));
   addField("initialStateName", TypeString, Offset(initialStateName, StatePropParticleDataBlock));
   addField("collisionWaitTime", TypeF32, Offset(collisionWaitTime, StatePropParticleDataBlock));
   endGroup("Prop");
}

NewParticle* StatePropParticleDataBlock::createParticle(NewParticleEmitter* emitter) { return mPool.take(emitter); }

void StatePropParticleDataBlock::releaseParticle(NewParticle* particle) { mPool.give(particle); }

void StatePropParticleDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(propName);
   stream->writeString(initialStateName);
   stream->write(collisionWaitTime);
}

void StatePropParticleDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   propName = stream->readInternedString();
   initialStateName = stream->readInternedString();
   stream->read(&collisionWaitTime);
   // The name may have changed, so the kept lookup is dropped; otherwise births would go on using
   // the earlier prop.
   mPropResolved = false;
}

StateProp* StatePropParticleDataBlock::resolveProp()
{
   if (!mPropResolved)
   {
      // Set before the search, so a name that finds nothing, or an object of another class, is not
      // searched for again at each birth.
      mPropResolved = true;
      mProp = propName && propName[0] ? dynamic_cast<StateProp*>(Sim::findObject(propName)) : nullptr;
   }
   return mProp;
}

// ---- StatePropParticle -----------------------------------------------------------------------------------------------

void StatePropParticle::init(const Point3F& point, const Point3F& axis, const Point3F& perpendicular,
                             const Point3F& emitterVelocity, NewParticleDataBlock* data, SimSet* group)
{
   Parent::init(point, axis, perpendicular, emitterVelocity, data, group);
   propData = static_cast<StatePropParticleDataBlock*>(data);
   // Cleared before the early returns, so that a particle without a prop does not hold on to an
   // earlier one.
   instance = nullptr;
   StateProp* prop = propData->resolveProp();
   if (!prop)
      return;
   StatePropInstance* spawned = new StatePropInstance;
   // An instance that fails to register is deleted here, and the particle lives on without a prop.
   if (!spawned->registerObject())
   {
      delete spawned;
      return;
   }
   instance = spawned;
   spawned->setProp(prop);
   spawned->setStateName(propData->initialStateName);
   AngleAxisF turn;
   turn.axis = propData->rotationAxis;
   turn.angle = spin;
   Matrix4F transform;
   turn.toMatrix(transform);
   spawned->setTransform(transform);
   spawned->setPosition(position);
   spawned->setVelocity(initialVelocity);
   // The kind's rate at 0 plus this particle's own offset: 2 and 0.5 about the axis (0, 0, 1) give
   // an angular velocity of (0, 0, 2.5).
   const F32 spinRate = propData->evaluate(propData->spinRate, 0) + spinRateOffset;
   spawned->setAngularVelocity(propData->rotationAxis * spinRate);
   spawned->setCollisionDelay(propData->collisionWaitTime);
   // Milliseconds become seconds: a lifetime of 1500 gives 1.5.
   spawned->setLifeTime(F32(lifetime) * 0.001f);
   if (!group)
      group = dynamic_cast<SimSet*>(Sim::findObject("MissionCleanup"));
   if (group)
      group->addObject(spawned);
}

void StatePropParticle::setOverrideColor(const ColorF&)
{
   // The prop can go before its particle does, so the handle is checked at each use.
   if (!instance.isNull() && emitter)
      instance->copyParticleColors(emitter);
}
