// The lighting add-on in its steady state, over the recording GL table with
// logging off, on a local game whose client holds 40 light objects:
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
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneLighting.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 LightCount = 40;
constexpr U32 ObjectCount = 50;
constexpr U32 GroupSize = 4;

/// The local game with its light objects' ghosts, for one benchmark.
struct World
{
   World()
   {
      GLRecorder::install();
      GLRecorder::setLogging(false);
      TextureManager::create();
      gameTest::startGameWorld();
      installLightingServices();
      gameTest::TestGameData* data = gameTest::makeTestData("BenchViewer");
      gameTest::TestShape* viewer = gameTest::makeTestShape(data, {0, -5, 2});
      gameTest::connectGamePair(client, server);
      server->transmitDataBlocks(1);
      server->setControlObject(viewer);
      server->setScopeObject(viewer);
      server->activateGhosting();
      Con::evaluate("datablock sgLightObjectData(BenchLamp) { AnimColour = true; RedKeys = \"AZA\"; };"
                    "datablock sgLightObjectData(BenchStatic) { StaticLight = true; };");
      for (U32 i = 0; i < LightCount; i++)
      {
         const std::string script = std::string("return new sgLightObject() { dataBlock = ") +
                                    (i < GroupSize ? "BenchStatic" : "BenchLamp") + "; position = \"" +
                                    std::to_string(F32(i % 8) * 3) + " " + std::to_string(F32(i / 8) * 3) + " 2\"; };";
         lights.push_back(dynamic_cast<NetObject*>(Sim::findObject(Con::evaluate(script.c_str()))));
      }
      gameTest::runFrames(8);
      for (U32 i = 0; i < GroupSize; i++)
         group.push_back(server->getGhostIndex(lights[i]));
   }
   ~World()
   {
      removeLightingServices();
      gameTest::stopGameWorld();
      TextureManager::shutdown();
      GLRecorder::restore();
   }
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
   std::vector<NetObject*> lights;
   std::vector<S32> group;
};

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
   Con::evaluate("datablock sgLightObjectData(BenchShaftLamp) { internalName = \"\"; };");
   volumeLight* shaft = dynamic_cast<volumeLight*>(
      Sim::findObject(Con::evaluate("return new volumeLight() { dataBlock = BenchShaftLamp; };")));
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
