// Player: the physics capsule, its body, the per-step hooks and the contact filter.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ode/ode.h>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "dgl/glDispatch.h"
#include "game/combat/combatDirector.h"
#include "game/player.h"
#include "game/trigger.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// The capsule's mass: density 1 along z (the library's axis 3).
constexpr dReal CapsuleDensity = 1;
constexpr int CapsuleAxisZ = 3;
/// Below this squared length an axis of the death pose is none.
constexpr F32 AxisEpsilon = 1e-8f;
/// The ground ray of a falling character: this far below its feet.
constexpr F32 GroundRayLength = 1.0f;
/// The dead character's render box: wider by this on both sides of x, longer by the other towards -y.
constexpr F32 DeadBoxWidening = 1.0f;
constexpr F32 DeadBoxLengthening = 10.0f;

Point3F toPoint(const dReal* v) { return {F32(v[0]), F32(v[1]), F32(v[2])}; }

/// Column c of a library rotation (rows of four).
Point3F rotationColumn(const dReal* rotation, U32 c)
{
   // The library pads each row to four numbers, so column 1 is made of elements 1, 5 and 9.
   return {F32(rotation[c]), F32(rotation[4 + c]), F32(rotation[8 + c])};
}

/// False, with the message, for a vector with a component that is no number.
bool validateVector(const char* label, const Point3F& v)
{
   // Only a NaN is refused; an infinite component passes.
   if (!std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z))
      return true;
   Con::errorf("[%s] vector: [ %.4f, %.4f, %.4f ] is invalid.", label, v.x, v.y, v.z);
   return false;
}

/// A character's "locomotionPriority" (0 for anything else).
S32 priorityOf(const Player* player)
{
   // A null player is allowed and ranks as 0, which the contact filter relies on when the other
   // object is no character.
   const PlayerData* data = player ? dynamic_cast<const PlayerData*>(player->getDataBlock()) : nullptr;
   return data ? data->locomotionPriority : 0;
}

// The accumulated force and torque are cleared along with the velocities, so a push added earlier
// can't act after the body was stopped.
void zeroMotion(dBodyID body)
{
   dBodySetForce(body, 0, 0, 0);
   dBodySetTorque(body, 0, 0, 0);
   dBodySetLinearVel(body, 0, 0, 0);
   dBodySetAngularVel(body, 0, 0, 0);
}

// An unnamed object gives an empty text, because the result goes straight into a %s.
const char* nameOf(const SimObject* object) { return object->getName() ? object->getName() : ""; }

// The comparison is exact; it spares the callers a resetWorldBox when nothing changed.
bool sameBox(const Box3F& a, const Box3F& b) { return a.min == b.min && a.max == b.max; }
} // namespace

// ---- transforms and size --------------------------------------------------------------------------

void Player::setTransform(const Matrix4F& matrix)
{
   // Only the horizontal part of the forward column survives: (3, 4, 5) gives (0.6, 0.8, 0). Pitch
   // and roll are dropped, so a character stands upright whatever matrix comes in. A vertical or
   // NaN column falls back to (0, 1, 0).
   const Point3F column = matrix.getColumn3(1);
   Point3F forward{column.x, column.y, 0};
   const F32 squared = forward.lenSquared();
   forward = squared >= AxisEpsilon ? forward * (1.0f / std::sqrt(squared)) : Point3F{0, 1, 0};
   mFacingForward = forward;
   rebuildFacingBasis();
   Matrix4F upright = matrix;
   upright.setColumn3(0, mFacingRight);
   upright.setColumn3(1, mFacingForward);
   upright.setColumn3(2, mFacingUp);
   // The base moves the geom first; attachBody then takes the body's place from the geom, so the
   // reverse order would attach it at the old spot.
   Parent::setTransform(upright);
   if (isBodyParked())
      attachBody();
}

void Player::setScale(const Point3F& scale)
{
   // computeCapsuleSize reads mObjScale, so the scale must be stored before the call.
   mObjScale = scale;
   computeCapsuleSize();
   Parent::setScale(scale);
}

