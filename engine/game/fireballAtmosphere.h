// Fireball atmospheres: FireballAtmosphereData, which names the debris of
// each fireball, and FireballAtmosphere, the invisible ghosted object that
// makes burning debris (game/debris.h) rain from the sky near the viewer.
//
// Concepts:
// - The client's copy, advanced every frame, launches one fireball each
//   60 / dropsPerMinute seconds (at most one a frame): a Debris of the
//   block's fireball, started at dropHeight so that its straight flight
//   (dropDir scattered by minDropAngle .. maxDropAngle, at startVelocity)
//   would reach height 0 at a random point 0.1 to 1 dropRadius from the
//   camera. The debris then lives on its own.
// - Adding one sets its fireball block's terminalVelocity to startVelocity
//   (every user of that block sees it) and normalises dropDir.
// - The update carries the seven fields once, in the first update.
//
// Rules: main thread only. A flight direction that does not go down, or
// no connection to a server to aim from, drops nothing.
#pragma once

#include "console/consoleTypes.h"
#include "game/gameBase.h"

class DebrisData;

class FireballAtmosphereData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   /// The received fireball id resolved (an error when it names no DebrisData).
   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(FireballAtmosphereData);

   DebrisData* fireball = nullptr;
   U32 fireballId = 0;
};

DefineConsoleType(TypeFireballAtmosphereDataPtr)

class FireballAtmosphere : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 FieldsMask = 0x1;

   FireballAtmosphere();

   /// Refuses anything but a FireballAtmosphereData; the block's script hook.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// The fireball block takes startVelocity as its terminal velocity; dropDir normalised.
   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// The drop rate: at most one fireball a frame.
   void advanceTime(F32 dt) override;
   /// Remembers the state key only: nothing is drawn.
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override {}

   /// One fireball toward a random point near the camera; false when none was launched.
   bool dropFireball();
   /// The launch of a fireball flying along velocity toward the ground point
   /// aim: its start at dropHeight; false when velocity does not go down.
   bool startPoint(const Point3F& aim, const Point3F& velocity, Point3F* start) const;

   FireballAtmosphereData* getFireballData() const { return mFireballData; }
   F32 getDropTimer() const { return mDropTimer; }

   static void initPersistFields();
   DECLARE_CONOBJECT(FireballAtmosphere);

   F32 dropRadius = 600;
   F32 dropsPerMinute = 3;
   F32 minDropAngle = 0;
   F32 maxDropAngle = 30;
   F32 startVelocity = 20;
   F32 dropHeight = 500;
   Point3F dropDir{0.5f, 0.5f, -0.5f};

private:
   FireballAtmosphereData* mFireballData = nullptr;
   F32 mDropTimer = 0;
};
