// engine/game/combat: the battles and what they use.
//
// Concepts:
// - CombatDirector (combatDirector.h): the one director of the running
//   battle, reached through CombatDirector::current. It holds the player's
//   and the enemy party, begins and finishes combat, and owns the combat
//   queue (combatQueue.h): script queues every action, the director hands
//   one at a time back to script, with MinTimeBetweenAttacks between them
//   and never while one is in progress. Its initiative controls drive every
//   timer bank of "InitiativeTimerGroup".
// - InitiativeTimerBank (initiativeTimerBank.h): one per combatant, a
//   countdown timer per action its inventory offers; a timer at 0 is ready
//   ("onTimerExpiration").
// - Party (party.h): at most 12 characters acting together.
// - LevelStats (levelStats.h): one row of the character progression table,
//   one per character type and level, in the set "LevelStatObjects"; the
//   shape base and the banks look rows up there (combatSets.h walks both
//   named sets).
// - Inventory (inventory.h) and the inventory proxies (inventoryProxy.h):
//   what a character can use, as proxies of items, attacks, special and
//   team-up attacks and characters, in chains of inventories walked by
//   InventoryIterator.
// - CombatItem and CombatItemData (combatItem.h): what a character throws
//   (Player::throwItem), flying on its own physics body and telling the
//   scripts where it stops ("onCombatItemStop"); parties lure to it.
// - WeaponData (weaponData.h): the props a character's weapon mounts and
//   its power rating; CombatButtonData (combatButtonData.h): a battle menu
//   button's record for the scripts.
// - The Attack family (attack.h): a named blow, spell or heal whose one use
//   scripts drive: aim, attackTrigger (each class's gathering of up to 8
//   characters and 8 cover props, attackGather.cpp), calculateDamage (the
//   weapon roll, ratings, bonuses and hooks into each target's damage
//   rules), modifyDamage, attemptBlock / checkForAIBlock, applyDamage
//   (protections, knock-back). Script methods in attackScript.cpp.
// - CombatStatePropInstance (combatStateProp.h): a state prop that is
//   destructible cover: hit points, damaged states, destruction (decal,
//   its marker's protections cleared, collision dropped), selection ring.
// - AttackDebugRenderer (attackDebugRenderer.h): the ghosted world object
//   that draws the ground an area or arc attack covers.
// - BehaviourBase and BehaviourBaseData (behaviourBase.h): objects placed
//   in a group with what they act on, rescanning it on every membership
//   change, switched by "Enabled", restricted by a "Name" pattern.
//   AIBehaviourModifier and its data (aiBehaviourModifier.h): the
//   attack-probability table a group's characters pick by.
//   CombatChoreographer (combatChoreographer.h): brings a battle's fighters
//   to their markers through CombatMovers (combatMover.h: teleport, walk,
//   jump), then starts the attack phase; ghosted with its movers.
//   Pathfinder (pathfinder.h): leads up to 8 characters along a Path.
// - The characters' own combat state is Player's (game/playerCombat.cpp).
//
// Rules: main thread only; nothing here is locked. Script callbacks may
// change or delete what called them: loops go by index and stop when their
// object is gone. Steady ticks allocate nothing.
#pragma once

#include "game/combat/aiBehaviourModifier.h"
#include "game/combat/attack.h"
#include "game/combat/attackDebugRenderer.h"
#include "game/combat/behaviourBase.h"
#include "game/combat/combatButtonData.h"
#include "game/combat/combatChoreographer.h"
#include "game/combat/combatDirector.h"
#include "game/combat/combatItem.h"
#include "game/combat/combatMover.h"
#include "game/combat/combatSets.h"
#include "game/combat/combatStateProp.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/inventory.h"
#include "game/combat/levelStats.h"
#include "game/combat/pathfinder.h"
#include "game/combat/party.h"
#include "game/combat/weaponData.h"