void Player::computeCapsuleSize()
{
   // A scaled box of 0.6 by 0.8 by 2 has a footprint diagonal of 1, hence radius 0.5 and length 2
   // - 1 = 1. A box of 3 by 1 by 2 is wider than high and gets radius 1.
   const Point3F x{(mObjBox.max.x - mObjBox.min.x) * mObjScale.x, (mObjBox.max.y - mObjBox.min.y) * mObjScale.y,
                   (mObjBox.max.z - mObjBox.min.z) * mObjScale.z};
   // A box wider than it is high gets a ball of its height; else the circle around its footprint.
   mCapsuleRadius = x.x > x.z || x.y > x.z ? 0.5f * x.z : 0.5f * std::sqrt(x.x * x.x + x.y * x.y);
   mCapsuleHeight = x.z;
   // The library's capsule length leaves out the two round ends, so one radius is taken off at
   // each end.
   mCapsuleLength = x.z - 2 * mCapsuleRadius;
   // Besides the ball, this catches a diagonal longer than the height: 1.8 by 1.8 by 2 gives a
   // radius near 1.27 and a negative length. The test is written so that a NaN lands here too.
   if (!(mCapsuleLength > 0))
      mCapsuleLength = 0.001f;
}

Point3F Player::bodyCentreFor(const Matrix4F& transform) const
{
   // A character's transform sits at its feet, the body at the capsule's middle.
   // syncTransformFromBody takes the same half height off again.
   return transform.getPosition() + Point3F{0, 0, mCapsuleHeight / 2};
}

Point3F Player::getVelocity() const
{
   // Ghosts have no body, so they ask the server object they are linked to; without one, or
   // without a body there, the velocity is zero.
   const Player* server = isGhost() ? getLinkedServer() : this;
   if (!server || !server->mPhysicsBody)
      return {};
   return toPoint(dBodyGetLinearVel(server->mPhysicsBody));
}

void Player::setObjectHidden(bool hidden)
{
   // The parent runs first, because applyCollideBits reads mHidden.
   Parent::setObjectHidden(hidden);
   applyCollideBits();
}

// ---- the geom and the body ------------------------------------------------------------------------

void Player::createPhysicsGeom()
{
   // Bodies exist on the server side only. Calling this again replaces the old body and geom
   // instead of leaking them.
   if (isGhost() || !odeIsInitialised())
      return;
   if (mPhysicsBody || mCapsuleGeom)
      destroyPhysicsGeom();
   computeCapsuleSize();
   const dReal radius = odeSafeLength(mCapsuleRadius);
   const dReal length = odeSafeLength(mCapsuleLength);
   mPhysicsBody = dBodyCreate(odeGetWorld());
   dMass mass;
   dMassSetZero(&mass);
   dMassSetCapsule(&mass, CapsuleDensity, CapsuleAxisZ, radius, length);
   dBodySetMass(mPhysicsBody, &mass);
   // The capsule is created in no space; applyCollideBits below hands it to odeAssignSpace once
   // its bits are set.
   mCapsuleGeom = dCreateCapsule(nullptr, radius, length);
   dGeomSetBody(mCapsuleGeom, mPhysicsBody);
   // The contact filter gets the object back from this pointer, so the geom must not outlive the
   // character.
   dGeomSetData(mCapsuleGeom, this);
   dGeomSetCategoryBits(mCapsuleGeom, getCategoryBits());
   applyCollideBits();
   mPhysicsGeomCreated = true;
   updatePhysicsGeomTransform();
   mContactCategories = 0;
   // The largest float makes the first contact of a step count as the shallowest so far.
   mShallowestContactDepth = FLT_MAX;
   mFallTime = 0;
   // Registration comes last, when body, geom and contact state are complete.
   odeRegisterPhysicsObject(this);
}

void Player::destroyPhysicsGeom()
{
   // The object leaves the physics list before its parts go. The pointers are nulled at the end,
   // so a second call destroys nothing twice.
   odeUnregisterPhysicsObject(this);
   mPhysicsGeomCreated = false;
   if (mCapsuleGeom)
      dGeomDestroy(mCapsuleGeom);
   if (mPhysicsBody)
      dBodyDestroy(mPhysicsBody);
   mCapsuleGeom = nullptr;
   mPhysicsBody = nullptr;
}

// This link is what tells the two states apart: an attached geom follows its body, while a parked
// character keeps both but its geom stands alone.
bool Player::isBodyAttached() const
{
   return mCapsuleGeom && mPhysicsBody && dGeomGetBody(mCapsuleGeom) == mPhysicsBody;
}

