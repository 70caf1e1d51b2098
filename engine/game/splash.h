// Splashes: SplashData, the look of a splash, and Splash, the short-lived
// effect at a point: rings of points thrown up and outwards from a small
// circle, drawn as textured, fading bands between consecutive rings, with
// up to three particle emitters (game/engineParticleEmitter.h) and an
// explosion (game/explosion.h) on the client.
//
// Concepts:
// - Scripts create a splash by class name on the server (projectile data
//   names one through TypeSplashDataPtr); it needs a connection to a
//   server. The server's object carries the block and the initial position
//   (where it was placed, unless setInitialState gave another) and deletes
//   itself once its last possible ring has ended; the client's copy owns
//   the emitters, the explosion and the rings, and draws them.
// - Rings: ejectionFreq a second while the splash lives (lifetimeMS +-
//   lifetimeVariance), each numSegments + 1 points on a circle of
//   startRadius, flying out at velocity under gravity; each lives
//   ringLifetime seconds, coloured by the four colour keys and faded by
//   its age. Dead, the splash releases no more rings and its rings speed
//   up along their velocity (acceleration).
// - Ring records and their point arrays are reused from a free list: a
//   steady splash allocates nothing.
// - The splashes' random draws come from their own generator
//   (Splash::random, seeded with 0xDEADBEEF at start).
//
// Rules: main thread only. numSegments is kept within 1 .. MaxSegments, a
// splash holds at most MaxRings rings, and an ejectionFreq of 0 or less
// releases none.
#pragma once

#include "console/consoleTypes.h"
#include "core/dynamicArray.h"
#include "dgl/textureManager.h"
#include "game/effectSupport.h"
#include "game/engineParticleEmitter.h"
#include "game/gameBase.h"
#include "math/color.h"

class ExplosionData;

class SplashData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr U32 EmitterCount = 3;
   static constexpr U32 KeyCount = 4;
   static constexpr U32 TextureCount = 2;
   static constexpr S32 MaxSegments = 1000;
   static constexpr U32 MaxNameLength = 255;

   SplashData();

   /// The parent's, then numSegments kept within 1 .. MaxSegments (with a warning).
   bool onAdd() override;
   /// A client resolves its emitters and loads its textures; both sides resolve the explosion.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   /// Points of a ring: numSegments + 1, numSegments kept within its range.
   U32 ringPointCount() const;

   static void initPersistFields();
   DECLARE_CONOBJECT(SplashData);

   Point3F scale{1, 1, 1};
   ParticleEmitterData* emitterList[EmitterCount] = {};
   S32 delayMS = 0;
   S32 delayVariance = 0;
   S32 lifetimeMS = 1000;
   S32 lifetimeVariance = 0;
   F32 width = 4;
   S32 numSegments = 10;
   F32 velocity = 5;
   F32 height = 0;
   F32 acceleration = 0;
   F32 times[KeyCount] = {0, 1, 1, 1};
   ColorF colors[KeyCount] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
   StringTableEntry textureName[TextureCount] = {};
   F32 texWrap = 1;
   F32 texFactor = 3;
   F32 ejectionFreq = 5;
   F32 ejectionAngle = 45;
   F32 ringLifetime = 1;
   F32 startRadius = 0.5f;
   ExplosionData* explosion = nullptr;

   U32 emitterIds[EmitterCount] = {};
   U32 explosionId = 0;
   TextureRef textures[TextureCount];

private:
   Effects::ReceivedNames mReceivedNames;
};

DefineConsoleType(TypeSplashDataPtr)

/// One point of a ring.
struct SplashRingPoint
{
   Point3F position;
   Point3F velocity;
};

/// One ring of a splash, in the splash's list oldest first.
struct SplashRing
{
   DynamicArray<SplashRingPoint> points;
   ColorF color{0, 0, 0, 1};
   /// Seconds.
   F32 life = 1;
   F32 elapsed = 0;
   /// The ring's vertical texture coordinate.
   F32 v = 0;
   SplashRing* next = nullptr;
   SplashRing* prev = nullptr;
};

class Splash : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 InitialStateMask = 0x1;
   /// The most rings one splash holds at once.
   static constexpr U32 MaxRings = 256;

   Splash();
   ~Splash() override;

   // ---- life ----
   /// Refuses anything but a SplashData; the block's script hook.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// Needs a connection to a server; the client's copy starts its emitters and explosion.
   bool onAdd() override;
   /// The emitters die out on their own; the rings go.
   void onRemove() override;
   /// The position (sent to the clients), the emitters' axis and the fade; fog 0.
   void setInitialState(const Point3F& position, const Point3F& normal, F32 fade);
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // ---- time ----
   /// 32 ms on; dead at its end time; the server's object deletes itself
   /// once its last ring would have ended.
   void processTick(const Move* move) override;
   /// Ring colours, emitters, ring flight, new rings.
   void advanceTime(F32 dt) override;

   // ---- drawing ----
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// The alpha a ring is drawn with at the fraction t of its life.
   static F32 ringAlpha(F32 t) { return t < 0.5f ? 2 * t : 1 - t; }

   SplashData* getSplashData() const { return mSplashData; }
   /// Oldest first.
   SplashRing* getRings() const { return mRingHead; }
   U32 getRingCount() const { return mRingCount; }
   bool isDead() const { return mDead; }
   U32 getElapsedTicks() const { return mElapsedTicks; }
   U32 getEndTime() const { return mEndTime; }
   F32 getAge() const { return mAge; }
   const Point3F& getInitialPosition() const { return mInitialPosition; }
   ParticleEmitter* getEmitter(U32 slot) const { return slot < SplashData::EmitterCount ? mEmitters[slot] : nullptr; }

   static MRandomLCG& random();

   DECLARE_CONOBJECT(Splash);

private:
   void startEmitters();
   void updateRingColors();
   void updateRings(F32 dt);
   /// Point flight of s seconds (acceleration once dead, gravity, motion).
   void updatePoints(SplashRing* ring, F32 s) const;
   void releaseRings(F32 dt);
   /// A ring at the splash's position, from the free list when it holds one.
   SplashRing* makeRing();
   void appendRing(SplashRing* ring);
   /// Unlinks the ring onto the free list.
   void freeRing(SplashRing* ring);
   void deleteRings();
   void drawSegment(const SplashRing* r1, const SplashRing* r2) const;

   SplashData* mSplashData = nullptr;
   SimObjectPtr<ParticleEmitter> mEmitters[SplashData::EmitterCount];
   SplashRing* mRingHead = nullptr;
   SplashRing* mRingTail = nullptr;
   SplashRing* mFreeRings = nullptr;
   U32 mRingCount = 0;
   U32 mElapsedTicks = 0;
   U32 mEndTime = 1000;
   F32 mRingClock = 0;
   bool mDead = false;
   F32 mAge = 0;
   Point3F mInitialPosition;
   Point3F mInitialNormal{0, 0, 1};
   bool mInitialStateSet = false;
   F32 mFade = 1;
   F32 mFog = 0;
};
