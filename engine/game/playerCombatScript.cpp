// Player's script methods of the combat roles, targets and attacks, the
// player character and comrades, and the combat proximity switch.
#include "console/console.h"
#include "game/combat/attack.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/levelStats.h"
#include "game/combat/party.h"
#include "game/encounter.h"
#include "game/player.h"
#include "sim/simBase.h"

namespace
{
// Null comes back both when the lookup finds nothing and when the object is of another class,
// since dynamic_cast of null is null. The callers below pass that null on, so the Player methods
// have to accept it.
template <class T> T* findAs(const char* text) { return dynamic_cast<T*>(Sim::findObject(text)); }

// Script has no pointers, so an object is handed over as its id, with 0 standing for none.
S32 idOf(const SimObject* object) { return object ? S32(object->getId()) : 0; }
} // namespace

// ---- roles ------------------------------------------------------------------------------------------

ConsoleMethod(Player, setIsSummon, void, 3, 3, "") { object->setIsSummon(dAtob(argv[2])); }

ConsoleMethod(Player, killedEnemyWithPerfectSpecialAttack, void, 2, 2, "")
{
   object->killedEnemyWithPerfectSpecialAttack();
}

ConsoleMethod(Player, inParty, bool, 2, 2, "") { return object->isInParty(); }

ConsoleMethod(Player, isEnemy, bool, 2, 2, "") { return object->isEnemy(); }

ConsoleMethod(Player, setVesk, void, 3, 3, "") { object->setVesk(dAtob(argv[2])); }

ConsoleMethod(Player, setUlmar, void, 3, 3, "") { object->setUlmar(dAtob(argv[2])); }

ConsoleMethod(Player, isVesk, bool, 2, 2, "") { return object->isVesk(); }

ConsoleMethod(Player, isUlmar, bool, 2, 2, "") { return object->isUlmar(); }

// Deletes the current navigator and installs a leader navigator, so any goal the old one held is
// lost.
ConsoleMethod(Player, setAsPC, void, 2, 2, "") { object->setAsPC(); }

// Compares the server-side player with the stored player character, so asking through a client
// object gives the same answer.
ConsoleMethod(Player, isPC, bool, 2, 2, "") { return object->isPC(); }

ConsoleMethod(Player, setAsComrade, void, 2, 2, "") { object->setAsComrade(); }

// Does nothing unless disableAIFollowMode set a navigator aside earlier. The one brought back is
// reset, so it starts without its old goal.
ConsoleMethod(Player, enableAIFollowMode, void, 2, 2, "") { object->enableAIFollowMode(); }

// Parks the navigator instead of deleting it. A second call in a row finds none active and leaves
// the parked one alone.
ConsoleMethod(Player, disableAIFollowMode, void, 2, 2, "") { object->disableAIFollowMode(); }

// ---- targets and attacks -------------------------------------------------------------------------------

ConsoleMethod(Player, setOpponent, void, 3, 3, "") { object->setOpponent(Sim::findObject(argv[2])); }

ConsoleMethod(Player, getOpponent, S32, 2, 2, "") { return idOf(object->getOpponent()); }

// Resets the navigator and clears the opponent, so getOpponent gives 0 afterwards.
ConsoleMethod(Player, onEndCombat, void, 2, 2, "") { object->onEndCombat(); }

ConsoleMethod(Player, setCurrentAttack, void, 3, 3, "") { object->setCurrentAttack(findAs<Attack>(argv[2])); }

// 1..5 name "attack2".."attack6", anything else "attack1".
ConsoleMethod(Player, getAttackByIndex, S32, 3, 3, "")
{
   const LevelStats* row = object->getLevelStatObject();
   // Without a level row there is no attack to name, so script gets 0.
   return row ? idOf(row->getAttack(dAtoi(argv[2]))) : 0;
}

ConsoleMethod(Player, getNextAttackID, S32, 2, 2, "") { return object->getNextAttackId(); }

ConsoleMethod(Player, pickNextAttack, void, 3, 3, "")
{
   // A name that finds no timer bank still lets the pick happen; just the syncing of the timers is
   // skipped.
   object->pickNextAttack(findAs<InitiativeTimerBank>(argv[2]));
}

ConsoleMethod(Player, getAITargetSelection, S32, 3, 3, "")
{
   // A favoured target with hit points left wins over the random live party member. Without a
   // party the answer is 0, even if a favoured target is set.
   return object->getAITargetSelection(findAs<Party>(argv[2]));
}

