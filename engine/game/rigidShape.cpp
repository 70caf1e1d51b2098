// RigidShapeData and RigidShape's life and simulation (the networking,
// prediction and camera are in rigidShapeNet.cpp).
#include "game/rigidShape.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/dataBlockWire.h"
#include "game/particleEmitter.h"
#include "game/trigger.h"
#include "math/mathTypes.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(RigidShapeData);
IMPLEMENT_CO_NETOBJECT_V1(RigidShape);

namespace
{
/// How far a tick may carry the body beyond its speed, as the convex gathering reaches.
constexpr F32 GatherSpeedMargin = 50.0f;
constexpr F32 GatherScale = 1.1f;
constexpr F32 GatherPadding = 0.1f;

/// Replaces each non-finite float the transfer reads by the class default
/// (a received block drives the simulation on the client).
struct FiniteCheck
{
   RigidShapeData* block;
   const RigidShapeData* prototype;
   void flag(bool&) {}
   void raw(S32&) {}
   void raw(F32& v)
   {
      // The offset of v within block finds the same field in prototype, so block must be the very
      // object whose transfer is running.
      if (!std::isfinite(v))
         v = *reinterpret_cast<const F32*>(reinterpret_cast<const char*>(prototype) +
                                           (reinterpret_cast<char*>(&v) - reinterpret_cast<char*>(block)));
   }
   // References are left alone here; preload resolves them.
   template <class T> void reference(T*, U32&) {}
};

const RigidShapeData& prototypeBlock()
{
   // Made on first use and kept for the program's life.
   static const RigidShapeData* prototype = new RigidShapeData;
   return *prototype;
}

const char* nameOf(SimObject* object) { return object && object->getName() ? object->getName() : ""; }

/// A block id of the wire, or the block found for it (none, after the message).
template <class T> void resolveEmitter(T*& block, U32 id, const char* field)
{
   // A pointer that is already set wins over the id, and id 0 means no emitter. An id that finds
   // nothing, or an object of another class, leaves the pointer null after the message, and
   // preload still carries on.
   if (block || !id)
      return;
   block = dynamic_cast<T*>(Sim::findObject(id));
   if (!block)
      Con::errorf("RigidShapeData::preload Invalid packet, bad datablockId(%s): 0x%x", field, id);
}
} // namespace

// ---- the data block --------------------------------------------------------------------------------------

RigidShapeData::RigidShapeData()
{
   drag = 0.7f;
   density = 4.0f;
   genericShadowLevel = 0.7f;
   noShadowLevel = 0.2f;
}

bool RigidShapeData::onAdd() { return Parent::onAdd(); }

