// Fuzz targets of the state props' readers:
// - FUZZ_STATE_PROP_UPDATE: a client object's ghost update; the first byte
//   says whether the ghost knows a server object (the local game) or not (a
//   remote one). An update that is not refused is added and run for a few
//   frames, then the ghost goes.
// - FUZZ_COVER_PROP_GHOST: the same for a cover prop's client object (the
//   state prop's update, then the selection flag); an accepted one is also
//   damaged, stepped through its states and reset.
// - FUZZ_STATE_PROP_DATA: a data block as the server sends it (the first
//   byte picks StateProp, StatePropState or an event kind), read, packed
//   again and read back from its own packing, then registered and preloaded
//   as a client does; a prop that preloads is played by a server instance
//   and its client object, an event that does runs in a prop of the world.
// Seeds are the packed updates and blocks of a small world with the demo's
// chest.
#include <memory>
#include <vector>

#include "core/bitStream.h"
#include "core/iTickable.h"
#include "core/resManager.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "fuzzTarget.h"
#include "game/combat/combatStateProp.h"
#include "game/particleEmitter.h"
#include "game/stateProp.h"
#include "game/statePropEvent.h"
#include "game/statePropInstance.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "statePropTestObjects.h"
#include "support/connectionPair.h"
#include "support/testSupport.h"
#include "ts/tsShape.h"

using namespace gameTest;

