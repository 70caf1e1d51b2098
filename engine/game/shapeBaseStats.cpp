// ShapeBase's statistics: hit points, the damage pipeline, block decisions,
// level rows and experience, the buff, protections, the timer bank lookup,
// the combat tuning variables and the statistics' script methods.
#include <algorithm>
#include <cmath>
#include <limits>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/combat/combatDirector.h"
#include "game/combat/combatSets.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/levelStats.h"
#include "game/shapeBase.h"
#include "game/shapeBaseText.h"
#include "game/simPath.h"
#include "math/mRandom.h"
#include "sim/simBase.h"

using ShapeBaseText::Int;

// Runs a character's combat numbers as a pending-damage pipeline: an attack is first worked out
// into mStats.precalculatedDamage, then scaled or reduced by blocks, and reaches the hit points
// when applyDamageAmount subtracts it and clears it. Negative pending damage is healing.
// Experience drives levels through shared rows in a combat set, so level changes go through XP.
// The paths meet in mStats, and changes that must be sent out raise StatsMask. Script callbacks
// fire in the middle of these steps, so the order of assignments decides what a handler sees. The
// tuning object declared here is filled through console variables.
CombatTuning gCombatTuning;

namespace
{
/// A rounded product as an int, saturated at the int range.
S32 toInt(F64 value)
{
   // NaN has to be caught first: clamp would pass it through, and converting NaN to an integer is
   // undefined.
   if (std::isnan(value))
      return 0;
   // The clamp is done in F64, which holds both S32 limits exactly, so the cast is always in
   // range. A product of 3e9 becomes 2147483647.
   return S32(std::clamp(value, F64(std::numeric_limits<S32>::min()), F64(std::numeric_limits<S32>::max())));
}

// Rounds toward zero for both signs: 7 x 0.5 gives 3 and -7 x 0.5 gives -3, so damage and healing
// shrink alike.
S32 truncProduct(S32 value, F64 factor) { return toInt(std::trunc(F64(value) * factor)); }

// F64 holds the sum of two S32 values exactly, so the sum cannot wrap before toInt saturates it.
S32 saturatedAdd(S32 a, S32 b) { return toInt(F64(a) + F64(b)); }

/// r = nextInt() mod 100 + 1 from the global generator, 1..100.
S32 rollPercent() { return S32(U32(globalRandom.nextInt()) % 100u) + 1; }

/// Whether a roll succeeds against probability (0..1) of a level row.
bool rollUnder(F32 probability) { return rollPercent() <= S32(std::trunc(100.0f * probability)); }

/// One console variable of the tuning table.
struct TuningVariable
{
   const char* name;
   /// The type id's address: ids are handed out as the types are
   /// constructed, which may come after this table is made.
   const S32* type;
   // Byte offset of the field inside CombatTuning; consoleInit adds it to the address of
   // gCombatTuning.
   size_t offset;
};

// The type in each row must match the C++ type of its field, because the console gets only a raw
// address and the type id. A new tuning field needs a row here to be reachable from script.
const TuningVariable TuningVariables[] = {
   {"SB::DFDec", &TypeF32, offsetof(CombatTuning, damageFlashDecay)},
   {"SB::WODec", &TypeF32, offsetof(CombatTuning, whiteOutDecay)},
   {"quorl::blockEverything", &TypeBool, offsetof(CombatTuning, blockEverything)},
   {"quorl::killEmAll", &TypeBool, offsetof(CombatTuning, killEmAll)},
   {"quorl::invulnerablePlayers", &TypeBool, offsetof(CombatTuning, invulnerablePlayers)},
   {"quorl::invulnerableEnemies", &TypeBool, offsetof(CombatTuning, invulnerableEnemies)},
   {"quorl::noCombat", &TypeBool, offsetof(CombatTuning, noCombat)},
   {"CounterAttackBlockDamagePCTMin", &TypeF32, offsetof(CombatTuning, counterAttackBlockMin)},
   {"CounterAttackBlockDamagePCTMax", &TypeF32, offsetof(CombatTuning, counterAttackBlockMax)},
   {"BlockDamagePCTMin", &TypeF32, offsetof(CombatTuning, blockMin)},
   {"BlockDamagePCTMax", &TypeF32, offsetof(CombatTuning, blockMax)},
   {"PartialBlockDamagePCTMin", &TypeF32, offsetof(CombatTuning, partialBlockMin)},
   {"PartialBlockDamagePCTMax", &TypeF32, offsetof(CombatTuning, partialBlockMax)},
};

/// The factor min + u (max - min) for one draw u of the global generator.
F64 drawFactor(F32 min, F32 max)
{
   // Exactly one number is drawn for each call, so adding or removing a call shifts the later
   // results of the shared generator.
   const F64 u = globalRandom.nextFloat();
   // With min 0.2, max 0.6 and a draw of 0.5 the factor is 0.4.
   return F64(min) + u * (F64(max) - F64(min));
}
} // namespace