void RigidShapeData::initPersistFields()
{
   Parent::initPersistFields();
   addField("massCenter", TypePoint3F, Offset(massCenter, RigidShapeData));
   addField("massBox", TypePoint3F, Offset(massBox, RigidShapeData));
   addField("bodyRestitution", TypeF32, Offset(bodyRestitution, RigidShapeData));
   addField("bodyFriction", TypeF32, Offset(bodyFriction, RigidShapeData));
   addField("minImpactSpeed", TypeF32, Offset(minImpactSpeed, RigidShapeData));
   addField("softImpactSpeed", TypeF32, Offset(softImpactSpeed, RigidShapeData));
   addField("hardImpactSpeed", TypeF32, Offset(hardImpactSpeed, RigidShapeData));
   addField("minRollSpeed", TypeF32, Offset(minRollSpeed, RigidShapeData));
   addField("maxDrag", TypeF32, Offset(maxDrag, RigidShapeData));
   addField("minDrag", TypeF32, Offset(minDrag, RigidShapeData));
   addField("integration", TypeS32, Offset(integration, RigidShapeData));
   addField("collisionTol", TypeF32, Offset(collisionTol, RigidShapeData));
   addField("contactTol", TypeF32, Offset(contactTol, RigidShapeData));
   addField("cameraRoll", TypeBool, Offset(cameraRoll, RigidShapeData));
   addField("cameraLag", TypeF32, Offset(cameraLag, RigidShapeData));
   addField("cameraDecay", TypeF32, Offset(cameraDecay, RigidShapeData));
   addField("cameraOffset", TypeF32, Offset(cameraOffset, RigidShapeData));
   addField("dustEmitter", TypeNewParticleEmitterDataBlockPtr, Offset(dustEmitter, RigidShapeData));
   addField("triggerDustHeight", TypeF32, Offset(triggerDustHeight, RigidShapeData));
   addField("dustHeight", TypeF32, Offset(dustHeight, RigidShapeData));
   addField("splashEmitter", TypeNewParticleEmitterDataBlockPtr, Offset(splashEmitter, RigidShapeData),
            SplashEmitters);
   addField("splashFreqMod", TypeF32, Offset(splashFreqMod, RigidShapeData));
   addField("splashVelEpsilon", TypeF32, Offset(splashVelEpsilon, RigidShapeData));
   addField("exitSplashSoundVelocity", TypeF32, Offset(exitSplashSoundVelocity, RigidShapeData));
   addField("softSplashSoundVelocity", TypeF32, Offset(softSplashSoundVelocity, RigidShapeData));
   addField("mediumSplashSoundVelocity", TypeF32, Offset(mediumSplashSoundVelocity, RigidShapeData));
   addField("hardSplashSoundVelocity", TypeF32, Offset(hardSplashSoundVelocity, RigidShapeData));
   addField("dragForce", TypeF32, Offset(dragForce, RigidShapeData));
   addField("vertFactor", TypeF32, Offset(vertFactor, RigidShapeData));
   addField("normalForce", TypeF32, Offset(normalForce, RigidShapeData));
   addField("restorativeForce", TypeF32, Offset(restorativeForce, RigidShapeData));
   addField("rollForce", TypeF32, Offset(rollForce, RigidShapeData));
   addField("pitchForce", TypeF32, Offset(pitchForce, RigidShapeData));
   addField("dustTrailEmitter", TypeNewParticleEmitterDataBlockPtr, Offset(dustTrailEmitter, RigidShapeData));
   addField("dustTrailOffset", TypePoint3F, Offset(dustTrailOffset, RigidShapeData));
   addField("triggerTrailHeight", TypeF32, Offset(triggerTrailHeight, RigidShapeData));
   addField("dustTrailFreqMod", TypeF32, Offset(dustTrailFreqMod, RigidShapeData));
}

// The single field list behind packData, unpackData and the finite check. Its order is the wire
// format, so adding, removing or moving an entry changes what both ends must agree on.
template <class IO> void RigidShapeData::transfer(IO& io)
{
   io.raw(bodyRestitution);
   io.raw(bodyFriction);
   for (U32& id : mUnusedFirstIds)
   {
      SimDataBlock* none = nullptr;
      io.reference(none, id);
   }
   for (F32* f : {&minImpactSpeed, &softImpactSpeed, &hardImpactSpeed, &minRollSpeed, &maxDrag, &minDrag})
      io.raw(*f);
   io.raw(integration);
   // Vectors go component by component, which lets FiniteCheck test and replace each float
   // separately.
   for (F32* f : {&collisionTol, &contactTol, &massCenter.x, &massCenter.y, &massCenter.z, &massBox.x, &massBox.y,
                  &massBox.z})
      io.raw(*f);
   io.flag(cameraRoll);
   for (F32* f : {&cameraLag, &cameraDecay, &cameraOffset, &triggerDustHeight, &dustHeight, &exitSplashSoundVelocity,
                  &softSplashSoundVelocity, &mediumSplashSoundVelocity, &hardSplashSoundVelocity})
      io.raw(*f);
   // Five references no field fills: written empty, read and dropped.
   for (U32 i = 0; i < UnusedFurtherReferences; i++)
   {
      SimDataBlock* none = nullptr;
      U32 id = 0;
      io.reference(none, id);
   }
   io.reference(dustEmitter, mDustEmitterId);
   for (U32 i = 0; i < SplashEmitters; i++)
      io.reference(splashEmitter[i], mSplashEmitterIds[i]);
   for (F32* f : {&splashFreqMod, &splashVelEpsilon, &dragForce, &vertFactor, &normalForce, &restorativeForce,
                  &rollForce, &pitchForce, &dustTrailOffset.x, &dustTrailOffset.y, &dustTrailOffset.z,
                  &triggerTrailHeight, &dustTrailFreqMod})
      io.raw(*f);
   io.reference(dustTrailEmitter, mDustTrailEmitterId);
}