void Player::updatePhysicsGeomTransform()
{
   if (!hasBody())
      return;
   dVector3 position;
   dMatrix3 rotation;
   odeMatrixToGeomFrame(position, rotation, getTransform(), false);
   // The conversion above is used for its rotation; its position is the feet and gets replaced by
   // the capsule's centre.
   const Point3F centre = bodyCentreFor(getTransform());
   for (U32 i = 0; i < 3; i++)
      position[i] = centre[i];
   // Moving an attached body carries the geom along. For a parked character the geom alone is
   // moved and the body stays behind, until attachBody fetches it.
   if (isBodyAttached())
   {
      dBodySetPosition(mPhysicsBody, position[0], position[1], position[2]);
      dBodySetRotation(mPhysicsBody, rotation);
   }
   else
      odeSetGeomFrame(mCapsuleGeom, position, rotation);
}

void Player::updatePhysicsGeomSize()
{
   if (!hasBody())
      return;
   // The radius and length must already be up to date from computeCapsuleSize. Mass and geom
   // change together, because computeForceForVelocity scales its force by the mass.
   const dReal radius = odeSafeLength(mCapsuleRadius);
   const dReal length = odeSafeLength(mCapsuleLength);
   dMass mass;
   dMassSetZero(&mass);
   dMassSetCapsule(&mass, CapsuleDensity, CapsuleAxisZ, radius, length);
   dBodySetMass(mPhysicsBody, &mass);
   dGeomCapsuleSetParams(mCapsuleGeom, radius, length);
}

void Player::applyCategoryBits()
{
   if (!mCapsuleGeom)
      return;
   // The space is assigned again after the bits, here as in applyCollideBits.
   dGeomSetCategoryBits(mCapsuleGeom, getCategoryBits());
   odeAssignSpace(mCapsuleGeom);
}

void Player::applyCollideBits()
{
   if (!mCapsuleGeom)
      return;
   // A parked or hidden character collides with nothing by itself.
   dGeomSetCollideBits(mCapsuleGeom, isBodyAttached() && !mHidden ? AttachedCollideBits : 0);
   odeAssignSpace(mCapsuleGeom);
}

void Player::attachBody()
{
   if (!hasBody())
      return;
   // Whatever motion the body had is cleared, so the character starts from rest.
   zeroMotion(mPhysicsBody);
   // The body is brought to the geom before the two are linked. Linking makes the geom take the
   // body's pose, so without this the character would jump back to where it was parked.
   const dReal* position = dGeomGetPosition(mCapsuleGeom);
   dBodySetPosition(mPhysicsBody, position[0], position[1], position[2]);
   dBodySetRotation(mPhysicsBody, dGeomGetRotation(mCapsuleGeom));
   // parkBody switched the body's gravity off; the character's own setting decides whether it
   // returns.
   dBodySetGravityMode(mPhysicsBody, mGravityEnabled ? 1 : 0);
   dGeomSetBody(mCapsuleGeom, mPhysicsBody);
   // The collide bits depend on isBodyAttached, so they are set after the link here and after the
   // unlink in parkBody.
   applyCollideBits();
}

void Player::parkBody(bool applyDestinationFacing)
{
   if (!hasBody())
      return;
   // A parked body lies where it was parked: the geom has moved on without it.
   if (!isBodyAttached())
   {
      // The facing is dropped here as well, or a later arrival would turn the character to a
      // direction meant for an earlier one.
      mHasDestinationFacing = false;
      return;
   }
   zeroMotion(mPhysicsBody);
   // The turn comes before the sync below, so that the object's transform already contains the new
   // facing.
   if (applyDestinationFacing && mHasDestinationFacing)
   {
      mFacingForward = mDestinationFacing;
      rebuildFacingBasis();
      applyFacingToBody();
   }
   mHasDestinationFacing = false;
   // The last pose is copied to the object while the body still holds it; after the unlink the
   // geom keeps this pose and the body no longer counts.
   syncTransformFromBody();
   dBodySetGravityMode(mPhysicsBody, 0);
   dGeomSetBody(mCapsuleGeom, nullptr);
   applyCollideBits();
}

void Player::applyFacingToBody()
{
   if (!mPhysicsBody)
      return;
   dMatrix3 rotation;
   odeMatrixFromAxes(rotation, mFacingRight, mFacingForward, mFacingUp);
   dBodySetRotation(mPhysicsBody, rotation);
   // Spin is removed along with the new rotation, so contacts can't tip the capsule over between
   // steps.
   dBodySetAngularVel(mPhysicsBody, 0, 0, 0);
}

