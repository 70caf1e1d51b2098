// Lightning and the animated lights:
// - BM_BuildStrike: one strike's three bolts as the client builds them
//   (10 major nodes, 4 minor ones, generate and startSplits), in us.
// - BM_StrikeFrame: one frame of a built strike's three bolts drawn over the
//   recording GL table (the minor nodes regenerated, the splits drawn), in
//   us; allocs_per_iter is per frame (goal 0: the minor lines keep
//   their storage).
// - BM_FxLightFrame: 100 fxLights with flares on a local game whose control
//   object watches them: one frame of registerLights (animation and the
//   light manager) and the flare drawing, each with its one ray cast from
//   the camera, in us; allocs_per_iter is per frame (goal 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "allocationCounter.h"
#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/fxLight.h"
#include "game/lightningBolt.h"
#include "gameTestObjects.h"
#include "math/mRandom.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 LightCount = 100;

void startRecorder()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   GLRecorder::install();
   GLRecorder::setLogging(false);
   TextureManager::create();
}

/// The three bolts of a strike from 100 up down to the origin, as a client makes them.
void buildStrike(LightningBolt (&bolts)[3])
{
   for (LightningBolt& bolt : bolts)
   {
      bolt.start = {globalRandom.nextFloat() * 40 - 20, globalRandom.nextFloat() * 40 - 20, 100};
      bolt.end = {0, 0, 0};
      bolt.width = 2.5f;
      bolt.majorCount = 10;
      bolt.maxMajorAngle = 30;
      bolt.minorCount = 4;
      bolt.maxMinorAngle = 15;
      bolt.generate();
      bolt.startSplits();
      bolt.started = true;
   }
}

void BM_BuildStrike(benchmark::State& state)
{
   globalRandom.setSeed(7);
   for (auto _ : state)
   {
      LightningBolt bolts[3];
      buildStrike(bolts);
      benchmark::DoNotOptimize(bolts[0].getSplitCount());
   }
}
BENCHMARK(BM_BuildStrike)->Unit(benchmark::kMicrosecond);

void BM_StrikeFrame(benchmark::State& state)
{
   startRecorder();
   globalRandom.setSeed(11);
   LightningBolt bolts[3];
   buildStrike(bolts);
   const Point3F camera{0, -80, 20};
   benchSupport::steady(state, [&] {
      for (LightningBolt& bolt : bolts)
         bolt.render(camera);
   });
}
BENCHMARK(BM_StrikeFrame)->Unit(benchmark::kMicrosecond);

/// A client copy made by hand, as the ghosting layer does.
class ClientLight : public fxLight
{
public:
   ClientLight() { mNetFlags |= NetObject::IsGhost; }
};

void BM_FxLightFrame(benchmark::State& state)
{
   startRecorder();
   gameTest::startGameWorld();
   GBitmap* flare = new GBitmap(8, 8, false, TextureFormat::RGBA);
   TextureRef held(StringTable::insert("bench/flare"), flare, TextureType::Bitmap, true);
   Con::evaluate("datablock fxLightData(BenchFlare) { FlareOn = true; FlareBitmap = \"bench/flare\";"
                 " AnimColour = true; AnimBrightness = true; BrightnessKeys = \"AMZ\"; };");
   fxLightData* data = dynamic_cast<fxLightData*>(Sim::findObject("BenchFlare"));
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
   gameTest::TestGameData* viewerData = gameTest::makeTestData("BenchViewer");
   gameTest::TestShape* viewer = viewerData ? gameTest::makeTestShape(viewerData, {0, -30, 2}) : nullptr;
   if (!data || !viewer || !gameTest::connectGamePair(client, server))
   {
      state.SkipWithError("the local game could not start");
      return;
   }
   server->setControlObject(viewer);
   server->setScopeObject(viewer);
   server->activateGhosting();
   gameTest::runFrames(4);
   std::vector<ClientLight*> lights;
   for (U32 i = 0; i < LightCount; i++)
   {
      ClientLight* light = new ClientLight;
      light->setDataBlock(data);
      Matrix4F placed;
      placed.setPosition({F32(i % 10) * 3 - 15, F32(i / 10) * 3, 2});
      light->setTransform(placed);
      if (light->registerObject())
         lights.push_back(light);
      else
         delete light;
   }
   LightManager& manager = gClientSceneGraph->getLightManager();
   SceneState scene;
   benchSupport::steady(state, [&] {
      for (ClientLight* light : lights)
         light->registerLights(&manager, false);
      for (ClientLight* light : lights)
         light->renderSceneImage(&scene);
   });
   for (ClientLight* light : lights)
      light->deleteObject();
   gameTest::stopGameWorld();
}
BENCHMARK(BM_FxLightFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
