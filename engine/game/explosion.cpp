#include "game/explosion.h"

#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(ExplosionData);
IMPLEMENT_CONOBJECT(Explosion);

ConsoleType(TypeExplosionDataPtr, ExplosionData*, "ExplosionData")
ConsoleGetType(TypeExplosionDataPtr) { return DataBlockField::getText(*static_cast<ExplosionData**>(dptr)); }
ConsoleSetType(TypeExplosionDataPtr) { DataBlockField::set<ExplosionData>(dptr, argc, argv, "ExplosionData"); }

void DeleteObjectEvent::process(SimObject* object) { object->deleteObject(); }

bool Explosion::onNewDataBlock(ExplosionData* dataBlock)
{
   mDataBlock = dataBlock;
   return mDataBlock != nullptr;
}

void Explosion::setInitialState(const Point3F& position, const Point3F& normal, F32 fade)
{
   mInitialPosition = position;
   mInitialNormal = normal;
   mFade = fade;
}

bool Explosion::onAdd()
{
   if (!mDataBlock || !Parent::onAdd())
      return false;
   Sim::postCurrentEvent(this, new DeleteObjectEvent);
   return true;
}
