/*
 * Registers the decal data-block class and converts its pointer fields to and from script text; a
 * block without a name is written as its id.
 */
#include "sceneGraph/decalManager.h"

#include "console/console.h"
#include "console/stringStack.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(DecalData);

ConsoleType(TypeDecalDataPtr, DecalData*, "DecalData")

ConsoleGetType(TypeDecalDataPtr)
{
   const DecalData* block = *static_cast<DecalData**>(dptr);
   if (!block)
      return "";
   return block->getName() ? block->getName() : Con::getReturnBufferf(16, "%d", S32(block->getId()));
}

ConsoleSetType(TypeDecalDataPtr)
{
   if (argc != 1)
   {
      Con::printf("Cannot set multiple args to a single pointer.");
      return;
   }
   // An empty string clears the field. An unknown name or an object of another class is reported
   // and also stores null, so the earlier block is not kept.
   DecalData* block = argv[0][0] ? dynamic_cast<DecalData*>(Sim::findObject(argv[0])) : nullptr;
   if (argv[0][0] && !block)
      Con::printf("Object '%s' is not a member of the '%s' data block class", argv[0], "DecalData");
   *static_cast<DecalData**>(dptr) = block;
}
