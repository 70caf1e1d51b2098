// Party: at most 12 characters that act together: the player's party and the
// enemy party of a battle, and any other group the scripts form. It offers
// the group operations battles need: membership, random and living members,
// hit-point refills, experience and levels, movement locks, protections,
// return markers, the members' timer banks and luring the members to a
// thrown item.
//
// Concepts:
// - Slots 0 to count - 1 hold the members in order of joining; removing one
//   moves the last member into its slot. A deleted member leaves its slot
//   empty and the count unchanged; every operation skips empty slots.
// - Alive means a hit-point fraction above 0.
// - A member joining takes the party's enemy flag (setEnemyParty changes
//   only later joiners).
//
// Rules: main thread only.
#pragma once

#include "math/mPoint.h"
#include "sim/simObject.h"

class CombatItem;
class Player;
class SceneObject;

class Party : public SimObject
{
   typedef SimObject Parent;

public:
   static constexpr U32 MaxMembers = 12;
   /// How much further out each lured member stops than the one before.
   static constexpr F32 LureSpacing = 0.5f;

   // ---- membership ----
   /// False when the party is full or the character none; true (unchanged) for a member.
   bool addMember(Player* character);
   /// False when the character is no member.
   bool removeMember(Player* character);
   bool isInParty(const Player* character) const;
   /// Every member leaves; the count becomes 0.
   void flush();
   void setEnemyParty(bool enemy) { mIsEnemyParty = enemy; }
   bool isEnemyParty() const { return mIsEnemyParty; }
   U32 getCount() const { return mCount; }
   /// The member at a slot; none for an empty slot or one not below the count.
   Player* getMember(U32 slot) const;
   /// The first member with exactly that object name; none for none.
   Player* findMemberByName(const char* name) const;

   // ---- random and living members ----
   /// The member at a random slot; none for an empty party or an empty slot.
   Player* getRandomMember() const;
   /// A random living member; none when no member is alive.
   Player* getLiveRandomMember() const;
   /// No member has hit points above 0 (an empty party too).
   bool areAllPlayersDead() const;
   U32 getLivingPartySize() const;

   // ---- statistics ----
   /// Every member's hit points to its maximum.
   void refreshMemberHitPoints();
   /// addXP for every member with hit points above 0; true when one levelled up.
   bool addXPToLivingPlayers(S32 xp);
   bool addXPToAllPlayers(S32 xp);
   S32 getTotalXP() const;
   void setPartyLevel(S32 level);
   void setPartyToAlmostMaxLevel();

   // ---- movement, protections, markers and timer banks ----
   void setMovementLocked(bool locked);
   void refreshProtections();
   void returnToReturnMarkers();
   void restartTimers();
   /// Each member's bank: pause (with an inventory up, without one down).
   void pauseTimers();
   void unpauseTimers();
   /// The mean of (member position - object position) over the members
   /// other than object; (0, 0, 0) for none.
   Point3F getCentroidOffset(const SceneObject* object) const;
   /// Sends the eligible members to item, each on the line from the item to
   /// where it stood, facing it; how many went.
   S32 lureMembersToItem(CombatItem* item, S32 distractionCount);

   /// Calls fn for each member in slot order (empty slots skipped).
   template <class Fn> void forEachMember(Fn fn) const
   {
      for (U32 i = 0; i < mCount; i++)
         if (Player* member = getMember(i))
            fn(member);
   }

   DECLARE_CONOBJECT(Party);

private:
   /// Whether the item lures member (alive, accepted type, unprotected).
   bool isLurable(Player* member, CombatItem* item) const;

   SimObjectPtr<Player> mMembers[MaxMembers];
   U32 mCount = 0;
   bool mIsEnemyParty = false;
};
