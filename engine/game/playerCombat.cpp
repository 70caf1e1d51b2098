// Player's combat state: entering and leaving combat, the pick of the next
// attack, the level-up from the level rows, the weapon bonus and the hit
// counter (mirrored into the game state), the return marker and its
// protections, the opponent, the player character and its comrades, and
// the combat proximity discs.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "console/console.h"
#include "dgl/glDispatch.h"
#include "game/aiNavigator.h"
#include "game/combat/aiBehaviourModifier.h"
#include "game/combat/attack.h"
#include "game/combat/combatStateProp.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/levelStats.h"
#include "game/combat/party.h"
#include "game/gameState.h"
#include "game/player.h"
#include "game/simPath.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "math/mathUtils.h"
#include "sim/simBase.h"

bool Player::smRenderCombatProximity = false;
bool Player::smRenderDestination = false;

namespace
{
/// The characters whose weapon bonus and hit counter the game state keeps:
/// found by object name for the weapon, by role for the hit counter (the
/// player character is Orvin's row).
struct KeptCharacter
{
   const char* name;
   bool (Player::*role)() const;
   const char* weaponKey;
   const char* bonusKey;
   const char* hitCounterKey;
};

const KeptCharacter KeptCharacters[] = {
   {"Vesk", &Player::isVesk, "VeskCurrentWeapon", "VeskWeaponBonus", "VeskHitCounter"},
   {"Ulmar", &Player::isUlmar, "UlmarCurrentWeapon", "UlmarWeaponBonus", "UlmarHitCounter"},
   {"Orvin", nullptr, "PlayerCurrentWeapon", "PlayerWeaponBonus", "OrvinHitCounter"},
};

/// The weapon bonus cap of weapons 1, 2 and 3.
constexpr S32 WeaponBonusCaps[] = {5, 10, 15};
constexpr U32 WeaponBonusWords = 3;

/// One statistic a level row sets, with its gain record and flag.
struct RaisedStat
{
   S32 ShapeBaseStats::*value;
   S32 LevelStats::*row;
   S32 ShapeBaseStats::*gain;
   U32 flag;
};

const RaisedStat RaisedStats[] = {
   {&ShapeBaseStats::maxHitPoints, &LevelStats::mHitPoints, &ShapeBaseStats::hitPointIncrease,
    ShapeBaseStats::HitPointsIncreased},
   {&ShapeBaseStats::combatRating, &LevelStats::mCombat, &ShapeBaseStats::combatRatingIncrease,
    ShapeBaseStats::CombatRatingIncreased},
   {&ShapeBaseStats::magicRating, &LevelStats::mMagic, &ShapeBaseStats::magicRatingIncrease,
    ShapeBaseStats::MagicRatingIncreased},
   {&ShapeBaseStats::toughness, &LevelStats::mToughness, &ShapeBaseStats::toughnessIncrease,
    ShapeBaseStats::ToughnessIncreased},
};

/// The number of attacks a row offers: the last set slot (1 with none set).
S32 attackCountOf(const LevelStats* row)
{
   for (S32 slot = S32(LevelStats::AttackSlots); slot > 1; slot--)
      if (row->mAttacks[slot - 1] && row->mAttacks[slot - 1][0])
         return slot;
   return 1;
}

/// Each column's weight without a behaviour modifier.
constexpr S32 DefaultAttackWeight = 16;
/// The combat proximity discs: segments of a fan and their width.
constexpr U32 ProximitySegments = 33;
constexpr F32 ProximitySegmentAngle = 0.19634955f;
constexpr F32 ProximityLift = 0.1f;
} // namespace

// ---- entering and leaving combat --------------------------------------------------------------------

void Player::setInCombat(bool on)
{
   mInCombat = on;
   if (isServerObject())
   {
      // Characters of one kind do not stand in step.
      refreshAction(randomFloatInRange(0, 1));
      setMaskBits(CombatMask);
   }
   if (!on)
      return;
   getServerPlayer()->mOverkillCount = 0;
   if (mNavigator)
      mNavigator->onCombatStart(this);
}

