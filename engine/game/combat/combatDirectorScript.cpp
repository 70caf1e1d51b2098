// CombatDirector's script methods.
#include "console/console.h"
#include "game/combat/aiBehaviourModifier.h"
#include "game/combat/combatDirector.h"
#include "game/combat/party.h"
#include "game/player.h"
#include "sim/simBase.h"
#include "sim/simSet.h"

namespace
{
// A missing object and one of another type both give null, which the director's methods below
// answer by doing nothing or returning none.
template <class T> T* findAs(const char* text) { return dynamic_cast<T*>(Sim::findObject(text)); }

// Script gets 0 where there is no object.
S32 idOf(const SimObject* object) { return object ? S32(object->getId()) : 0; }

/// The optional character id of the initiative controls; every bank without one.
S32 characterArgument(S32 argc, const char** argv) { return argc > 2 ? dAtoi(argv[2]) : CombatDirector::AllBanks; }

/// A new entry with the texts script gave; none (after the warning) when one does not fit.
CombatQueueItem* makeEntry(CombatDirector* director, S32 actionId, const char* attackers, const char* targets,
                           const char* extra = "", const char* attackName = "")
{
   // The entry belongs to the caller until it is enqueued or released; each path out of here does
   // one or the other, or returns it.
   CombatQueueItem* item = director->makeItem();
   item->actionId = actionId;
   // The chain stops at the first text that does not fit, so script sees one warning for an entry.
   if (CombatQueueItem::setText(item->attackers, attackers, "attackers") &&
       CombatQueueItem::setText(item->targets, targets, "targets") &&
       CombatQueueItem::setText(item->extra, extra, "extra") &&
       CombatQueueItem::setText(item->attackName, attackName, "attack name"))
      return item;
   // Gives the half-filled entry back, so a refused action leaves nothing behind.
   director->releaseItem(item);
   return nullptr;
}
} // namespace

// The answer is false for a group that does not exist, for missing parties, and when a callback
// deletes the director.
ConsoleMethod(CombatDirector, beginCombat, bool, 3, 3, "") { return object->beginCombat(findAs<SimGroup>(argv[2])); }

// actionId, attackers, targets, extra, scriptFlag, lastInQueue, priority
ConsoleMethod(CombatDirector, addCombatQueueItem, void, 9, 9, "")
{
   // argv[0] and argv[1] are the method and the object, so script's first argument is argv[2] and
   // a count of 9 means seven arguments.
   if (CombatQueueItem* item = makeEntry(object, dAtoi(argv[2]), argv[3], argv[4], argv[5]))
   {
      // The flags are filled in before enqueue, because the entry belongs to the queue afterwards.
      item->scriptFlag = dAtob(argv[6]);
      item->lastInQueue = dAtob(argv[7]);
      item->priority = dAtob(argv[8]);
      object->enqueue(item);
   }
}

// ignored, attackers, targets, extra, scriptFlag, lastInQueue, attackName
ConsoleMethod(CombatDirector, addAICombatQueueItem, void, 9, 9, "")
{
   // argv[2] is accepted but not read: the action id is 0, and the attack is told by its name in
   // argv[8].
   if (CombatQueueItem* item = makeEntry(object, 0, argv[3], argv[4], argv[5], argv[8]))
   {
      item->scriptFlag = dAtob(argv[6]);
      item->lastInQueue = dAtob(argv[7]);
      object->enqueue(item);
   }
}

// actionId, attackers, targets, extra, scriptFlag, lastInQueue: at the head, without the delay.
ConsoleMethod(CombatDirector, addCounterattackQueueItem, void, 8, 8, "")
{
   // The same arguments as addCombatQueueItem without the priority, since the entry goes to the
   // head in any case.
   if (CombatQueueItem* item = makeEntry(object, dAtoi(argv[2]), argv[3], argv[4], argv[5]))
   {
      item->scriptFlag = dAtob(argv[6]);
      item->lastInQueue = dAtob(argv[7]);
      // pushFront also clears the delay, but the entry still waits for an action in progress to
      // end.
      object->pushFront(item);
   }
}

