/*
 * Flies a thrown item as an ODE sphere and tells script when it has come to rest. The server's
 * item owns the body; a ghost has none and copies the pose from the server object's body when it
 * can reach it. A throw only sets the velocity; contacts then brake or stop the item, and
 * postPhysicsStep reports the stop once through the data block. advanceTime carries the body's
 * pose into the scene object and feeds the particle emitter. The sphere is oversized in flight and
 * shrinks once braking has begun.
 */
#include "game/combat/combatItem.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/particleEmitter.h"
#include "math/mathTypes.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"

IMPLEMENT_CO_DATABLOCK_V1(CombatItemData);
IMPLEMENT_CO_NETOBJECT_V1(CombatItem);

namespace
{
// Width of a data block id on the wire; packData and unpackData must use the same one.
constexpr U32 BlockIdBits = GameBase::DataBlockIdBits;
/// Squares of offsets at most this count as no offset.
constexpr F32 NoOffset = 0.0001f;
// throwAlong scales the horizontal direction by the speed, while the lift is a fixed upward
// velocity.
constexpr F32 ThrowAlongSpeed = 3.0f;
constexpr F32 ThrowAlongLift = 5.0f;
/// The apex lies this fraction of the horizontal travel above the higher end.
constexpr F32 ApexRise = 0.33f;
/// A non-sticky throw lands this far short of its target, towards the thrower.
constexpr F32 ShortOfTarget = 0.5f;

/// The downward pull of the bridge's world (19.62).
F32 worldGravity()
{
   // Read from the world for each throw, so the arc follows the gravity the body really feels. The
   // sign is dropped because the arc formulas need a positive value.
   dVector3 gravity;
   dWorldGetGravity(odeGetWorld(), gravity);
   return F32(std::fabs(gravity[2]));
}
} // namespace

// ---- the data block ------------------------------------------------------------------------------

void CombatItemData::initPersistFields()
{
   Parent::initPersistFields();
   // Seconds of braking after landing; zero or less makes the item stop at once.
   addField("stopTime", TypeF32, Offset(stopTime, CombatItemData));
   // A sticky item is aimed at the target itself and stops at its first landing.
   addField("sticky", TypeBool, Offset(sticky, CombatItemData));
   addField("distractItem", TypeBool, Offset(distractItem, CombatItemData));
   addField("collideWithProps", TypeBool, Offset(collideWithProps, CombatItemData));
   addField("distractedAttackCount", TypeS32, Offset(distractedAttackCount, CombatItemData));
   addField("closeDistance", TypeF32, Offset(closeDistance, CombatItemData));
   addField("particleEmitter", TypeNewParticleEmitterDataBlockPtr, Offset(particleEmitter, CombatItemData));
   addField("particleOffset", TypePoint3F, Offset(particleOffset, CombatItemData));
}

bool CombatItemData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // unpackData leaves only an id, which is turned into the pointer here. An unknown id is logged
   // but does not refuse the block: its items simply have no particles.
   if (!particleEmitter && mParticleEmitterId)
   {
      particleEmitter = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject(mParticleEmitterId));
      if (!particleEmitter)
         Con::errorf("CombatItemData::onAdd bad id: 0x%x", mParticleEmitterId);
   }
   return true;
}

void CombatItemData::packData(BitStream* stream)
{
   // The stream carries no field names, so the order and the types must match unpackData exactly.
   Parent::packData(stream);
   stream->write(stopTime);
   stream->writeFlag(sticky);
   stream->writeFlag(distractItem);
   stream->writeFlag(collideWithProps);
   stream->write(distractedAttackCount);
   stream->write(closeDistance);
   // A flag tells whether an id follows. The id is sent relative to the first data block id, so
   // the block at FirstDataBlockId + 5 is written as 5.
   if (stream->writeFlag(particleEmitter != nullptr))
      stream->writeInt(S32(particleEmitter->getId() - SimDataBlock::FirstDataBlockId), BlockIdBits);
   for (F32 value : {particleOffset.x, particleOffset.y, particleOffset.z})
      stream->write(value);
}