void ShapeBase::consoleInit()
{
   // The type ids are dereferenced here rather than in the table, so this must run after the
   // console types have been constructed.
   for (const TuningVariable& variable : TuningVariables)
      Con::addVariable(variable.name, *variable.type, reinterpret_cast<U8*>(&gCombatTuning) + variable.offset);
}

// ---- ShapeBaseStats ------------------------------------------------------------------------------

F32 ShapeBaseStats::getHitPointFraction() const
{
   // A maximum of zero yields 0 instead of a division by zero. The casts keep the division from
   // being an integer one: 50 of 200 gives 0.25.
   const S32 maximum = getMaximum();
   return maximum != 0 ? F32(hitPoints) / F32(maximum) : 0.0f;
}

S32 ShapeBaseStats::getEffectiveToughness() const
{
   if (!isBuffActive(DefenseBuff))
      return toughness;
   // The buff value is a percentage of the base toughness, truncated before it is added: toughness
   // 37 with a buff of 10 adds 3 and gives 40. The stored toughness stays unchanged, so nothing
   // has to be undone when the buff ends.
   return saturatedAdd(toughness, toInt(std::trunc(F64(toughness) * F64(buffValue) / 100.0)));
}

// ---- hit points ------------------------------------------------------------------------------------

void ShapeBase::setHitPoints(S32 value, bool notify)
{
   // An invincible data block refuses every change, healing included.
   if (mShapeBaseData && mShapeBaseData->isInvincible)
      return;
   const S32 old = mStats.hitPoints;
   // The lower bound is applied last, so a negative maximum still yields 0. The unclamped value is
   // kept for the onDamage callback below.
   const S32 stored = std::max(std::min(value, mStats.getMaximum()), 0);
   mStats.hitPoints = stored;
   // An unchanged value ends here without callbacks, so hitting a character already at 0 does not
   // report onKilled again.
   if (stored == old)
      return;
   // Runs on client and server alike; the mask bit and the callbacks that follow are for the
   // server only.
   updateDamageLevel();
   if (!isServerObject())
      return;
   setMaskBits(StatsMask);
   if (!notify)
      return;
   // Rising from zero is reported as a resurrection alone, without an onDamage for the same
   // change.
   if (old <= 0 && stored > 0)
   {
      scriptCallback("onResurrect");
      return;
   }
   // The first number is the loss that took effect, the second the loss asked for. From 30 hit
   // points to a value of -20 they are 30 and 50. Healing arrives here too, with negative numbers.
   scriptCallback("onDamage", Int(saturatedAdd(old, -stored)), Int(saturatedAdd(old, -value)));
   if (stored == 0)
      scriptCallback("onKilled");
}

// ---- damage ----------------------------------------------------------------------------------------

