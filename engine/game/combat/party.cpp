/*
 * Keeps a small group of characters in a packed slot array and applies battle operations to the
 * whole group. Most operations run through forEachMember, which skips the slots of deleted
 * members, so their callbacks get a live pointer. Joining and leaving also set the character's own
 * party flag, which therefore has to change together with the slots. The script methods at the end
 * turn text into objects and objects into ids, then call the class.
 */
#include "game/combat/party.h"

#include "console/console.h"
#include "game/combat/combatDirector.h"
#include "game/combat/combatItem.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/player.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(Party);

namespace
{
// Tests the hit-point fraction, whereas areAllPlayersDead and addXPToLivingPlayers test the hit
// points themselves.
bool isAlive(const Player* member) { return member->getHitPointFraction() > 0; }
} // namespace

// ---- membership ------------------------------------------------------------------------------------

Player* Party::getMember(U32 slot) const { return slot < mCount ? mMembers[slot].getObject() : nullptr; }

bool Party::isInParty(const Player* character) const
{
   // A null character would otherwise compare equal to the empty slot of a deleted member.
   if (!character)
      return false;
   for (U32 i = 0; i < mCount; i++)
      if (mMembers[i] == character)
         return true;
   return false;
}

bool Party::addMember(Player* character)
{
   // The capacity test comes before the membership test, so a full party answers false even for a
   // character it already holds. Slots of deleted members count towards the limit.
   if (!character || mCount >= MaxMembers)
      return false;
   if (isInParty(character))
      return true;
   mMembers[mCount++] = character;
   character->setInParty(true);
   character->setIsEnemy(mIsEnemyParty);
   return true;
}

bool Party::removeMember(Player* character)
{
   if (!character)
      return false;
   for (U32 i = 0; i < mCount; i++)
   {
      if (mMembers[i] != character)
         continue;
      character->setInParty(false);
      // The last member fills the gap, so slots below the count stay packed but the order changes.
      // Removing slot 1 of 4 moves slot 3 into slot 1, clears slot 3 and leaves a count of 3. When
      // the member is itself the last, it is copied onto itself and then cleared.
      mMembers[i] = mMembers[mCount - 1];
      mMembers[--mCount] = nullptr;
      return true;
   }
   return false;
}

void Party::flush()
{
   for (U32 i = 0; i < mCount; i++)
   {
      // A deleted member has no flag left to reset, but its slot is still cleared.
      if (Player* member = mMembers[i])
         member->setInParty(false);
      mMembers[i] = nullptr;
   }
   mCount = 0;
}

Player* Party::findMemberByName(const char* name) const
{
   // Unnamed members and a null name are ruled out before the comparison, which needs two strings.
   for (U32 i = 0; i < mCount; i++)
      if (Player* member = mMembers[i]; member && member->getName() && name && dStrcmp(member->getName(), name) == 0)
         return member;
   return nullptr;
}

// ---- random and living members -------------------------------------------------------------------------

Player* Party::getRandomMember() const
{
   // An empty party has to leave here, since the remainder below would divide by 0.
   if (mCount == 0)
      return nullptr;
   // The cast to unsigned keeps a negative random number from giving a negative slot.
   return getMember(U32(globalRandom.nextInt()) % mCount);
}

Player* Party::getLiveRandomMember() const
{
   // One place per slot is enough, because each slot adds at most one member.
   Player* living[MaxMembers];
   U32 count = 0;
   forEachMember([&](Player* member) {
      if (isAlive(member))
         living[count++] = member;
   });
   // Drawing from the packed list cannot land on an empty slot or a dead member, unlike
   // getRandomMember.
   return count ? living[U32(globalRandom.nextInt()) % count] : nullptr;
}

bool Party::areAllPlayersDead() const
{
   // Starts out true, so a party without members counts as all dead.
   bool allDead = true;
   forEachMember([&](Player* member) { allDead = allDead && member->getStats().hitPoints <= 0; });
   return allDead;
}

U32 Party::getLivingPartySize() const
{
   U32 count = 0;
   forEachMember([&](Player* member) { count += isAlive(member) ? 1 : 0; });
   return count;
}

// ---- statistics -----------------------------------------------------------------------------------------

void Party::refreshMemberHitPoints()
{
   forEachMember([](Player* member) {
      member->setHitPoints(member->getStats().getMaximum(), false);
      // Marks the statistics as changed for the network, so that the refilled hit points reach the
      // clients' ghosts.
      member->setMaskBits(ShapeBase::StatsMask);
   });
}