void CombatItemData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&stopTime);
   sticky = stream->readFlag();
   distractItem = stream->readFlag();
   collideWithProps = stream->readFlag();
   stream->read(&distractedAttackCount);
   stream->read(&closeDistance);
   // onAdd looks the id up only while the pointer is null, so an old pointer must not survive
   // here.
   particleEmitter = nullptr;
   // 0 stands for no emitter.
   mParticleEmitterId = stream->readFlag() ? U32(stream->readInt(BlockIdBits)) + SimDataBlock::FirstDataBlockId : 0;
   for (F32* value : {&particleOffset.x, &particleOffset.y, &particleOffset.z})
      stream->read(value);
}

// ---- construction ---------------------------------------------------------------------------------

CombatItem::CombatItem()
{
   mTypeMask |= EnvironmentObjectType;
   addCategoryBits(ItemCategoryBits);
   if (getCollideBits() != 0)
      Con::warnf("Nonempty mask?");
   // Added to whatever the base class set, not put in its place; the warning above tells when that
   // was not empty.
   addCollideBits(SurfaceBits);
}

// The ODE body and sphere are not freed by themselves, so they must go with the item.
CombatItem::~CombatItem() { destroyPhysicsGeom(); }

bool CombatItem::onNewDataBlock(GameBaseData* dataBlock)
{
   // A block of another class casts to null and is refused.
   mItemData = dynamic_cast<CombatItemData*>(dataBlock);
   if (!mItemData || !Parent::onNewDataBlock(dataBlock))
      return false;
   scriptOnNewDataBlock();
   // Both branches are needed: the item may change from a block that collides with props to one
   // that does not.
   if (mItemData->collideWithProps)
      addCollideBits(PropCollideBits);
   else
      clearCollideBits(PropCollideBits);
   return true;
}

bool CombatItem::onAdd()
{
   // The client copy never pushes its transform into a body: it has none.
   if (isGhost())
      setPhysicsEnabled(false);
   if (!Parent::onAdd())
      return false;
   // The box must be known before resetWorldBox, which in turn comes before the item enters the
   // scene. computeSize also derives the sphere from it.
   if (mShapeBaseData && mShapeBaseData->shape)
      mObjBox = mShapeBaseData->shape->bounds;
   resetWorldBox();
   addToScene();
   return true;
}

void CombatItem::onRemove()
{
   // The emitter is handed over, not deleted here, and the pointer is cleared so that
   // emitParticles no longer uses it.
   NewParticleEmitter::releaseToCleanup(mEmitter);
   mEmitter = nullptr;
   removeFromScene();
   Parent::onRemove();
}

void CombatItem::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   // The field write has changed only the stored value. Passing it through the setter again brings
   // along what depends on it.
   if (!std::strcmp(slotName, "position") || !std::strcmp(slotName, "rotation"))
      setTransform(getTransform());
   else if (!std::strcmp(slotName, "scale"))
      setScale(getScale());
}

NewParticleEmitter* CombatItem::getEmitter() const { return mEmitter; }

// ---- the body ---------------------------------------------------------------------------------------

F32 CombatItem::computeSize()
{
   const Point3F& scale = getScale();
   // mSize keeps the largest scaled side of the box, and advanceTime uses it later for the landed
   // sphere.
   mSize = std::max({scale.x * (mObjBox.max.x - mObjBox.min.x), scale.y * (mObjBox.max.y - mObjBox.min.y),
                     scale.z * (mObjBox.max.z - mObjBox.min.z)});
   // The flight sphere is four times as wide as that side, but no narrower than MinDiameter. A
   // largest side of 0.5 gives a diameter of 2 and a radius of 1, if the minimum is not above 2.
   return std::max(MinDiameter, 4.0f * mSize) * 0.5f;
}

void CombatItem::setBodyMass(F32 radius)
{
   dMass mass;
   dMassSetZero(&mass);
   // Density 1, so the mass grows with the cube of the radius. The braking force is multiplied by
   // the mass, which keeps the stopping time independent of size.
   dMassSetSphere(&mass, 1, odeSafeLength(radius));
   dBodySetMass(mBody, &mass);
}

