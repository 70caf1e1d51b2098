// World effects on a headless physics world (a ground box) in a local game:
// - BM_PrecipitationTicks: a client copy of 5,000 drops in a 200 x 200 x 100
//   box, the camera still (Arg 0) or moving 10 units a tick (Arg 10, back
//   and forth). One iteration is one processTick. Reports us_per_tick,
//   rays_per_tick (goal: only the drops that crossed a face of the box) and
//   allocs_per_iter (goal 0).
// - BM_PrecipitationFrame: interpolateTick and the drawing under the
//   recording GL table of the same drops; ns_per_drop and allocs_per_iter.
// - BM_ExplosionBurst: an explosion whose burst is 16,383 particles (the
//   most the packed form carries). One iteration is one explode and the
//   burst's emitter let go again; us_per_explode and allocs_per_iter after
//   warm-up (the pool holds the particles).
#include <benchmark/benchmark.h>

#include <chrono>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/iTickable.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/explosion.h"
#include "game/precipitation.h"
#include "game/processList.h"
#include "gameTestObjects.h"
#include "platform/platform.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

namespace
{
/// A viewer whose eye lies eyeOffset from where it stands.
class BenchViewer : public gameTest::TestShape
{
   typedef gameTest::TestShape Parent;

public:
   static Point3F eyeOffset;
   void getEyeTransform(Matrix4F* matrix) override
   {
      Parent::getEyeTransform(matrix);
      matrix->setPosition(matrix->getPosition() + eyeOffset);
   }
   DECLARE_CONOBJECT(BenchViewer);
};
Point3F BenchViewer::eyeOffset;
IMPLEMENT_CO_NETOBJECT_V1(BenchViewer);

class ClientPrecipitation : public Precipitation
{
public:
   ClientPrecipitation() { mNetFlags = NetObject::IsGhost; }
};

/// The world: GL recorder, textures, particle pool, ground, local game.
struct World
{
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
   dGeomID ground = nullptr;

