// The battle HUD at steady state: 6 initiative buttons (each with its attack
// button as companion) following 6 characters' timer banks, 6 health bars
// with their status icons and labels, 4 splats kept splatting and a slide-in
// kept sliding, advanced by the frame's tick pass and drawn as one whole
// canvas frame through the recording GL table (counting only). Banks that
// run out are refilled, so the buttons fill, fire and drain; the hit points
// move so the bars glide. Reports microseconds per frame, GL calls per
// health bar and heap allocations per steady frame (goal 0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/iTickable.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/inventory.h"
#include "gameTestObjects.h"
#include "gui/core/guiCore.h"
#include "gui/game/guiHealthBar.h"
#include "gui/game/guiSlideInCtrl.h"
#include "gui/game/guiSplatCtrl.h"
#include "platform/platform.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "playerTestObjects.h"
#include "sim/simBase.h"
#include "support/testSupport.h"

namespace
{
constexpr U32 Members = 6;
constexpr U32 Splats = 4;

void eval(const std::string& script) { Con::evaluate(script.c_str(), false, "hudBench.cs"); }
std::string content(const char* path) { return std::string(GAME_CONTENT_DIR "/") + path; }

struct Hud
{
   PlatformState window;
   GuiCanvas* canvas = nullptr;
   std::vector<playerTest::TestPlayer*> characters;
   std::vector<InitiativeTimerBank*> banks;
   std::vector<GuiHealthBar*> bars;
   std::vector<GuiSplatCtrl*> splats;
   GuiSlideInCtrl* slide = nullptr;
   U32 frames = 0;