void Player::setSelectionRingMode(S32 mode)
{
   mSelectionRingMode = mode;
   setMaskBits(CombatMask);
}

void Player::markAsSelected(bool selected, bool friendly)
{
   mSelected = selected;
   mSelectedFriendly = friendly;
   setMaskBits(CombatMask);
}

void Player::onEndCombat()
{
   if (mNavigator)
      mNavigator->reset(nullptr);
   mOpponent = nullptr;
}

bool Player::setOpponent(SimObject* target)
{
   if (Player* character = dynamic_cast<Player*>(target))
      mOpponent = character;
   else if (CombatStatePropInstance* prop = dynamic_cast<CombatStatePropInstance*>(target))
      mTargetProp = prop;
   else
   {
      Con::errorf("setOpponent - Could not find player or prop to attack!");
      return false;
   }
   setMaskBits(CombatMask);
   return true;
}

void Player::setCurrentAttack(Attack* attack) { mCurrentAttack = attack; }

Attack* Player::getCurrentAttack() const { return dynamic_cast<Attack*>(mCurrentAttack.getObject()); }

void Player::setBehaviourModifier(AIBehaviourModifierData* modifier) { mBehaviourModifier = modifier; }

AIBehaviourModifierData* Player::getBehaviourModifier() const
{
   return dynamic_cast<AIBehaviourModifierData*>(mBehaviourModifier.getObject());
}

void Player::decrementDistractionCount()
{
   if (mDistractionCount > 0)
      mDistractionCount--;
}

void Player::onBlockOpponent() { scriptCallback("onBlockOpponent"); }

// ---- attacks and targets ---------------------------------------------------------------------------

void Player::pickNextAttack(InitiativeTimerBank* bank)
{
   const U32 roll = U32(globalRandom.nextInt()) % 100u;
   mNextAttackID = 0;
   const LevelStats* row = getLevelStatObject();
   // Without a row there is nothing to weigh (the table has no row for 0 attacks).
   if (!row)
      return;
   const S32 attacks = attackCountOf(row);
   const AIBehaviourModifierData* modifier = getBehaviourModifier();
   S32 column = 0;
   S64 sum = 0;
   for (S32 i = 0; i < S32(LevelStats::AttackSlots); i++)
   {
      if (!modifier)
         Con::warnf("Warning: couldn't find attack probabilities, using defaults");
      sum += modifier ? modifier->getAttackProbability(attacks, i) : DefaultAttackWeight;
      if (S64(roll) < sum)
      {
         column = i;
         break;
      }
   }
   Attack* attack = row->getAttack(column);
   if (!attack)
   {
      Con::errorf("Trying to set an invalid mNextAttackID.  Possibly your attack probabilities have a percentage in "
                  "an invalid attack column!");
      return;
   }
   mNextAttackID = S32(attack->getId());
   if (bank)
      bank->syncToAttackObject(attack);
}

S32 Player::getAITargetSelection(const Party* party)
{
   if (!party)
      return 0;
   if (mFavouredTarget && mFavouredTarget->getStats().hitPoints > 0)
      return S32(mFavouredTarget->getId());
   const Player* target = party->getLiveRandomMember();
   return target ? S32(target->getId()) : 0;
}

Point3F Player::getAttackPosition()
{
   const Marker* marker = combatProxyPositionMarker && combatProxyPositionMarker[0]
                             ? dynamic_cast<Marker*>(Sim::findObject(combatProxyPositionMarker))
                             : nullptr;
   return marker ? marker->getPosition() : getPosition();
}

bool Player::fillInitiative(std::initializer_list<S32> kinds)
{
   InitiativeTimerBank* bank = findTimerBank();
   if (!bank)
      return false;
   // Each kind's own timer (by its id) becomes ready.
   for (S32 kind : kinds)
      if (const S32 id = bank->findTimerOfKind(kind); id >= 0)
         bank->fillTimers(0.0f, id);
   return true;
}

