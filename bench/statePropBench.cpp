// State props per frame and per physics step.
// - BM_AdvanceTime: 1,000 chests on the server and their 1,000 client
//   objects (both sides of the local pair), each prop with 16 events, in a
//   looping state of the chest's sequence so that the events fire on every
//   pass; the events are sounds (the audio layer is off), or 12 sounds and 4
//   particle events whose emitters run on the client objects. One iteration
//   is one frame of the tickables. Reports time_per_instance (each side
//   counted) and allocs_per_frame (goal 0).
// - BM_PhysicsStep: 200 spheres dropped onto the village's ground, as state
//   props (contact callbacks on: impacts, rolling resistance) and as plain
//   bodies without callbacks. One iteration drops them from their start and
//   steps one second; reports time_per_step.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "collision/odeGeom.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/iTickable.h"
#include "core/resManager.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/stateProp.h"
#include "game/statePropInstance.h"
#include "gameTestObjects.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "statePropTestObjects.h"
#include "ts/tsShape.h"

namespace
{
constexpr U32 Instances = 1000;
constexpr U32 FrameMs = 16;
constexpr U32 Spheres = 200;
constexpr U32 DropSteps = 60;

/// A ball on a body of its own, without contact callbacks.
class PlainBall : public SceneObject
{
public:
   PlainBall()
   {
      mCategoryBits = StatePropInstance::PropCategoryBit | StatePropInstance::ContextCategoryBit;
      mCollideBits = StatePropInstance::AllCategories;
      mObjBox = {{-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}};
   }
   OdeGeomPair body;
};

void startWorld()
{
   gameTest::startGameWorld();
   GLRecorder::install();
   GLRecorder::setLogging(false);
   TextureManager::create();
   static bool registered = false;
   if (!registered)
   {
      registered = true;
      ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
   }
   for (const char* shape : {"chest", "ground"})
      shapeBaseTest::fileShapeResource((std::string("quorl/data/shapes/") + shape + ".dts").c_str(),
                                       shapeBaseTest::demoShape((std::string(shape) + ".txt").c_str()));
}

void stopWorld()
{
   gameTest::stopGameWorld();
   ITickable::processTickables(0);
   TextureManager::shutdown();
   GLRecorder::restore();
}

/// The chest prop: a looping state and 16 events, the last particleEvents of them particle events.
void declareChest(U32 particleEvents)
{
   std::string script = "new SimGroup(ParticleCleanup);"
                        "datablock SpriteParticleDataBlock(BenchDust) { lifetime = 200; period = 100; };"
                        "datablock NewParticleEmitterDataBlock(BenchDustEmitter) { name[0] = \"BenchDust\"; };"
                        "datablock StatePropState(BenchSwing) { name = \"Swing\"; sequenceName = \"open\"; loop = true; };"
                        "datablock StateProp(BenchChest) { shapeName = \"quorl/data/shapes/chest.dts\"; "
                        "states[0] = BenchSwing; noCollision = true; };";
   for (U32 i = 0; i < StateProp::MaxEvents; i++)
   {
      const std::string name = "BenchEvent" + std::to_string(i);
      const bool particles = i >= StateProp::MaxEvents - particleEvents;
      script += std::string("datablock ") + (particles ? "StatePropParticleEvent" : "StatePropAudioEvent") + "(" + name +
                ") { stateName = \"Swing\"; triggerFrame = " + std::to_string(i * 2) + "; " +
                (particles ? "emitter = BenchDustEmitter;" : "soundEventName = \"quorl_ep1/none\";") +
                " }; BenchChest.events[" + std::to_string(i) + "] = " + name + ";";
   }
   Con::evaluate(script.c_str());
}

void BM_AdvanceTime(benchmark::State& state)
{
   const U32 particleEvents = U32(state.range(0));
   startWorld();
   declareChest(particleEvents);
   StateProp* prop = dynamic_cast<StateProp*>(Sim::findObject("BenchChest"));
   if (!prop)
   {
      state.SkipWithError("the prop was refused");
      stopWorld();
      return;
   }
   std::vector<StatePropInstance*> objects;
   for (U32 i = 0; i < Instances; i++)
   {
      StatePropInstance* server = new StatePropInstance;
      server->registerObject();
      server->setProp(prop);
      server->setStateName("Swing");
      StatePropInstance* ghost = new statePropTest::StatePropGhost(server);
      ghost->setProp(prop);
      ghost->setStateName("Swing");
      ghost->registerObject();
      objects.push_back(server);
      objects.push_back(ghost);
   }
   // Two seconds settle the emitters' pools and every event's first pass.
   for (U32 i = 0; i < 2000 / FrameMs; i++)
      ITickable::processTickables(FrameMs);
   benchSupport::steady(state, [] { ITickable::processTickables(FrameMs); });
   state.counters["allocs_per_frame"] = state.counters["allocs_per_iter"];
   state.counters["time_per_instance"] =
      benchmark::Counter(F64(objects.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
   state.SetLabel(std::to_string(Instances) + " pairs, " + std::to_string(particleEvents) + " particle events of 16");
   for (StatePropInstance* object : objects)
      object->deleteObject();
   stopWorld();
}
BENCHMARK(BM_AdvanceTime)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

/// Where ball i starts: a grid 20 wide, in two layers.
Point3F dropPoint(U32 i) { return {F32(i % 20) * 0.9f - 9, F32(i / 20 % 5) * 0.9f - 2, 1.0f + F32(i / 100) * 0.8f}; }

void BM_PhysicsStep(benchmark::State& state)
{
   const bool callbacks = state.range(0) != 0;
   startWorld();
   odeInit();
   Con::evaluate("datablock StatePropState(BenchRest) { name = \"Rest\"; };"
                 "datablock StateProp(BenchBall) { geometryType = \"sphere\"; overrideCollisionRadius = 0.3; "
                 "hasRigidBody = true; states[0] = BenchRest; };"
                 "new TSStatic(BenchGround) { shapeName = \"quorl/data/shapes/ground.dts\"; };");
   StateProp* prop = dynamic_cast<StateProp*>(Sim::findObject("BenchBall"));
   std::vector<StatePropInstance*> props;
   std::vector<std::unique_ptr<PlainBall>> balls;
   std::vector<dBodyID> bodies;
   for (U32 i = 0; i < Spheres; i++)
   {
      Matrix4F placement;
      placement.setPosition(dropPoint(i));
      if (callbacks)
      {
         StatePropInstance* ball = new StatePropInstance;
         ball->registerObject();
         ball->setTransform(placement);
         ball->setProp(prop);
         ball->setStateName("Rest");
         props.push_back(ball);
         bodies.push_back(ball->getBody().getBody());
      }
      else
      {
         balls.push_back(std::make_unique<PlainBall>());
         balls.back()->setTransform(placement);
         balls.back()->body.create(balls.back().get(), OdeGeomPair::Sphere, 1.0f);
         bodies.push_back(balls.back()->body.getBody());
      }
   }
   const auto drop = [&] {
      for (U32 i = 0; i < Spheres; i++)
      {
         const Point3F at = dropPoint(i);
         dBodySetPosition(bodies[i], at.x, at.y, at.z);
         dBodySetLinearVel(bodies[i], 0, 0, 0);
         dBodySetAngularVel(bodies[i], 0, 0, 0);
         dBodyEnable(bodies[i]);
      }
      for (U32 step = 0; step < DropSteps; step++)
         odeStepWorld(OdeStepSeconds);
   };
   drop();
   for (auto _ : state)
      drop();
   state.counters["time_per_step"] = benchmark::Counter(F64(DropSteps), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert,
                                                      benchmark::Counter::kIs1000);
   state.SetLabel(std::string(callbacks ? "state props, contact callbacks" : "plain bodies, no callbacks"));
   for (StatePropInstance* ball : props)
      ball->deleteObject();
   balls.clear();
   stopWorld();
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
