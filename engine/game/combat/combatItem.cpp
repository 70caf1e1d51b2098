#include "game/combat/combatItem.h"

#include "console/consoleTypes.h"

IMPLEMENT_CO_DATABLOCK_V1(CombatItemData);
IMPLEMENT_CO_NETOBJECT_V1(CombatItem);

void CombatItemData::initPersistFields()
{
   Parent::initPersistFields();
   addField("closeDistance", TypeF32, Offset(closeDistance, CombatItemData));
}
