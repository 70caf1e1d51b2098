// The text controls' costs, in the demo's fonts over the recording GL table
// (counting only). BM_DialogueReflow lays out a 4 KB dialogue with 40 tags
// at width 400 (goal: no heap allocation after the first layout);
// BM_MessageLogPush pushes 1,000 lines that wrap into a message log (time per
// line); BM_TextEditFrame draws a focused text edit once a frame (goal: no
// heap allocation).
#include <benchmark/benchmark.h>

#include <string>

#include "allocationCounter.h"
#include "console/console.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiControls.h"
#include "gui/core/guiCore.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "support/guiFixtures.h"
#include "support/testSupport.h"

namespace
{
/// A canvas with an 800 x 600 content control and a profile in the demo's font.
struct TextWorld
{
   // Held as a member of a world that is never destroyed, so the state handed to startHeadlessGui
   // stays valid for the whole run.
   PlatformState window;
   GuiCanvas* canvas = nullptr;
   GuiControl* content = nullptr;
   GuiControlProfile* profile = nullptr;

   TextWorld()
   {
      testSupport::startHeadlessGui(window);
      Con::setVariable("$fontPath", GAME_CONTENT_DIR "/fonts");
      // canKeyFocus matters for the text edit, which asks to become first responder under this
      // profile.
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile);"
                    "new GuiControlProfile(BenchText) { fontType = \"Arial\"; fontSize = 16; canKeyFocus = true;"
                    "  fontColor = \"220 226 240 255\"; fontColorHL = \"255 236 190 255\"; };",
                    false, "bench.cs");
      Sim::findObject("BenchText", profile);
      canvas = new GuiCanvas;
      setCurrentCanvas(canvas);
      canvas->registerObject("Canvas");
      canvas->maintainSizing();
      content = new GuiControl;
      content->registerObject();
      content->setControlProfile(profile);
      canvas->setContent(content);
   }
};

TextWorld& world()
{
   // Built on the first call and never deleted, so the benchmarks share one canvas and content
   // control; each one must therefore delete the controls it adds.
   static TextWorld* shared = new TextWorld;
   return *shared;
}

template <class T> T* addControl(GuiControl* parent, Point2F extent)
{
   return testSupport::addControl<T>(parent, world().profile, extent);
}

/// A villager's dialogue: 40 tags, each before a sentence: about 4 KB.
std::string dialogue()
{
   const char* paragraph = "The old mill has stood by the river longer than anyone remembers; its wheel turns at night. ";
   // The order keeps pairs matched within each run of ten: the font change sits between spush and
   // spop, and the link is closed by the tag after it.
   const char* tags[] = {"<color:ffcc88>", "<spush>", "<font:Arial:18>", "<spop>",
                         "<a:gamelink ask>", "</a>", "<just:center>", "<just:left>",
                         "<lmargin:20>", "<br>"};
   std::string text;
   // Each tag is used four times. The ten tags take 102 bytes and the paragraph 92, so the text is
   // 4 * 102 + 40 * 92 = 4088 bytes.
   for (U32 i = 0; i < 40; ++i)
   {
      text += tags[i % 10];
      text += paragraph;
   }
   return text;
}

void BM_DialogueReflow(benchmark::State& state)
{
   TextWorld& gui = world();
   GuiMLTextCtrl* text = addControl<GuiMLTextCtrl>(gui.content, {400, 20});
   const std::string markup = dialogue();
   text->setText(markup.c_str(), U32(markup.size()));
   // The first layout fills the font cache and sizes every record list.
   text->reflow();
   state.counters["lines"] = F64(text->getLayout().lines.size());
   state.counters["bytes"] = F64(markup.size());
   // Read after the first layout and after both counters are stored, because adding an entry to
   // state.counters allocates and would otherwise count against reflow.
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      text->reflow();
   benchSupport::reportAllocations(state, before);
   text->deleteObject();
}
BENCHMARK(BM_DialogueReflow)->Unit(benchmark::kMicrosecond);

void BM_MessageLogPush(benchmark::State& state)
{
   TextWorld& gui = world();
   MessageVector* log = new MessageVector;
   log->registerObject();
   GuiScrollCtrl* scroll = addControl<GuiScrollCtrl>(gui.content, {320, 200});
   GuiMessageVectorCtrl* view = addControl<GuiMessageVectorCtrl>(scroll, {300, 20});
   view->mAllowedMatches[0] = StringTable::insert("http");
   // Attached before any line is inserted, so the timed loop includes what the view does in
   // response to each new line.
   view->attach(log);
   const char* lines[] = {
      "The party rests by the fire; Aria keeps watch while the others sleep.",
      "Bren found a rusted key in the well. See http://quorl.example/items/key for what it opens.",
      "A short line.",
      ("The merchant from the eastern road asks whether anyone has seen her cart, her two mules and the boy "
       "who drove them, since the storm last night washed the bridge away."),
   };
   constexpr S32 Lines = 1000;
   for (auto _ : state)
   {
      // Every iteration starts from an empty log, and emptying it is not timed. Deleting the last
      // line each time keeps the index valid until none is left.
      state.PauseTiming();
      while (log->getNumLines() > 0)
         log->deleteLine(log->getNumLines() - 1);
      state.ResumeTiming();
      // The current line count is the insert position, so each line is appended. The four texts
      // take turns, 250 times each.
      for (S32 i = 0; i < Lines; ++i)
         log->insertLine(log->getNumLines(), lines[i % 4], i);
   }
   // The log is emptied at the start of an iteration, not the end, so the last 1,000 lines are
   // still there to be counted as wrapped rows.
   state.counters["rows"] = F64(view->getPhysicalLineCount());
   // The rate is lines per second and kInvert turns it into seconds per line: 5 iterations in 0.02
   // s give 250,000 lines per second, shown as 4 us.
   state.counters["time_per_line"] = benchmark::Counter(F64(Lines) * F64(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   log->deleteObject();
   scroll->deleteObject();
}
BENCHMARK(BM_MessageLogPush)->Unit(benchmark::kMillisecond);

void BM_TextEditFrame(benchmark::State& state)
{
   TextWorld& gui = world();
   GuiTextEditCtrl* edit = addControl<GuiTextEditCtrl>(gui.content, {240, 24});
   edit->setText("Aria of the Mill, hero of the eastern road");
   // Focus and selection are set before the warm-up, so the warm-up frames and the timed ones draw
   // the edit in the same state.
   edit->setFirstResponder();
   edit->setSelection(5, 12);
   const RectF everything{{0, 0}, {800, 600}};
   // Untimed frames take the first-use allocations, so the count read after them covers only
   // repeated frames.
   for (S32 i = 0; i < 16; ++i)
   {
      edit->preRender();
      edit->onRender({0, 0}, everything);
   }
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
   {
      edit->preRender();
      edit->onRender({0, 0}, everything);
   }
   benchSupport::reportAllocations(state, before);
   edit->deleteObject();
}
BENCHMARK(BM_TextEditFrame)->Unit(benchmark::kMicrosecond);
} // namespace

// Stays outside the unnamed namespace because it defines main; the benchmarks above have
// registered themselves during static initialisation by then.
BENCHMARK_MAIN();
