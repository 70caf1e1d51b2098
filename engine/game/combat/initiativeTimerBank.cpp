// InitiativeTimerBank: building the timers from the inventory, the countdown
// and the operations that use and refill them; the ghost update is in
// initiativeTimerBankNet.cpp, the script methods in initiativeTimerBankScript.cpp.
#include "game/combat/initiativeTimerBank.h"

#include <algorithm>
#include <iterator>

#include "console/console.h"
#include "game/combat/attack.h"
#include "game/combat/combatDirector.h"
#include "game/combat/inventory.h"
#include "game/combat/levelStats.h"
#include "game/player.h"
#include "game/shapeBaseText.h"
#include "math/mRandom.h"

IMPLEMENT_CONOBJECT(InitiativeTimerBank);

using ShapeBaseText::Int;

// One counter serves all banks, so a timer's id differs from those in other banks too, until the
// counter wraps.
S32 InitiativeTimerBank::smNextTimerId = 0;

namespace
{
/// Which timer a proxy uses, tested in this order (the last row takes every
/// other proxy, a basic attack). A shared kind keeps one timer for all its
/// proxies; a kind found by kind gives its first timer as every proxy's handle.
struct TimerKindRow
{
   S32 kind;
   // Null matches every proxy, which is why that row must stay last.
   bool (InventoryProxy::*matches)() const;
   bool shared;
   bool handleByKind;
};

// Team-up attacks are the mixed case: each proxy gets a timer of its own, yet getTimerHandle
// answers with the first one for all of them.
const TimerKindRow TimerKinds[] = {
   {InitiativeTimer::ItemTimer, &InventoryProxy::isItem, true, true},
   {InitiativeTimer::SpecialAttackTimer, &InventoryProxy::isSpecialAttack, true, true},
   {InitiativeTimer::TeamUpTimer, &InventoryProxy::isTeamUpAttack, false, true},
   {InitiativeTimer::CharacterTimer, &InventoryProxy::isCharacter, false, false},
   {InitiativeTimer::AttackTimer, nullptr, false, false},
};

const TimerKindRow& rowOf(const InventoryProxy* proxy)
{
   // The proxy must not be null, since the tests are called on it; callers check this first.
   for (const TimerKindRow& row : TimerKinds)
      if (!row.matches || (proxy->*row.matches)())
         return row;
   return TimerKinds[std::size(TimerKinds) - 1];
}

/// The speed rating that divides initiative points; a rating of 0 counts as 1.
S32 speedOf(const Player* character)
{
   // No character counts as speed 1, which leaves the points undivided.
   const S32 speed = character ? character->getStats().speed : 1;
   return speed != 0 ? speed : 1;
}
} // namespace

InitiativeTimerBank::InitiativeTimerBank()
{
   // A new bank is inactive and not ghostable.
   setProcessTicks(false);
   mTimers.reserve(ReservedTimers);
}

InitiativeTimerBank::~InitiativeTimerBank() = default;

bool InitiativeTimerBank::isInUse() const { return !mInventory.isNull(); }

Player* InitiativeTimerBank::getCharacter() const { return mCharacter; }

Inventory* InitiativeTimerBank::getInventory() const { return mInventory; }

U32 InitiativeTimerBank::getCharacterId() const { return mCharacter ? mCharacter->getId() : 0; }

S32 InitiativeTimerBank::takeTimerId()
{
   const S32 id = smNextTimerId;
   // Wraps to 0 and never goes negative, so -1 stays free to mean "no timer".
   smNextTimerId = id == S32_MAX ? 0 : id + 1;
   return id;
}

void InitiativeTimerBank::setOneShot(bool* flag)
{
   // Takes the address of one of these three members, sets that one and clears the other two, so
   // the latest bulk change replaces an earlier one.
   mTimersRefilled = flag == &mTimersRefilled;
   mTimersZeroed = flag == &mTimersZeroed;
   mTimersAdjusted = flag == &mTimersAdjusted;
}

InitiativeTimer* InitiativeTimerBank::findTimer(S32 id)
{
   // A freed slot still holds its old id, hence the test for use. The pointer is good only until
   // the list changes.
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse() && timer.id == id)
         return &timer;
   return nullptr;
}

const InitiativeTimer* InitiativeTimerBank::findTimer(S32 id) const
{
   return const_cast<InitiativeTimerBank*>(this)->findTimer(id);
}

// ---- state ---------------------------------------------------------------------------------------

void InitiativeTimerBank::activate()
{
   setActive(true);
   markUpdate();
}

void InitiativeTimerBank::deactivate()
{
   setActive(false);
   markUpdate();
}

