// State-prop particles: StatePropParticleDataBlock, a kind of particle that
// spawns a whole state prop (StatePropInstance, statePropInstance.h) at its
// birth point, and StatePropParticle, the invisible particle that carries
// the spawn.
//
// The spawned prop takes the particle's place, turn (its spin about the
// kind's rotationAxis, read as radians), velocity and spin rate, ignores
// collisions for collisionWaitTime and deletes itself when the particle's
// life has passed, whatever becomes of the particle. It joins the group the
// emitter passes, else "MissionCleanup"; without either it stays groupless.
// An emitter's override colours all go to each spawned prop.
//
// Rules: main thread only. The prop is found by name once, on first use.
#pragma once

#include "core/stringTable.h"
#include "game/particle.h"
#include "sim/simObject.h"

class StateProp;
class StatePropInstance;
class StatePropParticle;

class StatePropParticleDataBlock : public NewParticleDataBlock
{
   typedef NewParticleDataBlock Parent;

public:
   StatePropParticleDataBlock();

   NewParticle* createParticle(NewParticleEmitter* emitter) override;
   void releaseParticle(NewParticle* particle) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   /// The StateProp propName names (looked up on first use, then kept); none for none.
   StateProp* resolveProp();
   U32 getChunkCount() const { return mPool.getChunkCount(); }

   static void initPersistFields();
   DECLARE_CONOBJECT(StatePropParticleDataBlock);

   StringTableEntry propName;
   StringTableEntry initialStateName;
   /// Seconds during which a spawned prop passes through everything.
   F32 collisionWaitTime = 0.5f;

private:
   SimObjectPtr<StateProp> mProp;
   bool mPropResolved = false;
   NewParticlePool<StatePropParticle> mPool{this};
};

class StatePropParticle : public NewParticle
{
   typedef NewParticle Parent;

public:
   /// The base birth, then the spawned prop (see the header).
   void init(const Point3F& point, const Point3F& axis, const Point3F& perpendicular, const Point3F& emitterVelocity,
             NewParticleDataBlock* data, SimSet* group) override;
   /// The colour given is ignored: the prop takes all of the emitter's override colours.
   void setOverrideColor(const ColorF& color) override;

   StatePropParticleDataBlock* propData = nullptr;
   /// The spawned prop (cleared when it goes).
   SimObjectPtr<StatePropInstance> instance;
};