void ShapeBase::calculateDamage(S32 damage, bool targetIsPlayerSide, bool isHeal, F32 multiplier,
                                F32 weaknessFactor, F32 resistFactor, U32 divisor)
{
   ShapeBaseStats& s = mStats;
   // The tuning switches come before the check for pending damage, so they replace an amount
   // already worked out. This one also turns a heal into full damage.
   if (gCombatTuning.killEmAll)
   {
      s.precalculatedDamage = s.getMaximum();
      setMaskBits(StatsMask);
      return;
   }
   // The side of the target picks which switch counts. Heals are zeroed as well, since this
   // precedes the heal branch.
   if (targetIsPlayerSide ? gCombatTuning.invulnerablePlayers : gCombatTuning.invulnerableEnemies)
   {
      s.precalculatedDamage = 0;
      setMaskBits(StatsMask);
      return;
   }
   // Positive pending damage is kept until it is applied or cleared, so a second call for the same
   // hit neither rolls again nor repeats the callbacks. Zero or a pending heal is recalculated.
   if (s.precalculatedDamage > 0)
      return;
   const S32 toughness = s.getEffectiveToughness();
   // Healing is stored negated, so that subtracting it later raises the hit points. The early
   // return keeps toughness, multiplier, critical hits, factors and divisor out of it.
   if (isHeal)
   {
      s.precalculatedDamage = toInt(-F64(damage));
      setMaskBits(StatsMask);
      return;
   }
   // Toughness can reduce the hit to 1 at the lowest, but the multiplier comes after that floor.
   // Damage 50 against toughness 20 with multiplier 1.5 gives 45; damage 5 gives 1 x 1.5,
   // truncated to 1.
   s.precalculatedDamage = truncProduct(std::max(1, saturatedAdd(damage, -toughness)), multiplier);

   const LevelStats* row = getLevelStatObject();
   // The roll stands first in the condition, so a random number is used up even when the critical
   // hit is forced. Without a level row the chance is zero.
   if (rollUnder(row ? row->mCriticalHitProbability : 0.0f) || s.alwaysTakeCriticalHit)
   {
      // Doubling precedes the weakness and resistance factors, which therefore act on the doubled
      // amount: 45 becomes 90, a weakness of 1.5 makes it 135, and a resistance of 0.5 leaves 67.
      s.precalculatedDamage = saturatedAdd(s.precalculatedDamage, s.precalculatedDamage);
      scriptCallback("onCriticalHit");
      s.criticalHit = true;
   }
   // A factor of zero or less means that there is no weakness, not that the damage is wiped out.
   // The resistance factor follows the same rule, and both can apply to one hit.
   if (weaknessFactor > 0)
   {
      s.precalculatedDamage = truncProduct(s.precalculatedDamage, weaknessFactor);
      scriptCallback("onWeaknessExploited");
   }
   if (resistFactor > 0)
   {
      s.precalculatedDamage = truncProduct(s.precalculatedDamage, resistFactor);
      scriptCallback("onAttackResisted");
   }
   // Splits the hit, leaving at least 1 for each share: 67 with a divisor of 2 gives 33. Divisors
   // 0 and 1 skip the step, which also avoids dividing by zero.
   if (divisor >= 2)
      s.precalculatedDamage = std::max(1, S32(U32(s.precalculatedDamage) / divisor));
   setMaskBits(StatsMask);
}

// Replaces any pending amount outright. Toughness, critical rolls and the tuning switches play no
// part; only the two factors change the given damage.
void ShapeBase::setScriptedDamage(S32 damage, F32 weaknessFactor, F32 resistFactor)
{
   ShapeBaseStats& s = mStats;
   s.precalculatedDamage = damage;
   if (weaknessFactor > 0)
   {
      s.precalculatedDamage = truncProduct(damage, weaknessFactor);
      scriptCallback("onWeaknessExploited");
   }
   if (resistFactor > 0)
   {
      s.precalculatedDamage = truncProduct(s.precalculatedDamage, resistFactor);
      scriptCallback("onAttackResisted");
   }
   setMaskBits(StatsMask);
}

// Works on the pending amount, so it must come after the calculation and before applyDamageAmount.
// A pending heal is scaled too.
void ShapeBase::scalePrecalculatedDamage(F32 factor)
{
   mStats.precalculatedDamage = truncProduct(mStats.precalculatedDamage, factor);
   setMaskBits(StatsMask);
}

void ShapeBase::applyPartialBlock()
{
   const F64 f = drawFactor(gCombatTuning.partialBlockMin, gCombatTuning.partialBlockMax);
   // Rounding down lets a small hit vanish: 1 x 0.4 becomes 0.
   mStats.precalculatedDamage = toInt(std::floor(F64(mStats.precalculatedDamage) * f));
   setMaskBits(StatsMask);
}

