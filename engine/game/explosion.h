// Explosions: ExplosionData, the script-written description of one kind of
// explosion, and Explosion, the short-lived client-side effect that game
// code drops into the world where something blows up or hits.
//
// Concepts:
// - An explosion combines the shape's "ambient" sequence played once (its
//   scale following up to four time/size keys), a one-off particle burst
//   and up to four emitters (game/engineParticleEmitter.h), debris thrown in
//   a cone about its normal (game/debris.h), up to five sub-explosions, a
//   point light whose radius and colour move from start to end values, and
//   a camera shake for a player close enough (game/cameraFX.h).
// - Creating one: construct, give it its block (setDataBlock or
//   onNewDataBlock), its transform, setInitialState (point, normal, fade
//   1), register; a creator deletes one that fails to register. Only a
//   process with a connection to a server holds explosions: on registration
//   one joins the client's container, scene graph and process list and the
//   connection's group, and deletes itself when its time is up.
// - Timeline: it waits out its delay (32 ms ticks), goes off (explode) and
//   lives until its lifetime; with a shape the clock restarts when it goes
//   off and the lifetime becomes one play of "ambient" at playSpeed.
// - Every random draw but the debris directions comes from the explosions'
//   own generator (explosionRandom, seeded with 0xDEADBEEF at start).
// - The block's packed form quantises (a table in explosionData.cpp): the
//   scale in hundredths, the ms fields in units of 32, at most four keys.
// - calcExplosionCoverage (script): 1 when an explosion at a point reaches
//   an object's centre (straight or over the obstacle, one unit up), else 0.
//
// Rules: main thread only. A chain of effects spawning effects ends after
// Effects::MaxGenerations.
#pragma once

#include "console/consoleTypes.h"
#include "game/effectSupport.h"
#include "game/engineParticleEmitter.h"
#include "game/gameBase.h"
#include "math/color.h"
#include "math/mMatrix.h"
#include "sceneGraph/lightManager.h"

class DebrisData;
class TSAnimThread;
class TSShape;
class TSShapeInstance;

class ExplosionData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr U32 EmitterCount = 4;
   static constexpr U32 SubExplosionCount = 5;
   static constexpr U32 KeyCount = 4;
   static constexpr U32 MaxDebris = 1000;
   static constexpr F32 MaxLightRadius = 20.0f;
   static constexpr U32 MaxNameLength = 255;

   ExplosionData();
   ~ExplosionData() override;

   /// The repairs with their warnings, then the received ids resolved.
   bool onAdd() override;
   /// Loads the shape (both sides) and finds "ambient"; false when it cannot be loaded.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   /// The repairs of onAdd's checks, each with its warning.
   void repairFields();
   /// The key count of the packed form: the first key whose time reaches 1, plus 1, at most 4.
   U32 packedKeyCount() const;

   static void initPersistFields();
   DECLARE_CONOBJECT(ExplosionData);

   StringTableEntry explosionShape = nullptr;
   bool faceViewer = false;
   ParticleEmitterData* particleEmitter = nullptr;
   S32 particleDensity = 10;
   F32 particleRadius = 1.0f;
   Point3F explosionScale{1, 1, 1};
   F32 playSpeed = 1.0f;
   ParticleEmitterData* emitterList[EmitterCount] = {};
   DebrisData* debrisList = nullptr;
   F32 debrisThetaMin = 0;
   F32 debrisThetaMax = 90;
   F32 debrisPhiMin = 0;
   F32 debrisPhiMax = 360;
   S32 debrisNum = 1;
   S32 debrisNumVariance = 0;
   F32 debrisVelocity = 2.0f;
   F32 debrisVelocityVariance = 0;
   ExplosionData* explosionList[SubExplosionCount] = {};
   S32 delayMS = 0;
   S32 delayVariance = 0;
   S32 lifetimeMS = 1000;
   S32 lifetimeVariance = 0;
   F32 offset = 0;
   F32 times[KeyCount] = {0, 1, 1, 1};
   Point3F sizes[KeyCount] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
   bool shakeCamera = false;
   Point3F camShakeFreq{10, 10, 10};
   Point3F camShakeAmp{1, 1, 1};
   F32 camShakeDuration = 1.5f;
   F32 camShakeRadius = 10;
   F32 camShakeFalloff = 10;
   F32 lightStartRadius = 0;
   F32 lightEndRadius = 0;
   ColorF lightStartColor{1, 1, 1, 1};
   ColorF lightEndColor{1, 1, 1, 1};

   /// One reference held while loaded.
   TSShape* shapeResource = nullptr;
   /// The shape's "ambient" sequence, -1 for none.
   S32 ambientSequence = -1;

   // The ids of the referenced blocks as received (0: none).
   U32 particleEmitterId = 0;
   U32 emitterIds[EmitterCount] = {};
   U32 debrisId = 0;
   U32 subExplosionIds[SubExplosionCount] = {};

