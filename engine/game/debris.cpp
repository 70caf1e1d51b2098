#include "game/debris.h"

#include "game/explosion.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsShapePart.h"

IMPLEMENT_CO_DATABLOCK_V1(DebrisData);
IMPLEMENT_CONOBJECT(Debris);

ConsoleType(TypeDebrisDataPtr, DebrisData*, "DebrisData")
ConsoleGetType(TypeDebrisDataPtr) { return DataBlockField::getText(*static_cast<DebrisData**>(dptr)); }
ConsoleSetType(TypeDebrisDataPtr) { DataBlockField::set<DebrisData>(dptr, argc, argv, "DebrisData"); }

Debris::Debris(TSShapeInstance* instance, TSShapePart* part) : mInstance(instance), mPart(part) {}

Debris::~Debris()
{
   delete mPart;
   if (mUsesInstance)
   {
      mInstance->dropUse();
      if (mInstance->getUseCount() == 0)
         delete mInstance;
   }
}

bool Debris::onNewDataBlock(DebrisData* dataBlock)
{
   mDataBlock = dataBlock;
   return mDataBlock != nullptr;
}

void Debris::launch(const Point3F& position, const Point3F& velocity)
{
   mPosition = position;
   mVelocity = velocity;
}

bool Debris::onAdd()
{
   if (!mDataBlock || !Parent::onAdd())
      return false;
   if (mInstance)
   {
      mInstance->addUse();
      mUsesInstance = true;
   }
   Sim::postCurrentEvent(this, new DeleteObjectEvent);
   return true;
}