namespace
{
/// The world, made once: the demo's chest shape, its prop with a state of
/// every kind of ending and events of every kind, and a server chest.
struct PropWorld
{
   testSupport::LocalPair pair;
   StatePropInstance* server = nullptr;
   CombatStatePropInstance* cover = nullptr;
   StateProp* host = nullptr;
};

PropWorld& propWorld()
{
   static PropWorld* world = nullptr;
   if (world)
      return *world;
   world = new PropWorld;
   startGameWorld();
   GLRecorder::install();
   GLRecorder::setLogging(false);
   TextureManager::create();
   ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
   if (!shapeBaseTest::fileShapeResource("quorl/data/shapes/chest.dts", shapeBaseTest::demoShape("chest.txt")))
      fuzzFail("the chest shape could not be filed");
   world->pair = testSupport::makeLocalPair();
   if (!world->pair.client)
      fuzzFail("the local pair could not be made");
   Con::evaluate(
      "new SimGroup(MissionCleanup); new SimGroup(ParticleCleanup); new Attack(FuzzBolt);"
      "datablock SpriteParticleDataBlock(FuzzDust) { lifetime = 100; period = 20; };"
      "datablock NewParticleEmitterDataBlock(FuzzEmitter) { name[0] = \"FuzzDust\"; lifetime = 200; };"
      "datablock ContextDatablock(FuzzLook) { internalName = \"look\"; };"
      "datablock StatePropState(FuzzClosed) { name = \"Closed\"; sequenceName = \"open\"; firstFrame = 0; lastFrame = 0; };"
      "datablock StatePropState(FuzzOpening) { name = \"Opening\"; sequenceName = \"open\"; firstFrame = 25; "
      "lastFrame = 5; lifeTime = 100; nextStateName = \"Open\"; nextStateOnCollision = \"Closed\"; };"
      "datablock StatePropState(FuzzOpen) { name = \"Open\"; sequenceName = \"open\"; loop = true; "
      "randomInitialFrame = true; };"
      "datablock StatePropAudioEvent(FuzzCreak) { stateName = \"Opening\"; triggerTime = 0; soundEventName = \"x\"; };"
      "datablock StatePropParticleEvent(FuzzPuff) { stateName = \"Open\"; triggerFrame = 3; emitter = FuzzEmitter; "
      "nodeName = \"lid\"; cleanUpStatePropParticlesOnStateChange = true; };"
      "datablock StatePropParticleLightEvent(FuzzGlow) { stateName = \"Open\"; triggerTime = 10; emitter = "
      "FuzzEmitter; stateChangeKill = true; };"
      "datablock StatePropCameraShakeEvent(FuzzShake) { stateName = \"Opening\"; triggerTime = 0; };"
      "datablock StatePropAttackEvent(FuzzZap) { stateName = \"Opening\"; triggerTime = 0; attackObjectName = \"FuzzBolt\"; };"
      "datablock StatePropScriptEvent(FuzzCall) { stateName = \"Open\"; triggerTime = 0; funcName = \"getId\"; };"
      "datablock StateProp(FuzzChest) { shapeName = \"quorl/data/shapes/chest.dts\"; states[0] = FuzzClosed; "
      "states[1] = FuzzOpening; states[2] = FuzzOpen; events[1] = FuzzCreak; events[2] = FuzzPuff; events[3] = FuzzGlow;"
      "events[4] = FuzzShake; events[5] = FuzzZap; events[6] = FuzzCall; contexts[0] = FuzzLook; saveState = true; };"
      "$fuzzChest = new StatePropInstance(FuzzServerChest) { prop = FuzzChest; stateName = \"Opening\"; "
      "position = \"1 2 3\"; };"
      "datablock StatePropState(FuzzWrecked) { name = \"destroyed\"; sequenceName = \"open\"; firstFrame = 30; };"
      "FuzzChest.states[3] = FuzzWrecked;"
      "$fuzzCover = new CombatStatePropInstance(FuzzServerCover) { prop = FuzzChest; hitPoints = 30; "
      "intermediateStates[0] = \"Open 20\"; intermediateStates[1] = \"Closed 10\"; position = \"4 2 3\"; };");
   world->server = dynamic_cast<StatePropInstance*>(Sim::findObject("FuzzServerChest"));
   world->cover = dynamic_cast<CombatStatePropInstance*>(Sim::findObject("FuzzServerCover"));
   world->host = dynamic_cast<StateProp*>(Sim::findObject("FuzzChest"));
   if (!world->server || !world->host || !world->cover)
      fuzzFail("the world's chest was refused");
   return *world;
}

/// Frames of the tickables (the instances, their emitters and lights).
void tickFrames(int count)
{
   for (int i = 0; i < count; i++)
      ITickable::processTickables(32);
}

/// A client object of server (or of none) that has read bytes; added when
/// not refused, run for a few frames, then more runs on it.
template <class Ghost>
void playGhost(PropWorld& world, StatePropInstance* server, const U8* data, size_t size, void (*more)(Ghost*) = nullptr)
{
   SimObjectPtr<Ghost> ghost = new statePropTest::PropGhostOf<Ghost>(server);
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   ghost->unpackUpdate(world.pair.client, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0;
   NetConnection::clearLastError();
   if (refused || !ghost->registerObject())
   {
      delete ghost.getObject();
      return;
   }
   tickFrames(4);
   if (more && !ghost.isNull())
      more(ghost);
   // A script event may have deleted it.
   if (!ghost.isNull())
      ghost->deleteObject();
}
/// The server object's updates of each section (and of extra), for a linked and a remote ghost.
[[maybe_unused]] void addUpdateSeeds(FuzzSeeds& seeds, PropWorld& world, StatePropInstance* server, U32 extra)
{
   const struct
   {
      const char* name;
      U32 mask;
   } updates[] = {{"initial", 0xFFFFFFFF},
                  {"state", StatePropInstance::StateMask | extra},
                  {"colours", StatePropInstance::ParticleColorMask},
                  {"placement", StatePropInstance::TransformMask | StatePropInstance::HiddenMask}};
   const std::string prefix = std::to_string(seeds.seeds().size()) + "-";
   for (const auto& update : updates)
   {
      std::vector<U8> bytes(4096);
      BitStream stream(bytes.data(), S32(bytes.size()));
      server->packUpdate(world.pair.server, update.mask, &stream);
      bytes.resize(size_t(stream.getPosition()));
      for (U8 linked : {0, 1})
         seeds.add(prefix + update.name + (linked ? "-linked" : "-remote"), joinSeed({linked}, bytes.data(), bytes.size()));
   }
}
} // namespace

#if defined(FUZZ_STATE_PROP_UPDATE)

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   PropWorld& world = propWorld();
   playGhost<StatePropInstance>(world, data[0] & 1 ? world.server : nullptr, data + 1, size - 1);
   // What the ghost let go (emitters, lights) dies out here.
   tickFrames(10);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   PropWorld& world = propWorld();
   NewParticleEmitter colours;
   colours.addOverrideColor({1, 0, 0, 1});
   colours.addOverrideColor({0, 1, 0, 0.5f});
   world.server->copyParticleColors(&colours);
   world.server->toggleJointDisplay();
   addUpdateSeeds(seeds, world, world.server, 0);
}

