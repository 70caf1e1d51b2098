/*
 * Works out where a computer-moved character should walk next. Each query goes to the navigator's
 * current behaviour, which answers a point and may name another state; the navigator then
 * activates that state's behaviour with the point as its goal and returns the second answer. The
 * behaviours carry their own memory between queries: drawn distances, a found detour, or the
 * result of one ray test. Arrival and reset calls change that memory, so they affect the following
 * query rather than move anything themselves.
 */
#include "game/aiNavigator.h"

#include <cmath>

#include "collision/odePhysics.h"
#include "game/combat/combatDirector.h"
#include "game/combat/party.h"
#include "game/player.h"
#include "gui/core/guiCanvas.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "platform/platform.h"

namespace
{
/// Rays start and end this far above the points they join (a character's knee).
constexpr F32 RayLift = 0.5f;
/// The straight-down ray through a follower's place reaches this far each way.
constexpr F32 GroundProbeReach = 10.0f;
/// Squared components up to this count as zero.
constexpr F32 TinySq = 0.0001f;

Point3F lifted(const Point3F& point, F32 by = RayLift) { return {point.x, point.y, point.z + by}; }

F32 drawJittered(F32 base, F32 jitter) { return base + randomFloatInRange(-jitter, jitter); }

// Each component is tested alone, at about 0.01 either way. It keeps placeNear from normalizing a
// vector with almost no length.
bool isTiny(const Point3F& v) { return v.x * v.x <= TinySq && v.y * v.y <= TinySq && v.z * v.z <= TinySq; }
} // namespace

bool followRayCast(const Point3F& start, const Point3F& end, RayInfo* hit)
{
   return odeRayCast(hit, &start, &end, FollowRayMask);
}

bool isLeftMouseHeld()
{
   GuiCanvas* canvas = GuiCanvas::current();
   return canvas && canvas->isMouseButtonDown();
}

// ---- angle follow ------------------------------------------------------------------------------

AIAngleFollowBehaviour::AIAngleFollowBehaviour() { drawValues(); }

// Distances fall in 2.5 to 3.5 and triggers in 4 to 6, so a follower standing at its place is
// still inside the trigger and does not set off again. The trigger is squared (16 to 36) to
// compare with lenSquared(). A new follow angle takes effect at the next draw.
void AIAngleFollowBehaviour::drawValues()
{
   mDistance = drawJittered(DistanceBase, DistanceJitter);
   mAngle = drawJittered(mFollowAngle, AngleJitter);
   const F32 trigger = drawJittered(TriggerBase, TriggerJitter);
   mTriggerDistanceSq = trigger * trigger;
}

void AIAngleFollowBehaviour::activate(const Point3F*)
{
   mHasTarget = false;
   mFollowing = false;
   // Activation has to name its own state: the id left from the last switch away would otherwise
   // make the navigator leave again at once.
   mNextStateId = AngleFollowState;
}

Point3F AIAngleFollowBehaviour::getNextDestination(Player* character)
{
   const Point3F position = character->getPosition();
   Player* leader = Player::smPlayerCharacter;
   if (!leader)
   {
      mFollowing = false;
      return position;
   }
   if (!mFollowing)
   {
      // The trigger only matters for setting off; once following, the character keeps its place
      // until it arrives or loses its leader or party.
      if ((position - leader->getPosition()).lenSquared() <= mTriggerDistanceSq)
         return position;
      drawValues();
   }
   // While the leader stands, a follower with a target finishes its present walk and one without
   // stays put.
   if (!leader->isInMoveState())
      return mHasTarget ? character->getMoveDestination() : position;
   return placeNear(character, leader);
}