void InitiativeTimerBank::pause()
{
   // Without an inventory a pause lowers the count instead, as the battle
   // scripts have always seen it.
   if (mInventory)
      mPauseCount++;
   else if (mPauseCount > 0)
      mPauseCount--;
   markUpdate();
}

void InitiativeTimerBank::unpause()
{
   // Pauses nest: after two of them the timers run again only at the second unpause. An extra
   // unpause does nothing.
   if (mPauseCount > 0)
      mPauseCount--;
   markUpdate();
}

void InitiativeTimerBank::clear()
{
   // The pause count is left as it is; attachToInventory sets it to 0.
   mTimers.clear();
   mCharacter = nullptr;
   mInventory = nullptr;
   setActive(false);
   markUpdate();
}

// ---- building the timers ---------------------------------------------------------------------------

bool InitiativeTimerBank::takeTimesFrom(Player* statsCharacter)
{
   const LevelStats* row = statsCharacter ? statsCharacter->getLevelStatObject() : nullptr;
   // Without a level row the four times keep their earlier values.
   if (!row)
   {
      Con::errorf("Stats not found for character");
      return false;
   }
   // The speed rating shortens every wait: 20 points at speed 4 make 5 seconds.
   const F32 s = 1.0f / F32(speedOf(statsCharacter));
   const F32 attack1 = row->mAttackInitiativePointsOf[0];
   const F32 attack2 = row->mAttackInitiativePointsOf[1];
   // Slot points of 1 or less count as not given, and the row's general value is used: slot points
   // 1, general points 12 and speed 4 give 3 seconds.
   mAttackTime = (attack1 > 1 ? attack1 : row->mAttackInitiativePoints) * s;
   mSpecialAttackTime = (attack2 > 1 ? attack2 : row->mSpecialAttackInitiativePoints) * s;
   mItemTime = row->mItemInitiativePoints * s;
   mCharacterTime = row->mSummonInitiativePoints * s;
   return true;
}

void InitiativeTimerBank::attachToInventory(Inventory* inventory, Player* character, Player* statsCharacter)
{
   if (!inventory || (!character && !statsCharacter))
      return;
   mInventory = inventory;
   mCharacter = character;
   mPauseCount = 0;
   // statsCharacter lends its stats only when there is no character. The timers are built even if
   // no stats were found, with the times the bank already had.
   takeTimesFrom(character ? character : statsCharacter);
   syncTimersToInventory();
}

bool InitiativeTimerBank::timerServes(const InitiativeTimer& timer, InventoryProxy* proxy)
{
   if (!timer.inUse())
      return false;
   // A timer's own proxy always matches; beyond that, only the shared kinds accept any proxy of
   // their kind.
   if (timer.proxy == proxy)
      return true;
   const TimerKindRow& row = rowOf(proxy);
   return row.shared && timer.kind == row.kind;
}

void InitiativeTimerBank::syncTimersToInventory()
{
   InventoryIterator walk;
   walk.reset(mInventory);
   // Only proxies that no timer serves get a new one, so running timers keep their remaining time
   // when the inventory changes.
   for (InventoryProxy* proxy = walk.current(); proxy; proxy = walk.next())
      if (std::none_of(mTimers.begin(), mTimers.end(),
                       [proxy](const InitiativeTimer& timer) { return timerServes(timer, proxy); }))
         addTimerForProxy(proxy);
   // Timers whose proxy is gone become free slots instead of being erased. This comes after the
   // additions, so slots freed here are reused by the next addTimer, not by this pass.
   for (InitiativeTimer& timer : mTimers)
      if (timer.kind >= InitiativeTimer::AttackTimer && timer.kind <= InitiativeTimer::CharacterTimer && !timer.proxy)
         timer.kind = InitiativeTimer::FreeSlot;
   markUpdate();
}

void InitiativeTimerBank::syncToAttackObject(Attack* attack)
{
   // Cleared before any check, so a failure below leaves the bank without timers.
   mTimers.clear();
   const LevelStats* row = mCharacter ? mCharacter->getLevelStatObject() : nullptr;
   if (!row)
   {
      Con::errorf("Stats not found for character");
      return;
   }
   const S32 attackId = attack ? S32(attack->getId()) : -1;
   InventoryIterator walk;
   walk.reset(mInventory);
   InventoryProxy* proxy = walk.current();
   // The inventory is searched for the proxy that stands for this attack; if it holds none, no
   // timer is made.
   while (proxy && proxy->getObjectId() != attackId)
      proxy = walk.next();
   if (!proxy)
      return;
   // Only the first four attack slots have their own points.
   F32 t = 1.0f;
   // The first slot with the attack's name gives the time: 30 points at speed 3 make 10 seconds.
   // An attack in none of the slots waits 1 second.
   for (U32 slot = 0; slot < 4; slot++)
      if (attack->getName() && row->mAttacks[slot] && dStrcmp(attack->getName(), row->mAttacks[slot]) == 0)
      {
         t = row->mAttackInitiativePointsOf[slot] / F32(speedOf(mCharacter));
         break;
      }
   // All four times are set because the proxy's kind decides which one addTimerForProxy reads. A
   // proxy with points of its own may still override it.
   mAttackTime = mSpecialAttackTime = mItemTime = mCharacterTime = t;
   addTimerForProxy(proxy);
}

