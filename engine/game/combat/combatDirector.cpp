// CombatDirector: the parties, the battles, the queue step and the
// initiative controls over the timer banks.
#include "game/combat/combatDirector.h"

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/combat/aiBehaviourModifier.h"
#include "game/combat/combatSets.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/party.h"
#include "game/player.h"
#include "game/shapeBaseText.h"

// Registers the class with the console, so that script can create a director by its class name; it
// pairs with DECLARE_CONOBJECT in the header.
IMPLEMENT_CONOBJECT(CombatDirector);

using ShapeBaseText::Int;

CombatDirector* CombatDirector::current = nullptr;

namespace
{
// Two spellings of a flag for script: onPlayerCombatStart gets "true" or "false", the queue
// callbacks get "1" or "0". Script that compares the text depends on which one it gets.
const char* boolText(bool value) { return value ? "true" : "false"; }
const char* flagText(bool value) { return value ? "1" : "0"; }
} // namespace

CombatDirector::CombatDirector() : DefaultSupportCharacter(StringTable::EmptyString) { current = this; }

CombatDirector::~CombatDirector()
{
   // Only this director's own place: a newer director stays current.
   if (current == this)
      current = nullptr;
   // Still set only when the director is deleted from inside the callback that tick is running.
   // The entry has already left the queue by then, so the queue's own cleanup would not reach it.
   if (mHandingOut)
      mQueue.release(mHandingOut);
}

void CombatDirector::initPersistFields()
{
   // The inherited fields come first; the names below are the ones script assigns by.
   Parent::initPersistFields();
   addField("DefaultSupportCharacter", TypeString, Offset(DefaultSupportCharacter, CombatDirector));
   addField("MinTimeBetweenAttacks", TypeF32, Offset(MinTimeBetweenAttacks, CombatDirector));
   addField("opponent", TypeSimObjectSmartPtr, Offset(opponent, CombatDirector));
   addField("restorePartyHitpoints", TypeBool, Offset(restorePartyHitpoints, CombatDirector));
   addField("isFullDamageSpecialAttack", TypeBool, Offset(isFullDamageSpecialAttack, CombatDirector));
}

// ---- parties -----------------------------------------------------------------------------------

Party* CombatDirector::getPlayerParty() const { return mPlayerParty; }

Party* CombatDirector::getEnemyParty() const { return mEnemyParty; }

void CombatDirector::setParties(Party* playerParty, Party* enemyParty)
{
   // One missing party leaves both old ones in place, so a battle never pairs a new party with an
   // old one.
   if (!playerParty || !enemyParty)
      return;
   mPlayerParty = playerParty;
   mEnemyParty = enemyParty;
}

Party* CombatDirector::getParty(const Player* character) const
{
   if (!character || !mPlayerParty || !mEnemyParty)
      return nullptr;
   // Only the player party is asked. With both set, a character of neither party counts as an
   // enemy.
   return mPlayerParty->isInParty(character) ? mPlayerParty : mEnemyParty;
}

Party* CombatDirector::getOpposingParty(const Player* character) const
{
   if (!character || !mPlayerParty || !mEnemyParty)
      return nullptr;
   // Here the enemy party is asked, so a character of neither party gets the enemy party from this
   // method and from getParty alike.
   return mEnemyParty->isInParty(character) ? mPlayerParty : mEnemyParty;
}

Party* CombatDirector::getOtherParty(const Party* party) const
{
   if (!party || !mPlayerParty || !mEnemyParty)
      return nullptr;
   // Any party that is not the enemy party, even an unrelated one, is answered with the enemy
   // party.
   return party == mEnemyParty ? mPlayerParty : mEnemyParty;
}

bool CombatDirector::hasParties(const char* operation) const
{
   // The smart pointers turn null when a party is deleted, so this also catches parties that were
   // set once and are gone now.
   if (mPlayerParty && mEnemyParty)
      return true;
   Con::errorf("%s - the player and enemy parties are not set (setParties)", operation);
   return false;
}

// ---- battles -------------------------------------------------------------------------------------

void CombatDirector::enterCombat(Player* character)
{
   // leaveCombat undoes both settings; a new step here needs its counterpart there.
   character->setInCombat(true);
   character->setSelectionRingMode(2);
}

void CombatDirector::leaveCombat(Player* character)
{
   character->setInCombat(false);
   character->setSelectionRingMode(0);
}