   World()
   {
      gameTest::startGameWorld();
      GLRecorder::install();
      GLRecorder::setLogging(false);
      TextureManager::create();
      createParticlePool();
      odeInit();
      ground = dCreateBox(nullptr, 4000, 4000, 1);
      dGeomSetPosition(ground, 0, 0, -0.5);
      dGeomSetCategoryBits(ground, OdeCategory::Concrete);
      odeAssignSpace(ground);
      for (const char* name : {"bench/rain", "bench/ripple", "bench/spark"})
         TextureManager::registerBitmap(StringTable::insert(name), new GBitmap(4, 4, false, TextureFormat::RGBA),
                                        TextureType::Mesh, false);
      gServerProcessList.reset();
      gClientProcessList.reset();
      BenchViewer* viewer = new BenchViewer;
      viewer->setDataBlock(gameTest::makeTestData("BenchViewerData"));
      Matrix4F placement;
      placement.setPosition({0, 0, 20});
      viewer->setTransform(placement);
      viewer->registerObject();
      Sim::getRootGroup()->addObject(viewer);
      if (!gameTest::connectGamePair(client, server))
         return;
      server->transmitDataBlocks(1);
      server->setControlObject(viewer);
      server->setScopeObject(viewer);
      server->activateGhosting();
      gameTest::runFrames(10);
   }
   ~World()
   {
      gameTest::stopGameWorld();
      dGeomDestroy(ground);
      destroyParticlePool();
      TextureManager::shutdown();
      GLRecorder::restore();
   }
   bool ready() const { return client && client->getCameraObject(); }
};

ClientPrecipitation* makeRain()
{
   Con::evaluate("datablock PrecipitationData(BenchRain) { dropTexture = \"bench/rain\";"
                 "   splashTexture = \"bench/ripple\"; };");
   ClientPrecipitation* rain = new ClientPrecipitation;
   rain->numDrops = 5000;
   rain->setDataBlock(dynamic_cast<PrecipitationData*>(Sim::findObject("BenchRain")));
   if (!rain->registerObject())
   {
      delete rain;
      return nullptr;
   }
   Sim::getRootGroup()->addObject(rain);
   return rain;
}

/// The camera's step for tick: +step for 100 ticks, then -step for 100.
Point3F cameraAt(U64 tick, F32 step)
{
   const F32 phase = F32(tick % 200);
   return {step * (phase < 100 ? phase : 200 - phase), 0, 0};
}

void BM_PrecipitationTicks(benchmark::State& state)
{
   World world;
   ClientPrecipitation* rain = world.ready() ? makeRain() : nullptr;
   if (!rain)
   {
      state.SkipWithError("the world could not be made");
      return;
   }
   const F32 step = F32(state.range(0));
   U64 tick = 0;
   // Warm up: the drops settle into the camera's box and the splash list fills.
   for (; tick < 60; tick++)
   {
      BenchViewer::eyeOffset = cameraAt(tick, step);
      Platform::advanceTime(32);
      rain->processTick(nullptr);
   }
   const U64 raysBefore = rain->getRayCastCount();
   const U64 before = benchSupport::allocationCount();
   const auto start = std::chrono::steady_clock::now();
   U64 ticks = 0;
   for (auto _ : state)
   {
      BenchViewer::eyeOffset = cameraAt(tick++, step);
      Platform::advanceTime(32);
      rain->processTick(nullptr);
      ticks++;
   }
   const F64 us =
      F64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
      1000.0;
   benchSupport::reportAllocations(state, before);
   state.counters["us_per_tick"] = us / F64(ticks);
   state.counters["rays_per_tick"] = F64(rain->getRayCastCount() - raysBefore) / F64(ticks);
   state.counters["drops"] = F64(rain->getDrops().size());
   state.SetLabel(step == 0 ? "camera still" : "camera moving 10 a tick");
   BenchViewer::eyeOffset = {};
}
BENCHMARK(BM_PrecipitationTicks)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_PrecipitationFrame(benchmark::State& state)
{
   World world;
   ClientPrecipitation* rain = world.ready() ? makeRain() : nullptr;
   if (!rain)
   {
      state.SkipWithError("the world could not be made");
      return;
   }
   for (int i = 0; i < 60; i++)
   {
      Platform::advanceTime(32);
      rain->processTick(nullptr);
   }
   SceneState scene;
   const U64 before = benchSupport::allocationCount();
   const auto start = std::chrono::steady_clock::now();
   U64 frames = 0;
   for (auto _ : state)
   {
      rain->interpolateTick(0.5f);
      rain->renderObject(&scene, nullptr);
      frames++;
   }
   const F64 ns =
      F64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
   benchSupport::reportAllocations(state, before);
   state.counters["ns_per_drop"] = ns / F64(frames * rain->getDrops().size());
   U32 shown = 0;
   for (const PrecipitationDrop& drop : rain->getDrops())
      shown += drop.shown;
   state.counters["shown"] = F64(shown);
}
BENCHMARK(BM_PrecipitationFrame)->Unit(benchmark::kMicrosecond);

void BM_ExplosionBurst(benchmark::State& state)
{
   World world;
   if (!world.ready())
   {
      state.SkipWithError("the world could not be made");
      return;
   }
   Con::evaluate("datablock ParticleData(BenchSpark) { textureName = \"bench/spark\"; lifetimeMS = 500; };"
                 "datablock ParticleEmitterData(BenchSparks) { particles = \"BenchSpark\"; };"
                 "datablock ExplosionData(BenchBlast) { particleEmitter = BenchSparks; particleDensity = 16383;"
                 "   lifetimeMS = 100000; };");
   ExplosionData* data = dynamic_cast<ExplosionData*>(Sim::findObject("BenchBlast"));
   Explosion* explosion = data ? spawnExplosion(data, Matrix4F(), {0, 0, 1}, {0, 0, 1}, 0) : nullptr;
   if (!explosion)
   {
      state.SkipWithError("the explosion could not be made");
      return;
   }
   /// The burst's emitter is the newest emitter of the connection's group; let go at once.
   auto dropBurst = [&] {
      for (U32 i = world.client->size(); i-- > 0;)
         if (ParticleEmitter* emitter = dynamic_cast<ParticleEmitter*>(world.client->at(i)))
         {
            emitter->deleteObject();
            return;
         }
   };
   dropBurst();
   for (int i = 0; i < 5; i++)
   {
      explosion->explode();
      dropBurst();
   }
   const U64 before = benchSupport::allocationCount();
   F64 explodeNs = 0;
   U64 count = 0;
   for (auto _ : state)
   {
      const auto start = std::chrono::steady_clock::now();
      explosion->explode();
      explodeNs +=
         F64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
      dropBurst();
      count++;
   }
   benchSupport::reportAllocations(state, before);
   state.counters["us_per_explode"] = explodeNs / 1000.0 / F64(count);
}
BENCHMARK(BM_ExplosionBurst)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
