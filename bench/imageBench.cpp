// Mounted images in steady play on the client: 24 characters on the demo's
// character shape, each with two images (the demo's sword in its right hand,
// a second sword in its left) whose states time out one into the next with
// their sequences, flash and spin threads. Each frame runs every image's
// state machine (updateImageState), its threads (updateImageAnimation) and
// the render transforms its drawing and effects ask for. Reports
// microseconds per image and frame, and allocations per steady frame (none).
#include <benchmark/benchmark.h>

#include <vector>

#include "allocationCounter.h"
#include "console/console.h"
#include "dgl/textureManager.h"
#include "game/shapeBaseImage.h"
#include "gameTestObjects.h"
#include "playerTestObjects.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 CharacterCount = 24;
constexpr U32 ImagesPerCharacter = 2;
constexpr F32 FrameSeconds = 0.032f;
constexpr const char* SwordPath = "shapeBaseFiles/sword.dts";

/// A cycling image: Ready, Fire (a random flash with its "_vis" sequence),
/// Reload (spinning down), each timing out into the next.
const char* const CyclingStates =
   "stateName[0] = \"Ready\"; stateTimeoutValue[0] = 0.2; stateTransitionOnTimeout[0] = \"Fire\";"
   "stateSpinThread[0] = \"FullSpeed\";"
   "stateName[1] = \"Fire\"; stateSequence[1] = \"fire\"; stateSequenceRandomFlash[1] = true;"
   "stateTimeoutValue[1] = 0.3; stateTransitionOnTimeout[1] = \"Reload\"; bulletHitDecalName = \"\";"
   "stateName[2] = \"Reload\"; stateSequence[2] = \"fire\"; stateTimeoutValue[2] = 0.4;"
   "stateSpinThread[2] = \"SpinDown\"; stateTransitionOnTimeout[2] = \"Ready\";";

struct World
{
   gameTest::TestGameData* character = nullptr;
   ShapeBaseImageData* images[ImagesPerCharacter] = {};
   std::vector<gameTest::TestShape*> carriers;

   World()
   {
      gameTest::startGameWorld();
      static bool filed = false;
      if (!filed)
      {
         filed = playerTest::fileCharacterShape() &&
                 shapeBaseTest::fileShapeResource(SwordPath, shapeBaseTest::swordShape());
         TextureManager::create();
      }
      character = gameTest::makeTestData("BenchCharacter");
      character->shapeName = StringTable::insert(playerTest::CharacterPath);
      char error[256] = "";
      if (!filed || !character->preload(true, error, sizeof(error)))
      {
         character = nullptr;
         return;
      }
      for (U32 slot = 0; slot < ImagesPerCharacter; slot++)
      {
         const char* name = slot == 0 ? "RightSword" : "LeftSword";
         Con::evaluatef("datablock ShapeBaseImageData(%s) { shapeFile = \"%s\"; mountPoint = %u; %s };", name,
                        SwordPath, slot, CyclingStates);
         images[slot] = dynamic_cast<ShapeBaseImageData*>(Sim::findObject(name));
         if (!images[slot] || !images[slot]->preload(false, error, sizeof(error)))
         {
            character = nullptr;
            return;
         }
      }
      for (U32 i = 0; i < CharacterCount; i++)
      {
         gameTest::TestShape* carrier = new gameTest::TestShape;
         carrier->forceGhost();
         carrier->setDataBlock(character);
         Matrix4F placement;
         placement.setPosition({F32(i % 6) * 3, F32(i / 6) * 3, 0});
         carrier->setTransform(placement);
         if (!carrier->registerObject())
         {
            delete carrier;
            character = nullptr;
            return;
         }
         Sim::getRootGroup()->addObject(carrier);
         for (U32 slot = 0; slot < ImagesPerCharacter; slot++)
            carrier->mountImage(images[slot], slot, true, 0);
         carriers.push_back(carrier);
      }
   }
   ~World() { gameTest::stopGameWorld(); }

   /// One frame of every image.
   void frame()
   {
      Matrix4F transform;
      for (gameTest::TestShape* carrier : carriers)
         for (U32 slot = 0; slot < ImagesPerCharacter; slot++)
         {
            carrier->updateImageState(slot, FrameSeconds);
            carrier->updateImageAnimation(slot, FrameSeconds);
            carrier->getRenderImageTransform(slot, &transform);
            carrier->getRenderMountFXTransform(slot, &transform);
            benchmark::DoNotOptimize(transform);
         }
   }
};

void BM_ImageFrame(benchmark::State& state)
{
   World world;
   if (!world.character)
   {
      state.SkipWithError("the character or the swords did not preload");
      return;
   }
   // A full cycle first, so every state and thread has run once.
   for (int i = 0; i < 40; i++)
      world.frame();
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      world.frame();
   benchSupport::reportAllocations(state, allocations);
   state.counters["per_image"] = benchmark::Counter(F64(CharacterCount * ImagesPerCharacter),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImageFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
