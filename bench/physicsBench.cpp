// Physics bridge speed: one odeStepWorld at 60 Hz with 20 or 100 colliders
// resting among 200 or 2,000 static geoms, and odeRayCast among 2,000 geoms.
#include <benchmark/benchmark.h>

#include <vector>

#include "collision/odePhysics.h"

namespace
{
/// The bridge and a world of static boxes on a grid (hard collidees), with
/// colliders on bodies resting on a floor; removed when it goes.
class PhysicsWorld
{
public:
   PhysicsWorld(S32 colliders, S32 statics)
   {
      odeInit();
      S32 columns = 1;
      while (columns * columns < statics)
         columns++;
      for (S32 i = 0; i < statics; i++)
         addStatic({F32(i % columns) * 3, F32(i / columns) * 3, 0}, {1, 1, 1});
      mFloor = dCreateBox(nullptr, 4000, 4000, 1);
      dGeomSetPosition(mFloor, 0, 0, -1);
      fileAs(mFloor, 0x2, 0);
      for (S32 i = 0; i < colliders; i++)
      {
         dBodyID body = dBodyCreate(odeGetWorld());
         dMass mass;
         dMassSetBox(&mass, 1, 1, 1, 1);
         dBodySetMass(body, &mass);
         dBodySetPosition(body, 1.5f + F32(i % 10) * 3, 1.5f + F32(i / 10) * 3, 0);
         dGeomID geom = dCreateBox(nullptr, 1, 1, 1);
         dGeomSetBody(geom, body);
         fileAs(geom, 0, 0x2);
         mBodies.push_back(body);
      }
   }
   ~PhysicsWorld()
   {
      for (dGeomID geom : mGeoms)
         dGeomDestroy(geom);
      for (dBodyID body : mBodies)
         dBodyDestroy(body);
   }

private:
   void addStatic(const Point3F& centre, const Point3F& size)
   {
      dGeomID geom = dCreateBox(nullptr, size.x, size.y, size.z);
      dGeomSetPosition(geom, centre.x, centre.y, centre.z);
      fileAs(geom, 0x2, 0);
   }
   void fileAs(dGeomID geom, U32 category, U32 collide)
   {
      dGeomSetCategoryBits(geom, category);
      dGeomSetCollideBits(geom, collide);
      odeAssignSpace(geom);
      mGeoms.push_back(geom);
   }

   dGeomID mFloor = nullptr;
   std::vector<dGeomID> mGeoms;
   std::vector<dBodyID> mBodies;
};

void BM_StepWorld(benchmark::State& state)
{
   PhysicsWorld world(S32(state.range(0)), S32(state.range(1)));
   for (auto _ : state)
      odeStepWorld(OdeStepSeconds); // one step per update after the first
   state.SetLabel(std::to_string(state.range(0)) + " colliders, " + std::to_string(state.range(1)) + " statics");
}
BENCHMARK(BM_StepWorld)->Args({20, 200})->Args({20, 2000})->Args({100, 200})->Args({100, 2000});

void BM_RayCast2000Geoms(benchmark::State& state)
{
   PhysicsWorld world(0, 2000);
   U32 i = 0;
   for (auto _ : state)
   {
      const F32 x = F32(i++ % 137) * 0.97f, y = F32(i % 113) * 1.03f;
      const Point3F start{x, y, 5}, end{x, y, -5};
      RayInfo info;
      benchmark::DoNotOptimize(odeRayCast(&info, &start, &end, OdeCategory::SurfaceMask));
   }
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RayCast2000Geoms);
} // namespace
BENCHMARK_MAIN();
