// Fuzz targets of the game connection's readers:
// - FUZZ_GAME_PACKET: a packet body (game data with moves and the control
//   object's state, events with data blocks and ghost-always objects,
//   ghosts with game object updates) read by either end of a local pair;
//   the first byte picks the end.
// - FUZZ_DEMO_FILE: a demo file played back to its end.
// - FUZZ_SHAPE_BASE_DATA: a shape data block as the server sends it, read
//   and preloaded by the client; a block that preloads gets a ghost made on
//   it and run for a few ticks.
// - FUZZ_SHAPE_BASE_GHOST: a shape ghost's update read by a fresh ghost
//   (added afterwards, as the ghosting layer does) or by an added one (the
//   first byte picks); an accepted update is run for a few ticks.
// - FUZZ_PLAYER_DATA: a character data block as the server sends it, read
//   and preloaded by the client; a block that preloads gets a client
//   character made on it and run for a few frames.
// - FUZZ_IMAGE_DATA: a mounted image's data block as the server sends it,
//   read and preloaded by the client; a block that preloads is mounted on a
//   client shape, run through every state and asked for its transforms.
// - FUZZ_WEAPON_DATA: a weapon's data block, read and asked for its rating.
// - FUZZ_COMBAT_ITEM_DATA: a combat item's data block, read, registered and
//   preloaded by the client; a block that preloads gets a client item.
// - FUZZ_PLAYER_GHOST: a character ghost's update (the shape base's part,
//   then the character's) read by a fresh client object or an added one
//   (the first byte picks); an accepted update is run for a few frames.
// - FUZZ_CHOREOGRAPHER_GHOST: a combat choreographer's update with its
//   mover records read by a fresh client object or an added one (the first
//   byte picks), the characters it names ghosted; an accepted update is run
//   (its jump movers replay) for a few frames.
// - FUZZ_TIMER_BANK_GHOST: an initiative timer bank's update read by a ghost
//   copy holding as many button timers of its own as the first byte says
//   (at most 15); an accepted update is interpolated and queried.
// Seeds come from a small world of test shapes run for a few frames, and
// from packed blocks and updates of the shape writer's stage shape and the
// demo's character.
#include <string>

#include "core/bitStream.h"
#include "core/resManager.h"
#include "dgl/textureManager.h"
#include "fuzzTarget.h"
#include "game/combat/combatChoreographer.h"
#include "game/combat/combatItem.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/weaponData.h"
#include "game/debris.h"
#include "game/explosion.h"
#include "game/particleEmitter.h"
#include "game/processList.h"
#include "game/projectile.h"
#include "game/shapeBaseImage.h"
#include "game/simPath.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "net/netEvent.h"
#include "playerTestObjects.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"
#include "support/testSupport.h"
#include "ts/tsShape.h"

using namespace gameTest;

