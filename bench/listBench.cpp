// The lists of the GUI: a text list taking 1,000 and 10,000 rows (the time
// per row should stay flat as the list grows), and a tree view over 5,000
// objects in 50 groups, every group expanded, one frame of its per-frame
// work (preRender: the periodic rebuild of the visible rows) with
// refreshRate 30 and 0. The tree reports its heap allocations per frame,
// which must be 0 in steady state.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/startupServices.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiControls.h"
#include "gui/core/guiCore.h"
#include "platform/platformFile.h"
#include "support/fontFixture.h"
#include "support/testSupport.h"

namespace
{
const char* const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool makeFont(const std::string& folder, const char* face, U32 size, U32 first, U32 last)
{
   std::string error;
   if (testSupport::makeFixtureFont(FontFile, folder, face, size, first, last, error))
      return true;
   std::fprintf(stderr, "listBench: the font %s could not be made: %s\n", face, error.c_str());
   return false;
}

/// The console, the simulation, textures over the recording GL table, a
/// canvas with a content control and a profile in a font our font maker made.
struct GuiWorld
{
   GuiControl* content = nullptr;
   GuiControlProfile* profile = nullptr;

   GuiWorld()
   {
      testSupport::startConsole();
      if (FrameAllocator::getSize() == 0)
         FrameAllocator::init(3u << 20);
      resetStartupServices();
      startupServices().registerResourceTypes(ResourceMgr::GetShared());
      GLRecorder::install();
      TextureManager::create();
      Sim::init();
      // Engine writes go under the user folder.
      const std::string folder = "listBench/fonts";
      Platform::createPath((folder + "/x").c_str());
      makeFont(folder, GFont::FallbackFace, GFont::FallbackSize, 'A', '_');
      makeFont(folder, "Bench Sans", 14, 32, 126);
      Con::setVariable("$fontPath", folder.c_str());
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile);"
                    "new GuiControlProfile(BenchListProfile) { fontType = \"Bench Sans\"; fontSize = 14; };",
                    false, "bench.cs");
      Sim::findObject("BenchListProfile", profile);
      GuiCanvas* canvas = new GuiCanvas;
      setCurrentCanvas(canvas);
      canvas->registerObject("Canvas");
      canvas->maintainSizing();
      content = new GuiControl;
      content->registerObject();
      canvas->setContent(content);
   }
};

GuiWorld& world()
{
   static GuiWorld* shared = new GuiWorld;
   return *shared;
}

/// Rows of three columns, of varied widths.
std::vector<std::string> rowTexts()
{
   std::vector<std::string> texts;
   for (U32 i = 0; i < 97; ++i)
      texts.push_back("Slot " + std::to_string(i) + "\t" + std::string(1 + i % 23, 'w') + "\t2024-05-" +
                      std::to_string(1 + i % 28));
   return texts;
}

void BM_TextListAddRow(benchmark::State& state)
{
   GuiWorld& gui = world();
   const std::vector<std::string> texts = rowTexts();
   GuiTextListCtrl* list = new GuiTextListCtrl;
   list->registerObject();
   list->setControlProfile(gui.profile);
   for (S32 offset : {0, 80, 260})
      list->mColumnOffsets.push_back(offset);
   gui.content->addObject(list);
   const S32 rows = S32(state.range(0));
   for (auto _ : state)
   {
      state.PauseTiming();
      list->clear();
      state.ResumeTiming();
      for (S32 i = 0; i < rows; ++i)
         list->addEntry(i, texts[U32(i) % texts.size()].c_str());
   }
   // Seconds per row (printed with its unit prefix, "n" for nanoseconds).
   state.counters["time_per_row"] = benchmark::Counter(F64(rows) * F64(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   list->deleteObject();
}
BENCHMARK(BM_TextListAddRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TreeFrame(benchmark::State& state)
{
   GuiWorld& gui = world();
   Con::evaluate("new SimGroup(BenchWorld);"
                 "for (%g = 0; %g < 50; %g++) {"
                 "  %group = new SimGroup(); BenchWorld.add(%group);"
                 "  for (%i = 0; %i < 100; %i++) %group.add(new ScriptObject());"
                 "}",
                 false, "benchWorld.cs");
   GuiScrollCtrl* scroll = new GuiScrollCtrl;
   scroll->registerObject();
   scroll->resize({0, 0}, {400, 600});
   gui.content->addObject(scroll);
   GuiTreeViewCtrl* tree = new GuiTreeViewCtrl;
   tree->registerObject();
   // The tree's pieces, cut by our skin tool into the user folder.
   GuiControlProfile* treeProfile = nullptr;
   const std::string skinPath = "listBench/tree.png";
   const std::string skinFile = std::string(Platform::getUserDataDirectory()) + "/" + skinPath;
   Platform::createPath(skinFile.c_str());
   if (testSupport::runCommand(std::string(GUISKIN_PATH) + " tree " + skinFile) != 0)
   {
      state.SkipWithError("guiskin could not write the tree pieces");
      return;
   }
   Con::evaluate(("new GuiControlProfile(BenchTreeProfile : BenchListProfile) { bitmap = \"" + skinPath + "\"; };").c_str(),
                 false, "benchTree.cs");
   Sim::findObject("BenchTreeProfile", treeProfile);
   tree->setControlProfile(treeProfile);
   tree->mRefreshRate = S32(state.range(0));
   scroll->addObject(tree);
   SimSet* set = nullptr;
   Sim::findObject("BenchWorld", set);
   tree->open(set, true, false);
   tree->setItemExpanded(tree->getFirstRootItem()->mId, true);
   tree->buildVisibleTree();
   for (GuiTreeViewCtrl::Item* item = tree->getFirstRootItem()->mChild; item; item = item->mNext)
      tree->setItemExpanded(item->mId, true);
   tree->buildVisibleTree();
   // Warm: every width measured, every array at its size.
   for (S32 i = 0; i < 64; ++i)
      tree->preRender();
   state.counters["rows"] = F64(tree->getVisibleItems().size());
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      tree->preRender();
   benchSupport::reportAllocations(state, before);
   scroll->deleteObject();
   set->deleteObject();
}
BENCHMARK(BM_TreeFrame)->Arg(30)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
