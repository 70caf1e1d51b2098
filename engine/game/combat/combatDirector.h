// CombatDirector: the director of the running battle. What the shape base
// reads of it so far: whether the initiative clock runs (buffs count down
// only then).
#pragma once

#include "platform/types.h"

class CombatDirector
{
public:
   /// The one director, or none outside the combat code.
   static CombatDirector* current;

   bool initiativeRunning = false;
   /// The initiative clock stands while this is above 0.
   S32 initiativePauseCount = 0;

   /// Whether timed effects of the combatants count down now.
   bool isInitiativeTicking() const { return initiativeRunning && initiativePauseCount == 0; }
};
