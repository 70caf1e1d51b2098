// Fuzz targets of the world effects' readers:
// - FUZZ_EFFECT_BLOCKS: an ExplosionData, DebrisData, SplashData,
//   PrecipitationData or FireballAtmosphereData as the server sends it (the
//   first byte picks the class), read, packed again and read back from its
//   own packing, then registered and preloaded as a client does; a block
//   that is ready for use runs: an explosion, a piece of debris, a client
//   splash, a client precipitation or a fireball atmosphere made on it in a
//   local game for a few frames, drawn over the recording GL table.
// - FUZZ_EFFECT_GHOST_UPDATES: a Precipitation, Splash or FireballAtmosphere
//   ghost's update (the first byte picks the class) read by a fresh client
//   copy, which is added and run for a few frames when it is accepted.
// Both run on a physics world with a ground box; seeds are the packed
// blocks and updates of a small world.
#include <cstdio>
#include <vector>

#include "collision/odePhysics.h"
#include "core/bitStream.h"
#include "core/iTickable.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "clientCopyFuzzSupport.h"
#include "fuzzTarget.h"
#include "game/debris.h"
#include "game/explosion.h"
#include "game/fireballAtmosphere.h"
#include "game/particleSprite.h"
#include "game/precipitation.h"
#include "game/processList.h"
#include "game/splash.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "platform/platform.h"
#include "sceneGraph/sceneState.h"
#include "shapeBaseShapes.h"
#include "shapeFixtures.h"
#include "sim/simBase.h"

using namespace gameTest;

namespace
{
constexpr int Frames = 6;
constexpr const char* FuzzShapePath = "effects/fuzzBlast.dts";

/// A class made a client copy by hand, as the ghosting layer does.
template <class T> class ClientCopy : public T
{
public:
   ClientCopy() { this->mNetFlags = NetObject::IsGhost; }
};

/// What stays for the whole run: the GL recorder, textures, the particle
/// pool, the physics world's ground and the explosion shape.
void startOnce()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   GLRecorder::install();
   GLRecorder::setLogging(false);
   TextureManager::create();
   // The sprites' default texture, where the demo's content holds it.
   GBitmap* glow = new GBitmap(4, 4, false, TextureFormat::RGBA);
   // Held for the run: a texture nothing holds goes with its last user.
   static TextureRef held(TextureManager::registerBitmap(StringTable::insert(SpriteParticleDataBlock::DefaultTexture),
                                                         glow, TextureType::Mesh, false));
   createParticlePool();
   if (!odeInit())
      fuzzFail("the physics world could not start");
   dGeomID ground = dCreateBox(nullptr, 400, 400, 1);
   dGeomSetPosition(ground, 0, 0, -0.5);
   dGeomSetCategoryBits(ground, OdeCategory::Concrete);
   odeAssignSpace(ground);
   shapeWriter::ShapeDesc d;
   d.bounds.min = {-0.5f, -0.5f, 0};
   d.bounds.max = {0.5f, 0.5f, 1};
   d.addNode("root", -1);
   d.addObject("ball", 0, {shapeWriter::makeBox({0.5f, 0.5f, 0.5f})});
   d.addDetail("detail0", 64, 0);
   d.finish();
   shapeFixtures::SequenceBuilder(d, "ambient", 2, 0.2f).rotate(0, {0, 1});
   if (!shapeBaseTest::fileShapeResource(FuzzShapePath, d))
      fuzzFail("the explosion shape could not be filed");
}

/// A world of referenced blocks and a local game whose control object stands at the origin.
struct EffectWorld
{
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
};