#elif defined(FUZZ_COVER_PROP_GHOST)

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   PropWorld& world = propWorld();
   playGhost<CombatStatePropInstance>(world, data[0] & 1 ? world.cover : nullptr, data + 1, size - 1,
                                      [](CombatStatePropInstance* ghost) {
                                         ghost->setPendingDamage(15);
                                         ghost->applyPendingDamage();
                                         ghost->selectNextDamagedState();
                                         ghost->resetState();
                                      });
   tickFrames(10);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   PropWorld& world = propWorld();
   addUpdateSeeds(seeds, world, world.cover, CombatStatePropInstance::SelectedMask);
   world.cover->markAsSelected(true);
   world.cover->setPendingDamage(12);
   world.cover->applyPendingDamage();
   addUpdateSeeds(seeds, world, world.cover, CombatStatePropInstance::SelectedMask);
}

#elif defined(FUZZ_STATE_PROP_DATA)

namespace
{
constexpr U8 BlockKinds = 9;

/// The block classes a server sends, by the input's first byte.
SimDataBlock* freshBlock(U8 kind)
{
   switch (kind % BlockKinds)
   {
   case 0:
      return new StateProp;
   case 1:
      return new StatePropState;
   case 2:
      return new StatePropEvent;
   case 3:
      return new StatePropAudioEvent;
   case 4:
      return new StatePropParticleEvent;
   case 5:
      return new StatePropParticleLightEvent;
   case 6:
      return new StatePropCameraShakeEvent;
   case 7:
      return new StatePropAttackEvent;
   default:
      return new StatePropScriptEvent;
   }
}

using statePropTest::packBlock;
using statePropTest::unpackBlock;

/// A server instance of prop in each of its states, with a client object.
void playProp(PropWorld& world, StateProp* prop)
{
   SimObjectPtr<StatePropInstance> server = new StatePropInstance;
   if (!server->registerObject())
      fuzzFail("an instance was refused");
   server->setProp(prop);
   for (StatePropState* state : prop->states)
      if (state && !server.isNull())
      {
         server->setStateName(state->name);
         tickFrames(2);
      }
   if (server.isNull())
      return;
   std::vector<U8> bytes(4096);
   BitStream stream(bytes.data(), S32(bytes.size()));
   server->packUpdate(world.pair.server, 0xFFFFFFFF, &stream);
   bytes.resize(size_t(stream.getPosition()));
   playGhost<StatePropInstance>(world, nullptr, bytes.data(), bytes.size());
   if (!server.isNull())
      server->deleteObject();
}

/// The event in a slot of the world's prop, played by an instance and its client object.
void playEvent(PropWorld& world, StatePropEvent* event)
{
   world.host->events[0] = event;
   playProp(world, world.host);
   world.host->events[0] = nullptr;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   PropWorld& world = propWorld();
   SimDataBlock* block = freshBlock(data[0]);
   unpackBlock(std::vector<U8>(data + 1, data + size), block);
   const std::vector<U8> first = packBlock(block);
   SimDataBlock* again = freshBlock(data[0]);
   unpackBlock(first, again);
   if (packBlock(again) != first)
      fuzzFail("a received block does not repack to its own packing");
   delete again;

   block->assignName(StringTable::insert("FuzzReceived"));
   if (!block->assignId() || !block->registerObject())
   {
      delete block;
      return 0;
   }
   char error[256] = "";
   if (block->preload(false, error, sizeof(error)))
   {
      if (StateProp* prop = dynamic_cast<StateProp*>(block))
         playProp(world, prop);
      else if (StatePropEvent* event = dynamic_cast<StatePropEvent*>(block))
         playEvent(world, event);
   }
   block->deleteObject();
   tickFrames(10);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   propWorld();
   const struct
   {
      const char* name;
      U8 kind;
   } blocks[] = {{"FuzzChest", 0},  {"FuzzOpening", 1}, {"FuzzCreak", 3}, {"FuzzPuff", 4}, {"FuzzGlow", 5},
                 {"FuzzShake", 6}, {"FuzzZap", 7},     {"FuzzCall", 8}};
   for (const auto& b : blocks)
   {
      SimDataBlock* block = dynamic_cast<SimDataBlock*>(Sim::findObject(b.name));
      if (!block)
         fuzzFail("a seed block is missing");
      const std::vector<U8> bytes = packBlock(block);
      seeds.add(b.name, joinSeed({b.kind}, bytes.data(), bytes.size()));
   }
   StatePropEvent plain;
   const std::vector<U8> bytes = packBlock(&plain);
   seeds.add("plain", joinSeed({2}, bytes.data(), bytes.size()));
}

#endif
