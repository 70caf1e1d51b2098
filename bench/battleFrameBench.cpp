// The demo's battle as the game shows it, drawn at 800x600 by Mesa's
// software rasteriser (llvmpipe) on a private X server, with each toon
// shader, against a plain GL program drawing the same frame.
//
// The scene: the program's own start-up in this process (the libraries, the
// game initialisation and "main.cs.dso" from build/game, the content the
// build made), the 3D view opened and the village mission loaded over the
// local connection as the Battle button does it, then the battle begun
// (startSceneBattle: the party and the goblins on their markers, the
// ground, the props, the battle panel and HUD), and 40 frames of 32 ms run
// so the HUD has slid in. From then on the world is held: each timed frame
// is the canvas's frame (the buffer swap, then the whole GUI tree with the
// 3D view's scene traversal, culling, sorting, shape drawing and the HUD),
// with no simulation, so every frame draws the same picture.
//
// The plain program: one such frame's GL calls are captured on their way to
// the driver (bench/glCapture.h) and replayed by direct calls of the
// driver's entries, with the same buffer swap, in the same process on the
// same context. It draws the same meshes from the same buffers and
// textures the engine uploaded once, with the same state changes in the
// same order, and no scene traversal, culling, sorting, shader
// bookkeeping or GUI walk: what is left is the GL work any program drawing
// this picture must do, so the ratio is the engine's own cost per frame.
// The replayed picture is compared with the engine's (differing_pixels).
//
// Every frame is finished (glFinish) inside its own time, so a frame's
// rasterisation is never paid by the next one's buffer swap. Counters per
// case: fps (wall-clock frames per second; the time column is the wall
// time per frame), cpu_ms (the process's CPU time per frame, llvmpipe's
// rasteriser threads included), main_cpu_ms (the main thread's: the
// engine's own work and the driver's command handling), engine_own_ms
// (the engine's frame with the GL calls only counted, no driver),
// allocs_per_iter
// (heap allocations per steady frame, goal 0); for the plain program
// gl_calls and the pixel checks; for the engine ratio_to_plain (wall time),
// cpu_ratio_to_plain and main_cpu_ratio_to_plain: its frames over the plain
// program's, drawn alternately in the same loop (goals 1.25 with the
// fixed-function toon shader, 1.5 with the per-fragment one).
// BATTLE_FRAME_IMAGES=<folder> keeps the engine's and the plain program's
// pictures there (PPM).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/platform/xvfbServer.h"
#include "allocationCounter.h"
#include "console/console.h"
#include "dgl/glDispatch.h"
#include "dgl/glRecorder.h"
#include "game/demoGame.h"
#include "game/gameMain.h"
#include "glCapture.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAlerts.h"
#include "platform/platformVideo.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "platformX86UNIX/x86UNIXMain.h"
#include "sim/simBase.h"

namespace fs = std::filesystem;