bool CombatDirector::beginCombat(SimGroup* group)
{
   // The parties are tested first, so their error is logged even when group is null too; a null
   // group alone fails silently.
   if (!hasParties("CombatDirector::beginCombat") || !group)
      return false;
   // Each callback below may delete the director or the group. These pointers turn null then, and
   // self has to be tested before any member is touched again.
   SimObjectPtr<CombatDirector> self(this);
   SimObjectPtr<SimGroup> combatants(group);
   // Enemies of the previous battle are dropped here, because finishCombat leaves them in the
   // party.
   mEnemyParty->flush();
   comradeInitiativeMultiplier = 1.0f;
   // By index: the announcements run script, which may change the group.
   for (U32 i = 0; combatants && i < combatants->size(); i++)
      if (Player* character = dynamic_cast<Player*>(combatants->at(i)))
      {
         // Also resets hit points and runs onPlayerCombatStart for this enemy.
         addCombatant(character, true);
         if (self.isNull())
            return false;
      }
   // The parties are tested again because the enemies' callbacks have run since hasParties.
   if (restorePartyHitpoints && mEnemyParty && mPlayerParty)
   {
      mEnemyParty->refreshMemberHitPoints();
      mPlayerParty->refreshMemberHitPoints();
   }
   const bool solo = mPlayerParty && mPlayerParty->getCount() == 1;
   // index counts only the filled slots: members in slots 0 and 2 with slot 1 empty are announced
   // as 0 and 1.
   for (U32 slot = 0, index = 0; mPlayerParty && slot < mPlayerParty->getCount(); slot++)
   {
      Player* member = mPlayerParty->getMember(slot);
      if (!member)
         continue;
      enterCombat(member);
      Con::executef(this, 6, "onPlayerCombatStart", member->getIdString(), Int(S32(index++)).text, "false",
                    boolText(solo), "true");
      if (self.isNull())
         return false;
   }
   // The state is set before onCombatStart, so script sees an active battle there, and a
   // doNextAttack called inside it is not overwritten afterwards.
   attackDelay = 0;
   combatActive = true;
   attackInProgress = true;
   Con::executef(this, 1, "onCombatStart");
   return true;
}

bool CombatDirector::addCombatant(Player* character, bool atStart)
{
   if (!hasParties("CombatDirector::addCombatant") || !character)
      return false;
   // Joining twice succeeds without a second announcement and without healing the character again.
   if (mEnemyParty->isInParty(character))
      return true;
   const bool added = mEnemyParty->addMember(character);
   enterCombat(character);
   // Every newcomer starts at its maximum; the mask bit below marks the stats for sending to the
   // clients.
   character->setHitPoints(character->getStats().getMaximum(), false);
   character->setMaskBits(ShapeBase::StatsMask);
   if (!added)
      Con::errorf("Too many enemy combatants, increase max size of parties or remove a dead combatant.");
   character->pickNextAttack(character->findTimerBank());
   // The callback may delete the director, so nothing after it touches a member; beginCombat makes
   // its own check.
   Con::executef(this, 6, "onPlayerCombatStart", character->getIdString(), Int(S32(mEnemyParty->getCount())).text,
                 "true", "false", boolText(atStart));
   return true;
}

void CombatDirector::removeCombatant(Player* character)
{
   // Only enemies can be removed; for a member of the player party this does nothing.
   if (!character || !mEnemyParty || !mEnemyParty->isInParty(character))
      return;
   // Entries in the queue that name the character stay there; removePlayerAttacks is the call that
   // takes them out.
   mEnemyParty->removeMember(character);
   leaveCombat(character);
   if (InitiativeTimerBank* bank = character->findTimerBank())
      bank->clear();
}

void CombatDirector::finishCombat()
{
   // Clearing attackInProgress lets the queue move again without a doNextAttack.
   combatActive = attackInProgress = enemyBeingTargeted = preparingSpecialAttack = false;
   // An entry being handed out is no longer in the queue, so ending combat from its callback
   // leaves that entry to tick.
   mQueue.flush();
   for (Party* party : {mEnemyParty.getObject(), mPlayerParty.getObject()})
      if (party)
         party->forEachMember(leaveCombat);
   // Runs last, when the queue is empty and the members have left combat.
   Con::executef(this, 1, "onCombatEnd");
}

// ---- the queue ---------------------------------------------------------------------------------------

void CombatDirector::handOut(const CombatQueueItem& item)
{
   // flee wins over immediate. The texts are passed straight out of the entry, so it must outlive
   // the callback.
   if (item.flee)
      Con::executef(1, "FleeCombat");
   else if (item.immediate)
      Con::executef(5, "ImmediateAttackStart", Int(item.actionId).text, item.attackers, item.targets,
                    flagText(item.lastInQueue));
   else
      Con::executef(8, "AttackDequeued", Int(item.actionId).text, item.attackers, item.targets, item.extra,
                    flagText(item.scriptFlag), flagText(item.lastInQueue), item.attackName);
}

void CombatDirector::tick()
{
   // The delay stands still too while an action runs or combat is paused, so it is counted from
   // doNextAttack, not from the hand-out.
   if (attackInProgress || combatPaused)
      return;
   // With the default 0.5 and steps of 0.032, the sixteenth tick brings the delay to about -0.012,
   // and that same tick may hand out the next entry.
   if (attackDelay > 0)
      attackDelay -= TickSeconds;
   if (mQueue.empty() || attackDelay > 0)
      return;
   // Set before the callback, so that a doNextAttack called within it takes effect.
   attackInProgress = true;
   CombatQueueItem* item = mQueue.popFront();
   // Notes the owner of the entry during the callback: the destructor releases it if script
   // deletes the director.
   mHandingOut = item;
   SimObjectPtr<CombatDirector> self(this);
   handOut(*item);
   // A director deleted by the callback gave the entry back itself.
   if (self.isNull())
      return;
   mHandingOut = nullptr;
   mQueue.release(item);
   attackDelay = MinTimeBetweenAttacks;
}

