// The widgets' per-frame and per-tick cost. BM_MenuFrame draws a menu of
// 40 bitmap buttons (the demo's state images), 8 sliders (the demo's slider
// skin) and 4 level meters (the demo's meter bar) in the demo's font, one
// whole canvas frame per iteration through the recording GL table (counting
// only); it reports the GL calls and heap allocations per frame, and a steady
// frame allocates nothing. BM_TickPass runs one 32 ms tick pass over 1,000
// tick controls (goal: under 50 us).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "console/console.h"
#include "core/iTickable.h"
#include "core/resManager.h"
#include "dgl/glRecorder.h"
#include "dgl/gSurface.h"
#include "dgl/textureManager.h"
#include "gui/controls/guiControls.h"
#include "gui/core/guiCore.h"
#include "gui/shiny/guiTickCtrl.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "support/guiFixtures.h"
#include "support/testSupport.h"

namespace
{
void eval(const std::string& script) { Con::evaluate(script.c_str(), false, "bench.cs"); }

/// The demo's images and fonts as the built content holds them.
std::string content(const char* path) { return std::string(GAME_CONTENT_DIR "/") + path; }

struct Menu
{
   PlatformState window;
   PlatformState* savedWindow = nullptr;
   GuiCanvas* canvas = nullptr;

   Menu()
   {
      savedWindow = x86UNIXState;
      testSupport::startHeadlessGui(window);
      Con::setVariable("$fontPath", content("fonts").c_str());
      eval("new GuiControlProfile(GuiDefaultProfile) { opaque = true; fillColor = \"24 28 44 255\"; };"
           "new GuiControlProfile(BenchButton) { fontType = \"Arial\"; fontSize = 14; justify = \"center\"; };"
           "new GuiControlProfile(BenchSlider) { fontType = \"Arial\"; fontSize = 14; bitmap = \"" +
           content("gui/slider.png") +
           "\"; };"
           "new GuiControlProfile(BenchMeter) { bitmap = \"" +
           content("gui/meter.png") +
           "\"; fillColorHL = \"120 200 110 255\"; };"
           "new GuiControl(BenchMenu) { Extent = \"800 600\"; };");
      for (S32 i = 0; i < 40; ++i)
         eval("BenchMenu.addGuiControl(new GuiBitmapButtonTextCtrl() { Profile = BenchButton; Position = \"" +
              std::to_string(10 + (i % 4) * 195) + " " + std::to_string(10 + (i / 4) * 44) +
              "\"; Extent = \"190 40\"; text = \"Entry " + std::to_string(i) + "\"; bitmap = \"" +
              content("gui/menuButton") + "\"; });");
      for (S32 i = 0; i < 8; ++i)
         eval("BenchMenu.addGuiControl(new GuiSliderCtrl() { Profile = BenchSlider; Position = \"" +
              std::to_string(10 + (i % 2) * 400) + " " + std::to_string(460 + (i / 2) * 24) +
              "\"; Extent = \"380 20\"; value = " + std::to_string(0.1 * (i + 1)) + "; });");
      for (S32 i = 0; i < 4; ++i)
         eval("BenchMenu.addGuiControl(new GuiLevelCtrl() { Profile = BenchMeter; Position = \"" +
              std::to_string(10 + i * 195) + " 560\"; Extent = \"190 16\"; value = " + std::to_string(0.25 * i) +
              "; });");
      canvas = new GuiCanvas;
      setCurrentCanvas(canvas);
      if (!canvas->registerObject("Canvas"))
         std::abort();
      eval("Canvas.setContent(BenchMenu);");
      // The buttons found their images.
      GuiControl* menu = nullptr;
      if (!Sim::findObject("BenchMenu", menu) || !static_cast<GuiBitmapButtonCtrl*>(menu->at(0))->mTextures[0])
         std::abort();
   }
   ~Menu()
   {
      setCurrentCanvas(nullptr);
      Sim::shutdown();
      ResourceMgr::GetShared()->Clear();
      TextureManager::shutdown();
      GLRecorder::restore();
      x86UNIXState = savedWindow;
   }

   void frame()
   {
      canvas->resetUpdateRegions();
      canvas->renderFrame(false, false);
   }
};

void BM_MenuFrame(benchmark::State& state)
{
   Menu menu;
   // A few frames first: every texture, glyph and scratch array is in place.
   for (int i = 0; i < 4; ++i)
      menu.frame();
   const U64 calls = GLRecorder::callCount();
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      menu.frame();
   // Allocations first: adding a counter allocates.
   benchSupport::reportAllocations(state, allocations);
   state.counters["gl_calls_per_frame"] =
      benchmark::Counter(F64(GLRecorder::callCount() - calls) / F64(state.iterations()));
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_TickPass(benchmark::State& state)
{
   testSupport::startResourceServices();
   std::vector<GuiTickCtrl*> controls;
   for (S32 i = 0; i < 1000; ++i)
      controls.push_back(new GuiTickCtrl);
   // The first pass moves them from the incoming list to the active one.
   ITickable::processTickables(ITickable::TickMs);
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      ITickable::processTickables(ITickable::TickMs);
   benchSupport::reportAllocations(state, allocations);
   for (GuiTickCtrl* control : controls)
      delete control;
}
BENCHMARK(BM_TickPass)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