S32 InitiativeTimerBank::addTimer(InitiativeTimer timer)
{
   markUpdate();
   // A new timer starts with its full wait ahead, whatever the caller left in remaining.
   timer.remaining = timer.maximum;
   timer.interpolationBase = 0;
   // A reused slot gets a fresh id too, so a handle to the timer that was there before does not
   // find the new one.
   timer.id = takeTimerId();
   // Copied now, because the timer is moved from below.
   const S32 id = timer.id;
   // Free slots are filled first; only without one does the list grow, which can move the timers
   // and break pointers to them.
   auto free = std::find_if(mTimers.begin(), mTimers.end(), [](const InitiativeTimer& t) { return !t.inUse(); });
   if (free != mTimers.end())
      *free = std::move(timer);
   else
      mTimers.push_back(std::move(timer));
   return id;
}

S32 InitiativeTimerBank::addTimerForProxy(InventoryProxy* proxy)
{
   if (!proxy)
      return -1;
   InitiativeTimer timer;
   timer.kind = rowOf(proxy).kind;
   const S32 points = proxy->getInitiativePoints();
   switch (timer.kind)
   {
   case InitiativeTimer::ItemTimer:
      timer.maximum = mItemTime;
      break;
   case InitiativeTimer::SpecialAttackTimer:
      timer.maximum = mSpecialAttackTime;
      break;
   // A fixed wait: neither the points nor the speed rating changes it.
   case InitiativeTimer::TeamUpTimer:
      timer.maximum = TeamUpSeconds;
      break;
   case InitiativeTimer::CharacterTimer:
      // The proxy's own points are taken as seconds here, with no division by speed; below 1 the
      // level row's time applies.
      timer.maximum = points >= 1 ? F32(points) : mCharacterTime;
      break;
   // The division is between integers, so 7 points at speed 2 give 3 seconds, not 3.5. The
   // fallback mAttackTime already includes the speed and keeps its fraction.
   default:
      // Whole seconds: the points divided by the speed rating.
      timer.maximum = points >= 1 ? F32(points / speedOf(mCharacter)) : mAttackTime;
      break;
   }
   timer.menuId = proxy->getMenuId();
   timer.proxy = proxy;
   return addTimer(std::move(timer));
}

S32 InitiativeTimerBank::createButtonTimer(F32 seconds, S32 menuId)
{
   InitiativeTimer timer;
   // A button timer has no proxy, so it runs out without calling onTimerExpiration.
   timer.kind = InitiativeTimer::ButtonTimer;
   timer.maximum = seconds;
   timer.menuId = menuId;
   return addTimer(std::move(timer));
}

// ---- the countdown ------------------------------------------------------------------------------------

F32 InitiativeTimerBank::stepSeconds() const
{
   const CombatDirector* director = CombatDirector::current;
   F32 step = TickSeconds * (director ? director->comradeInitiativeMultiplier : 1.0f);
   // The buff is a percentage added to the step: 50 makes the timers run 1.5 times as fast, -50
   // half as fast.
   if (const Player* character = mCharacter)
      if (const S32 buff = character->getBuffValue(ShapeBaseStats::InitiativeBuff))
         step += step * F32(buff) * 0.01f;
   return step;
}

