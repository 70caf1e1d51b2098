// Fuzz targets of the readers of both particle systems:
// - FUZZ_NEW_PARTICLE_BLOCKS: a particle (sprite, shape, state-prop),
//   emitter or node block of the game's particles as the server sends it (the first byte picks the
//   class), read, packed again and read back from its own packing; a
//   particle kind that a client preloads then runs in an emitter for a few
//   frames and is drawn over the recording GL table.
// - FUZZ_PARTICLE_NODE_UPDATE: an emitter node ghost's update read by a
//   fresh ghost, which is then added and run for a few frames.
// - FUZZ_ENGINE_PARTICLE_BLOCKS and FUZZ_ENGINE_PARTICLE_NODE_UPDATE: the
//   same for the engine's particles (ParticleData, ParticleEmitterData,
//   FEParticleEmitterData, ParticleEmitterNodeData; ParticleEmitterNode);
//   an emitter data block that registers and preloads runs an emitter in
//   the scene and one in GUI mode, both drawn.
// Seeds are the packed blocks and node updates of a small world.
#include <memory>
#include <vector>

#include "core/bitStream.h"
#include "core/iTickable.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "clientCopyFuzzSupport.h"
#include "fuzzTarget.h"
#include "game/engineParticleEmitterNode.h"
#include "game/particleEmitterNode.h"
#include "game/particlePlanarEmitter.h"
#include "game/particleShape.h"
#include "game/particleStateProp.h"
#include "game/particleSprite.h"
#include "game/processList.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"
#include "support/testSupport.h"

using namespace gameTest;

