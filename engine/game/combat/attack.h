// Attack: a named kind of blow, spell or heal a character can perform. Level
// rows name attacks in their attack slots, inventories hold one proxy per
// attack, and characters pick their next attack among a row's.
//
// Concepts:
// - Tuning: the persistent fields (weapon rating range, fixed or scripted
//   damage, damage modifier, kind flags, timings the scripts read).
// - One use, driven by script in this order: aim (setTargetPosition, or a
//   point), attackTrigger (gathers up to 8 targets and 8 cover props),
//   calculateDamage (each target's pending damage through the shape base's
//   damage rules, each prop's pending damage), modifyDamage, attemptBlock /
//   checkForAIBlock, applyDamage (the pending damage lands, knock-back).
// - The class tree differs only in the gathering (attackGather.cpp):
//   SingleTargetAttack (SpecialSingleTargetAttack and TeamUpSpecialAttack
//   add nothing) takes the aimed character or prop, PartyAttack every
//   eligible party member, AreaAttack everything within "radius" of the aim,
//   ArcAttack everything in a sector in front of the attacker. The plain
//   Attack gathers nothing. The inventory tells the kinds apart by class
//   name (inventoryProxy.h).
// - A named attack links a namespace of its name under its class's, so
//   every script hook ("onTargetSelect", "exploitsWeakness", ...) is looked
//   up per attack first.
//
// Rules: main thread only. The attack owns nothing it gathers: the slots
// clear themselves when their object goes, and every pass skips cleared
// slots. Hooks may delete what a pass walks: loops go by index. A use
// allocates nothing.
#pragma once

#include <vector>

#include "math/mPoint.h"
#include "sim/simObject.h"

class AttackDebugRenderer;
class CombatStatePropInstance;
class Party;
class Player;
class SimGroup;

class Attack : public SimObject
{
   typedef SimObject Parent;

public:
   static constexpr U32 MaxTargets = 8;
   static constexpr U32 MaxProps = 8;
   static constexpr U32 PropNames = 8;
   /// What the defender may do against a use.
   enum BlockState : S32
   {
      Unblockable = 0,
      PartiallyBlockable = 1,
      Blockable = 2,
      Counterattack = 3,
   };
   /// The knock-back: this speed, for this long.
   static constexpr F32 PushSpeed = 50.0f;
   static constexpr F32 PushSeconds = 0.25f;

   Attack();
   bool onAdd() override;

   // ---- the gathering, by class ----
   virtual void gatherTargets(Player* attacker, Party* party) {}
   virtual void refreshTargets(Player* attacker, Party* party) {}
   virtual void gatherProps(Player* attacker, SimGroup* group) {}
   /// Appends triangles (three corners each, in the attacker's frame) of the covered ground.
   virtual void buildDebugShape(std::vector<Point3F>& points, Player* attacker) {}

   // ---- aiming ----
   /// A Player or a cover prop: aims at it; anything else clears the aim.
   void setTargetObject(SimObject* object);
   /// Aims at the point; both lists and both aimed objects cleared.
   virtual void setTargetPoint(const Point3F& point);
   /// Aims at the character (none clears the aim); "onTargetSelect" with notify.
   void setTargetedPlayer(Player* player, bool notify);
   void setTargetedProp(CombatStatePropInstance* prop);

   // ---- one use ----
   /// One gathering pass (starting a use when attacker and party are given), then the renderer's shape.
   void trigger(Player* attacker, Party* party, bool refresh, SimGroup* group, AttackDebugRenderer* renderer);
   /// Precalculates the targets' and props' damage; the last target's pending damage.
   S32 computeDamage(S32 combatRating, S32 damagePercent, S32 magicRating, bool targetsArePlayerSide,
                     F32 ratingBonus = 1.0f, F32 multiplier = 1.0f);
   /// Scales the targets' pending damage (not the props').
   void modifyDamage(F32 factor);
   /// The defenders' block by blockState, once a use; the block result (-1 when already tried).
   S32 attemptBlock();
   void checkForAIBlock(Player* defender);
   /// The pending damage lands on the unprotected targets and the props.
   void applyDamageToTargets();
   void setBlockState(S32 state) { blockState = state; }
   /// The leading set entries of "propName".
   S32 countPropNames() const;

   // ---- what scripts, the characters and tests read ----
   /// Whether the attack's kind cannot touch character (its protection flags).
   bool isProtectedAgainst(const Player* character) const;
   /// The roll of the weapon rating range (the min, with a warning, for an empty range).
   S32 rollWeapon();
   U32 getNumTargets() const { return numTargets; }
   U32 getNumProps() const { return numProps; }
   Player* getTarget(U32 index) const;
   CombatStatePropInstance* getProp(U32 index) const;
   Player* getAttacker() const;
   Player* getTargetedPlayer() const;
   CombatStatePropInstance* getTargetedProp() const;
   const Point3F& getTargetPosition() const { return targetPosition; }