void ShapeBase::applyBlock(bool counterAttack)
{
   if (counterAttack)
   {
      const F64 f = drawFactor(gCombatTuning.counterAttackBlockMin, gCombatTuning.counterAttackBlockMax);
      mStats.precalculatedDamage = toInt(std::floor(F64(mStats.precalculatedDamage) * f));
   }
   else
   {
      const F64 f = drawFactor(gCombatTuning.blockMin, gCombatTuning.blockMax);
      // An ordinary block rounds up where the counterattack rounds down, so a positive hit with a
      // positive factor keeps at least 1: 1 x 0.4 stays 1 here and would be 0 above.
      mStats.precalculatedDamage = toInt(std::ceil(F64(mStats.precalculatedDamage) * f));
   }
   // A character with no hit points left still has the damage reduced but does not react to the
   // block.
   if (mStats.hitPoints > 0)
      onBlockOpponent();
   setMaskBits(StatsMask);
}

void ShapeBase::checkForAIBlock(bool partial)
{
   const LevelStats* row = getLevelStatObject();
   // The roll is made before the tuning switch is looked at, so forcing blocks does not change how
   // many random numbers are consumed.
   if (!rollUnder(row ? row->mBlockProbability : 0.0f) && !gCombatTuning.blockEverything)
      return;
   if (partial)
      applyPartialBlock();
   else
      applyBlock(false);
   // Sent after the reduction, so a handler finds the reduced pending damage. The argument is 1
   // for a partial block.
   scriptCallback("onAIBlock", partial ? "1" : "0");
}

void ShapeBase::applyDamageAmount()
{
   // The hit points change while the pending damage and the critical flag are still set, so
   // onDamage and onKilled handlers can read them. A pending -30 raises 50 hit points to 80, up to
   // the maximum.
   setHitPoints(saturatedAdd(mStats.hitPoints, -mStats.precalculatedDamage), true);
   mStats.criticalHit = false;
   // Cleared even when setHitPoints refused the change; otherwise a positive remainder would make
   // calculateDamage skip the next attack.
   mStats.precalculatedDamage = 0;
   setMaskBits(StatsMask);
}

// ---- level rows and experience -----------------------------------------------------------------------

LevelStats* ShapeBase::getLevelStatObject() const
{
   if (!mShapeBaseData)
      return nullptr;
   const StringTableEntry type = mShapeBaseData->characterType;
   const S32 fixedLevel = mShapeBaseData->level;
   LevelStats* best = nullptr;
   auto visit = [&](LevelStats* row) {
      if (row->mName != type)
         return false;
      // A positive level in the data block pins the character to that row, whatever its
      // experience. If no such row exists, the result is null.
      if (fixedLevel > 0)
      {
         if (row->mLevel != fixedLevel)
            return false;
         best = row;
         return true;
      }
      // Picks the highest row whose XP is reached and whose level is not below the present one.
      // With rows at 0, 100 and 300 XP for levels 1 to 3, 150 XP at level 0 finds level 2. At
      // level 3 the same XP finds nothing.
      if (row->mXP <= mStats.xp && row->mLevel >= mStats.level && (!best || row->mLevel > best->mLevel))
         best = row;
      return false;
   };
   CombatSets::visitMembers<LevelStats>(CombatSets::find(CombatSets::LevelStatObjects), visit);
   return best;
}

LevelStats* ShapeBase::getHighestLevelStatObject() const
{
   if (!mShapeBaseData)
      return nullptr;
   LevelStats* best = nullptr;
   auto visit = [&](LevelStats* row) {
      // Ignores both the character's experience and a fixed level, so this is the top of the table
      // for the type.
      if (row->mName == mShapeBaseData->characterType && (!best || row->mLevel > best->mLevel))
         best = row;
      return false;
   };
   CombatSets::visitMembers<LevelStats>(CombatSets::find(CombatSets::LevelStatObjects), visit);
   return best;
}

LevelStats* ShapeBase::findLevelRow(S32 level) const
{
   if (!mShapeBaseData)
      return nullptr;
   LevelStats* found = nullptr;
   auto visit = [&](LevelStats* row) {
      if (row->mName != mShapeBaseData->characterType || row->mLevel != level)
         return false;
      found = row;
      return true;
   };
   CombatSets::visitMembers<LevelStats>(CombatSets::find(CombatSets::LevelStatObjects), visit);
   return found;
}

S32 ShapeBase::getXPForLevel(S32 level) const
{
   const LevelStats* row = findLevelRow(level);
   // The -1 tells a missing row from one that needs 0 XP. The script's query for the next level
   // gets it when no row follows the current level.
   return row ? row->mXP : -1;
}

