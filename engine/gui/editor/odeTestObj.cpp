/*
 * Implements a physics test capsule and the console command that drops a batch of them around the
 * player. The server copy owns an ODE body and capsule geom. Its step hook feeds that body torque
 * and an occasional push, and the tick copies the simulated pose and size back into the object's
 * transform and scale. Edits go the other way: the update methods write the object's transform or
 * scale into the body and bring it to rest. The tick therefore switches physics off around its own
 * writes. Client copies have no body and read the server object's.
 */
#include "gui/editor/odeTestObj.h"

#include <cstdlib>
#include <cstring>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "math/mRandom.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/shader.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_NETOBJECT_V1(ODETestObj);

namespace
{
constexpr U32 EnvironmentObjectType = 0x2;
/// dMassSetCapsule's direction: the z axis.
constexpr int CapsuleAxisZ = 3;
constexpr dReal CapsuleDensity = 1;
/// The wanted turn rate of one axis, radians a second.
constexpr F32 UprightRateLimit = 1.0f;
// Entry i is the target for the body's own axis i in uprightMoment, so the order must stay x, y,
// z.
const Point3F WorldAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

/// The spawner's box around the player and the sizes it draws from.
constexpr F32 SpawnHeight = 25.0f;
constexpr S32 SpawnCountBase = 10;
constexpr S32 SpawnCountSpread = 6;

// Gives null for a resource that is not a TSShape as well, which onAdd treats as a failed load.
TSShape* loadShape(const char* name) { return dynamic_cast<TSShape*>(ResourceAccess::load(name)); }

Point3F toPoint(const dReal* v) { return {F32(v[0]), F32(v[1]), F32(v[2])}; }

/// A unit vector (zero: (0, 0, 1), as the math library's normalisation).
Point3F normalised(Point3F v)
{
   const F32 length = v.len();
   return length > 0 ? v * (1.0f / length) : Point3F{0, 0, 1};
}

/// Draws one instance scaled in its own pushed matrix, offset along z.
void drawScaled(TSShapeInstance* instance, F32 zOffset, const Point3F& scale)
{
   // The translation comes before the scale, so zOffset is not itself multiplied by scale.z.
   GLState::pushMatrix();
   GLState::translate(0, 0, zOffset);
   GLState::scale(scale.x, scale.y, scale.z);
   instance->animateCurrentDetail();
   instance->render(&scale);
   GLState::popMatrix();
}
} // namespace

ODETestObj::ODETestObj()
{
   mTypeMask |= EnvironmentObjectType;
   mNetFlags |= Ghostable;
}

ODETestObj::~ODETestObj()
{
   // Either pointer is still null if onAdd failed early, which delete accepts. The instances go
   // here, before the shape references they were built from are released as members.
   delete mCylinderInstance;
   delete mSphereInstance;
}

// ---- life ----------------------------------------------------------------------------------------

bool ODETestObj::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mCylinderShape = ResourceRef<TSShape>(loadShape(CylinderShapeName));
   if (!mCylinderShape)
   {
      Con::errorf("Failed to load cylinder shape.");
      return false;
   }
   mSphereShape = ResourceRef<TSShape>(loadShape(SphereShapeName));
   if (!mSphereShape)
   {
      Con::errorf("Failed to load sphere shape.");
      return false;
   }
   // Textures are loaded on client copies alone, since those are the ones drawn.
   if (isGhost())
   {
      mCylinderShape->loadMaterialTextures();
      mSphereShape->loadMaterialTextures();
   }
   mCylinderInstance = new TSShapeInstance(TSShapeInstance::HoldsResource, mCylinderShape.get(), isGhost());
   mSphereInstance = new TSShapeInstance(TSShapeInstance::HoldsResource, mSphereShape.get(), isGhost());
   mObjBox = Box3F{{-1, -1, -1}, {1, 1, 1}};
   resetWorldBox();
   // createPhysicsGeom copies these bits into the geom, so a geom created before this point would
   // get the earlier ones.
   setCategoryBits(PhysicsCategory);
   setCollideBits(PhysicsCollide);
   addToScene();
   return true;
}

void ODETestObj::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

void ODETestObj::onStaticModified(const char* slotName)
{
   // The setters are run again with the stored values, so a field edit also gets their side
   // effects, such as y following x in setScale.
   Parent::onStaticModified(slotName);
   if (!slotName)
      return;
   if (dStrcasecmp(slotName, "position") == 0 || dStrcasecmp(slotName, "rotation") == 0)
      setTransform(mObjToWorld);
   else if (dStrcasecmp(slotName, "scale") == 0)
      setScale(mObjScale);
}

