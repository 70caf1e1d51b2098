// Projectiles: Projectile, a short-lived object that flies a straight or
// ballistic line, and ProjectileData, its data block (with its field type
// TypeProjectileDataPtr); ObjectDeleteEvent, the event that deletes an
// exploded projectile half a second later.
//
// Concepts:
// - Both sides tick a projectile every 32 ms: the step it is about to make
//   is one container ray cast (the firer's collision off). A hit after the
//   arming delay ("armed") reports "onCollision" and explodes; before it a
//   ballistic projectile bounces and a straight one passes through.
// - Exploding, once per projectile: the server calls "onExplode", sends the
//   explosion in the ghost update and deletes the projectile 500 ms later
//   (ObjectDeleteEvent, cancelled if the lifetime deletes it first); the
//   client makes the data block's Explosion and, on terrain or interiors,
//   a decal.
// - The firer (sourceObject) cannot be hit for the first SourceSafeTicks
//   ticks. Times in the data block are ticks; scripts write milliseconds,
//   which the scaled validator divides by 32 and keeps within 0..4095.
// - The client draws the shape (an "activate" sequence, then "maintain"),
//   fading after fadeDelay, interpolated between ticks along the velocity,
//   leaves a particle trail and, with hasLight, a point light (LightSet).
//
// Rules: main thread only. Values a peer sends are checked: non-finite
// positions, velocities and explosion values refuse the update; a source
// ghost index at or past 4096 counts as none; projectileShapeName must be a
// relative path in the game's data.
#pragma once

#include "game/gameBase.h"
#include "math/color.h"
#include "sceneGraph/lightManager.h"
#include "sim/simEvents.h"
#include "sim/simObject.h"

class DecalData;
class ExplosionData;
class NewParticleEmitter;
class NewParticleEmitterDataBlock;
class ShapeBase;
class SplashData;
class TSAnimThread;
class TSShape;
class TSShapeInstance;

class ProjectileData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr U32 NumDecals = 6;
   static constexpr S32 MaxTicks = 4095;
   static constexpr U32 TickBits = 12;
   static constexpr F32 MaxLightRadius = 20.0f;

   ProjectileData();
   ~ProjectileData() override;

   /// Resolves the received references, clamps the light colours.
   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// Loads the shape (its "activate" and "maintain" sequences) and the decals.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(ProjectileData);

   NewParticleEmitterDataBlock* particleEmitter = nullptr;
   NewParticleEmitterDataBlock* particleWaterEmitter = nullptr;
   StringTableEntry projectileShapeName;
   Point3F scale{1, 1, 1};
   ExplosionData* explosion = nullptr;
   ExplosionData* waterExplosion = nullptr;
   SplashData* splash = nullptr;
   DecalData* decals[NumDecals] = {};
   bool hasLight = false;
   F32 lightRadius = 1.0f;
   ColorF lightColor{1, 1, 1, 1};
   bool hasWaterLight = false;
   ColorF waterLightColor{1, 1, 1, 1};
   bool isBallistic = false;
   F32 velInheritFactor = 1.0f;
   F32 muzzleVelocity = 50.0f;
   S32 lifetime = 625;
   S32 armingDelay = 0;
   S32 fadeDelay = 625;
   F32 bounceElasticity = 0.999f;
   F32 bounceFriction = 0.3f;
   F32 gravityMod = 1.0f;

   // ---- not fields ----
   /// Sent, never set.
   bool faceViewer = false;
   TSShape* shape = nullptr; ///< one reference held
   S32 activateSeq = -1;
   S32 maintainSeq = -1;
   /// The decals resolved on the client, moved to the front.
   U32 decalCount = 0;
   // Received block ids until they are resolved (0: none).
   U32 mParticleEmitterId = 0;
   U32 mParticleWaterEmitterId = 0;
   U32 mExplosionId = 0;
   U32 mWaterExplosionId = 0;
   U32 mSplashId = 0;
   U32 mDecalIds[NumDecals] = {};
   /// The reference no field fills (always none; only its flag travels).
   U32 mUnusedId = 0;
};

/// A ProjectileData pointer field.
DefineConsoleType(TypeProjectileDataPtr)