U32 ShapeBase::countAvailableAttacks() const
{
   const LevelStats* row = getLevelStatObject();
   if (!row)
      return 0;
   U32 count = 0;
   // Counts filled slots in the present row, so the result can change as soon as xp or level does.
   for (S32 i = 0; i < 4; i++)
      if (row->getAttack(i))
         count++;
   return count;
}

const char* ShapeBase::getNewestAttackName() const
{
   const LevelStats* row = getLevelStatObject();
   if (!row)
      return nullptr;
   // Searches from the last slot down and takes the first name that is neither null nor empty, so
   // a higher slot is treated as newer.
   for (S32 i = 3; i >= 0; i--)
      if (row->mAttacks[i] && row->mAttacks[i][0])
         return row->mAttacks[i];
   return nullptr;
}

void ShapeBase::noteNewAttacks(U32 attacksBefore)
{
   setMaskBits(StatsMask);
   // The caller must take the earlier count before touching xp or level, or the comparison would
   // see no difference. The flag is only added here, never removed.
   if (countAvailableAttacks() > attacksBefore)
      mStats.statIncreaseFlags |= ShapeBaseStats::NewAttackAvailable;
}

void ShapeBase::setXP(S32 xp)
{
   if (xp < 0)
      return;
   const U32 attacks = countAvailableAttacks();
   mStats.xp = xp;
   // The row search rejects rows below the current level, so the level has to drop to 0 first.
   // Otherwise lowering 300 XP to 150 would find no row.
   mStats.level = 0;
   checkLevelUp();
   // Reports the new total after the level check, whereas addXP reports the amount added before
   // it.
   scriptCallback("onXPAdded", Int(xp));
   noteNewAttacks(attacks);
}

bool ShapeBase::addXP(S32 amount)
{
   const U32 attacks = countAvailableAttacks();
   mStats.xp = saturatedAdd(mStats.xp, amount);
   const Int text(amount);
   scriptCallback("onXPAdded", text);
   // The handler of onXPAdded therefore still sees the old level, and onLevelUp follows only if
   // the check reports a rise.
   const bool rose = checkLevelUp();
   if (rose)
      scriptCallback("onLevelUp", text);
   noteNewAttacks(attacks);
   return rose;
}

void ShapeBase::setLevel(S32 level)
{
   const LevelStats* row = findLevelRow(level);
   // The level is reached by granting its XP threshold, which keeps xp and level consistent. An
   // unknown level changes nothing.
   if (row && row->mXP >= 0)
      setXP(row->mXP);
}

void ShapeBase::setToAlmostMaxLevel()
{
   // Ten points short of the top row: a threshold of 1000 gives 990. A threshold under 10 gives a
   // negative value, which setXP ignores.
   if (const LevelStats* row = getHighestLevelStatObject())
      setXP(saturatedAdd(row->mXP, -10));
}

void ShapeBase::bindExperience()
{
   // Needs the data block to be set already. A fixed level takes the XP of its row; without a
   // fixed level or a matching row the starting XP is used.
   const LevelStats* row = mShapeBaseData->level > 0 ? getLevelStatObject() : nullptr;
   mStats.xp = row ? row->mXP : mShapeBaseData->startingXP;
   checkLevelUp();
}

// ---- the buff and the protections ---------------------------------------------------------------------

void ShapeBase::setBuff(S32 type, S32 value, S32 seconds)
{
   // There is a single buff slot, so a new buff replaces the running one, even one of another
   // type, together with its remaining time.
   mStats.buffValue = value;
   mStats.buffType = type;
   // Seconds are kept as milliseconds to match tickBuff: 5 becomes 5000. The product is formed in
   // F64 so that long durations saturate.
   mStats.buffTimeLeft = toInt(F64(seconds) * 1000.0);
   if (mDataBlock)
      Con::executef(mDataBlock, 2, "onBuffStatusChange", getIdString());
}