Point3F AIAngleFollowBehaviour::placeNear(Player* character, Player* leader)
{
   const Point3F position = character->getPosition();
   const Party* party = CombatDirector::current ? CombatDirector::current->getParty(character) : nullptr;
   if (!party)
   {
      mFollowing = false;
      return position;
   }
   // The place lies away from where the rest of the party stands, turned by the angle.
   Point3F offset = party->getCentroidOffset(leader);
   // With no usable direction the place is taken along +x before turning.
   if (isTiny(offset))
      offset = {1, 0, 0};
   const F32 c = std::cos(mAngle);
   const F32 s = std::sin(mAngle);
   // A positive angle turns clockwise seen from above: offset (1, 0) at pi / 2 becomes (0, -1), so
   // a distance of 3 puts the place 3 units along -y from the leader.
   Point3F v{offset.x * c + offset.y * s, -offset.x * s + offset.y * c, offset.z};
   MathRoutines::normalize3F(v);
   const Point3F target = leader->getPosition() + v * mDistance;
   mHasTarget = true;
   mFollowing = true;

   const Point3F start = lifted(position);
   RayInfo hit;
   if (!followRayCast(start, lifted(target), &hit))
      return target;
   RayInfo ground;
   // The way is blocked; this ray asks whether the place itself is free. If it finds nothing or
   // ground, the obstacle lies in between, and avoidance starts with the place as its goal.
   if (!followRayCast(lifted(target, GroundProbeReach), lifted(target, -GroundProbeReach), &ground) ||
       (ground.categoryBits & TerrainCategory))
   {
      mNextStateId = AvoidanceState;
      return target;
   }
   // Something stands on the place itself: stop short of the obstacle.
   Point3F toHit = hit.point - start;
   // Half the body's width and the ray lift are taken off the distance to the hit: 4 units with a
   // box reaching 0.4 leave 3.1 to walk. With no room left the character stays where it is.
   const F32 room = toHit.len() - character->getObjBox().max.x - RayLift;
   if (room <= 0)
      return position;
   MathRoutines::normalize3F(toHit);
   return start + toHit * room;
}

// ---- avoidance ---------------------------------------------------------------------------------

void AIAvoidanceFollowBehaviour::activate(const Point3F* goal)
{
   // A reset without a goal changes nothing here: a detour under way and its timer continue.
   if (!goal)
      return;
   mStartTime = Platform::getVirtualMilliseconds();
   mGoal = *goal;
   mDetourFound = false;
   mNextStateId = AvoidanceState;
}

void AIAvoidanceFollowBehaviour::onReachDestination(Player*)
{
   // With a detour found, the next query returns mDetour, so storing the goal there passes the
   // real goal on to the fallback behaviour.
   mDetour = mGoal;
   mNextStateId = getFallbackStateId();
}

Point3F AIAvoidanceFollowBehaviour::getNextDestination(Player* character)
{
   if (mDetourFound)
   {
      // Unsigned, so the clock's wrap does not hold the detour for ever.
      if (Platform::getVirtualMilliseconds() - mStartTime > DetourTimeoutMs)
         mNextStateId = getFallbackStateId();
      return mDetour;
   }
   return findDetour(character->getPosition());
}

Point3F AIAvoidanceFollowBehaviour::findDetour(const Point3F& position)
{
   const Point3F end = lifted(mGoal);
   RayInfo hit;
   if (!followRayCast(lifted(position), end, &hit))
   {
      mNextStateId = getFallbackStateId();
      return mGoal;
   }
   // This is the hit normal turned a quarter in the horizontal plane, which runs along the
   // obstacle's face: normal (0, -1) gives side (-1, 0). A vertical normal gives a zero vector,
   // which must not be normalized.
   Point3F side{hit.normal.y, -hit.normal.x, 0};
   if (side.len() > TinySq)
      MathRoutines::normalize3F(side);
   mDetourFound = true;
   RayInfo probeHit;
   // Near probes come first and the sides alternate, +1, -1, +2, -2 and so on, so the smallest
   // sidestep with a clear ray to the goal wins. At most 8 rays are cast.
   for (S32 i = 1; i <= ProbeSteps; i++)
      for (F32 sign : {1.0f, -1.0f})
      {
         const Point3F probe = hit.point + side * (sign * F32(i));
         if (!followRayCast(probe, end, &probeHit))
            return mDetour = probe;
      }
   mNextStateId = getFallbackStateId();
   return mDetour = mGoal;
}

Point3F AILeaderAvoidanceFollowBehaviour::getNextDestination(Player* character)
{
   if (isLeftMouseHeld())
   {
      mNextStateId = MouseDownState;
      return mGoal;
   }
   return AIAvoidanceFollowBehaviour::getNextDestination(character);
}

// ---- the mouse ---------------------------------------------------------------------------------