void Player::syncTransformFromBody()
{
   if (!hasBody())
      return;
   Matrix4F transform;
   OdeTransform::set(transform, dBodyGetPosition(mPhysicsBody), dBodyGetRotation(mPhysicsBody));
   // The centre is moved down to the feet: with height 2 a centre at z 5 gives 4.
   transform.setPosition(transform.getPosition() - mFacingUp * (mCapsuleHeight / 2));
   // The base would move the geom back to the transform it came from.
   const bool enabled = isPhysicsEnabled();
   setPhysicsEnabled(false);
   // The parent's version is called directly; the one of this class would rebuild the facing from
   // the matrix. The physics flag is then restored to its former value, not simply switched on.
   Parent::setTransform(transform);
   setPhysicsEnabled(enabled);
}

bool Player::checkBody()
{
   if (!hasBody())
      return false;
   const Point3F position = toPoint(dBodyGetPosition(mPhysicsBody));
   const dReal* rotation = dBodyGetRotation(mPhysicsBody);
   bool valid = validateVector("Body position", position);
   // The check stands left of the &&, so every broken vector is reported even after the first has
   // failed.
   valid = validateVector("Body x-axis", rotationColumn(rotation, 0)) && valid;
   valid = validateVector("Body y-axis", rotationColumn(rotation, 1)) && valid;
   valid = validateVector("Body z-axis", rotationColumn(rotation, 2)) && valid;
   if (!valid)
   {
      Con::errorf("Something terrible has happened to player: %s, removing from physics simulation.", nameOf(this));
      // A NaN would spread to whatever the body touches, so body and geom are removed. The methods
      // that test hasBody then do nothing for this character.
      destroyPhysicsGeom();
      return false;
   }
   // prePhysicsStep adds to the fall time while there is neither contact nor a reason to hold
   // still, so this means a long uninterrupted fall. The body goes to FallRescueHeight above
   // mFallResetPosition, at rest and upright. False makes the caller skip the rest of the step.
   if (mFallTime >= FallRescueSeconds)
   {
      Con::errorf("Player: %s appears to have fallen off the world: [%.3f, %.3f, %.3f], placing at the origin.",
                  nameOf(this), position.x, position.y, position.z);
      dBodySetAngularVel(mPhysicsBody, 0, 0, 0);
      dBodySetLinearVel(mPhysicsBody, 0, 0, 0);
      const dQuaternion identity = {1, 0, 0, 0};
      dBodySetQuaternion(mPhysicsBody, identity);
      const Point3F reset = mFallResetPosition + Point3F{0, 0, FallRescueHeight};
      dBodySetPosition(mPhysicsBody, reset.x, reset.y, reset.z);
      mFallTime = 0;
      return false;
   }
   return true;
}

// The force is mass times the change of velocity over dt: mass 2 going from 1 to 3 in 0.1 seconds
// needs 40. It is written even when the result is false, which means a NaN or nothing to add. The
// body must exist, as it isn't tested here.
bool Player::computeForceForVelocity(Point3F& force, const Point3F& velocity, F32 dt) const
{
   dMass mass;
   dBodyGetMass(mPhysicsBody, &mass);
   force = (velocity - toPoint(dBodyGetLinearVel(mPhysicsBody))) * F32(mass.mass / dt);
   if (!validateVector("Body force", force))
      return false;
   return !(force == Point3F());
}

void Player::setForcedVelocity(const Point3F& velocity, F32 seconds)
{
   // While time is left this velocity takes the place of steering. A parked body has to be
   // attached, since prePhysicsStep would otherwise pass it by.
   mForcedVelocity = velocity;
   mForcedVelocityTime = seconds;
   if (isBodyParked())
      attachBody();
}

void Player::clearPhysics()
{
   // This sets the character's gravity for the next attachBody; the parked body itself stays
   // without it.
   mGravityEnabled = true;
   parkBody(false);
}

// ---- the step hooks ------------------------------------------------------------------------------