void InitiativeTimerBank::advanceTimers()
{
   if (!mInventory || mPauseCount != 0)
      return;
   // While the character has no hit points left, each timer is held at its full wait, so it starts
   // from the beginning once the character is revived.
   if (mCharacter && mCharacter->getHitPointFraction() <= 0)
   {
      for (InitiativeTimer& timer : mTimers)
         if (timer.inUse())
            timer.remaining = timer.maximum;
      setOneShot(&mTimersRefilled);
      markUpdate();
      return;
   }
   const F32 step = stepSeconds();
   // Script may delete the bank during a callback; this pointer then turns null, and the loop must
   // stop before reading mTimers.
   SimObjectPtr<InitiativeTimerBank> self(this);
   // By index: a callback may add, clear or delete timers (or the bank).
   for (size_t i = 0; i < mTimers.size(); i++)
   {
      InitiativeTimer& timer = mTimers[i];
      // A timer already at 0 is passed over, so its expiration is reported once and not again on
      // every tick.
      if (!timer.inUse() || timer.remaining <= 0)
         continue;
      timer.remaining -= step;
      if (timer.remaining > 0)
         continue;
      // What the step took beyond 0 is dropped: 0.02 left and a step of 0.03 end at 0, not -0.01.
      timer.remaining = 0;
      if (!mTimerCallbackEnabled || !timer.proxy)
         continue;
      // The texts are made before the call and the timer is not read after it, because the
      // callback may change the list and leave the reference dangling.
      const Int objectId(timer.proxy->getObjectId());
      const Int menuId(timer.menuId);
      const Int timerId(timer.id);
      Con::executef(this, 4, "onTimerExpiration", objectId.text, menuId.text, timerId.text);
      if (self.isNull())
         return;
   }
}

void InitiativeTimerBank::interpolateTimers(F32 delta)
{
   if (!isGhost())
      return;
   for (InitiativeTimer& timer : mTimers)
   {
      if (!timer.inUse() || timer.remaining <= 0)
         continue;
      // The base is the time left at the start of the tick, and delta runs from 1 down to 0 within
      // it: at 0.25 three quarters of a tick are taken off. At 0 the base itself moves down by one
      // tick.
      if (delta > 0)
         timer.remaining = timer.interpolationBase - (1.0f - delta) * TickSeconds;
      else
      {
         timer.interpolationBase -= TickSeconds;
         timer.remaining = timer.interpolationBase;
      }
   }
}

// ---- using and refilling ---------------------------------------------------------------------------------

void InitiativeTimerBank::zeroAllTimers()
{
   // advanceTimers passes over timers at 0 or below, so only a value above 0 still leads to an
   // expiration callback.
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse())
         timer.remaining = ZeroedSeconds;
   setOneShot(&mTimersZeroed);
   markUpdate();
}

void InitiativeTimerBank::restartTimers()
{
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse())
         timer.remaining = timer.maximum;
   // This flag is what sets the method apart from resetAllTimers, which refills in the same way
   // but leaves the one-shot flags alone.
   setOneShot(&mTimersRefilled);
   markUpdate();
}

void InitiativeTimerBank::resetAllTimers()
{
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse())
      {
         timer.remaining = timer.maximum;
         markUpdate();
      }
}

void InitiativeTimerBank::resetInitiative(S32 id)
{
   const InitiativeTimer* used = findTimer(id);
   if (!used)
      return;
   markUpdate();
   const F32 wait = used->maximum;
   if (wait <= 0)
      return;
   // Using one timer delays all of them by its full wait, each capped at its own maximum. If the
   // used timer has 5 seconds, it goes from 0 to 5, and another at 2 of 6 goes to 6.
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse())
         timer.remaining = std::min(timer.remaining + wait, timer.maximum);
}

void InitiativeTimerBank::resetSingleTimerInitiative(S32 id)
{
   if (InitiativeTimer* timer = findTimer(id))
   {
      // Unlike resetInitiative, this leaves the other timers as they are.
      timer->remaining = timer->maximum;
      markUpdate();
   }
}

void InitiativeTimerBank::resetTeamUpInitiative()
{
   // A team-up attack costs every timer the special attack's wait; in a bank without a special
   // attack timer nothing happens.
   const S32 special = findTimerOfKind(InitiativeTimer::SpecialAttackTimer);
   if (special >= 0)
      resetInitiative(special);
}

void InitiativeTimerBank::resetToItemInitiative()
{
   restartTimers();
   // Every timer ends up where it would be had it been full and then run for mItemTime: a maximum
   // of 10 with an item time of 4 leaves 6. A shorter timer drops below 0, which the ready tests
   // accept.
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse())
         timer.remaining -= mItemTime;
}

void InitiativeTimerBank::calculatePostCombatInitiative(F32 seconds)
{
   // Written as a negation so that a NaN is turned away along with 0 and negative values.
   if (!(seconds > 0))
      return;
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse())
         timer.remaining = std::min(timer.remaining + seconds, timer.maximum);
   mAdjustAmount = seconds;
   setOneShot(&mTimersAdjusted);
}

