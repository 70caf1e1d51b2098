// Fuzz targets of the mission objects' readers, one define each:
// - the ghost updates: FUZZ_TRIGGER_UPDATE, FUZZ_PHYSICAL_ZONE_UPDATE,
//   FUZZ_TSSTATIC_UPDATE, FUZZ_STATIC_SHAPE_UPDATE, FUZZ_MISSION_AREA_UPDATE,
//   FUZZ_MISSION_MARKER_UPDATE (a way point or a spawn sphere, by the first
//   byte) and FUZZ_SPAWN_MARKER_UPDATE: a fresh client copy reads the input;
//   one the reader did not refuse is registered, ticked, asked and drawn
//   into a scene state, then deleted;
// - the data blocks: FUZZ_TRIGGER_DATA and FUZZ_STATIC_SHAPE_DATA: a fresh
//   block reads the input, is registered and preloaded as a client does, and
//   a client object on it is made and ticked.
// Seeds are the updates and blocks of a small world on a local pair.
#include <vector>

#include "clientCopyFuzzSupport.h"
#include "collision/odePhysics.h"
#include "core/bitStream.h"
#include "fuzzTarget.h"
#include "game/missionArea.h"
#include "game/missionMarker.h"
#include "game/physicalZone.h"
#include "game/processList.h"
#include "game/staticShape.h"
#include "game/trigger.h"
#include "game/tsStatic.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneState.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"
#include "worldObjectTestObjects.h"

using namespace gameTest;

