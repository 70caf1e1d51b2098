// Fuzz targets of the scripted lights' readers:
// - FUZZ_LIGHT_BLOCKS: an fxLightData, LightningData or
//   WeatherLightningData as the server sends it (the first byte picks the
//   class), read, packed again and read back from its own packing, then
//   registered and preloaded as a client does; a block that is ready for
//   use runs an object on it for a few frames, drawn over the recording GL
//   table.
// - FUZZ_LIGHT_GHOST_UPDATES: a Light, StormLight, ParticleLight, fxLight,
//   fxSunLight, Lightning, WeatherLightning, BillboardedQuad,
//   AnimatedBillboardedQuad, BillboardedObject or fxRenderObject ghost's
//   update (the first byte picks the class) read by a fresh client copy, which is added, advanced
//   and drawn when it is accepted.
// - FUZZ_LIGHTNING_EVENTS: a LightningStrikeEvent or a
//   WeatherLightningStrikeEvent (the first byte picks) read on the client's
//   connection of a local game that ghosts a storm of each kind, then
//   processed; the storms then run and draw a few frames.
// Seeds are the packed blocks and updates of a small world.
#include <cstdio>
#include <vector>

#include "core/bitStream.h"
#include "core/iTickable.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "clientCopyFuzzSupport.h"
#include "fuzzTarget.h"
#include "game/billboard.h"
#include "game/fxRenderObject.h"
#include "game/fxLight.h"
#include "game/fxSunLight.h"
#include "game/light.h"
#include "game/lightParticle.h"
#include "game/lightning.h"
#include "game/weatherLightning.h"
#include "game/particleSprite.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

using namespace gameTest;

namespace
{
constexpr int Frames = 6;

template <class T> class ClientCopy : public T
{
public:
   ClientCopy() { this->mNetFlags |= NetObject::IsGhost; }
};

struct LightWorld
{
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
};

/// The recording GL table, textures and the particle pool, once; then a
/// world with blocks and a local game.
LightWorld startLightWorld()
{
   static bool started = false;
   if (!started)
   {
      started = true;
      GLRecorder::install();
      GLRecorder::setLogging(false);
      TextureManager::create();
      // The sprites' default texture, held for the run.
      GBitmap* glow = new GBitmap(4, 4, false, TextureFormat::RGBA);
      static TextureRef held(TextureManager::registerBitmap(
         StringTable::insert(SpriteParticleDataBlock::DefaultTexture), glow, TextureType::Mesh, false));
   }
   startGameWorld();
   Con::evaluate("new SimGroup(ParticleCleanup);"
                 "datablock SpriteParticleDataBlock(FuzzEmber) { period = 20; lifetime = 100; };"
                 "datablock NewParticleEmitterDataBlock(FuzzEmbers) { name[0] = \"FuzzEmber\"; };"
                 "datablock fxLightData(FuzzTorch) { FlareOn = true; AnimColour = true; AnimRadius = true; };"
                 "datablock LightningData(FuzzStorm) { strikeTextures[0] = \"weather/bolt\"; };"
                 "datablock WeatherLightningData(FuzzWeather) { strikeTextures[0] = \"b\"; flashTextures[1] = \"a\"; };");
   for (const char* name : {"FuzzEmber", "FuzzTorch", "FuzzStorm", "FuzzWeather"})
   {
      SimDataBlock* block = dynamic_cast<SimDataBlock*>(Sim::findObject(name));
      char error[256] = "";
      if (!block || !block->preload(false, error, sizeof(error)))
      {
         std::fprintf(stderr, "%s: %s\n", name, error);
         fuzzFail("a world block could not be made");
      }
   }
   LightWorld world;
   TestGameData* data = makeTestData("FuzzViewer");
   TestShape* viewer = data ? makeTestShape(data, {0, -5, 2}) : nullptr;
   if (!viewer || !connectGamePair(world.client, world.server))
      fuzzFail("the local game could not start");
   world.server->transmitDataBlocks(1);
   world.server->setControlObject(viewer);
   world.server->setScopeObject(viewer);
   world.server->activateGhosting();
   runFrames(4);
   return world;
}

/// Ends a world made once for the run while the console still stands:
/// scene objects left in the containers at exit would report to a console
/// that is gone.
struct WorldStopper
{
   ~WorldStopper() { stopGameWorld(); }
};

/// Frames of the game and its tickables; the client's lights registered and drawn.
void runLightFrames(SceneObject* object)
{
   for (int i = 0; i < Frames; i++)
   {
      Platform::advanceTime(32);
      runFrames(1);
      ITickable::processTickables(32);
      if (object)
      {
         object->registerLights(&gClientSceneGraph->getLightManager(), false);
         SceneState state;
         object->renderObject(&state, nullptr);
      }
   }
}
} // namespace

#if defined(FUZZ_LIGHT_BLOCKS)