#if defined(FUZZ_GAME_PACKET) || defined(FUZZ_DEMO_FILE)
namespace
{
/// A world of four shapes, ghosting on, one control object; the pair.
struct World
{
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
};

World startWorld()
{
   startGameWorld();
   gServerProcessList.reset();
   gClientProcessList.reset();
   TestGameData* data = makeTestData("FuzzData");
   if (!data)
      fuzzFail("the test data block could not be registered");
   TestShape* control = nullptr;
   for (int i = 0; i < 4; i++)
   {
      TestShape* shape = makeTestShape(data, {F32(i) * 3, 0, 0});
      if (!control)
         control = shape;
   }
   World world;
   if (!connectGamePair(world.client, world.server))
      fuzzFail("the local pair could not be made");
   world.server->transmitDataBlocks(1);
   world.server->activateGhosting();
   world.server->setControlObject(control);
   return world;
}

void checkNoNotesLeft()
{
   if (NetEventNote::getLiveCount() != 0)
      fuzzFail("event notes outlived their connections");
}
} // namespace
#elif !defined(FUZZ_TIMER_BANK_GHOST)
namespace
{
#if defined(FUZZ_SHAPE_BASE_DATA) || defined(FUZZ_SHAPE_BASE_GHOST) || defined(FUZZ_IMAGE_DATA) || \
   defined(FUZZ_COMBAT_ITEM_DATA)
/// Where the stage shape is filed in the resource dictionary.
constexpr const char* StagePath = "shapeBaseFiles/stage.dts";

/// The stage shape filed once (the dictionary outlives the worlds) and the
/// texture manager a client has.
void fileStageShape()
{
   static bool filed = false;
   if (filed)
      return;
   filed = true;
   if (!shapeBaseTest::fileShapeResource(StagePath, shapeBaseTest::stageShape()))
      fuzzFail("the stage shape could not be filed");
   TextureManager::create();
}
#endif

#if defined(FUZZ_SHAPE_BASE_DATA) || defined(FUZZ_SHAPE_BASE_GHOST) || defined(FUZZ_IMAGE_DATA)
/// A data block on the stage shape, preloaded for the server.
TestGameData* makeStageData(const char* name)
{
   TestGameData* data = makeTestData(name);
   if (!data)
      fuzzFail("the stage data block could not be registered");
   data->shapeName = StringTable::insert(StagePath);
   char error[256] = "";
   if (!data->preload(true, error, sizeof(error)))
      fuzzFail(error);
   return data;
}
#endif

#if !defined(FUZZ_WEAPON_DATA)
/// Ticks an accepted client object as a frame would.
void runGhost(ShapeBase* ghost)
{
   for (int tick = 0; tick < 3; tick++)
   {
      ghost->processTick(nullptr);
      ghost->interpolateTick(0.5f);
      ghost->advanceTime(0.032f);
   }
   Matrix4F eye;
   ghost->getRenderEyeTransform(&eye);
   ghost->getCameraFov();
}
#endif

#if defined(FUZZ_SHAPE_BASE_DATA) || defined(FUZZ_PLAYER_DATA) || defined(FUZZ_IMAGE_DATA) || \
   defined(FUZZ_WEAPON_DATA) || defined(FUZZ_COMBAT_ITEM_DATA)
/// A data block as the server sends it.
std::vector<U8> packed(SimDataBlock* block)
{
   std::vector<U8> bytes(16384);
   BitStream stream(bytes.data(), S32(bytes.size()));
   block->packData(&stream);
   bytes.resize(size_t(stream.getPosition()));
   return bytes;
}

/// The input read into block and preloaded as the client does; whether the block is usable.
bool receiveBlock(const U8* data, size_t size, SimDataBlock* block)
{
   std::vector<U8> bytes(data, data + size);
   BitStream stream(bytes.data(), S32(bytes.size()));
   block->unpackData(&stream);
   char error[256] = "";
   return block->assignId() && block->registerObject() && block->preload(false, error, sizeof(error));
}

/// A client object (made a ghost) on block, added and run, then deleted; more runs on it first.
template <class Ghost> void runGhostOn(Ghost* ghost, GameBaseData* block, void (*more)(Ghost*) = nullptr)
{
   ghost->setDataBlock(block);
   if (!ghost->registerObject())
   {
      delete ghost;
      return;
   }
   runGhost(ghost);
   if (more)
      more(ghost);
   ghost->deleteObject();
}
#endif

#if defined(FUZZ_SHAPE_BASE_GHOST) || defined(FUZZ_PLAYER_GHOST) || defined(FUZZ_CHOREOGRAPHER_GHOST)
/// Ghosting on the pair from scope's view, run until the ghosts are there.
void startGhosting(testSupport::LocalPair& pair, GameBase* scope)
{
   pair.server->setSendsGhosts(true);
   pair.client->setReceivesGhosts(true);
   pair.server->setScopeObject(scope);
   pair.server->activateGhosting();
   runFrames(10);
}

/// An update of mask written by shape for a fresh ghost (mode 0) or an added
/// one (mode 1, never an initial update: the layout of a few parts differs
/// between them), with the mode byte in front.
std::vector<U8> packedUpdate(NetConnection* connection, U8 mode, ShapeBase* shape, U32 mask)
{
   if (mode & 1)
      mask &= ~U32(ShapeBase::InitialUpdateMask);
   std::vector<U8> bytes(4096);
   BitStream stream(bytes.data(), S32(bytes.size()));
   shape->packUpdate(connection, mask, &stream);
   bytes.resize(size_t(stream.getPosition()));
   return joinSeed({mode}, bytes.data(), bytes.size());
}

/// The input's update (after its mode byte) read by ghost, fresh or added on
/// block as the mode byte says; an accepted update is run, then the ghost goes.
void readGhostUpdate(const U8* data, size_t size, ShapeBase* ghost, GameBaseData* block, NetConnection* connection)
{
   const bool added = data[0] & 1;
   if (added)
   {
      ghost->setDataBlock(block);
      if (!ghost->registerObject())
         fuzzFail("a ghost on the world's block was refused");
   }
   std::vector<U8> body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   ghost->unpackUpdate(connection, &stream);
   // The ghosting layer drops the connection on an error, and a fresh
   // ghost it cannot add: either way the ghost goes.
   const bool refused = NetConnection::getErrorBuffer()[0] != 0;
   NetConnection::clearLastError();
   if (!refused && (added || ghost->registerObject()))
      runGhost(ghost);
   if (ghost->isProperlyAdded())
      ghost->deleteObject();
   else
      delete ghost;
}
#endif

#if defined(FUZZ_PLAYER_GHOST) || defined(FUZZ_CHOREOGRAPHER_GHOST)
/// The pair with a character ghosted (so references resolve) and its data
/// block, made once: each input adds and removes only its own client object.
struct CharacterWorld
{
   testSupport::LocalPair pair;
   PlayerData* data = nullptr;
   playerTest::TestPlayer* character = nullptr;
   playerTest::TestPlayer* other = nullptr;
};

CharacterWorld& characterWorld()
{
   static CharacterWorld* world = nullptr;
   if (world)
      return *world;
   world = new CharacterWorld;
   startGameWorld();
   if (!playerTest::fileCharacterShape())
      fuzzFail("the character shape could not be filed");
   TextureManager::create();
   if (!startLocalPair(world->pair))
      fuzzFail("the local pair could not be made");
   world->data = playerTest::makeCharacterData("GhostHero");
   if (!world->data)
      fuzzFail("the character data block was refused");
   world->character = playerTest::makeCharacter(world->data, {});
   world->other = playerTest::makeCharacter(world->data, {0, 3, 0});
   // The speech an update asks for reaches the script and the bubble it names.
   Con::evaluate("function SpeakTS(%bubble, %at, %name, %a, %b, %clear) { $fuzzSpoke++; }"
                 "function UpdateBubblePosTS(%bubble, %at, %id) { $fuzzBubbleMoved++; }"
                 "function ShutUp(%name) {}"
                 "new GuiControl(Bubble);");
   startGhosting(world->pair, world->character);
   if (world->pair.server->getGhostIndex(world->other) < 0)
      fuzzFail("the other character was not ghosted");
   return *world;
}
#endif
} // namespace
#endif

