// Particles stepping: one sprite emitter holding about 1,000 or 10,000 live
// sprites (released every 5 or 100 ms, living a second) among 0, 4 or 16
// particle forces. One iteration is 60 frames of 16 ms: the emission call
// and the tickables' pass (ageing, motion, forces, the box on each tick).
// Then one draw under the recording GL table. Reports
// - ns_per_particle: time per live particle per frame, beside
//   plain_ns_per_particle, a plain loop over an array doing the same motion
//   (curves, drag, wind, gravity, spin, colour, the forces' push and drift)
//   in the same run, and their ratio (goal at most 2);
// - gl_calls: GL calls of one draw of the emitter (blend and texture go out
//   only when they change);
// - allocs_per_iter divided by 60 frames: allocs_per_frame (goal 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "console/console.h"
#include "core/iTickable.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/particleEmitter.h"
#include "game/particleForce.h"
#include "game/particleSprite.h"
#include "gameTestObjects.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 FrameMs = 16;
constexpr U32 Frames = 60;
constexpr S32 LifetimeMs = 1000;

/// A scene object pushing sprites aside.
class ForceSource : public SceneObject
{
public:
   ParticleForce force;
   ParticleForce* getParticleForce() const override { return const_cast<ParticleForce*>(&force); }
};

/// The same motion as the sprites', on a plain array.
struct PlainParticle
{
   Point3F position, velocity, initialVelocity, renderPosition;
   F32 spin = 0;
   U32 age = 0;
   ColorF color;
};

/// The world: a sprite kind, its emitter, the forces.
struct World
{
   NewParticleEmitter* emitter = nullptr;
   SpriteParticleDataBlock* kind = nullptr;
   std::vector<ForceSource*> forces;
   std::vector<PlainParticle> plain;
   std::vector<Point3F> forcePositions;

   World(U32 sprites, U32 forceCount, S32 period)
   {
      gameTest::startGameWorld();
      GLRecorder::install();
      GLRecorder::setLogging(false);
      TextureManager::create();
      GBitmap* glow = new GBitmap(4, 4, false, TextureFormat::RGBA);
      TextureManager::registerBitmap(StringTable::insert(SpriteParticleDataBlock::DefaultTexture), glow,
                                     TextureType::Mesh, false);
      const U32 perBatch = std::max<U32>(1, sprites * U32(period) / LifetimeMs);
      const std::string script =
         "datablock SpriteParticleDataBlock(BenchSprite) { lifetime = " + std::to_string(LifetimeMs) +
         "; period = " + std::to_string(period) + "; particlesPerPeriod = " + std::to_string(perBatch) +
         "; ejectionVelocity = 2; ejectionVelocityVariance = 1; thetaVariance = 180; phiVariance = 60;"
         "drag = 0.5; gravity = 0.1; wind = 0.2; billboard = true; allowDisplacement = " +
         std::string(forceCount ? "true" : "false") +
         "; spinRate[1] = 30; color[2] = \"1 0.5 0 1\"; velocity[3] = 0.5; };"
         "datablock NewParticleEmitterDataBlock(BenchEmitter) { name[0] = \"BenchSprite\"; };";
      Con::evaluate(script.c_str());
      kind = dynamic_cast<SpriteParticleDataBlock*>(Sim::findObject("BenchSprite"));
      char error[256] = "";
      if (!kind || !kind->preload(false, error, sizeof(error)))
         return;
      emitter = new NewParticleEmitter;
      emitter->onNewDataBlock(dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject("BenchEmitter")));
      if (!emitter->registerObject())
      {
         delete emitter;
         emitter = nullptr;
         return;
      }
      NewParticle::setWindVelocity({1, 0, 0});
      for (U32 i = 0; i < forceCount; i++)
      {
         ForceSource* source = new ForceSource;
         source->registerObject();
         Matrix4F placement;
         const F32 angle = F32(i) * 6.2831853f / F32(forceCount);
         placement.setPosition({std::cos(angle), std::sin(angle), 0});
         source->setTransform(placement);
         ParticleForce::registerForce(source);
         forces.push_back(source);
         forcePositions.push_back(placement.getPosition());
      }
      plain.resize(sprites);
      for (U32 i = 0; i < sprites; i++)
      {
         PlainParticle& p = plain[i];
         p.initialVelocity = p.velocity = {globalRandom.nextFloat() - 0.5f, globalRandom.nextFloat() - 0.5f, 2};
         p.age = U32(i) * LifetimeMs / sprites;
      }
   }

   ~World()
   {
      for (ForceSource* source : forces)
         source->deleteObject();
      gameTest::stopGameWorld();
      ITickable::processTickables(0);
      TextureManager::shutdown();
      GLRecorder::restore();
      NewParticle::setWindVelocity({});
   }

   void frame()
   {
      emitter->emitParticles({0, 0, 0}, false, {0, 0, 1}, {}, FrameMs, nullptr);
      ITickable::processTickables(FrameMs);
   }

   /// One frame of the plain loop over the same number of particles.
   void plainFrame()
   {
      const NewParticleDataBlock& data = *kind;
      const F32 dt = F32(FrameMs) * 0.001f;
      const Point3F wind = NewParticle::getWindVelocity();
      const bool displace = !forcePositions.empty();
      for (PlainParticle& p : plain)
      {
         p.age = (p.age + FrameMs) % LifetimeMs;
         const F32 f = F32(p.age) / F32(LifetimeMs);
         Point3F a = p.initialVelocity * data.evaluate(data.velocity, f) - p.velocity * data.drag - wind * data.wind;
         a.z -= 9.81f * data.gravity;
         p.velocity += a * dt;
         p.position += p.velocity * dt;
         p.spin += data.evaluate(data.spinRate, f) * dt;
         p.color = data.evaluateColor(f);
         if (!displace)
         {
            p.renderPosition = p.position;
            continue;
         }
         Point3F displaced = p.position;
         for (const Point3F& source : forcePositions)
         {
            Point3F d = p.renderPosition - source;
            d.z = 0;
            const F32 dd = d.lenSquared();
            if (dd < 1e-6f || !(3 > dd))
               continue;
            MathRoutines::normalize3F(d);
            displaced += d * (3 / dd);
         }
         Point3F step = displaced - p.renderPosition;
         MathRoutines::normalize3F(step);
         p.renderPosition += step * dt;
      }
   }
};