namespace
{
using fuzzSupport::packedBlock;
using fuzzSupport::unpackBlock;

SimDataBlock* freshBlock(U8 kind)
{
   switch (kind % 3)
   {
   case 0:
      return new fxLightData;
   case 1:
      return new LightningData;
   default:
      return new WeatherLightningData;
   }
}

template <class Storm, class Data> void runStorm(Data* data)
{
   ClientCopy<Storm>* storm = new ClientCopy<Storm>;
   storm->setDataBlock(data);
   if (!storm->registerObject())
   {
      delete storm;
      return;
   }
   runLightFrames(storm);
   storm->deleteObject();
}

void runBlock(SimDataBlock* block)
{
   if (fxLightData* data = dynamic_cast<fxLightData*>(block))
   {
      ClientCopy<fxLight>* light = new ClientCopy<fxLight>;
      light->setDataBlock(data);
      if (!light->registerObject())
      {
         delete light;
         return;
      }
      runLightFrames(light);
      light->deleteObject();
   }
   else if (LightningData* storm = dynamic_cast<LightningData*>(block))
      runStorm<Lightning>(storm);
   else if (WeatherLightningData* weather = dynamic_cast<WeatherLightningData*>(block))
      runStorm<WeatherLightning>(weather);
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   startLightWorld();
   SimDataBlock* block = freshBlock(data[0]);
   unpackBlock(std::vector<U8>(data + 1, data + size), block);
   const std::vector<U8> first = packedBlock(block);
   SimDataBlock* again = freshBlock(data[0]);
   unpackBlock(first, again);
   if (packedBlock(again) != first)
      fuzzFail("a received block does not repack to its own packing");
   delete again;
   block->assignName(StringTable::insert("FuzzReceived"));
   char error[256] = "";
   if (!block->assignId() || !block->registerObject())
      delete block;
   else if (block->preload(false, error, sizeof(error)))
      runBlock(block);
   stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   startLightWorld();
   Con::evaluate("datablock fxLightData(SeedFlicker : FuzzTorch) { SingleColourKeys = false; GreenKeys = \"Z\";"
                 "   BlueKeys = \"\"; ColourTime = 0; BlendMode = 5; FarDistance = -1; AnimOffsets = true;"
                 "   FlareBitmap = \"lights/flare\"; LinkFlareSize = true; };");
   const struct
   {
      const char* name;
      U8 kind;
   } blocks[] = {{"FuzzTorch", 0}, {"SeedFlicker", 0}, {"FuzzStorm", 1}, {"FuzzWeather", 2}};
   for (const auto& entry : blocks)
   {
      SimDataBlock* block = dynamic_cast<SimDataBlock*>(Sim::findObject(entry.name));
      if (!block)
         fuzzFail("a seed block is missing");
      const std::vector<U8> bytes = packedBlock(block);
      seeds.add(entry.name, joinSeed({entry.kind}, bytes.data(), bytes.size()));
   }
   stopGameWorld();
}

#elif defined(FUZZ_LIGHT_GHOST_UPDATES)

namespace
{
/// The world and the server objects whose updates the seeds are, made once.
struct UpdateWorld
{
   LightWorld game;
   SceneObject* objects[11] = {};
};

UpdateWorld& updateWorld()
{
   static UpdateWorld* world = nullptr;
   if (world)
      return *world;
   world = new UpdateWorld;
   world->game = startLightWorld();
   static WorldStopper stopper;
   const char* const scripts[11] = {
      "return new Light() { type = \"Spot\"; color = \"1 0 0\"; spotTexture = \"lights/spot\"; render = true; };",
      "return new StormLight() { interval = 1; intervalVariance = 0.5; };",
      "return new ParticleLight() { emitter = FuzzEmbers; noiseFreq = 50; noiseScale = 0.5; };",
      "return new fxLight() { dataBlock = FuzzTorch; IconSize = 2; };",
      "return new fxSunLight() { AnimColour = true; AnimAzimuth = true; SizeTime = 0; BlendMode = 9; };",
      "return new Lightning() { dataBlock = FuzzStorm; scale = \"20 20 50\"; strikesPerMinute = 600; };",
      "return new WeatherLightning() { dataBlock = FuzzWeather; scale = \"20 20 50\"; strikesPerMinute = 600; };",
      "return new BillboardedQuad() { textureName = \"glow\"; clampZ = true; offset = 1; };",
      "return new AnimatedBillboardedQuad() { horizontalCount = 4; verticalCount = 2; switchTime = 0.05; };",
      "return new BillboardedObject() { shapeName = \"missing.dts\"; translucent = true; };",
      "return new fxRenderObject() { Texture = \"glow\"; QuadSize = 3; };",
   };
   for (U32 i = 0; i < 11; i++)
   {
      world->objects[i] = dynamic_cast<SceneObject*>(Sim::findObject(Con::evaluate(scripts[i])));
      if (!world->objects[i])
         fuzzFail("a server light was refused");
   }
   return *world;
}

std::vector<U8> packedUpdate(NetObject* object, U32 mask)
{
   return fuzzSupport::packedGhostUpdate(object, updateWorld().game.server, mask, 4096);
}

SceneObject* freshCopy(U8 kind)
{
   switch (kind % 11)
   {
   case 0:
      return new ClientCopy<Light>;
   case 1:
      return new ClientCopy<StormLight>;
   case 2:
      return new ClientCopy<ParticleLight>;
   case 3:
      return new ClientCopy<fxLight>;
   case 4:
      return new ClientCopy<fxSunLight>;
   case 5:
      return new ClientCopy<Lightning>;
   case 6:
      return new ClientCopy<WeatherLightning>;
   case 7:
      return new ClientCopy<BillboardedQuad>;
   case 8:
      return new ClientCopy<AnimatedBillboardedQuad>;
   case 9:
      return new ClientCopy<BillboardedObject>;
   default:
      return new ClientCopy<fxRenderObject>;
   }
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   UpdateWorld& world = updateWorld();
   SceneObject* copy = freshCopy(data[0]);
   std::vector<U8> body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   copy->unpackUpdate(world.game.client, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0 || stream.getErrorFlag();
   NetConnection::clearLastError();
   if (!refused && copy->registerObject())
   {
      runLightFrames(copy);
      copy->deleteObject();
   }
   else
      delete copy;
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   UpdateWorld& world = updateWorld();
   const char* const names[11] = {"light",   "stormLight", "particle", "fxlight", "sun",         "lightning",
                                  "weather", "quad",       "sheet",    "object",  "renderObject"};
   for (U8 i = 0; i < 11; i++)
   {
      const std::vector<U8> bytes = packedUpdate(world.objects[i], 0xFFFFFFFF);
      seeds.add(names[i], joinSeed({i}, bytes.data(), bytes.size()));
   }
   const std::vector<U8> flash = packedUpdate(world.objects[1], StormLight::FlashMask);
   seeds.add("flash", joinSeed({1}, flash.data(), flash.size()));
}

#elif defined(FUZZ_LIGHTNING_EVENTS)

namespace
{
/// A local game that ghosts a storm of each kind, made once.
struct EventWorld
{
   LightWorld game;
   Lightning* storm = nullptr;
   WeatherLightning* weather = nullptr;
};

EventWorld& eventWorld()
{
   static EventWorld* world = nullptr;
   if (world)
      return *world;
   world = new EventWorld;
   world->game = startLightWorld();
   static WorldStopper stopper;
   world->storm = dynamic_cast<Lightning*>(Sim::findObject(
      Con::evaluate("return new Lightning() { dataBlock = FuzzStorm; scale = \"20 20 50\"; enabled = false; };")));
   world->weather = dynamic_cast<WeatherLightning*>(Sim::findObject(Con::evaluate(
      "return new WeatherLightning() { dataBlock = FuzzWeather; scale = \"20 20 50\"; strikesPerMinute = 0; };")));
   if (!world->storm || !world->weather)
      fuzzFail("a storm was refused");
   runFrames(8);
   return *world;
}

std::vector<U8> packedEvent(NetEvent* event)
{
   std::vector<U8> bytes(256);
   BitStream stream(bytes.data(), S32(bytes.size()));
   event->pack(eventWorld().game.server, &stream);
   bytes.resize(size_t(stream.getPosition()));
   return bytes;
}

/// Frames of the game with the client's copies of both storms drawn.
void runStorms(EventWorld& world)
{
   for (NetObject* object : {static_cast<NetObject*>(world.storm), static_cast<NetObject*>(world.weather)})
   {
      const S32 index = world.game.server->getGhostIndex(object);
      SceneObject* ghost =
         index < 0 ? nullptr : dynamic_cast<SceneObject*>(world.game.client->resolveGhost(U32(index)));
      runLightFrames(ghost);
   }
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   EventWorld& world = eventWorld();
   std::vector<U8> body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetEvent* event = data[0] % 2 ? static_cast<NetEvent*>(new WeatherLightningStrikeEvent)
                                 : static_cast<NetEvent*>(new LightningStrikeEvent);
   event->incRef();
   event->unpack(world.game.client, &stream);
   if (!stream.getErrorFlag())
      event->process(world.game.client);
   event->decRef();
   // Twelve frames and more: the strikes die out, so inputs do not pile them up.
   for (int i = 0; i < 5; i++)
      runStorms(world);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   EventWorld& world = eventWorld();
   LightningStrikeEvent* strike = new LightningStrikeEvent;
   strike->incRef();
   strike->lightning = world.storm;
   strike->x = 0.3f;
   strike->y = 0.6f;
   strike->target = world.weather;
   const std::vector<U8> strikeBytes = packedEvent(strike);
   seeds.add("strike", joinSeed({0}, strikeBytes.data(), strikeBytes.size()));
   strike->decRef();
   WeatherLightningStrikeEvent* flash = new WeatherLightningStrikeEvent;
   flash->incRef();
   flash->lightning = world.weather;
   flash->x = 0.9f;
   const std::vector<U8> flashBytes = packedEvent(flash);
   seeds.add("weather", joinSeed({1}, flashBytes.data(), flashBytes.size()));
   flash->decRef();
}

#endif