void RigidShapeData::packData(BitStream* stream)
{
   // The parent's data comes first in the stream; unpackData has to read in the same order.
   Parent::packData(stream);
   DataBlockWire::Writer writer{stream};
   transfer(writer);
}

void RigidShapeData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   DataBlockWire::Reader reader{stream};
   transfer(reader);
   // A third pass over the same fields, run once they are all read. A NaN must be replaced here
   // because it would slip through the range tests in preload, where comparing it with a limit is
   // false.
   FiniteCheck check{this, &prototypeBlock()};
   transfer(check);
}

// Fails only when the parent does. Values out of range are reported and pulled to the nearest
// limit, so the block stays usable.
bool RigidShapeData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (!server)
      std::fill(std::begin(mUnusedFirstIds), std::end(mUnusedFirstIds), 0u);
   resolveEmitter(dustEmitter, mDustEmitterId, "dustEmitter");
   for (U32 i = 0; i < SplashEmitters; i++)
      resolveEmitter(splashEmitter[i], mSplashEmitterIds[i], "splashEmitter");
   if (dragForce <= MinDragForce)
   {
      Con::warnf("RigidShapeData::preload: dragForce must be at least 0.01");
      dragForce = MinDragForce;
   }
   if (vertFactor < 0 || vertFactor > 1)
   {
      Con::warnf("RigidShapeData::preload: vert factor must be [0, 1]");
      // The factor scales the dragForce share of vertical drag in updateForces: 0 removes it, 1
      // makes it as strong as the horizontal one. A value of -0.5 becomes 0 and 3 becomes 1.
      vertFactor = vertFactor < 0 ? 0.0f : 1.0f;
   }
   // A negative count would run billions of sub-steps through the tick's unsigned loop.
   if (integration < 0 || integration > MaxIntegration)
   {
      Con::warnf("RigidShapeData::preload: integration must be [0, %d]", MaxIntegration);
      integration = std::clamp(integration, 0, MaxIntegration);
   }
   // Overwrites whatever script or the stream supplied, which puts the centre of mass at the
   // body's origin.
   massCenter = {0, 0, 0};
   resolveEmitter(dustTrailEmitter, mDustTrailEmitterId, "dustTrailEmitter");
   return true;
}

// ---- life ------------------------------------------------------------------------------------------------

RigidShape::RigidShape()
{
   mTypeMask |= VehicleObjectType;
   mNetFlags |= Ghostable;
   // updateCollision later points this at mConvexTransform.
   mConvex.transform = nullptr;
}

RigidShape::~RigidShape() = default;

bool RigidShape::onNewDataBlock(GameBaseData* dataBlock)
{
   // A block of another class gives null here, and the method refuses it before the parent is
   // asked.
   mDataBlock = dynamic_cast<RigidShapeData*>(dataBlock);
   if (!mDataBlock || !Parent::onNewDataBlock(dataBlock))
      return false;
   // A mass that is no positive number would make every position a NaN.
   const F32 mass = mDataBlock->mass;
   // A mass of 0, -5 or infinity becomes 1, which also keeps the division on the next line finite.
   mRigid.mass = std::isfinite(mass) && mass > 0 ? mass : 1.0f;
   mRigid.inverseMass = 1.0f / mRigid.mass;
   mRigid.friction = mDataBlock->bodyFriction;
   mRigid.restitution = mDataBlock->bodyRestitution;
   mRigid.setCentreOfMass(mDataBlock->massCenter);
   // Has to follow the mass, from which the tensor is computed; it also brings the world inertia
   // up to date.
   mRigid.setSphereInertia();
   scriptOnNewDataBlock();
   return true;
}

