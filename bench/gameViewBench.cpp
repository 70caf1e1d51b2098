// The game view's cursor update: a cursor ray into a world of 500 static
// boxes (rocks and walls over a terrain plate) and 20 characters, whose
// answer asks script for a cursor. Reports microseconds per frame (the time
// column), rays and script calls per frame and allocations per steady frame
// (goal 0). A second benchmark times the presentation manager's dispatcher
// while idle, as it runs every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "dgl/textureManager.h"
#include "gameTestObjects.h"
#include "gui/core/guiCanvas.h"
#include "gui/game/gameTSCtrl.h"
#include "gui/game/guiPresentationManager.h"
#include "playerTestObjects.h"

namespace
{
constexpr U32 StaticBoxes = 500;
constexpr U32 Characters = 20;

U64 gRays = 0;
/// The cursor's ray straight down onto a character of the crowd, counted.
Point3F gRayStart{0.45f, 6.0f, 30};
Point3F gRayEnd{0.45f, 6.0f, -30};
bool countedRay(RayInfo* out, const Point3F*, const Point3F*, U32 mask)
{
   gRays++;
   return odeRayCast(out, &gRayStart, &gRayEnd, mask);
}

struct World
{
   std::vector<dGeomID> boxes;
   GuiCanvas* canvas = nullptr;
   GameTSCtrl* view = nullptr;
   U32 characters = 0;

   World()
   {
      gameTest::startGameWorld();
      odeInit();
      TextureManager::create();
      dSpaceID space = odeGetSpace(OdeSpace::HardCollidees);
      // The terrain plate, then rows of rocks clear of the crowd.
      dGeomID plate = dCreateBox(space, 100, 100, 1);
      dGeomSetPosition(plate, 0, 0, -0.5);
      dGeomSetCategoryBits(plate, OdeCategory::Grass | OdeCategory::Terrain);
      boxes.push_back(plate);
      for (U32 i = 1; i < StaticBoxes; i++)
      {
         dGeomID rock = dCreateBox(space, 0.8, 0.8, 1.5);
         dGeomSetPosition(rock, -40.0 + F32(i % 25) * 3.2 + 1.5, -40.0 + F32(i / 25) * 3.6 + 1.5, 0.75);
         dGeomSetCategoryBits(rock, OdeCategory::Concrete);
         boxes.push_back(rock);
      }
      if (PlayerData* data = playerTest::makeCharacterData("BenchHero"))
         for (U32 i = 0; i < Characters; i++)
            characters += playerTest::makeCharacter(data, {-9.0f + F32(i) * 0.9f + 0.45f, 6.0f, 0.05f}) ? 1 : 0;
      Con::evaluate("$cursorCalls = 0; function GameTSCtrl::setDefaultCursor(%this) { $cursorCalls++; }");
      canvas = new GuiCanvas;
      canvas->registerObject("Canvas");
      setCurrentCanvas(canvas);
      canvas->showCursor(true);
      view = new GameTSCtrl;
      view->registerObject("PlayGui");
      GameTSCtrl::smRayCast = countedRay;
   }
   ~World()
   {
      GameTSCtrl::smRayCast = odeRayCast;
      view->deleteObject();
      setCurrentCanvas(nullptr);
      canvas->deleteObject();
      for (dGeomID box : boxes)
         dGeomDestroy(box);
      gameTest::stopGameWorld();
   }
};

void BM_CursorUpdate(benchmark::State& state)
{
   World world;
   if (world.characters != Characters)
   {
      state.SkipWithError("the characters could not be made");
      return;
   }
   for (int frame = 0; frame < 50; frame++)
      world.view->advanceTime(0.016f);
   gRays = 0;
   Con::setVariable("$cursorCalls", "0");
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      world.view->advanceTime(0.016f);
   benchSupport::reportAllocations(state, before);
   state.counters["rays_per_frame"] = F64(gRays) / F64(state.iterations());
   state.counters["script_calls_per_frame"] = F64(dAtoi(Con::getVariable("$cursorCalls"))) / F64(state.iterations());
   state.SetLabel("500 static boxes, 20 characters");
}
BENCHMARK(BM_CursorUpdate)->Unit(benchmark::kMicrosecond);

void BM_IdleDispatcher(benchmark::State& state)
{
   gameTest::startGameWorld();
   Con::evaluate("new GuiControl(PlayGuiBase);");
   GuiPresentationManager& manager = GuiPresentationManager::instance();
   manager.bindObjects();
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      manager.advanceTime(0.016f);
   benchSupport::reportAllocations(state, before);
   gameTest::stopGameWorld();
}
BENCHMARK(BM_IdleDispatcher);
} // namespace

BENCHMARK_MAIN();