bool Party::addXPToLivingPlayers(S32 xp)
{
   bool levelled = false;
   forEachMember([&](Player* member) {
      // addXP stands to the left of the || on purpose: the other way round, members after the
      // first one to level up would get no experience.
      if (member->getStats().hitPoints > 0)
         levelled = member->addXP(xp) || levelled;
   });
   return levelled;
}

bool Party::addXPToAllPlayers(S32 xp)
{
   bool levelled = false;
   forEachMember([&](Player* member) { levelled = member->addXP(xp) || levelled; });
   return levelled;
}

S32 Party::getTotalXP() const
{
   // Summed in 64 bits and limited only at the end. Two members with 2000000000 each give
   // 4000000000, which is answered as 2147483647.
   S64 total = 0;
   forEachMember([&](Player* member) { total += member->getStats().xp; });
   return S32(total > S32_MAX ? S32_MAX : total < S32_MIN ? S32_MIN : total);
}

void Party::setPartyLevel(S32 level)
{
   forEachMember([level](Player* member) { member->setLevel(level); });
}

void Party::setPartyToAlmostMaxLevel()
{
   forEachMember([](Player* member) { member->setToAlmostMaxLevel(); });
}

// ---- movement, protections, markers and timer banks ---------------------------------------------------------

void Party::setMovementLocked(bool locked)
{
   forEachMember([locked](Player* member) { member->setMovementLocked(locked); });
}

void Party::refreshProtections()
{
   forEachMember([](Player* member) { member->refreshProtections(); });
}

void Party::returnToReturnMarkers()
{
   forEachMember([](Player* member) { member->returnToReturnMarker(); });
}

void Party::restartTimers()
{
   // A member without a timer bank is skipped, here and in the pause and unpause calls.
   forEachMember([](Player* member) {
      if (InitiativeTimerBank* bank = member->findTimerBank())
         bank->restartTimers();
   });
}

void Party::pauseTimers()
{
   forEachMember([](Player* member) {
      if (InitiativeTimerBank* bank = member->findTimerBank())
         bank->pause();
   });
}

void Party::unpauseTimers()
{
   forEachMember([](Player* member) {
      if (InitiativeTimerBank* bank = member->findTimerBank())
         bank->unpause();
   });
}

Point3F Party::getCentroidOffset(const SceneObject* object) const
{
   if (!object)
      return {0, 0, 0};
   Point3F sum{0, 0, 0};
   U32 others = 0;
   forEachMember([&](Player* member) {
      // An object that is itself a member would add a zero offset and pull the mean towards
      // itself. With others at 2 and 6 along one axis from it, the mean is 4, not 8/3.
      if (member == object)
         return;
      sum += member->getPosition() - object->getPosition();
      others++;
   });
   // With nobody else to average over, the zero vector is returned instead of dividing by 0.
   return others ? sum * (1.0f / F32(others)) : Point3F{0, 0, 0};
}

bool Party::isLurable(Player* member, CombatItem* item) const
{
   // Both measures of life must be above 0: the fraction and the hit points.
   if (!isAlive(member) || member->getStats().hitPoints <= 0)
      return false;
   const ShapeBaseStats& stats = member->getStats();
   if (stats.meleeAttackProtected || stats.rangedAttackProtected)
      return false;
   const ShapeBaseData* memberData = member->getShapeBaseData();
   // Script gets an empty type when the data block or its type is absent, and still makes the
   // decision.
   const char* type = memberData && memberData->characterType ? memberData->characterType : "";
   const char* answer = Con::executef(item->getDataBlock(), 2, "canLureCharacterType", type);
   // Only the first character of the answer counts, so "1" accepts while "true" or an empty answer
   // refuses.
   return answer[0] == '1';
}

S32 Party::lureMembersToItem(CombatItem* item, S32 distractionCount)
{
   const CombatItemData* data = item ? item->getItemData() : nullptr;
   if (!data)
      return 0;
   // The stopping distance starts at the item's closeDistance and grows by 0.5 for each member
   // lured. With a closeDistance of 1, the first three stop at 1, 1.5 and 2; members that are
   // refused use up no step.
   F32 radius = data->closeDistance;
   S32 lured = 0;
   const Point3F itemPosition = item->getPosition();
   forEachMember([&](Player* member) {
      if (!isLurable(member, item))
         return;
      // Points from the item to the member, so the destination lies on the member's own side of
      // the item and the negated vector faces the item.
      Point3F away = member->getPosition() - itemPosition;
      MathRoutines::normalize3F(away);
      member->setStunned(false);
      Con::evaluatef("%s.stunCount = 0;", member->getIdString());
      member->setDistractionCount(distractionCount);
      member->clearProtections();
      // Attacks can only be withdrawn while a director exists; without one the member is lured all
      // the same.
      if (CombatDirector* director = CombatDirector::current)
         director->removePlayerAttacks(member);
      if (InitiativeTimerBank* bank = member->findTimerBank())
         bank->activate();
      member->setMoveDestination(itemPosition + away * radius, true, true);
      member->setDestinationFacing(-away);
      member->setStopOnContact(true);
      lured++;
      radius += LureSpacing;
   });
   return lured;
}

