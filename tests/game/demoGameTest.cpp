// The game's frame: its clock, its order of subsystem calls, the canvas
// frame skip and the frame rates; and the handlers that route events.
#include <gtest/gtest.h>

#include <cstring>

#include "../console/consoleTestSupport.h"
#include "../platform/gameEventTestSupport.h"
#include "game/demoGame.h"
#include "game/gameServices.h"
#include "platform/platform.h"
#include "sim/simBase.h"

using namespace gameTest;

namespace
{
// Each test replaces the game's service hooks with lambdas that append a line of text to one
// shared log, posts a platform event to the queue and lets DemoGame process it. Comparing the log
// with an expected list then checks which steps ran, in what order and with what argument. The
// flags beside the log steer what the hooks answer. All of this is global state, so the fixture
// sets it afresh before each test, and a test that runs several frames clears the log between
// them.
std::vector<std::string> gCalls;
// The hooks read these flags when they are called, so a test can change one between two frames
// without installing the hooks again.
bool gPaused = false;
bool gKeepSimRunning = false;
bool gCanvas = true;

void note(const std::string& call) { gCalls.push_back(call); }

/// Every frame step records its name and, where it takes one, its argument.
void installRecordingServices()
{
   // Start from the defaults, so that a handler replaced by an earlier test does not survive into
   // this one.
   resetGameServices();
   GameServices& s = gameServices();
   s.advanceToonRamps = [](F32 seconds) { note("toon " + std::to_string(seconds)); };
   s.processListsPaused = [] { return gPaused; };
   s.processListsKeepSimRunning = [] { return gKeepSimRunning; };
   s.stepPhysics = [](F32 seconds) { note("physics " + std::to_string(seconds)); };
   s.advanceServerProcessList = [](U32 ms) {
      note("serverList " + std::to_string(ms));
      return true;
   };
   s.processServerConnections = [] { note("serverNet"); };
   s.advanceSimulation = [](U32 ms) { note("sim " + std::to_string(ms)); };
   s.advanceShapeViewer = [](U32 ms) { note("shapeViewer " + std::to_string(ms)); };
   s.processTickables = [](U32 ms) {
      note("tickables " + std::to_string(ms));
      return false;
   };
   s.advanceClientProcessList = [](U32 ms) {
      note("clientList " + std::to_string(ms));
      return true;
   };
   s.checkServerConnectionLag = [] { note("lag"); };
   s.updateAudio = [] { note("audio"); };
   s.processClientConnection = [] { note("clientNet"); };
   s.purgeShadowCache = [] { note("shadows"); };
   s.canvasExists = [] { return gCanvas; };
   s.renderCanvasFrame = [](bool preRenderOnly, bool bufferSwap) {
      note(std::string("render ") + (preRenderOnly ? "skip" : "draw") + (bufferSwap ? " swap" : ""));
   };
   s.checkNetTimeouts = [] { note("timeouts"); };
}

// Owns the game under test and returns the clock settings, flags, log and frame counters to
// neutral values before each test. A time scale of 1 with time advance and frame skip at 0 lets a
// 16 ms event reach the steps as 16 ms.
class FrameTest : public consoleTest::ConsoleTest
{
protected:
   DemoGame game;

   void SetUp() override
   {
      installRecordingServices();
      gCalls.clear();
      gPaused = gKeepSimRunning = false;
      gCanvas = true;
      gTimeScale = 1.0f;
      gTimeAdvance = 0;
      gFrameSkip = 0;
      resetFrameCounters();
   }
   void TearDown() override { resetGameServices(); }

   /// One frame through the queue, as the main loop runs it.
   void frame(U32 elapsedMs)
   {
      // Posting only queues the record; the steps are logged during processEvents, so the log is
      // complete when this helper returns.
      game.postEvent(asEvent(timeRecord(elapsedMs)));
      game.processEvents();
   }

