/*
 * Carries an attack from its aim to the damage it deals. Setting an aim empties the target and
 * prop lists; trigger() resets the state of one use and fills them. computeDamage() then leaves a
 * pending amount on the targets and props, modifyDamage() scales the targets' amounts,
 * attemptBlock() tells the targets how a block went, and applyDamageToTargets() finally makes the
 * amounts count. Script hooks along the way supply scripted amounts, weakness and resistance, and
 * may turn a counter-attack into a plain block.
 */
#include "game/combat/attack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/combat/attackDebugRenderer.h"
#include "game/combat/combatStateProp.h"
#include "game/combat/party.h"
#include "game/player.h"
#include "game/shapeBaseText.h"
#include "math/mathUtils.h"
#include "math/mRandom.h"
#include "sim/simBase.h"

using ShapeBaseText::Int;

IMPLEMENT_CONOBJECT(Attack);
IMPLEMENT_CONOBJECT(SingleTargetAttack);
IMPLEMENT_CONOBJECT(SpecialSingleTargetAttack);
IMPLEMENT_CONOBJECT(TeamUpSpecialAttack);
IMPLEMENT_CONOBJECT(PartyAttack);
IMPLEMENT_CONOBJECT(AreaAttack);
IMPLEMENT_CONOBJECT(ArcAttack);

namespace
{
/// A double as a 32-bit damage, truncated toward zero and held inside the range.
S32 toDamage(F64 value)
{
   // Only NaN differs from itself. It would pass through the clamp, and converting it to an
   // integer is undefined.
   if (!(value == value))
      return 0;
   constexpr F64 low = F64(std::numeric_limits<S32>::min());
   constexpr F64 high = F64(std::numeric_limits<S32>::max());
   // The clamp comes before the cast, because casting a double outside the integer's range is
   // undefined.
   return S32(std::trunc(std::clamp(value, low, high)));
}

/// damage raised by percent of itself (integer division toward zero), held inside the range.
S32 addPercent(S32 damage, S32 percent)
{
   // The product is formed in 64 bits so that it cannot overflow. For example, 15 raised by 10
   // percent is 15 + 150 / 100 = 16, and 7 with -50 percent is 7 - 3 = 4.
   const S64 raised = S64(damage) + S64(damage) * S64(percent) / 100;
   return S32(std::clamp<S64>(raised, std::numeric_limits<S32>::min(), std::numeric_limits<S32>::max()));
}

/// The velocity that pushes a target standing offset from the aim away from it:
/// speed 50 divided by the distance, never above 50; none on the aim point.
Point3F pushVelocity(const Point3F& offset)
{
   const F32 distance = offset.len();
   if (!(distance > 0))
      return {0, 0, 0};
   // At 5 units the speed is 50 / 5 = 10; at half a unit the divisor is held at 1 and the speed
   // stays 50. Dividing by the distance again below turns the offset into a direction.
   const F32 speed = Attack::PushSpeed / std::max(distance, 1.0f);
   return offset * (speed / distance);
}
} // namespace

Attack::Attack() : minigame(StringTable::insert("")) {}

void Attack::initPersistFields()
{
   Parent::initPersistFields();
   addField("weaponRatingMin", TypeS32, Offset(weaponRatingMin, Attack));
   addField("weaponRatingMax", TypeS32, Offset(weaponRatingMax, Attack));
   addField("hardDamageAmount", TypeS32, Offset(hardDamageAmount, Attack));
   addField("scriptedDamage", TypeBool, Offset(scriptedDamage, Attack));
   addField("modifiedScriptedDamage", TypeBool, Offset(modifiedScriptedDamage, Attack));
   addField("damageModifier", TypeF32, Offset(damageModifier, Attack));
   addField("closeDistance", TypeF32, Offset(closeDistance, Attack));
   addField("movementTime", TypeS32, Offset(movementTime, Attack));
   addField("anticipationTime", TypeS32, Offset(anticipationTime, Attack));
   addField("initiativePoints", TypeS32, Offset(initiativePoints, Attack));
   addField("blockable", TypeBool, Offset(blockable, Attack));
   addField("counterattackTime", TypeS32, Offset(counterattackTime, Attack));
   addField("blockFailureTime", TypeS32, Offset(blockFailureTime, Attack));
   addField("blockSuccessTime", TypeS32, Offset(blockSuccessTime, Attack));
   addField("blockPartialSuccessTime", TypeS32, Offset(blockPartialSuccessTime, Attack));
   addField("appliesForce", TypeBool, Offset(appliesForce, Attack));
   addField("minigame", TypeString, Offset(minigame, Attack));
   addField("isMagic", TypeBool, Offset(isMagic, Attack));
   addField("isRanged", TypeBool, Offset(isRanged, Attack));
   addField("isHealing", TypeBool, Offset(isHealing, Attack));
   addField("turnTowardTarget", TypeBool, Offset(turnTowardTarget, Attack));
   addField("canDamageFriends", TypeBool, Offset(canDamageFriends, Attack));
   addField("debugRenderingOn", TypeBool, Offset(debugRenderingOn, Attack));
   addField("propName", TypeString, Offset(propName, Attack), PropNames);
}

