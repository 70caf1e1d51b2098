// Planar emitters: PlanarParticleEmitterDataBlock adds a plane's size to
// the emitter block, and PlanarParticleEmitter releases its particles from
// random points of that rectangle (extentX along the perpendicular axis,
// extentY along the third) or disc (radius extentX, uniform in radius, so
// points crowd towards the centre) across the emission axis: a patch of
// ground mist, a pool of sparks. The emitter node makes one when its block
// is of this class.
//
// A planar emitter joins "MissionCleanup" when it is added (without that
// group it stays groupless), so releasing it leaves it there; it gives its
// particles no override colour.
//
// Rules: main thread only.
#pragma once

#include "game/particleEmitter.h"

class PlanarParticleEmitterDataBlock : public NewParticleEmitterDataBlock
{
   typedef NewParticleEmitterDataBlock Parent;

public:
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(PlanarParticleEmitterDataBlock);

   F32 extentX = 1;
   F32 extentY = 1;
   bool isCircular = false;
};

/// A PlanarParticleEmitterDataBlock pointer field.
DefineConsoleType(TypePlanarParticleEmitterDataBlockPtr)

class PlanarParticleEmitter : public NewParticleEmitter
{
   typedef NewParticleEmitter Parent;

public:
   /// Fails ("Planar Particle Emitter Data missing!") without a planar block.
   bool onAdd() override;
   bool onNewDataBlock(NewParticleEmitterDataBlock* dataBlock) override;
   /// One particle at a random point of the plane around position.
   NewParticle** addParticle(const Point3F& position, const Point3F& axis, const Point3F& perpendicular,
                             const Point3F& velocity, NewParticleDataBlock* data, SimSet* group) override;

   PlanarParticleEmitterDataBlock* getPlanarData() const { return mPlanarData; }
   /// The offset of one birth point from the emission point (draws from globalRandom).
   static Point3F drawOffset(const PlanarParticleEmitterDataBlock& data, const Point3F& axis,
                             const Point3F& perpendicular);

   DECLARE_CONOBJECT(PlanarParticleEmitter);

private:
   SimObjectPtr<PlanarParticleEmitterDataBlock> mPlanarData;
   S32 mPlanarDataId = 0;
};
