#include "game/particleEmitter.h"

IMPLEMENT_CO_DATABLOCK_V1(NewParticleEmitterDataBlock);

ConsoleType(TypeNewParticleEmitterDataBlockPtr, NewParticleEmitterDataBlock*, "NewParticleEmitterDataBlock")
ConsoleGetType(TypeNewParticleEmitterDataBlockPtr)
{
   return DataBlockField::getText(*static_cast<NewParticleEmitterDataBlock**>(dptr));
}
ConsoleSetType(TypeNewParticleEmitterDataBlockPtr)
{
   DataBlockField::set<NewParticleEmitterDataBlock>(dptr, argc, argv, "NewParticleEmitterDataBlock");
}