// A named attack gets a namespace of its own name, linked to that of its class, so a script can
// define hooks for this one attack.
bool Attack::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Hooks are looked up in the attack's own namespace first.
   if (getName() && getName()[0] && Con::linkNamespaces(getClassName(), getName()))
      setNamespace(Con::lookupNamespace(getName()));
   return true;
}

// ---- the lists ----------------------------------------------------------------------------------

void Attack::clearLists()
{
   // Only the counts are reset. Old pointers stay in the slots, so a slot at or past the count
   // must not be read.
   numTargets = 0;
   numProps = 0;
}

void Attack::addTarget(Player* character)
{
   // Null is ignored, and so is a character that comes when the list is full.
   if (character && numTargets < MaxTargets)
      targets[numTargets++] = character;
}

void Attack::addProp(CombatStatePropInstance* prop)
{
   if (prop && numProps < MaxProps)
      props[numProps++] = prop;
}

Player* Attack::getTarget(U32 index) const { return index < numTargets ? targets[index].getObject() : nullptr; }

CombatStatePropInstance* Attack::getProp(U32 index) const
{
   return index < numProps ? props[index].getObject() : nullptr;
}

Player* Attack::getAttacker() const { return attacker; }

Player* Attack::getTargetedPlayer() const { return targetedPlayer; }

CombatStatePropInstance* Attack::getTargetedProp() const { return targetedProp; }

bool Attack::isProtectedAgainst(const Player* character) const
{
   const ShapeBaseStats& stats = character->getStats();
   return isRanged ? stats.rangedAttackProtected : stats.meleeAttackProtected;
}

S32 Attack::countPropNames() const
{
   S32 count = 0;
   // Counting stops at the first empty name, so the names must be filled without gaps.
   while (count < S32(PropNames) && propName[count] && propName[count][0])
      count++;
   return count;
}

// ---- aiming --------------------------------------------------------------------------------------

void Attack::setTargetPoint(const Point3F& point)
{
   // An aim is a point, a player or a prop; each setter clears the other kinds along with the
   // lists gathered for the old aim.
   clearLists();
   targetedPlayer = nullptr;
   targetedProp = nullptr;
   targetPosition = point;
}

void Attack::setTargetedPlayer(Player* player, bool notify)
{
   clearLists();
   targetedProp = nullptr;
   targetedPlayer = player;
   // The position is copied at this moment. applyDamageToTargets() measures its push from it, so
   // an aimed-at player still standing there is not pushed.
   targetPosition = player ? player->getPosition() : Point3F{0, 0, 0};
   // Called last, so the script already finds the new aim in place; id 0 stands for no player.
   if (notify)
      Con::executef(this, 2, "onTargetSelect", Int(player ? S32(player->getId()) : 0).text);
}

void Attack::setTargetedProp(CombatStatePropInstance* prop)
{
   clearLists();
   targetedPlayer = nullptr;
   targetedProp = prop;
   targetPosition = prop ? prop->getPosition() : Point3F{0, 0, 0};
}

void Attack::setTargetObject(SimObject* object)
{
   // Anything that is neither a player nor a prop, null included, becomes an aim at the world's
   // origin. Only a player triggers the selection hook.
   if (Player* player = dynamic_cast<Player*>(object))
      setTargetedPlayer(player, true);
   else if (CombatStatePropInstance* prop = dynamic_cast<CombatStatePropInstance*>(object))
      setTargetedProp(prop);
   else
      setTargetPoint({0, 0, 0});
}

// ---- one use ---------------------------------------------------------------------------------------