EffectWorld startEffectWorld()
{
   startOnce();
   startGameWorld();
   gServerProcessList.reset();
   gClientProcessList.reset();
   Con::evaluate("new SimGroup(ParticleCleanup);"
                 "datablock ParticleData(FuzzSpark) { lifetimeMS = 100; };"
                 "datablock ParticleEmitterData(FuzzSparks) { particles = \"FuzzSpark\"; ejectionPeriodMS = 10; };"
                 "datablock SpriteParticleDataBlock(FuzzGlow) { period = 20; lifetime = 100; };"
                 "datablock NewParticleEmitterDataBlock(FuzzTrail) { name[0] = \"FuzzGlow\"; };"
                 "datablock DebrisData(FuzzChip) { emitters[0] = FuzzTrail; lifetime = 0.3; numBounces = 1; };"
                 "datablock ExplosionData(FuzzPop) { debris = FuzzChip; debrisNum = 3; lifetimeMS = 100;"
                 "   particleEmitter = FuzzSparks; };"
                 "datablock SplashData(FuzzSplash) { explosion = FuzzPop; emitter[0] = FuzzSparks; };"
                 "datablock PrecipitationData(FuzzRain) { splashMS = 100; };"
                 "datablock FireballAtmosphereData(FuzzSky) { fireball = FuzzChip; };");
   for (const char* name : {"FuzzSpark", "FuzzGlow", "FuzzChip", "FuzzPop", "FuzzSplash"})
   {
      SimDataBlock* block = dynamic_cast<SimDataBlock*>(Sim::findObject(name));
      char error[256] = "";
      if (!block || !block->preload(false, error, sizeof(error)))
      {
         std::fprintf(stderr, "%s: %s\n", name, error);
         fuzzFail("a world block could not be made");
      }
   }
   EffectWorld world;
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

/// Frames of the server, the tickables, the client and its drawing.
void runEffectFrames(int count)
{
   for (int i = 0; i < count; i++)
   {
      Platform::advanceTime(32);
      runFrames(1);
      ITickable::processTickables(32);
   }
}

/// Draws the effects of the client's connection over the recording table.
void drawConnection(GameConnection* client)
{
   SceneState state;
   for (SimObject* member : *client)
      if (dynamic_cast<Explosion*>(member) || dynamic_cast<Debris*>(member) || dynamic_cast<ParticleEmitter*>(member))
         static_cast<SceneObject*>(member)->renderObject(&state, nullptr);
}

template <class T> T* registered(T* object)
{
   if (object->registerObject())
   {
      Sim::getRootGroup()->addObject(object);
      return object;
   }
   delete object;
   return nullptr;
}
} // namespace

#if defined(FUZZ_EFFECT_BLOCKS)