namespace
{
/// The pair and the server objects of every reader, made once.
struct World
{
   testSupport::LocalPair pair;
};

World& world()
{
   static World* made = nullptr;
   if (made)
      return *made;
   made = new World;
   startGameWorld();
   odeInit();
   if (!shapeBaseTest::fileShapeResource("quorl/data/shapes/ground.dts", shapeBaseTest::demoShape("ground.txt")))
      fuzzFail("the ground shape could not be filed");
   if (!startLocalPair(made->pair))
      fuzzFail("the local pair could not be made");
   Con::evaluate(
      "datablock TriggerData(FuzzZone) { tickPeriodMS = 0; };"
      "datablock StaticShapeData(FuzzCrate) { dynamicType = 4; };"
      "datablock MissionMarkerData(FuzzPost) { category = \"Misc\"; };"
      "new Trigger(FuzzTrigger) { dataBlock = FuzzZone; polyhedron = \"0 0 0 2 0 0 0 2 0 0 0 2\"; };"
      "new PhysicalZone(FuzzPhysicalZone) { polyhedron = \"-1 -1 0 2 0 0 0 2 0 0 0 1\"; gravityMod = 2; };"
      "new TSStatic(FuzzGround) { shapeName = \"quorl/data/shapes/ground.dts\"; customAmbientLighting = \"1 0 0 1\"; };"
      "new StaticShape(FuzzStatic) { dataBlock = FuzzCrate; position = \"1 2 0\"; };"
      "new MissionArea(FuzzArea) { area = \"-8 -8 16 16\"; };"
      "new WayPoint(FuzzWayPoint) { dataBlock = FuzzPost; name = \"Gate\"; team = 2; };"
      "new SpawnSphere(FuzzSpawnSphere) { dataBlock = FuzzPost; radius = 5; };"
      "new NPCSpawnMarker(FuzzSpawnMarker) { Colour = \"0 1 0 1\"; };");
   return *made;
}

template <class T> T* serverObject(const char* name)
{
   T* object = dynamic_cast<T*>(Sim::findObject(name));
   if (!object)
      fuzzFail("a server object of the world is missing");
   return object;
}

/// A class made a client copy by hand, as the ghosting layer makes it.
template <class T> using GhostOf = fuzzSupport::ClientCopy<T>;

std::vector<U8> packedUpdate(NetObject* object, U32 mask)
{
   return fuzzSupport::packedGhostUpdate(object, world().pair.server, mask);
}

/// What a client copy that was not refused goes through: registered, a few
/// ticks, its render images queued, deleted.
void exercise(NetObject* ghost)
{
   if (!ghost->registerObject())
   {
      delete ghost;
      return;
   }
   for (int i = 0; i < 3; i++)
   {
      gClientProcessList.advanceClientTime(32);
      if (GameBase* object = dynamic_cast<GameBase*>(ghost))
         object->processTick(nullptr);
   }
   if (SceneObject* object = dynamic_cast<SceneObject*>(ghost))
   {
      SceneState state;
      SceneStateSetup setup;
      setup.zoneCount = 1;
      state.reset(setup);
      state.getZoneState(0).rendered = true;
      object->prepRenderImage(&state, 1, 0, false);
      state.clearImages();
      if (PhysicalZone* zone = dynamic_cast<PhysicalZone*>(object))
         zone->testObject(serverObject<SceneObject>("FuzzStatic"));
   }
   ghost->deleteObject();
}

/// A fresh client copy reads the input as its update.
[[maybe_unused]] void readGhost(NetObject* ghost, const U8* data, size_t size)
{
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   ghost->unpackUpdate(world().pair.client, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0 || stream.getErrorFlag();
   NetConnection::clearLastError();
   if (refused)
      delete ghost;
   else
      exercise(ghost);
}

/// The seeds of an update reader: the server object's whole update and each mask.
[[maybe_unused]] void updateSeeds(FuzzSeeds& seeds, const char* name, std::initializer_list<U32> masks, U8 head = 0xFF)
{
   NetObject* object = serverObject<NetObject>(name);
   U32 i = 0;
   for (U32 mask : masks)
   {
      const std::vector<U8> bytes = packedUpdate(object, mask);
      const std::string seedName = std::string(name) + std::to_string(i++);
      if (head == 0xFF)
         seeds.add(seedName, bytes);
      else
         seeds.add(seedName, joinSeed({head}, bytes.data(), bytes.size()));
   }
}

/// A fresh block reads the input, then registers and preloads as a client does; made ready, an object on it runs.
template <class Block, class Object> void readBlock(const U8* data, size_t size)
{
   world();
   fuzzSupport::readClientBlock<Block, Object>(data, size, exercise);
}

template <class Block> void blockSeeds(FuzzSeeds& seeds, const char* name)
{
   std::vector<U8> bytes(8192);
   BitStream stream(bytes.data(), S32(bytes.size()));
   serverObject<Block>(name)->packData(&stream);
   bytes.resize(size_t(stream.getPosition()));
   seeds.add(name, bytes);
}
} // namespace

#if defined(FUZZ_TRIGGER_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   world();
   readGhost(new GhostOf<Trigger>, data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   updateSeeds(seeds, "FuzzTrigger", {0xFFFFFFFF});
}
#elif defined(FUZZ_TRIGGER_DATA)
int fuzzOne(const U8* data, size_t size)
{
   readBlock<TriggerData, Trigger>(data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   blockSeeds<TriggerData>(seeds, "FuzzZone");
}
#elif defined(FUZZ_PHYSICAL_ZONE_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   world();
   readGhost(new GhostOf<PhysicalZone>, data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   updateSeeds(seeds, "FuzzPhysicalZone", {0xFFFFFFFF, PhysicalZone::ActiveMask});
}
#elif defined(FUZZ_TSSTATIC_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   world();
   readGhost(new GhostOf<TSStatic>, data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   updateSeeds(seeds, "FuzzGround", {0xFFFFFFFF, TSStatic::VisibilityMask, 0});
}
#elif defined(FUZZ_STATIC_SHAPE_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   world();
   readGhost(new GhostOf<StaticShape>, data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   updateSeeds(seeds, "FuzzStatic", {0xFFFFFFFF, StaticShape::PositionMask, StaticShape::LightingMask});
}
#elif defined(FUZZ_STATIC_SHAPE_DATA)
int fuzzOne(const U8* data, size_t size)
{
   readBlock<StaticShapeData, StaticShape>(data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   blockSeeds<StaticShapeData>(seeds, "FuzzCrate");
}
#elif defined(FUZZ_MISSION_AREA_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   world();
   readGhost(new GhostOf<MissionArea>, data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   updateSeeds(seeds, "FuzzArea", {0xFFFFFFFF, 0});
}
#elif defined(FUZZ_MISSION_MARKER_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   world();
   NetObject* ghost = data[0] & 1 ? static_cast<NetObject*>(new GhostOf<SpawnSphere>)
                                  : static_cast<NetObject*>(new GhostOf<WayPoint>);
   readGhost(ghost, data + 1, size - 1);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   updateSeeds(seeds, "FuzzWayPoint", {0xFFFFFFFF, WayPoint::HiddenMask}, 0);
   updateSeeds(seeds, "FuzzSpawnSphere", {0xFFFFFFFF}, 1);
}
#elif defined(FUZZ_SPAWN_MARKER_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   world();
   readGhost(new GhostOf<NPCSpawnMarker>, data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   updateSeeds(seeds, "FuzzSpawnMarker", {0xFFFFFFFF});
}
#endif