void Player::prePhysicsStep(F32 dt)
{
   if (!checkBody())
      return;
   mLastVelocity = toPoint(dBodyGetLinearVel(mPhysicsBody));
   mLastForce = {};
   mLastContactNormal = mShallowestContactNormal;
   // These are the categories of the contacts accepted since the previous call. They are copied
   // before the reset, so that the coming collisions are gathered afresh.
   const U32 contacts = mContactCategories;
   mContactCategories = 0;
   mShallowestContactDepth = FLT_MAX;
   mShallowestContactNormal = {};
   isHittingContactMask = false;
   // The flag is raised by walkThroughCharacter. A step without such a contact forgets the last
   // character, so walking through it again splashes again.
   if (!mOnCharacterFlag)
      mLastSplashedCharacter = nullptr;
   mOnCharacterFlag = false;

   // A parked character ends its step here unless a neighbour woke it; its fall time doesn't grow
   // meanwhile.
   const bool parked = !isBodyAttached();
   if (parked && !mWakePhysics)
      return;
   // A contact, switched-off gravity or a wake-up each end a fall.
   if (contacts || !mGravityEnabled || mWakePhysics)
   {
      mNotLanded = false;
      mFallTime = 0;
   }
   else
   {
      mFallTime += dt;
      // A moving character that lost contact is still steered if a surface lies within 1 below its
      // feet, so a small step or gap doesn't interrupt the walk. After mNotLanded was set only a
      // real contact, or one of the other cases above, brings steering back.
      bool unsteered = mNotLanded || mAnimState != MoveState;
      if (!unsteered)
      {
         const Point3F from = getPosition();
         const Point3F to = from - Point3F{0, 0, GroundRayLength};
         RayInfo ground;
         unsteered = !odeRayCast(&ground, &from, &to, SurfaceCategories);
      }
      if (unsteered)
      {
         // In free fall the character is merely kept upright: neither steering nor a forced
         // velocity acts on it.
         applyFacingToBody();
         return;
      }
   }
   // A forced velocity goes before the move, which resumes by itself once the time has run out
   // because the state is still MoveState.
   if (mForcedVelocityTime > 0)
   {
      Point3F force;
      if (computeForceForVelocity(force, mForcedVelocity, dt))
         dBodyAddForce(mPhysicsBody, force.x, force.y, force.z);
      mLastForce = force;
      applyFacingToBody();
   }
   else if (mAnimState == MoveState)
      moveTowardsDestination(dt);
   else if (!mWakePhysics)
      parkBody(false);
   else
   {
      // A woken idle character has its body for this step. With the flag cleared, the next step
      // that finds a contact and no move parks it again, unless it was woken anew.
      if (parked)
         attachBody();
      mWakePhysics = false;
      applyFacingToBody();
   }
}

void Player::postPhysicsStep(F32 elapsed)
{
   // The time is held at 0 rather than left negative, and the velocity is cleared with it.
   mForcedVelocityTime -= elapsed;
   if (mForcedVelocityTime < 0)
   {
      mForcedVelocityTime = 0;
      mForcedVelocity = {};
   }
   // The pose of a parked body is out of date, so the transform is taken from an attached one
   // only.
   if (isBodyAttached())
      syncTransformFromBody();
}

// False refuses the contact, but effects on triggers and walked-through characters happen before
// the refusal. The order of the tests matters: a refused contact never reaches mContactCategories,
// so it can't count as ground under the feet.
bool Player::onPhysicsContact(dContact* contact, dGeomID other, bool objectIsFirst)
{
   SceneObject* otherObject = static_cast<SceneObject*>(dGeomGetData(other));
   const U32 bits = U32(dGeomGetCategoryBits(other));
   // A touched trigger takes the character in (the contact itself is refused below).
   if (otherObject && (otherObject->getType() & TriggerObjectType))
      if (Trigger* trigger = dynamic_cast<Trigger*>(otherObject))
         trigger->enterObject(this, true);
   if ((bits & DecalCategory) || !(bits & CollidableCategories) || (bits & AlwaysRefusedCategory))
      return false;
   // The null test keeps an unknown object from matching an empty mThrownItem.
   if (otherObject && otherObject == mThrownItem)
      return false;
   if (mPlayerData && mPlayerData->groundCollisionOnly && !(bits & SurfaceCategories))
      return false;
   if ((mIsSummon || mInCombat) && (bits & CombatRefusedCategories))
      return false;
   Player* otherPlayer = dynamic_cast<Player*>(otherObject);
   if (bits & WalkThroughCategory)
   {
      if (otherPlayer)
         walkThroughCharacter(otherPlayer);
      return false;
   }
   const S32 priority = priorityOf(this);
   const CombatDirector* director = CombatDirector::current;
   // Outside combat, a touched character whose priority isn't below this one's is woken, so that
   // its parked capsule gets a body and can be pushed. With priority 1 here, a 2 is woken and a 0
   // is not.
   if ((bits & PushableCharacterCategory) && otherPlayer && director && !director->combatActive &&
       priorityOf(otherPlayer) >= priority)
      otherPlayer->mWakePhysics = true;
   // Surfaces are left out, or the floor would stop every walk at once.
   if ((mStopOnContact || mPersistentStopOnContact) && mAnimState == MoveState && !(bits & SurfaceCategories))
   {
      mStopOnContact = false;
      // The character's own position is always too near, so this takes the early branch of
      // setMoveDestination and goes idle; force gets it past a movement lock.
      setMoveDestination(getPosition(), true, true);
   }
   // The contact is only noted here; moveTowardsDestination runs the script on a later step,
   // outside the collision pass, where the character may be deleted. For the priority categories
   // the other's priority must not be higher.
   if (mContactNotifyMask && (bits & mContactNotifyMask) && !(bits & NoNotifyCategory) && mAnimState == MoveState &&
       (!(bits & PriorityCategories) || priorityOf(otherPlayer) <= priority))
      mPendingContactNotify = bits;
   mContactCategories |= bits;
   // The shallowest contact supplies the normal; of equal depths the first is kept.
   if (contact->geom.depth < mShallowestContactDepth)
   {
      mShallowestContactDepth = F32(contact->geom.depth);
      mShallowestContactNormal = toPoint(contact->geom.normal);
   }
   // Characters slide: only the steering force moves them.
   contact->surface.mu = 0;
   return true;
}