void CombatItem::createPhysicsGeom()
{
   if (isGhost() || !odeIsInitialised())
      return;
   // A second call builds the body anew instead of leaking the first pair.
   if (mBody || mGeom)
      destroyPhysicsGeom();
   const F32 radius = computeSize();
   mBody = dBodyCreate(odeGetWorld());
   setBodyMass(radius);
   // Created outside any space; odeAssignSpace places it once its bits and owner are set.
   mGeom = dCreateSphere(nullptr, odeSafeLength(radius));
   dGeomSetBody(mGeom, mBody);
   // Lets code that holds only the geom find its item.
   dGeomSetData(mGeom, this);
   dGeomSetCategoryBits(mGeom, getCategoryBits());
   dGeomSetCollideBits(mGeom, getCollideBits());
   odeAssignSpace(mGeom);
   mPhysicsGeomCreated = true;
   // A new body starts at the origin, so it is moved to the item's place here.
   updatePhysicsGeomTransform();
   setPhysicsEnabled(true);
   odeRegisterPhysicsObject(this);
}

void CombatItem::destroyPhysicsGeom()
{
   // Unregistered first, so the bridge no longer lists an item whose body is going. The null
   // checks below allow a call without a body, as on a ghost.
   odeUnregisterPhysicsObject(this);
   if (mGeom)
      dGeomDestroy(mGeom);
   if (mBody)
      dBodyDestroy(mBody);
   mGeom = nullptr;
   mBody = nullptr;
   mPhysicsGeomCreated = false;
}

void CombatItem::updatePhysicsGeomTransform()
{
   if (!mBody)
      return;
   dVector3 position;
   dMatrix3 rotation;
   odeMatrixToGeomFrame(position, rotation, getTransform(), true);
   dBodySetPosition(mBody, position[0], position[1], position[2]);
   dBodySetRotation(mBody, rotation);
   // Placing the item by hand also ends its motion. takeBodyTransform switches the push off for
   // this reason.
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
}

void CombatItem::updatePhysicsGeomSize()
{
   if (!mBody)
      return;
   const F32 radius = computeSize();
   // The mass follows the radius, so both change together.
   setBodyMass(radius);
   dGeomSphereSetRadius(mGeom, odeSafeLength(radius));
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
}

void CombatItem::renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   // A ghost has no sphere of its own and draws the server object's, if that can be reached.
   const CombatItem* server = isGhost() ? dynamic_cast<const CombatItem*>(getServerObject()) : this;
   if (server && server->mGeom)
      odeRenderGeom(server->mGeom, false, lineColor, fill, fillColor);
}

// ---- throwing and the flight ----------------------------------------------------------------------------

bool CombatItem::ballisticVelocity(const Point3F& from, const Point3F& target, bool sticky, F32 gravity,
                                   Point3F* velocity)
{
   *velocity = {};
   const Point3F back = from - target;
   const F32 distance = back.len();
   // Written as negated comparisons so that values that are not numbers fail too.
   if (!(distance > 0) || !(gravity > 0))
      return false;
   // From the origin to a target at x = 10, back is (-10, 0, 0) and is scaled by 0.05, so the aim
   // is x = 9.5.
   const Point3F aim = sticky ? target : target + back * (ShortOfTarget / distance);
   const F32 dx = aim.x - from.x, dy = aim.y - from.y;
   const F32 travel = std::sqrt(dx * dx + dy * dy);
   // The apex is measured from the higher end, so neither root below gets a negative value. For
   // 9.5 of travel on level ground it lies 3.135 up.
   const F32 apex = std::max(from.z, aim.z) + ApexRise * travel;
   // Time to rise to the apex, from height = g * t * t / 2; the next line gives the fall to the
   // aim. With gravity 19.62 each takes about 0.565, so the velocity is about 8.4 forward and 11.1
   // up.
   const F32 up = std::sqrt(2 * (apex - from.z) / gravity);
   const F32 down = std::sqrt(2 * (apex - aim.z) / gravity);
   const F32 time = up + down;
   // Zero when the aim falls on the starting point, as for a non-sticky throw at a target exactly
   // 0.5 away.
   if (!(time > 0))
      return false;
   *velocity = {dx / time, dy / time, gravity * up};
   return true;
}

