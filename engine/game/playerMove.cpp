// Player: move destinations, the steering step and the facing.
#include <cmath>
#include <ode/ode.h>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "game/aiNavigator.h"
#include "game/combat/combatDirector.h"
#include "game/combat/party.h"
#include "game/player.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sim/simSet.h"

namespace
{
/// Below this squared length a direction is none.
constexpr F32 DirectionEpsilon = 1e-8f;
/// Below this squared component a distance counts as none (getETA).
constexpr F32 ArrivedComponent = 0.0001f;
/// The ray of a pedestrian's destination test: 1 above the feet, past the capsule.
constexpr F32 PedestrianRayHeight = 1.0f;
// The ray begins mCapsuleRadius + 0.25 away from the character's axis, so a radius of 0.5 puts its
// start 0.75 along the way.
constexpr F32 PedestrianRayClearance = 0.25f;

/// The horizontal part of direction, normalised; (0, 1, 0) when it has none.
Point3F horizontalDirection(const Point3F& direction)
{
   // Height is dropped before the length is taken, so (3, 4, 5) becomes (0.6, 0.8, 0) and a steep
   // direction still gives a unit vector.
   Point3F flat{direction.x, direction.y, 0};
   const F32 squared = flat.lenSquared();
   // A non-number is no direction either.
   if (!(squared >= DirectionEpsilon))
      return {0, 1, 0};
   return flat * (1.0f / std::sqrt(squared));
}
} // namespace

// ---- destinations ---------------------------------------------------------------------------------

bool Player::setMoveDestination(const Point3F& point, bool force, bool stop)
{
   // Force overrides the movement lock only; a ghost or a character without hit points refuses
   // every destination.
   if (isGhost() || mStats.hitPoints <= 0)
      return false;
   if (mMovementLocked && !force)
      return false;
   // The destination is stored even when it proves too near below, so getETA measures to it either
   // way.
   mMoveDestination = point;
   const Point3F position = getPosition();
   // Height is ignored: a point straight above or below counts as reached.
   const F32 dx = point.x - position.x;
   const F32 dy = point.y - position.y;
   if (dx * dx + dy * dy >= ArriveDistance * ArriveDistance)
   {
      // Steering adds forces to the body, and prePhysicsStep skips a parked one, so the body must
      // be attached before the move can start.
      if (isBodyParked())
         attachBody();
      const S32 old = mAnimState;
      mAnimState = MoveState;
      announceStateChange(old);
      refreshAction(-1.0f);
      Con::executef(this, 1, "onDestinationChange");
      return true;
   }
   // Without stop the animation state is left as it was. The result is false even though the
   // character is already there, which lets gotoRandomPedDestination try another marker.
   if (stop)
      goIdle();
   mStopOnContact = false;
   scriptCallback("onReachDestinationEarly");
   return false;
}

void Player::stopMoving()
{
   if (isGhost())
      return;
   // Parking comes with a false argument, so a pending destination facing is dropped rather than
   // applied. The navigator is reset below in every state, moving or not.
   if (mAnimState == MoveState)
   {
      parkBody(false);
      goIdle();
   }
   if (mNavigator)
      mNavigator->reset(nullptr);
}

// On the server a running move is cancelled, or the next step would steer from the new place
// towards the old destination. An idle character gets its body attached by setTransform, so it can
// fall until a contact lets prePhysicsStep park it.
void Player::setTransformFromScript(const Matrix4F& matrix)
{
   setTransform(matrix);
   if (isGhost())
      return;
   stopMoving();
}

// A positive override beats the datablock's speed, and the combat factor scales whichever was
// chosen. With neither present the speed is 0.
F32 Player::getMoveSpeed() const
{
   const F32 speed = mSpeedOverride > 0 ? mSpeedOverride : (mPlayerData ? mPlayerData->maxForwardSpeed : 0);
   return mInCombat ? speed * CombatSpeedFactor : speed;
}

// This is the straight distance including height, although steering is horizontal. A way of (3, 4,
// 0) at speed 2.5 gives 5 / 2.5 = 2 seconds; within 0.01 on each axis the result is 0.
F32 Player::getETA() const
{
   const Point3F d = mMoveDestination - getPosition();
   if (d.x * d.x <= ArrivedComponent && d.y * d.y <= ArrivedComponent && d.z * d.z <= ArrivedComponent)
      return 0;
   return d.len() / getMoveSpeed();
}

// ---- steering -----------------------------------------------------------------------------------

