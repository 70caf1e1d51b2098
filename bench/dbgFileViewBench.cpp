// The debugger's file view once a frame: BM_DbgFileViewHover runs preRender
// with the pointer over the 400th character of a 500-character line (a
// variable of that line), in the demo's font over the recording GL table.
// Goal: under 20 us a frame and no heap allocation while the hovered name
// stays the same (each line's prefix widths are measured once, not per frame).
#include <benchmark/benchmark.h>

#include <string>

#include "allocationCounter.h"
#include "console/console.h"
#include "gui/core/guiCanvas.h"
#include "gui/editor/dbgFileView.h"
#include "support/guiFixtures.h"

namespace
{
void BM_DbgFileViewHover(benchmark::State& state)
{
   static PlatformState window;
   testSupport::startHeadlessGui(window);
   Con::setVariable("$fontPath", GAME_CONTENT_DIR "/fonts");
   Con::evaluate("new GuiControlProfile(GuiDefaultProfile);"
                 "new GuiControlProfile(BenchSource) { fontType = \"Arial\"; fontSize = 14; };"
                 "$benchWatches = 0; function DbgSetCursorWatch(%name) { $benchWatches++; }",
                 false, "bench.cs");
   GuiControlProfile* profile = nullptr;
   Sim::findObject("BenchSource", profile);
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   canvas->registerObject("Canvas");
   canvas->maintainSizing();
   GuiControl* content = testSupport::addControl<GuiControl>(canvas, profile, {800, 600});
   canvas->setContent(content);
   DbgFileView* view = testSupport::addControl<DbgFileView>(content, profile, {800, 600});

   // Line 3: 300 characters of code, then a variable of 200 characters with its "$".
   std::string line = std::string(299, 'x') + " $" + std::string(199, 'v');
   line.resize(500);
   const std::string file = "// bench\n{\n" + line + "\n}\n";
   view->setText("bench.cs", file.data(), U32(file.size()));
   view->setCurrentLine(3, true);
   const F32 x = DbgFileView::TextLeft + (view->prefixWidth(2, 399) + view->prefixWidth(2, 400)) * 0.5f;
   canvas->setCursorPos(view->localToGlobalCoord({x, 2.5f * view->mCellSize.y}));

   benchSupport::steady(state, [&] { view->preRender(); });
   if (view->getWatchName().size() != 200 || Con::getIntVariable("$benchWatches") != 1)
   {
      const std::string error = "the pointer is not over the variable (name of " +
                                std::to_string(view->getWatchName().size()) + "), or it was reported " +
                                Con::getVariable("$benchWatches") + " times";
      state.SkipWithError(error.c_str());
   }
   view->deleteObject();
   setCurrentCanvas(nullptr);
   canvas->deleteObject();
}
BENCHMARK(BM_DbgFileViewHover);
} // namespace

BENCHMARK_MAIN();
