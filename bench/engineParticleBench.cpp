// The engine's particle emitters: 10,000 live particles in one emitter, then
// spread over 100, drawn from two particle kinds (one additive and unlit,
// one alpha-blended and lit) chosen at random, so neighbouring particles
// often differ. One iteration is 60 frames of 16 ms: each emitter's release
// call and advanceTime, its tick every 32 ms, then renderObject under the
// recording GL table. Reports
// - ns_per_particle: time per live particle per frame (release, motion,
//   drawing);
// - gl_calls_per_emitter: GL calls of one emitter's draw; beside it, from
//   one logged draw, blend_switches and lighting_switches against
//   blend_changes and lighting_changes, the neighbouring pairs that differ:
//   the switches are the changes, plus the draw's opening blend function
//   and the first particle's own state, plus the lighting reset at the end;
// - allocs_per_iter divided by 60 frames: allocs_per_frame (goal 0: the pool
//   and the draw arrays keep their storage).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/engineParticleEmitter.h"
#include "gameTestObjects.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 FrameMs = 16;
constexpr U32 Frames = 60;
constexpr U32 TotalParticles = 10000;
constexpr S32 LifetimeMs = 1000;
constexpr S32 PeriodMs = 10;

struct World
{
   std::vector<ParticleEmitter*> emitters;
   SceneState scene;
   U32 frame = 0;

   explicit World(U32 emitterCount)
   {
      gameTest::startGameWorld();
      GLRecorder::install();
      GLRecorder::setLogging(false);
      TextureManager::create();
      createParticlePool();
      gGLCapabilities.textureEnvCombine = true;
      for (const char* name : {"bench/puff", ParticleEmitter::LightingTextureName})
         TextureManager::registerBitmap(StringTable::insert(name), new GBitmap(4, 4, false, TextureFormat::RGBA),
                                        ParticleData::ParticleTextureType, false);
      // Releases every 10 ms of a life of 1000: 100 batches alive.
      const U32 perPeriod = TotalParticles / emitterCount / U32(LifetimeMs / PeriodMs);
      const std::string script =
         "datablock ParticleData(BenchAdd) { lifetimeMS = " + std::to_string(LifetimeMs) +
         "; dragCoefficient = 0.5; gravityCoefficient = 0.1; windCoefficient = 0.2; spinSpeed = 30;"
         "sizeVariance = 0.3; times[1] = 0.3; times[2] = 1; colors[1] = \"1 0.5 0 1\"; sizes[1] = 2;"
         "textureName = \"bench/puff\"; };"
         "datablock ParticleData(BenchLit : BenchAdd) { useInvAlpha = true; allowLighting = true; };"
         "datablock ParticleEmitterData(BenchEmitter) { particles = \"BenchAdd BenchLit\"; ejectionPeriodMS = " +
         std::to_string(PeriodMs) + "; initialParticleCount = 0; particlesPerPeriod = " + std::to_string(perPeriod) +
         "; thetaVariance = 180; phiVariance = 60; ejectionVelocity = 2; velocityVariance = 1; };";
      Con::evaluate(script.c_str());
      ParticleEmitterData* data = dynamic_cast<ParticleEmitterData*>(Sim::findObject("BenchEmitter"));
      char error[256] = "";
      for (const char* kind : {"BenchAdd", "BenchLit"})
         if (ParticleData* particle = dynamic_cast<ParticleData*>(Sim::findObject(kind)))
            particle->preload(false, error, sizeof(error));
      if (!data)
         return;
      particleWindVelocity = {1, 0, 0};
      for (U32 i = 0; i < emitterCount; i++)
      {
         ParticleEmitter* emitter = new ParticleEmitter;
         emitter->onNewDataBlock(data);
         if (!emitter->registerObject())
         {
            delete emitter;
            continue;
         }
         Sim::getRootGroup()->addObject(emitter);
         emitters.push_back(emitter);
      }
   }

   ~World()
   {
      gameTest::stopGameWorld();
      destroyParticlePool();
      TextureManager::shutdown();
      GLRecorder::restore();
      particleWindVelocity = {};
   }

   void step()
   {
      const bool tick = (++frame & 1) == 0;
      for (U32 i = 0; i < emitters.size(); i++)
      {
         ParticleEmitter* emitter = emitters[i];
         emitter->emitParticles({F32(i % 10), F32(i / 10), 0}, false, {0, 0, 1}, {}, FrameMs);
         emitter->advanceTime(F32(FrameMs) * 0.001f);
         if (tick)
            emitter->processTick(nullptr);
         emitter->renderObject(&scene, nullptr);
      }
   }

   U32 liveParticles() const
   {
      U32 live = 0;
      for (const ParticleEmitter* emitter : emitters)
         live += emitter->getParticleCount();
      return live;
   }
};

/// Neighbouring pairs of an emitter's list whose kinds differ in what is tested.
template <class Test> U32 neighbourChanges(const ParticleEmitter* emitter, Test differs)
{
   U32 changes = 0;
   for (const Particle* p = emitter->getParticles(); p && p->next; p = p->next)
      changes += differs(*p->data, *p->next->data) ? 1 : 0;
   return changes;
}

void BM_EngineEmitterFrames(benchmark::State& state)
{
   const U32 emitterCount = U32(state.range(0));
   World world(emitterCount);
   if (world.emitters.size() != emitterCount)
   {
      state.SkipWithError("the emitters could not be made");
      return;
   }
   // Warm up: the pool grows to the steady population and the draw arrays to the largest emitter.
   for (int i = 0; i < 150; i++)
      world.step();
   U64 particleFrames = 0;
   const U64 before = benchSupport::allocationCount();
   const auto start = std::chrono::steady_clock::now();
   for (auto _ : state)
   {
      for (U32 i = 0; i < Frames; i++)
      {
         world.step();
         particleFrames += world.liveParticles();
      }
   }
   const F64 ns = F64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                         .count());
   benchSupport::reportAllocations(state, before);
   state.counters["allocs_per_frame"] = state.counters["allocs_per_iter"] / Frames;
   state.counters["ns_per_particle"] = ns / F64(std::max<U64>(particleFrames, 1));
   state.counters["live"] = F64(world.liveParticles());

   // One draw of the first emitter, counted, then logged.
   ParticleEmitter* first = world.emitters[0];
   const U64 callsBefore = GLRecorder::callCount();
   first->renderObject(&world.scene, nullptr);
   state.counters["gl_calls_per_emitter"] = F64(GLRecorder::callCount() - callsBefore);
   GLRecorder::setLogging(true);
   GLRecorder::clear();
   first->renderObject(&world.scene, nullptr);
   U32 lightingSwitches = 0;
   for (const GLCall& call : GLRecorder::calls())
      if ((std::string(call.function) == "glEnable" || std::string(call.function) == "glDisable") &&
          call.enumArg(0) == GL_LIGHTING)
         lightingSwitches++;
   state.counters["blend_switches"] = F64(GLRecorder::count("glBlendFunc"));
   state.counters["blend_changes"] = F64(neighbourChanges(
      first, [](const ParticleData& a, const ParticleData& b) { return a.useInvAlpha != b.useInvAlpha; }));
   state.counters["lighting_switches"] = F64(lightingSwitches);
   state.counters["lighting_changes"] = F64(neighbourChanges(
      first, [](const ParticleData& a, const ParticleData& b) { return a.allowLighting != b.allowLighting; }));
   GLRecorder::setLogging(false);
   state.SetLabel(std::to_string(emitterCount) + (emitterCount == 1 ? " emitter" : " emitters"));
}
BENCHMARK(BM_EngineEmitterFrames)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
