// NewParticleEmitterDataBlock: the four particle slots, their windows of the
// emitter's life, and the block's field type.
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/gameBase.h"
#include "game/particleEmitter.h"
#include "sim/simBase.h"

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

NewParticleEmitterDataBlock::NewParticleEmitterDataBlock()
{
   for (StringTableEntry& slotName : name)
      slotName = StringTable::EmptyString;
}

void NewParticleEmitterDataBlock::initPersistFields()
{
   addGroup("lifetime");
   addField("lifetime", TypeS32, Offset(lifetime, NewParticleEmitterDataBlock));
   endGroup("lifetime");
   addGroup("stackable");
   addField("stackable", TypeBool, Offset(stackable, NewParticleEmitterDataBlock));
   endGroup("stackable");
   addGroup("particles");
   addField("start", TypeF32, Offset(start, NewParticleEmitterDataBlock), Slots);
   addField("end", TypeF32, Offset(end, NewParticleEmitterDataBlock), Slots);
   addField("name", TypeString, Offset(name, NewParticleEmitterDataBlock), Slots);
   endGroup("particles");
   Parent::initPersistFields();
}

// Fills particleData from the slot names and may be run repeatedly, since each slot is cleared
// before its lookup and so cannot keep an old reference. An unnamed slot is skipped and does not
// count as a failure. The loop goes on after a failure, and each message overwrites the one
// before: if slots 0 and 2 both fail, the result is false and errorBuffer names only slot 2.
bool NewParticleEmitterDataBlock::resolveParticles(char* errorBuffer, U32 bufferSize)
{
   bool complete = true;
   for (U32 i = 0; i < Slots; i++)
   {
      particleData[i] = nullptr;
      if (!name[i] || !name[i][0])
         continue;
      // The cast gives null for an object of another class, so a name that belongs to something
      // else is reported just like an unknown one.
      particleData[i] = dynamic_cast<NewParticleDataBlock*>(Sim::findObject(name[i]));
      if (particleData[i].isNull())
      {
         std::snprintf(errorBuffer, bufferSize, "%s is missing particle datablock: %s", getName() ? getName() : "",
                       name[i]);
         complete = false;
      }
   }
   return complete;
}

bool NewParticleEmitterDataBlock::onAdd()
{
   if (!Parent::onAdd())
      return false;
   char error[NewParticleDataBlock::ErrorBufferSize] = "";
   // A particle that cannot be found is only logged here; the block is still added, and the reload
   // method or a client's preload can fill the slot afterwards.
   if (!resolveParticles(error, sizeof(error)))
      Con::errorf("%s", error);
   return true;
}

bool NewParticleEmitterDataBlock::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // The server stops after the parent's preload and never fails for a particle name. On a client
   // an unresolved name fails the preload, with the text left in errorBuffer.
   return server || resolveParticles(errorBuffer, bufferSize);
}

bool NewParticleEmitterDataBlock::hasTransparentParticles() const
{
   // Slots without a resolved particle are passed over, so the answer is meaningful only after
   // resolveParticles has run.
   for (const SimObjectPtr<NewParticleDataBlock>& data : particleData)
      if (!data.isNull() && data->hasTransparency)
         return true;
   return false;
}

void NewParticleEmitterDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The order is lifetime, then start, end and name for each slot; unpackData must read it back
   // in the same order. Names are sent rather than object ids, so the receiver has to resolve them
   // itself.
   stream->write(lifetime);
   for (U32 i = 0; i < Slots; i++)
   {
      stream->write(start[i]);
      stream->write(end[i]);
      stream->writeString(name[i]);
   }
}

void NewParticleEmitterDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&lifetime);
   for (U32 i = 0; i < Slots; i++)
   {
      stream->read(&start[i]);
      stream->read(&end[i]);
      name[i] = stream->readInternedString();
   }
}

ConsoleMethod(NewParticleEmitterDataBlock, reload, void, 2, 2, "Resolves the particle names again.")
{
   char error[NewParticleDataBlock::ErrorBufferSize] = "";
   if (!object->resolveParticles(error, sizeof(error)))
      Con::errorf("%s", error);
}