   Hud()
   {
      gameTest::startGameWorld();
      odeInit();
      GLRecorder::install();
      GLRecorder::setLogging(false);
      TextureManager::create();
      Con::setVariable("$fontPath", content("fonts").c_str());
      eval(R"(
         new Attack(Slash) { initiativePoints = 4; };
         new SimSet(InitiativeTimerGroup);
         new SimSet(LevelStatObjects);
         LevelStatObjects.add(new LevelStats() { name = "Hero"; level = 1; XP = 0; hitPoints = 100; speed = 2;
            attack1 = "Slash"; attack1InitiativePoints = 4; });
         new GuiControlProfile(GuiDefaultProfile);
         new GuiControlProfile(HudFill) { opaque = true; fillColor = "240 200 60 255"; };
         new GuiControlProfile(HudLabel) { fontType = "Arial"; fontSize = 14; fontColor = "255 255 255 255"; };
         new GuiControl(HudScreen) { Extent = "800 600"; };
      )");
      PlayerData* data = playerTest::makeCharacterData("BenchHero");
      if (!data)
         std::abort();
      data->characterType = StringTable::insert("Hero");
      testSupport::startResourceServices();
      window.windowWidth = 800;
      window.windowHeight = 600;
      x86UNIXState = &window;
      const std::string icon = content("gui/icons/group");
      for (U32 i = 0; i < Members; i++)
      {
         playerTest::TestPlayer* character = playerTest::makeCharacter(data, {F32(i), 0, 0});
         Inventory* inventory = new Inventory;
         inventory->registerObject();
         inventory->addObject(Sim::findObject("Slash"), false, 1);
         InitiativeTimerBank* bank = new InitiativeTimerBank;
         bank->registerObject();
         bank->attachToInventory(inventory, character, nullptr);
         bank->activate();
         // Every bar shows icons: a buff, and every other character stunned and bleeding.
         character->setBuff(ShapeBaseStats::DamageBuff, 10, 1000);
         character->setStunned(i % 2 == 0);
         character->numBleedEffects = i % 2;
         characters.push_back(character);
         banks.push_back(bank);
         const std::string n = std::to_string(i), top = std::to_string(20 + 60 * i);
         eval("HudScreen.addGuiControl(new GuiControl(Frame" + n + ") { Position = \"20 " + top +
              "\"; Extent = \"160 24\"; });"
              "Frame" + n + ".addGuiControl(new GuiInitiativeButtonCtrl(Initiative" + n +
              ") { Profile = HudFill; Active = true; Extent = \"160 24\"; });"
              "HudScreen.addGuiControl(new GuiBitmapButtonCtrl(Attack" + n + ") { Position = \"190 " + top +
              "\"; Extent = \"80 24\"; bitmap = \"" + content("gui/menuButton") + "\"; });"
              "Initiative" + n + ".setTimer(" + std::to_string(bank->getId()) + ", " +
              std::to_string(bank->findTimerIdOfKind(InitiativeTimer::AttackTimer)) + ");"
              "Initiative" + n + ".addOtherControl(Attack" + n + ");"
              "HudScreen.addGuiControl(new GuiHealthBar(Bar" + n + ") { Profile = HudLabel; Position = \"300 " + top +
              "\"; Extent = \"400 40\"; posAttackIcon = \"" + icon + "\"; stunnedIcon = \"" + icon +
              "\"; bleedingIcon = \"" + icon + "\"; });"
              "Bar" + n + ".setControlObject(" + std::to_string(character->getId()) + ");");
         bars.push_back(dynamic_cast<GuiHealthBar*>(Sim::findObject(("Bar" + n).c_str())));
      }
      for (U32 i = 0; i < Splats; i++)
      {
         const std::string n = std::to_string(i);
         eval("HudScreen.addGuiControl(new GuiSplatCtrl(Splat" + n + ") { Profile = HudFill; Position = \"" +
              std::to_string(100 + 150 * i) + " 420\"; Extent = \"60 30\"; scaleFactor = 2; timeToSplat = 0.5; });");
         splats.push_back(dynamic_cast<GuiSplatCtrl*>(Sim::findObject(("Splat" + n).c_str())));
      }
      eval("HudScreen.addGuiControl(new GuiSlideInCtrl(Menu) { Profile = HudFill; Position = \"200 500\";"
           " Extent = \"400 80\"; slideInFrom = \"Bottom\"; });");
      slide = dynamic_cast<GuiSlideInCtrl*>(Sim::findObject("Menu"));
      canvas = new GuiCanvas;
      setCurrentCanvas(canvas);
      if (!slide || !canvas->registerObject("Canvas"))
         std::abort();
      eval("Canvas.setContent(HudScreen);");
      for (GuiHealthBar* bar : bars)
         if (!bar || !bar->mIconTextures[GuiHealthBar::PosAttackIcon])
            std::abort();
   }
   /// What the battle does between frames: used attacks refill, hits and
   /// heals, splats and slides start again.
   void play()
   {
      ++frames;
      for (U32 i = 0; i < Members; i++)
      {
         if (banks[i]->getInitiativePercentage(banks[i]->findTimerIdOfKind(InitiativeTimer::AttackTimer)) <= 0)
            banks[i]->restartTimers();
         if ((frames + i * 7) % 40 == 0)
            characters[i]->setHitPoints(20 + S32((frames * 13 + i * 31) % 80), false);
         if (frames % 50 == i)
            bars[i]->startBlockingPulse();
      }
      for (GuiSplatCtrl* splat : splats)
         if (!splat->isSplatting())
            splat->splat();
      if (!slide->isSliding())
      {
         if (slide->isSlidIn())
            slide->slideOut(400);
         else
            slide->slideIn(400);
      }
   }

   void frame()
   {
      play();
      Platform::advanceTime(ITickable::TickMs);
      ITickable::processTickables(ITickable::TickMs);
      canvas->resetUpdateRegions();
      canvas->renderFrame(false, false);
   }
};

/// One HUD for the program: the characters' filed shape and the fonts'
/// textures live as long as it does.
Hud& theHud()
{
   static Hud* hud = new Hud;
   return *hud;
}

void BM_BattleHudFrame(benchmark::State& state)
{
   Hud& hud = theHud();
   // Long enough that every button has filled, fired and drained once, and
   // every texture, glyph and scratch array is in place.
   for (int i = 0; i < 200; ++i)
      hud.frame();
   const U64 calls = GLRecorder::callCount();
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
      hud.frame();
   // Allocations first: adding a counter allocates.
   benchSupport::reportAllocations(state, allocations);
   state.counters["gl_calls_per_frame"] =
      benchmark::Counter(F64(GLRecorder::callCount() - calls) / F64(state.iterations()));
   // One bar alone, as the canvas draws it.
   const U64 barCalls = GLRecorder::callCount();
   for (int i = 0; i < 100; ++i)
      hud.bars[0]->onRender(hud.bars[0]->getPosition(), {{0, 0}, {800, 600}});
   state.counters["gl_calls_per_bar"] = benchmark::Counter(F64(GLRecorder::callCount() - barCalls) / 100.0);
   state.SetLabel("6 initiative buttons, 6 health bars with icons, 4 splats, a slide-in");
}
BENCHMARK(BM_BattleHudFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
