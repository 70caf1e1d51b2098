// Lightning: a storm over a box of the mission (its position and scale).
// The server strikes at random points strikesPerMinute times a minute, or
// when a script asks; a strike may hit a damageable object under the storm,
// whose data block's script then hears "applyDamage". Every client hears of
// each strike through a LightningStrikeEvent and draws three bolts
// (game/lightningBolt.h) from the top of the box down to the strike point,
// fading from color to fadeColor.
//
// Concepts:
// - LightningData: the bolts' textures (the first is used).
// - Lightning: the ghosted storm; its look travels in its first update.
//   The server's strike timer adds 32 ms a tick and strikes whenever it
//   passes 60000 / strikesPerMinute ms (none for 0 or fewer).
// - A strike's point is two fractions of the box; the client finds its
//   height by a ray down onto the ground (0 when nothing is there), or takes
//   the struck object's centre.
// - A strike (LightningStrike) lives 1.6 s on the client.
//
// Rules: main thread only. Strikes and the event reader run on the server
// and the client respectively; random numbers come from globalRandom.
#pragma once

#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "game/lightningBolt.h"
#include "net/netEvent.h"

class LightningData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr U32 TextureCount = 8;

   LightningData();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// A client loads the textures; a received name outside the game's data refuses the block.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(LightningData);

   StringTableEntry strikeTextures[TextureCount];
   TextureRef textures[TextureCount];

private:
   bool mRefusedName = false;
};

/// One strike on a client: its point and three bolts.
struct LightningStrike
{
   static constexpr U32 BoltCount = 3;
   static constexpr F32 DeathAge = 1.6f;

   Point3F point;
   F32 age = 0;
   LightningBolt bolts[BoltCount];
};

class LightningStrikeEvent;

class Lightning : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 InitialMask = 0x1;
   /// What a strike may hit: players, vehicles, damageable items.
   static constexpr U32 TargetTypes = 0x4000 | 0x10000 | 0x8000000;
   /// What a strike's point lands on: static objects, terrain, interiors, water.
   static constexpr U32 GroundTypes = 29;

   Lightning();
   ~Lightning() override;

   bool onAdd() override;
   void onRemove() override;
   /// Refuses anything but a LightningData.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// A field a script sets on the server reaches the clients (mask bit 0x10).
   void onStaticModified(const char* slotName) override;
   /// The server's strike timer.
   void processTick(const Move* move) override;
   /// The client's bolts age; old strikes go.
   void advanceTime(F32 dt) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   /// The period of the automatic strikes in ms; 0 for none.
   U32 getStrikePeriod() const;
   /// Server: one strike at a random point of the box, told to every client.
   void strikeRandomPoint();
   /// Server: an event naming only this storm (a flash at the box's centre).
   void warningFlashes();
   /// Client: the strike an event tells of.
   void processEvent(LightningStrikeEvent* event);
   /// The strike's target among what stands under point: the highest that
   /// a ray from the top of the box meets first, or meets nothing above; none.
   SceneObject* findTarget(const Point3F& point);
   /// Posts event copies to every connection of "ClientGroup".
   void tellClients(F32 x, F32 y, SceneObject* target);

   U32 getStrikeTimer() const { return mStrikeTimer; }
   U32 getStrikeCount() const { return mStrikes.size(); }
   const LightningStrike* getStrike(U32 i) const { return mStrikes[i]; }
   LightningData* getLightningData() const { return mLightningData; }

   static void initPersistFields();
   DECLARE_CONOBJECT(Lightning);

   S32 strikesPerMinute = 12;
   F32 strikeWidth = 2.5f;
   F32 strikeRadius = 20;
   bool enabled = true;
   ColorF color{1, 1, 1, 1};
   ColorF fadeColor{0.1f, 0.1f, 1, 1};
   F32 chanceToHitTarget = 0.5f;
   F32 boltStartRadius = 20;
   bool useFog = true;

private:
   /// The top and bottom of the box.
   F32 top() const { return getPosition().z + mObjScale.z * 0.5f; }
   F32 bottom() const { return getPosition().z - mObjScale.z * 0.5f; }

   LightningData* mLightningData = nullptr;
   U32 mStrikeTimer = 0;
   /// Newest first.
   DynamicArray<LightningStrike*> mStrikes;
};

class LightningStrikeEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   /// Ghost indices travel in 13 bits; one past the last ghost means none.
   static constexpr U32 IndexBits = 13;
   static constexpr U32 FractionBits = 10;

   void pack(NetConnection* connection, BitStream* stream) override;
   void write(NetConnection* connection, BitStream* stream) override {}
   /// An index that names no ghost of the right class carries none.
   void unpack(NetConnection* connection, BitStream* stream) override;
   void process(NetConnection* connection) override;

   DECLARE_CONOBJECT(LightningStrikeEvent);

   SimObjectPtr<Lightning> lightning;
   F32 x = 0.5f;
   F32 y = 0.5f;
   SimObjectPtr<SceneObject> target;
};