// Returns null both when the block names no emitter and when registration fails, so the emitter
// members may be null. The warning is a format string with one %s for the data block's name.
NewParticleEmitter* RigidShape::makeEmitter(NewParticleEmitterDataBlock* data, const char* warning)
{
   if (!data)
      return nullptr;
   NewParticleEmitter* emitter = new NewParticleEmitter;
   emitter->onNewDataBlock(data);
   if (!emitter->registerObject())
   {
      Con::warnf(warning, nameOf(mDataBlock));
      delete emitter;
      return nullptr;
   }
   return emitter;
}

bool RigidShape::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The body takes its pose from the scene object. The world inertia needs no refresh, since the
   // sphere tensor from onNewDataBlock is the same in every orientation.
   mRigid.setFromMatrix(getTransform());
   // Equal rotations and a zero posVec describe a body that has not moved, so there is no jump
   // from an unset pose.
   mDelta.rot[0] = mDelta.rot[1] = mRigid.orientation;
   mDelta.pos = mRigid.origin;
   mDelta.posVec = {};
   // Emitters are made only for ghosts; on the server these pointers are not filled here.
   if (isGhost())
   {
      mDustEmitter = makeEmitter(mDataBlock->dustEmitter, "Could not register dust emitter for class: %s");
      for (U32 i = 0; i < RigidShapeData::SplashEmitters; i++)
         mSplashEmitters[i] =
            makeEmitter(mDataBlock->splashEmitter[i], "Could not register splash emitter for class: %s");
   }
   mConvex.mObject = this;
   mConvex.shapeBase = this;
   mConvex.hullId = 0;
   const Box3F& box = getObjBox();
   const Point3F& scale = getScale();
   // The collision box is the object box scaled per axis: an extent of -1 to 1 with scale 2
   // becomes -2 to 2.
   mConvex.setBox({{box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z},
                   {box.max.x * scale.x, box.max.y * scale.y, box.max.z * scale.z}});
   mConvex.findNodeTransform();
   addToScene();
   if (isGhost())
      mDustTrailEmitter = makeEmitter(mDataBlock->dustTrailEmitter, "Could not register dust emitter for class: %s");
   // Script is called last, when the convex, the emitters and the scene entry are in place.
   scriptOnAdd();
   return true;
}

void RigidShape::onRemove()
{
   // Script is called first, while the object is still in the scene and has its emitters.
   scriptOnRemove();
   removeFromScene();
   // The splash emitters are listed by index, so a larger SplashEmitters also needs this list
   // extended.
   for (NewParticleEmitter** emitter : {&mDustEmitter, &mSplashEmitters[0], &mSplashEmitters[1], &mDustTrailEmitter})
   {
      NewParticleEmitter::releaseToCleanup(*emitter);
      *emitter = nullptr;
   }
   Parent::onRemove();
}

// Places the object from outside the simulation. The body wakes and the contacts of the old place
// are dropped, but the momenta stay, so a moving body goes on at its old speed.
void RigidShape::setTransform(const Matrix4F& matrix)
{
   mRigid.setFromMatrix(matrix);
   SceneObject::setTransform(matrix);
   mRigid.atRest = false;
   mContacts.count = 0;
}

void RigidShape::setEnergyLevel(F32 energy)
{
   Parent::setEnergyLevel(energy);
   if (isServerObject())
      setMaskBits(EnergyMask);
}

void RigidShape::applyImpulse(const Point3F& position, const Point3F& impulse)
{
   // The position is a world point; the lever arm is measured from the centre of mass, so an
   // impulse through that centre causes no spin.
   mRigid.applyImpulseAt(position - mRigid.worldCentreOfMass, impulse);
}

