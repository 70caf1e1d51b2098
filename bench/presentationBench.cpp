// Character presentation: 23 client characters on the demo's character
// shape advancing a frame each, so that every one runs the animation-trigger
// handler (every trigger line tested; a footstep, with its ground rays, fires
// for one character in ten each frame, about a running character's pace)
// and its emitter slots; the first carries all 8 spray slots. Six of them
// draw their selection and health rings under the recording GL table
// (counting only, installed for the whole run). Reports microseconds per character per frame (goal 10 or less),
// allocations per steady frame (goal 0), and in a second benchmark the
// handler alone with no trigger set, as time per trigger test.
#include <benchmark/benchmark.h>

#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/particleEmitter.h"
#include "gameTestObjects.h"
#include "playerTestObjects.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

namespace
{
constexpr U32 Characters = 23;
constexpr U32 RingCharacters = 6;
constexpr F32 FrameSeconds = 0.016f;
constexpr U32 StepEveryFrames = 10;
/// The names the handler tests in one pass (each step, prop, spray, trail,
/// colour, lock and hit line).
constexpr F64 TriggerTestsPerPass = 59;

struct World
{
   std::vector<playerTest::TestPlayer*> servers;
   std::vector<playerTest::TestPlayer*> clients;
   SceneState scene;
   S32 stepSlot = 0;
   U32 frames = 0;

   World()
   {
      gameTest::startGameWorld();
      odeInit();
      TextureManager::create();
      PlayerData* data = playerTest::makeCharacterData("BenchPresenter");
      if (!data)
         return;
      // The footstep's label: a step fires every frame.
      data->shape->animTriggerLabelHashes[stepSlot] = TSShape::hashTriggerLabel("leftStep");
      Con::evaluate("datablock SpriteParticleDataBlock(BenchSpark) { lifetime = 300; };"
                    "datablock NewParticleEmitterDataBlock(BenchSparks) { name[0] = \"BenchSpark\"; "
                    "ejectionPeriodMS = 50; stackable = true; };");
      NewParticleEmitterDataBlock* sparks = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject("BenchSparks"));
      for (U32 i = 0; i < Characters; i++)
      {
         playerTest::TestPlayer* server = playerTest::makeCharacter(data, {F32(i % 5) * 2, F32(i / 5) * 2, 0});
         servers.push_back(server);
         clients.push_back(playerTest::makeClientOf(server));
         server->mSelectionRingMode = 1;
         server->mSelected = i % 2 == 0;
         server->mHitCounter = S32(i % 4);
         clients.back()->mSelectionRingMode = 1;
         clients.back()->mSelected = i % 2 == 0;
         clients.back()->mHitCounter = S32(i % 4);
      }
      for (S32 slot = 0; sparks && slot < S32(Player::SpraySlots); slot++)
         clients[0]->startSprayEmitter(sparks, slot, nullptr, nullptr, true, -1, false);
   }
   ~World() { gameTest::stopGameWorld(); }

   bool ready() const { return clients.size() == Characters && clients[0]->getSpraySlot(7).emitter; }

   void frame()
   {
      frames++;
      for (U32 i = 0; i < Characters; i++)
      {
         if ((frames + i) % StepEveryFrames == 0)
            clients[i]->getShapeInstance()->setTriggerState(U32(stepSlot), true);
         clients[i]->advanceTime(FrameSeconds);
      }
      for (U32 i = 0; i < RingCharacters; i++)
         clients[i]->renderSelectionRings(&scene);
   }
};

void BM_PresentationFrame(benchmark::State& state)
{
   World world;
   if (!world.ready())
   {
      state.SkipWithError("the characters could not be made");
      return;
   }
   GLRecorder::install();
   GLRecorder::setLogging(false);
   for (int i = 0; i < 100; i++)
      world.frame();
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      world.frame();
   benchSupport::reportAllocations(state, before);
   state.counters["per_character"] = benchmark::Counter(F64(state.iterations()) * Characters,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   GLRecorder::setLogging(true);
   GLRecorder::restore();
   state.SetLabel("23 characters, 8 sprays, 6 rings");
}
BENCHMARK(BM_PresentationFrame)->Unit(benchmark::kMicrosecond);

void BM_TriggerHandlerIdle(benchmark::State& state)
{
   World world;
   if (!world.ready())
   {
      state.SkipWithError("the characters could not be made");
      return;
   }
   Player* client = world.clients[1];
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      client->processAnimationTriggers();
   benchSupport::reportAllocations(state, before);
   state.counters["per_trigger_test"] = benchmark::Counter(F64(state.iterations()) * TriggerTestsPerPass,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TriggerHandlerIdle);
} // namespace

BENCHMARK_MAIN();