private:
   void releaseShape();
   /// The received ids resolved into empty references, with their errors.
   void resolveReferences();

   Effects::ReceivedNames mReceivedNames;
};

DefineConsoleType(TypeExplosionDataPtr)

class Explosion : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 ExplosionObjectType = 0x80000;
   /// The most explosions alive at once: past it new ones are refused.
   static constexpr U32 MaxLive = 256;

   Explosion();
   ~Explosion() override;

   // ---- life ----
   /// Refuses anything but an ExplosionData; the block's script hook.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// Needs a connection to a server; delay, lifetime, displacement, camera
   /// shake, going off at once without a delay, the client scene and the light.
   bool onAdd() override;
   /// The emitters die out on their own.
   void onRemove() override;
   /// Moves to position (keeping the rotation), the normal it faces, its fade; fog 0.
   void setInitialState(const Point3F& position, const Point3F& normal, F32 fade);
   /// The effect starts: debris, sub-explosions, the shape, the burst and
   /// the emitters. False without a connection to a server.
   bool explode();
   /// Throws the block's debris in its cone about axis; whether any was thrown.
   bool launchDebris(const Point3F& axis);
   void spawnSubExplosions();

   // ---- time ----
   /// 32 ms on; deletes itself at its end, goes off once past its delay.
   void processTick(const Move* move) override;
   /// The emitters emit and the shape's sequence plays on.
   void advanceTime(F32 dt) override;
   /// The object scale from the time/size keys at the current time.
   void updateScale();
   /// currentMS / endingMS; 1 for a lifetime of 0.
   F32 getLifeFraction() const;

   // ---- drawing (explosionRender.cpp) ----
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// The light at the current time, registered with manager (not while
   /// lighting the scene); it leaves the manager with the explosion.
   void registerLights(LightManager* manager, bool lightingScene) override;

   ExplosionData* getExplosionData() const { return mExplosionData; }
   const Point3F& getInitialNormal() const { return mInitialNormal; }
   F32 getFade() const { return mFade; }
   F32 getFog() const { return mFog; }
   U32 getCurrentMS() const { return mCurrentMS; }
   U32 getEndingMS() const { return mEndingMS; }
   U32 getDelayMS() const { return mDelayMS; }
   bool isActive() const { return mActive; }
   F32 getRandomAngle() const { return mRandomAngle; }
   TSShapeInstance* getShapeInstance() const { return mShapeInstance; }
   const ManagedLight& getLight() const { return mLight; }
   ParticleEmitter* getEmitter(U32 slot) const { return slot < ExplosionData::EmitterCount ? mEmitters[slot] : nullptr; }
   /// How many effects before this one started it (0 for one a creator made).
   U32 getGeneration() const { return mGeneration; }
   void setGeneration(U32 generation) { mGeneration = generation; }

   /// The explosions' own generator.
   static MRandomLCG& random();
   /// Explosions registered and not yet removed.
   static U32 getLiveCount() { return smLiveCount; }

   DECLARE_CONOBJECT(Explosion);

private:
   /// The random displacement of offset, turned to the normal's side.
   void displace();
   void startCameraShake(GameConnection* connection);
   void startShape();
   void startBurst();
   void startEmitters();
   /// The model-view for drawing: facing and roll, position and the key scale.
   void setupModelView(SceneState* state);
   /// Takes the light out of the manager it was registered with.
   void removeLight();

   ExplosionData* mExplosionData = nullptr;
   TSShapeInstance* mShapeInstance = nullptr;
   TSAnimThread* mAnimThread = nullptr;
   SimObjectPtr<ParticleEmitter> mEmitters[ExplosionData::EmitterCount];
   U32 mCurrentMS = 0;
   U32 mEndingMS = 1000;
   F32 mRandomAngle = 0;
   ManagedLight mLight;
   /// The manager holding mLight; none before the first registerLights.
   LightManager* mLightManager = nullptr;
   Point3F mInitialNormal{0, 0, 1};
   F32 mFade = 1.0f;
   F32 mFog = 0;
   bool mActive = false;
   U32 mDelayMS = 0;
   U32 mGeneration = 0;
   bool mInLightSet = false;
   bool mCounted = false;

   static U32 smLiveCount;
};

/// What an effect that spawns explosions does: construct, block, transform,
/// initial state (normal, fade 1), register; none (deleted silently) when refused.
Explosion* spawnExplosion(ExplosionData* data, const Matrix4F& transform, const Point3F& position,
                          const Point3F& normal, U32 generation);