// Stops the motion but keeps the pose. The body can start moving again on the next sub-step, where
// updateForces clears atRest and applies gravity.
void RigidShape::reset()
{
   mRigid.zeroForces();
   mRigid.bringToRest();
}

void RigidShape::freezeSim(bool frozen)
{
   // While frozen, updatePos skips collision and integration, yet on the server it still looks for
   // touched objects.
   mFrozen = frozen;
   if (isServerObject())
      setMaskBits(FreezeMask);
}

// ---- the tick --------------------------------------------------------------------------------------------

void RigidShape::processTick(const Move* move)
{
   Parent::processTick(move);
   // A pending warp uses up the whole tick: warpTick moves the object and nothing is simulated.
   if (mDelta.warpCount < mDelta.warpTicks)
   {
      warpTick();
      return;
   }
   static const Move NullMove;
   if (!move)
   {
      if (isGhost())
      {
         // Without a new move a ghost repeats the last one, but only while prediction ticks
         // remain. After that it returns before touching mDelta or the body.
         if (mPredictionTicks <= 0)
            return;
         mPredictionTicks--;
         move = &mDelta.move;
      }
      else
         move = &NullMove;
   }
   mDelta.move = *move;
   // Holds the old origin for now; after the sub-steps it becomes old minus new. Moving from x 10
   // to 12 leaves pos 12 and posVec -2, so pos + posVec is the start of the tick.
   mDelta.posVec = mRigid.origin;
   mDelta.rot[0] = mRigid.orientation;

   // With 0 the loop does not run: the body stays where it is and the division by steps is never
   // reached.
   const U32 steps = U32(std::clamp(mDataBlock->integration, 0, RigidShapeData::MaxIntegration));
   // Gathered once for all sub-steps, so the box has to cover the movement of the whole tick.
   gatherConvexes();
   mLastSubSteps = steps;
   for (U32 i = 0; i < steps; i++)
      updatePos(TickSeconds / F32(steps));

   mDelta.pos = mRigid.origin;
   mDelta.posVec = mDelta.posVec - mRigid.origin;
   mDelta.rot[1] = mRigid.orientation;
   placeObject(mRigid.orientation, mRigid.origin);
   if (isServerObject())
      setMaskBits(PositionMask);
}

void RigidShape::placeObject(const QuaternionF& rotation, const Point3F& position)
{
   Matrix4F matrix;
   rotation.toMatrix(matrix);
   matrix.setPosition(position);
   // Calls the base version on purpose: RigidShape::setTransform would load the body from the
   // matrix again and clear the contacts.
   SceneObject::setTransform(matrix);
}

void RigidShape::gatherConvexes()
{
   Box3F box = mConvex.getBoundingBox(getTransform(), getScale());
   // Grows the box on every side by the distance travelled in a tick plus a margin: at speed 10
   // that is (10 + 50) x 1.1 = 66 times TickSeconds, plus 0.1.
   const F32 reach = (mRigid.linearVelocity.len() + GatherSpeedMargin) * TickSeconds * GatherScale + GatherPadding;
   box.min = box.min - Point3F{reach, reach, reach};
   box.max = box.max + Point3F{reach, reach, reach};
   // Keeps the shape's own hull out of its working list; collision must be enabled again before
   // leaving.
   disableCollision();
   mConvex.updateWorkingList(box, CollisionMask);
   enableCollision();
}

