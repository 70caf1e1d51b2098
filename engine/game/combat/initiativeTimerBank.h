// InitiativeTimerBank: one combatant's initiative timers, one for each action
// the character can take, built from its inventory. A timer's initiative is
// its remaining time: it counts down in the 32 ms ticks of ITickable while
// the bank is active, unpaused and in use; at 0 the action is ready and
// script hears "onTimerExpiration" (on the bank: the proxy's object id, its
// menu id, the timer id). Using an action pushes the timers back up.
//
// Concepts:
// - Timer kinds (InitiativeTimer::Kind): attack, special attack, item,
//   team-up attack, character and script-made button timers; 0 marks a free
//   slot. addTimerForProxy picks the kind and the full wait from the proxy
//   (TimerKinds in initiativeTimerBank.cpp). All special attacks share one
//   timer, all items share one; every other proxy has its own.
// - Full waits: a level row's initiative points divided by the character's
//   speed rating give seconds (a speed of 0 counts as 1).
// - The step of a tick is 0.032 s times the combat director's
//   comradeInitiativeMultiplier (1.0 without a director), raised by the
//   character's initiative buff percentage. A defeated character's timers
//   stay full.
// - Scripts make the banks and put them into "InitiativeTimerGroup"; the
//   director and ShapeBase::findTimerBank find them there by character id.
// - Ghost copies: banks are not ghostable by themselves; when one is, its
//   update (initiativeTimerBankNet.cpp) carries every timer, and the copy
//   interpolates between ticks. The reader refuses a count the stream
//   cannot hold (NetConnection::setLastError).
// - Timer ids come from one counter shared by every bank; it wraps to 0
//   after the largest int.
//
// Rules: main thread only. A steady tick allocates nothing; a script
// callback may change or delete the bank, and the countdown stops there.
#pragma once

#include <vector>

#include "core/iTickable.h"
#include "net/netObject.h"

class Attack;
class Inventory;
class InventoryProxy;
class Player;

struct InitiativeTimer
{
   enum Kind : S32
   {
      FreeSlot = 0,
      AttackTimer = 1,
      SpecialAttackTimer = 2,
      ItemTimer = 3,
      TeamUpTimer = 4,
      CharacterTimer = 5,
      ButtonTimer = 11,
   };

   /// The inventory entry; none for button timers and on ghost copies.
   SimObjectPtr<InventoryProxy> proxy;
   S32 menuId = 0;
   S32 kind = FreeSlot;
   /// Seconds left; 0 or less is ready.
   F32 remaining = 0;
   /// The value at the last tick (ghost copies only).
   F32 interpolationBase = 0;
   F32 maximum = 0;
   S32 id = 0;

   bool inUse() const { return kind > 0; }
};

class InitiativeTimerBank : public NetObject, public ITickable
{
   typedef NetObject Parent;

public:
   /// The mask bit of every change the ghost update carries.
   static constexpr U32 UpdateMask = 1;
   static constexpr F32 TickSeconds = 0.032f;
   static constexpr F32 TeamUpSeconds = 15.0f;
   /// zeroAllTimers leaves every timer this short of ready.
   static constexpr F32 ZeroedSeconds = 0.001f;
   static constexpr U32 ReservedTimers = 21;

   InitiativeTimerBank();
   ~InitiativeTimerBank() override;

   // ---- NetObject (initiativeTimerBankNet.cpp) ----
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // ---- ITickable ----
   void interpolateTick(F32 delta) override { interpolateTimers(delta); }
   void processTick() override { advanceTimers(); }
   void advanceTime(F32 seconds) override {}

   // ---- state ----
   bool isActive() const { return isProcessingTicks(); }
   void setActive(bool active) { setProcessTicks(active); }
   /// Active on or off, marked for update.
   void activate();
   void deactivate();
   /// With an inventory the pause count rises; without one it drops (never below 0).
   void pause();
   /// The pause count drops, never below 0.
   void unpause();
   S32 getPauseCount() const { return mPauseCount; }
   /// Every timer removed, character and inventory dropped, inactive.
   void clear();
   bool isInUse() const;
   Player* getCharacter() const;
   /// The character's object id; 0 for none.
   U32 getCharacterId() const;
   Inventory* getInventory() const;
   void setTimerCallbackEnabled(bool enabled) { mTimerCallbackEnabled = enabled; }