ConsoleMethod(CombatDirector, addFleeingQueueItem, void, 2, 2, "")
{
   // No text can fail to fit here, so the entry is made directly. FleeCombat gets no arguments.
   CombatQueueItem* item = object->makeItem();
   item->flee = true;
   object->enqueue(item);
}

// actionId, attackers, targets, lastInQueue
ConsoleMethod(CombatDirector, addImmediateCombatQueueItem, void, 6, 6, "")
{
   // extra and the attack name stay empty; ImmediateAttackStart does not receive them.
   if (CombatQueueItem* item = makeEntry(object, dAtoi(argv[2]), argv[3], argv[4]))
   {
      item->lastInQueue = dAtob(argv[5]);
      // Chooses the callback, not the moment: the entry waits in the queue like the others.
      item->immediate = true;
      object->enqueue(item);
   }
}

// actionId, attackers, targets, lastInQueue [, appendAtEnd]
ConsoleMethod(CombatDirector, addEffectCombatQueueItem, void, 6, 7, "")
{
   if (CombatQueueItem* item = makeEntry(object, dAtoi(argv[2]), argv[3], argv[4]))
   {
      item->lastInQueue = dAtob(argv[5]);
      // An effect is immediate as well, so it reaches script through ImmediateAttackStart. The
      // effect flag keeps isCharacterQueued from counting it.
      item->immediate = item->effect = true;
      // The seventh argument is optional, so argc is tested before argv[6] is read.
      item->appendAtEnd = argc > 6 && dAtob(argv[6]);
      object->enqueue(item);
   }
}

ConsoleMethod(CombatDirector, endCombat, void, 2, 2, "") { object->finishCombat(); }

ConsoleMethod(CombatDirector, getOpposingParty, S32, 3, 3, "")
{
   // 0 when the character does not exist or the parties are not set.
   return idOf(object->getOpposingParty(findAs<Player>(argv[2])));
}

ConsoleMethod(CombatDirector, getParty, S32, 3, 3, "") { return idOf(object->getParty(findAs<Player>(argv[2]))); }

ConsoleMethod(CombatDirector, setParties, void, 4, 4, "")
{
   // If either name finds no party, both old parties stay.
   object->setParties(findAs<Party>(argv[2]), findAs<Party>(argv[3]));
}

// Script has to call this after every action, and once after beginCombat, or the queue stands
// still.
ConsoleMethod(CombatDirector, doNextAttack, void, 2, 2, "") { object->doNextAttack(); }

ConsoleMethod(CombatDirector, setItemBeingThrown, void, 3, 3, "") { object->itemBeingThrown = dAtob(argv[2]); }

// finishCombat clears this flag, so script need not reset it at the end of a battle.
ConsoleMethod(CombatDirector, setEnemyBeingTargeted, void, 3, 3, "") { object->enemyBeingTargeted = dAtob(argv[2]); }

ConsoleMethod(CombatDirector, setPreparingSpecialAttackFlag, void, 3, 3, "")
{
   // Also cleared by finishCombat.
   object->preparingSpecialAttack = dAtob(argv[2]);
}

ConsoleMethod(CombatDirector, preparingSpecialAttack, bool, 2, 2, "") { return object->preparingSpecialAttack; }

ConsoleMethod(CombatDirector, stopInitiative, void, 2, 3, "")
{
   // Without a character this also turns off the director's initiativeRunning; with one it reaches
   // only that character's banks.
   object->setInitiativeRunning(false, characterArgument(argc, argv));
}

ConsoleMethod(CombatDirector, restartInitiative, void, 2, 3, "")
{
   object->setInitiativeRunning(true, characterArgument(argc, argv));
}

ConsoleMethod(CombatDirector, pauseInitiative, void, 2, 3, "")
{
   // Pauses for all banks are counted: after two of them and one unpause the initiative is still
   // paused.
   object->setInitiativePaused(true, characterArgument(argc, argv));
}

