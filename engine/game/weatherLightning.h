// Weather lightning: the purely visual storm. WeatherLightningData names
// the textures of the bolt, of the flash at the cloud and of the wide glow
// along the bolt; WeatherLightning is the ghosted box in which the server
// picks a random strike point strikesPerMinute times a minute and tells
// every client (WeatherLightningStrikeEvent); each client draws, for a
// second, a camera-facing bolt from the top of the box to the ground, its
// glow and its flash, through one 0.35 s flash cycle.
//
// Concepts:
// - The textures are picked per strike, uniformly among the loaded ones of
//   each kind; the block sorts each list (names first, case-insensitively)
//   and loads up to the first empty name.
// - Nothing is damaged; the strike rate and bolt life are not sent (clients
//   keep the defaults: a bolt lives 1 s).
//
// Rules: main thread only. The module's own generator (random) serves
// every draw.
#pragma once

#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "math/mRandom.h"
#include "net/netEvent.h"

class WeatherLightningData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   enum Kinds : U32
   {
      StrikeKind,
      FlashKind,
      FuzzyKind,
      KindCount
   };
   static constexpr U32 Counts[KindCount] = {6, 4, 2};
   static constexpr U32 MaxTextures = 6;

   WeatherLightningData();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// Sorts the names; a client loads them (a received name outside the
   /// game's data refuses the block).
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   /// The names of a kind in place: non-empty ones first, case-insensitively, empty last.
   static void sortNames(StringTableEntry* names, U32 count);

   static void initPersistFields();
   DECLARE_CONOBJECT(WeatherLightningData);

   StringTableEntry strikeTextures[6];
   StringTableEntry flashTextures[4];
   StringTableEntry fuzzyTextures[2];
   TextureRef textures[KindCount][MaxTextures];
   U32 loaded[KindCount] = {};

   StringTableEntry* names(U32 kind);

private:
   bool mRefusedName = false;
};

/// One bolt on a client.
struct WeatherBolt
{
   static constexpr F32 FlashCycle = 0.35f;

   Point3F start;
   Point3F end;
   F32 age = 0;
   F32 deathAge = 1;
   /// The GL names of the bolt, flash and glow textures, held by the data
   /// block (0: drawn untextured).
   U32 textures[WeatherLightningData::KindCount] = {};

   /// The bolt's and the flash's alpha at age t (below 0 after the cycle).
   static F32 boltAlpha(F32 t);
   /// The glow's alpha at age t.
   static F32 glowAlpha(F32 t);
   /// Half the bolt quad's width.
   F32 halfWidth() const { return (start.z - end.z) / 8.0f; }
};

class WeatherLightningStrikeEvent;

class WeatherLightning : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 InitialMask = 0x1;
   static constexpr U32 GroundTypes = 29;

   WeatherLightning();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void advanceTime(F32 dt) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   /// ms between strikes; 0 for none.
   U32 getStrikePeriod() const;
   /// Client: a bolt at the event's fractions.
   void processEvent(WeatherLightningStrikeEvent* event);
   /// A uniform index among count (0 for none): ceil(u count) - 1, at least 0.
   static U32 uniformIndex(U32 count);
   static MRandomLCG& random();

   U32 getBoltCount() const { return mBolts.size(); }
   const WeatherBolt& getBolt(U32 i) const { return mBolts[i]; }
   U32 getStrikeTimer() const { return mStrikeTimer; }

   static void initPersistFields();
   DECLARE_CONOBJECT(WeatherLightning);

   S32 strikesPerMinute = 9;
   F32 boltDeathAge = 1;

private:
   void renderBolt(const WeatherBolt& bolt, const Point3F& camera) const;

   WeatherLightningData* mWeatherData = nullptr;
   U32 mStrikeTimer = 0;
   DynamicArray<WeatherBolt> mBolts;
};

class WeatherLightningStrikeEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   static constexpr U32 IndexBits = 13;
   static constexpr U32 FractionBits = 10;

   void pack(NetConnection* connection, BitStream* stream) override;
   void write(NetConnection* connection, BitStream* stream) override {}
   void unpack(NetConnection* connection, BitStream* stream) override;
   void process(NetConnection* connection) override;

   DECLARE_CONOBJECT(WeatherLightningStrikeEvent);

   SimObjectPtr<WeatherLightning> lightning;
   F32 x = 0;
   F32 y = 0;
};
