// Fuzz targets of the game particles' readers:
// - FUZZ_NEW_PARTICLE_BLOCKS: a particle, emitter or node block as the
//   server sends it (the first byte picks the class), read, packed again
//   and read back from its own packing; a particle kind that a client
//   preloads then runs in an emitter for a few frames and is drawn over
//   the recording GL table.
// - FUZZ_PARTICLE_NODE_UPDATE: an emitter node ghost's update read by a
//   fresh ghost, which is then added and run for a few frames.
// Seeds are the packed blocks and node updates of a small world.
#include <memory>
#include <vector>

#include "core/bitStream.h"
#include "core/iTickable.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "fuzzTarget.h"
#include "game/particleEmitterNode.h"
#include "game/particlePlanarEmitter.h"
#include "game/particleShape.h"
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

/// A world with a sprite kind, an emitter block and a planar one, a node
/// block; the GL recorder stands in for the driver.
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
   }
   if (!declare("datablock SpriteParticleDataBlock(FuzzGlow) { period = 20; lifetime = 200; };", "FuzzGlow") ||
       !declare("datablock NewParticleEmitterDataBlock(FuzzEmitter) { name[0] = \"FuzzGlow\"; };", "FuzzEmitter") ||
       !declare("datablock PlanarParticleEmitterDataBlock(FuzzMist) { name[0] = \"FuzzGlow\"; extentX = 2; };",
                "FuzzMist") ||
       !declare("datablock NewParticleEmitterNodeData(FuzzNode) { timeMultiple = 1; };", "FuzzNode"))
      fuzzFail("the world's blocks could not be declared");
}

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
   switch (kind % 6)
   {
   case 0:
      return new NewParticleDataBlock;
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

std::vector<U8> packed(SimDataBlock* block)
{
   std::vector<U8> bytes(16384);
   BitStream stream(bytes.data(), S32(bytes.size()));
   block->packData(&stream);
   bytes.resize(size_t(stream.getPosition()));
   return bytes;
}

void unpack(std::vector<U8> bytes, SimDataBlock* block)
{
   BitStream stream(bytes.data(), S32(bytes.size()));
   block->unpackData(&stream);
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
   if (size < 1)
      return 0;
   startParticleWorld();
   SimDataBlock* block = freshBlock(data[0]);
   unpack(std::vector<U8>(data + 1, data + size), block);
   // What it packs to reads back to the same packing.
   const std::vector<U8> first = packed(block);
   SimDataBlock* again = freshBlock(data[0]);
   unpack(first, again);
   if (packed(again) != first)
      fuzzFail("a received block does not repack to its own packing");
   delete again;
   block->assignName(StringTable::insert("FuzzReceived"));
   char error[256] = "";
   if (block->assignId() && block->registerObject() && block->preload(false, error, sizeof(error)))
      if (NewParticleDataBlock* kind = dynamic_cast<NewParticleDataBlock*>(block))
         runKind(kind);
   stopGameWorld();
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
   const char* names[] = {"FuzzGlow", "FuzzSpark", "FuzzRock", "FuzzEmitter", "FuzzMist", "FuzzNode"};
   const U8 kinds[] = {1, 1, 2, 3, 4, 5};
   for (size_t i = 0; i < 6; i++)
   {
      SimDataBlock* block = dynamic_cast<SimDataBlock*>(Sim::findObject(names[i]));
      if (!block)
         fuzzFail("a seed block is missing");
      const std::vector<U8> bytes = packed(block);
      seeds.add(names[i], joinSeed({kinds[i]}, bytes.data(), bytes.size()));
   }
   NewParticleDataBlock plain;
   const std::vector<U8> bytes = packed(&plain);
   seeds.add("plain", joinSeed({0}, bytes.data(), bytes.size()));
   stopGameWorld();
}

#elif defined(FUZZ_PARTICLE_NODE_UPDATE)

namespace
{
/// A node made a client ghost by hand, as the ghosting layer does.
class GhostNode : public NewParticleEmitterNode
{
public:
   void forceGhost() { mNetFlags = IsGhost; }
};

/// The pair and a server node, made once: each input adds and removes only its own ghost.
struct NodeWorld
{
   testSupport::LocalPair pair;
   NewParticleEmitterNode* node = nullptr;
};

NodeWorld& nodeWorld()
{
   static NodeWorld* world = nullptr;
   if (world)
      return *world;
   world = new NodeWorld;
   startParticleWorld();
   if (!startLocalPair(world->pair))
      fuzzFail("the local pair could not be made");
   world->node = dynamic_cast<NewParticleEmitterNode*>(
      declare("$fuzzNode = new NewParticleEmitterNode(FuzzServerNode) { dataBlock = FuzzNode; emitter = FuzzEmitter;"
              "position = \"1 2 3\"; };",
              "FuzzServerNode"));
   if (!world->node)
      fuzzFail("the server node was refused");
   return *world;
}

std::vector<U8> packedUpdate(NewParticleEmitterNode* node, U32 mask)
{
   std::vector<U8> bytes(4096);
   BitStream stream(bytes.data(), S32(bytes.size()));
   node->packUpdate(nodeWorld().pair.server, mask, &stream);
   bytes.resize(size_t(stream.getPosition()));
   return bytes;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   NodeWorld& world = nodeWorld();
   GhostNode* ghost = new GhostNode;
   ghost->forceGhost();
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   ghost->unpackUpdate(world.pair.client, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0 || stream.getErrorFlag();
   NetConnection::clearLastError();
   if (!refused && ghost->registerObject())
   {
      runParticleFrames(3);
      ghost->resetEmitter();
      ghost->setDebug(true);
      runParticleFrames(1);
      ghost->deleteObject();
   }
   else
      delete ghost;
   // Released emitters die out by themselves; none may outlive the frames for long.
   runParticleFrames(12);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   NodeWorld& world = nodeWorld();
   NewParticleEmitterNode* node = world.node;
   seeds.add("initial", packedUpdate(node, 0xFFFFFFFF));
   node->setScale({2, 2, 2});
   node->setActive(false);
   node->setDebug(true);
   Con::evaluate("$fuzzNode.emitter = FuzzMist;");
   seeds.add("planar", packedUpdate(node, 0xFFFFFFFF));
   seeds.add("active", packedUpdate(node, NewParticleEmitterNode::ActiveMask));
}

#endif