void Attack::trigger(Player* user, Party* party, bool refresh, SimGroup* group, AttackDebugRenderer* renderer)
{
   // Without a user or a party, the state and lists of the previous use stay as they are.
   if (user && party)
   {
      damageScale = 0.0f;
      blockAttempted = false;
      damageApplied = false;
      blockResult = -1;
      attacker = user;
      // The aim itself is kept; only the lists are emptied before they are gathered again.
      clearLists();
      if (refresh)
         refreshTargets(user, party);
      else
         gatherTargets(user, party);
      gatherProps(user, group);
   }
   // Comes after the gathering, so the renderer sees the lists of this use.
   if (renderer && debugRenderingOn && user)
      renderer->showAttack(this, user);
}

S32 Attack::rollWeapon()
{
   // Drawn before the range check, so a bad range uses up one random number just like a good one.
   const S32 draw = S32(globalRandom.nextInt());
   if (weaponRatingMax < weaponRatingMin)
   {
      // An empty range would make the modulus 0 or wrap: the lowest roll stands.
      if (!rangeWarned)
         Con::warnf("Attack %s: weaponRatingMax %d is below weaponRatingMin %d; rolling the minimum",
                    getName() ? getName() : getIdString(), weaponRatingMax, weaponRatingMin);
      // Limits the warning to once per attack object.
      rangeWarned = true;
      return weaponRatingMin;
   }
   // Unsigned arithmetic lets the widest range wrap to a span of 0, which is caught below and uses
   // the draw as it is. With 10 to 20 the span is 11, and a draw of 25 gives 25 % 11 = 3, so the
   // roll is 13.
   const U32 span = U32(weaponRatingMax) - U32(weaponRatingMin) + 1u;
   return S32(U32(weaponRatingMin) + (span ? U32(draw) % span : U32(draw)));
}

F32 Attack::askFactor(const char* hook, const Player* target)
{
   const GameBaseData* data = target->getDataBlock();
   // Each id has its own text holder, which must live until the hook has returned. A target
   // without a data block passes 0.
   const Int dataId(data ? S32(data->getId()) : 0);
   const Int targetId(S32(target->getId()));
   return F32(dAtof(Con::executef(this, 3, hook, dataId.text, targetId.text)));
}

S32 Attack::computeDamage(S32 combatRating, S32 damagePercent, S32 magicRating, bool targetsArePlayerSide,
                          F32 ratingBonus, F32 multiplier)
{
   // Fixed and scripted amounts skip the roll, the ratings, the percentage and the healing switch.
   // If both are set, the script's amount wins.
   if (hardDamageAmount > 0 || scriptedDamage)
   {
      S32 amount = hardDamageAmount;
      if (scriptedDamage)
         amount = dAtoi(Con::executef(this, 1, "calculateScriptedDamage"));
      for (U32 i = 0; i < numTargets; i++)
      {
         if (Player* target = targets[i])
         {
            const F32 weakness = askFactor("exploitsWeakness", target);
            const F32 resisted = askFactor("isResisted", target);
            if (Player* still = targets[i])
               still->setScriptedDamage(amount, weakness, resisted);
         }
      }
      for (U32 i = 0; i < numProps; i++)
         if (CombatStatePropInstance* prop = props[i])
            prop->setPendingDamage(amount);
      // The targets hold their amounts themselves; no precalculated figure is reported on this
      // path.
      return 0;
   }

   // When healing, this roll is the amount handed to the targets, with no rating, weapon bonus or
   // percentage added.
   const S32 roll = rollWeapon();
   const S32 bonus = attacker ? attacker->getWeaponDamageBonus() : 0;
   S32 damage = roll;
   if (!isHealing)
   {
      // The script's number replaces roll, rating, modifier and weapon bonus, but the percentage
      // below still applies to it.
      if (modifiedScriptedDamage)
         damage = dAtoi(Con::executef(this, 1, "calculateModifiedScriptedDamage"));
      else
      {
         const S32 rating = isMagic ? magicRating : combatRating;
         const F64 term = (F64(roll) + (F64(rating) + F64(ratingBonus))) * F64(damageModifier);
         // A roll of 12, rating 20, rating bonus 3 and modifier 0.5 give 17.5, cut to 17; a weapon
         // bonus of 4 makes 21, and 10 percent more makes 23.
         damage = toDamage(F64(toDamage(term)) + F64(bonus));
      }
      if (damagePercent != 0)
         damage = addPercent(damage, damagePercent);
   }

   // Counted in a pass of its own, so every target is given the same number. Targets without hit
   // points do not count, so it can be 0.
   U32 divisor = 0;
   for (U32 i = 0; i < numTargets; i++)
      if (targets[i] && targets[i]->getStats().hitPoints > 0)
         divisor++;
   Player* last = nullptr;
   for (U32 i = 0; i < numTargets; i++)
   {
      if (!targets[i])
         continue;
      const F32 weakness = askFactor("exploitsWeakness", targets[i]);
      const F32 resisted = askFactor("isResisted", targets[i]);
      if (Player* target = targets[i])
      {
         target->calculateDamage(damage, targetsArePlayerSide, isHealing, multiplier, weakness, resisted, divisor);
         last = target;
      }
   }
   // Healing leaves the props' pending damage alone.
   if (!isHealing)
      for (U32 i = 0; i < numProps; i++)
         if (CombatStatePropInstance* prop = props[i])
            prop->setPendingDamage(damage);
   // This is the figure of the last target reached, not a sum over the targets; 0 when there was
   // none.
   return last ? last->getStats().precalculatedDamage : 0;
}