void InitiativeTimerBank::subtractRandomInitiative(F32 high, F32 low)
{
   // One roll serves the whole bank, and the share is taken of each maximum, not of the time left.
   // With low 0.1, high 0.5 and a roll of 0.5 the share is 0.3, so a timer at 8 of 10 drops to 5.
   const F32 share = low + globalRandom.nextFloat() * (high - low);
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse())
         timer.remaining = std::max(timer.remaining - share * timer.maximum, 0.0f);
   setOneShot(&mTimersAdjusted);
}

void InitiativeTimerBank::fillTimers(F32 fraction, S32 id)
{
   // A negative id means every timer. The fraction is the part of the wait still ahead: 0 makes a
   // timer ready, 1 gives it the full wait.
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse() && (id < 0 || timer.id == id))
         timer.remaining = fraction * timer.maximum;
   setOneShot(&mTimersAdjusted);
}

void InitiativeTimerBank::setTimerMax(S32 id, F32 seconds)
{
   if (InitiativeTimer* timer = findTimer(id))
   {
      // The time left is not changed; the new maximum matters from the next refill or cap on.
      timer->maximum = seconds;
      markUpdate();
   }
}

// ---- queries ------------------------------------------------------------------------------------------

F32 InitiativeTimerBank::getInitiativePercentage(S32 id) const
{
   // Despite the name the answer is a fraction: 2 seconds left of 8 give 0.25, and 0 means ready.
   // An unknown id or a maximum of 0 gives -1.
   for (const InitiativeTimer& timer : mTimers)
      if (timer.inUse() && timer.id == id && timer.maximum > 0)
         return timer.remaining / timer.maximum;
   return -1.0f;
}

F32 InitiativeTimerBank::getTeamUpInitiativePercentage() const
{
   // Only the first team-up timer with a wait counts, even if there are several.
   for (const InitiativeTimer& timer : mTimers)
      if (timer.kind == InitiativeTimer::TeamUpTimer && timer.maximum > 0)
         return timer.remaining / timer.maximum;
   return -1.0f;
}

bool InitiativeTimerBank::isSpecialAttackReady() const
{
   // Without a special attack timer the answer is false, so a character lacking such an attack is
   // never reported ready.
   return std::any_of(mTimers.begin(), mTimers.end(), [](const InitiativeTimer& timer) {
      return timer.kind == InitiativeTimer::SpecialAttackTimer && timer.remaining <= 0;
   });
}

bool InitiativeTimerBank::isTeamUpAttackReady() const
{
   // One team-up timer that has run out is enough, and it need not be the one
   // getTeamUpInitiativePercentage reports.
   return std::any_of(mTimers.begin(), mTimers.end(), [](const InitiativeTimer& timer) {
      return timer.kind == InitiativeTimer::TeamUpTimer && timer.remaining <= 0;
   });
}

bool InitiativeTimerBank::isAnyTimerRunning() const
{
   return std::any_of(mTimers.begin(), mTimers.end(),
                      [](const InitiativeTimer& timer) { return timer.inUse() && timer.remaining > 0; });
}

S32 InitiativeTimerBank::findTimerOfKind(S32 kind, S32* index) const
{
   for (size_t i = 0; i < mTimers.size(); i++)
      if (mTimers[i].kind == kind)
      {
         // Written only on success, so callers preset the index to tell when nothing was found.
         if (index)
            *index = S32(i);
         return mTimers[i].id;
      }
   return -1;
}

S32 InitiativeTimerBank::getTimerHandle(InventoryProxy* proxy) const
{
   if (!proxy)
      return -1;
   const TimerKindRow& row = rowOf(proxy);
   // For these kinds the handle is the first timer's, whichever proxy asks.
   if (row.handleByKind)
      return findTimerOfKind(row.kind);
   for (const InitiativeTimer& timer : mTimers)
      if (timer.kind == row.kind && timer.proxy == proxy)
         return timer.id;
   return -1;
}

InitiativeTimer* InitiativeTimerBank::findTimerForProxy(InventoryProxy* proxy)
{
   if (!proxy)
      return nullptr;
   // The proxy's own timer goes first, then for shared kinds the common one, which is the rule
   // timerServes follows. So a team-up proxy gets its own timer or none here, while getTimerHandle
   // gives it the first of the kind.
   for (InitiativeTimer& timer : mTimers)
      if (timer.inUse() && timer.proxy == proxy)
         return &timer;
   const TimerKindRow& row = rowOf(proxy);
   if (!row.shared)
      return nullptr;
   S32 index = -1;
   findTimerOfKind(row.kind, &index);
   return index >= 0 ? &mTimers[size_t(index)] : nullptr;
}

S32 InitiativeTimerBank::getTimerType(S32 id) const
{
   for (const InitiativeTimer& timer : mTimers)
      if (timer.id == id)
         return timer.kind;
   return 0;
}