void Player::walkThroughCharacter(Player* other)
{
   Player* otherClient = other->getClientObject();
   // A dead character leaves no traces, and a hidden one can't be stepped in.
   if (mStats.hitPoints <= 0 || !otherClient || otherClient->isObjectHidden())
      return;
   // The footprints belong to the client's object; their source is the datablock of the character
   // walked through.
   if (Player* client = getClientObject())
   {
      client->mBloodyFootprints = BloodyFootprintSteps;
      client->mFootprintBloodSource = other->mPlayerData;
   }
   // Once per character walked through, not once per step.
   if (other != mLastSplashedCharacter)
   {
      other->startBloodDroplets();
      mLastSplashedCharacter = other;
   }
   // This is raised at each contact, even without a new splash, so the last character stays
   // remembered while the two overlap.
   mOnCharacterFlag = true;
}

// ---- the client's capsule ------------------------------------------------------------------------

void Player::updateClientPhysicsBox()
{
   // The client's object works directly on the capsule of its server counterpart. It leaves an
   // attached one alone, since that follows its body.
   Player* server = getLinkedServer();
   if (!server || !server->isBodyParked())
      return;
   if (server->mStats.hitPoints > 0)
   {
      if (!sameBox(mObjBox, server->mObjBox))
      {
         mObjBox = server->mObjBox;
         resetWorldBox();
      }
      if (!mShapeInstance || mRootNode < 0)
         return;
      // An idle character's capsule follows animations that move its root.
      mShapeInstance->updateNodeTransforms(false);
      Matrix4F node;
      mShapeInstance->getNodeTransform(node, mRootNode);
      // The node's position is unscaled, so the scale is applied by hand before the render
      // transform places it in the world.
      const Point3F local = node.getPosition();
      const Point3F root = getRenderTransform().mulPoint({local.x * mObjScale.x, local.y * mObjScale.y,
                                                          local.z * mObjScale.z});
      // The capsule follows the root sideways only; its height comes from the feet, so a crouching
      // or jumping animation doesn't lift it.
      dVector3 position = {root.x, root.y, getRenderPosition().z + server->mCapsuleHeight / 2, 0};
      dMatrix3 rotation;
      odeMatrixFromAxes(rotation, server->mFacingRight, server->mFacingForward, server->mFacingUp);
      odeSetGeomFrame(server->mCapsuleGeom, position, rotation);
      return;
   }
   // Starting from the server's box each time keeps the widening from adding up. A box from -0.5
   // to 0.5 in x and y becomes -1.5 to 1.5 and -10.5 to 0.5.
   Box3F box = server->mObjBox;
   box.min.x -= DeadBoxWidening;
   box.max.x += DeadBoxWidening;
   box.min.y -= DeadBoxLengthening;
   // A box with its ends reversed is put in order, so that min stays below max on each axis.
   for (U32 c = 0; c < 3; c++)
      if (box.min[c] > box.max[c])
         std::swap(box.min[c], box.max[c]);
   if (!sameBox(mObjBox, box))
   {
      mObjBox = box;
      resetWorldBox();
   }
}