void Attack::modifyDamage(F32 factor)
{
   // Remembered because checkForAIBlock() bases its choice on it. Props keep their unscaled
   // damage.
   damageScale = factor;
   for (U32 i = 0; i < numTargets; i++)
      if (Player* target = targets[i])
         target->scalePrecalculatedDamage(factor);
}

S32 Attack::attemptBlock()
{
   // One use allows one attempt. A further one returns -1 and also overwrites the stored result,
   // until trigger() allows a new attempt.
   if (blockAttempted)
   {
      blockResult = -1;
      return -1;
   }
   blockAttempted = true;
   switch (blockState)
   {
   case Counterattack:
   {
      blockResult = Counterattack;
      // The script may refuse the counter-attack: it becomes a plain block.
      const char* answer = Con::executef(this, 1, "onCounterattack");
      // Only an answer whose first character is 0 refuses; an empty answer lets the counter-attack
      // stand.
      if (answer[0] == '0')
         blockResult = Blockable;
      const bool counter = blockResult == Counterattack;
      for (U32 i = 0; i < numTargets; i++)
         if (Player* target = targets[i])
            target->applyBlock(counter);
      break;
   }
   case Blockable:
      for (U32 i = 0; i < numTargets; i++)
         if (Player* target = targets[i])
            target->applyBlock(false);
      blockResult = Blockable;
      break;
   case PartiallyBlockable:
      for (U32 i = 0; i < numTargets; i++)
         if (Player* target = targets[i])
            target->applyPartialBlock();
      blockResult = PartiallyBlockable;
      break;
   // The targets are told nothing here.
   default:
      blockResult = Unblockable;
      break;
   }
   return blockResult;
}

void Attack::checkForAIBlock(Player* defender)
{
   if (!defender)
      return;
   // From a scale of 1 upward this is true without a draw; below that it is an even chance.
   // trigger() sets the scale to 0, so before modifyDamage() chance decides.
   const bool partial = damageScale >= 1.0f || randomIntInRange(0, 1) == 0;
   defender->checkForAIBlock(partial);
}

void Attack::applyDamageToTargets()
{
   for (U32 i = 0; i < numTargets; i++)
   {
      // A protected target is passed over entirely: no hook, no damage and no push.
      if (!targets[i] || isProtectedAgainst(targets[i]))
         continue;
      // The hook runs before the damage lands, and only for an amount above 0.
      if (targets[i]->getStats().precalculatedDamage > 0)
         Con::executef(this, 2, "onTargetDamaged", Int(S32(targets[i]->getId())).text);
      // The hook may have deleted the target, so its slot is read again.
      Player* target = targets[i];
      if (!target)
         continue;
      target->applyDamageAmount();
      if (appliesForce && targets[i])
      {
         const Point3F velocity = pushVelocity(targets[i]->getPosition() - targetPosition);
         // A target on the aim point has no direction to be pushed in, so no forced velocity is
         // set for it.
         if (velocity.x != 0 || velocity.y != 0 || velocity.z != 0)
            targets[i]->setForcedVelocity(velocity, PushSeconds);
      }
   }
   // Props have no protection check and are not pushed.
   for (U32 i = 0; i < numProps; i++)
      if (CombatStatePropInstance* prop = props[i])
         prop->applyPendingDamage();
   // Runs once per call, even with empty lists, and before damageApplied is set, so the script
   // still sees the flag as it was.
   Con::executef(this, 1, "onDamageApplied");
   damageApplied = true;
}
