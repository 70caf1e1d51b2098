// ODETestObj: a developer's object for trying the physics bridge: a capsule
// body that falls, collides and tumbles in the physics world while it tries
// to stay upright, and now and then gets a random push. spawnOdeTestObjs
// drops 10 to 15 of them, of random sizes, at height 25 around the player.
//
// Concepts:
// - The capsule: its radius is the object's scale x, its length (between
//   the centres of its end spheres) its scale z; setting a scale always
//   makes y equal to x. It is drawn as the cylinder shape scaled (radius,
//   radius, length) and the sphere shape at both ends.
// - The server object owns the body and its capsule geom; after every fixed
//   physics step (prePhysicsStep, 1/60 s) the body gets the moment that
//   turns each of its axes back onto the world's within a step, and with a
//   chance of 1 in 512 a sideways push. Every 32 ms tick both copies (the
//   client's through its server object on the local connection) take the
//   body's place and size.
// - Nothing of its own is sent to clients: the copies read the body.
//
// Rules: main thread only; client copies never own a body.
#pragma once

#include "core/iTickable.h"
#include "core/resourceRef.h"
#include "sim/sceneObject.h"
#include "ts/tsShape.h"

struct dxBody;
typedef struct dxBody* dBodyID;
class TSShapeInstance;

class ODETestObj : public SceneObject, public ITickable
{
   typedef SceneObject Parent;

public:
   static constexpr const char* CylinderShapeName = "quorl/data/shapes/misc/cylinder.dts";
   static constexpr const char* SphereShapeName = "quorl/data/shapes/misc/sphere.dts";
   static constexpr U32 PhysicsCategory = 0x400;
   static constexpr U32 PhysicsCollide = 0x7CFF;
   /// A push comes when rand()'s low bits under this mask are all zero.
   static constexpr U32 PushChanceMask = 0x1FF;
   static constexpr F32 PushStrength = 1000.0f;

   ODETestObj();
   ~ODETestObj() override;

   bool onAdd() override;
   void onRemove() override;
   /// "position" and "rotation" apply the transform again, "scale" the scale.
   void onStaticModified(const char* slotName) override;
   /// Applies (x, x, z).
   void setScale(const Point3F& scale) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   void createPhysicsGeom() override;
   void destroyPhysicsGeom() override;
   /// The body at the object's transform, at rest.
   void updatePhysicsGeomTransform() override;
   /// Mass and capsule for the current radius and length, at rest.
   void updatePhysicsGeomSize() override;
   dGeomID getPhysicsGeom() override { return mGeom; }
   /// The per-step hook: the upright moments and the chance of a push.
   void prePhysicsStep(F32 step) override;

   void interpolateTick(F32) override {}
   /// Takes the body's place and size (a client copy its server object's).
   void processTick() override;
   void advanceTime(F32) override {}

   F32 getRadius() const { return mObjScale.x; }
   F32 getLength() const { return mObjScale.z; }
   dBodyID getBody() const { return mBody; }

   /// The moment that turns the axes of a body with this rotation (its three
   /// columns) and angular velocity upright within step, for its mass.
   static Point3F uprightMoment(const Point3F axes[3], const Point3F& angularVelocity, F32 mass, F32 step);

   DECLARE_CONOBJECT(ODETestObj);

private:
   /// The capsule's mass for the current radius and length.
   void setCapsuleMass();
   void stopBody();

   ResourceRef<TSShape> mCylinderShape;
   ResourceRef<TSShape> mSphereShape;
   TSShapeInstance* mCylinderInstance = nullptr;
   TSShapeInstance* mSphereInstance = nullptr;
   dBodyID mBody = nullptr;
   dGeomID mGeom = nullptr;
};

/// The spawner's placement of object index (rand() drawn in the order x, y,
/// radius, length): position around the player at height 25, and scale.
struct OdeTestPlacement
{
   Point3F position;
   Point3F scale;
};
/// Draws one placement from rand() around player.
OdeTestPlacement drawOdeTestPlacement(const Point3F& player);
/// Spawns 10 to 15 objects around the position (what spawnOdeTestObjs does
/// with the control object's); the number made.
U32 spawnOdeTestObjects(const Point3F& player);