ConsoleMethod(Player, getEncounter, S32, 2, 2, "") { return idOf(object->getEncounter()); }

ConsoleMethod(Player, getReturnMarker, S32, 2, 2, "") { return idOf(object->getReturnMarker()); }

// Does nothing without a marker, at 0 hit points or less, or while the distraction count is 1 or
// more.
ConsoleMethod(Player, returnToReturnMarker, void, 2, 2, "") { object->returnToReturnMarker(); }

ConsoleMethod(Player, getDistractionCount, S32, 2, 2, "") { return object->getDistractionCount(); }

ConsoleMethod(Player, setDistractionCount, void, 3, 3, "") { object->setDistractionCount(dAtoi(argv[2])); }

// Stops at 0, so surplus calls cannot drive the count negative.
ConsoleMethod(Player, decrementDistractionCount, void, 2, 2, "") { object->decrementDistractionCount(); }

ConsoleMethod(Player, getCurrentWeaponDamageBonus, S32, 2, 2, "") { return object->getWeaponDamageBonus(); }

// ---- blocking, stun and selection ------------------------------------------------------------------------

ConsoleMethod(Player, setBlockingStateOff, void, 2, 2, "") { object->setBlockingState(0); }

ConsoleMethod(Player, setBlockingStatePartial, void, 2, 2, "") { object->setBlockingState(1); }

ConsoleMethod(Player, setBlockingStateOn, void, 2, 2, "") { object->setBlockingState(2); }

// [flag (default true)]
ConsoleMethod(Player, setCannotAttack, void, 2, 3, "") { object->setCannotAttack(argc < 3 || dAtob(argv[2])); }

ConsoleMethod(Player, getCannotAttack, bool, 0, 0, "") { return object->getCannotAttack(); }

// Writes both protections on the character and also on its return marker, so a later refresh from
// the marker keeps the same setting.
ConsoleMethod(Player, setIsBlockedFromAttack, void, 3, 3, "") { object->setIsBlockedFromAttack(dAtob(argv[2])); }

ConsoleMethod(Player, setStunned, void, 3, 3, "") { object->setStunned(dAtob(argv[2])); }

ConsoleMethod(Player, isStunned, bool, 2, 2, "") { return object->isStunned(); }

ConsoleMethod(Player, markAsSelected, void, 4, 4, "") { object->markAsSelected(dAtob(argv[2]), dAtob(argv[3])); }

ConsoleMethod(Player, showSelectibleHighlight, void, 3, 3, "") { object->showSelectableHighlight(dAtob(argv[2])); }

// ---- the hit counter and initiative ------------------------------------------------------------------------

ConsoleMethod(Player, incrementHitCounter, bool, 2, 2, "")
{
   object->incrementHitCounter();
   // The result is true even when the counter already stood at its maximum and did not move.
   return true;
}

ConsoleMethod(Player, resetHitCounter, void, 2, 2, "") { object->resetHitCounter(); }

// Stays at 1 up to two hits, then grows by 0.03 a hit: 3 hits give 1.03, 12 hits give 1.3.
ConsoleMethod(Player, getHitCounterMultiplier, F32, 2, 2, "") { return object->getHitCounterMultiplier(); }

ConsoleMethod(Player, getHitCounter, S32, 2, 2, "") { return object->getHitCounter(); }

// Clamps the number to 0..MaxHitCounter. Unlike increment and reset, it neither writes the game
// state nor marks the combat state as changed.
ConsoleMethod(Player, loadHitCounter, void, 3, 3, "") { object->loadHitCounter(dAtoi(argv[2])); }

ConsoleMethod(Player, fillAttackInitiative, void, 2, 2, "")
{
   // Fills each kind's own timer and leaves the special attack timer as it is. Without a timer
   // bank nothing happens, and script is not told.
   object->fillInitiative({InitiativeTimer::ItemTimer, InitiativeTimer::AttackTimer});
}

ConsoleMethod(Player, fillCriticalInitiative, void, 2, 2, "")
{
   object->fillInitiative(
      {InitiativeTimer::ItemTimer, InitiativeTimer::AttackTimer, InitiativeTimer::SpecialAttackTimer});
}

ConsoleFunction(toggleCombatProximityRendering, void, 0, 0, "")
{
   // The flag is static, so one call switches the discs for all players at once.
   Player::smRenderCombatProximity = !Player::smRenderCombatProximity;
}

ConsoleFunction(toggleDestinationRendering, void, 0, 0, "")
{
   Player::smRenderDestination = !Player::smRenderDestination;
}
