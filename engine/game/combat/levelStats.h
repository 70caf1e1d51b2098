// LevelStats: one row of the character progression table. A row belongs to
// a character type ("name", an interned string compared by identity) and a
// level; it holds the statistics a character of that type has at that level,
// the experience ("XP") needed to reach it, its block and critical-hit
// probabilities, initiative points and up to six attack names. Scripts make
// the rows and put them into the set "LevelStatObjects".
#pragma once

#include "core/stringTable.h"
#include "sim/simObject.h"

class Attack;

class LevelStats : public SimObject
{
   typedef SimObject Parent;

public:
   static constexpr U32 AttackSlots = 6;

   LevelStats();

   /// The Attack named by slot 1..5 ("attack2".."attack6"); any other slot
   /// names "attack1". None when the slot is empty or names no Attack.
   Attack* getAttack(S32 slot) const;

   static void initPersistFields();
   DECLARE_CONOBJECT(LevelStats);

   StringTableEntry mName;
   S32 mLevel = 1;
   S32 mXP = 0;
   S32 mHitPoints = 1;
   S32 mCombat = 1;
   S32 mMagic = 1;
   S32 mToughness = 1;
   S32 mSpeed = 1;
   /// A random speed between the two is used when both are above 0.
   S32 mMinSpeed = -1;
   S32 mMaxSpeed = -1;
   F32 mBlockProbability = 0.1f;
   F32 mCriticalHitProbability = 0.05f;
   F32 mAttackInitiativePoints = 1.0f;
   F32 mSpecialAttackInitiativePoints = 1.0f;
   F32 mItemInitiativePoints = 1.0f;
   F32 mSummonInitiativePoints = 1.0f;
   StringTableEntry mAttacks[AttackSlots];
   F32 mAttackInitiativePointsOf[AttackSlots];
   StringTableEntry mItem1;
};