// ---- script methods -------------------------------------------------------------------------------------

namespace
{
// Text that names no object, or one of another type, gives null; the methods called with it accept
// that and answer false or 0.
template <class T> T* findAs(const char* text) { return dynamic_cast<T*>(Sim::findObject(text)); }

// Script sees 0 where the class answers null.
S32 idOf(const SimObject* object) { return object ? S32(object->getId()) : 0; }
} // namespace

ConsoleMethod(Party, setEnemyParty, void, 3, 3, "") { object->setEnemyParty(dAtob(argv[2])); }

ConsoleMethod(Party, areAllPlayersDead, bool, 2, 2, "") { return object->areAllPlayersDead(); }

// The result is dropped, so script has to ask isInParty to learn whether the character joined.
ConsoleMethod(Party, addMember, void, 3, 3, "") { object->addMember(findAs<Player>(argv[2])); }

ConsoleMethod(Party, removeMember, void, 3, 3, "") { object->removeMember(findAs<Player>(argv[2])); }

ConsoleMethod(Party, isInParty, bool, 3, 3, "") { return object->isInParty(findAs<Player>(argv[2])); }

ConsoleMethod(Party, getRandomMember, S32, 2, 2, "") { return idOf(object->getRandomMember()); }

ConsoleMethod(Party, getLiveRandomMember, S32, 2, 2, "") { return idOf(object->getLiveRandomMember()); }

ConsoleMethod(Party, refreshMemberHitPoints, void, 2, 2, "") { object->refreshMemberHitPoints(); }

ConsoleMethod(Party, addXPToLivingPlayers, bool, 3, 3, "") { return object->addXPToLivingPlayers(dAtoi(argv[2])); }

ConsoleMethod(Party, addXPToAllPlayers, bool, 3, 3, "") { return object->addXPToAllPlayers(dAtoi(argv[2])); }

ConsoleMethod(Party, getTotalXP, S32, 2, 2, "") { return object->getTotalXP(); }

ConsoleMethod(Party, setPartyLevel, void, 3, 3, "") { object->setPartyLevel(dAtoi(argv[2])); }

ConsoleMethod(Party, setPartyToAlmostMaxLevel, void, 2, 2, "") { object->setPartyToAlmostMaxLevel(); }

// Counts the slots of deleted members too, whereas getLivingPartySize leaves them out.
ConsoleMethod(Party, getPartySize, S32, 2, 2, "") { return S32(object->getCount()); }

ConsoleMethod(Party, getLivingPartySize, S32, 2, 2, "") { return S32(object->getLivingPartySize()); }

// A negative index reads as a large one.
ConsoleMethod(Party, getPlayer, S32, 3, 3, "") { return idOf(object->getMember(U32(dAtoi(argv[2])))); }

ConsoleMethod(Party, getPlayerByName, S32, 3, 3, "") { return idOf(object->findMemberByName(argv[2])); }

ConsoleMethod(Party, lockPartyMovement, void, 2, 2, "") { object->setMovementLocked(true); }

ConsoleMethod(Party, unlockPartyMovement, void, 2, 2, "") { object->setMovementLocked(false); }

ConsoleMethod(Party, lureMembersToItem, S32, 4, 4, "")
{
   return object->lureMembersToItem(findAs<CombatItem>(argv[2]), dAtoi(argv[3]));
}

ConsoleMethod(Party, flush, void, 2, 2, "") { object->flush(); }

ConsoleMethod(Party, refreshProtections, void, 2, 2, "") { object->refreshProtections(); }

ConsoleMethod(Party, returnToReturnMarkers, void, 2, 2, "") { object->returnToReturnMarkers(); }

ConsoleMethod(Party, restartTimers, void, 2, 2, "") { object->restartTimers(); }

ConsoleMethod(Party, pauseTimers, void, 2, 2, "") { object->pauseTimers(); }

ConsoleMethod(Party, unpauseTimers, void, 2, 2, "") { object->unpauseTimers(); }