   // ---- building the timers ----
   /// Times from the character's (or statsCharacter's) level row, then
   /// syncTimersToInventory; nothing without an inventory or a character.
   void attachToInventory(Inventory* inventory, Player* character, Player* statsCharacter);
   /// One timer per entry of the inventory (see the header); timers whose proxy is gone free their slot.
   void syncTimersToInventory();
   /// Leaves one timer: the attack's, timed from the level row's points for it.
   void syncToAttackObject(Attack* attack);
   /// Adds timer full (remaining = maximum) into a free slot or at the end; its id.
   S32 addTimer(InitiativeTimer timer);
   S32 addTimerForProxy(InventoryProxy* proxy);
   /// A button timer (no proxy) of seconds; its id.
   S32 createButtonTimer(F32 seconds, S32 menuId);

   // ---- the countdown ----
   /// One tick's countdown (the processTick).
   void advanceTimers();
   /// Ghost copies: remaining between the last tick's value and the next.
   void interpolateTimers(F32 delta);

   // ---- using and refilling ----
   /// Every timer 0.001 s short of ready.
   void zeroAllTimers();
   /// Every timer full.
   void restartTimers();
   /// Every timer full, marking an update per timer.
   void resetAllTimers();
   /// Every timer pushed back by the full wait of timer id, each at most full.
   void resetInitiative(S32 id);
   void resetSingleTimerInitiative(S32 id);
   /// resetInitiative by the special attack timer's full wait.
   void resetTeamUpInitiative();
   /// Every timer full, then itemTime less (without a lower bound).
   void resetToItemInitiative();
   /// Every timer pushed back by seconds (above 0), each at most full.
   void calculatePostCombatInitiative(F32 seconds);
   /// Every timer brought forward by a random fraction between low and high of its full wait.
   void subtractRandomInitiative(F32 high, F32 low);
   /// remaining = fraction x maximum for timer id (every timer for a negative id).
   void fillTimers(F32 fraction, S32 id);
   void setTimerMax(S32 id, F32 seconds);

   // ---- queries ----
   /// remaining / maximum of timer id; -1 for none.
   F32 getInitiativePercentage(S32 id) const;
   F32 getTeamUpInitiativePercentage() const;
   bool isSpecialAttackReady() const;
   bool isTeamUpAttackReady() const;
   bool isAnyTimerRunning() const;
   /// The id of the first timer of kind; -1 for none (index gets its slot).
   S32 findTimerOfKind(S32 kind, S32* index = nullptr) const;
   S32 findTimerIdOfKind(S32 kind) const { return findTimerOfKind(kind); }
   /// The timer a proxy uses (see the header); -1 for none.
   S32 getTimerHandle(InventoryProxy* proxy) const;
   InitiativeTimer* findTimerForProxy(InventoryProxy* proxy);
   /// The kind of timer id; 0 for none.
   S32 getTimerType(S32 id) const;
   const std::vector<InitiativeTimer>& getTimers() const { return mTimers; }
   F32 getAttackTime() const { return mAttackTime; }
   F32 getSpecialAttackTime() const { return mSpecialAttackTime; }
   F32 getItemTime() const { return mItemTime; }
   F32 getCharacterTime() const { return mCharacterTime; }

   /// The next id the shared counter gives, for tests.
   static S32 peekNextTimerId() { return smNextTimerId; }
   static void setNextTimerId(S32 id) { smNextTimerId = id; }

   DECLARE_CONOBJECT(InitiativeTimerBank);

private:
   /// The step of one tick (see the header).
   F32 stepSeconds() const;
   /// Sets every one-shot flag clear but the one given.
   void setOneShot(bool* flag);
   void markUpdate() { setMaskBits(UpdateMask); }
   /// The first in-use timer of that id, or none.
   InitiativeTimer* findTimer(S32 id);
   const InitiativeTimer* findTimer(S32 id) const;
   /// The times of a level row (attachToInventory, step 2); false without a row.
   bool takeTimesFrom(Player* statsCharacter);
   /// Whether timer already serves proxy (same proxy, or the shared special and item timers).
   static bool timerServes(const InitiativeTimer& timer, InventoryProxy* proxy);
   static S32 takeTimerId();

   std::vector<InitiativeTimer> mTimers;
   SimObjectPtr<Inventory> mInventory;
   bool mTimerCallbackEnabled = true;
   bool mTimersRefilled = false;
   bool mTimersZeroed = false;
   bool mTimersAdjusted = false;
   S32 mPauseCount = 0;
   F32 mAdjustAmount = 0;
   F32 mAttackTime = 1.0f;
   F32 mSpecialAttackTime = 1.0f;
   F32 mItemTime = 1.0f;
   F32 mCharacterTime = 1.0f;
   SimObjectPtr<Player> mCharacter;

   static S32 smNextTimerId;
};