// ---- levels ------------------------------------------------------------------------------------------

bool Player::checkLevelUp()
{
   const LevelStats* row = getLevelStatObject();
   if (!row)
      row = getHighestLevelStatObject();
   ShapeBaseStats& s = mStats;
   s.statIncreaseFlags = 0;
   s.hitPointIncrease = s.combatRatingIncrease = s.magicRatingIncrease = s.toughnessIncrease = s.speedIncrease = 0;
   if (!row || s.xp < row->mXP || s.level >= row->mLevel)
      return false;
   s.level = row->mLevel;
   for (const RaisedStat& stat : RaisedStats)
   {
      if (s.*stat.value < row->*stat.row)
      {
         s.statIncreaseFlags |= stat.flag;
         s.*stat.gain = row->*stat.row - s.*stat.value;
      }
      s.*stat.value = row->*stat.row;
   }
   if (row->mMinSpeed > 0 && row->mMaxSpeed > 0)
   {
      if (s.speed < row->mMinSpeed)
         s.statIncreaseFlags |= ShapeBaseStats::SpeedIncreased;
      const S32 speed = row->mMinSpeed >= row->mMaxSpeed ? row->mMinSpeed
                                                         : randomIntInRange(row->mMinSpeed, row->mMaxSpeed);
      s.speedIncrease = speed - s.speed;
      s.speed = speed;
   }
   else if (s.speed < row->mSpeed)
   {
      s.statIncreaseFlags |= ShapeBaseStats::SpeedIncreased;
      s.speedIncrease = row->mSpeed - s.speed;
      s.speed = row->mSpeed;
   }
   return true;
}

// ---- the weapon bonus and the hit counter --------------------------------------------------------------

S32 Player::addWeaponDamageBonus(S32 amount)
{
   const Player* server = getServerPlayer();
   const char* name = server->getName();
   const KeptCharacter* kept = nullptr;
   for (const KeptCharacter& candidate : KeptCharacters)
      if (name && dStrcasecmp(name, candidate.name) == 0)
      {
         kept = &candidate;
         break;
      }
   if (!kept)
      return 0;
   GameState& state = GameState::get();
   for (U32 i = 0; i < WeaponBonusWords; i++)
      state.setInt(kept->bonusKey, state.getInt(kept->bonusKey, i) + amount, i);
   // Only the current weapon's bonus is capped.
   const S32 weapon = state.getInt(kept->weaponKey);
   if (weapon < 1 || weapon > S32(WeaponBonusWords))
      return 0;
   const U32 index = U32(weapon - 1);
   const S32 bonus = state.getInt(kept->bonusKey, index);
   if (bonus <= WeaponBonusCaps[index])
      return bonus;
   state.setInt(kept->bonusKey, WeaponBonusCaps[index], index);
   return WeaponBonusCaps[index];
}

namespace
{
/// The game-state key of a character's hit counter; none for the unnamed many.
const char* hitCounterKeyOf(const Player* character, bool isPlayerCharacter)
{
   for (const KeptCharacter& kept : KeptCharacters)
      if (kept.role ? (character->*kept.role)() : isPlayerCharacter)
         return kept.hitCounterKey;
   return nullptr;
}
} // namespace

void Player::incrementHitCounter()
{
   if (mHitCounter >= MaxHitCounter)
      return;
   mHitCounter++;
   if (const char* key = hitCounterKeyOf(this, this == smPlayerCharacter))
      GameState::get().setInt(key, mHitCounter);
   setMaskBits(CombatMask);
}

void Player::resetHitCounter()
{
   mHitCounter = 0;
   if (const char* key = hitCounterKeyOf(this, this == smPlayerCharacter))
      GameState::get().setInt(key, 0);
   setMaskBits(CombatMask);
}

F32 Player::getHitCounterMultiplier() const
{
   const U32 hits = U32(mHitCounter);
   return hits < 3 ? 1.0f : 1.0f + F32(hits - 2) * 0.03f;
}

