// The game view's per-frame hooks on a local pair of game connections: the
// camera query (a shake running) and the zooming field of view's update;
// and the collision test view's collide over 1,000 objects of the client
// container with all four tests on. Reports the time per call and the
// allocations per call (the per-frame hooks allocate nothing).
#include <benchmark/benchmark.h>

#include "allocationCounter.h"
#include "game/cameraFX.h"
#include "game/collisionTest.h"
#include "game/gameFunctions.h"
#include "gameTestObjects.h"
#include "gui/core/guiTSControl.h"
#include "platform/platform.h"
#include "shadowTestObjects.h"

namespace
{
using benchSupport::steady;

constexpr U32 FrameMs = 16;

/// The game world with a local pair whose client controls a shape's ghost.
struct LocalGame
{
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;

   LocalGame()
   {
      gameTest::startGameWorld();
      gameTest::TestShape* shape = gameTest::makeTestShape(gameTest::makeTestData(), {2, 3, 0});
      gameTest::connectGamePair(client, server);
      server->setControlObject(shape);
      server->activateGhosting();
      gameTest::runFrames(20);
   }
   ~LocalGame()
   {
      gCameraFXManager.clear();
      gameTest::stopGameWorld();
   }
};

void BM_GameBuildCameraQuery(benchmark::State& state)
{
   LocalGame game;
   CameraShake* shake = new CameraShake;
   shake->duration = 1e9f;
   shake->frequency = {3, 5, 0};
   shake->startAmplitude = {0.2f, 0.1f, 0};
   shake->start();
   gCameraFXManager.addFX(shake);
   gCameraFXManager.update(0.016f);
   CameraQueryRecord query;
   bool answered = true;
   steady(state, [&] { answered = gameBuildCameraQuery(&query) && answered; });
   if (!answered)
      state.SkipWithError("no camera");
}

/// One frame's update while the view zooms between 90 and 30 degrees.
void BM_GameUpdateCameraFov(benchmark::State& state)
{
   LocalGame game;
   resetGameCameraFov();
   steady(state, [&] {
      Platform::advanceTime(FrameMs);
      const CameraFovState& fov = gameCameraFovState();
      if (fov.cameraFov == fov.targetFov)
         gameSetCameraTargetFov(fov.targetFov == 30 ? 90 : 30);
      gameUpdateCameraFov();
   });
}

/// 1,000 quads on a grid of the client container, the test box among them.
void BM_CollisionTestCollide(benchmark::State& state)
{
   gameTest::startGameWorld();
   for (S32 i = 0; i < 1000; i++)
      shadowTest::makeReceiver({F32(i % 40) * 3 - 60, F32(i / 40) * 3 - 30, -1}, 1.2f);
   CollisionTest::Settings saved = CollisionTest::settings;
   CollisionTest::settings.testPolytope = true;
   CollisionTest::settings.testClippedPolyList = true;
   CollisionTest::settings.testExtrudedPolyList = true;
   CollisionTest::settings.testDepthSortList = true;
   Matrix4F at;
   at.setPosition({0, 0, 0});
   steady(state, [&] { gCollisionTest.collide(at); });
   state.counters["clipped_polys"] = F64(gCollisionTest.getClippedList().mPolyList.size());
   state.counters["depth_polys"] = F64(gCollisionTest.getDepthSortList().mPolyList.size());
   CollisionTest::settings = saved;
   gCollisionTest.collide(at);
   gameTest::stopGameWorld();
}
} // namespace

BENCHMARK(BM_GameBuildCameraQuery);
BENCHMARK(BM_GameUpdateCameraFov);
BENCHMARK(BM_CollisionTestCollide);
BENCHMARK_MAIN();