// The capsule has one radius, so the given y is dropped: (2, 5, 3) is stored as (2, 2, 3).
void ODETestObj::setScale(const Point3F& scale) { Parent::setScale({scale.x, scale.x, scale.z}); }

// ---- the body ------------------------------------------------------------------------------------

void ODETestObj::setCapsuleMass()
{
   dMass mass;
   dMassSetZero(&mass);
   // With density 1 the mass equals the volume, cylinder plus two half spheres. Radius 0.5 and
   // length 1 give about 0.785 + 0.524 = 1.31.
   dMassSetCapsule(&mass, CapsuleDensity, CapsuleAxisZ, odeSafeLength(getRadius()), odeSafeLength(getLength()));
   dBodySetMass(mBody, &mass);
}

void ODETestObj::stopBody()
{
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
}

void ODETestObj::createPhysicsGeom()
{
   // A second call while a body exists does nothing, so the existing body and geom are not leaked.
   if (isGhost() || !odeIsInitialised() || mBody)
      return;
   mBody = dBodyCreate(odeGetWorld());
   setCapsuleMass();
   // Created in no space; odeAssignSpace chooses one once the body, owner pointer and collision
   // bits are set.
   mGeom = dCreateCapsule(nullptr, odeSafeLength(getRadius()), odeSafeLength(getLength()));
   dGeomSetBody(mGeom, mBody);
   dGeomSetData(mGeom, this);
   dGeomSetCategoryBits(mGeom, getCategoryBits());
   dGeomSetCollideBits(mGeom, getCollideBits());
   odeAssignSpace(mGeom);
   mPhysicsGeomCreated = true;
   updatePhysicsGeomTransform();
   odeRegisterPhysicsObject(this);
}

void ODETestObj::destroyPhysicsGeom()
{
   odeUnregisterPhysicsObject(this);
   if (mGeom)
      dGeomDestroy(mGeom);
   if (mBody)
      dBodyDestroy(mBody);
   // Clearing the handles turns the other body methods into no-ops and lets createPhysicsGeom
   // build a new pair.
   mGeom = nullptr;
   mBody = nullptr;
   mPhysicsGeomCreated = false;
}

void ODETestObj::updatePhysicsGeomTransform()
{
   if (!mBody)
      return;
   dVector3 position;
   dMatrix3 rotation;
   odeMatrixToGeomFrame(position, rotation, getTransform(), true);
   odeSetGeomFrame(mGeom, position, rotation);
   stopBody();
}

void ODETestObj::updatePhysicsGeomSize()
{
   if (!mBody)
      return;
   // Mass and geom must change together, or the body would keep the inertia of its old size.
   setCapsuleMass();
   dGeomCapsuleSetParams(mGeom, odeSafeLength(getRadius()), odeSafeLength(getLength()));
   stopBody();
}

Point3F ODETestObj::uprightMoment(const Point3F axes[3], const Point3F& angularVelocity, F32 mass, F32 step)
{
   // Each axis adds its own moment, computed from the same angular velocity; the sum is applied as
   // one torque.
   Point3F moment{0, 0, 0};
   for (U32 i = 0; i < 3; i++)
   {
      const Point3F wanted = odeAlignmentVelocity(WorldAxes[i], axes[i], step, UprightRateLimit);
      moment += odeVelocityChangeMoment(wanted, angularVelocity, mass, step, mass);
   }
   return moment;
}

void ODETestObj::prePhysicsStep(F32 step)
{
   if (!mBody)
      return;
   Point3F axes[3];
   odeMatrixToAxes(axes[0], axes[1], axes[2], dBodyGetRotation(mBody));
   dMass mass;
   dBodyGetMass(mBody, &mass);
   const Point3F moment = uprightMoment(axes, toPoint(dBodyGetAngularVel(mBody)), F32(mass.mass), step);
   dBodyAddTorque(mBody, moment.x, moment.y, moment.z);
   // True unless the low nine bits are all zero, so one step in 512 goes on to the push, roughly
   // every 8.5 seconds at 60 steps a second.
   if ((U32(std::rand()) & PushChanceMask) != 0)
      return;
   const F32 u = globalRandom.nextFloat();
   const F32 v = globalRandom.nextFloat();
   // u and v map from 0..1 to -1..1, giving a direction in the body's own xy plane; exactly (0, 0)
   // falls back to its z axis. Multiplying by the mass makes the acceleration the same for every
   // size.
   const Point3F push = normalised({2 * u - 1, 2 * v - 1, 0}) * (PushStrength * F32(mass.mass));
   dBodyAddRelForce(mBody, push.x, push.y, push.z);
}