void CombatDirector::pushFront(CombatQueueItem* item)
{
   mQueue.pushFront(item);
   attackDelay = 0;
}

void CombatDirector::removePlayerAttacks(Player* character)
{
   if (!character)
      return;
   const S32 id = S32(character->getId());
   // The ids are gathered first and announced after the loop, since a callback may change the
   // queue or delete the director.
   std::vector<S32> removed;
   for (U32 i = 0; i < mQueue.size();)
   {
      const CombatQueueItem* item = mQueue.at(i);
      if (!item->namesAttacker(id))
      {
         i++;
         continue;
      }
      // Returning false carries on to the next attacker. Removing entries with attackers 5, 7 and
      // then 5 collects 5 and 7, so each is announced once.
      item->forEachAttacker([&removed](S32 attacker) {
         if (std::find(removed.begin(), removed.end(), attacker) == removed.end())
            removed.push_back(attacker);
         return false;
      });
      // i stays as it is: the following entry has moved into this place.
      mQueue.release(mQueue.takeAt(i));
   }
   for (S32 attacker : removed)
      Con::executef(2, "onAttackRemovedFromQueue", Int(attacker).text);
}

bool CombatDirector::isAttackInQueue(S32 attackerId, S32 targetId) const
{
   for (U32 i = 0; i < mQueue.size(); i++)
   {
      const CombatQueueItem* item = mQueue.at(i);
      // A negative targetId matches any target.
      if (item->namesAttacker(attackerId) && (targetId < 0 || item->getTargetId() == targetId))
         return true;
   }
   return false;
}

bool CombatDirector::isCharacterQueued(U32 characterId) const
{
   // Effect entries are passed over, so a character with nothing but effects waiting counts as
   // free.
   for (U32 i = 0; i < mQueue.size(); i++)
      if (!mQueue.at(i)->effect && mQueue.at(i)->namesAttacker(S32(characterId)))
         return true;
   return false;
}

// ---- the initiative controls -----------------------------------------------------------------------------

template <class Fn> void CombatDirector::forEachBank(S32 characterId, Fn fn) const
{
   // The visitor returns false after each bank, so fn cannot end the visit early.
   auto visit = [&](InitiativeTimerBank* bank) {
      if (characterId == AllBanks || bank->getCharacterId() == U32(characterId))
         fn(bank);
      return false;
   };
   CombatSets::visitMembers<InitiativeTimerBank>(CombatSets::find(CombatSets::InitiativeTimerGroup), visit);
}

void CombatDirector::setInitiativePaused(bool pause, S32 characterId)
{
   if (characterId == AllBanks)
   {
      // An unpause without a matching pause returns before reaching the banks, so it cannot lift
      // pauses given to single characters.
      if (pause)
         initiativePauseCount++;
      else if (initiativePauseCount == 0)
         return;
      else
         initiativePauseCount--;
   }
   forEachBank(characterId, [pause](InitiativeTimerBank* bank) { pause ? bank->pause() : bank->unpause(); });
}

void CombatDirector::setInitiativeRunning(bool run, S32 characterId)
{
   // Only a call for every bank changes the director's own flag; stopping one character leaves
   // isInitiativeTicking as it was.
   if (characterId == AllBanks)
      initiativeRunning = run;
   forEachBank(characterId, [run](InitiativeTimerBank* bank) { run ? bank->activate() : bank->deactivate(); });
}

void CombatDirector::zeroInitiative(S32 characterId)
{
   forEachBank(characterId, [](InitiativeTimerBank* bank) { bank->zeroAllTimers(); });
}

void CombatDirector::maxInitiative(S32 characterId)
{
   forEachBank(characterId, [](InitiativeTimerBank* bank) { bank->restartTimers(); });
}

bool CombatDirector::isInitiativePaused(S32 characterId) const
{
   if (characterId == AllBanks)
      return initiativePauseCount != 0;
   const InitiativeTimerBank* first = nullptr;
   // The visit cannot be stopped, so the later banks are skipped here and the first one decides.
   forEachBank(characterId, [&first](InitiativeTimerBank* bank) {
      if (!first)
         first = bank;
   });
   return first && first->getPauseCount() != 0;
}

void CombatDirector::setCombatPaused(bool paused)
{
   // Stops the queue step and the banks together. Unpausing activates every bank, including those
   // stopped one by one before.
   combatPaused = paused;
   setInitiativeRunning(!paused, AllBanks);
}

void CombatDirector::incrementComradeInitiativeMultiplier()
{
   // The ceiling is tested before the step is added: from 1.0 one call gives 1.2, and the next one
   // changes nothing.
   if (comradeInitiativeMultiplier <= MultiplierCeiling)
      comradeInitiativeMultiplier += MultiplierStep;
}

void CombatDirector::activateAIBehaviourModifier(AIBehaviourModifier* modifier)
{
   if (!modifier)
      return;
   // The new table has to be in place before the attacks are picked again from it.
   modifier->applyToPlayers();
   modifier->repickAttacks();
}
