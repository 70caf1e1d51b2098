// The lighting add-on in its steady state, over the recording GL table with
// logging off, with 40 client light objects in "LightSet":
// - BM_SetupDynamicLights: setupDynamicLights and resetState for 50 objects,
//   each naming 4 static lights as its light group; microseconds per object
//   and heap allocations per frame of all 50 (goal 0).
// - BM_RegisterGlobalLights: one frame's registration pass over "LightSet"
//   (the 40 light objects animate and fill their records); microseconds and
//   allocations per pass (goal 0).
// - BM_DefaultShaft: one default volume light's shaft drawn; GL calls per shaft.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocationCounter.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/sgLightObject.h"
#include "game/volumeLight.h"
#include "gameTestObjects.h"
#include "net/netConnection.h"
#include "platform/platform.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneLighting.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 LightCount = 40;
constexpr U32 ObjectCount = 50;
constexpr U32 GroupSize = 4;

/// A light object made a client copy by hand, as the ghosting layer makes one.
class ClientLight : public sgLightObject
{
public:
   ClientLight() { mNetFlags |= IsGhost; }
};

/// The game world with 40 client light objects in "LightSet" and a local
/// game (the light group resolves through its connection), for one benchmark.
struct World
{
   World()
   {
      GLRecorder::install();
      GLRecorder::setLogging(false);
      TextureManager::create();
      gameTest::startGameWorld();
      installLightingServices();
      Con::evaluate("datablock sgLightObjectData(BenchLamp) { Colour = \"1 0.8 0.6 1\"; AnimBrightness = true; BrightnessKeys = \"MZM\"; };"
                    "datablock sgLightObjectData(BenchStatic) { StaticLight = true; EffectsDTSObjects = true; };");
      gameTest::connectGamePair(client, server);
      for (U32 i = 0; i < LightCount; i++)
      {
         ClientLight* light = new ClientLight;
         light->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(i < GroupSize ? "BenchStatic" : "BenchLamp")));
         Matrix4F placed;
         placed.setPosition({F32(i % 8) * 3, F32(i / 8) * 3, 2});
         light->setTransform(placed);
         if (light->registerObject())
            lights.push_back(light);
         else
            delete light;
      }
      // Every lit object names four static lights as its group; the ghost
      // indices are stand-ins, the hook hands the four records in turn.
      for (U32 i = 0; i < GroupSize && i < lights.size(); i++)
         groupLights[i] = lights[i];
      SceneLighting::groupLight = [](NetObject*) -> LightInfo* {
         static U32 next = 0;
         return &groupLights[next++ % GroupSize]->getLightInfo();
      };
      for (U32 i = 0; i < GroupSize; i++)
         group.push_back(S32(i));
   }
   ~World()
   {
      for (sgLightObject* light : lights)
         light->deleteObject();
      removeLightingServices();
      gameTest::stopGameWorld();
      TextureManager::shutdown();
      GLRecorder::restore();
   }
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
   std::vector<sgLightObject*> lights;
   std::vector<S32> group;
   static sgLightObject* groupLights[GroupSize];
};
sgLightObject* World::groupLights[GroupSize] = {};

/// A lit object: a box in zone 0 naming the light group.
class LitBox : public SceneObject
{
public:
   LitBox(const Point3F& at, const std::vector<S32>& group)
   {
      mWorldBox = Box3F{at - Point3F{1, 1, 1}, at + Point3F{1, 1, 1}};
      ref.object = this;
      ref.zone = 0;
      mZoneRefHead = &ref;
      DynamicArray<S32>& ghosts = const_cast<DynamicArray<S32>&>(getLightGroupGhosts());
      for (S32 index : group)
         ghosts.push_back(index);
   }
   ~LitBox() override { mZoneRefHead = nullptr; }
   SceneZoneRef ref;
};

void BM_SetupDynamicLights(benchmark::State& state)
{
   World world;
   SceneLighting& lighting = gClientSceneGraph->getSceneLighting();
   lighting.registerGlobalLights(gClientSceneGraph, &gClientSceneGraph->getLightManager(), false);
   std::vector<LitBox*> objects;
   for (U32 i = 0; i < ObjectCount; i++)
      objects.push_back(new LitBox({F32(i % 10) * 2, F32(i / 10) * 2, 1}, world.group));
   U64 selected = 0;
   benchSupport::steady(state, [&] {
      for (LitBox* object : objects)
      {
         lighting.setupDynamicLights(object);
         selected += lighting.getSelectedLights().size();
         lighting.resetState();
      }
   });
   state.counters["us_per_object"] =
      benchmark::Counter(F64(state.iterations()) * ObjectCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   state.counters["lights_per_object"] = F64(selected) / F64((state.iterations() + 1) * ObjectCount);
   for (LitBox* object : objects)
      delete object;
}
BENCHMARK(BM_SetupDynamicLights)->Unit(benchmark::kMicrosecond);

void BM_RegisterGlobalLights(benchmark::State& state)
{
   World world;
   SceneLighting& lighting = gClientSceneGraph->getSceneLighting();
   benchSupport::steady(state, [&] { lighting.registerGlobalLights(gClientSceneGraph, nullptr, false); });
   state.counters["lights"] = lighting.getGlobalLights().size();
}
BENCHMARK(BM_RegisterGlobalLights)->Unit(benchmark::kMicrosecond);

void BM_DefaultShaft(benchmark::State& state)
{
   World world;
   volumeLight* shaft = dynamic_cast<volumeLight*>(
      Sim::findObject(Con::evaluate("return new volumeLight() { dataBlock = BenchLamp; };")));
   if (!shaft)
   {
      state.SkipWithError("the shaft was refused");
      return;
   }
   GLRecorder::clear();
   U64 calls = 0;
   benchSupport::steady(state, [&] {
      const U64 before = GLRecorder::callCount();
      shaft->drawShaft();
      calls += GLRecorder::callCount() - before;
   });
   state.counters["gl_calls"] = F64(calls) / F64(state.iterations() + 1);
}
BENCHMARK(BM_DefaultShaft)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
