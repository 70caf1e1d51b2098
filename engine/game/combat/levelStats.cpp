/*
 * Gives a progression row its starting values, ties its members to script field names and finds
 * the attacks it names. Attacks are stored as names only, and getAttack looks the object up at
 * each call, so a row may be filled in before its attacks exist.
 */
#include "game/combat/levelStats.h"

#include <cstdio>

#include "console/consoleTypes.h"
#include "game/combat/attack.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(LevelStats);

LevelStats::LevelStats() : mName(StringTable::EmptyString), mItem1(StringTable::EmptyString)
{
   // The two arrays have no initializers in the class, so each element is set here.
   for (U32 i = 0; i < AttackSlots; i++)
   {
      mAttacks[i] = StringTable::EmptyString;
      mAttackInitiativePointsOf[i] = 1.0f;
   }
}

void LevelStats::initPersistFields()
{
   Parent::initPersistFields();
   addField("name", TypeString, Offset(mName, LevelStats));
   addField("level", TypeS32, Offset(mLevel, LevelStats));
   addField("XP", TypeS32, Offset(mXP, LevelStats));
   addField("hitPoints", TypeS32, Offset(mHitPoints, LevelStats));
   addField("combat", TypeS32, Offset(mCombat, LevelStats));
   addField("magic", TypeS32, Offset(mMagic, LevelStats));
   addField("toughness", TypeS32, Offset(mToughness, LevelStats));
   addField("speed", TypeS32, Offset(mSpeed, LevelStats));
   addField("minSpeed", TypeS32, Offset(mMinSpeed, LevelStats));
   addField("maxSpeed", TypeS32, Offset(mMaxSpeed, LevelStats));
   addField("blockProbability", TypeF32, Offset(mBlockProbability, LevelStats));
   addField("criticalHitProbability", TypeF32, Offset(mCriticalHitProbability, LevelStats));
   addField("attackInitiativePoints", TypeF32, Offset(mAttackInitiativePoints, LevelStats));
   addField("specialAttackInitiativePoints", TypeF32, Offset(mSpecialAttackInitiativePoints, LevelStats));
   addField("itemInitiativePoints", TypeF32, Offset(mItemInitiativePoints, LevelStats));
   addField("summonInitiativePoints", TypeF32, Offset(mSummonInitiativePoints, LevelStats));
   // Script counts attacks from 1 and the arrays from 0: i = 0 registers "attack1" and i = 5
   // registers "attack6".
   for (U32 i = 0; i < AttackSlots; i++)
   {
      char name[32];
      std::snprintf(name, sizeof(name), "attack%u", i + 1);
      // The buffer is reused for each name, so the field gets the interned string, which outlives
      // the loop. The offset is that of the array plus i elements.
      addField(StringTable::insert(name), TypeString, U32(Offset(mAttacks, LevelStats) + i * sizeof(StringTableEntry)));
      std::snprintf(name, sizeof(name), "attack%uInitiativePoints", i + 1);
      addField(StringTable::insert(name), TypeF32, U32(Offset(mAttackInitiativePointsOf, LevelStats) + i * sizeof(F32)));
   }
   addField("item1", TypeString, Offset(mItem1, LevelStats));
}

Attack* LevelStats::getAttack(S32 slot) const
{
   // Slot 1 reads index 1 ("attack2") and slot 5 reads index 5 ("attack6"); 0, 6 or a negative
   // slot falls back to index 0.
   const U32 index = slot >= 1 && slot < S32(AttackSlots) ? U32(slot) : 0;
   const char* name = mAttacks[index];
   return name && name[0] ? dynamic_cast<Attack*>(Sim::findObject(name)) : nullptr;
}