void AIMouseUpFollowBehaviour::activate(const Point3F* goal)
{
   if (goal)
      mGoal = *goal;
   else
      mHasGoal = false;
   mShouldMove = false;
   mRayTested = false;
   mNextStateId = MouseUpState;
}

Point3F AIMouseUpFollowBehaviour::getNextDestination(Player* character)
{
   if (isLeftMouseHeld())
   {
      // A mouse action is under way: the destination at its release is the
      // goal, even when it began right after a reset without one (a click
      // during a keyboard walk); otherwise the leader would stop where it stands.
      mHasGoal = true;
      mNextStateId = MouseDownState;
      return mGoal;
   }
   const Point3F position = character->getPosition();
   if (!mHasGoal)
   {
      mGoal = position;
      mHasGoal = true;
      mShouldMove = true;
      return mGoal;
   }
   // The ray is cast once per activation; later queries only compare the distance to the
   // remembered hit point.
   if (!mRayTested)
   {
      RayInfo hit;
      mBlocked = followRayCast(lifted(position), lifted(mGoal), &hit);
      if (mBlocked)
         mObstaclePoint = hit.point;
      mRayTested = true;
   }
   // Avoidance waits until the leader is within 3 units (9 squared), and the goal returned below
   // becomes the detour's goal.
   if (mBlocked && (position - mObstaclePoint).lenSquared() <= ObstacleNearSq)
      mNextStateId = AvoidanceState;
   // Height is left out, so a goal above or below the leader does not count as distance. The limit
   // of 0.55 is about 0.74 units.
   const F32 dx = mGoal.x - position.x;
   const F32 dy = mGoal.y - position.y;
   mShouldMove = dx * dx + dy * dy >= MinMoveDistanceSq;
   return mGoal;
}

Point3F AIMouseDownFollowBehaviour::getNextDestination(Player* character)
{
   // On release the point returned here is what the navigator hands to mouse-up as its goal; for a
   // standing leader that is its own position.
   if (!isLeftMouseHeld())
      mNextStateId = MouseUpState;
   return character->isInMoveState() ? character->getMoveDestination() : character->getPosition();
}

// ---- the navigators ----------------------------------------------------------------------------

void AINavigator::start(AIFollowBehaviour* behaviour)
{
   mCurrent = behaviour;
   mCurrent->activate(nullptr);
}

void AINavigator::reset(const Point3F* goal)
{
   if (mCurrent)
      mCurrent->activate(goal);
}

Point3F AINavigator::getNextDestination(Player* character)
{
   // Unlike the other calls, this one needs a current behaviour; both navigators' constructors
   // provide it through start().
   const Point3F point = mCurrent->getNextDestination(character);
   if (mCurrent->getNextStateId() == mCurrent->getStateId())
      return point;
   mCurrent = behaviourFor(mCurrent->getNextStateId());
   mCurrent->activate(&point);
   // If the new behaviour asks for yet another state, that waits for the next query, so two
   // behaviours cannot switch back and forth endlessly in one call.
   return mCurrent->getNextDestination(character);
}

void AINavigator::onReachDestination(Player* character)
{
   if (mCurrent)
      mCurrent->onReachDestination(character);
}

void AINavigator::onCombatStart(Player* character)
{
   if (mCurrent)
      mCurrent->onCombatStart(character);
}

bool AINavigator::shouldMove() const { return mCurrent && mCurrent->shouldMove(); }

AIFollowBehaviour* AIFollowNavigator::behaviourFor(S32 stateId)
{
   if (stateId == AIFollowBehaviour::AvoidanceState)
      return &mAvoidance;
   return &mAngleFollow;
}

void AILeaderNavigator::reset(const Point3F* goal)
{
   // The switch happens whatever state was active, so a reset also ends a detour or a held-button
   // phase.
   mCurrent = &mMouseUp;
   mCurrent->activate(goal);
}

AIFollowBehaviour* AILeaderNavigator::behaviourFor(S32 stateId)
{
   switch (stateId)
   {
   case AIFollowBehaviour::AvoidanceState:
      return &mAvoidance;
   case AIFollowBehaviour::MouseDownState:
      return &mMouseDown;
   default:
      // Only the four ids of the table are asked for; any other keeps the leader on its goal.
      return &mMouseUp;
   }
}
