// The cameras' steady per-frame and per-tick work on the server side: the
// camera effects' update with 0, 1 and 8 shakes, a follow camera's place,
// the scripted camera riding a looping path of 10 markers, a path camera's
// tick over 20 knots and a planar camera's tick; and a path camera's ghost
// update with 20 knots, packed and read, with its size in bytes. Reports the
// time per call and allocations per call (the steady paths allocate nothing:
// the spline's time map is rebuilt only after its knots change).
#include <benchmark/benchmark.h>

#include <vector>

#include "allocationCounter.h"
#include "core/bitStream.h"
#include "game/camera.h"
#include "game/cameraFX.h"
#include "game/followCamera.h"
#include "game/pathCamera.h"
#include "game/planarCamera.h"
#include "game/simPath.h"
#include "gameTestObjects.h"
#include "sim/pathManager.h"
#include "sim/simBase.h"

namespace
{
using benchSupport::steady;

constexpr F32 FrameSeconds = 0.016f;

/// The game world with a path manager and a tracked shape, for one benchmark.
struct World
{
   gameTest::TestShape* target = nullptr;

   World()
   {
      gameTest::startGameWorld();
      PathManager::createGlobal();
      target = gameTest::makeTestShape(gameTest::makeTestData(), {3, 4, 0});
   }
   ~World()
   {
      gameTest::stopGameWorld();
      PathManager::destroyGlobal();
   }

   template <class D> D* block()
   {
      D* data = new D;
      data->assignId();
      data->registerObject();
      return data;
   }
   template <class C> C* camera(GameBaseData* data)
   {
      C* object = new C;
      object->setDataBlock(data);
      object->registerObject();
      Sim::getRootGroup()->addObject(object);
      return object;
   }
};

void BM_CameraFXUpdate(benchmark::State& state)
{
   CameraFXManager manager;
   for (S64 i = 0; i < state.range(0); i++)
   {
      CameraShake* shake = new CameraShake;
      // Long enough never to run out during the run.
      shake->duration = 1e9f;
      shake->frequency = {F32(3 + i), F32(5 + i), 0};
      shake->startAmplitude = {0.5f, 0.5f, 0};
      shake->start();
      manager.addFX(shake);
   }
   steady(state, [&] { manager.update(FrameSeconds); });
   benchmark::DoNotOptimize(manager.getTransform());
}

void BM_FollowCameraUpdate(benchmark::State& state)
{
   World world;
   FollowCamera* camera = world.camera<FollowCamera>(world.block<FollowCameraData>());
   camera->setTrackingObject(world.target);
   steady(state, [&] { camera->updateFollow(); });
}

void BM_CameraAdvancePath(benchmark::State& state)
{
   World world;
   Path* path = new Path;
   path->registerObject();
   Sim::getRootGroup()->addObject(path);
   for (U32 i = 0; i < 10; i++)
   {
      Marker* marker = new Marker;
      Matrix4F placement;
      placement.setPosition({F32(i % 3) * 10, F32(i) * 5, F32(i % 2)});
      marker->setTransform(placement);
      marker->registerObject();
      path->addObject(marker);
   }
   path->updatePath();
   Camera* camera = world.camera<Camera>(world.block<CameraData>());
   camera->setFollowMode(S32(path->getId()));
   camera->snapToPathPosition();
   steady(state, [&] { camera->advancePath(FrameSeconds); });
}

void BM_PathCameraTick(benchmark::State& state)
{
   World world;
   PathCamera* camera = world.camera<PathCamera>(world.block<PathCameraData>());
   for (S32 i = 1; i < PathCamera::MaxNodes; i++)
      camera->pushBack(new CameraSpline::Knot({F32(i) * 4, F32(i % 3) * 2, 1}, QuaternionF(), 20));
   // Back and forth between the ends, so every tick moves.
   steady(state, [&] {
      camera->processTick(nullptr);
      const F32 position = camera->getPathPosition();
      if (position >= PathCamera::MaxNodes - 1)
         camera->setState(PathCamera::Backward);
      else if (position <= 0)
         camera->setState(PathCamera::Forward);
   });
}

void BM_PlanarCameraTick(benchmark::State& state)
{
   World world;
   PlanarCamera* camera = world.camera<PlanarCamera>(world.block<PlanarCameraData>());
   camera->setTrackingObject(world.target);
   steady(state, [&] { camera->processTick(nullptr); });
}

/// A 20-knot ghost update: packed by the server camera, read by a ghost.
void BM_PathCameraUpdate(benchmark::State& state)
{
   World world;
   PathCameraData* data = world.block<PathCameraData>();
   PathCamera* camera = world.camera<PathCamera>(data);
   for (S32 i = 1; i < PathCamera::MaxNodes; i++)
      camera->pushBack(new CameraSpline::Knot({F32(i), 0, 0}, QuaternionF(), 5));
   struct Ghost : PathCamera
   {
      Ghost() { mNetFlags = IsGhost; }
   } ghost;
   ghost.setDataBlock(data);
   std::vector<U8> buffer(8192);
   S32 bits = 0;
   steady(state, [&] {
      BitStream out(buffer.data(), S32(buffer.size()));
      camera->packUpdate(nullptr, PathCamera::KnotWindowMask, &out);
      bits = out.getBitPosition();
      BitStream in(buffer.data(), S32(buffer.size()));
      ghost.unpackUpdate(nullptr, &in);
   });
   state.counters["update_bytes"] = F64((bits + 7) / 8);
}
} // namespace

BENCHMARK(BM_CameraFXUpdate)->Arg(0)->Arg(1)->Arg(8);
BENCHMARK(BM_FollowCameraUpdate);
BENCHMARK(BM_CameraAdvancePath);
BENCHMARK(BM_PathCameraTick);
BENCHMARK(BM_PlanarCameraTick);
BENCHMARK(BM_PathCameraUpdate);
BENCHMARK_MAIN();
