// CombatDirector: the one object that runs a battle. It holds the two
// parties that face each other, starts and ends combat, owns the combat
// queue (combatQueue.h) and drives every initiative timer bank at once.
//
// Concepts:
// - CombatDirector::current is the most recently made director; the timer
//   banks, characters and views reach it there. Destroying a director
//   clears it only when it is that director.
// - The queue: script queues every action; each 32 ms tick (ITickable)
//   hands the head entry to script ("AttackDequeued", "ImmediateAttackStart"
//   or "FleeCombat"), never while the previous action is in progress
//   (until "doNextAttack") nor before MinTimeBetweenAttacks has passed
//   after it. beginCombat leaves an action in progress, so nothing leaves
//   the queue before the first doNextAttack.
// - The initiative controls select the banks of "InitiativeTimerGroup"
//   (all of them, or those of one character id) and pause, stop, restart,
//   fill or empty them; comradeInitiativeMultiplier scales every bank's
//   countdown.
// - Both parties must be set (setParties) before a battle: beginCombat and
//   addCombatant refuse without them.
// - Script methods: combatDirectorScript.cpp; the debug overlay:
//   combatDirectorDebug.cpp.
//
// Rules: main thread only. A steady tick allocates nothing; a script
// callback may change the queue or delete the director.
#pragma once

#include "core/iTickable.h"
#include "game/combat/combatQueue.h"
#include "sim/simObject.h"

class AIBehaviourModifier;
class InitiativeTimerBank;
class Party;
class Player;
class SimGroup;

class CombatDirector : public SimObject, public ITickable
{
   typedef SimObject Parent;

public:
   /// The most members a party holds.
   static constexpr U32 MaxPartyMembers = 12;
   static constexpr F32 TickSeconds = 0.032f;
   /// The step and the ceiling of incrementComradeInitiativeMultiplier.
   static constexpr F32 MultiplierStep = 0.2f;
   static constexpr F32 MultiplierCeiling = 1.0f;
   /// Selects every bank in the initiative controls.
   static constexpr S32 AllBanks = -1;

   /// The most recently made director, or none.
   static CombatDirector* current;

   CombatDirector();
   ~CombatDirector() override;

   // ---- ITickable ----
   void interpolateTick(F32 delta) override {}
   void processTick() override { tick(); }
   void advanceTime(F32 seconds) override {}
   /// One queue step (see the header).
   void tick();

   // ---- parties ----
   /// Both when both are given; otherwise nothing changes.
   void setParties(Party* playerParty, Party* enemyParty);
   Party* getPlayerParty() const;
   Party* getEnemyParty() const;
   /// The party holding character (the player party first); none without
   /// both parties. A character in neither gets the enemy party.
   Party* getParty(const Player* character) const;
   Party* getOpposingParty(const Player* character) const;
   /// The other of the two parties; none without both.
   Party* getOtherParty(const Party* party) const;

   // ---- battles ----
   /// Fills the enemy party from group and starts combat; false (with the error) without parties.
   bool beginCombat(SimGroup* group);
   /// Adds character to the enemy party and puts it into combat; false (with the error) without parties.
   bool addCombatant(Player* character, bool atStart);
   void removeCombatant(Player* character);
   void finishCombat();

   // ---- the queue ----
   /// A cleared entry to fill and then enqueue (or give back with releaseItem).
   CombatQueueItem* makeItem() { return mQueue.make(); }
   void releaseItem(CombatQueueItem* item) { mQueue.release(item); }
   void enqueue(CombatQueueItem* item) { mQueue.enqueue(item); }
   /// Puts item at the head; the next tick without an action in progress takes it.
   void pushFront(CombatQueueItem* item);
   void flushQueue() { mQueue.flush(); }
   void doNextAttack() { attackInProgress = false; }
   const CombatQueue& getQueue() const { return mQueue; }
   /// Removes every entry naming character among its attackers;
   /// "onAttackRemovedFromQueue" once per distinct attacker of them.
   void removePlayerAttacks(Player* character);
   /// Some entry names attackerId among its attackers, and targetId (when not negative) as its target.
   bool isAttackInQueue(S32 attackerId, S32 targetId) const;
   /// Some entry that is no effect names the character among its attackers.
   bool isCharacterQueued(U32 characterId) const;

   // ---- the initiative controls ----
   /// Pauses or unpauses the selected banks (id AllBanks: every bank, counted in initiativePauseCount).
   void setInitiativePaused(bool pause, S32 characterId);
   void setInitiativeRunning(bool run, S32 characterId);
   void zeroInitiative(S32 characterId);
   void maxInitiative(S32 characterId);
   bool isInitiativePaused(S32 characterId) const;
   void setCombatPaused(bool paused);
   void incrementComradeInitiativeMultiplier();
   void resetComradeInitiativeMultiplier() { comradeInitiativeMultiplier = 1.0f; }
   /// Whether timed effects of the combatants count down now.
   bool isInitiativeTicking() const { return initiativeRunning && initiativePauseCount == 0; }
   /// The modifier gives its table to its characters, which pick their next attack again.
   void activateAIBehaviourModifier(AIBehaviourModifier* modifier);

   // ---- debugging ----
   /// The queue and the banks as text at the window's top left (see combatDirectorDebug.cpp).
   void renderDebugOverlay();

   static void initPersistFields();
   DECLARE_CONOBJECT(CombatDirector);

   // ---- persistent fields ----
   StringTableEntry DefaultSupportCharacter;
   F32 MinTimeBetweenAttacks = 0.5f;
   SimObjectPtr<SimObject> opponent;
   bool restorePartyHitpoints = true;
   bool isFullDamageSpecialAttack = false;

   // ---- state read and set by the other parts and the scripts ----
   bool combatActive = false;
   bool attackInProgress = false;
   bool itemBeingThrown = false;
   bool enemyBeingTargeted = false;
   bool preparingSpecialAttack = false;
   bool initiativeRunning = true;
   S32 initiativePauseCount = 0;
   bool debugEnabled = false;
   bool combatPaused = false;
   F32 attackDelay = 0;
   F32 comradeInitiativeMultiplier = 1.0f;

private:
   /// Both parties are set; otherwise the error naming operation.
   bool hasParties(const char* operation) const;
   /// Calls fn for each selected bank of "InitiativeTimerGroup".
   template <class Fn> void forEachBank(S32 characterId, Fn fn) const;
   /// Puts a character into combat: setInCombat, ring 2 (the steps both battles' joins share).
   static void enterCombat(Player* character);
   static void leaveCombat(Player* character);
   /// The script function an entry leaving the queue goes to.
   static void handOut(const CombatQueueItem& item);

   SimObjectPtr<Party> mPlayerParty;
   SimObjectPtr<Party> mEnemyParty;
   CombatQueue mQueue;
   /// The entry being handed out (owned while its callback runs).
   CombatQueueItem* mHandingOut = nullptr;
};