void Player::moveTowardsDestination(F32 dt)
{
   if (!hasBody())
      return;
   // The body's position is the capsule's centre, half a height above the feet; with z set to 0
   // that offset cannot disturb the distance.
   const dReal* body = dBodyGetPosition(mPhysicsBody);
   const Point3F toGo{mMoveDestination.x - F32(body[0]), mMoveDestination.y - F32(body[1]), 0};
   const bool arrived = toGo.len() < ArriveDistance;
   // On arrival the last facing is kept, since the short remainder could point anywhere.
   if (!arrived && toGo.lenSquared() >= DirectionEpsilon)
      mFacingForward = horizontalDirection(toGo);
   rebuildFacingBasis();
   applyFacingToBody();

   if (mPendingContactNotify)
   {
      // Both flags change before the script runs: it can read the hit, and the same contact isn't
      // announced twice.
      isHittingContactMask = true;
      mPendingContactNotify = 0;
      // The script may delete this character or take its body away, so both are tested before a
      // member is used again.
      const SimObjectPtr<Player> self = this;
      scriptCallback("onContactNotify");
      if (self.isNull() || !hasBody())
         return;
   }
   if (arrived)
   {
      // Parking with true applies the destination facing. The callback comes last, so the script
      // finds a parked character and may give it a new destination at once.
      parkBody(true);
      goIdle();
      mStopOnContact = false;
      if (mNavigator)
         mNavigator->onReachDestination(this);
      scriptCallback("onReachDestination");
      return;
   }
   // Never more than the rest of the way in one step.
   Point3F velocity = toGo * (1.0f / dt);
   // With 0.5 to go and a dt of 0.1 the velocity is 5; at a speed of 2 it is scaled by 2/5,
   // otherwise the character would land exactly on the destination.
   const F32 speed = getMoveSpeed();
   const F32 length = velocity.len();
   if (length > speed)
      velocity = velocity * (speed / length);
   Point3F force;
   if (computeForceForVelocity(force, velocity, dt))
   {
      dBodyAddForce(mPhysicsBody, force.x, force.y, force.z);
      mLastForce = force;
   }
}

// ---- facing ----------------------------------------------------------------------------------------

void Player::rebuildFacingBasis()
{
   // Forward must already be a horizontal unit vector; then right is one too. Forward (0, 1, 0)
   // gives right (1, 0, 0).
   mFacingUp = {0, 0, 1};
   mFacingRight = mCross(mFacingForward, mFacingUp);
}

// The facing waits until the body is parked: arrival applies it, while parking for another reason
// discards it.
void Player::setDestinationFacing(const Point3F& direction)
{
   mDestinationFacing = horizontalDirection(direction);
   mHasDestinationFacing = true;
}

// Yaw 0 looks along +y and grows towards +x: a quarter turn gives (1, 0, 0).
void Player::setDestinationYaw(F32 radians) { setDestinationFacing({std::sin(radians), std::cos(radians), 0}); }

// The direction needs no normalising and the other axes no values, because setTransform flattens
// column 1 and rebuilds all three from it. A point straight overhead yields (0, 1, 0).
void Player::faceTarget(const Point3F& point)
{
   const Point3F position = getPosition();
   Matrix4F matrix;
   matrix.setColumn3(1, point - position);
   matrix.setPosition(position);
   setTransform(matrix);
}

// The matrix is shared by all characters and overwritten by the next call, so copy it before
// asking another one. getFacingQuaternion shares its result the same way.
const Matrix4F& Player::getFacingMatrix() const
{
   static Matrix4F matrix;
   matrix = Matrix4F();
   matrix.setColumn3(0, mFacingRight);
   matrix.setColumn3(1, mFacingForward);
   matrix.setColumn3(2, mFacingUp);
   return matrix;
}

const QuaternionF& Player::getFacingQuaternion() const
{
   static QuaternionF quaternion;
   quaternion.fromMatrix(getFacingMatrix());
   return quaternion;
}

// ---- the party and pedestrians ----------------------------------------------------------------

bool Player::testForPartyProximity() const
{
   const CombatDirector* director = CombatDirector::current;
   const Party* party = director && smPlayerCharacter ? director->getParty(smPlayerCharacter) : nullptr;
   if (!party)
      return false;
   const Point3F position = getPosition();
   bool near = false;
   // The visit runs through all members; once near is true the remaining distances are skipped.
   party->forEachMember([&](const Player* member) {
      near = near || (member->getPosition() - position).lenSquared() <= PartyProximity * PartyProximity;
   });
   return near;
}

bool Player::gotoRandomPedDestination(SimGroup* group)
{
   if (!group || group->empty())
      return false;
   const U32 count = group->size();
   // The walk starts at a random marker and wraps around, trying each entry at most once: 4
   // entries starting at 2 give 2, 3, 0, 1.
   const U32 first = U32(randomIntInRange(0, S32(count) - 1));
   const Point3F lift{0, 0, PedestrianRayHeight};
   for (U32 i = 0; i < count; i++)
   {
      const SceneObject* marker = dynamic_cast<SceneObject*>(group->at((i + first) % count));
      if (!marker)
         continue;
      const Point3F from = getPosition() + lift;
      const Point3F to = marker->getPosition() + lift;
      Point3F direction = to - from;
      MathRoutines::normalize3F(direction);
      // From outside the character's own capsule.
      const Point3F start = from + direction * (mCapsuleRadius + PedestrianRayClearance);
      RayInfo hit;
      // Something in the way rules this marker out, and the next one is tried.
      if (odeRayCast(&hit, &start, &to, ContactNotifyCategories))
         continue;
      if (setMoveDestination(marker->getPosition(), false, true))
         return true;
   }
   return false;
}
