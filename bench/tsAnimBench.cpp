// Shape animation cost per instance: 50, 200 and 1000 instances of a 60-node
// skinned shape, each with two threads of which one is in a transition;
// advancing the threads, animating the detail and skinning the mesh (CPU only).
#include <benchmark/benchmark.h>

#include <memory>

#include "shapeFixtures.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

using namespace shapeWriter;

namespace
{
constexpr S32 NodeCount = 60;

/// A spine of 60 nodes with a skin over every one of them; "walk" turns every
/// node, "sway" moves every fifth one, "run" turns every node faster.
ShapeDesc skinnedShape()
{
   // The nodes, the skin object and the detail come before finish(), and the sequences after it.
   // Their order matters: Scene selects them by number, with walk as 0, sway as 1 and run as 2.
   ShapeDesc d;
   // Each node's parent is the one before it, which gives node 0 the parent -1 and makes it the
   // root. The others sit 0.1 above their parent, so node 59 rests at a height of 5.9.
   for (S32 n = 0; n < NodeCount; n++)
      d.addNode("bone" + std::to_string(n), n - 1, {0, 0, n ? 0.1f : 0});
   MeshDesc skin = makeBox({0.5f, 0.5f, 3});
   skin.type = TSMesh::MeshSkin;
   // Bone b is node b, so the bone numbers used in the influences below are node numbers too.
   for (S32 b = 0; b < NodeCount; b++)
   {
      skin.restTransforms.push_back(Matrix4F());
      skin.boneNodes.push_back(b);
   }
   // Every vertex gets two influences whose weights add up to 1. The bones are spread by the
   // modulus: vertex 10 takes (70 % 60) = 10 and (83 % 60) = 23. The three arrays grow together,
   // one entry each per influence.
   for (S32 v = 0; v < S32(skin.verts.size()); v++)
      for (S32 b = 0; b < 2; b++)
      {
         skin.influenceVertices.push_back(v);
         skin.influenceBones.push_back((v * 7 + b * 13) % NodeCount);
         skin.weights.push_back(0.5f);
      }
   d.addObject("body", -1, {skin});
   d.addDetail("detail0", 100, 0);
   d.finish();
   // Four values per node, matching the 4 passed to each builder. The swing runs 0, amount, 0,
   // -amount, so a cyclic sequence loops without a jump.
   auto turns = [&](shapeFixtures::SequenceBuilder& seq, F32 amount) {
      for (S32 n = 0; n < NodeCount; n++)
         seq.rotate(n, {0, amount, 0, -amount});
   };
   shapeFixtures::SequenceBuilder walk(d, "walk", 4, 1.0f, TSShape::Sequence::Cyclic);
   turns(walk, 0.05f);
   shapeFixtures::SequenceBuilder sway(d, "sway", 4, 0.7f, TSShape::Sequence::Cyclic | TSShape::Sequence::Blend);
   for (S32 n = 0; n < NodeCount; n += 5)
      sway.translate(n, {{0, 0, 0}, {0.01f, 0, 0}, {0, 0, 0}, {-0.01f, 0, 0}});
   shapeFixtures::SequenceBuilder run(d, "run", 4, 0.5f, TSShape::Sequence::Cyclic);
   turns(run, 0.1f);
   return d;
}

// The instances hold a raw pointer to the shape. It is declared before them and is therefore
// destroyed after them; keep that order. The two point arrays are one output area shared by all
// instances.
struct Scene
{
   std::unique_ptr<TSShape> shape;
   std::vector<std::unique_ptr<TSShapeInstance>> instances;
   std::vector<Point3F> positions, normals;

   explicit Scene(S32 count)
   {
      testSupport::startConsole();
      // The description is written out and read back, so the instances run on a shape that came
      // through the loader. The scene owns the result.
      shape.reset(shapeFixtures::readShape(writeShape(skinnedShape())));
      for (S32 i = 0; i < count; i++)
      {
         auto instance = std::make_unique<TSShapeInstance>(shape.get(), false);
         TSAnimThread* walk = instance->createThread();
         TSAnimThread* sway = instance->createThread();
         // The start values differ between instances so that they do not all animate in step:
         // instance 13 starts sway at 0.3 and walk at 6/7.
         instance->setThreadSequence(sway, 1, F32(i % 10) / 10);
         instance->setThreadSequence(walk, 0, F32(i % 7) / 7);
         // A transition long enough to stay under way for the whole run.
         instance->blendToSequence(walk, 2, 0, 1e6f, true);
         instances.push_back(std::move(instance));
      }
      const TSMesh* mesh = shape->meshes[0];
      // skin() passes bare pointers into these arrays, so they need room for the whole mesh; the
      // shape has just this one.
      positions.resize(size_t(mesh->positions.count));
      normals.resize(size_t(mesh->normals.count));
   }

   void advance()
   {
      for (auto& instance : instances)
         instance->advanceAllThreads(1.0f / 60);
   }
   void animate()
   {
      for (auto& instance : instances)
         instance->animateDetail(0);
   }
   void skin()
   {
      // Reads the node transforms left by the last animate(). Each instance overwrites the
      // previous one's output, and the cast skips meshes that are not skins.
      for (auto& instance : instances)
         for (const TSShapeInstance::MeshObjectInstance& mo : instance->meshObjects)
            if (const TSSkinMesh* mesh = dynamic_cast<const TSSkinMesh*>(mo.getMesh(0)))
               mesh->skinInto(instance->nodeTransforms.data(), S32(instance->nodeTransforms.size()),
                              positions.data(), normals.data());
   }
};

void finish(benchmark::State& state, const Scene& scene)
{
   state.SetItemsProcessed(state.iterations() * S64(scene.instances.size()));
   // The inverted rate gives seconds per instance: with 200 instances and 1,000 iterations per
   // second it is 1 / 200,000 s, or 5 us.
   state.counters["per_instance"] =
      benchmark::Counter(F64(scene.instances.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_AdvanceThreads(benchmark::State& state)
{
   Scene scene(S32(state.range(0)));
   for (auto _ : state)
      scene.advance();
   finish(state, scene);
}

void BM_AnimateNodes(benchmark::State& state)
{
   Scene scene(S32(state.range(0)));
   for (auto _ : state)
   {
      scene.advance(); // marks the detail dirty again
      scene.animate();
   }
   finish(state, scene);
}

void BM_Skin(benchmark::State& state)
{
   Scene scene(S32(state.range(0)));
   // Poses the nodes once, because skinning reads their transforms. The pose then stays fixed and
   // only the skinning is timed.
   scene.animate();
   for (auto _ : state)
      scene.skin();
   finish(state, scene);
}
} // namespace

BENCHMARK(BM_AdvanceThreads)->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(BM_AnimateNodes)->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(BM_Skin)->Arg(50)->Arg(200)->Arg(1000);

BENCHMARK_MAIN();
