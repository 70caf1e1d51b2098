// The role-playing statistics every ShapeBase carries (hit points, level and
// experience, ratings, the one buff, protections, pending damage and repair),
// and the combat tuning switches the statistics read.
//
// Concepts:
// - The server side decides: it changes statistics, makes the script
//   callbacks and marks them for the ghost update (ShapeBase::StatsMask);
//   a client copy only receives them.
// - Maximum hit points are maxHitPoints + hpMaxBonus; setHitPoints keeps
//   hitPoints within 0 .. that maximum.
// - Pending damage: calculateDamage (or setScriptedDamage) fills
//   precalculatedDamage (negative heals), blocks scale it, applyDamageAmount
//   applies and clears it.
// - Level rows: LevelStats objects in the set "LevelStatObjects" whose
//   "name" is the very interned string of the data block's "characterType".
// - One buff slot: a new buff replaces the old one; it counts down only
//   while the combat director's initiative clock runs.
//
// The operations are ShapeBase's (shapeBase.h, "statistics");
// shapeBaseStats.cpp holds them and their script methods.
#pragma once

#include "platform/types.h"

struct ShapeBaseStats
{
   enum BuffType : S32
   {
      DamageBuff = 0,
      DefenseBuff = 1,
      InitiativeBuff = 2,
   };
   /// Bits of statIncreaseFlags: what the last level-up raised.
   enum StatIncrease : U32
   {
      HitPointsIncreased = 0x1,
      CombatRatingIncreased = 0x2,
      MagicRatingIncreased = 0x4,
      ToughnessIncreased = 0x8,
      SpeedIncreased = 0x10,
      NewAttackAvailable = 0x20,
   };

   S32 hitPoints = 1;
   S32 maxHitPoints = 100;
   S32 hpMaxBonus = 0;
   S32 xp = 0;
   S32 level = 0;
   S32 combatRating = 1;
   S32 combatRatingBonus = 0;
   S32 magicRating = 1;
   S32 toughness = 1;
   S32 speed = 1;
   U32 statIncreaseFlags = 0;
   // The amounts of the last level-up (written by the character class).
   S32 hitPointIncrease = 0;
   S32 combatRatingIncrease = 0;
   S32 magicRatingIncrease = 0;
   S32 toughnessIncrease = 0;
   S32 speedIncrease = 0;
   /// Damage waiting to be applied; negative heals.
   S32 precalculatedDamage = 0;
   bool criticalHit = false;
   bool alwaysTakeCriticalHit = false;
   S32 buffType = DamageBuff;
   /// Percent.
   S32 buffValue = 0;
   /// Milliseconds; the buff is active while above 0.
   S32 buffTimeLeft = 0;
   /// While set, markers no longer change the protections.
   bool protectionsSetByScript = false;
   bool meleeAttackProtected = false;
   bool rangedAttackProtected = false;
   /// Hit points added every tick (never below 0).
   S32 repairRate = 0;
   /// Hit points still to restore, paid out at most the data block's repairRate a tick.
   S32 pendingRepair = 0;

   /// maxHitPoints + hpMaxBonus.
   S32 getMaximum() const { return maxHitPoints + hpMaxBonus; }
   bool isBuffActive(S32 type) const { return buffTimeLeft > 0 && buffType == type; }
   /// buffValue while the buff of that type is active, else 0.
   S32 getBuffValue(S32 type) const { return isBuffActive(type) ? buffValue : 0; }
   /// hitPoints / maximum; 0 for a maximum of 0.
   F32 getHitPointFraction() const;
   /// The toughness calculateDamage uses: the defense buff raises it by its percentage.
   S32 getEffectiveToughness() const;
};

/// The combat tuning and debug switches, bound to console variables
/// (ShapeBase's console initialisation, from one table in shapeBaseStats.cpp).
struct CombatTuning
{
   /// "SB::DFDec", "SB::WODec": damage flash and white-out decay per tick.
   F32 damageFlashDecay = 0.007f;
   F32 whiteOutDecay = 0.007f;
   /// "quorl::blockEverything": checkForAIBlock always blocks.
   bool blockEverything = false;
   /// "quorl::killEmAll": calculateDamage deals the target's full maximum.
   bool killEmAll = false;
   /// "quorl::invulnerablePlayers" / "quorl::invulnerableEnemies": no damage to that side.
   bool invulnerablePlayers = false;
   bool invulnerableEnemies = false;
   /// "quorl::noCombat": read by the characters' ticks.
   bool noCombat = false;
   /// The damage factor ranges of the three block kinds.
   F32 counterAttackBlockMin = 0.05f;
   F32 counterAttackBlockMax = 0.15f;
   F32 blockMin = 0.2f;
   F32 blockMax = 0.35f;
   F32 partialBlockMin = 0.5f;
   F32 partialBlockMax = 0.75f;
};

extern CombatTuning gCombatTuning;
