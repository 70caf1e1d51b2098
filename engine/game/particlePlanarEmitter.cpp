/*
 * Releases particles from random points of a flat area around the emission point. The block
 * describes the area and carries its size to clients. The emitter must receive its block through
 * onNewDataBlock before it is registered, because onAdd finds the block again by the id stored
 * there. At each release addParticle draws an offset, starts the particle at the shifted point and
 * hands it to the inherited pushParticle.
 */
#include "game/particlePlanarEmitter.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/gameBase.h"
#include "math/mRandom.h"
#include "math/mathUtils.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(PlanarParticleEmitterDataBlock);
IMPLEMENT_CONOBJECT(PlanarParticleEmitter);

ConsoleType(TypePlanarParticleEmitterDataBlockPtr, PlanarParticleEmitterDataBlock*, "PlanarParticleEmitterDataBlock")
ConsoleGetType(TypePlanarParticleEmitterDataBlockPtr)
{
   return DataBlockField::getText(*static_cast<PlanarParticleEmitterDataBlock**>(dptr));
}
ConsoleSetType(TypePlanarParticleEmitterDataBlockPtr)
{
   DataBlockField::set<PlanarParticleEmitterDataBlock>(dptr, argc, argv, "PlanarParticleEmitterDataBlock");
}

// ---- PlanarParticleEmitterDataBlock -------------------------------------------------------------------

void PlanarParticleEmitterDataBlock::initPersistFields()
{
   addField("extentX", TypeF32, Offset(extentX, PlanarParticleEmitterDataBlock));
   addField("extentY", TypeF32, Offset(extentY, PlanarParticleEmitterDataBlock));
   addField("isCircular", TypeBool, Offset(isCircular, PlanarParticleEmitterDataBlock));
   Parent::initPersistFields();
}

void PlanarParticleEmitterDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The two extents and the circle flag follow the parent's data, and unpackData depends on that
   // order.
   stream->write(extentX);
   stream->write(extentY);
   stream->writeFlag(isCircular);
}

void PlanarParticleEmitterDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&extentX);
   stream->read(&extentY);
   isCircular = stream->readFlag();
}

// ---- PlanarParticleEmitter -----------------------------------------------------------------------------------

bool PlanarParticleEmitter::onNewDataBlock(NewParticleEmitterDataBlock* dataBlock)
{
   mPlanarData = dynamic_cast<PlanarParticleEmitterDataBlock*>(dataBlock);
   // The id is kept beside the reference for the lookup in onAdd; 0 stands for a block that is not
   // planar.
   mPlanarDataId = mPlanarData.isNull() ? 0 : S32(mPlanarData->getId());
   return Parent::onNewDataBlock(dataBlock);
}

bool PlanarParticleEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mPlanarData = dynamic_cast<PlanarParticleEmitterDataBlock*>(Sim::findObject(U32(mPlanarDataId)));
   if (mPlanarData.isNull())
   {
      Con::errorf("Planar Particle Emitter Data missing!");
      return false;
   }
   SimGroup* cleanup = nullptr;
   // Joining the group comes last, so an emitter refused above never enters it.
   if (Sim::findObject("MissionCleanup", cleanup) && cleanup)
      cleanup->addObject(this);
   return true;
}

Point3F PlanarParticleEmitter::drawOffset(const PlanarParticleEmitterDataBlock& data, const Point3F& axis,
                                          const Point3F& perpendicular)
{
   if (data.isCircular)
   {
      // The radius is drawn evenly, not the area: with extentX 4, half of the points fall within
      // radius 2, which is only a quarter of the disc.
      const F32 radius = globalRandom.nextFloat() * data.extentX;
      // Holding the angle from the axis at 90 degrees keeps the direction in the plane, while the
      // full turn spreads it around the axis.
      return randomizeDirection(axis, 90, 90, 0, 360) * radius;
   }
   const Point3F third = mCross(axis, perpendicular);
   // The extents are full widths centred on the emission point. With extentX 4, a draw of 0.75
   // gives 0.5 * 4 * 0.5 = 1, and the results run from -2 to 2.
   const F32 x = (2 * globalRandom.nextFloat() - 1) * data.extentX * 0.5f;
   const F32 y = (2 * globalRandom.nextFloat() - 1) * data.extentY * 0.5f;
   return perpendicular * x + third * y;
}

NewParticle** PlanarParticleEmitter::addParticle(const Point3F& position, const Point3F& axis,
                                                 const Point3F& perpendicular, const Point3F& velocity,
                                                 NewParticleDataBlock* data, SimSet* group)
{
   NewParticle* particle = data->createParticle(this);
   if (!particle)
      return nullptr;
   // If the block has been deleted since, the particle starts at the emission point itself.
   const Point3F offset = mPlanarData.isNull() ? Point3F{} : drawOffset(*mPlanarData, axis, perpendicular);
   particle->init(position + offset, axis, perpendicular, velocity, data, group);
   return pushParticle(particle);
}