ConsoleMethod(CombatDirector, unpauseInitiative, void, 2, 3, "")
{
   object->setInitiativePaused(false, characterArgument(argc, argv));
}

ConsoleMethod(CombatDirector, isInitiativePaused, bool, 2, 2, "")
{
   // Asks only the count of pauses for all banks; a single character's pause does not show here.
   return object->isInitiativePaused(CombatDirector::AllBanks);
}

ConsoleMethod(CombatDirector, combatIsActive, bool, 2, 2, "") { return object->combatActive; }

// Changes the flag alone: no callback runs, and the queue and the parties stay as they are.
// beginCombat and endCombat do the full work.
ConsoleMethod(CombatDirector, setCombatActive, void, 3, 3, "") { object->combatActive = dAtob(argv[2]); }

ConsoleMethod(CombatDirector, zeroInitiative, void, 2, 3, "") { object->zeroInitiative(characterArgument(argc, argv)); }

ConsoleMethod(CombatDirector, maxInitiative, void, 2, 3, "") { object->maxInitiative(characterArgument(argc, argv)); }

// character [, atStart (default false)]
ConsoleMethod(CombatDirector, addToEnemyParty, void, 3, 4, "")
{
   // The result of addCombatant is dropped; missing parties show only as an error in the console.
   if (Player* character = findAs<Player>(argv[2]))
      object->addCombatant(character, argc > 3 && dAtob(argv[3]));
}

ConsoleMethod(CombatDirector, removeFromEnemyParty, void, 3, 3, "")
{
   if (Player* character = findAs<Player>(argv[2]))
      object->removeCombatant(character);
}

// Unlike removePlayerAttacks, the director announces no removed attackers here.
ConsoleMethod(CombatDirector, flushCombatQueue, void, 2, 2, "") { object->flushQueue(); }

ConsoleMethod(CombatDirector, removePlayerAttacks, void, 3, 3, "")
{
   if (Player* character = findAs<Player>(argv[2]))
      object->removePlayerAttacks(character);
}

// attacker [, target]: any objects; false when one named does not exist.
ConsoleMethod(CombatDirector, isAttackInQueue, bool, 3, 4, "")
{
   // The arguments may be names or ids; the queue is searched by number, so they are resolved
   // first.
   const SimObject* attacker = Sim::findObject(argv[2]);
   const SimObject* target = argc > 3 ? Sim::findObject(argv[3]) : nullptr;
   // A target that was named but not found must end here: passed on as -1 it would match every
   // target.
   if (!attacker || (argc > 3 && !target))
      return false;
   return object->isAttackInQueue(S32(attacker->getId()), target ? S32(target->getId()) : -1);
}

ConsoleMethod(CombatDirector, enableDebug, void, 3, 3, "") { object->debugEnabled = dAtob(argv[2]); }

ConsoleMethod(CombatDirector, activateAIBehaviourModifier, void, 3, 3, "")
{
   // An unknown modifier becomes null and is ignored.
   object->activateAIBehaviourModifier(findAs<AIBehaviourModifier>(argv[2]));
}

// True holds the queue and stops all banks; false starts both again.
ConsoleMethod(CombatDirector, pauseCombat, void, 3, 3, "") { object->setCombatPaused(dAtob(argv[2])); }

ConsoleMethod(CombatDirector, incrementComradeInitiativeMultiplier, void, 2, 2, "")
{
   object->incrementComradeInitiativeMultiplier();
}

ConsoleMethod(CombatDirector, setFullDamageSpecialAttackFlag, void, 3, 3, "")
{
   // Writes the same member as the persistent field of that name, so either way of setting it is
   // seen by the getter.
   object->isFullDamageSpecialAttack = dAtob(argv[2]);
}

ConsoleMethod(CombatDirector, isFullDamageSpecialAttack, bool, 2, 2, "") { return object->isFullDamageSpecialAttack; }
