// Shape drawing cost per instance: 50, 200 and 1000 instances of the
// figure of tests/ts/data/figure.txt (five skinned limbs, a head and a
// crate, written by our shape writer) on a grid in view, lit by one light,
// drawn at detail 0 through the toon shaders over the recording GL table
// (counting only). BM_Draw
// draws a still pose (no re-skinning), BM_AnimateAndDraw advances the walk
// and re-skins every frame. Each reports the GL calls and the heap
// allocations per instance and frame; steady-state drawing allocates nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "allocationCounter.h"
#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/shader.h"
#include "shapeBenchSupport.h"
#include "ts/tsShapeInstance.h"

namespace
{
struct Scene
{
   std::unique_ptr<TSShape> shape;
   std::vector<std::unique_ptr<TSShapeInstance>> instances;
   std::vector<Point3F> places;
   ManagedLight light;
   LightManager lights;

   explicit Scene(S32 count)
   {
      benchSupport::startToonShaders();
      shape.reset(benchSupport::describedShape(FIGURE_SHAPE));
      const S32 walk = shape->findSequence(shape->findName("walk"));
      for (S32 i = 0; i < count; i++)
      {
         auto instance = std::make_unique<TSShapeInstance>(shape.get(), true);
         instance->setThreadSequence(instance->createThread(), walk, F32(i % 10) / 10);
         instance->animateCurrentDetail();
         instances.push_back(std::move(instance));
         places.push_back({F32(i % 32) * 3 - 48, 60 + F32(i / 32) * 3, 0});
      }
      GLState::setViewport({{0, 0}, {800, 600}});
      GLState::setMatrixMode(GL_PROJECTION);
      GLState::setProjection(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 500, false);
      GLState::setMatrixMode(GL_MODELVIEW);
      Matrix4F eye;
      eye.setPosition({0, 0, -1});
      GLState::loadMatrix(eye, true);

      light.type = LightVector;
      light.radius = 1000;
      lights.addLight(&light);
      SphereF everything;
      everything.center = {0, 110, 0};
      everything.radius = 200;
      lights.setupLightsForSphere(everything, ~0u);
      ShaderManager::setLightManager(&lights);
   }
   ~Scene()
   {
      instances.clear();
      shape.reset();
      benchSupport::stopToonShaders();
   }

   void animate()
   {
      for (auto& instance : instances)
      {
         instance->advanceAllThreads(1.0f / 60);
         instance->animateCurrentDetail();
      }
   }
   void draw()
   {
      for (size_t i = 0; i < instances.size(); i++)
      {
         GLState::pushMatrix();
         GLState::translate(places[i].x, places[i].y, places[i].z);
         instances[i]->render();
         GLState::popMatrix();
      }
   }
};

void report(benchmark::State& state, const Scene& scene, U64 calls, U64 allocations)
{
   const F64 perInstanceFrame = F64(state.iterations()) * F64(scene.instances.size());
   state.counters["gl_calls_per_instance"] = benchmark::Counter(F64(calls) / perInstanceFrame);
   state.counters["allocs_per_instance"] = benchmark::Counter(F64(allocations) / perInstanceFrame);
   state.SetItemsProcessed(state.iterations() * S64(scene.instances.size()));
   state.counters["per_instance"] = benchmark::Counter(
      F64(scene.instances.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <bool Animate> void drawFrames(benchmark::State& state)
{
   Scene scene(S32(state.range(0)));
   // One frame first: scratch arrays reach their size.
   scene.animate();
   scene.draw();
   const U64 calls = GLRecorder::callCount();
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
   {
      if (Animate)
         scene.animate();
      scene.draw();
   }
   report(state, scene, GLRecorder::callCount() - calls, benchSupport::allocationCount() - allocations);
}

void BM_Draw(benchmark::State& state) { drawFrames<false>(state); }
void BM_AnimateAndDraw(benchmark::State& state) { drawFrames<true>(state); }
} // namespace

BENCHMARK(BM_Draw)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimateAndDraw)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
