// Projectiles and rigid shapes in their steady work: a tick of 500 bolts in
// flight on the server and on the client (one ray cast each), and a tick of
// 100 crates resting on plinths beside 100 falling through open air (4
// sub-steps a tick: a sub-step is a quarter of it), each with its allocations per tick (the
// goal is none: the collision lists and convex rings keep their storage).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "game/projectile.h"
#include "game/rigidShape.h"
#include "game/staticShape.h"
#include "gameTestObjects.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 BoltCount = 500;
constexpr U32 CrateCount = 100;
// Only reported as the substeps counter. The crates take their sub-steps from integration = 4 in
// the BenchCrate script below, so the two must be changed together.
constexpr S32 SubSteps = 4;

// Sets the ghost flag in the constructor, so the object already counts as a client copy when
// registerObject runs. The this-> is needed because mNetFlags belongs to a base that depends on T.
template <class T> class ClientCopy : public T
{
public:
   ClientCopy() { this->mNetFlags = NetObject::IsGhost; }
};

struct World
{
   World()
   {
      gameTest::startGameWorld();
      odeInit();
      // The shapes are filed under the same paths that the datablocks name, and before preload is
      // called on those datablocks.
      for (const char* name : {"crate", "plinth", "bolt"})
         shapeBaseTest::fileShapeResource((std::string("quorl/data/shapes/") + name + ".dts").c_str(),
                                          shapeBaseTest::demoShape((std::string(name) + ".txt").c_str()));
      Con::evaluate("datablock RigidShapeData(BenchCrate) { shapeFile = \"quorl/data/shapes/crate.dts\"; mass = 2;"
                    "  bodyRestitution = 0; bodyFriction = 0.5; dragForce = 0.05; drag = 2; integration = 4; };"
                    "datablock StaticShapeData(BenchPlinth) { shapeFile = \"quorl/data/shapes/plinth.dts\"; };"
                    "datablock ProjectileData(BenchBolt) { projectileShapeName = \"quorl/data/shapes/bolt.dts\";"
                    "  isBallistic = true; gravityMod = 0.1; lifetime = 131040; };");
      char error[256];
      for (const char* name : {"BenchCrate", "BenchPlinth", "BenchBolt"})
         dynamic_cast<SimDataBlock*>(Sim::findObject(name))->preload(true, error, sizeof(error));
   }
   ~World() { gameTest::stopGameWorld(); }

   // Takes a script expression without its semicolon. Wrapping it in return makes evaluate hand
   // back the new object, which findObject then looks up. The result is null if the object is not
   // a T.
   template <class T> static T* make(const std::string& script)
   {
      return dynamic_cast<T*>(Sim::findObject(Con::evaluate(("return " + script + ";").c_str())));
   }
   // The quotes are part of the text, so it can be pasted straight into a script field: {4, 0, 50}
   // becomes "4 0 50". A %g number takes at most 12 characters, so three fit easily in the buffer.
   static std::string at(const Point3F& p)
   {
      char text[96];
      dSprintf(text, sizeof(text), "\"%g %g %g\"", p.x, p.y, p.z);
      return text;
   }
};

/// A bolt's start: rows across the sky, flying level along y.
Point3F boltStart(U32 i) { return {F32(i % 25) * 4, F32(i / 25) * 4, 50}; }

void ProjectileServerTick(benchmark::State& state)
{
   World world;
   std::vector<Projectile*> bolts;
   // Bolt 30 starts at x 20, y 4: column 30 % 25 = 5 and row 30 / 25 = 1, each 4 units apart.
   for (U32 i = 0; i < BoltCount; i++)
      bolts.push_back(World::make<Projectile>("new Projectile() { dataBlock = BenchBolt; initialPosition = " +
                                              World::at(boltStart(i)) + "; initialVelocity = \"0 20 0\"; }"));
   benchSupport::steady(state, [&] {
      for (Projectile* bolt : bolts)
         bolt->processTick(nullptr);
   });
}
BENCHMARK(ProjectileServerTick)->Unit(benchmark::kMillisecond);

