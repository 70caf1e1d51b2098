// The client scene render with 2,000 objects over a 1024 x 1024 area and a
// camera turning on the spot, one step per frame: the CPU time of
// renderScene (the objects queue one opaque image each and draw nothing)
// and the GL calls of a frame, counted through the GL recorder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"
#include "sim/simBase.h"
#include "support/testSupport.h"

namespace
{
class BenchObject : public SceneObject
{
public:
   BenchObject()
   {
      mTypeMask = 0x1;
      mNetFlags = IsGhost;
      mPhysicsEnabled = false;
      mObjBox = {{-1, -1, -1}, {1, 1, 1}};
   }
   bool prepRenderImage(SceneState* state, U32 stateKey, U32, bool) override
   {
      if (mLastState == state && mLastStateKey == stateKey)
         return false;
      mLastState = state;
      mLastStateKey = stateKey;
      if (!state->isObjectRendered(this))
         return false;
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      state->insertRenderImage(image);
      return false;
   }
};

struct World
{
   explicit World(U32 count)
   {
      static bool started = false;
      if (!started)
      {
         started = true;
         testSupport::startConsole();
         Sim::init();
      }
      createSceneGraphs();
      std::mt19937 random(7);
      std::uniform_real_distribution<F32> spread(-512, 512);
      for (U32 i = 0; i < count; ++i)
      {
         BenchObject* object = new BenchObject;
         Matrix4F placement;
         placement.setPosition({spread(random), spread(random), 0});
         object->setTransform(placement);
         object->addToScene();
         objects.push_back(object);
      }
      GLRecorder::install();
      GLState::setViewport({{0, 0}, {800, 600}});
      GLState::setMatrixMode(GL_PROJECTION);
      GLState::setProjection(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 5000, false);
      GLState::setMatrixMode(GL_MODELVIEW);
   }
   ~World()
   {
      for (BenchObject* object : objects)
      {
         object->removeFromScene();
         delete object;
      }
      destroySceneGraphs();
      GLRecorder::restore();
   }
   /// The camera at the centre, 10 units up, turned to the frame's heading.
   void aim(U32 frame)
   {
      const F32 heading = F32(frame % 360) * 0.0174533f;
      Matrix4F eye;
      eye.setColumn3(0, {std::cos(heading), -std::sin(heading), 0});
      eye.setColumn3(1, {std::sin(heading), std::cos(heading), 0});
      eye.setPosition({0, 0, 10});
      MathRoutines::invertRigid(eye);
      GLState::loadMatrix(eye, true);
   }
   std::vector<BenchObject*> objects;
};

void BM_RenderSceneSweep(benchmark::State& state)
{
   World world(U32(state.range(0)));
   U32 frame = 0;
   size_t glCalls = 0;
   for (auto _ : state)
   {
      world.aim(frame++);
      GLRecorder::clear();
      gClientSceneGraph->renderScene(0xFFFFFFFF);
      glCalls += GLRecorder::calls().size();
   }
   state.counters["glCallsPerFrame"] = benchmark::Counter(F64(glCalls) / F64(frame));
}
BENCHMARK(BM_RenderSceneSweep)->Arg(2000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
