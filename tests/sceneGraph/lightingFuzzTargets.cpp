// Fuzz targets of the lighting add-on's readers, one define each:
// - the ghost updates: FUZZ_SKY_UPDATE, FUZZ_LIGHT_OBJECT_UPDATE (an
//   sgLightObject or an sgUniversalStaticLight, by the first byte),
//   FUZZ_VOLUME_LIGHT_UPDATE, FUZZ_DECAL_PROJECTOR_UPDATE and
//   FUZZ_LIGHTING_FILTER_UPDATE: a fresh client copy reads the input; one
//   the reader did not refuse is registered, registers its lights, is lit
//   by the scene lighting and drawn over the recording GL table;
// - the data blocks: FUZZ_LIGHT_OBJECT_DATA and FUZZ_LIGHTING_FILTER_DATA:
//   a fresh block reads the input, registers and preloads as a client does,
//   and a client object on it registers its light through the filter.
// Seeds are the updates and blocks of a small world on a local pair.
#include <vector>

#include "clientCopyFuzzSupport.h"
#include "core/bitStream.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "fuzzTarget.h"
#include "game/decalManager.h"
#include "game/sgDecalProjector.h"
#include "game/sgLightObject.h"
#include "game/sgMissionLightingFilter.h"
#include "game/volumeLight.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"
#include "terrain/sky.h"

using namespace gameTest;
using fuzzSupport::ClientCopy;

namespace
{
/// The local game, its blocks and one server object of each reader, made once.
struct World
{
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
   NetObject* light = nullptr;
   NetObject* staticLight = nullptr;
   NetObject* shaft = nullptr;
   NetObject* projector = nullptr;
   NetObject* filter = nullptr;
};

/// Ends the world while the console still stands.
struct WorldStopper
{
   ~WorldStopper()
   {
      removeLightingServices();
      destroyDecalManager();
      stopGameWorld();
   }
};

NetObject* serverObject(const char* script)
{
   NetObject* object = dynamic_cast<NetObject*>(Sim::findObject(Con::evaluate(script)));
   if (!object)
      fuzzFail(script);
   return object;
}

World& world()
{
   static World* made = nullptr;
   if (made)
      return *made;
   made = new World;
   GLRecorder::install();
   GLRecorder::setLogging(false);
   TextureManager::create();
   startGameWorld();
   createDecalManager();
   installLightingServices();
   Con::evaluate("datablock sgLightObjectData(FuzzLamp) { SpotLight = true; SpotAngle = 50; AnimColour = true;"
                 "   LightingModelName = \"SG - Near Linear (Glimmerset)\"; MountPoint = 2; };"
                 "datablock sgUniversalStaticLightData(FuzzStatic) { StaticLight = true; };"
                 "datablock sgMissionLightingFilterData(FuzzFilter) { CinematicFilter = true; LightingFilter = \"1 0.8 0.6 1\"; };"
                 "datablock DecalData(FuzzScorch) { textureName = \"marks/scorch\"; };");
   TestGameData* data = makeTestData("FuzzViewer");
   TestShape* viewer = data ? makeTestShape(data, {0, -5, 2}) : nullptr;
   if (!viewer || !connectGamePair(made->client, made->server))
      fuzzFail("the local game could not start");
   made->server->transmitDataBlocks(1);
   made->server->setControlObject(viewer);
   made->server->setScopeObject(viewer);
   made->server->activateGhosting();
   made->light = serverObject("return new sgLightObject() { dataBlock = FuzzLamp; ParticleEmitterName = \"NoNode\"; };");
   made->staticLight = serverObject("return new sgUniversalStaticLight() { dataBlock = FuzzStatic; };");
   made->shaft = serverObject("return new volumeLight() { dataBlock = FuzzLamp; Texture = \"shafts/window\"; SubdivideU = 4; };");
   made->projector = serverObject("return new sgDecalProjector() { dataBlock = FuzzScorch; };");
   made->filter = serverObject("return new sgMissionLightingFilter() { dataBlock = FuzzFilter; };");
   runFrames(4);
   // Made last, so it is destroyed before the pools the world took from.
   static WorldStopper stopper;
   return *made;
}

/// A rendered scene state of one zone (made once).
SceneState& renderState()
{
   static SceneState* state = nullptr;
   if (!state)
   {
      state = new SceneState;
      SceneStateSetup setup;
      setup.zoneCount = 1;
      setup.left = setup.bottom = -1;
      setup.right = setup.top = 1;
      setup.farDistance = 100;
      state->reset(setup);
      state->getZoneState(0).rendered = true;
   }
   return *state;
}

/// A registered client copy: its lights, its lighting and its drawing, a few frames.
void exercise(SceneObject* object)
{
   static U32 key = 0;
   SceneLighting& lighting = gClientSceneGraph->getSceneLighting();
   for (int frame = 0; frame < 3; frame++)
   {
      runFrames(1);
      lighting.registerGlobalLights(gClientSceneGraph, &gClientSceneGraph->getLightManager(), frame == 1);
      LightInfoList list;
      object->addDynamicLights(&list, frame == 2);
      lighting.setupDynamicLights(object);
      lighting.resetState();
      SceneState& state = renderState();
      object->prepRenderImage(&state, ++key, 0, false);
      object->renderObject(&state, nullptr);
      state.clearImages();
   }
}

/// A fresh client copy of kind reads the body; an accepted one is exercised.
template <class T> void readUpdate(const U8* data, size_t size)
{
   World& w = world();
   T* copy = new ClientCopy<T>;
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   NetConnection::clearLastError();
   copy->unpackUpdate(w.client, &stream);
   const bool refused = NetConnection::getErrorBuffer()[0] != 0 || stream.getErrorFlag();
   NetConnection::clearLastError();
   if (!refused && copy->registerObject())
   {
      exercise(copy);
      copy->deleteObject();
   }
   else
      delete copy;
}

[[maybe_unused]] void addUpdateSeed(FuzzSeeds& seeds, const char* name, NetObject* object, std::initializer_list<U8> head = {})
{
   const std::vector<U8> bytes = fuzzSupport::packedGhostUpdate(object, world().server, 0xFFFFFFFF);
   seeds.add(name, head.size() ? joinSeed(head, bytes.data(), bytes.size()) : bytes);
}

[[maybe_unused]] void addBlockSeed(FuzzSeeds& seeds, const char* name)
{
   world();
   const std::vector<U8> bytes = fuzzSupport::packedBlock(dynamic_cast<SimDataBlock*>(Sim::findObject(name)));
   seeds.add(name, bytes);
}

/// A client object on a read block, exercised.
template <class Block, class Object> void readBlock(const U8* data, size_t size)
{
   world();
   fuzzSupport::readClientBlock<Block, Object>(data, size, [](Object* object) {
      if (!object->registerObject())
      {
         delete object;
         return;
      }
      exercise(object);
      object->deleteObject();
   });
}
} // namespace