#if defined(FUZZ_GAME_PACKET)

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   World world = startWorld();
   SimObjectPtr<GameConnection> alive = data[0] & 1 ? world.client : world.server;
   runFrames(2);
   // The pair must still stand before the input is read: anything else is a
   // fault of the world, not of the packet.
   if (alive.isNull())
      fuzzFail("the local pair ended before the packet was read");
   GameConnection* receiver = alive;
   std::vector<U8> body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   receiver->readPacketBody(&stream);
   if (!alive.isNull() && NetConnection::getErrorBuffer()[0])
      receiver->onPacketError(NetConnection::getErrorBuffer());
   NetConnection::clearLastError();
   stopGameWorld();
   checkNoNotesLeft();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   World world = startWorld();
   for (int frame = 0; frame < 6; frame++)
   {
      for (U8 toClient = 0; toClient < 2; toClient++)
      {
         GameConnection* writer = toClient ? world.server : world.client;
         std::vector<U8> bytes(NetConnection::MaxPacketSize + 1);
         BitStream stream(bytes.data() + 1, S32(NetConnection::MaxPacketSize));
         NetConnection::SentPacketNote* note = writer->newSentPacketNote();
         writer->writePacketBody(&stream, note);
         writer->packetDropped(note);
         delete note;
         bytes[0] = toClient;
         bytes.resize(1 + stream.getPosition());
         seeds.add(std::string(toClient ? "to_client" : "to_server") + std::to_string(frame), bytes);
      }
      runFrames(1);
   }
   stopGameWorld();
}

#elif defined(FUZZ_DEMO_FILE)

