// The mission objects' steady work: a server tick of 50 triggers with 20
// occupants each (announcements done, the leave check running on its
// period, every occupant still inside), with its allocations per tick (the
// goal is none); a physical zone's containment test over 1,000 boxes beside
// a plain container search of the same boxes; and the bytes of a TSStatic's
// and a trigger's ghost update.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "game/physicalZone.h"
#include "game/trigger.h"
#include "game/tsStatic.h"
#include "gameTestObjects.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"
#include "worldObjectTestObjects.h"

namespace
{
using worldObjectTest::makeBlock;
using worldObjectTest::WorldBlock;

constexpr U32 TriggerCount = 50;
constexpr U32 OccupantCount = 20;
constexpr U32 BoxCount = 1000;

// Keeps the server world running for as long as it lives. The datablock is declared here because
// trigger() names it in its script. Declare a World before anything that depends on it, so that it
// is destroyed last.
struct World
{
   World()
   {
      gameTest::startGameWorld();
      odeInit();
      Con::evaluate("datablock TriggerData(BenchZone) { tickPeriodMS = 100; };");
   }
   ~World() { gameTest::stopGameWorld(); }

   static Trigger* trigger(const Point3F& origin, F32 size)
   {
      // The polyhedron is a corner followed by three edge vectors along x, y and z, giving a cube
      // from origin to origin + size. The script returns the new object's id, which is looked up;
      // the result is null if that is no Trigger.
      char script[256];
      dSprintf(script, sizeof(script),
               "return new Trigger() { dataBlock = BenchZone; polyhedron = \"%g %g %g %g 0 0 0 %g 0 0 0 %g\"; };",
               origin.x, origin.y, origin.z, size, size, size);
      return dynamic_cast<Trigger*>(Sim::findObject(Con::evaluate(script)));
   }
};

void TriggerTick(benchmark::State& state)
{
   World world;
   std::vector<Trigger*> triggers;
   for (U32 t = 0; t < TriggerCount; t++)
   {
      // Ten triggers to a row, 20 apart and 4 wide, so they never overlap: trigger 23 stands at
      // (60, 40, 0).
      const Point3F origin{F32(t % 10) * 20, F32(t / 10) * 20, 0};
      Trigger* trigger = World::trigger(origin, 4);
      // Occupants form a grid of 5 by 4 within the cube. The last one, k = 19, is at an offset of
      // (3.3, 2.6, 1), still clear of the sides at 4.
      for (U32 k = 0; k < OccupantCount; k++)
         trigger->enterObject(makeBlock(origin + Point3F{0.5f + F32(k % 5) * 0.7f, 0.5f + F32(k / 5) * 0.7f, 1}, 0.2f),
                              false);
      triggers.push_back(trigger);
   }
   // One tick before the count is read keeps the work of the first tick after entering out of the
   // figures.
   for (Trigger* trigger : triggers)
      trigger->processTick(nullptr);
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      for (Trigger* trigger : triggers)
         trigger->processTick(nullptr);
   benchSupport::reportAllocations(state, allocations);
   // A check on the setup: the counter shows 50 * 20 = 1,000 as long as no occupant has been
   // dropped during the ticks.
   U32 inside = 0;
   for (Trigger* trigger : triggers)
      inside += trigger->getNumObjects();
   state.counters["occupants"] = F64(inside);
}
BENCHMARK(TriggerTick)->Unit(benchmark::kMicrosecond);

/// 1,000 small boxes on a 10 x 10 x 10 grid, half of them inside a zone over the lower half.
struct ZoneWorld : World
{
   PhysicalZone* zone = nullptr;
   std::vector<SceneObject*> boxes;
   ZoneWorld()
   {
      zone = dynamic_cast<PhysicalZone*>(Sim::findObject(
         Con::evaluate("return new PhysicalZone() { polyhedron = \"0 0 0 10 0 0 0 10 0 0 0 5\"; };")));
      // The digits of i are the grid cell: box 457 is centred at (7.5, 5.5, 4.5), in the highest
      // layer inside the zone. Layer 5 begins at a height of 5.5, above the zone's top at 5, so
      // 500 boxes are inside.
      for (U32 i = 0; i < BoxCount; i++)
         boxes.push_back(makeBlock({0.5f + F32(i % 10), 0.5f + F32((i / 10) % 10), 0.5f + F32(i / 100)}, 0.2f));
   }
};

void PhysicalZoneTestObject(benchmark::State& state)
{
   ZoneWorld world;
   U32 inside = 0;
   for (auto _ : state)
   {
      // Reset on every pass, so the counter reports one pass and not the sum of all iterations.
      inside = 0;
      for (SceneObject* box : world.boxes)
         inside += world.zone->testObject(box) ? 1 : 0;
   }
   state.counters["inside"] = F64(inside);
}
BENCHMARK(PhysicalZoneTestObject)->Unit(benchmark::kMicrosecond);

void ContainerFindObjects(benchmark::State& state)
{
   ZoneWorld world;
   DynamicArray<SceneObject*> found;
   for (auto _ : state)
   {
      // Emptied on every pass so that the results of earlier searches do not pile up in the list
      // and its reported size.
      found.clear();
      // The search takes the zone's world box and a mask with every bit set, so no object type is
      // filtered out.
      gServerContainer.findObjects(world.zone->getWorldBox(), 0xFFFFFFFF, Container::findObjectsCollector, &found);
      benchmark::DoNotOptimize(found.size());
   }
   state.counters["found"] = F64(found.size());
}
BENCHMARK(ContainerFindObjects)->Unit(benchmark::kMicrosecond);

// Packs with every mask bit set, so the size is that of a full update and not of a partial one.
// The result is in bits, and the update has to fit the 4,096-byte buffer.
S32 updateBits(NetObject* object, NetConnection* connection)
{
   U8 buffer[4096] = {};
   BitStream stream(buffer, sizeof(buffer));
   object->packUpdate(connection, 0xFFFFFFFF, &stream);
   return stream.getBitPosition();
}

void GhostUpdateSizes(benchmark::State& state)
{
   World world;
   // Declared after the world, so the connection pair is destroyed while the world still runs.
   testSupport::LocalPair pair;
   gameTest::startLocalPair(pair);
   // The shape is filed under this path before the TSStatic below names it.
   shapeBaseTest::fileShapeResource("quorl/data/shapes/ground.dts", shapeBaseTest::demoShape("ground.txt"));
   NetObject* scenery = dynamic_cast<NetObject*>(
      Sim::findObject(Con::evaluate("return new TSStatic() { shapeName = \"quorl/data/shapes/ground.dts\"; };")));
   Trigger* trigger = World::trigger({0, 0, 0}, 2);
   S32 sceneryBits = 0, triggerBits = 0;
   for (auto _ : state)
   {
      sceneryBits = updateBits(scenery, pair.server);
      triggerBits = updateBits(trigger, pair.server);
   }
   // Rounds up to whole bytes: 17 bits give 24 / 8 = 3.
   state.counters["tsstatic_bytes"] = F64((sceneryBits + 7) / 8);
   state.counters["trigger_bytes"] = F64((triggerBits + 7) / 8);
}
BENCHMARK(GhostUpdateSizes)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