void ShapeBase::tickBuff()
{
   const CombatDirector* director = CombatDirector::current;
   // Buff time runs only while the director ticks initiative, so a buff does not wear off outside
   // that phase. An expired buff also stops here, which keeps the end from being announced twice.
   if (!director || !director->isInitiativeTicking() || mStats.buffTimeLeft <= 0)
      return;
   mStats.buffTimeLeft -= TickMs;
   if (mStats.buffTimeLeft <= 0 && mDataBlock)
      Con::executef(mDataBlock, 2, "onBuffStatusChange", getIdString());
}

void ShapeBase::setProtectionsFromMarker(Marker* marker)
{
   // A null marker clears both protections even under the script lock; the lock only keeps a real
   // marker from overwriting them.
   if (!marker)
      mStats.meleeAttackProtected = mStats.rangedAttackProtected = false;
   else if (!mStats.protectionsSetByScript)
   {
      mStats.meleeAttackProtected = marker->mMeleeAttackProtected;
      mStats.rangedAttackProtected = marker->mRangedAttackProtected;
   }
   setMaskBits(StatsMask);
}

void ShapeBase::clearProtections()
{
   // Leaves protectionsSetByScript as it is, so later markers stay locked out if they were before.
   mStats.meleeAttackProtected = mStats.rangedAttackProtected = false;
   setMaskBits(StatsMask);
}

InitiativeTimerBank* ShapeBase::findTimerBank() const
{
   InitiativeTimerBank* found = nullptr;
   auto visit = [&](InitiativeTimerBank* bank) {
      // Banks are matched by the character's object id, and null is returned when none carries it.
      if (bank->getCharacterId() != getId())
         return false;
      found = bank;
      return true;
   };
   CombatSets::visitMembers<InitiativeTimerBank>(CombatSets::find(CombatSets::InitiativeTimerGroup), visit);
   return found;
}

// ---- script methods ----------------------------------------------------------------------------------

namespace
{
S32 idOf(const SimObject* object) { return object ? S32(object->getId()) : 0; }

/// hitPoints + pct x maximum / 100, truncating toward zero.
S32 healedByPercent(const ShapeBaseStats& s, S32 pct)
{
   const S32 maximum = s.getMaximum();
   if (maximum == 0)
      return s.hitPoints;
   // The 64-bit product cannot overflow: 25 percent of 200 added to 30 gives 80. The sum may
   // exceed the maximum, since setHitPoints clamps it.
   return toInt(F64(s.hitPoints) + F64(S64(pct) * S64(maximum) / 100));
}
} // namespace

ConsoleMethod(ShapeBase, setHitPoints, void, 3, 3, "") { object->setHitPoints(dAtoi(argv[2]), true); }

ConsoleMethod(ShapeBase, healHPPercentage, void, 3, 3, "")
{
   object->setHitPoints(healedByPercent(object->getStats(), dAtoi(argv[2])), true);
}

ConsoleMethod(ShapeBase, healHP, void, 3, 3, "")
{
   object->setHitPoints(saturatedAdd(object->getStats().hitPoints, dAtoi(argv[2])), true);
}

ConsoleMethod(ShapeBase, getHitPoints, S32, 2, 2, "") { return object->getStats().hitPoints; }

ConsoleMethod(ShapeBase, getMaxHitPoints, S32, 2, 2, "") { return object->getStats().getMaximum(); }

ConsoleMethod(ShapeBase, getHPMaxBonus, S32, 2, 2, "") { return object->getStats().hpMaxBonus; }

ConsoleMethod(ShapeBase, incrementHPMaxBonus, void, 2, 2, "") { object->getStats().hpMaxBonus++; }

ConsoleMethod(ShapeBase, setHPMaxBonus, void, 3, 3, "") { object->getStats().hpMaxBonus = dAtoi(argv[2]); }

ConsoleMethod(ShapeBase, refreshHitPoints, void, 2, 2, "")
{
   object->setHitPoints(object->getStats().getMaximum(), false);
   // Set explicitly because setHitPoints returns before marking anything when the value is
   // unchanged.
   object->setMaskBits(ShapeBase::StatsMask);
}

ConsoleMethod(ShapeBase, getLevel, S32, 2, 2, "") { return object->getStats().level; }

ConsoleMethod(ShapeBase, getLevelStatObject, S32, 2, 2, "") { return idOf(object->getLevelStatObject()); }

ConsoleMethod(ShapeBase, getXP, S32, 2, 2, "") { return object->getStats().xp; }