int fuzzOne(const U8* data, size_t size)
{
   startGameWorld();
   gClientProcessList.reset();
   testSupport::TempFolder folder("demo_fuzz");
   const std::string path = folder.file("input.dem");
   testSupport::writeFile(path, data, size);
   GameConnection* player = new GameConnection;
   player->registerObject();
   SimObjectPtr<GameConnection> alive = player;
   if (player->replayDemoRecord(path.c_str()))
   {
      player->onEstablished(true);
      // Each tick plays at least one block: the file's size bounds the ticks.
      for (size_t tick = 0; tick <= size && !alive.isNull(); tick++)
         gClientProcessList.advanceClientTime(ProcessList::TickMs);
   }
   if (!alive.isNull())
      player->deleteObject();
   NetConnection::clearLastError();
   stopGameWorld();
   checkNoNotesLeft();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   World world = startWorld();
   runFrames(10);
   testSupport::TempFolder folder("demo_seed");
   const std::string path = folder.file("seed.dem");
   world.client->startDemoRecord(path.c_str());
   runFrames(6);
   world.client->stopRecording();
   seeds.add("recorded", testSupport::readFile(path));
   stopGameWorld();
}

#elif defined(FUZZ_SHAPE_BASE_DATA)

namespace
{
/// The blocks a received shape block may refer to, in a fresh world.
struct DataWorld
{
   ExplosionData* explosion = nullptr;
   DebrisData* debris = nullptr;
};

DataWorld startDataWorld()
{
   startGameWorld();
   fileStageShape();
   DataWorld world;
   world.explosion = new ExplosionData;
   world.debris = new DebrisData;
   if (!world.explosion->assignId() || !world.explosion->registerObject() || !world.debris->assignId() ||
       !world.debris->registerObject())
      fuzzFail("the referenced blocks could not be registered");
   return world;
}

} // namespace

int fuzzOne(const U8* data, size_t size)
{
   startDataWorld();
   TestGameData* block = new TestGameData;
   if (receiveBlock(data, size, block))
   {
      // What preload derived must hold for a ghost on the block.
      block->getDebrisData();
      TestShape* ghost = new TestShape;
      ghost->forceGhost();
      runGhostOn(ghost, block);
   }
   stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   DataWorld world = startDataWorld();
   TestGameData* bare = makeTestData("Bare");
   seeds.add("bare", packed(bare));
   TestGameData* stage = makeStageData("Stage");
   seeds.add("stage", packed(stage));
   TestGameData* full = makeStageData("Full");
   full->computeCRC = true;
   full->explosion = world.explosion;
   full->debris = world.debris;
   full->debrisShapeName = StringTable::insert(StagePath);
   full->cloakTexName = StringTable::insert("shapeBaseFiles/cloak");
   full->hudImageNameFriendly[0] = StringTable::insert("shapeBaseFiles/friend");
   full->hudRenderCenter[0] = true;
   full->mass = 20;
   full->maxEnergy = 50;
   full->destroyedLevel = 0.5f;
   full->cameraMinFov = 10;
   full->cameraMaxFov = 70;
   full->shadowEnable = true;
   full->useEyePoint = true;
   full->characterType = StringTable::insert("Hero");
   full->speed = 7;
   char error[256] = "";
   if (!full->preload(true, error, sizeof(error)))
      fuzzFail(error);
   seeds.add("full", packed(full));
   stopGameWorld();
}

#elif defined(FUZZ_SHAPE_BASE_GHOST)

