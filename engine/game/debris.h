// Debris: DebrisData, the script-written description of flying pieces, and
// Debris, one client-side piece thrown out by an explosion, a shape broken
// apart or a fireball atmosphere.
//
// Concepts:
// - A piece flies under gravity (or at its terminal velocity), spins, and
//   stops where a physics ray cast (collide mask 0x7CFF) says it hit
//   something. Each hit counts; at the last one it can explode (the block's
//   explosion), lie flat (snap) or freeze (static). Its trail is up to two
//   emitters of the game's particles (game/particleEmitter.h); it can fade
//   over its last second and deletes itself at the first tick after its
//   lifetime has run out.
// - What it draws, in order of preference: the block's shape, a part of
//   the broken shape it came from (a TSShapePart: the piece keeps the
//   shape's instance alive through its use count), a camera-facing
//   billboard of the block's texture.
// - Creating one: construct (with the part, for a broken shape), give it
//   its block, transform, launch (position, velocity), register; a creator
//   warns "Could not register debris for class: %s" and deletes one that is
//   refused. Only a process with a connection to a server holds debris: it
//   joins the client's container, scene graph, process list and the
//   connection's group.
// - Random draws come from the global generator (globalRandom).
//
// Rules: main thread only.
#pragma once

#include "console/consoleTypes.h"
#include "dgl/textureManager.h"
#include "game/effectSupport.h"
#include "game/gameBase.h"
#include "game/particleEmitter.h"
#include "math/mMatrix.h"

class ExplosionData;
class TSShape;
class TSShapeInstance;
class TSShapePart;

class DebrisData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr U32 EmitterCount = 2;
   static constexpr U32 DebrisObjectType = 0x400000;
   static constexpr U32 MaxNameLength = 255;

   DebrisData();
   ~DebrisData() override;

   /// The received ids resolved, the texture loaded, the repairs with their warnings.
   bool onAdd() override;
   /// On a client, the shape loaded (false when it cannot be).
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   /// The repairs of onAdd, each with its warning.
   void repairFields();

   static void initPersistFields();
   DECLARE_CONOBJECT(DebrisData);

   StringTableEntry texture = nullptr;
   StringTableEntry shapeFile = nullptr;
   bool render2D = false;
   NewParticleEmitterDataBlock* emitterList[EmitterCount] = {};
   ExplosionData* explosion = nullptr;
   F32 elasticity = 0.3f;
   F32 friction = 0.2f;
   S32 numBounces = 0;
   S32 bounceVariance = 0;
   F32 minSpinSpeed = 0;
   F32 maxSpinSpeed = 0;
   F32 gravModifier = 1.0f;
   F32 terminalVelocity = 0;
   F32 velocity = 0;
   F32 velocityVariance = 0;
   F32 lifetime = 3.0f;
   F32 lifetimeVariance = 0;
   bool useRadiusMass = false;
   F32 baseRadius = 1.0f;
   bool explodeOnMaxBounce = false;
   bool staticOnMaxBounce = false;
   bool snapOnMaxBounce = false;
   bool fade = true;
   bool ignoreWater = true;

   /// One reference held while loaded (client side only).
   TSShape* shape = nullptr;
   TextureRef textureHandle;
   U32 emitterIds[EmitterCount] = {};
   U32 explosionId = 0;

private:
   void resolveReferences();
   Effects::ReceivedNames mReceivedNames;
};

DefineConsoleType(TypeDebrisDataPtr)

class Debris : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 DebrisObjectType = DebrisData::DebrisObjectType;
   /// The physics category debris adds to its mask.
   static constexpr U32 DebrisCategoryBit = 0x800;
   /// What a piece's ray cast hits.
   static constexpr U32 HitMask = 0x7CFF;
   /// The billboard's size.
   static constexpr F32 BillboardSize = 0.1f;
   /// The most pieces alive at once: past it new ones are refused (blocks
   /// from a server could otherwise ask for millions).
   static constexpr U32 MaxLive = 2048;

   Debris();
   /// A piece of a broken shape: the piece owns the part and keeps the
   /// part's instance alive (its use count) while registered.
   explicit Debris(TSShapePart* part);
   ~Debris() override;

   // ---- life ----
   /// Refuses anything but a DebrisData; the block's script hook.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// Needs a connection to a server; lifetime, trails, bounces, spin, box,
   /// launch speed, then the client scene.
   bool onAdd() override;
   /// The trails die out on their own; the part's instance loses its use.
   void onRemove() override;
   /// Moves to position and sets the velocity (before or after registration).
   void launch(const Point3F& position, const Point3F& velocity);
   void setVelocity(const Point3F& velocity) override { mVelocity = velocity; }
   Point3F getVelocity() const override { return mVelocity; }

   // ---- time ----
   /// The transform follows the render transform; deletes itself once its life is over.
   void processTick(const Move* move) override;
   /// Spin, flight, hits, the trail.
   void advanceTime(F32 dt) override;
   /// The block's explosion at the render position (normal up, fade 1).
   void explode();

   // ---- drawing (debrisRender.cpp) ----
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// 1, or with the block's fade the smaller of the life left and 1.
   F32 getAlpha() const;

   DebrisData* getDebrisData() const { return mDebrisData; }
   S32 getBouncesLeft() const { return mBouncesLeft; }
   F32 getLifetime() const { return mLifetime; }
   F32 getElapsedTime() const { return mElapsedTime; }
   const Point3F& getSpinSpeed() const { return mSpinSpeed; }
   F32 getRadius() const { return mRadius; }
   bool isStatic() const { return mStatic; }
   const Point3F& getLastPosition() const { return mLastPosition; }
   NewParticleEmitter* getEmitter(U32 slot) const;
   TSShapeInstance* getShapeInstance() const { return mShapeInstance; }
   TSShapePart* getPart() const { return mPart; }
   U32 getGeneration() const { return mGeneration; }
   void setGeneration(U32 generation) { mGeneration = generation; }
   /// Pieces registered and not yet removed.
   static U32 getLiveCount() { return smLiveCount; }

   static void initPersistFields();
   DECLARE_CONOBJECT(Debris);

private:
   void startTrails();
   /// The spin of dt on the render transform.
   void spin(F32 dt);
   /// The flight of dt from the render position; where it ends.
   Point3F fly(F32 dt);
   /// A hit on the way from the render position to target; the render
   /// transform ends at the hit or at target.
   void moveTo(const Point3F& target);
   /// The last hit: explode, snap and freeze as the block says.
   void lastBounce();
   void emitTrails(F32 dt);

   DebrisData* mDebrisData = nullptr;
   S32 mBouncesLeft = 0;
   Point3F mLastPosition;
   Point3F mVelocity{0, 0, 4};
   F32 mLifetime = 0;
   F32 mElapsedTime = 0;
   TSShapeInstance* mShapeInstance = nullptr;
   TSShapePart* mPart = nullptr;
   bool mUsesPartInstance = false;
   Matrix4F mInitialTransform;
   Point3F mSpinSpeed;
   F32 mRadius = 0.2f;
   bool mStatic = false;
   SimObjectPtr<NewParticleEmitter> mEmitters[DebrisData::EmitterCount];
   U32 mGeneration = 0;
   bool mCounted = false;

   static U32 smLiveCount;
};
