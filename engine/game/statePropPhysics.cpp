// StatePropInstance: the physics geometry (the shape's collision mesh, a
// rigid body or the default box), the body driving the transform, and the
// collision response (rolling resistance, impacts with their sound and
// decal, the state after a collision).
//
// Only server objects own geometry; a client object reads its server
// object's body. Which kind exists is told by what was made, never by the
// prop's current fields (a newly assigned prop must not pick the wrong
// release).
#include <cmath>

#include "audio/fmodManager.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "game/decalManager.h"
#include "game/stateProp.h"
#include "game/statePropInstance.h"
#include "math/mathUtils.h"
#include "platform/platform.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// The turning moment a rolling body loses per unit of mass and angular velocity.
constexpr F32 RollingResistance = 0.1f;
/// A counted impact needs this long since the last one (seconds).
constexpr F32 ImpactSpacing = 0.5f;
/// A decal lies this far beyond the contact's depth, along the normal.
constexpr F32 DecalLift = 0.1f;

Point3F toPoint(const dReal* v) { return Point3F{F32(v[0]), F32(v[1]), F32(v[2])}; }

/// OdeGeomPair's kind for the prop's geometryType (case ignored; anything else a box).
S32 bodyKind(const char* geometryType)
{
   if (geometryType && dStrcasecmp(geometryType, "sphere") == 0)
      return OdeGeomPair::Sphere;
   if (geometryType && dStrcasecmp(geometryType, "capsule") == 0)
      return OdeGeomPair::Capsule;
   return OdeGeomPair::Box;
}
} // namespace

// ---- the geometry --------------------------------------------------------------------------------------------

void StatePropInstance::createPhysicsGeom()
{
   if (!isServerObject() || mPhysicsGeomCreated)
      return;
   mTimeSincePhysics = 0;
   if (!mProp || mProp->noCollision)
      return;
   if (mShapeInstance && mShapeInstance->getShape()->hasCollisionDetails())
   {
      mShapeMesh.buildFromShape(this, mShapeInstance, true, false);
      mPhysicsGeomCreated = true;
      mUsesShapeMesh = true;
      // The block's own flag: every instance of the prop is static from now on.
      mProp->hasRigidBody = false;
      return;
   }
   mUsesShapeMesh = false;
   if (!mProp->hasRigidBody)
   {
      Parent::createPhysicsGeom();
      return;
   }
   mGeometryType = bodyKind(mProp->geometryType);
   mBody.create(this, mGeometryType, 1.0f);
   // Before the physics bridge starts there is no body to make.
   if (!mBody.getGeom())
      return;
   // The mass stays that of the derived radius.
   if (mGeometryType == OdeGeomPair::Sphere && mProp->overrideCollisionRadius != 0)
      dGeomSphereSetRadius(mBody.getGeom(), odeSafeLength(mProp->overrideCollisionRadius));
   mPhysicsGeomCreated = true;
   odeRegisterPhysicsObject(this);
}

void StatePropInstance::destroyPhysicsGeom()
{
   if (!mPhysicsGeomCreated)
      return;
   if (mUsesShapeMesh)
   {
      mUsesShapeMesh = false;
      mPhysicsGeomCreated = false;
      mShapeMesh.release();
      return;
   }
   if (!mBody.getGeom())
   {
      Parent::destroyPhysicsGeom();
      return;
   }
   mBody.destroy();
   // A later body has no collide-with categories until its state sets them.
   clearCollideBits(AllCategories);
   mPhysicsGeomCreated = false;
   odeUnregisterPhysicsObject(this);
}

void StatePropInstance::updatePhysicsGeomTransform()
{
   if (mUsesShapeMesh)
      mShapeMesh.updateGeomTransforms();
   else if (mBody.getGeom())
      mBody.updateTransform();
   else
      Parent::updatePhysicsGeomTransform();
}

void StatePropInstance::updatePhysicsGeomSize()
{
   if (mUsesShapeMesh)
      Con::errorf("%s had scale changed, ode collision shape doesn't support scale change.",
                  getName() ? getName() : "");
   else if (mBody.getGeom())
      mBody.setSize(OdeGeomPair::KeepMass);
   else
      Parent::updatePhysicsGeomSize();
}

void StatePropInstance::applyCategoryBits()
{
   if (mUsesShapeMesh)
      mShapeMesh.applyCategoryBits();
   else if (mBody.getGeom())
      mBody.applyCategoryBits();
   else
      Parent::applyCategoryBits();
}

void StatePropInstance::applyCollideBits()
{
   // A static mesh and the default box collide with nothing themselves.
   if (!mUsesShapeMesh && mBody.getGeom())
      mBody.applyCollideBits();
}

void StatePropInstance::applyStateCollision(StatePropState* state)
{
   if (state->removeCollisionInThisState)
   {
      destroyPhysicsGeom();
      return;
   }
   createPhysicsGeom();
   if (!isServerObject() || !mProp || !mProp->hasRigidBody || mProp->noCollision)
      return;
   const struct
   {
      U32 bits;
      bool on;
   } categories[] = {{ActorsCategory, state->collideWithActors},
                     {PropsCategory, state->collideWithProps},
                     {EnvironmentCategory, state->collideWithBounds}};
   for (const auto& category : categories)
      if (category.on)
         addCollideBits(category.bits);
      else
         clearCollideBits(category.bits);
}