   static void initPersistFields();
   DECLARE_CONOBJECT(Attack);

   // Tuning (persistent fields).
   S32 weaponRatingMin = 10;
   S32 weaponRatingMax = 20;
   S32 hardDamageAmount = 0;
   bool scriptedDamage = false;
   bool modifiedScriptedDamage = false;
   F32 damageModifier = 1.0f;
   F32 closeDistance = 2.0f;
   S32 movementTime = 250;
   S32 anticipationTime = 1000;
   /// The initiative cost; above 0 the attack's inventory proxy takes it.
   S32 initiativePoints = -1;
   bool blockable = true;
   S32 counterattackTime = 100;
   S32 blockFailureTime = 500;
   S32 blockSuccessTime = 500;
   S32 blockPartialSuccessTime = 500;
   bool appliesForce = false;
   StringTableEntry minigame;
   bool isMagic = false;
   bool isRanged = false;
   bool isHealing = false;
   bool turnTowardTarget = true;
   bool canDamageFriends = false;
   bool debugRenderingOn = true;
   StringTableEntry propName[PropNames] = {};

   // One use's state.
   Point3F targetPosition{0, 0, 0};
   F32 damageScale = 1.0f;
   bool blockAttempted = false;
   S32 blockResult = -1;
   bool damageApplied = false;
   S32 blockState = Unblockable;

protected:
   /// Appends to the lists while they have room.
   void addTarget(Player* character);
   void addProp(CombatStatePropInstance* prop);
   /// Clears both lists (the counts; the slots are overwritten as they fill).
   void clearLists();
   /// "exploitsWeakness" / "isResisted" of target: the factor the hook answers.
   F32 askFactor(const char* hook, const Player* target);

   SimObjectPtr<Player> targets[MaxTargets];
   U32 numTargets = 0;
   SimObjectPtr<CombatStatePropInstance> props[MaxProps];
   U32 numProps = 0;
   SimObjectPtr<Player> targetedPlayer;
   SimObjectPtr<CombatStatePropInstance> targetedProp;
   SimObjectPtr<Player> attacker;
   /// The empty weapon range was reported once.
   bool rangeWarned = false;
};

class SingleTargetAttack : public Attack
{
   typedef Attack Parent;

public:
   void gatherTargets(Player* attacker, Party* party) override;
   /// The attacker's opponent becomes the aim and the one target.
   void refreshTargets(Player* attacker, Party* party) override;
   DECLARE_CONOBJECT(SingleTargetAttack);
};

class SpecialSingleTargetAttack : public SingleTargetAttack
{
   typedef SingleTargetAttack Parent;

public:
   DECLARE_CONOBJECT(SpecialSingleTargetAttack);
};

class TeamUpSpecialAttack : public SingleTargetAttack
{
   typedef SingleTargetAttack Parent;

public:
   DECLARE_CONOBJECT(TeamUpSpecialAttack);
};

class PartyAttack : public Attack
{
   typedef Attack Parent;

public:
   void gatherTargets(Player* attacker, Party* party) override;
   void refreshTargets(Player* attacker, Party* party) override { gatherTargets(attacker, party); }
   DECLARE_CONOBJECT(PartyAttack);
};

class AreaAttack : public Attack
{
   typedef Attack Parent;

public:
   /// The triangles of the disc drawn around the first target.
   static constexpr U32 DiscTriangles = 18;

   void gatherTargets(Player* attacker, Party* party) override;
   void refreshTargets(Player* attacker, Party* party) override { gatherTargets(attacker, party); }
   void gatherProps(Player* attacker, SimGroup* group) override;
   void buildDebugShape(std::vector<Point3F>& points, Player* attacker) override;
   /// Whether point lies within "radius" of the aim.
   bool isInRadius(const Point3F& point) const;

   static void initPersistFields();
   DECLARE_CONOBJECT(AreaAttack);

   S32 radius = 10;
};

class ArcAttack : public Attack
{
   typedef Attack Parent;

public:
   /// The triangles of the fan drawn over the sector.
   static constexpr U32 FanTriangles = 10;

   void gatherTargets(Player* attacker, Party* party) override;
   void refreshTargets(Player* attacker, Party* party) override { gatherTargets(attacker, party); }
   void gatherProps(Player* attacker, SimGroup* group) override;
   void buildDebugShape(std::vector<Point3F>& points, Player* attacker) override;
   /// Whether candidate lies closer than radius to origin and within
   /// halfAngle of the heading from origin to aim (x and y only).
   bool isInArc(const Point3F& origin, const Point3F& aim, const Point3F& candidate) const;

   DECLARE_CONOBJECT(ArcAttack);

   F32 radius = 20;
   S32 halfAngle = 1;
};
