#include "game/combat/combatStateProp.h"

IMPLEMENT_CO_NETOBJECT_V1(CombatStatePropInstance);