namespace
{
DemoGame gDemoGame;
GuiCanvas* gCanvas = nullptr;

constexpr S32 Width = 800;
constexpr S32 Height = 600;

enum ShadingMode : S32
{
   FixedFunction = 0,
   PerFragment = 1,
};
const char* const ShadingNames[] = {"fixed-function toon", "per-fragment toon"};

/// Frames of ms each through the application object, as the main loop makes them.
void runFrames(S32 count, U32 ms)
{
   for (S32 i = 0; i < count && Game->isRunning(); i++)
   {
      TimeEvent frame;
      frame.type = TimeEventType;
      frame.size = sizeof(TimeEvent);
      frame.elapsedTime = ms;
      Game->postEvent(frame);
      Game->processEvents();
   }
}

bool scriptTrue(const char* expression)
{
   return dAtob(Con::evaluate((std::string("return ") + expression + ";").c_str()));
}

/// Runs frames until the script expression holds (false after limit frames).
bool runFramesUntil(const char* expression, S32 limit)
{
   for (S32 i = 0; i < limit; i++)
   {
      if (scriptTrue(expression))
         return true;
      runFrames(1, 32);
   }
   return scriptTrue(expression);
}

/// The user and lock folder of the run.
fs::path homeFolder() { return fs::temp_directory_path() / ("battle_frame_bench" + std::to_string(getpid())); }

/// The program's start-up in build/game, with a fresh user and lock folder; the reason when it fails.
std::string startGame(const char* argv0)
{
   std::string why;
   if (!xvfbTest::startServer(&why))
      return "no Xvfb: " + why;
   const fs::path home = homeFolder();
   fs::remove_all(home);
   fs::create_directories(home);
   setenv("HOME", home.c_str(), 1);
   setenv("TMPDIR", home.c_str(), 1);
   setenv("SDL_AUDIODRIVER", "dummy", 1);
   setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
   setenv("GALLIUM_DRIVER", "llvmpipe", 1);
   if (chdir(GAME_CONTENT_DIR) != 0)
      return "no game content at " GAME_CONTENT_DIR;

   PlatformState* state = new PlatformState;
   x86UNIXState = state;
   x86UNIX::setExecutablePath(*state, argv0);
   state->xDisplayAvailable = true;
   setTimeManagerLastTime(Platform::getRealMilliseconds());
   Platform::setAlertsUnattended(true);
   if (!initLibraries())
      return "the libraries did not start";
   const char* arguments[] = {argv0};
   setGameArguments(1, arguments);
   if (!initGame(1, arguments))
      return "the start-up script did not run";
   gCanvas = dynamic_cast<GuiCanvas*>(Sim::findObject("Canvas"));
   if (!gCanvas)
      return "no canvas";
   runFrames(4, 32);
   const Point2I window = Platform::getWindowSize();
   if (window.x != Width || window.y != Height)
      return "the window is " + std::to_string(window.x) + "x" + std::to_string(window.y);
   return "";
}

/// The battle as the Battle button begins it; the reason when it does not.
std::string stageBattle()
{
   Con::evaluate("openSceneView();");
   if (!runFramesUntil("isObject(Orvin) && isObject(sceneViewGhostOf(Orvin))", 300))
      return "the scene did not arrive";
   runFrames(20, 32);
   Con::evaluate("startSceneBattle();");
   if (!scriptTrue("BattleDirector.combatIsActive()"))
      return "the battle did not begin";
   runFrames(40, 32);
   return "";
}

bool useShading(benchmark::State& state, ShadingMode mode)
{
   if (!scriptTrue(mode == PerFragment ? "isShadingModeSupported(1)" : "isShadingModeSupported(0)"))
   {
      state.SkipWithError("the shading mode is not supported here");
      return false;
   }
   Con::evaluate(mode == PerFragment ? "setShadingModeHint(1);" : "setShadingModeHint(0);");
   // Settle: whatever the mode change makes once is made before timing.
   for (int i = 0; i < 3; i++)
      gCanvas->renderFrame(false, true);
   return true;
}

/// The back buffer's pixels.
std::vector<U8> readFrame()
{
   std::vector<U8> pixels(size_t(Width) * Height * 4);
   GL::ReadBuffer(GL_BACK);
   GL::PixelStorei(GL_PACK_ALIGNMENT, 1);
   GL::ReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
   return pixels;
}

/// Writes the pixels as a PPM picture (bottom row first, as GL reads them) when BATTLE_FRAME_IMAGES names a folder.
void keepImage(const std::vector<U8>& pixels, const std::string& name)
{
   const char* folder = std::getenv("BATTLE_FRAME_IMAGES");
   if (!folder)
      return;
   FILE* file = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
   if (!file)
      return;
   std::fprintf(file, "P6 %d %d 255\n", Width, Height);
   for (S32 y = Height - 1; y >= 0; y--)
      for (S32 x = 0; x < Width; x++)
         std::fwrite(&pixels[(size_t(y) * Width + x) * 4], 1, 3, file);
   std::fclose(file);
}

double differingPixels(const std::vector<U8>& a, const std::vector<U8>& b)
{
   U32 differ = 0;
   for (size_t i = 0; i + 3 < a.size(); i += 4)
      differ += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
   return differ;
}

double clockSeconds(clockid_t clock)
{
   timespec now;
   clock_gettime(clock, &now);
   return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// Wall time, process CPU time and allocations of the frames measured.
struct Meter
{
   double wall = 0;
   double cpu = 0;
   double mainCpu = 0;
   U64 allocations = 0;
   U64 frames = 0;

   /// One frame of body, finished by the driver; its wall time in seconds.
   template <class Body> double measure(Body body)
   {
      const U64 allocationsBefore = benchSupport::allocationCount();
      const double cpuBefore = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
      const double mainCpuBefore = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
      const auto before = std::chrono::steady_clock::now();
      body();
      GL::Finish();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
      cpu += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
      mainCpu += clockSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpuBefore;
      allocations += benchSupport::allocationCount() - allocationsBefore;
      wall += seconds;
      frames++;
      return seconds;
   }

   void report(benchmark::State& state) const
   {
      const double count = frames ? double(frames) : 1.0;
      state.counters["fps"] = wall > 0 ? double(frames) / wall : 0;
      state.counters["cpu_ms"] = cpu * 1000.0 / count;
      state.counters["main_cpu_ms"] = mainCpu * 1000.0 / count;
      state.counters["allocs_per_iter"] = double(allocations) / count;
   }
};

/// Each mode's frame as the plain program draws it (made by BM_PlainFrame).
glCapture::Frame gPlainFrames[2];

void drawPlainFrame(const glCapture::Frame& frame)
{
   Video::swapBuffers();
   frame.replay();
}

void drawEngineFrame() { gCanvas->renderFrame(false, true); }

/// Captures one engine frame and checks that its replay draws the same picture; false (skipped) when it cannot.
bool capturePlainFrame(benchmark::State& state, ShadingMode mode)
{
   glCapture::begin();
   gCanvas->renderFrame(false, false);
   glCapture::Frame frame = glCapture::end();
   const std::vector<U8> engine = readFrame();
   if (!frame.unsupported.empty())
   {
      std::string names;
      for (const std::string& name : frame.unsupported)
         names += (names.empty() ? "" : ", ") + name;
      state.SkipWithError(("the frame makes calls that cannot be replayed: " + names).c_str());
      return false;
   }
   // The engine's next frame shows what changes by itself from frame to frame (the rain falls by the clock).
   drawEngineFrame();
   const std::vector<U8> engineNext = readFrame();
   drawPlainFrame(frame);
   const std::vector<U8> plain = readFrame();
   state.counters["engine_differing_pixels"] = differingPixels(engine, engineNext);
   state.counters["differing_pixels"] = differingPixels(engine, plain);
   state.counters["gl_calls"] = double(frame.calls.size());
   state.counters["kept_pointers"] = frame.keptPointers;
   const std::string name = mode == PerFragment ? "perFragment" : "fixedFunction";
   keepImage(engine, name + "-engine");
   keepImage(plain, name + "-plain");
   gPlainFrames[mode] = std::move(frame);
   return true;
}

void BM_PlainFrame(benchmark::State& state)
{
   const ShadingMode mode = ShadingMode(state.range(0));
   if (!gCanvas || !useShading(state, mode) || !capturePlainFrame(state, mode))
      return;
   Meter plain;
   for (auto _ : state)
      state.SetIterationTime(plain.measure([&] { drawPlainFrame(gPlainFrames[mode]); }));
   plain.report(state);
   state.SetLabel(ShadingNames[mode]);
}

/// The engine's own work per frame: its frames with the GL calls only
/// counted (the recording table, logging off), so no driver runs; calls
/// gets the GL calls per frame made meanwhile.
double engineOwnMilliseconds(double& calls)
{
   constexpr int Frames = 20;
   GLRecorder::install();
   GLRecorder::setLogging(false);
   const double before = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
   for (int i = 0; i < Frames; i++)
      gCanvas->renderFrame(false, false);
   const double seconds = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
   calls = double(GLRecorder::callCount()) / Frames;
   GLRecorder::restore();
   return seconds * 1000.0 / Frames;
}

/// The engine's frames, each followed by one of the plain program's (not in
/// the time column): the ratio compares frames drawn side by side, under the
/// same load of the machine.
void BM_EngineFrame(benchmark::State& state)
{
   const ShadingMode mode = ShadingMode(state.range(0));
   if (!gCanvas || !useShading(state, mode))
      return;
   const bool compared = !gPlainFrames[mode].calls.empty();
   Meter engine, plain;
   for (auto _ : state)
   {
      state.SetIterationTime(engine.measure(drawEngineFrame));
      if (compared)
         plain.measure([&] { drawPlainFrame(gPlainFrames[mode]); });
   }
   engine.report(state);
   double ownCalls = 0;
   state.counters["engine_own_ms"] = engineOwnMilliseconds(ownCalls);
   state.counters["engine_own_gl_calls"] = ownCalls;
   if (compared && plain.wall > 0 && plain.cpu > 0)
   {
      state.counters["ratio_to_plain"] = engine.wall / plain.wall;
      state.counters["cpu_ratio_to_plain"] = engine.cpu / plain.cpu;
      state.counters["main_cpu_ratio_to_plain"] = engine.mainCpu / plain.mainCpu;
   }
   state.SetLabel(ShadingNames[mode]);
}

BENCHMARK(BM_PlainFrame)->Arg(FixedFunction)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineFrame)->Arg(FixedFunction)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainFrame)->Arg(PerFragment)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineFrame)->Arg(PerFragment)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
   setvbuf(stdout, nullptr, _IOLBF, 0);
   benchmark::Initialize(&argc, argv);
   const std::string why = startGame(argv[0]);
   const std::string staged = why.empty() ? stageBattle() : why;
   if (!staged.empty())
   {
      std::fprintf(stderr, "battle frame benchmark: %s\n", staged.c_str());
      gCanvas = nullptr;
   }
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   // The game's shutdown is not part of what is measured: the process ends here.
   std::fflush(stdout);
   xvfbTest::stopServer();
   fs::remove_all(homeFolder());
   _exit(0);
}