namespace
{
/// Runs script; the object it names.
SimObject* declare(const char* script, const char* name)
{
   Con::evaluate(script);
   return Sim::findObject(name);
}

/// A world with blocks of both systems (the game's: a sprite kind, an
/// emitter block and a planar one, a node block; the engine's: a particle,
/// an emitter, a GUI emitter and a node block); the GL recorder stands in
/// for the driver.
void startParticleWorld()
{
   startGameWorld();
   static bool recording = false;
   if (!recording)
   {
      recording = true;
      GLRecorder::install();
      GLRecorder::setLogging(false);
      TextureManager::create();
      createParticlePool();
   }
   if (!declare("datablock SpriteParticleDataBlock(FuzzGlow) { period = 20; lifetime = 200; };", "FuzzGlow") ||
       !declare("datablock NewParticleEmitterDataBlock(FuzzEmitter) { name[0] = \"FuzzGlow\"; };", "FuzzEmitter") ||
       !declare("datablock PlanarParticleEmitterDataBlock(FuzzMist) { name[0] = \"FuzzGlow\"; extentX = 2; };",
                "FuzzMist") ||
       !declare("datablock NewParticleEmitterNodeData(FuzzNode) { timeMultiple = 1; };", "FuzzNode") ||
       !declare("datablock ParticleData(FuzzDot) { lifetimeMS = 200; };", "FuzzDot") ||
       !declare("datablock ParticleEmitterData(FuzzDots) { particles = \"FuzzDot\"; ejectionPeriodMS = 10; };",
                "FuzzDots") ||
       !declare("datablock FEParticleEmitterData(FuzzMenu) { particles = \"FuzzDot FuzzDot\"; };", "FuzzMenu") ||
       !declare("datablock ParticleEmitterNodeData(FuzzEngineNode) { timeMultiple = 2; };", "FuzzEngineNode"))
      fuzzFail("the world's blocks could not be declared");
}

#if defined(FUZZ_NEW_PARTICLE_BLOCKS) || defined(FUZZ_ENGINE_PARTICLE_BLOCKS)
using fuzzSupport::packedBlock;
using fuzzSupport::unpackBlock;

/// What a received block packs to reads back to the same packing.
void checkRepacks(SimDataBlock* block, SimDataBlock* again)
{
   const std::vector<U8> first = packedBlock(block);
   unpackBlock(first, again);
   if (packedBlock(again) != first)
      fuzzFail("a received block does not repack to its own packing");
   delete again;
}

/// A received block registered under a name (deleted when refused), then
/// preloaded as a client preloads it; whether it is ready for use.
bool registerAndPreload(SimDataBlock* block)
{
   block->assignName(StringTable::insert("FuzzReceived"));
   if (!block->assignId() || !block->registerObject())
   {
      delete block;
      return false;
   }
   char error[256] = "";
   return block->preload(false, error, sizeof(error));
}

/// One input of a block target: its first byte picks the class (fresh), the
/// rest is read, packed again and read back, then registered and preloaded;
/// a block of T that is ready for use runs.
template <class T> void readBlock(const U8* data, size_t size, SimDataBlock* (*fresh)(U8), void (*run)(T*))
{
   if (size < 1)
      return;
   startParticleWorld();
   SimDataBlock* block = fresh(data[0]);
   unpackBlock(std::vector<U8>(data + 1, data + size), block);
   checkRepacks(block, fresh(data[0]));
   if (registerAndPreload(block))
      if (T* ready = dynamic_cast<T*>(block))
         run(ready);
   stopGameWorld();
}

/// The world's blocks of the names, each packed after its class byte (kinds).
void addBlockSeeds(FuzzSeeds& seeds, const std::vector<const char*>& names, const std::vector<U8>& kinds)
{
   for (size_t i = 0; i < names.size(); i++)
   {
      SimDataBlock* block = dynamic_cast<SimDataBlock*>(Sim::findObject(names[i]));
      if (!block)
         fuzzFail("a seed block is missing");
      const std::vector<U8> bytes = packedBlock(block);
      seeds.add(names[i], joinSeed({kinds[i]}, bytes.data(), bytes.size()));
   }
}

#else
/// A node class made a client ghost by hand, as the ghosting layer does.
template <class Node> class GhostOf : public Node
{
public:
   void forceGhost() { this->mNetFlags = NetObject::IsGhost; }
};

/// The pair and a server node, made once: each input adds and removes only its own ghost.
struct NodeWorld
{
   testSupport::LocalPair pair;
   GameBase* node = nullptr;
};

/// The world with the server node the script makes (named name).
NodeWorld& nodeWorld(const char* script, const char* name)
{
   static NodeWorld* world = nullptr;
   if (world)
      return *world;
   world = new NodeWorld;
   startParticleWorld();
   if (!startLocalPair(world->pair))
      fuzzFail("the local pair could not be made");
   world->node = dynamic_cast<GameBase*>(declare(script, name));
   if (!world->node)
      fuzzFail("the server node was refused");
   return *world;
}

std::vector<U8> packedUpdate(NodeWorld& world, U32 mask)
{
   std::vector<U8> bytes(4096);
   BitStream stream(bytes.data(), S32(bytes.size()));
   world.node->packUpdate(world.pair.server, mask, &stream);
   bytes.resize(size_t(stream.getPosition()));
   return bytes;
}

/// A fresh ghost of Node reads the input as its update; registered when it
/// is not refused (then run through exercise and deleted), else deleted.
template <class Node, class Exercise> void readGhost(NodeWorld& world, const U8* data, size_t size, Exercise exercise)
{
   GhostOf<Node>* ghost = new GhostOf<Node>;
   ghost->forceGhost();
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   ghost->unpackUpdate(world.pair.client, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0 || stream.getErrorFlag();
   NetConnection::clearLastError();
   if (!refused && ghost->registerObject())
   {
      exercise(ghost);
      ghost->deleteObject();
   }
   else
      delete ghost;
}
#endif

/// Frames of the emitters and the client's objects.
void runParticleFrames(int count)
{
   for (int i = 0; i < count; i++)
   {
      ITickable::processTickables(32);
      gClientProcessList.advanceClientTime(32);
   }
}
} // namespace

#if defined(FUZZ_NEW_PARTICLE_BLOCKS)

namespace
{
/// The block classes a server sends, by the input's first byte.
SimDataBlock* freshBlock(U8 kind)
{
   switch (kind % 7)
   {
   case 0:
      return new NewParticleDataBlock;
   case 6:
      return new StatePropParticleDataBlock;
   case 1:
      return new SpriteParticleDataBlock;
   case 2:
      return new TSShapeParticleDataBlock;
   case 3:
      return new NewParticleEmitterDataBlock;
   case 4:
      return new PlanarParticleEmitterDataBlock;
   default:
      return new NewParticleEmitterNodeData;
   }
}

/// A kind the client took, in an emitter for a few frames, drawn once.
void runKind(NewParticleDataBlock* kind)
{
   NewParticleEmitterDataBlock* effect = new NewParticleEmitterDataBlock;
   effect->name[0] = StringTable::insert(kind->getName());
   if (!effect->assignId() || !effect->registerObject())
      fuzzFail("the emitter block was refused");
   NewParticleEmitter* emitter = new NewParticleEmitter;
   emitter->onNewDataBlock(effect);
   if (!emitter->registerObject())
      fuzzFail("the emitter was refused");
   emitter->addOverrideColor({1, 0, 0, 1});
   for (int frame = 0; frame < 3; frame++)
   {
      emitter->emitParticles({0, 0, F32(frame)}, true, {0, 0, 1}, {1, 0, 0}, 16, nullptr);
      runParticleFrames(1);
   }
   emitter->averageColor();
   SceneState state;
   emitter->renderObject(&state, nullptr);
   emitter->deleteObject();
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   readBlock<NewParticleDataBlock>(data, size, freshBlock, runKind);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   startParticleWorld();
   Con::evaluate("datablock TSShapeParticleDataBlock(FuzzRock) { shapeName = \"quorl/data/shapes/totem.dts\";"
                 "rotationAxis = \"0 1 0\"; randomInitialSpin = true; };"
                 "datablock SpriteParticleDataBlock(FuzzSpark) { animateTexture = true; randomTexture = true;"
                 "textureName[1] = \"quorl/data/particles/mist\"; allowDisplacement = true; billboard = true;"
                 "emitOnCreation = true; particlesPerPeriod = 4; particlesPerPeriodVariance = 3;"
                 "time[1] = 0.1; color[1] = \"1 0.5 0 1\"; periodVariance = 5; };");
   addBlockSeeds(seeds, {"FuzzGlow", "FuzzSpark", "FuzzRock", "FuzzEmitter", "FuzzMist", "FuzzNode"},
                 {1, 1, 2, 3, 4, 5});
   NewParticleDataBlock plain;
   const std::vector<U8> bytes = packedBlock(&plain);
   seeds.add("plain", joinSeed({0}, bytes.data(), bytes.size()));
   StatePropParticleDataBlock props;
   props.propName = StringTable::insert("FuzzChest");
   const std::vector<U8> propBytes = packedBlock(&props);
   seeds.add("props", joinSeed({6}, propBytes.data(), propBytes.size()));
   stopGameWorld();
}

#elif defined(FUZZ_PARTICLE_NODE_UPDATE)

namespace
{
NodeWorld& newNodeWorld()
{
   return nodeWorld("$fuzzNode = new NewParticleEmitterNode(FuzzServerNode) { dataBlock = FuzzNode;"
                    "emitter = FuzzEmitter; position = \"1 2 3\"; };",
                    "FuzzServerNode");
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   readGhost<NewParticleEmitterNode>(newNodeWorld(), data, size, [](NewParticleEmitterNode* ghost) {
      runParticleFrames(3);
      ghost->resetEmitter();
      ghost->setDebug(true);
      runParticleFrames(1);
   });
   // Released emitters die out by themselves; none may outlive the frames for long.
   runParticleFrames(12);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   NodeWorld& world = newNodeWorld();
   NewParticleEmitterNode* node = static_cast<NewParticleEmitterNode*>(world.node);
   seeds.add("initial", packedUpdate(world, 0xFFFFFFFF));
   node->setScale({2, 2, 2});
   node->setActive(false);
   node->setDebug(true);
   Con::evaluate("$fuzzNode.emitter = FuzzMist;");
   seeds.add("planar", packedUpdate(world, 0xFFFFFFFF));
   seeds.add("active", packedUpdate(world, NewParticleEmitterNode::ActiveMask));
}

#elif defined(FUZZ_ENGINE_PARTICLE_BLOCKS)

namespace
{
/// The engine particles' block classes a server sends, by the input's first byte.
SimDataBlock* freshEngineBlock(U8 kind)
{
   switch (kind % 4)
   {
   case 0:
      return new ParticleData;
   case 1:
      return new ParticleEmitterData;
   case 2:
      return new FEParticleEmitterData;
   default:
      return new ParticleEmitterNodeData;
   }
}

/// An emitter of data in the scene and one in GUI mode, run, drawn and let
/// go; what has not died out by the end of the input goes with its blocks.
void runEmitters(ParticleEmitterData* data)
{
   SimObjectPtr<ParticleEmitter> emitters[2];
   for (bool gui : {false, true})
   {
      ParticleEmitter* emitter = new ParticleEmitter;
      emitters[gui] = emitter;
      emitter->setGuiMode(gui);
      emitter->onNewDataBlock(data);
      if (!emitter->registerObject())
         fuzzFail("an emitter of a preloaded block was refused");
      for (int frame = 0; frame < 3; frame++)
      {
         emitter->emitParticles({0, 0, F32(frame)}, true, {0, 0, 1}, {1, 0, 0}, 10);
         runParticleFrames(1);
      }
      emitter->emitBurst({1, 1, 1}, {0, 1, 0}, 0.5f, {}, 8);
      SceneState state;
      emitter->renderObject(&state, nullptr);
      emitter->renderGui({64, 64});
      emitter->deleteWhenEmpty();
   }
   runParticleFrames(12);
   for (SimObjectPtr<ParticleEmitter>& emitter : emitters)
      if (!emitter.isNull())
         emitter->deleteObject();
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   readBlock<ParticleEmitterData>(data, size, freshEngineBlock, runEmitters);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   startParticleWorld();
   Con::evaluate("datablock ParticleData(FuzzSpin) { spinRandomMin = -360.7; spinRandomMax = 10.7; times[1] = 0.5;"
                 "times[2] = 1; colors[1] = \"1 0 0 0.5\"; sizes[1] = 3; textureName = \"quorl/data/particles/glow\";"
                 "animTexName[1] = \"quorl/data/particles/mist\"; allowLighting = true; randomTexture = true;"
                 "windCoefficient = 0.5; constantAcceleration = 1; spinSpeed = 30; useInvAlpha = true; };"
                 "datablock ParticleEmitterData(FuzzStreaks) { particles = \"FuzzDot FuzzSpin\"; orientParticles = 1;"
                 "lifetimeMS = 300; initialParticleCount = 5; particlesPerPeriod = 3; periodVarianceMS = 4; };");
   addBlockSeeds(seeds, {"FuzzDot", "FuzzSpin", "FuzzDots", "FuzzStreaks", "FuzzMenu", "FuzzEngineNode"},
                 {0, 0, 1, 1, 2, 3});
   stopGameWorld();
}

#elif defined(FUZZ_ENGINE_PARTICLE_NODE_UPDATE)

namespace
{
NodeWorld& engineNodeWorld()
{
   return nodeWorld("$fuzzNode = new ParticleEmitterNode(FuzzServerNode) { dataBlock = FuzzEngineNode;"
                    "emitter = FuzzDots; position = \"1 2 3\"; };",
                    "FuzzServerNode");
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   readGhost<ParticleEmitterNode>(engineNodeWorld(), data, size, [](ParticleEmitterNode* ghost) {
      runParticleFrames(3);
      ghost->setEmitterDataBlock(dynamic_cast<ParticleEmitterData*>(Sim::findObject("FuzzMenu")));
      ghost->setActive(!ghost->isActive());
      runParticleFrames(1);
   });
   // The emitters it let go die out by themselves within their particles' life.
   runParticleFrames(12);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   NodeWorld& world = engineNodeWorld();
   ParticleEmitterNode* node = static_cast<ParticleEmitterNode*>(world.node);
   seeds.add("initial", packedUpdate(world, 0xFFFFFFFF));
   node->setScale({2, 2, 2});
   node->setActive(false);
   Con::evaluate("$fuzzNode.emitter = FuzzMenu;");
   seeds.add("inactive", packedUpdate(world, 0xFFFFFFFF));
   seeds.add("active", packedUpdate(world, ParticleEmitterNode::ActiveMask));
}

#endif