namespace
{
SimDataBlock* freshBlock(U8 kind)
{
   switch (kind % 5)
   {
   case 0:
      return new ExplosionData;
   case 1:
      return new DebrisData;
   case 2:
      return new SplashData;
   case 3:
      return new PrecipitationData;
   default:
      return new FireballAtmosphereData;
   }
}

using fuzzSupport::packedBlock;
using fuzzSupport::unpackBlock;

/// An object of each kind made on the received block and run.
void runBlock(SimDataBlock* block, GameConnection* client)
{
   if (ExplosionData* explosion = dynamic_cast<ExplosionData*>(block))
      spawnExplosion(explosion, Matrix4F(), {0, 0, 1}, {0, 0, 1}, 0);
   else if (DebrisData* debris = dynamic_cast<DebrisData*>(block))
   {
      Debris* piece = new Debris;
      piece->setDataBlock(debris);
      piece->launch({0, 0, 2}, {1, 0, 3});
      if (!piece->registerObject())
         delete piece;
   }
   else if (SplashData* splash = dynamic_cast<SplashData*>(block))
   {
      ClientCopy<Splash>* copy = new ClientCopy<Splash>;
      copy->setDataBlock(splash);
      registered(copy);
   }
   else if (PrecipitationData* rain = dynamic_cast<PrecipitationData*>(block))
   {
      ClientCopy<Precipitation>* copy = new ClientCopy<Precipitation>;
      copy->numDrops = 200;
      copy->boxWidth = 20;
      copy->boxHeight = 10;
      copy->setDataBlock(rain);
      registered(copy);
   }
   else if (FireballAtmosphereData* sky = dynamic_cast<FireballAtmosphereData*>(block))
   {
      ClientCopy<FireballAtmosphere>* copy = new ClientCopy<FireballAtmosphere>;
      copy->dropsPerMinute = 6000;
      copy->setDataBlock(sky);
      registered(copy);
   }
   runEffectFrames(Frames);
   drawConnection(client);
   runEffectFrames(2);
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   EffectWorld world = startEffectWorld();
   SimDataBlock* block = freshBlock(data[0]);
   unpackBlock(std::vector<U8>(data + 1, data + size), block);
   // What a received block packs to reads back to the same packing.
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
      runBlock(block, world.client);
   stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   startEffectWorld();
   const std::string script =
      std::string("datablock ExplosionData(SeedBlast : FuzzPop) { explosionShape = \"") + FuzzShapePath +
                 "\"; subExplosion[0] = FuzzPop; emitter[1] = FuzzSparks; shakeCamera = true;"
                 "explosionScale = \"2 2 2\"; times[1] = 0.5; sizes[1] = \"3 3 3\"; lightEndRadius = 4;"
                 "delayMS = 64; offset = 0.5; };"
                 "datablock DebrisData(SeedRock : FuzzChip) { explodeOnMaxBounce = true; explosion = FuzzPop;"
                 "   snapOnMaxBounce = true; render2D = true; terminalVelocity = 3; minSpinSpeed = 10;"
                 "   maxSpinSpeed = 90; useRadiusMass = true; };"
                 "datablock SplashData(SeedWave : FuzzSplash) { numSegments = 6; ejectionFreq = 20;"
                 "   acceleration = 2; colors[1] = \"1 0 0 0.5\"; times[1] = 0.5; };"
                 "datablock PrecipitationData(SeedSnow : FuzzRain) { useTrueBillboards = false; dropSize = 0.2; };";
   Con::evaluate(script.c_str());
   const struct
   {
      const char* name;
      U8 kind;
   } blocks[] = {{"FuzzPop", 0}, {"SeedBlast", 0}, {"FuzzChip", 1}, {"SeedRock", 1}, {"FuzzSplash", 2},
                 {"SeedWave", 2}, {"FuzzRain", 3}, {"SeedSnow", 3}, {"FuzzSky", 4}};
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

#elif defined(FUZZ_EFFECT_GHOST_UPDATES)

namespace
{
/// The world and the server objects whose updates the seeds are, made once:
/// each input adds and removes only its own client copy.
struct UpdateWorld
{
   EffectWorld game;
   Precipitation* rain = nullptr;
   Splash* splash = nullptr;
   FireballAtmosphere* sky = nullptr;
};

UpdateWorld& updateWorld()
{
   static UpdateWorld* world = nullptr;
   if (world)
      return *world;
   world = new UpdateWorld;
   world->game = startEffectWorld();
   Con::evaluate("$fuzzRain = new Precipitation() { dataBlock = FuzzRain; numDrops = 300; boxWidth = 30;"
                 "   boxHeight = 12; useTurbulence = true; };"
                 "$fuzzSplash = new Splash() { dataBlock = FuzzSplash; position = \"1 2 0\"; };"
                 "$fuzzSky = new FireballAtmosphere() { dataBlock = FuzzSky; dropsPerMinute = 600; };");
   world->rain = dynamic_cast<Precipitation*>(Sim::findObject(Con::getVariable("$fuzzRain")));
   world->splash = dynamic_cast<Splash*>(Sim::findObject(Con::getVariable("$fuzzSplash")));
   world->sky = dynamic_cast<FireballAtmosphere*>(Sim::findObject(Con::getVariable("$fuzzSky")));
   if (!world->rain || !world->splash || !world->sky)
      fuzzFail("the server's effects were refused");
   return *world;
}

std::vector<U8> packedUpdate(GameBase* object, U32 mask)
{
   return fuzzSupport::packedGhostUpdate(object, updateWorld().game.server, mask, 4096);
}

GameBase* freshCopy(U8 kind)
{
   switch (kind % 3)
   {
   case 0:
      return new ClientCopy<Precipitation>;
   case 1:
      return new ClientCopy<Splash>;
   default:
      return new ClientCopy<FireballAtmosphere>;
   }
}

/// What the copy started (explosions, debris, emitters) goes with it.
void clearEffects(GameConnection* client)
{
   for (U32 i = client->size(); i-- > 0;)
   {
      SimObject* member = client->at(i);
      if (dynamic_cast<Explosion*>(member) || dynamic_cast<Debris*>(member) || dynamic_cast<ParticleEmitter*>(member))
         member->deleteObject();
   }
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   UpdateWorld& world = updateWorld();
   GameBase* copy = freshCopy(data[0]);
   std::vector<U8> body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   copy->unpackUpdate(world.game.client, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0 || stream.getErrorFlag();
   NetConnection::clearLastError();
   if (!refused && copy->registerObject())
   {
      runEffectFrames(Frames);
      drawConnection(world.game.client);
      SceneState state;
      copy->renderObject(&state, nullptr);
      copy->deleteObject();
   }
   else
      delete copy;
   clearEffects(world.game.client);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   UpdateWorld& world = updateWorld();
   const std::vector<U8> rain = packedUpdate(world.rain, 0xFFFFFFFF);
   seeds.add("rain", joinSeed({0}, rain.data(), rain.size()));
   world.rain->modifyStorm(0.3f, 2000);
   const std::vector<U8> storm = packedUpdate(world.rain, Precipitation::StormMask | Precipitation::PercentageMask);
   seeds.add("storm", joinSeed({0}, storm.data(), storm.size()));
   const std::vector<U8> splash = packedUpdate(world.splash, 0xFFFFFFFF);
   seeds.add("splash", joinSeed({1}, splash.data(), splash.size()));
   const std::vector<U8> sky = packedUpdate(world.sky, 0xFFFFFFFF);
   seeds.add("sky", joinSeed({2}, sky.data(), sky.size()));
}

#endif