void ProjectileClientTick(benchmark::State& state)
{
   World world;
   ProjectileData* data = dynamic_cast<ProjectileData*>(Sim::findObject("BenchBolt"));
   std::vector<Projectile*> bolts;
   for (U32 i = 0; i < BoltCount; i++)
   {
      // Built in C++ rather than by script, with datablock, position and velocity filled in before
      // registerObject.
      Projectile* bolt = new ClientCopy<Projectile>;
      bolt->setDataBlock(data);
      bolt->mCurrPosition = boltStart(i);
      bolt->mCurrVelocity = {0, 20, 0};
      bolt->registerObject();
      bolts.push_back(bolt);
   }
   benchSupport::steady(state, [&] {
      for (Projectile* bolt : bolts)
      {
         // A client bolt's tick also carries one interpolation and one time advance of 0.032 s, a
         // full 32 ms tick, so this time is more than processTick alone.
         bolt->processTick(nullptr);
         bolt->interpolateTick(0.5f);
         bolt->advanceTime(0.032f);
      }
   });
   for (Projectile* bolt : bolts)
      bolt->deleteObject();
}
BENCHMARK(ProjectileClientTick)->Unit(benchmark::kMillisecond);

/// Crates on plinths, brought to rest, or high in the air (falling: put back every 30 ticks).
void crateTick(benchmark::State& state, bool resting)
{
   World world;
   std::vector<RigidShape*> crates;
   for (U32 i = 0; i < CrateCount; i++)
   {
      // Ten crates to a row, 6 units apart: crate 37 stands at x 42, y 18.
      const Point3F spot{F32(i % 10) * 6, F32(i / 10) * 6, 0};
      if (resting)
         World::make<StaticShape>("new StaticShape() { dataBlock = BenchPlinth; position = " + World::at(spot) + "; }");
      crates.push_back(World::make<RigidShape>("new RigidShape() { dataBlock = BenchCrate; position = " +
                                               World::at(spot + Point3F{0.1f, 0.1f, resting ? 1.2f : 500}) + "; }"));
   }
   // Settles the crates for 150 ticks, 4.8 s of game time, before anything is measured. Falling
   // crates skip the loop through its condition.
   for (int t = 0; t < 150 && resting; t++)
      for (RigidShape* crate : crates)
         crate->processTick(nullptr);
   // Taken after the settling loop; only the falling run reads these back.
   std::vector<Matrix4F> starts;
   for (RigidShape* crate : crates)
      starts.push_back(crate->getTransform());
   U32 ticks = 0;
   benchSupport::steady(state, [&] {
      // The count rises only in the falling run, since the test stops at resting otherwise. The
      // put-back comes before the 30th tick, so crates fall 29 ticks first and 30 between later
      // put-backs, with the clock stopped meanwhile.
      if (!resting && ++ticks % 30 == 0)
      {
         state.PauseTiming();
         for (U32 i = 0; i < CrateCount; i++)
         {
            crates[i]->setTransform(starts[i]);
            crates[i]->reset();
         }
         state.ResumeTiming();
      }
      for (RigidShape* crate : crates)
         crate->processTick(nullptr);
   });
   // Shows whether the run measured what it is named for: a resting run reporting fewer than 100
   // timed some crates that were still moving.
   U32 atRest = 0;
   for (RigidShape* crate : crates)
      atRest += crate->getRigid().atRest;
   state.counters["at_rest"] = F64(atRest);
   state.counters["substeps"] = F64(SubSteps);
}

void CratesAtRestTick(benchmark::State& state) { crateTick(state, true); }
BENCHMARK(CratesAtRestTick)->Unit(benchmark::kMicrosecond);

void CratesFallingTick(benchmark::State& state) { crateTick(state, false); }
BENCHMARK(CratesFallingTick)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