void StatePropInstance::renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor)
{
   StatePropInstance* server = getServerObject();
   if (!server)
      return;
   if (server->mUsesShapeMesh)
      server->mShapeMesh.render(lineColor, fill, fillColor);
   else if (dGeomID geom = server->mBody.getGeom())
      odeRenderGeom(geom, true, lineColor, fill, fillColor);
   else
      server->SceneObject::renderPhysicsGeom(lineColor, fill, fillColor);
}

// ---- velocities --------------------------------------------------------------------------------------------------

const OdeGeomPair* StatePropInstance::readableBody() const
{
   if (isServerObject())
      return &mBody;
   const StatePropInstance* server = dynamic_cast<const StatePropInstance*>(NetObject::getServerObject());
   return server ? &server->mBody : nullptr;
}

Point3F StatePropInstance::getVelocity() const
{
   const OdeGeomPair* pair = readableBody();
   if (!mProp || !mProp->hasRigidBody || !pair || !pair->getBody())
      return Point3F{0, 0, 0};
   return toPoint(dBodyGetLinearVel(pair->getBody()));
}

void StatePropInstance::setVelocity(const Point3F& velocity)
{
   if (mProp && mProp->hasRigidBody && mBody.getBody() && statePropFinite(&velocity.x, 3))
      dBodySetLinearVel(mBody.getBody(), velocity.x, velocity.y, velocity.z);
}

Point3F StatePropInstance::getAngularVelocity() const
{
   const OdeGeomPair* pair = readableBody();
   if (!mProp || !mProp->hasRigidBody || !pair || !pair->getBody())
      return Point3F{0, 0, 0};
   return toPoint(dBodyGetAngularVel(pair->getBody()));
}

void StatePropInstance::setAngularVelocity(const Point3F& velocity)
{
   if (isServerObject() && mProp && mProp->hasRigidBody && mBody.getBody() && statePropFinite(&velocity.x, 3))
      dBodySetAngularVel(mBody.getBody(), velocity.x, velocity.y, velocity.z);
}

// ---- the body drives the object --------------------------------------------------------------------------------

void StatePropInstance::followBody(F32 dt)
{
   mTimeSincePhysics += dt;
   if (!mProp || !mProp->hasRigidBody)
      return;
   const OdeGeomPair* pair = readableBody();
   const dBodyID body = pair ? pair->getBody() : nullptr;
   if (!body)
      return;
   if (gMissionEditorActive)
   {
      dBodyDisable(body);
      return;
   }
   Matrix4F transform;
   OdeTransform::set(transform, dBodyGetPosition(body), dBodyGetRotation(body));
   // The body is where it is already: the new transform must not move it again.
   setPhysicsEnabled(false);
   setTransform(transform);
   setPhysicsEnabled(true);
   mTimeSinceImpact += dt;
}

// ---- contacts ----------------------------------------------------------------------------------------------------

bool StatePropInstance::onPhysicsContact(dContact* contact, dGeomID other, bool objectIsFirst)
{
   const dBodyID body = mBody.getBody();
   const bool otherIsStatic = dGeomGetClass(other) == dTriMeshClass && !dGeomGetBody(other);
   if (otherIsStatic && body && (mGeometryType == OdeGeomPair::Sphere || mGeometryType == OdeGeomPair::Capsule))
   {
      dMass mass;
      dBodyGetMass(body, &mass);
      const Point3F turning = getAngularVelocity() * (-RollingResistance * F32(mass.mass));
      dBodyAddTorque(body, turning.x, turning.y, turning.z);
   }
   // A freshly spawned prop passes through everything for its delay.
   if (mTimeSincePhysics < mCollisionDelay)
      return false;
   if (!otherIsStatic || !mProp)
      return true;

   Point3F normal = toPoint(contact->geom.normal);
   if (!objectIsFirst)
      normal = -normal;
   const F32 speed = -mDot(normal, getVelocity());
   const U32 now = Platform::getVirtualMilliseconds();
   const F32 threshold = mProp->substantialImpactThreshold;
   // Threshold 0 counts the first contact of each virtual millisecond (one a frame).
   const bool impact = threshold == 0 && now != mLastContactMs
                          ? true
                          : speed > threshold && mTimeSinceImpact > ImpactSpacing;
   if (impact)
   {
      const Point3F point = toPoint(contact->geom.pos);
      if (mProp->collisionSound && mProp->collisionSound[0])
         gFMODManager.playEvent(mProp->collisionSound, &point);
      DecalData* decal = mProp->collisionDecal && mProp->collisionDecal[0]
                            ? dynamic_cast<DecalData*>(Sim::findObject(mProp->collisionDecal))
                            : nullptr;
      if (decal && theDecalManager)
      {
         const Point3F position = point + normal * (F32(contact->geom.depth) + DecalLift);
         theDecalManager->addDecal(position, randomizeDirection(normal, 90, 90, 0, 360), normal, decal,
                                   mProp->collisionDecalColor);
      }
      mTimeSinceImpact = 0;
   }
   if (mCurrentState && mCurrentState->nextStateOnCollision)
      mCollisionPending = true;
   mLastContactMs = now;
   return true;
}