F64 nanosecondsSince(std::chrono::steady_clock::time_point start)
{
   return F64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

void BM_SpriteEmitterFrames(benchmark::State& state)
{
   const U32 sprites = U32(state.range(0));
   const U32 forceCount = U32(state.range(1));
   const S32 period = S32(state.range(2));
   World world(sprites, forceCount, period);
   if (!world.emitter)
   {
      state.SkipWithError("the emitter could not be made");
      return;
   }
   // Warm up: the pool grows to the steady population and every list keeps its storage.
   for (int i = 0; i < 150; i++)
      world.frame();
   U64 particleFrames = 0;
   const U64 before = benchSupport::allocationCount();
   const auto emitterStart = std::chrono::steady_clock::now();
   for (auto _ : state)
   {
      for (U32 i = 0; i < Frames; i++)
      {
         world.frame();
         particleFrames += world.emitter->getParticleCount();
      }
   }
   const F64 emitterNs = nanosecondsSince(emitterStart);
   benchSupport::reportAllocations(state, before);
   state.counters["allocs_per_frame"] = state.counters["allocs_per_iter"] / Frames;
   const U32 live = world.emitter->getParticleCount();

   // The plain loop, in the same run, over as many particles.
   world.plain.resize(live);
   const auto start = std::chrono::steady_clock::now();
   const U32 plainIterations = 5;
   for (U32 i = 0; i < plainIterations * Frames; i++)
   {
      world.plainFrame();
      benchmark::DoNotOptimize(world.plain.data());
   }
   const F64 plainNs = nanosecondsSince(start);
   const F64 plainPerParticle = plainNs / (F64(plainIterations * Frames) * F64(std::max(live, 1u)));

   // One draw of the emitter.
   SceneState scene;
   const U64 callsBefore = GLRecorder::callCount();
   world.emitter->renderObject(&scene, nullptr);
   state.counters["gl_calls"] = F64(GLRecorder::callCount() - callsBefore);

   state.counters["live"] = F64(live);
   const F64 perParticle = emitterNs / F64(std::max<U64>(particleFrames, 1));
   state.counters["ns_per_particle"] = perParticle;
   state.counters["plain_ns_per_particle"] = plainPerParticle;
   state.counters["ratio"] = perParticle / plainPerParticle;
   state.SetLabel(std::to_string(sprites) + " sprites, " + std::to_string(forceCount) + " forces, period " +
                  std::to_string(period) + " ms");
}
BENCHMARK(BM_SpriteEmitterFrames)
   ->ArgsProduct({{1000, 10000}, {0, 4, 16}, {5, 100}})
   ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