void ODETestObj::processTick()
{
   // A client copy without a reachable server object, or one whose body does not exist, keeps its
   // present pose.
   const ODETestObj* owner = isGhost() ? dynamic_cast<const ODETestObj*>(getServerObject()) : this;
   if (!owner || !owner->mBody)
      return;
   Matrix4F transform;
   OdeTransform::set(transform, dBodyGetPosition(owner->mBody), dBodyGetRotation(owner->mBody));
   dReal radius = 0, length = 0;
   // The size comes from the geom, so the scale takes on any adjustment odeSafeLength made.
   dGeomCapsuleGetParams(owner->mGeom, &radius, &length);
   // The body is where this comes from: it must not be put back and stopped.
   const bool physics = isPhysicsEnabled();
   setPhysicsEnabled(false);
   setTransform(transform);
   setScale({F32(radius), F32(radius), F32(length)});
   // Restores the earlier setting, which may have been off.
   setPhysicsEnabled(physics);
}

// ---- drawing ---------------------------------------------------------------------------------------

bool ODETestObj::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->sortType = SceneRenderImage::ImageOpaque;
   state->insertRenderImage(image);
   // The image is already queued with the state; the result is false on every path.
   return false;
}

void ODETestObj::renderObject(SceneState* state, SceneRenderImage*)
{
   if (!mCylinderInstance || !mSphereInstance)
      return;
   if (LightManager* lights = ShaderManager::getLightManager())
      lights->setupLightsForObject(this);
   {
      // The inner block ends the scope before the render state is reset below.
      ObjectRenderScope scope(state, this, getRenderTransform());
      const F32 radius = getRadius(), length = getLength();
      drawScaled(mCylinderInstance, 0, {radius, radius, length});
      // The spheres sit at the cylinder's ends: radius 0.5 and length 2 put them at z = 1 and -1.
      drawScaled(mSphereInstance, length * 0.5f, {radius, radius, radius});
      drawScaled(mSphereInstance, -length * 0.5f, {radius, radius, radius});
   }
   GSurface::resetRenderState();
}

// ---- the spawner -------------------------------------------------------------------------------------

OdeTestPlacement drawOdeTestPlacement(const Point3F& player)
{
   OdeTestPlacement placement;
   // Offsets run from -5 to +5 in steps of 0.1. Separate statements keep the order of the rand()
   // draws fixed.
   placement.position.x = player.x - 5 + F32(std::rand() % 101) * 0.1f;
   placement.position.y = player.y - 5 + F32(std::rand() % 101) * 0.1f;
   placement.position.z = SpawnHeight;
   // Radius runs from 0.25 to 1.0 and length from 0.5 to 1.5, in eleven steps each.
   const F32 radius = 0.25f + F32(std::rand() % 11) * 0.075f;
   const F32 length = 0.5f + F32(std::rand() % 11) * 0.1f;
   placement.scale = {radius, radius, length};
   return placement;
}

U32 spawnOdeTestObjects(const Point3F& player)
{
   // rand() % 6 gives 0 to 5, so 10 to 15 attempts are made.
   const S32 count = std::rand() % SpawnCountSpread + SpawnCountBase;
   U32 made = 0;
   for (S32 i = 0; i < count; i++)
   {
      ODETestObj* object = new ODETestObj;
      if (!object->registerObject())
      {
         // A failed object is skipped without a retry and draws no placement, so the returned
         // number can be below count.
         delete object;
         continue;
      }
      Sim::getRootGroup()->addObject(object);
      made++;
      const OdeTestPlacement placement = drawOdeTestPlacement(player);
      Matrix4F transform;
      transform.setPosition(placement.position);
      object->setTransform(transform);
      object->setScale(placement.scale);
   }
   return made;
}

ConsoleFunction(spawnOdeTestObjs, void, 0, 0, "() Drops 10 to 15 physics test capsules around the player.")
{
   // Without a server connection or a control object nothing is spawned.
   GameConnection* connection = dynamic_cast<GameConnection*>(NetConnection::getServerConnection());
   ShapeBase* player = connection ? connection->getControlObject() : nullptr;
   if (player)
      spawnOdeTestObjects(player->getPosition());
}
