#include "game/combat/combatDirector.h"

CombatDirector* CombatDirector::current = nullptr;
