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
// - the adventure's readers: FUZZ_CONTEXT_ZONE_UPDATE (a context zone's
//   ghost update), FUZZ_ITEM_UPDATE (by the first byte: an item's ghost
//   update, an ItemData or an AdventureItemData block), FUZZ_CRAP_ITEM_RECORD
//   (the appearance record read into a set built from a figure of three
//   slots) and FUZZ_ATTACK_MOVE_PACKET (by the first byte: the walk's or the
//   slide's packet record, then the slide placed on its line), and
//   FUZZ_SAVE_GAME (a save game's text, checked and, when let through,
//   executed in place of the table in play, as Load Game does).
// Seeds are the updates and blocks of a small world on a local pair.
#include <vector>

#include "clientCopyFuzzSupport.h"
#include "collision/odePhysics.h"
#include "core/bitStream.h"
#include "fuzzTarget.h"
#include "game/contextZone.h"
#include "game/crapItemSet.h"
#include "game/gameState.h"
#include "game/item.h"
#include "game/missionArea.h"
#include "game/missionMarker.h"
#include "game/physicalZone.h"
#include "game/playerAttackMove.h"
#include "game/processList.h"
#include "game/staticShape.h"
#include "game/trigger.h"
#include "game/tsStatic.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneState.h"
#include "shapeDescription.h"
#include "shapeFixtures.h"
#include "ts/tsShapeInstance.h"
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
   if (!shapeBaseTest::fileShapeResource("quorl/data/shapes/ground.dts", shapeBaseTest::demoShape("ground.txt")) ||
       !shapeBaseTest::fileShapeResource("quorl/data/shapes/potion.dts", shapeBaseTest::potionShape()))
      fuzzFail("the ground or potion shape could not be filed");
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
      "new NPCSpawnMarker(FuzzSpawnMarker) { Colour = \"0 1 0 1\"; };"
      "new ContextZone(FuzzContextZone) { polyhedron = \"0 0 0 2 0 0 0 2 0 0 0 2\"; contextIconsOnMouse = 1; };"
      "datablock ItemData(FuzzPotion) { shapeFile = \"quorl/data/shapes/potion.dts\"; sticky = 1;"
      "   lightType = \"PulsingLight\"; maxVelocity = 8; gravityMod = 0.5; };"
      "datablock AdventureItemData(FuzzKey) { shapeFile = \"quorl/data/shapes/potion.dts\"; gameStateFieldName = \"adv_Key\"; };"
      "new Item(FuzzItem) { dataBlock = FuzzPotion; position = \"1 1 2\"; rotate = 1; };");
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
#elif defined(FUZZ_CONTEXT_ZONE_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   world();
   readGhost(new GhostOf<ContextZone>, data, size);
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   updateSeeds(seeds, "FuzzContextZone", {0xFFFFFFFF, ContextZone::PlacementMask});
}
#elif defined(FUZZ_ITEM_UPDATE)
int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   world();
   switch (data[0] % 3)
   {
   case 0:
      readGhost(new GhostOf<Item>, data + 1, size - 1);
      break;
   case 1:
      readBlock<ItemData, Item>(data + 1, size - 1);
      break;
   default:
      readBlock<AdventureItemData, Item>(data + 1, size - 1);
      break;
   }
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   world();
   updateSeeds(seeds, "FuzzItem", {0xFFFFFFFF, Item::PositionMask | Item::RotationMask, Item::PositionMask}, 0);
   for (const auto& [head, name] : {std::pair<U8, const char*>{1, "FuzzPotion"}, {2, "FuzzKey"}})
   {
      std::vector<U8> bytes(8192);
      BitStream stream(bytes.data(), S32(bytes.size()));
      serverObject<SimDataBlock>(name)->packData(&stream);
      seeds.add(name, joinSeed({head}, bytes.data(), size_t(stream.getPosition())));
   }
}
#elif defined(FUZZ_CRAP_ITEM_RECORD)
namespace
{
/// A figure of three slots (hair of three types, head, hands) on toon shaders.
struct Figure
{
   Figure()
   {
      const char* text = "node root -\nmaterial hair.png shader 0\nshader crap_toon\nparam name string hair\n"
                         "param redColor Float3 1 0 0\nobject hair_short root box 0.1 0.1 0.1\n"
                         "object hair_long-b_2 root box 0.1 0.1 0.1\nobject hair_bun root box 0.1 0.1 0.1\n"
                         "object head_round root box 0.1 0.1 0.1\nobject hands_bare root box 0.1 0.1 0.1\n"
                         "detail detail0 16\n";
      shapeWriter::ShapeDesc desc;
      std::string error;
      if (!shapeWriter::parseDescription(text, desc, error))
         fuzzFail("the figure does not parse");
      shape = shapeFixtures::readShape(shapeWriter::writeShape(desc));
      if (!shape)
         fuzzFail("the figure does not read");
      instance = new TSShapeInstance(shape, true);
   }
   TSShape* shape = nullptr;
   TSShapeInstance* instance = nullptr;
};
} // namespace
int fuzzOne(const U8* data, size_t size)
{
   static Figure* figure = new Figure;
   CrapItemSet set;
   set.buildFromShape(figure->instance);
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   set.unpackUpdate(&stream);
   NetConnection::clearLastError();
   set.getItemColor("hair", 0);
   set.release();
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   static Figure* figure = new Figure;
   CrapItemSet set;
   set.buildFromShape(figure->instance);
   set.setItemType("hair", "long");
   set.setItemColor("hair", {0.5f, ColorHSV::Keep, 1, 1}, {}, {0, 0, 0, 1});
   set.hideItemByName("head");
   std::vector<U8> bytes(256);
   BitStream stream(bytes.data(), S32(bytes.size()));
   set.packUpdate(&stream);
   bytes.resize(size_t(stream.getPosition()));
   seeds.add("appearance", bytes);
   set.release();
}
#elif defined(FUZZ_SAVE_GAME)
int fuzzOne(const U8* data, size_t size)
{
   world();
   GameState::loadSaveGameText(std::string(reinterpret_cast<const char*>(data), size), "saves/fuzz.cs");
   if (GameState::smCurrent)
      GameState::smCurrent->deleteObject();
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("save", std::string_view("// saved by the game\nnew GameState(Progress) {\n   OrvinName = \"Orvin\";\n"
                                      "   XP_Vesk = \"120\";\n   Crap_Parts[2] = \"9\";\n"
                                      "   CurrentMission = \"quorl/data/missions/village.mis\";\n};\n"));
   seeds.add("escapes", std::string_view("new GameState(\"Progress\") {\n   OrvinName = \"\\\"; quit(); \\\"\";\n"
                                         "   CurrentMission = \"../elsewhere.mis\";\n};\n"));
   seeds.add("refused", std::string_view("new GameState(Progress) {\n   OrvinName = \"a\";\n};\necho(1);\n"));
}
#elif defined(FUZZ_ATTACK_MOVE_PACKET)
int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   std::vector<U8> body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   Matrix4F transform;
   Point3F velocity;
   if (data[0] & 1)
   {
      PlayerAttackSlide slide;
      if (slide.readPacket(&stream))
         slide.getTransform(transform, velocity);
   }
   else
   {
      PlayerAttackWalk walk;
      walk.readPacket(&stream);
   }
   return 0;
}
void fuzzSeeds(FuzzSeeds& seeds)
{
   for (U8 head : {U8(0), U8(1)})
   {
      std::vector<U8> bytes(128);
      BitStream stream(bytes.data(), S32(bytes.size()));
      PlayerAttackSlide slide;
      slide.writePacket(&stream);
      seeds.add(head ? "slide" : "walk", joinSeed({head}, bytes.data(), size_t(stream.getPosition())));
   }
}
#endif
