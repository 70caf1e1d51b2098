// Collision query speed: a box swept through 100 polygons, and box-box
// GJK distance queries for near and far pairs.
#include <benchmark/benchmark.h>

#include "collision/extrudedPolyList.h"
#include "collision/gjk.h"
#include "collision/polyhedron.h"
#include "collision/convex.h"

namespace
{
/// 100 floor tiles of 1 x 1 in a 10 x 10 grid around the origin at height z.
void emitTiles(AbstractPolyList& list, F32 z)
{
   for (S32 i = 0; i < 10; i++)
      for (S32 j = 0; j < 10; j++)
      {
         const F32 x = F32(i - 5), y = F32(j - 5);
         // The corners are taken to get consecutive indices, so base + k names each one. They run
         // clockwise seen from above, and plane3 takes the first three, so reversing them would
         // turn the plane over.
         const U32 base = list.addPoint({x, y, z});
         list.addPoint({x, y + 1, z});
         list.addPoint({x + 1, y + 1, z});
         list.addPoint({x + 1, y, z});
         list.begin(0, 0);
         for (U32 k = 0; k < 4; k++)
            list.vertex(base + k);
         list.plane3(base, base + 1, base + 2);
         list.end();
      }
}

// The box's underside starts at z = 0.5 and moves down by 1, so it meets the tiles at z = 0
// halfway through the move. One item is a whole sweep over the 100 tiles, not one polygon.
void BM_ExtrudedBoxSweep100Polygons(benchmark::State& state)
{
   Polyhedron box;
   Matrix4F place;
   place.setPosition({0.3f, 0.2f, 0.5f});
   box.buildFromMatrixBox(place, {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1.8f}});
   const Point3F move{0.4f, 0.1f, -1};
   ExtrudedPolyList list;
   CollisionHitList hits;
   for (auto _ : state)
   {
      // The sweep is set up before the tiles are fed in; adjustCollisionTime has to follow the
      // last tile and come before hits.t is read.
      list.extrude(box, move);
      list.setVelocity(move);
      list.setCollisionList(&hits);
      emitTiles(list, 0);
      list.adjustCollisionTime();
      benchmark::DoNotOptimize(hits.t);
   }
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExtrudedBoxSweep100Polygons);

/// A box convex placed by the benchmark (no scene object).
class BenchBox : public BoxConvex
{
 public:
   explicit BenchBox(const Point3F& position, F32 yaw)
   {
      mSize = {0.5f, 0.5f, 0.5f};
      MathRoutines::eulerPointToMatrix({0, 0, yaw}, position, mPlacement);
   }
   const Matrix4F& getTransform() const override { return mPlacement; }
   const Point3F& getScale() const override { return mPlacementScale; }
   Box3F getWorldBox() const override { return {}; }
   Box3F getBoundingBox(const Matrix4F&, const Point3F&) const override { return {}; }

   Matrix4F mPlacement;
   Point3F mPlacementScale{1, 1, 1};
};

// The boxes never move, so the inverses are made once, outside the timed loop. The pair is kept
// too, so whatever it holds after one query is there for the next.
void runGjk(benchmark::State& state, const Point3F& position, F32 dontCare)
{
   BenchBox a({0, 0, 0}, 0), b(position, 0.6f);
   GjkCollisionState pair;
   pair.setShapes(&a, &b, a.getTransform(), b.getTransform());
   Matrix4F toA = a.getTransform(), toB = b.getTransform();
   MathRoutines::invertRigid(toA);
   MathRoutines::invertRigid(toB);
   for (auto _ : state)
      benchmark::DoNotOptimize(pair.computeDistance(a.getTransform(), b.getTransform(), dontCare, &toA, &toB));
   state.SetItemsProcessed(state.iterations());
}

void BM_GjkBoxBoxNear(benchmark::State& state) { runGjk(state, {1.05f, 0.3f, 0.2f}, 1e30f); }
BENCHMARK(BM_GjkBoxBoxNear);

// The centres are about 20.6 apart (the root of 400 + 25 + 1), far past the limit of 1.
void BM_GjkBoxBoxFarDontCare(benchmark::State& state) { runGjk(state, {20, 5, 1}, 1); }
BENCHMARK(BM_GjkBoxBoxFarDontCare);

void BM_GjkBoxBoxFarExact(benchmark::State& state) { runGjk(state, {20, 5, 1}, 1e30f); }
BENCHMARK(BM_GjkBoxBoxFarExact);
} // namespace

BENCHMARK_MAIN();