void RigidShape::updatePos(F32 dt)
{
   // A copy, since the velocity changes below and the impact test needs the speed from the start
   // of the sub-step.
   const Point3F before = mRigid.linearVelocity;
   mRigid.zeroForces();
   updateForces();
   bool collided = false;
   if (!mRigid.atRest && !mFrozen)
   {
      collided = updateCollision(dt);
      if (mCollisionList.count)
      {
         // The speed gravity adds in one sub-step sets the scale for resting. With a fall of 0.2
         // and mass 2, settled is 0.04, so the body counts as slow below 0.02.
         const F32 fall = Gravity * dt;
         const F32 settled = 0.5f * mRigid.mass * fall * fall;
         // The counter rises only on slow sub-steps with contacts. A faster one leaves it as it
         // is, and only a sub-step without contacts sets it back to 0, so a short jolt does not
         // restart the wait.
         if (mRigid.kineticEnergy() < 0.5f * settled && ++mRestTicks > RestSubSteps)
            mRigid.bringToRest();
      }
      else
         mRestTicks = 0;
      // Tested again because bringToRest may just have been called, and a step would add gravity
      // to the body it stopped.
      if (!mRigid.atRest)
         mRigid.step(dt);
   }
   // Triggers, collision notices and impacts are handled on the server only.
   if (isGhost())
      return;
   touchObjects();
   notifyCollisions();
   const Point3F change = mRigid.linearVelocity - before;
   // Needs both an impulse in this sub-step and a large enough change of velocity. Falling at 4
   // and bouncing back at 1.2 is a change of 5.2, which passes a minImpactSpeed of 5.
   if (collided && change.len() > mDataBlock->minImpactSpeed)
      onImpactNoObject(change);
}

void RigidShape::updateForces()
{
   const Point3F& v = mRigid.linearVelocity;
   const F32 drag = mDrag;
   const F32 dragForce = mDataBlock->dragForce;
   // Both drags oppose the motion in proportion to speed, with dragForce scaled by vertFactor on
   // the vertical axis. With dragForce 1 and drag 0.5, a v.x of 2 gives -3; with vertFactor 0.25,
   // a v.z of -4 adds 1 + 2 to the weight.
   mRigid.force = {-v.x * dragForce - v.x * drag, -v.y * dragForce - v.y * drag,
                   Gravity * mRigid.mass - v.z * mDataBlock->vertFactor * dragForce - v.z * drag};
   mRigid.moment = mRigid.angularMomentum * -drag;
   // Rest holds only for the sub-step that set it. While the body stays slow and in contact,
   // mRestTicks remains above the limit and updatePos stops it again.
   mRigid.atRest = false;
}

bool RigidShape::updateCollision(F32 dt)
{
   // The hull follows the body's own pose, because placeObject moves the scene object only after
   // the last sub-step. The matrix is a member since the convex keeps a pointer to it.
   mRigid.toMatrix(&mConvexTransform);
   mConvex.transform = &mConvexTransform;
   // The convex answers a shared matrix: copied at once.
   const Matrix4F hull = mConvex.getTransform();
   // Emptied first, so that with nothing in reach both resolvers and the rest test see no
   // contacts.
   mCollisionList.count = 0;
   const F32 tolerance = mDataBlock->collisionTol;
   if (CollisionState* state = mConvex.nearestState(hull, getScale(), tolerance))
      if (state->mDistance <= tolerance)
         mConvex.gatherContacts(hull, getScale(), &mCollisionList, tolerance);
   // Impulses come first and take out the fast approaches; the springs then handle what is left
   // within contactTol, using the changed velocities.
   const bool collided = resolveCollision();
   resolveContacts(dt);
   return collided;
}

bool RigidShape::resolveCollision()
{
   const F32 tolerance = mDataBlock->collisionTol;
   const F32 contact = mDataBlock->contactTol;
   bool any = false;
   // A resting stack can trade impulses for ever: the passes are bounded.
   for (U32 pass = 0; pass < MaxImpulsePasses; pass++)
   {
      bool applied = false;
      for (U32 i = 0; i < mCollisionList.count; i++)
      {
         const CollisionHit& hit = mCollisionList.hits[i];
         if (!(hit.distance < tolerance))
            continue;
         // Computed anew for each hit, because an impulse at an earlier one has already changed
         // the body's velocity.
         const Point3F v = mRigid.pointVelocity(mRigid.offsetFromCentre(hit.point));
         // Only approaches faster than contactTol get an impulse: with 0.1, a normal speed of -0.5
         // does and -0.05 is left to resolveContacts.
         if (!(mDot(v, hit.normal) < -contact))
            continue;
         mRigid.collideWithStatic(hit.point, hit.normal);
         applied = any = true;
         // Uses v from before the impulse, so the queued velocity is that of the impact and not of
         // the rebound.
         if (isServerObject() && hit.object && (hit.object->getType() & ShapeBaseObjectType))
            queueCollision(hit.object, v - hit.object->getVelocity());
      }
      if (!applied)
         break;
   }
   return any;
}