   /// The calls whose name starts with prefix.
   std::vector<std::string> callsOf(const std::string& prefix)
   {
      // Matches from the first character, so "sim" finds "sim 16" but would miss a call that
      // merely contains the word. The order of the log is kept.
      std::vector<std::string> found;
      for (const std::string& call : gCalls)
         if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
      return found;
   }
};

// Compares the whole log, so a missing, additional or swapped step fails the test, not just a
// wrong argument.
TEST_F(FrameTest, SubsystemsRunInFrameOrder)
{
   frame(16);
   EXPECT_EQ(gCalls, (std::vector<std::string>{
                        "toon 0.016000", "physics 0.016000", "serverList 16", "serverNet", "sim 16", "shapeViewer 16",
                        "tickables 16", "clientList 16", "lag", "audio", "clientNet", "shadows", "render draw swap",
                        "timeouts"}));
}

TEST_F(FrameTest, PausedProcessListsStopTheirStepsAndTheSimulationUnlessKeptRunning)
{
   const std::vector<std::string> paused = {"toon 0.016000", "serverNet",  "shapeViewer 16", "tickables 16", "lag",
                                            "audio",         "clientNet",  "shadows",        "render draw swap",
                                            "timeouts"};
   gPaused = true;
   frame(16);
   EXPECT_EQ(gCalls, paused);

   gCalls.clear();
   gKeepSimRunning = true;
   frame(16);
   std::vector<std::string> kept = paused;
   // Index 2 lies after "toon" and "serverNet", so the simulation returns to its usual place
   // before the shape viewer. Physics and both process lists stay absent even when the simulation
   // is kept running.
   kept.insert(kept.begin() + 2, "sim 16");
   EXPECT_EQ(gCalls, kept);
}

struct ClockCase
{
   const char* label;
   U32 elapsed;
   F32 timeScale;
   S32 timeAdvance;
   U32 delta;          ///< what the simulation and the process lists advance by
   U32 virtualAdvance; ///< what the platform's virtual clock advances by
};

TEST_F(FrameTest, ClockCases)
{
   const ClockCase cases[] = {
      {"a stall advances 1024 ms only", 5000, 1.0f, 0, 1024, 1024},
      {"1024 ms is not clamped", 1024, 1.0f, 0, 1024, 1024},
      {"1025 ms is clamped", 1025, 1.0f, 0, 1024, 1024},
      {"timeScale 0.001 of 10 ms still advances 1 ms", 10, 0.001f, 0, 1, 10},
      {"timeScale truncates toward zero", 33, 0.5f, 0, 16, 33},
      {"timeScale 2 doubles the delta, not the virtual time", 100, 2.0f, 0, 200, 100},
      {"timeScale 0 advances 1 ms", 20, 0.0f, 0, 1, 20},
      {"timeScale applies after the clamp", 3000, 0.5f, 0, 512, 1024},
      {"timeAdvance 16 ignores real time", 500, 1.0f, 16, 16, 500},
      {"timeAdvance 16 ignores timeScale and the clamp", 5000, 3.0f, 16, 16, 1024},
      {"a negative timeScale cannot run the clock backwards", 20, -1.0f, 0, 1, 20},
      {"a negative timeAdvance counts as unset", 20, 1.0f, -5, 20, 20},
      {"no real time still advances 1 ms", 0, 1.0f, 0, 1, 0},
   };
   for (const ClockCase& c : cases)
   {
      gCalls.clear();
      gTimeScale = c.timeScale;
      gTimeAdvance = c.timeAdvance;
      // The virtual clock keeps running from case to case, so only its difference across the frame
      // can be compared.
      const U32 virtualBefore = Platform::getVirtualMilliseconds();
      frame(c.elapsed);
      const std::string ms = std::to_string(c.delta);
      EXPECT_EQ(callsOf("sim"), std::vector<std::string>{"sim " + ms}) << c.label;
      EXPECT_EQ(callsOf("serverList"), std::vector<std::string>{"serverList " + ms}) << c.label;
      EXPECT_EQ(callsOf("clientList"), std::vector<std::string>{"clientList " + ms}) << c.label;
      EXPECT_EQ(callsOf("tickables"), std::vector<std::string>{"tickables " + ms}) << c.label;
      // The expected text is built with the same float product and formatting as the hook's,
      // because the comparison is between strings.
      EXPECT_EQ(callsOf("toon"), std::vector<std::string>{"toon " + std::to_string(F32(c.delta) * 0.001f)}) << c.label;
      EXPECT_EQ(Platform::getVirtualMilliseconds() - virtualBefore, c.virtualAdvance) << c.label;
      // Sim::Time follows the virtual clock in seconds, not the scaled delta: at scale 2, a 100 ms
      // frame steps the simulation by 200 ms but moves this variable by 0.1.
      EXPECT_FLOAT_EQ(Con::getFloatVariable("Sim::Time"), F32(Platform::getVirtualMilliseconds()) * 0.001f) << c.label;
   }
}

struct SkipCase
{
   S32 frameSkip;
   const char* pattern; ///< D drawn, S prepared only, per frame
};

TEST_F(FrameTest, FrameSkipDrawsOneFrameInThatMany)
{
   // A frame is drawn when its count since the reset is a multiple of the skip: with 3, frames 0,
   // 3 and 6 give DSSDSSD. Values of 1 or less, negative ones included, draw every frame.
   const SkipCase cases[] = {{0, "DDDDDDD"}, {1, "DDDDDDD"}, {2, "DSDSDSD"}, {3, "DSSDSSD"}, {-2, "DDDDDDD"}};
   for (const SkipCase& c : cases)
   {
      // Without the reset a case would start in mid-pattern: the seven frames of the case before
      // leave the counter at 7, and a skip of 2 would then begin with S.
      resetFrameCounters();
      gFrameSkip = c.frameSkip;
      std::string pattern;
      for (int i = 0; i < 7; i++)
      {
         // Cleared for every frame, so that exactly one render call is expected whether the frame
         // is drawn or only prepared.
         gCalls.clear();
         frame(16);
         const std::vector<std::string> render = callsOf("render");
         ASSERT_EQ(render.size(), 1u);
         pattern += render[0] == "render draw swap" ? 'D' : 'S';
      }
      EXPECT_EQ(pattern, c.pattern) << "frameSkip " << c.frameSkip;
      EXPECT_EQ(gRenderCounter, 7u) << "skipped frames count too";
   }
}

TEST_F(FrameTest, WithoutCanvasNothingIsRenderedAndNoFrameIsCounted)
{
   gCanvas = false;
   // With a skip of 2 the result of the next frame depends on the counter, which must still be 0
   // when the canvas comes back.
   gFrameSkip = 2;
   frame(16);
   frame(16);
   EXPECT_TRUE(callsOf("render").empty());
   EXPECT_EQ(gRenderCounter, 0u);
   gCanvas = true;
   frame(16);
   EXPECT_EQ(callsOf("render"), std::vector<std::string>{"render draw swap"}) << "the frame counter is still 0";
}

TEST_F(FrameTest, FrameRatesSettleOnTheFrameIntervalsAndReportAfterThreeQuarterSeconds)
{
   // Emptied first, so that an empty value after the first loop proves that nothing has been
   // reported yet.
   Con::setVariable("fps::real", "");
   Con::setVariable("fps::virtual", "");
   FrameRateCounter counter;
   F32 real = 10.0f, virt = 3.0f;
   // The last of these 38 updates comes at 37 * 0.02 = 0.74 s, just short of the report. The next
   // loop starts at 0.76 s and runs for about six seconds, long enough for the rates to settle at
   // 1 / 0.02 = 50 and 1 / 0.01 = 100.
   for (int i = 0; i < 38; i++) // up to 0.74 s after the start
   {
      counter.update(real, virt);
      real += 0.02f;
      virt += 0.01f;
   }
   EXPECT_STREQ(Con::getVariable("fps::real"), "") << "not before 0.75 s";
   for (int i = 0; i < 300; i++)
   {
      counter.update(real, virt);
      real += 0.02f;
      virt += 0.01f;
   }
   EXPECT_STREQ(Con::getVariable("fps::real"), "50.0");
   EXPECT_STREQ(Con::getVariable("fps::virtual"), "100.0");
}

// ---- handlers ---------------------------------------------------------------------

struct InputRouteCase
{
   bool globalTakes;
   bool canvas;
   bool canvasTakes;
   std::vector<std::string> calls;
};

// What the global map and the canvas answer; true means the event was taken and goes no further.
bool gGlobalTakes, gCanvasTakes;

TEST_F(FrameTest, InputGoesToTheGlobalMapThenTheCanvasThenTheActiveMaps)
{
   GameServices& s = gameServices();
   s.globalActionMapHandle = [](const InputEvent*) {
      note("global");
      return gGlobalTakes;
   };
   s.canvasProcessInputEvent = [](const InputEvent*) {
      note("canvas");
      return gCanvasTakes;
   };
   s.actionMapsHandle = [](const InputEvent*) {
      note("maps");
      return true;
   };
   // In the last row the canvas would take the event, but there is none, so it is not asked and
   // the event passes on to the active maps.
   const InputRouteCase cases[] = {
      {true, true, true, {"global"}},
      {false, true, true, {"global", "canvas"}},
      {false, true, false, {"global", "canvas", "maps"}},
      {false, false, true, {"global", "maps"}},
   };
   for (const InputRouteCase& c : cases)
   {
      gCalls.clear();
      gGlobalTakes = c.globalTakes;
      gCanvas = c.canvas;
      gCanvasTakes = c.canvasTakes;
      game.postEvent(asEvent(makeRecord(InputEventType, 24)));
      game.processEvents();
      EXPECT_EQ(gCalls, c.calls);
   }
}

std::vector<std::string> gEvaluated;

// A recorder registered as "eval" stands in for running the script. Its limits of 2 and 2 count
// the command name, so the typed line arrives whole as argv[1].
TEST_F(FrameTest, ATypedLineRunsThroughEvalWhenTheSimulationNextAdvances)
{
   // The line is scheduled as a simulation event, so the simulation must be up before the record
   // is processed.
   Sim::init();
   Con::addCommand(nullptr, "eval", [](SimObject*, S32 argc, const char** argv) { gEvaluated.push_back(argv[1]); },
                   "", 2, 2);
   gEvaluated.clear();
   game.postEvent(asEvent(consoleRecord("echo(\"typed\");")));
   game.processEvents();
   EXPECT_TRUE(gEvaluated.empty()) << "scheduled, not run at once";
   // Advancing by zero is enough to run an event that is already due. The call is made directly
   // because the fixture's simulation hook only logs.
   Sim::advanceTime(0);
   EXPECT_EQ(gEvaluated, std::vector<std::string>{"echo(\"typed\");"});
   Sim::shutdown();
}
} // namespace