bool Player::findJointPosition(const char* nodeName, Point3F& out)
{
   // The output is zeroed first, so a caller that ignores the result gets the origin rather than
   // leftovers.
   out = {};
   Player* client = getClientObject();
   const TSShape* shape = client ? client->getShapeResource() : nullptr;
   // A missing client, shape or node all come down to -1 and the same false.
   const S32 node = shape ? shape->findNodeByName(nodeName) : -1;
   if (node < 0)
      return false;
   // The pose the client's animation reached.
   client->mShapeInstance->updateNodeTransforms(false);
   Matrix4F transform;
   client->mShapeInstance->getNodeTransform(transform, node);
   const Point3F local = transform.getPosition();
   const Point3F& scale = client->getScale();
   out = client->getTransform().mulPoint({local.x * scale.x, local.y * scale.y, local.z * scale.z});
   return true;
}

// The origin also stands for a joint that wasn't found; use findJointPosition where the difference
// matters.
Point3F Player::getJointPosition(const char* nodeName)
{
   Point3F position;
   findJointPosition(nodeName, position);
   return position;
}

void Player::applyDeathPose()
{
   if (!mCapsuleGeom)
      return;
   Point3F neck, spine;
   if (!findJointPosition("neck_JNT", neck) || !findJointPosition("spineBase_JNT", spine))
      return;
   // Without a body axis, or with an upright one, the capsule stays upright.
   Point3F axis = neck - spine;
   // This is the axis turned a quarter in the horizontal plane, so it is perpendicular to it: for
   // (0, 1, 0) it is (1, 0, 0). For an upright axis it shrinks to nothing, hence the second test
   // below.
   Point3F side{axis.y, -axis.x, 0};
   if (!(axis.lenSquared() >= AxisEpsilon) || !(side.lenSquared() >= AxisEpsilon))
      return;
   axis = axis * (1.0f / axis.len());
   side = side * (1.0f / side.len());
   Point3F third = mCross(side, axis);
   third = third * (1.0f / third.len());
   dVector3 position = {spine.x, spine.y, spine.z, 0};
   dMatrix3 rotation;
   // The body axis goes last because the library's capsule runs along z; its centre is put on the
   // spine joint.
   odeMatrixFromAxes(rotation, side, third, axis);
   odeSetGeomFrame(mCapsuleGeom, position, rotation);
}

// ---- debug drawing ----------------------------------------------------------------------------------

void Player::renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   // The server's capsule is drawn, as a ghost never creates one.
   Player* server = getServerPlayer();
   if (server->mCapsuleGeom)
      odeRenderGeom(server->mCapsuleGeom, true, lineColor, fill, fillColor);
}

void Player::renderDestinationDebug()
{
   Player* server = getServerPlayer();
   if (!server->isBodyAttached())
      return;
   // A zero vector is returned unchanged, so its line shrinks to a point instead of dividing by
   // zero.
   auto normalised = [](Point3F v) {
      const F32 length = v.len();
      return length > 0 ? v * (1.0f / length) : v;
   };
   const Point3F from = server->getPosition();
   // Blue leads to the destination at full length; red shows the velocity, yellow the force and
   // green the contact normal. Velocity and force are cut to length 1, so they tell the direction
   // and not the strength.
   const struct
   {
      Point3F to;
      ColorF color;
   } lines[] = {
      {server->mMoveDestination, {0, 0, 1, 1}},
      {from + normalised(server->mLastVelocity), {1, 0, 0, 1}},
      {from + normalised(server->mLastForce), {1, 1, 0, 1}},
      {from + server->mLastContactNormal, {0, 1, 0, 1}},
   };
   // The lines show through walls and characters. Width and depth test are afterwards set to fixed
   // values, not to what they were before.
   GL::DepthFunc(GL_ALWAYS);
   GL::LineWidth(3);
   GL::Begin(GL_LINES);
   for (const auto& line : lines)
   {
      GL::Color3f(line.color.red, line.color.green, line.color.blue);
      GL::Vertex3f(from.x, from.y, from.z);
      GL::Vertex3f(line.to.x, line.to.y, line.to.z);
   }
   GL::End();
   GL::LineWidth(1);
   GL::DepthFunc(GL_LEQUAL);
}