ConsoleMethod(ShapeBase, setXP, void, 3, 3, "") { object->setXP(dAtoi(argv[2])); }

ConsoleMethod(ShapeBase, addXP, bool, 3, 3, "") { return object->addXP(dAtoi(argv[2])); }

ConsoleMethod(ShapeBase, getXPForCurrentLevel, S32, 2, 2, "")
{
   return object->getXPForLevel(object->getStats().level);
}

ConsoleMethod(ShapeBase, getXPForNextLevel, S32, 2, 2, "")
{
   return object->getXPForLevel(object->getStats().level + 1);
}

ConsoleMethod(ShapeBase, getCombatRating, S32, 2, 2, "")
{
   // Only this getter adds the bonus; the two parts are stored separately.
   return saturatedAdd(object->getStats().combatRating, object->getStats().combatRatingBonus);
}

ConsoleMethod(ShapeBase, getCombatRatingBonus, S32, 2, 2, "") { return object->getStats().combatRatingBonus; }

ConsoleMethod(ShapeBase, incrementCombatRatingBonus, void, 2, 2, "") { object->getStats().combatRatingBonus++; }

ConsoleMethod(ShapeBase, setCombatRatingBonus, void, 3, 3, "")
{
   object->getStats().combatRatingBonus = dAtoi(argv[2]);
}

ConsoleMethod(ShapeBase, getMagicRating, S32, 2, 2, "") { return object->getStats().magicRating; }

ConsoleMethod(ShapeBase, getToughness, S32, 2, 2, "") { return object->getStats().toughness; }

ConsoleMethod(ShapeBase, getSpeed, S32, 2, 2, "") { return object->getStats().speed; }

// Returns the share of hit points remaining as a fraction, not a percentage of damage: 150 of 200
// gives 0.75.
ConsoleMethod(ShapeBase, getDamagePercent, F32, 2, 2, "") { return object->getHitPointFraction(); }

// damage, ignored, targetIsPlayerSide, isHeal, weakness, resist [, multiplier]
ConsoleMethod(ShapeBase, calculateDamage, void, 8, 9, "")
{
   // argc includes the method name and the object, so the optional multiplier is the seventh
   // script argument. The divisor is passed as 1, which leaves the damage unsplit.
   const F32 multiplier = argc > 8 ? F32(dAtof(argv[8])) : 1.0f;
   object->calculateDamage(dAtoi(argv[2]), dAtob(argv[4]), dAtob(argv[5]), multiplier, F32(dAtof(argv[6])),
                           F32(dAtof(argv[7])), 1);
}

ConsoleMethod(ShapeBase, clearPrecalculatedDamage, void, 2, 2, "") { object->getStats().precalculatedDamage = 0; }

// The pending damage applied from script, for battles whose attacks are scripted.
ConsoleMethod(ShapeBase, applyDamageAmount, void, 2, 2, "") { object->applyDamageAmount(); }

ConsoleMethod(ShapeBase, isAlive, bool, 2, 2, "") { return object->getStats().hitPoints > 0; }

ConsoleMethod(ShapeBase, addDamageBuff, void, 4, 4, "")
{
   object->setBuff(ShapeBaseStats::DamageBuff, dAtoi(argv[2]), dAtoi(argv[3]));
}

ConsoleMethod(ShapeBase, getDamageBuff, S32, 2, 2, "") { return object->getBuffValue(ShapeBaseStats::DamageBuff); }

ConsoleMethod(ShapeBase, addDefenseBuff, void, 4, 4, "")
{
   object->setBuff(ShapeBaseStats::DefenseBuff, dAtoi(argv[2]), dAtoi(argv[3]));
}

ConsoleMethod(ShapeBase, getDefenseBuff, S32, 2, 2, "") { return object->getBuffValue(ShapeBaseStats::DefenseBuff); }

ConsoleMethod(ShapeBase, addInitiativeBuff, void, 4, 4, "")
{
   object->setBuff(ShapeBaseStats::InitiativeBuff, dAtoi(argv[2]), dAtoi(argv[3]));
}

ConsoleMethod(ShapeBase, getInitiativeBuff, S32, 2, 2, "")
{
   return object->getBuffValue(ShapeBaseStats::InitiativeBuff);
}

