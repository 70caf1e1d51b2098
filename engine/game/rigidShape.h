// RigidShape: a shape that moves as one rigid body (a crate that falls,
// tumbles, bounces off other shapes and comes to rest); RigidShapeData: its
// data block.
//
// Concepts:
// - The body is a RigidBody (game/rigidBody.h) the shape simulates itself,
//   not through the physics library: every 32 ms tick it gathers the
//   convexes of the shapes near it once, then runs `integration` sub-steps:
//   gravity (20 units/s^2) and drag forces, the contacts of its hull with
//   the gathered convexes within collisionTol, impulses for contacts that
//   approach faster than contactTol (at most MaxImpulsePasses passes) and
//   damped springs for the slow ones, then the integration step.
// - Rest: more than RestSubSteps low-energy colliding sub-steps since the
//   last sub-step without contacts put the body to rest (momenta zeroed);
//   reset does it at once; an impulse, a new transform or the next
//   sub-step's forces wake it.
// - Frozen (freezeSim): forces are still computed and the server still
//   touches triggers and reports collisions, but the body neither collides
//   nor integrates.
// - The server touches the triggers (Trigger::enterObject), items and
//   corpses its box meets, reports queued collisions ("onCollision") and
//   fast impacts without an object ("onImpact").
// - Networking (rigidShapeNet.cpp): the ghost update carries the body
//   (position block 0x100000, frozen block 0x400000); the client that
//   controls the shape gets the body in the control packet instead. A ghost
//   predicts from the last move for PredictionTicks ticks after each
//   position update, blends a correction in over at most 3 ticks (warping)
//   and interpolates its render transform between ticks.
// - The third-person camera: pulled back from the eye, stopped by what
//   lies behind, lagging behind the velocity, optionally kept level
//   (cameraRoll false).
//
// Rules: main thread only. A steady tick allocates nothing (the collision
// lists and convex rings keep their storage). Body values read from a peer
// are finite or the update is refused.
#pragma once

#include "collision/collision.h"
#include "game/moveManager.h"
#include "game/rigidBody.h"
#include "game/shapeBase.h"

class NewParticleEmitter;
class NewParticleEmitterDataBlock;

class RigidShapeData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   static constexpr U32 SplashEmitters = 2;
   static constexpr U32 UnusedFirstReferences = 2;
   static constexpr U32 UnusedFurtherReferences = 5;
   static constexpr F32 MinDragForce = 0.01f;
   /// Sub-steps a tick may take (integration is clamped to 0..MaxIntegration).
   static constexpr S32 MaxIntegration = 32;

   RigidShapeData();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// The shape base's preload, then the emitter references resolved and
   /// dragForce, vertFactor, integration and massCenter corrected.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(RigidShapeData);

   F32 bodyRestitution = 1.0f;
   F32 bodyFriction = 0.0f;
   F32 exitSplashSoundVelocity = 2.0f;
   F32 softSplashSoundVelocity = 1.0f;
   F32 mediumSplashSoundVelocity = 2.0f;
   F32 hardSplashSoundVelocity = 3.0f;
   F32 minImpactSpeed = 25.0f;
   F32 softImpactSpeed = 25.0f;
   F32 hardImpactSpeed = 50.0f;
   F32 minRollSpeed = 0.0f;
   bool cameraRoll = true;
   F32 cameraLag = 0.0f;
   F32 cameraDecay = 0.0f;
   F32 cameraOffset = 0.0f;
   F32 minDrag = 0.0f;
   F32 maxDrag = 0.0f;
   S32 integration = 1;
   F32 collisionTol = 0.1f;
   F32 contactTol = 0.1f;
   Point3F massCenter;
   Point3F massBox;
   NewParticleEmitterDataBlock* dustEmitter = nullptr;
   F32 triggerDustHeight = 3.0f;
   F32 dustHeight = 1.0f;
   NewParticleEmitterDataBlock* splashEmitter[SplashEmitters] = {};
   F32 splashFreqMod = 300.0f;
   F32 splashVelEpsilon = 0.5f;
   F32 dragForce = 0.0f;
   F32 vertFactor = 0.25f;
   F32 normalForce = 30.0f;
   F32 restorativeForce = 10.0f;
   F32 rollForce = 2.5f;
   F32 pitchForce = 2.5f;
   NewParticleEmitterDataBlock* dustTrailEmitter = nullptr;
   Point3F dustTrailOffset;
   F32 triggerTrailHeight = 2.5f;
   F32 dustTrailFreqMod = 15.0f;

   // Received block ids until preload resolves them (0: none).
   U32 mDustEmitterId = 0;
   U32 mSplashEmitterIds[SplashEmitters] = {};
   U32 mDustTrailEmitterId = 0;
   /// The references no field fills, only carried on the wire (always none here).
   U32 mUnusedFirstIds[UnusedFirstReferences] = {};

private:
   template <class IO> void transfer(IO& io);
};

/// The client's prediction and interpolation state of a rigid shape.
struct RigidShapeDelta
{
   Move move;
   /// The last interpolateTick delta: 1 at the start of a tick, 0 at its end.
   F32 dt = 1.0f;
   /// The body origin at the end of the current tick.
   Point3F pos;
   /// The tick's start position less pos.
   Point3F posVec;
   /// [0] the orientation at the tick's start, [1] at its end.
   QuaternionF rot[2];
   S32 warpTicks = 0;
   S32 warpCount = 0;
   Point3F warpOffset;
   QuaternionF warpRot[2];
};

