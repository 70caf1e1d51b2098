// Decals and shadows in their steady state, over the recording GL table
// with logging off:
// - BM_DecalFrame: 256 live decals of 8 data blocks, one frame's update and
//   draw (prepRenderImage, renderObject, the state's image cleared), one new
//   decal added at the limit each frame (16 ms apart). Reports microseconds per frame, GL
//   calls and texture binds per frame (one bind per data block) and heap
//   allocations per frame (goal 0).
// - BM_Partition/50 and /500: a shadow's receiver work, the list cleared,
//   that many receiving quads gathered and a square partitioned over them.
//   Reports microseconds, allocations per partition (goal 0) and how many of
//   the list's arrays grew during the timed loop (goal 0; array storage is
//   not counted as heap allocations).
// - BM_ShapeShadows: renderShapeShadow of 20 shapes with 2 vector lights
//   each over a ground quad; microseconds per frame of all 20, allocations
//   per frame (goal 0) and the pieces drawn in a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "collision/depthSortList.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/decalManager.h"
#include "game/shadowManager.h"
#include "gameTestObjects.h"
#include "platform/platform.h"
#include "sceneGraph/sceneState.h"
#include "shadowTestObjects.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

namespace
{
constexpr U32 DecalCount = 256;
constexpr U32 DecalBlocks = 8;

/// The game world, the recorder (counting only) and the texture manager, for one benchmark.
struct World
{
   World()
   {
      gameTest::startGameWorld();
      GLRecorder::install();
      GLRecorder::setLogging(false);
      TextureManager::create();
   }
   ~World()
   {
      gameTest::stopGameWorld();
      TextureManager::shutdown();
      GLRecorder::restore();
   }
};

/// A scene state of one zone filling a 640 x 480 view.
SceneStateSetup viewSetup()
{
   SceneStateSetup setup;
   setup.zoneCount = 1;
   setup.left = -0.1;
   setup.right = 0.1;
   setup.bottom = -0.075;
   setup.top = 0.075;
   setup.nearDistance = 0.1;
   setup.farDistance = 1000;
   setup.viewport = {{0, 0}, {640, 480}};
   setup.visibleDistance = 1000;
   setup.fogDistance = 500;
   return setup;
}

void BM_DecalFrame(benchmark::State& state)
{
   World world;
   std::vector<TextureRef> textures;
   std::vector<std::unique_ptr<DecalData>> blocks;
   for (U32 i = 0; i < DecalBlocks; i++)
   {
      const std::string name = "benchDecals/mark" + std::to_string(i);
      textures.emplace_back(name.c_str(), new GBitmap(4, 4, false, TextureFormat::RGBA), TextureType::Mesh, false);
      blocks.push_back(std::make_unique<DecalData>());
      blocks.back()->texture = textures.back();
      blocks.back()->lifeSpan = 100000000;
   }
   DecalManager::smMaxNumDecals = S32(DecalCount);
   createDecalManager();
   SceneState scene(viewSetup());
   U32 next = 0;
   auto add = [&] {
      const F32 x = F32(next % 32), y = F32(next / 32 % 32);
      theDecalManager->addDecal({x, y, 0}, {0, 1, 0}, {0, 0, 1}, blocks[next % DecalBlocks].get(), {1, 1, 1, 1});
      next++;
   };
   U32 key = 0;
   // 16 ms frames: at the limit the oldest decal makes room.
   auto frame = [&] {
      Platform::advanceTime(16);
      add();
      theDecalManager->prepRenderImage(&scene, ++key, 0, false);
      theDecalManager->renderObject(&scene, nullptr);
      scene.clearImages();
   };
   for (U32 i = 0; i < DecalCount; i++)
      add();
   frame();

   const U64 allocations = benchSupport::allocationCount();
   const U64 calls = GLRecorder::callCount();
   for (auto _ : state)
      frame();
   benchSupport::reportAllocations(state, allocations);
   const F64 frames = F64(state.iterations() ? state.iterations() : 1);
   state.counters["gl_calls"] = F64(GLRecorder::callCount() - calls) / frames;
   // Binds measured over one more frame with logging on.
   GLRecorder::setLogging(true);
   GLRecorder::clear();
   frame();
   state.counters["binds"] = F64(GLRecorder::count("glBindTexture"));
   state.counters["decals"] = F64(theDecalManager->getDecalCount());
   GLRecorder::setLogging(false);
   destroyDecalManager();
}

/// Receiving quads facing the viewer, in a grid over [-8, 8]^2 at stepped depths.
void addReceivers(DepthSortList& list, U32 count)
{
   const U32 side = U32(std::ceil(std::sqrt(F32(count))));
   const F32 size = 16.0f / F32(side);
   for (U32 i = 0; i < count; i++)
   {
      const F32 x0 = -8 + size * F32(i % side), z0 = -8 + size * F32(i / side);
      const F32 y = 2 + F32(i % 7);
      const U32 first = list.addPoint({x0, y, z0});
      list.addPoint({x0, y, z0 + size});
      list.addPoint({x0 + size, y, z0 + size});
      list.addPoint({x0 + size, y, z0});
      list.begin(0, i);
      for (U32 k = 0; k < 4; k++)
         list.vertex(first + k);
      list.plane3(first, first + 1, first + 2);
      list.end();
   }
}

void BM_Partition(benchmark::State& state)
{
   const U32 receivers = U32(state.range(0));
   DepthSortList list;
   DynamicArray<ClippedPolyList::Poly> pieces;
   DynamicArray<Point3F> points;
   const Matrix4F identity;
   const Point3F square[4] = {{-6, 0, -6}, {-6, 0, 6}, {6, 0, 6}, {6, 0, -6}};
   ClippedPolyList::newPolyFlag = false;
   auto run = [&] {
      list.clear();
      list.set(identity, {20, 20, 20});
      list.setTransform(&identity, {1, 1, 1});
      addReceivers(list, receivers);
      pieces.clear();
      points.clear();
      list.partition(square, 4, pieces, points);
   };
   for (int warm = 0; warm < 3; warm++)
      run();
   const U32 capacities[] = {list.mPolyList.capacity(), list.mVertexList.capacity(), list.mIndexList.capacity(),
                             pieces.capacity(), points.capacity()};
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      run();
   benchSupport::reportAllocations(state, allocations);
   const U32 after[] = {list.mPolyList.capacity(), list.mVertexList.capacity(), list.mIndexList.capacity(),
                        pieces.capacity(), points.capacity()};
   U32 grown = 0;
   for (U32 i = 0; i < 5; i++)
      grown += after[i] != capacities[i] ? 1 : 0;
   state.counters["arrays_grown"] = F64(grown);
   state.counters["pieces"] = F64(pieces.size());
   ClippedPolyList::newPolyFlag = true;
}

void BM_ShapeShadows(benchmark::State& state)
{
   World world;
   shadowTest::setTestProjection();
   std::unique_ptr<TSShape> shape(shadowTest::makePillarShape());
   shadowTest::makeReceiver({0, 0, 0}, 40);
   shadowTest::ScopedShadowLights lights;
   lights.add(2, {1, 1, 1, 1});
   lights.add(2, {0.5f, 0.5f, 0.5f, 1});
   std::vector<std::unique_ptr<TSShapeInstance>> instances;
   std::vector<shadowTest::ShadowCaster*> casters;
   std::vector<std::unique_ptr<ShadowManager>> tables;
   for (U32 i = 0; i < 20; i++)
   {
      instances.push_back(std::make_unique<TSShapeInstance>(shape.get(), false));
      casters.push_back(shadowTest::makeCaster(instances.back().get(), {F32(i % 5) * 6 - 12, F32(i / 5) * 6 - 9, 1}));
      tables.push_back(std::make_unique<ShadowManager>());
   }
   auto frame = [&] {
      for (U32 i = 0; i < casters.size(); i++)
         tables[i]->renderShapeShadow(casters[i], instances[i].get(), 20, 0, 2.0f, 0.5f, -1, true, true);
   };
   frame();
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      frame();
   benchSupport::reportAllocations(state, allocations);
   // The shadows' pieces drawn in one more frame, logged.
   GLRecorder::setLogging(true);
   GLRecorder::clear();
   frame();
   state.counters["pieces_drawn"] = F64(GLRecorder::count("glDrawArrays"));
   GLRecorder::setLogging(false);
   tables.clear();
}
} // namespace

BENCHMARK(BM_DecalFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Partition)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeShadows)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