#if defined(FUZZ_SKY_UPDATE)

int fuzzOne(const U8* data, size_t size)
{
   readUpdate<Sky>(data, size);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   // Made and packed only: a client copy without a material list to open
   // would fail to add, which ends the local game.
   world();
   NetObject* sky = serverObject("return new Sky() { fogVolume1 = \"100 0 10\"; fogStorm1 = true; visibleDistance = 900; };");
   Con::evaluate("Sky.stormFog(0.5, 100); Sky.realFog(1, 0, 0.5, 1);");
   addUpdateSeed(seeds, "sky", sky);
   sky->deleteObject();
}

#elif defined(FUZZ_LIGHT_OBJECT_UPDATE)

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   if (data[0] % 2)
      readUpdate<sgUniversalStaticLight>(data + 1, size - 1);
   else
      readUpdate<sgLightObject>(data + 1, size - 1);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   addUpdateSeed(seeds, "light", world().light, {0});
   addUpdateSeed(seeds, "static", world().staticLight, {1});
}

#elif defined(FUZZ_VOLUME_LIGHT_UPDATE)

int fuzzOne(const U8* data, size_t size)
{
   readUpdate<volumeLight>(data, size);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) { addUpdateSeed(seeds, "shaft", world().shaft); }

#elif defined(FUZZ_DECAL_PROJECTOR_UPDATE)

int fuzzOne(const U8* data, size_t size)
{
   readUpdate<sgDecalProjector>(data, size);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) { addUpdateSeed(seeds, "projector", world().projector); }

#elif defined(FUZZ_LIGHTING_FILTER_UPDATE)

int fuzzOne(const U8* data, size_t size)
{
   readUpdate<sgMissionLightingFilter>(data, size);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) { addUpdateSeed(seeds, "filter", world().filter); }

#elif defined(FUZZ_LIGHT_OBJECT_DATA)

int fuzzOne(const U8* data, size_t size)
{
   readBlock<sgLightObjectData, sgLightObject>(data, size);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   addBlockSeed(seeds, "FuzzLamp");
   addBlockSeed(seeds, "FuzzStatic");
}

#elif defined(FUZZ_LIGHTING_FILTER_DATA)

int fuzzOne(const U8* data, size_t size)
{
   readBlock<sgMissionLightingFilterData, sgMissionLightingFilter>(data, size);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) { addBlockSeed(seeds, "FuzzFilter"); }

#endif