void CombatItem::throwAt(const Point3F& target)
{
   // Ghosts have no body, so a throw acts only on the server's item.
   if (!mBody || !mItemData)
      return;
   Point3F velocity;
   // Thrown onto its own place the item has no arc: it drops and stops where it lands.
   mStopAtFirstContact = !ballisticVelocity(getPosition(), target, mItemData->sticky, worldGravity(), &velocity);
   // Also set when there is no arc: the velocity is zero then, and gravity does the rest.
   dBodySetLinearVel(mBody, velocity.x, velocity.y, velocity.z);
}

void CombatItem::throwAlong(const Point3F& direction)
{
   if (!mBody)
      return;
   mStopAtFirstContact = false;
   // The direction's z is ignored: (1, 0, 0) gives the velocity (3, 0, 5).
   dBodySetLinearVel(mBody, ThrowAlongSpeed * direction.x, ThrowAlongSpeed * direction.y, ThrowAlongLift);
}

void CombatItem::stop()
{
   // Repeated on later contacts, so gravity builds up no speed in a resting item; the flag below
   // keeps the report to one.
   dBodySetLinearVel(mBody, 0, 0, 0);
   if (mStopped)
      return;
   mStopped = true;
   // Only noted here, because this runs while contacts are being handled and script might delete
   // the item. postPhysicsStep makes the call.
   mStopPending = true;
}

bool CombatItem::onPhysicsContact(dContact* contact, dGeomID other, bool objectIsFirst)
{
   const U32 bits = U32(dGeomGetCategoryBits(other));
   // Returning false drops the contact, so the two objects pass through each other.
   if (bits & IgnoredContactBits)
      return false;
   // Contacts with anything but a surface are kept but neither brake nor stop the item.
   if (!(bits & SurfaceBits) || !mBody || !mItemData)
      return true;
   const dReal* v = dBodyGetLinearVel(mBody);
   // Rising, the item passes through the surfaces it was thrown over.
   if (v[2] > 0)
      return false;
   // Without braking time the force would be infinite: those items stop at once.
   if (mItemData->sticky || mStopAtFirstContact || !(mItemData->stopTime > 0) || v[0] * v[0] + v[1] * v[1] <= 0)
   {
      stop();
      return true;
   }
   // Taken once, from the speed at the first landing, so the braking stays even instead of fading
   // with the speed.
   if (!mHasStopForce)
   {
      dMass mass;
      dBodyGetMass(mBody, &mass);
      // Force = -velocity * mass / time. At speed 6 with mass 2 and stopTime 0.5 it is -24, which
      // slows the item by 12 a second and stops it after 0.5.
      mStopForce[0] = F32(-v[0] * mass.mass / mItemData->stopTime);
      mStopForce[1] = F32(-v[1] * mass.mass / mItemData->stopTime);
      mHasStopForce = true;
   }
   // A negative product means the force still works against the motion. Once it is zero or more
   // the item has stopped or turned back, and more force would drive it backwards. ODE clears
   // forces after each step, so it is added anew on each contact.
   if (v[0] * mStopForce[0] + v[1] * mStopForce[1] < 0)
      dBodyAddForce(mBody, mStopForce[0], mStopForce[1], 0);
   else
      stop();
   return true;
}

void CombatItem::postPhysicsStep(F32 step)
{
   Parent::postPhysicsStep(step);
   if (mBody && !mStopped)
   {
      const F32 z = F32(dBodyGetPosition(mBody)[2]);
      // Fallen out of the world (or off the numbers): it will never land.
      if (!(z >= LostDepth))
      {
         // Reported like a landing, so script waiting for the item is not left hanging.
         mStopped = true;
         mStopPending = true;
      }
   }
   if (!mStopPending || !mItemData)
      return;
   // Cleared before the callback, which comes last because script may delete the item in it.
   mStopPending = false;
   Con::executef(mItemData, 2, "onCombatItemStop", getIdString());
}

