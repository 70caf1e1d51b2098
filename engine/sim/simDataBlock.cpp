/*
 * Numbers data blocks from a counter of their own and stamps each with a modification key as it is
 * added. A refusal in assignId is remembered in the block, so registering it afterwards fails.
 */
#include "sim/simDataBlock.h"

#include "console/console.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(SimDataBlock);

namespace
{
U32 gNextDataBlockId = SimDataBlock::FirstDataBlockId;
U32 gModificationCounter = 0;
} // namespace

bool SimDataBlock::assignId()
{
   if (isDataBlockId(getId()))
      return true;
   // Ids 3 to 4098 make 4,096 blocks; the counter then stands at 4099 and the next block is
   // refused.
   if (gNextDataBlockId > LastDataBlockId)
   {
      Con::errorf("SimDataBlock::assignId: all %u data-block ids are in use; %s is not registered.",
                  LastDataBlockId - FirstDataBlockId + 1, getName() ? getName() : "an unnamed data block");
      mIdRefused = true;
      return false;
   }
   mIdRefused = false;
   setId(gNextDataBlockId++);
   return true;
}

bool SimDataBlock::registerObject() { return !mIdRefused && Parent::registerObject(); }

bool SimDataBlock::onAdd()
{
   // Reached through a SimObject pointer, a refused block still fails here.
   if (mIdRefused)
      return false;
   Parent::onAdd();
   mModifiedKey = ++gModificationCounter;
   // Without a group the block is still registered, just not filed.
   if (isDataBlockId(getId()) && Sim::getDataBlockGroup())
      Sim::getDataBlockGroup()->addObject(this);
   return true;
}

void SimDataBlock::onStaticModified(const char* slotName) { mModifiedKey = gModificationCounter++; }

void SimDataBlock::resetCounters()
{
   gNextDataBlockId = FirstDataBlockId;
   gModificationCounter = 0;
}

U32 SimDataBlock::getNextDataBlockId() { return gNextDataBlockId; }

U32 SimDataBlock::getModificationCounter() { return gModificationCounter; }

ConsoleFunction(deleteDataBlocks, void, 1, 1, "")
{
   // The blocks go before the counters restart, so id 3 is not handed out again while an old block
   // holds it.
   if (SimDataBlockGroup* group = Sim::getDataBlockGroup())
      while (!group->empty())
         group->last()->deleteObject();
   SimDataBlock::resetCounters();
}
