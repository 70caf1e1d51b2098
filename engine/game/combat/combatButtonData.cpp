/*
 * Registers the button record's two fields for script and starts menuName as the string table's
 * empty string, not null.
 */
#include "game/combat/combatButtonData.h"

#include "console/consoleTypes.h"

IMPLEMENT_CO_DATABLOCK_V1(CombatButtonData);

CombatButtonData::CombatButtonData() : menuName(StringTable::EmptyString) {}

void CombatButtonData::initPersistFields()
{
   Parent::initPersistFields();
   addField("buttonTextID", TypeS32, Offset(buttonTextID, CombatButtonData));
   addField("menuName", TypeString, Offset(menuName, CombatButtonData));
}