class RigidShape : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   static constexpr U32 VehicleObjectType = 0x10000;
   /// What a rigid shape collides with: terrain, interiors, static shapes,
   /// players, vehicles, vehicle blockers and static TS objects.
   static constexpr U32 CollisionMask = 0x103600C;
   /// What it touches on the server: triggers, items and corpses.
   static constexpr U32 TouchMask = 0x108020;
   static constexpr U32 TriggerObjectType = 0x20;
   static constexpr U32 CorpseObjectType = 0x100000;
   static constexpr U32 PositionMask = ShapeBase::NextFreeMask;   // 0x100000
   static constexpr U32 EnergyMask = ShapeBase::NextFreeMask << 1; // 0x200000
   static constexpr U32 FreezeMask = ShapeBase::NextFreeMask << 2; // 0x400000
   static constexpr F32 Gravity = -20.0f;
   static constexpr S32 RestSubSteps = 10;
   /// The impulse passes of one sub-step stop here even if the last applied one.
   static constexpr U32 MaxImpulsePasses = 8;
   static constexpr S32 PredictionTicks = 30;
   static constexpr S32 MaxWarpTicks = 3;

   RigidShape();
   ~RigidShape() override;

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// The body takes the matrix and wakes; the contact list empties.
   void setTransform(const Matrix4F& matrix) override;
   Point3F getVelocity() const override { return mRigid.linearVelocity; }
   void processTick(const Move* move) override;
   void interpolateTick(F32 delta) override;
   void advanceTime(F32 dt) override;
   void writePacketData(GameConnection* connection, BitStream* stream) override;
   void readPacketData(GameConnection* connection, BitStream* stream) override;
   void setEnergyLevel(F32 energy) override;
   void getCameraParameters(F32* min, F32* max, Point3F* offset, Matrix4F* rotation) override;
   /// Without cameraRoll the camera stays level as the shape rolls.
   void orientCamera(const Matrix4F& eye, const Matrix4F& rotation, Matrix4F* matrix) override;
   /// The lag offset advanceTime keeps from cameraLag and cameraDecay.
   Point3F getCameraLag() const override { return mCameraOffset; }
   /// The body's impulse at the point's offset from the world centre of mass.
   void applyImpulse(const Point3F& position, const Point3F& impulse) override;

   /// The body at rest at once, forces zeroed; no ghost update of its own.
   void reset();
   /// Server: frozen and its block marked.
   void freezeSim(bool frozen);
   bool isFrozen() const { return mFrozen; }

   RigidBody& getRigid() { return mRigid; }
   const RigidBody& getRigid() const { return mRigid; }
   RigidShapeData* getRigidShapeData() const { return mDataBlock; }
   const RigidShapeDelta& getDelta() const { return mDelta; }
   S32 getPredictionTicks() const { return mPredictionTicks; }
   const Point3F& getCameraLagOffset() const { return mCameraOffset; }
   S32 getRestTicks() const { return mRestTicks; }
   const CollisionHitList& getCollisionList() const { return mCollisionList; }
   /// Sub-steps the last simulated tick ran (tests).
   U32 getLastSubSteps() const { return mLastSubSteps; }

   DECLARE_CONOBJECT(RigidShape);

protected:
   // ---- simulation (rigidShape.cpp) ----
   /// Grows the hull's box by the reach of one tick and fills the working list.
   void gatherConvexes();
   void updatePos(F32 dt);
   void updateForces();
   bool updateCollision(F32 dt);
   bool resolveCollision();
   void resolveContacts(F32 dt);
   void touchObjects();
   static void touchCallback(SceneObject* object, void* key);
   /// The emitter of a block made, registered (or the warning) on a client.
   NewParticleEmitter* makeEmitter(NewParticleEmitterDataBlock* data, const char* warning);

   // ---- networking (rigidShapeNet.cpp) ----
   /// The ghost plays one tick of a correction.
   void warpTick();
   /// A correction arrived: the warp over at most 3 ticks (s0: the speed before it).
   void setUpWarp(F32 speedBefore);
   /// The body is readable: its floats finite, its orientation a unit quaternion (none: identity).
   static bool acceptBody(RigidBody& body);
   /// Object transform := (rotation, position) without re-seeding the body.
   void placeObject(const QuaternionF& rotation, const Point3F& position);

   RigidShapeData* mDataBlock = nullptr;
   NewParticleEmitter* mDustTrailEmitter = nullptr;
   RigidShapeDelta mDelta;
   S32 mPredictionTicks = 0;
   Point3F mCameraOffset;
   bool mFrozen = false;
   CollisionHitList mCollisionList;
   /// Never filled; its emptiness travels in the control packet.
   CollisionHitList mContacts;
   RigidBody mRigid;
   ShapeBaseConvex mConvex;
   /// The body's matrix the convex is told to use while colliding.
   Matrix4F mConvexTransform;
   S32 mRestTicks = 0;
   NewParticleEmitter* mDustEmitter = nullptr;
   NewParticleEmitter* mSplashEmitters[RigidShapeData::SplashEmitters] = {};
   U32 mLastSubSteps = 0;
};
