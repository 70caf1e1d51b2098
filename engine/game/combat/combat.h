// engine/game/combat: the battles and what they use.
//
// Concepts:
// - LevelStats (levelStats.h): one row of the character progression table,
//   one per character type and level; scripts put the rows into the set
//   "LevelStatObjects", where the shape base looks them up.
// - Attack (attack.h): the named attack objects that the rows' attack slots
//   name.
// - InitiativeTimerBank (initiativeTimerBank.h): one per combatant, found in
//   the set "InitiativeTimerGroup" by its character's id.
// - CombatDirector (combatDirector.h): the one director of the running
//   battle, reached through CombatDirector::current.
//
// The attack, the timer bank and the director hold only what the shape base
// reads of them so far; the combat code fills them in.
//
// Rules: main thread only; nothing here is locked.
#pragma once

#include "game/combat/attack.h"
#include "game/combat/combatDirector.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/levelStats.h"