void Player::loadHitCounter(S32 hits) { mHitCounter = std::clamp(hits, 0, MaxHitCounter); }

// ---- the return marker and protections -------------------------------------------------------------

void Player::returnToReturnMarker()
{
   Marker* marker = dynamic_cast<Marker*>(mReturnMarker.getObject());
   if (!marker || mStats.hitPoints <= 0 || mDistractionCount >= 1)
      return;
   setProtectionsFromMarker(marker);
   const Point3F target = marker->getPosition();
   const Point3F offset = target - getPosition();
   const bool within = offset.x * offset.x + offset.y * offset.y < ArriveDistance * ArriveDistance;
   Point3F forward = marker->getTransform().getColumn3(1);
   forward.z = 0;
   if (forward.lenSquared() < 1e-8f)
      forward = Point3F{0, 1, 0};
   MathRoutines::normalize3F(forward);
   if (setMoveDestination(target, true, false))
      setDestinationFacing(forward);
   if (within)
      faceTarget(getPosition() + forward);
}

void Player::refreshProtections()
{
   const Marker* marker = dynamic_cast<Marker*>(mReturnMarker.getObject());
   if (!marker || mStats.protectionsSetByScript)
      return;
   mStats.meleeAttackProtected = marker->mMeleeAttackProtected;
   mStats.rangedAttackProtected = marker->mRangedAttackProtected;
}

void Player::setIsBlockedFromAttack(bool blocked)
{
   mStats.meleeAttackProtected = mStats.rangedAttackProtected = blocked;
   if (Marker* marker = dynamic_cast<Marker*>(mReturnMarker.getObject()))
      marker->mMeleeAttackProtected = marker->mRangedAttackProtected = blocked;
}

// ---- the player character and its comrades ---------------------------------------------------------------

void Player::setAsPC()
{
   smPlayerCharacter = this;
   delete mNavigator;
   mNavigator = new AILeaderNavigator;
   mNavigator->setFollowAngle(0);
}

bool Player::isPC() { return smPlayerCharacter && getServerPlayer() == smPlayerCharacter; }

void Player::setAsComrade()
{
   mIsComrade = true;
   delete mNavigator;
   mNavigator = new AIFollowNavigator;
   mNavigator->setFollowAngle(mPlayerData ? mPlayerData->followAngle : 0.0f);
}

void Player::disableAIFollowMode()
{
   if (!mNavigator)
      return;
   delete mParkedNavigator;
   mParkedNavigator = mNavigator;
   mNavigator = nullptr;
}

void Player::enableAIFollowMode()
{
   // An active navigator keeps its goal: only one set aside comes back, reset.
   if (!mParkedNavigator)
      return;
   delete mNavigator;
   mNavigator = mParkedNavigator;
   mParkedNavigator = nullptr;
   mNavigator->reset(nullptr);
}

// ---- the combat proximity discs -----------------------------------------------------------------------

void Player::renderCombatProximity()
{
   if (!testAgainstThisGuyForCombat || mInParty || mIsVesk || mIsUlmar)
      return;
   const Point3F centre = getRenderPosition() + Point3F{0, 0, ProximityLift};
   F32 angle = 0;
   // The taunt disc in green, then the combat disc in red, the second fan going on where the first ended.
   for (const auto& [radius, red, green] : {std::tuple{tauntProximityRadius, 0.0f, 1.0f},
                                            std::tuple{combatProximityRadius, 1.0f, 0.0f}})
   {
      GL::Begin(GL_TRIANGLE_FAN);
      GL::Color4f(red, green, 0, 1);
      GL::Vertex3f(centre.x, centre.y, centre.z);
      for (U32 i = 0; i <= ProximitySegments; i++, angle += ProximitySegmentAngle)
         GL::Vertex3f(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z);
      angle -= ProximitySegmentAngle;
      GL::End();
   }
}