class Projectile : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 ProjectileObjectType = 0x40000;
   /// Static, terrain, interiors, players, vehicles and damageable items.
   static constexpr U32 CollisionMask = 0x801400d;
   /// Hits on these do not resend the flight (the client finds them itself).
   static constexpr U32 WorldObjectTypes = 0x1 | 0x4 | 0x8;
   static constexpr U32 DecalObjectTypes = 0x4 | 0x8;
   static constexpr F32 TickSeconds = 0.032f;
   /// 9.81 units/s^2 over one tick.
   static constexpr F32 GravityPerTick = 0.31392002f;
   /// Ticks after which the firer can be hit.
   static constexpr S32 SourceSafeTicks = 7;
   static constexpr U32 DeleteDelayMs = 500;
   static constexpr U32 ExplosionMask = 0x100;
   static constexpr U32 BounceMask = 0x80;
   static constexpr U32 InitialUpdateMask = 0x1;
   /// Speeds at or below this are not sent in the first update.
   static constexpr F32 MinSentSpeed = 0.02f;
   static constexpr U32 SpeedBits = 13;
   static constexpr S32 MaxSentSpeed = 8191;
   static constexpr U32 GhostIndexBits = 13;
   static constexpr U32 MaxGhostIndex = 4095;
   static constexpr U32 SlotBits = 2;

   Projectile();
   ~Projectile() override;

   bool onAdd() override;
   void onRemove() override;
   F32 getUpdatePriority(CameraScopeQuery* query, U32 updateMask, S32 updateSkips) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   Point3F getVelocity() const override { return mCurrVelocity; }
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void interpolateTick(F32 delta) override;
   void advanceTime(F32 dt) override;
   /// Its point light at the render position, while it has one and flies.
   void addDynamicLights(LightInfoList* list, bool lightingScene) override;

   /// Server: "onCollision" on the data block (nothing without an object).
   virtual void onCollision(const Point3F& point, const Point3F& normal, SceneObject* object);
   /// Once: see the header.
   virtual void explode(const Point3F& point, const Point3F& normal, U32 collideType);
   /// Never meant to run: says so and answers nothing.
   virtual bool calculateImpact(F32 simTime, Point3F& pointOfImpact, F32& impactTime);

   ProjectileData* getProjectileData() const { return mDataBlock; }
   S32 getTickCount() const { return mCurrTick; }
   bool hasExploded() const { return mHidden; }
   F32 getFadeValue() const { return mFadeValue; }
   const Point3F& getCurrentPosition() const { return mCurrPosition; }
   const Point3F& getExplosionPosition() const { return mExplosionPosition; }
   ShapeBase* getSourceObject() const;
   S32 getSourceObjectId() const { return mSourceObjectId; }
   TSShapeInstance* getShapeInstance() const { return mProjectileShape; }
   NewParticleEmitter* getTrailEmitter() const { return mParticleEmitter; }
   /// The sequence number of the pending ObjectDeleteEvent (0: none).
   U32 getDeleteEvent() const { return mDeleteEvent; }
   /// How many client explosions this projectile made (tests).
   U32 getExplosionCount() const { return mExplosionCount; }

   static void initPersistFields();
   DECLARE_CONOBJECT(Projectile);

   // ---- fields ----
   Point3F mCurrPosition;
   Point3F mCurrVelocity{0, 0, 1};
   S32 mSourceObjectId = -1;
   S32 mSourceObjectSlot = -1;

protected:
   /// The source tracked, or dropped (none).
   void setSource(ShapeBase* source);
   /// The client's explosion and decal.
   void explodeOnClient(const Point3F& point, const Point3F& normal, U32 collideType);
   /// The step's ray from position to *next; bounces or explodes.
   void flyStep(Point3F* next);
   /// The shape at its detail for the camera distance, faded and fogged.
   void renderShape(SceneState* state);

   ProjectileData* mDataBlock = nullptr;
   S32 mCurrTick = 0;
   /// The source (always a ShapeBase), cleared by itself when it is deleted.
   SimObjectPtr<GameBase> mSourceObject;
   /// Exploded: it neither moves, collides, emits, interpolates, animates, lights nor draws.
   bool mHidden = false;
   F32 mFadeValue = 1.0f;
   Point3F mExplosionPosition;
   Point3F mExplosionNormal;
   U32 mCollideHitType = 0;
   Point3F mDeltaBase;
   Point3F mBackDelta;
   NewParticleEmitter* mParticleEmitter = nullptr;
   NewParticleEmitter* mParticleWaterEmitter = nullptr;
   TSShapeInstance* mProjectileShape = nullptr;
   TSAnimThread* mActivateThread = nullptr;
   TSAnimThread* mMaintainThread = nullptr;
   LightInfo mLight;
   U32 mDeleteEvent = 0;
   U32 mExplosionCount = 0;
};

/// Deletes its object when it runs.
class ObjectDeleteEvent : public SimEvent
{
public:
   void process(SimObject* object) override;
};
