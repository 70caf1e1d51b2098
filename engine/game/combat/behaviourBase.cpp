/*
 * Gives group behaviours their shared fields, name filter and group scan. A scan empties the
 * derived class's lists before it offers the other members, so nothing from an earlier membership
 * survives. Binding a data block overwrites the enabled state.
 */
#include "game/combat/behaviourBase.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/wildcardMatch.h"
#include "sim/simSet.h"

IMPLEMENT_CO_DATABLOCK_V1(BehaviourBaseData);
IMPLEMENT_CO_NETOBJECT_V1(BehaviourBase);

void BehaviourBaseData::initPersistFields()
{
   Parent::initPersistFields();
   addField("activeOnStartup", TypeBool, Offset(activeOnStartup, BehaviourBaseData));
}

void BehaviourBaseData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeFlag(activeOnStartup);
}

void BehaviourBaseData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   activeOnStartup = stream->readFlag();
}

void BehaviourBase::initPersistFields()
{
   Parent::initPersistFields();
   addField("Enabled", TypeBool, Offset(mEnabled, BehaviourBase));
   addField("Name", TypeString, Offset(mName, BehaviourBase));
}

bool BehaviourBase::matchesName(const char* name) const
{
   if (!mName || !mName[0])
      return true;
   // A nameless object is compared as an empty string, so the matcher is never handed null.
   return wildcardMatch(mName, name ? name : "", false);
}

void BehaviourBase::rescanGroup()
{
   if (isGhost())
      return;
   clearGroupMembers();
   if (SimGroup* group = getGroup())
      for (U32 i = 0; i < group->size(); i++)
         if (SimObject* member = group->at(i); member != this)
            addGroupMember(member);
   finishGroupScan();
}

bool BehaviourBase::onNewDataBlock(GameBaseData* dataBlock)
{
   // Stored before the checks, so a missing or refused block still replaces the old pointer. A
   // block of another class gives null here and leaves mEnabled as it was.
   mBehaviourData = dynamic_cast<BehaviourBaseData*>(dataBlock);
   if (!dataBlock || !Parent::onNewDataBlock(dataBlock))
      return false;
   if (mBehaviourData)
      mEnabled = mBehaviourData->activeOnStartup;
   return true;
}