ConsoleMethod(ShapeBase, clearBuffs, void, 2, 2, "")
{
   // With the time at zero tickBuff has nothing left to expire, so no onBuffStatusChange follows
   // from clearing.
   object->getStats().buffTimeLeft = 0;
   object->getStats().buffValue = 0;
}

ConsoleMethod(ShapeBase, findTimerBank, S32, 2, 2, "") { return idOf(object->findTimerBank()); }

ConsoleMethod(ShapeBase, applyRepair, void, 3, 3, "")
{
   const S32 amount = dAtoi(argv[2]);
   ShapeBaseStats& s = object->getStats();
   // Pending repair is capped at the missing hit points: with 70 of 100, 20 pending and 25 more,
   // the result is 30 rather than 45. Amounts of zero or less are ignored.
   if (amount > 0)
      s.pendingRepair = std::min(saturatedAdd(s.pendingRepair, amount), s.getMaximum() - s.hitPoints);
}

ConsoleMethod(ShapeBase, currentAttackIsFatal, bool, 2, 2, "")
{
   // Equality counts as fatal, since 30 pending against 30 hit points leaves 0.
   return object->getStats().precalculatedDamage >= object->getStats().hitPoints;
}

// A pending heal is negative and so does not count as being damaged.
ConsoleMethod(ShapeBase, isBeingDamaged, bool, 2, 2, "") { return object->getStats().precalculatedDamage > 0; }

ConsoleMethod(ShapeBase, setProtectionsFromMarker, void, 3, 3, "")
{
   // The lock is tested before the lookup, so a locked character keeps its protections even if the
   // name finds nothing. Unlocked, an unknown object or one that is not a marker gives null and
   // clears them.
   if (!object->getStats().protectionsSetByScript)
      object->setProtectionsFromMarker(dynamic_cast<Marker*>(Sim::findObject(argv[2])));
}

ConsoleMethod(ShapeBase, clearProtections, void, 2, 2, "") { object->clearProtections(); }

ConsoleMethod(ShapeBase, setProtectionByScript, void, 3, 3, "")
{
   // Changes only the lock; the protections themselves keep their values.
   object->getStats().protectionsSetByScript = dAtob(argv[2]);
}

ConsoleMethod(ShapeBase, isProtected, bool, 3, 3, "")
{
   const ShapeBaseStats& s = object->getStats();
   // A true argument asks about melee protection, a false one about ranged.
   return dAtob(argv[2]) ? s.meleeAttackProtected : s.rangedAttackProtected;
}

// Any flag counts, including the one for a new attack, so this can be true when no single
// statistic has risen.
ConsoleMethod(ShapeBase, levelIncreased, bool, 2, 2, "") { return object->getStats().statIncreaseFlags != 0; }

ConsoleMethod(ShapeBase, hitPointsIncreased, bool, 2, 2, "")
{
   return (object->getStats().statIncreaseFlags & ShapeBaseStats::HitPointsIncreased) != 0;
}

ConsoleMethod(ShapeBase, combatRatingIncreased, bool, 2, 2, "")
{
   return (object->getStats().statIncreaseFlags & ShapeBaseStats::CombatRatingIncreased) != 0;
}

ConsoleMethod(ShapeBase, magicRatingIncreased, bool, 2, 2, "")
{
   return (object->getStats().statIncreaseFlags & ShapeBaseStats::MagicRatingIncreased) != 0;
}

ConsoleMethod(ShapeBase, toughnessIncreased, bool, 2, 2, "")
{
   return (object->getStats().statIncreaseFlags & ShapeBaseStats::ToughnessIncreased) != 0;
}

ConsoleMethod(ShapeBase, speedIncreased, bool, 2, 2, "")
{
   return (object->getStats().statIncreaseFlags & ShapeBaseStats::SpeedIncreased) != 0;
}

// Negative rates are stored as 0.
ConsoleMethod(ShapeBase, setRepairRate, void, 3, 3, "") { object->getStats().repairRate = std::max(0, dAtoi(argv[2])); }

ConsoleMethod(ShapeBase, getRepairRate, S32, 2, 2, "") { return object->getStats().repairRate; }

ConsoleMethod(ShapeBase, setAlwayTakeCriticalHit, void, 3, 3, "")
{
   object->getStats().alwaysTakeCriticalHit = dAtob(argv[2]);
}