namespace
{
/// The pair with a stage shape ghosted (so mounts resolve), the stage's
/// block and an image block, made once: each input adds and removes only
/// its own ghost.
struct GhostWorld
{
   testSupport::LocalPair pair;
   TestGameData* data = nullptr;
   ShapeBaseImageData* image = nullptr;
   TestShape* stage = nullptr;
   TestShape* shape = nullptr;
};

GhostWorld& ghostWorld()
{
   static GhostWorld* world = nullptr;
   if (world)
      return *world;
   world = new GhostWorld;
   startGameWorld();
   fileStageShape();
   if (!startLocalPair(world->pair))
      fuzzFail("the local pair could not be made");
   world->data = makeStageData("GhostStage");
   world->image = new ShapeBaseImageData;
   world->image->lightType = ShapeBaseImageData::ConstantLight;
   if (!world->image->assignId() || !world->image->registerObject())
      fuzzFail("the image block could not be registered");
   world->stage = makeTestShape(world->data);
   world->shape = makeTestShape(world->data, {0, 5, 0});
   startGhosting(world->pair, world->stage);
   if (world->pair.server->getGhostIndex(world->stage) < 0)
      fuzzFail("the stage was not ghosted");
   return *world;
}

std::vector<U8> packedUpdate(U8 mode, ShapeBase* shape, U32 mask)
{
   return packedUpdate(ghostWorld().pair.server, mode, shape, mask);
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   GhostWorld& world = ghostWorld();
   TestShape* ghost = new TestShape;
   ghost->forceGhost();
   readGhostUpdate(data, size, ghost, world.data, world.pair.client);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   GhostWorld& world = ghostWorld();
   TestShape* shape = world.shape;
   for (U8 mode = 0; mode < 2; mode++)
      seeds.add("initial" + std::to_string(mode), packedUpdate(mode, shape, 0xFFFFFFFF));

   ShapeBaseStats& stats = shape->getStats();
   stats.maxHitPoints = 400;
   stats.hitPoints = 300;
   stats.level = 3;
   stats.xp = 777;
   stats.precalculatedDamage = -5;
   shape->setDamageState(ShapeBase::Disabled);
   const TSShape* stageShape = world.data->shape;
   shape->setThreadSequence(0, stageShape->findSequence(stageShape->findName("spin")), true);
   shape->setThreadSequence(1, stageShape->findSequence(stageShape->findName("open")), true);
   shape->setThreadDir(1, false);
   shape->mountImage(world.image, 2, true, 0);
   shape->setCloakedState(true);
   shape->setInvincibleMode(2, 0.1f);
   shape->setShapeName("Totem");
   shape->setSkinName("red");
   shape->setSoundSlot(3, true, world.image->getId());
   if (!world.stage->mountObject(shape, 1))
      fuzzFail("the shape could not be mounted");
   for (U8 mode = 0; mode < 2; mode++)
      seeds.add("changed" + std::to_string(mode), packedUpdate(mode, shape, 0xFFFFFFFF));
   seeds.add("stats", packedUpdate(1, shape, ShapeBase::StatsMask));
   seeds.add("threads", packedUpdate(1, shape, ShapeBase::ThreadSlotsMask));
   seeds.add("mount", packedUpdate(1, shape, ShapeBase::MountMask));
   seeds.add("images", packedUpdate(1, shape, ShapeBase::ImageSlotsMask));
   shape->unmount();
   shape->setDamageState(ShapeBase::Destroyed);
   seeds.add("destroyed", packedUpdate(0, shape, 0xFFFFFFFF));
}

#elif defined(FUZZ_PLAYER_DATA)

namespace
{
/// A world with the character shape filed and the texture manager a client has.
void startCharacterWorld()
{
   startGameWorld();
   static bool filed = false;
   if (!filed)
   {
      filed = true;
      if (!playerTest::fileCharacterShape())
         fuzzFail("the character shape could not be filed");
      TextureManager::create();
   }
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   startCharacterWorld();
   PlayerData* block = new PlayerData;
   if (receiveBlock(data, size, block))
   {
      // What preload derived must hold for a client character on the block.
      block->getRandomBloodColor();
      block->getRandomBloodDecal();
      playerTest::TestPlayer* ghost = new playerTest::TestPlayer;
      ghost->makeGhostOf(nullptr);
      runGhostOn<Player>(ghost, block, [](Player* character) {
         for (S32 state = 0; state < Player::NumAnimStates; state++)
            character->setAnimState(state, 0.5f);
      });
   }
   stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   startCharacterWorld();
   PlayerData* plain = playerTest::makeCharacterData("PlainHero");
   if (!plain)
      fuzzFail("the character data block was refused");
   seeds.add("character", packed(plain));
   PlayerData* full = playerTest::makeCharacterData("FullHero");
   full->maxForwardSpeed = 7;
   full->jumpDelay = 99;
   full->weaponName[3] = StringTable::insert("Axe");
   full->bloodColor[1] = {0.5f, 0.1f, 0, 1};
   full->attackEffects[2].effect = StringTable::insert("Sparks");
   full->motionTextureName[1] = StringTable::insert("quorl/data/trail");
   full->weaponMotionMountNumber[2] = 1;
   full->billboardTextureName[0] = StringTable::insert("quorl/data/billboard");
   full->constantParticleDataName[3] = StringTable::insert("Smoke");
   full->combatSound[19] = StringTable::insert("quorl_ep1/last");
   full->mDecalDataId = plain->getId();
   full->mDustEmitterId = plain->getId();
   full->mBloodDecalIds[1] = 4000;
   seeds.add("full", packed(full));
   stopGameWorld();
}

#elif defined(FUZZ_PLAYER_GHOST)

namespace
{
std::vector<U8> packedUpdate(U8 mode, Player* character, U32 mask)
{
   return packedUpdate(characterWorld().pair.server, mode, character, mask);
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   CharacterWorld& world = characterWorld();
   playerTest::TestPlayer* ghost = new playerTest::TestPlayer;
   ghost->makeGhostOf(world.character);
   readGhostUpdate(data, size, ghost, world.data, world.pair.client);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   CharacterWorld& world = characterWorld();
   playerTest::TestPlayer* character = world.character;
   for (U8 mode = 0; mode < 2; mode++)
      seeds.add("initial" + std::to_string(mode), packedUpdate(mode, character, 0xFFFFFFFF));
   character->spawnAsleep = true;
   character->setInParty(true);
   character->setVesk(true);
   character->requestSpeak("Bubble", 3, -7);
   character->setHasSomethingToSay(true);
   character->markContextIconsEnabled(true);
   character->mFacePartNames[1] = StringTable::insert("eyesWide");
   character->mCurrentMountPropName = StringTable::insert("Club");
   character->mInCombat = true;
   character->mHitCounter = 12;
   character->mSelectionRingMode = 2;
   character->mOpponent = world.other;
   character->mTargetProp = world.other;
   for (U8 mode = 0; mode < 2; mode++)
      seeds.add("changed" + std::to_string(mode), packedUpdate(mode, character, 0xFFFFFFFF));
   seeds.add("speech", packedUpdate(1, character, Player::SpeechMask));
   seeds.add("combat", packedUpdate(1, character, Player::CombatMask));
   seeds.add("appearance", packedUpdate(1, character, Player::AppearanceMask));
   character->clearSpeak();
   seeds.add("stop", packedUpdate(1, character, Player::SpeechMask | Player::PartyMask));
}

#elif defined(FUZZ_CHOREOGRAPHER_GHOST)

namespace
{
/// A client object made by hand, as the ghosting layer makes one.
class ChoreographerGhost : public CombatChoreographer
{
public:
   ChoreographerGhost() { mNetFlags = IsGhost; }
};

/// The choreographer's data block, made once.
BehaviourBaseData* stageData()
{
   static BehaviourBaseData* data = nullptr;
   if (data)
      return data;
   data = new BehaviourBaseData;
   data->assignName("GhostStage");
   char error[256] = "";
   if (!data->assignId() || !data->registerObject() || !data->preload(true, error, sizeof(error)))
      fuzzFail("the choreographer's data block was refused");
   return data;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   CharacterWorld& world = characterWorld();
   readGhostUpdate(data, size, new ChoreographerGhost, stageData(), world.pair.client);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   CharacterWorld& world = characterWorld();
   CombatChoreographer* stage = new CombatChoreographer;
   stage->setDataBlock(stageData());
   Marker* spot = new Marker;
   Matrix4F placement;
   placement.setPosition({2, 5, 0});
   spot->setTransform(placement);
   if (!stage->registerObject() || !spot->registerObject())
      fuzzFail("the choreographer or its marker was refused");
   // One mover of each kind: a small character's jump, a walk, a teleport never started.
   world.character->setScale({0.5f, 0.5f, 0.5f});
   stage->createMover(JumpMovement, 0);
   stage->getMover(0)->start(world.character, spot, 1.0f);
   stage->createMover(WalkMovement, 3);
   stage->getMover(3)->start(world.other, spot, 1.0f);
   stage->createMover(TeleportMovement, 7);
   NetConnection* server = world.pair.server;
   for (U8 mode = 0; mode < 2; mode++)
      seeds.add("initial" + std::to_string(mode), packedUpdate(server, mode, stage, 0xFFFFFFFF));
   stage->getMover(0)->processTick();
   seeds.add("states", packedUpdate(server, 1, stage, CombatChoreographer::MoverStateMask));
   stage->createMover(5, 9);
   seeds.add("list", packedUpdate(server, 1, stage, CombatChoreographer::MoverListMask));
   world.character->setScale({1, 1, 1});
   stage->deleteObject();
   spot->deleteObject();
}

#elif defined(FUZZ_IMAGE_DATA)

namespace
{
constexpr const char* SwordPath = "shapeBaseFiles/sword.dts";

/// The stage and the sword filed once; a fresh world with the blocks a received image may name.
TestGameData* startImageWorld()
{
   startGameWorld();
   fileStageShape();
   static bool filed = false;
   if (!filed)
   {
      filed = true;
      if (!shapeBaseTest::fileShapeResource(SwordPath, shapeBaseTest::swordShape()))
         fuzzFail("the sword shape could not be filed");
   }
   const std::pair<SimDataBlock*, const char*> referenced[] = {
      {new DebrisData, "FuzzCasing"}, {new NewParticleEmitterDataBlock, "FuzzEmitter"}, {new ProjectileData, "FuzzProjectile"}};
   for (const auto& [block, name] : referenced)
   {
      block->assignName(name);
      if (!block->assignId() || !block->registerObject())
         fuzzFail("a referenced block could not be registered");
   }
   return makeStageData("ImageStage");
}

/// The received image a client shape carries through every state.
ShapeBaseImageData* gReceivedImage = nullptr;

void runImage(TestShape* carrier)
{
   carrier->mountImage(gReceivedImage, 0, true, 0);
   for (U32 state = 0; state < ShapeBaseImageData::MaxStates; state++)
   {
      carrier->setImageState(0, state, true);
      carrier->updateImageState(0, 0.032f);
      carrier->updateImageAnimation(0, 0.032f);
      carrier->getMountedImageRecord(0).triggerDown = state % 2 == 0;
   }
   Matrix4F matrix;
   carrier->getRenderImageTransform(0, &matrix);
   carrier->getRetractionTransform(0, &matrix);
   carrier->getRenderMuzzleVector(0);
   carrier->isImageReady(0);
   carrier->registerLights(nullptr, false);
   carrier->unmountImage(0);
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   TestGameData* stage = startImageWorld();
   ShapeBaseImageData* block = new ShapeBaseImageData;
   if (receiveBlock(data, size, block))
   {
      gReceivedImage = block;
      TestShape* carrier = new TestShape;
      carrier->forceGhost();
      runGhostOn<TestShape>(carrier, stage, runImage);
   }
   stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   startImageWorld();
   const char* images[][2] = {
      {"BareImage", "stateName[0] = \"Only\";"},
      {"SwordImage", "mountPoint = 0; offset = \"0 0 0.1\"; lightType = \"PulsingLight\"; casing = FuzzCasing;"
                     "projectile = FuzzProjectile; computeCRC = true;"
                     "stateName[0] = \"Ready\"; stateTransitionOnTriggerDown[0] = \"Fire\";"
                     "stateSpinThread[0] = \"FullSpeed\"; stateEmitter[0] = FuzzEmitter; stateEmitterTime[0] = 1;"
                     "stateName[1] = \"Fire\"; stateFire[1] = true; stateSequence[1] = \"fire\";"
                     "stateSequenceRandomFlash[1] = true; stateTimeoutValue[1] = 0.3; stateEjectShell[1] = true;"
                     "stateRecoil[1] = \"LightRecoil\"; stateTransitionOnTimeout[1] = \"Reload\";"
                     "stateName[2] = \"Reload\"; stateSequence[2] = \"spin\"; stateTimeoutValue[2] = 0.5;"
                     "stateSpinThread[2] = \"SpinDown\"; stateEnergyDrain[2] = 1; stateLoadedFlag[2] = \"Empty\";"
                     "stateTransitionOnTimeout[2] = \"Ready\"; stateTransitionOnNotLoaded[2] = \"Ready\";"},
   };
   for (const auto& image : images)
   {
      Con::evaluatef("datablock ShapeBaseImageData(%s) { shapeFile = \"%s\"; %s };", image[0], SwordPath, image[1]);
      ShapeBaseImageData* block = dynamic_cast<ShapeBaseImageData*>(Sim::findObject(image[0]));
      char error[256] = "";
      if (!block || !block->preload(true, error, sizeof(error)))
         fuzzFail(error);
      seeds.add(image[0], packed(block));
   }
   stopGameWorld();
}

#elif defined(FUZZ_WEAPON_DATA)

int fuzzOne(const U8* data, size_t size)
{
   startGameWorld();
   WeaponData* block = new WeaponData;
   if (receiveBlock(data, size, block))
   {
      // What a holder reads of it.
      if (!block->propName || !block->secondPropName)
         fuzzFail("a received weapon has no prop names");
      block->getAdjustedWeaponPowerRating();
   }
   stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   startGameWorld();
   WeaponData plain;
   seeds.add("plain", packed(&plain));
   WeaponData full;
   full.propName = StringTable::insert("SwordImage");
   full.secondPropName = StringTable::insert("ShieldImage");
   full.persistent = true;
   full.unmountSecondProp = false;
   full.weaponPowerRating = 2.5f;
   seeds.add("full", packed(&full));
   stopGameWorld();
}

#elif defined(FUZZ_COMBAT_ITEM_DATA)

namespace
{
/// A client copy of an item, as the ghosting layer makes one.
struct GhostItem : CombatItem
{
   GhostItem() { mNetFlags = IsGhost; }
};

/// A fresh world with the stage filed and an emitter a received item may name.
NewParticleEmitterDataBlock* startItemWorld()
{
   startGameWorld();
   fileStageShape();
   NewParticleEmitterDataBlock* emitter = new NewParticleEmitterDataBlock;
   emitter->assignName("FuzzSparkle");
   if (!emitter->assignId() || !emitter->registerObject())
      fuzzFail("the emitter block could not be registered");
   return emitter;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   startItemWorld();
   CombatItemData* block = new CombatItemData;
   if (receiveBlock(data, size, block))
   {
      // A client copy on the block: it has no body, so it only runs its effect.
      runGhostOn<CombatItem>(new GhostItem, block, [](CombatItem* copy) {
         copy->triggerParticleEffect();
         copy->advanceTime(0.032f);
         copy->throwAt({1, 2, 3});
         copy->freeze();
      });
   }
   stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   NewParticleEmitterDataBlock* emitter = startItemWorld();
   CombatItemData plain;
   seeds.add("plain", packed(&plain));
   CombatItemData full;
   full.shapeName = StringTable::insert(StagePath);
   full.sticky = true;
   full.collideWithProps = true;
   full.stopTime = 0.25f;
   full.distractedAttackCount = 2;
   full.closeDistance = 3;
   full.particleEmitter = emitter;
   full.particleOffset = {0, 0, 0.5f};
   seeds.add("full", packed(&full));
   stopGameWorld();
}

#elif defined(FUZZ_TIMER_BANK_GHOST)

namespace
{
/// A ghost copy of a bank, as the ghosting layer makes one.
struct GhostBank : InitiativeTimerBank
{
   GhostBank() { mNetFlags = IsGhost; }
};

/// The bank's update of its state, with the ghost's button count in front.
std::vector<U8> packedBank(InitiativeTimerBank& bank, U8 buttons)
{
   std::vector<U8> bytes(4096);
   BitStream stream(bytes.data(), S32(bytes.size()));
   bank.packUpdate(nullptr, InitiativeTimerBank::UpdateMask, &stream);
   bytes.resize(size_t(stream.getPosition()));
   return joinSeed({buttons}, bytes.data(), bytes.size());
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   GhostBank ghost;
   const U32 buttons = data[0] & 15;
   for (U32 i = 0; i < buttons; i++)
      ghost.createButtonTimer(F32(i + 1), S32(i));
   std::vector<U8> body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   ghost.unpackUpdate(nullptr, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0;
   NetConnection::clearLastError();
   if (refused)
   {
      if (ghost.getTimers().size() != buttons)
         fuzzFail("a refused update changed the timers");
      return 0;
   }
   size_t kept = 0;
   for (const InitiativeTimer& timer : ghost.getTimers())
      kept += timer.kind == InitiativeTimer::ButtonTimer;
   if (kept < buttons)
      fuzzFail("the ghost's own button timers were lost");
   for (F32 delta : {0.5f, 0.0f, 0.25f})
      ghost.interpolateTimers(delta);
   for (const InitiativeTimer& timer : ghost.getTimers())
      ghost.getInitiativePercentage(timer.id);
   ghost.isSpecialAttackReady();
   ghost.getTeamUpInitiativePercentage();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   InitiativeTimerBank bank;
   seeds.add("empty", packedBank(bank, 0));
   bank.createButtonTimer(2, 7);
   bank.createButtonTimer(15, 8);
   bank.createButtonTimer(1.5f, 9);
   bank.activate();
   bank.fillTimers(0.25f, -1);
   seeds.add("adjusted", packedBank(bank, 2));
   bank.calculatePostCombatInitiative(0.5f);
   seeds.add("post_combat", packedBank(bank, 11));
   bank.restartTimers();
   seeds.add("refilled", packedBank(bank, 3));
   bank.zeroAllTimers();
   bank.deactivate();
   seeds.add("zeroed", packedBank(bank, 15));
}

#endif
