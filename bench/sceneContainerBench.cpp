// The server container with 1,000 and 10,000 box objects spread over a
// 4096 x 4096 world: a small-box findObjects, a 200-unit castRay in a
// random direction, a 50-unit radius search, and setTransform of every
// object (one tick of moves). Each reports the heap allocations per
// iteration, which must be 0 in steady state.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "console/console.h"
#include "countedAllocations.h"
#include "core/stringTable.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"
#include "sim/simBase.h"

namespace
{
constexpr F32 WorldSize = 4096.0f;

// A box two units on a side whose ray test is just the box test, so the timings stay close to the
// container's own work.
class BenchObject : public SceneObject
{
   typedef SceneObject Parent;

public:
   BenchObject()
   {
      mTypeMask = 0x1;
      mObjBox = {{-1, -1, -1}, {1, 1, 1}};
   }
   bool castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info) override
   {
      return castRayBox(start, end, info);
   }
   DECLARE_CONOBJECT(BenchObject);
};
IMPLEMENT_CONOBJECT(BenchObject);

// Owns one benchmark's objects from placement to deletion. The generator has a fixed seed, so
// Worlds of the same count start with the same layout, and later draws continue that sequence.
struct World
{
   std::vector<BenchObject*> objects;
   std::mt19937 random{1};

   Point3F randomPoint()
   {
      // x and y run from -2048 to 2048 and z is 0, so objects, search centres and ray starts share
      // one plane.
      std::uniform_real_distribution<F32> coordinate(-WorldSize / 2, WorldSize / 2);
      return {coordinate(random), coordinate(random), 0};
   }

   explicit World(U32 count)
   {
      // Several Worlds are built in one process, but the console, the simulation and the scene
      // graphs are started only by the first.
      static bool started = false;
      if (!started)
      {
         started = true;
         StringTable::create();
         Con::init();
         Sim::init();
         createSceneGraphs();
      }
      for (U32 i = 0; i < count; i++)
      {
         BenchObject* object = new BenchObject;
         Matrix4F placement;
         placement.setPosition(randomPoint());
         // Placed before addToScene, so the object enters the scene at its final spot.
         object->setTransform(placement);
         object->registerObject();
         object->addToScene();
         objects.push_back(object);
      }
   }
   ~World()
   {
      for (BenchObject* object : objects)
      {
         // Each object leaves the scene before it is deleted, so the shared container keeps
         // nothing of this World for the next benchmark to find.
         object->removeFromScene();
         object->deleteObject();
      }
   }
};

// Callback for findObjects; count is the address of the caller's U32, handed over as the untyped
// last argument.
void countObject(SceneObject*, void* count) { ++*static_cast<U32*>(count); }

void BM_FindObjects(benchmark::State& state)
{
   World world(U32(state.range(0)));
   U32 found = 0;
   // Read after the World is built, so the set-up's allocations stay out of the figure.
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
   {
      const Point3F centre = world.randomPoint();
      gServerContainer.findObjects({centre - Point3F{8, 8, 8}, centre + Point3F{8, 8, 8}}, 0xFFFFFFFF, countObject,
                                   &found);
   }
   benchSupport::reportAllocations(state, before);
   benchmark::DoNotOptimize(found);
}

void BM_CastRay(benchmark::State& state)
{
   World world(U32(state.range(0)));
   std::uniform_real_distribution<F32> angle(0, F32(2 * M_PI));
   U32 hits = 0;
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
   {
      const Point3F start = world.randomPoint();
      const F32 a = angle(world.random);
      // The ray is level and 200 units long: an angle of 0 ends it at start + (200, 0, 0).
      const Point3F end = start + Point3F{200 * std::cos(a), 200 * std::sin(a), 0};
      SceneRayInfo info;
      hits += gServerContainer.castRay(start, end, 0xFFFFFFFF, &info) ? 1 : 0;
   }
   benchSupport::reportAllocations(state, before);
   benchmark::DoNotOptimize(hits);
}

void BM_RadiusSearch(benchmark::State& state)
{
   World world(U32(state.range(0)));
   // The first searches fill the reused result references.
   for (int i = 0; i < 64; i++)
      gServerContainer.initRadiusSearch(world.randomPoint(), 50, 0xFFFFFFFF);
   U32 found = 0;
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
   {
      gServerContainer.initRadiusSearch(world.randomPoint(), 50, 0xFFFFFFFF);
      // Walking through the results is part of the timed work, not just starting the search.
      while (gServerContainer.searchNext())
         found++;
   }
   benchSupport::reportAllocations(state, before);
   benchmark::DoNotOptimize(found);
}

void BM_SetTransformEveryObject(benchmark::State& state)
{
   World world(U32(state.range(0)));
   const U64 before = benchSupport::allocationCount();
   U32 tick = 0;
   for (auto _ : state)
   {
      tick++;
      for (BenchObject* object : world.objects)
      {
         Matrix4F moved = object->getTransform();
         Point3F position = moved.getPosition();
         // Odd ticks add 0.5 and even ticks take it off: x = 10 goes to 10.5, then back to 10. The
         // objects stay near their starting places however many iterations run.
         position.x += (tick & 1) ? 0.5f : -0.5f;
         moved.setPosition(position);
         object->setTransform(moved);
      }
   }
   benchSupport::reportAllocations(state, before);
}
} // namespace

BENCHMARK(BM_FindObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CastRay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadiusSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetTransformEveryObject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
