// The client scene render with 2,000 shape objects over a 1024 x 1024 area
// and a camera turning on the spot, one step per frame. Each object in view
// queues one opaque image and draws its instance of the demo's totem
// (game/quorl/data/shapes/totem.txt, written by our shape writer: two
// details, a skinned arm, a decal, a translucent material) at the detail its
// size on screen gives, lit by the scene's light, through the per-fragment
// toon shader over the recording GL table (counting only). Reports the CPU
// time of renderScene, and per frame the GL calls and the shapes drawn.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"
#include "shapeBenchSupport.h"
#include "sim/sceneObject.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

namespace
{
U64 gShapesDrawn = 0;

class ShapeObject : public SceneObject
{
public:
   ShapeObject(TSShape* shape, F32 phase) : mInstance(shape, true)
   {
      mTypeMask = 0x1;
      mNetFlags = IsGhost;
      mPhysicsEnabled = false;
      mObjBox = shape->bounds;
      const S32 swing = shape->findSequence(shape->findName("swing"));
      mInstance.setThreadSequence(mInstance.createThread(), swing, phase);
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
   void renderObject(SceneState*, SceneRenderImage*) override
   {
      gClientSceneGraph->getLightManager().setupLightsForObject(this);
      GLState::pushMatrix();
      GLState::multMatrix(getRenderTransform());
      if (mInstance.selectDetailByDistance() >= 0)
      {
         mInstance.animateCurrentDetail();
         mInstance.render();
         gShapesDrawn++;
      }
      GLState::popMatrix();
   }

private:
   TSShapeInstance mInstance;
};

struct World
{
   explicit World(U32 count)
   {
      static bool started = false;
      if (!started)
      {
         started = true;
         benchSupport::startToonShaders();
         Sim::init();
      }
      shape.reset(benchSupport::describedShape(TOTEM_SHAPE));
      createSceneGraphs();
      sun.type = LightVector;
      sun.radius = 1000;
      sun.basis[1] = {0, 0.6f, -0.8f};
      gClientSceneGraph->getLightManager().addLight(&sun);
      std::mt19937 random(7);
      std::uniform_real_distribution<F32> spread(-512, 512);
      for (U32 i = 0; i < count; ++i)
      {
         ShapeObject* object = new ShapeObject(shape.get(), F32(i % 10) / 10);
         Matrix4F placement;
         placement.setPosition({spread(random), spread(random), 0});
         object->setTransform(placement);
         object->addToScene();
         objects.push_back(object);
      }
      GLState::setViewport({{0, 0}, {800, 600}});
      GLState::setMatrixMode(GL_PROJECTION);
      GLState::setProjection(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 5000, false);
      GLState::setMatrixMode(GL_MODELVIEW);
   }
   ~World()
   {
      for (ShapeObject* object : objects)
      {
         object->removeFromScene();
         delete object;
      }
      gClientSceneGraph->getLightManager().removeLight(&sun);
      destroySceneGraphs();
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
   std::unique_ptr<TSShape> shape;
   ManagedLight sun;
   std::vector<ShapeObject*> objects;
};

void BM_RenderSceneSweep(benchmark::State& state)
{
   World world(U32(state.range(0)));
   U32 frame = 0;
   // One frame first: the instances' scratch arrays reach their size.
   world.aim(frame++);
   gClientSceneGraph->renderScene(0xFFFFFFFF);
   const U64 calls = GLRecorder::callCount();
   const U64 shapes = gShapesDrawn;
   for (auto _ : state)
   {
      world.aim(frame++);
      gClientSceneGraph->renderScene(0xFFFFFFFF);
   }
   const F64 frames = F64(state.iterations());
   state.counters["glCallsPerFrame"] = benchmark::Counter(F64(GLRecorder::callCount() - calls) / frames);
   state.counters["shapesPerFrame"] = benchmark::Counter(F64(gShapesDrawn - shapes) / frames);
}
BENCHMARK(BM_RenderSceneSweep)->Arg(2000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