dxBody* CombatItem::followedBody() const
{
   if (!isGhost())
      return mBody;
   const CombatItem* server = dynamic_cast<const CombatItem*>(getServerObject());
   // Null when the server object cannot be reached from here; the ghost then keeps the transform
   // it has.
   return server ? server->mBody : nullptr;
}

void CombatItem::takeBodyTransform(dxBody* body)
{
   Matrix4F transform;
   OdeTransform::set(transform, dBodyGetPosition(body), dBodyGetRotation(body));
   // setTransform would otherwise write the pose back into the body and zero its velocity in
   // mid-flight. The earlier setting is restored, so a ghost stays switched off.
   const bool pushes = isPhysicsEnabled();
   setPhysicsEnabled(false);
   setTransform(transform);
   setPhysicsEnabled(pushes);
}

void CombatItem::advanceTime(F32 dt)
{
   // A landed item's sphere shrinks to its real size.
   if (!isGhost() && mGeom && mHasStopForce && mSize > 0)
      dGeomSphereSetRadius(mGeom, odeSafeLength(mSize * 0.5f));
   // The pose is taken before the particles are emitted, so they start at the item's new place.
   if (dxBody* body = followedBody())
      takeBodyTransform(body);
   emitParticles(dt);
}

void CombatItem::emitParticles(F32 dt)
{
   if (!mEmitter || !mItemData)
      return;
   const Point3F& offset = mItemData->particleOffset;
   // Each axis is tested by its square, so an offset counts only above 0.01 on some axis; 0.005 is
   // treated as none.
   const bool offsetSet = offset.x * offset.x > NoOffset || offset.y * offset.y > NoOffset || offset.z * offset.z > NoOffset;
   const Point3F point = offsetSet ? getTransform().mulPoint(offset) : getPosition();
   // Emits along the item's own z axis, with the time turned from seconds into milliseconds: 0.032
   // becomes 32.
   mEmitter->emitParticles(point, true, getTransform().getColumn3(2), {}, U32(dt * 1000.0f), nullptr);
}

bool CombatItem::canLureCharacterType(const char* typeName)
{
   const char* answer = mItemData ? Con::executef(mItemData, 2, "canLureCharacterType", typeName) : "";
   // Only an answer starting with 1 means yes; the text "true" and a missing data block both give
   // false.
   return answer[0] == '1';
}

void CombatItem::triggerParticleEffect()
{
   NewParticleEmitterDataBlock* data = mItemData ? mItemData->particleEmitter : nullptr;
   if (!data)
      return;
   // A second trigger replaces the running emitter.
   NewParticleEmitter::releaseToCleanup(mEmitter);
   mEmitter = nullptr;
   NewParticleEmitter* emitter = new NewParticleEmitter;
   // The emitter gets its data block before it is registered.
   emitter->onNewDataBlock(data);
   if (!emitter->registerObject())
   {
      Con::warnf("Could not register emitter for particle of class: %s", data->getName() ? data->getName() : "");
      delete emitter;
      return;
   }
   // Stored only after registration, so mEmitter never points to the emitter deleted above.
   mEmitter = emitter;
}

void CombatItem::freeze()
{
   if (!mBody)
      return;
   // Braking force already added for the next step would move the body again, so forces are
   // cleared along with the velocities.
   dBodySetForce(mBody, 0, 0, 0);
   dBodySetTorque(mBody, 0, 0, 0);
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
   // Takes the final pose over into the item at once, without waiting for advanceTime.
   takeBodyTransform(mBody);
   // The body stays, because advanceTime still reads the pose from it; without gravity it rests
   // where it is.
   dBodySetGravityMode(mBody, 0);
   // Detached from the body, the sphere can no longer pass contacts on to it.
   if (mGeom)
      dGeomSetBody(mGeom, nullptr);
}

// ---- script methods -----------------------------------------------------------------------------------

ConsoleMethod(CombatItem, triggerParticleEffect, void, 2, 2, "") { object->triggerParticleEffect(); }

// Script's name for freeze, which also halts the item where it is.
ConsoleMethod(CombatItem, disableCollision, void, 2, 2, "") { object->freeze(); }
