// The attack classes' gathering: which characters and cover props one pass
// of attackTrigger fills the lists with, and the ground shape each class
// shows on a debug renderer.
//
// A party member is eligible when the attack's kind can touch it (its
// protection flags) and it is alive, or the attack heals. The friend pass
// of area and arc attacks ("canDamageFriends") takes the battle's other
// party without that test. Only objects of exactly the cover prop's class
// count as props.
#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/combat/attack.h"
#include "game/combat/combatDirector.h"
#include "game/combat/combatStateProp.h"
#include "game/combat/party.h"
#include "game/player.h"
#include "math/mConstants.h"
#include "sim/simSet.h"

namespace
{
/// Every point of a debug shape lies this far above the attacker.
constexpr F32 DebugShapeLift = 0.5f;
/// The disc's step: 20 degrees.
constexpr F32 DiscStep = 0.34906587f;

/// The cover props of group in group order (none without a group).
template <class Fn> void forEachCoverProp(SimGroup* group, Fn fn)
{
   if (!group)
      return;
   for (U32 i = 0; i < group->size(); i++)
   {
      SimObject* member = group->at(i);
      if (dStrcmp(member->getClassName(), "CombatStatePropInstance") == 0)
         fn(static_cast<CombatStatePropInstance*>(member));
   }
}

/// The other party of the running battle, or none.
Party* otherPartyOf(const Party* party)
{
   return CombatDirector::current ? CombatDirector::current->getOtherParty(party) : nullptr;
}

/// atan2 of the offset's x over its y: the heading from +y toward +x.
F32 headingOf(const Point3F& from, const Point3F& to) { return std::atan2(to.x - from.x, to.y - from.y); }
} // namespace

// ---- SingleTargetAttack --------------------------------------------------------------------------

void SingleTargetAttack::gatherTargets(Player*, Party*)
{
   if (Player* aimed = targetedPlayer)
      addTarget(aimed);
   else if (CombatStatePropInstance* prop = targetedProp)
      addProp(prop);
}

void SingleTargetAttack::refreshTargets(Player* user, Party*)
{
   Player* opponent = user->getOpponent();
   setTargetedPlayer(opponent, false);
   addTarget(opponent);
}

// ---- PartyAttack --------------------------------------------------------------------------------

void PartyAttack::gatherTargets(Player*, Party* party)
{
   party->forEachMember([this](Player* member) {
      if (!isProtectedAgainst(member) && (member->getStats().hitPoints > 0 || isHealing))
         addTarget(member);
   });
   if (CombatStatePropInstance* prop = targetedProp)
      addProp(prop);
}

// ---- AreaAttack ---------------------------------------------------------------------------------

void AreaAttack::initPersistFields()
{
   Parent::initPersistFields();
   addField("radius", TypeS32, Offset(radius, AreaAttack));
}

bool AreaAttack::isInRadius(const Point3F& point) const { return (point - targetPosition).len() <= F32(radius); }

void AreaAttack::gatherTargets(Player*, Party* party)
{
   party->forEachMember([this](Player* member) {
      if (!isProtectedAgainst(member) && (member->getStats().hitPoints > 0 || isHealing) &&
          isInRadius(member->getPosition()))
         addTarget(member);
   });
   if (!canDamageFriends)
      return;
   if (Party* other = otherPartyOf(party))
      other->forEachMember([this](Player* member) {
         if (isInRadius(member->getPosition()))
            addTarget(member);
      });
}

void AreaAttack::gatherProps(Player*, SimGroup* group)
{
   CombatStatePropInstance* aimed = targetedProp;
   addProp(aimed);
   forEachCoverProp(group, [this, aimed](CombatStatePropInstance* prop) {
      if (prop != aimed && isInRadius(prop->getPosition()))
         addProp(prop);
   });
}

void AreaAttack::buildDebugShape(std::vector<Point3F>& points, Player* user)
{
   Player* first = getTarget(0);
   if (!first || !user)
      return;
   const Point3F offset = first->getPosition() - user->getPosition();
   const F32 r = F32(radius);
   const F32 z = DebugShapeLift;
   F32 a = 0;
   for (U32 i = 0; i < DiscTriangles; i++, a += DiscStep)
   {
      points.push_back({offset.x, offset.y, z});
      points.push_back({offset.x + r * std::cos(a), offset.y + r * std::sin(a), z});
      points.push_back({offset.x + r * std::cos(a + DiscStep), offset.y + r * std::sin(a + DiscStep), z});
   }
}

// ---- ArcAttack ----------------------------------------------------------------------------------

bool ArcAttack::isInArc(const Point3F& origin, const Point3F& aim, const Point3F& candidate) const
{
   const Point3F offset = candidate - origin;
   constexpr F32 still = 0.0001f;
   const bool atOrigin = offset.x * offset.x <= still && offset.y * offset.y <= still && offset.z * offset.z <= still;
   const F32 distance = atOrigin ? 0.0f : offset.len();
   if (!(distance < radius))
      return false;
   F32 diff = headingOf(origin, candidate) - headingOf(origin, aim);
   while (diff > M_PI_F)
      diff -= M_2PI_F;
   while (diff < -M_PI_F)
      diff += M_2PI_F;
   return std::fabs(diff) < F32(halfAngle);
}

void ArcAttack::gatherTargets(Player* user, Party* party)
{
   const Point3F origin = user->getPosition();
   party->forEachMember([&](Player* member) {
      if (!isProtectedAgainst(member) && (member->getStats().hitPoints > 0 || isHealing) &&
          isInArc(origin, targetPosition, member->getPosition()))
         addTarget(member);
   });
   if (!canDamageFriends)
      return;
   if (Party* other = otherPartyOf(party))
      other->forEachMember([&](Player* member) {
         if (isInArc(origin, targetPosition, member->getPosition()))
            addTarget(member);
      });
}

void ArcAttack::gatherProps(Player* user, SimGroup* group)
{
   if (numTargets == 0)
      return;
   const Point3F origin = user->getPosition();
   forEachCoverProp(group, [&](CombatStatePropInstance* prop) {
      if (isInArc(origin, targetPosition, prop->getPosition()))
         addProp(prop);
   });
}

void ArcAttack::buildDebugShape(std::vector<Point3F>& points, Player* user)
{
   Player* aimed = targetedPlayer;
   if (!user || !aimed)
      return;
   const F32 step = 2.0f * F32(halfAngle) * 0.1f;
   const F32 z = DebugShapeLift;
   F32 a = headingOf(user->getPosition(), aimed->getPosition()) - F32(halfAngle);
   for (U32 i = 0; i < FanTriangles; i++, a += step)
   {
      points.push_back({0, 0, z});
      points.push_back({radius * std::sin(a + step), radius * std::cos(a + step), z});
      points.push_back({radius * std::sin(a), radius * std::cos(a), z});
   }
}