void RigidShape::resolveContacts(F32 dt)
{
   const F32 tolerance = mDataBlock->collisionTol;
   const F32 contact = mDataBlock->contactTol;
   Point3F push, turn;
   for (U32 i = 0; i < mCollisionList.count; i++)
   {
      const CollisionHit& hit = mCollisionList.hits[i];
      if (!(hit.distance < tolerance))
         continue;
      const Point3F r = mRigid.offsetFromCentre(hit.point);
      const Point3F v = mRigid.pointVelocity(r);
      const Point3F& n = hit.normal;
      const F32 along = mDot(v, n);
      // A point leaving faster than contactTol gets no spring, and one approaching faster is a
      // matter for resolveCollision.
      if (!(std::fabs(along) < contact))
         continue;
      // A spring pushing the body out, damped by the approach speed.
      const F32 stiffness = 2 * std::fabs(mRigid.effectiveMass(r, n));
      // With tolerance 0.1, distance 0.04, contactTol 0.1 and along -0.02 the factor is 0.06 + 0.2
      // = 0.26. Moving away at 0.02 gives 0.06 - 0.2 = -0.14, a pull that slows the separation.
      const F32 spring = ((tolerance - hit.distance) - along / contact) * stiffness;
      Point3F f = n * spring;
      const Point3F sliding = v - n * along;
      const F32 slide = sliding.len();
      // A pulling spring gives no friction, and without sliding there is no direction to divide
      // out.
      if (spring > 0 && slide != 0)
      {
         const Point3F against = sliding * (-1.0f / slide);
         f += against * std::min(slide * mRigid.effectiveMass(r, against), spring * mRigid.friction);
      }
      push += f;
      turn += mCross(r, f);
   }
   // The summed forces are applied after the loop, so each hit is judged by the same velocity
   // whatever its order. The velocities are refreshed at once because the rest test and the start
   // of step read them.
   mRigid.linearMomentum += push * dt;
   mRigid.angularMomentum += turn * dt;
   mRigid.updateVelocities();
}

void RigidShape::touchObjects()
{
   Container* container = getContainer();
   if (!container)
      return;
   // Passes this as the key, which touchCallback casts back to RigidShape.
   container->findObjects(mConvex.getBoundingBox(getTransform(), getScale()), TouchMask, touchCallback, this);
}

void RigidShape::touchCallback(SceneObject* object, void* key)
{
   RigidShape* self = static_cast<RigidShape*>(key);
   // Triggers are told of the entry and never reach the collision queue; other objects found by
   // TouchMask are queued with their relative velocity.
   if (object->getType() & TriggerObjectType)
   {
      if (Trigger* trigger = dynamic_cast<Trigger*>(object))
         trigger->enterObject(self, false);
      return;
   }
   // Corpses and items (an item's collision-timeout object is not kept yet, so none is skipped).
   self->queueCollision(object, self->getVelocity() - object->getVelocity());
}

// ---- script methods --------------------------------------------------------------------------------------

ConsoleMethod(RigidShape, reset, void, 2, 2, "") { object->reset(); }

// The flag is the method's one script argument and is read as a console boolean.
ConsoleMethod(RigidShape, freezeSim, void, 3, 3, "") { object->freezeSim(dAtob(argv[2])); }
