// The developer tools' steady paths, over the recording GL table:
// - BM_GraphDraw: a 400-pixel GuiGraphCtrl drawing six full plots of 200
//   samples (two of each kind but filled); counters "beginsPerPlot" (goal:
//   one glBegin/glEnd batch a plot) and "glCallsPerPlot".
// - BM_GraphAddDatum: one value into a full plot (goal: constant time, no
//   shift of the 200 samples).
// - BM_AdvanceViewer: ShowTSShape::advanceViewer for a frame with the demo's
//   totem playing and the viewer's panel (lists, position slider, frame
//   texts, light sliders) awake.
// - BM_OdeTestObjStep: the physics step hook of 15 test objects (upright
//   moments and the chance of a push).
// Every one: no heap allocation in the steady state ("allocs_per_iter" 0).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gui/controls/guiSliderCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/editor/guiGraphCtrl.h"
#include "gui/editor/odeTestObj.h"
#include "gui/editor/showTSShape.h"
#include "support/guiFixtures.h"

namespace
{
PlatformState gWindow;

/// The headless GUI once, with the shapes' file type and the demo's fonts.
void startOnce()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   testSupport::startHeadlessGui(gWindow);
   ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
   Con::setVariable("$fontPath", GAME_CONTENT_DIR "/fonts");
   Con::evaluate("new GuiControlProfile(GuiDefaultProfile);"
                 "new GuiControlProfile(BenchText) { fontType = \"Arial\"; fontSize = 14; };",
                 false, "bench.cs");
}

GuiControlProfile* benchProfile()
{
   GuiControlProfile* profile = nullptr;
   Sim::findObject("BenchText", profile);
   return profile;
}

/// A canvas with an 800 x 600 content control, made once.
GuiControl* content()
{
   static GuiControl* control = nullptr;
   if (control)
      return control;
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   canvas->registerObject("Canvas");
   canvas->maintainSizing();
   control = testSupport::addControl<GuiControl>(canvas, benchProfile(), {800, 600});
   canvas->setContent(control);
   return control;
}

GuiGraphCtrl* fullGraph()
{
   GuiGraphCtrl* graph = testSupport::addControl<GuiGraphCtrl>(content(), benchProfile(), {400, 120});
   const GuiGraphCtrl::GraphType types[GuiGraphCtrl::PlotCount] = {
      GuiGraphCtrl::Point, GuiGraphCtrl::Polyline, GuiGraphCtrl::Bar,
      GuiGraphCtrl::Filled, GuiGraphCtrl::Bar, GuiGraphCtrl::Polyline};
   for (S32 plot = 0; plot < GuiGraphCtrl::PlotCount; plot++)
   {
      graph->setGraphType(plot, types[plot]);
      for (S32 i = 0; i < GuiGraphCtrl::SampleCount; i++)
         graph->addDatum(plot, F32((i * 7 + plot * 13) % 50));
   }
   return graph;
}

void BM_GraphDraw(benchmark::State& state)
{
   startOnce();
   GuiGraphCtrl* graph = fullGraph();
   const RectF rect{{0, 0}, graph->getExtent()};
   GLRecorder::setLogging(true);
   GLRecorder::clear();
   graph->onRender({0, 0}, rect);
   // The first batch is the ground under the plots.
   state.counters["beginsPerPlot"] = F64(GLRecorder::count("glBegin") - 1) / GuiGraphCtrl::PlotCount;
   GLRecorder::setLogging(false);
   const U64 calls = GLRecorder::callCount();
   graph->onRender({0, 0}, rect);
   state.counters["glCallsPerPlot"] = F64(GLRecorder::callCount() - calls) / GuiGraphCtrl::PlotCount;
   benchSupport::steady(state, [&] { graph->onRender({0, 0}, rect); });
   graph->deleteObject();
}
BENCHMARK(BM_GraphDraw);

void BM_GraphAddDatum(benchmark::State& state)
{
   startOnce();
   GuiGraphCtrl* graph = fullGraph();
   F32 value = 0;
   benchSupport::steady(state, [&] {
      graph->addDatum(3, value);
      value = value < 40 ? value + 1 : 0;
   });
   benchmark::DoNotOptimize(graph->getDatum(3, 0));
   graph->deleteObject();
}
BENCHMARK(BM_GraphAddDatum);

template <class T> T* panelControl(const char* name, Point2F extent)
{
   T* control = testSupport::addControl<T>(content(), benchProfile(), extent);
   control->assignName(StringTable::insert(name));
   return control;
}

void BM_AdvanceViewer(benchmark::State& state)
{
   startOnce();
   panelControl<GuiTextListCtrl>("threadList", {60, 16});
   panelControl<GuiTextListCtrl>("sequenceList", {140, 16});
   panelControl<GuiSliderCtrl>("threadPosition", {200, 20});
   for (const char* name : {"ambGlobal", "ambR", "ambG", "ambB", "dirGlobal", "diffR", "diffG", "diffB", "emapAlpha"})
      panelControl<GuiSliderCtrl>(name, {120, 20});
   for (const char* name : {"showFrameNumber", "transitionSignal", "showScaleValue"})
      panelControl<GuiTextCtrl>(name, {200, 18});
   ShowTSShape::initViewer();
   ShowTSShape* shape = ShowTSShape::load(GAME_CONTENT_DIR "/quorl/data/shapes/totem.dts");
   if (!shape || shape->getThreadCount() != 1)
   {
      state.SkipWithError("the totem did not load with its thread");
      return;
   }
   benchSupport::steady(state, [] { ShowTSShape::advanceViewer(16); });
   Con::evaluate("showDeleteShape();", false, nullptr);
}
BENCHMARK(BM_AdvanceViewer)->Unit(benchmark::kMicrosecond);

void BM_OdeTestObjStep(benchmark::State& state)
{
   startOnce();
   odeInit();
   // The objects load their shapes from the game folder's relative paths: copies in the user folder.
   for (const char* name : {ODETestObj::CylinderShapeName, ODETestObj::SphereShapeName})
   {
      const std::filesystem::path to = writtenFilePath(name);
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(std::string(GAME_CONTENT_DIR "/") + name, to,
                                 std::filesystem::copy_options::overwrite_existing);
   }
   std::vector<ODETestObj*> objects;
   for (S32 i = 0; i < 15; i++)
   {
      ODETestObj* object = new ODETestObj;
      if (!object->registerObject())
      {
         state.SkipWithError("a test object did not register");
         return;
      }
      Matrix4F placement;
      placement.setPosition({F32(i % 5) * 3, F32(i / 5) * 3, 25});
      object->setTransform(placement);
      object->setScale({0.5f, 0.5f, 1});
      dBodySetAngularVel(object->getBody(), 0.3f, -0.2f, 0.1f);
      objects.push_back(object);
   }
   benchSupport::steady(state, [&] {
      for (ODETestObj* object : objects)
         object->prePhysicsStep(OdeStepSeconds);
   });
   for (ODETestObj* object : objects)
      object->deleteObject();
   odeShutdown();
}
BENCHMARK(BM_OdeTestObjStep)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
