// The shape base's steady state on the client: 200 shapes on the stage
// shape, two script threads playing on each, ticked (processTick) and
// advanced (advanceTime) once per 32 ms tick, against 200 bare GameBase
// objects in the same run; and one statistics update packed by the server
// object and read by its ghost. Reports microseconds per object (or per
// update, the time column) and allocations per iteration: the steady state allocates nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "allocationCounter.h"
#include "core/bitStream.h"
#include "dgl/textureManager.h"
#include "game/processList.h"
#include "gameTestObjects.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"

namespace
{
constexpr U32 ObjectCount = 200;
constexpr F32 TickSeconds = ProcessList::TickMs / 1000.0f;
constexpr const char* StagePath = "shapeBaseFiles/stage.dts";

/// The game world with the stage shape's data block, for one benchmark.
struct World
{
   gameTest::TestGameData* data = nullptr;

   World()
   {
      gameTest::startGameWorld();
      static bool filed = false;
      if (!filed)
      {
         filed = true;
         shapeBaseTest::fileShapeResource(StagePath, shapeBaseTest::stageShape());
         TextureManager::create();
      }
      data = gameTest::makeTestData("BenchStage");
      data->shapeName = StringTable::insert(StagePath);
      char error[256] = "";
      if (!data->preload(true, error, sizeof(error)))
         data = nullptr;
   }
   ~World() { gameTest::stopGameWorld(); }

   /// A client object of class T on the data block at position.
   template <typename T> T* addClientObject(const Point3F& position)
   {
      T* object = new T;
      object->forceGhost();
      object->setDataBlock(data);
      Matrix4F placement;
      placement.setPosition(position);
      object->setTransform(placement);
      if (!object->registerObject())
      {
         delete object;
         return nullptr;
      }
      // The simulation's shutdown deletes what its root group holds.
      Sim::getRootGroup()->addObject(object);
      return object;
   }
};

/// A GameBase with nothing of its own: the baseline of the tick.
class BareGameBase : public GameBase
{
public:
   void forceGhost() { mNetFlags = IsGhost; }
};

/// One tick of every object: processTick, then advanceTime, as the client's
/// process list and frame do.
template <typename T> void tickAll(const std::vector<T*>& objects)
{
   for (T* object : objects)
      object->processTick(nullptr);
   for (T* object : objects)
      object->advanceTime(TickSeconds);
}

void reportPerObject(benchmark::State& state, U64 allocations, size_t count)
{
   benchSupport::reportAllocations(state, allocations);
   // Seconds per object and tick (printed with its unit prefix, e.g. 150ns).
   state.counters["per_object"] =
      benchmark::Counter(F64(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ShapeBaseTick(benchmark::State& state)
{
   World world;
   if (!world.data)
   {
      state.SkipWithError("the stage data block did not preload");
      return;
   }
   const TSShape* shape = world.data->shape;
   const S32 spin = shape->findSequence(shape->findName("spin"));
   const S32 open = shape->findSequence(shape->findName("open"));
   std::vector<gameTest::TestShape*> shapes;
   for (U32 i = 0; i < ObjectCount; i++)
   {
      gameTest::TestShape* object = world.addClientObject<gameTest::TestShape>({F32(i % 20) * 4, F32(i / 20) * 4, 0});
      if (!object || !object->setThreadSequence(0, spin, true) || !object->setThreadSequence(1, open, true))
      {
         state.SkipWithError("a shape could not be made");
         return;
      }
      shapes.push_back(object);
   }
   tickAll(shapes);
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      tickAll(shapes);
   reportPerObject(state, allocations, shapes.size());
}

void BM_BareGameBaseTick(benchmark::State& state)
{
   World world;
   std::vector<BareGameBase*> objects;
   for (U32 i = 0; i < ObjectCount; i++)
   {
      BareGameBase* object = world.addClientObject<BareGameBase>({F32(i % 20) * 4, F32(i / 20) * 4, 0});
      if (!object)
      {
         state.SkipWithError("an object could not be made");
         return;
      }
      objects.push_back(object);
   }
   tickAll(objects);
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      tickAll(objects);
   reportPerObject(state, allocations, objects.size());
}

/// One statistics update: the server packs it, the ghost reads it.
void BM_StatsUpdate(benchmark::State& state)
{
   World world;
   if (!world.data)
   {
      state.SkipWithError("the stage data block did not preload");
      return;
   }
   gameTest::TestShape* server = gameTest::makeTestShape(world.data);
   gameTest::TestShape* ghost = world.addClientObject<gameTest::TestShape>({});
   ShapeBaseStats& stats = server->getStats();
   stats.maxHitPoints = 400;
   stats.level = 3;
   stats.xp = 777;
   U8 buffer[256];
   S32 hitPoints = 0;
   auto exchange = [&] {
      stats.hitPoints = 100 + (hitPoints++ & 0xFF);
      BitStream out(buffer, sizeof(buffer));
      server->packUpdate(nullptr, ShapeBase::StatsMask, &out);
      BitStream in(buffer, sizeof(buffer));
      ghost->unpackUpdate(nullptr, &in);
   };
   exchange();
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      exchange();
   benchmark::DoNotOptimize(ghost->getStats().hitPoints);
   benchSupport::reportAllocations(state, allocations);
}
} // namespace

BENCHMARK(BM_ShapeBaseTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGameBaseTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatsUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
