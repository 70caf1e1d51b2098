// The program's start-up with an X display: SDL, input, the video manager
// and the OpenGL display device start before the start-up script runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../platform/xvfbServer.h"
#include "programRunner.h"
#include "support/testSupport.h"

using namespace programTest;

TEST(ProgramDisplayTest, StartsTheDisplayDeviceBeforeTheScript)
{
   REQUIRE_XVFB();
   const std::string dir = makeTempDir();
   writeMainScript(dir, R"(
enableWinConsole(true);
setLogMode(2);
echo("platform " @ $platform @ " resolution " @ getDesktopResolution() @ " devices " @ getDisplayDeviceList());
function onExit() { echo("onExit ran"); }
quit();
)");
   const RunResult result = run(QUORL_EP1_PATH, {}, dir);
   // Without a window, quit ends the process at once: onExit does not run.
   EXPECT_EQ(result.status, 0) << result.output;
   // The start-up's own lines came before the script enabled the terminal: the log has them.
   std::ifstream logFile(dir + "/.VelmoraGames/DunmarshEp1/console.log");
   const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
   const std::vector<std::string> lines = consoleLines(log);
   const auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
   EXPECT_TRUE(has("Video Init:")) << log;
   EXPECT_TRUE(has("   OpenGL display device detected.")) << log;
   EXPECT_TRUE(has("platform x86UNIX resolution 0 0 0 devices OpenGL")) << log;
   EXPECT_FALSE(has("onExit ran")) << log;
   EXPECT_EQ(log.find("Sleep latency"), std::string::npos) << "the probe is for dedicated servers";
   EXPECT_NE(result.output.find("Exiting\n"), std::string::npos) << result.output;
}

TEST(ProgramDisplayTest, StartsOnAServerThatResetsWhenItsLastClientLeaves)
{
   // Such a server (xvfb-run's) drops the connections that arrive while it
   // resets, after our own probe and SDL's: SDL's start is tried again.
   xvfbTest::ExtraServer server(true);
   ASSERT_FALSE(server.display().empty()) << server.why();
   testSupport::ScopedEnvironment display{"DISPLAY", server.display().c_str()};
   const std::string dir = makeTempDir();
   writeMainScript(dir, R"(
enableWinConsole(true);
echo("devices " @ getDisplayDeviceList());
quit();
)");
   for (int run = 0; run < 3; ++run)
   {
      const RunResult result = programTest::run(QUORL_EP1_PATH, {}, dir);
      EXPECT_EQ(result.status, 0) << result.output;
      EXPECT_NE(result.output.find("devices OpenGL"), std::string::npos) << result.output;
      EXPECT_EQ(result.output.find("Unable to initialize SDL"), std::string::npos) << result.output;
   }
}

TEST(ProgramDisplayTest, WithNoOneToClickAnAlertPrintsAndTheRunGoesOn)
{
   REQUIRE_XVFB();
   // No start-up script: the game cannot start, and its alert would wait
   // for a click on the display.
   const std::string dir = makeTempDir();
   struct Case
   {
      const char* what;
      std::vector<std::string> args;
      const char* ci;
   } cases[] = {
      {"the test scripts' run", {"-testScripts", dir}, nullptr},
      {"CI set", {}, "true"},
   };
   // The run ends through main's return, where the leak checker would report Xlib's caches.
   const char* asan = std::getenv("ASAN_OPTIONS");
   const testSupport::ScopedEnvironment noLeakCheck{
      "ASAN_OPTIONS", (std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0").c_str()};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      testSupport::ScopedEnvironment ci{"CI", c.ci};
      const RunResult result = programTest::run(QUORL_EP1_PATH, c.args, dir, 30000);
      EXPECT_EQ(result.status, 1) << result.output;
      EXPECT_NE(result.output.find("Alert: Error Failed to initialize game, shutting down.\n"), std::string::npos)
         << result.output;
   }
}

TEST(ProgramDisplayTest, CreateCacheWithoutMoviesPrintsTheUsageAndEndsWell)
{
   REQUIRE_XVFB();
   const std::string dir = makeTempDir();
   // This run ends through main's return, where the leak checker would report
   // Xlib's caches (allocations it cannot trace to their library).
   const char* asan = std::getenv("ASAN_OPTIONS");
   const std::string savedAsan = asan ? asan : "";
   setenv("ASAN_OPTIONS", (savedAsan + (asan ? ":" : "") + "detect_leaks=0").c_str(), 1);
   // The switch compares without regard to case; no game starts, so no script is needed.
   const RunResult result = run(QUORL_EP1_PATH, {"-createcache"}, dir);
   if (asan)
      setenv("ASAN_OPTIONS", savedAsan.c_str(), 1);
   else
      unsetenv("ASAN_OPTIONS");
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_NE(result.output.find("Sorry, you need to specify the names of SWF files to create a cache for.\n"
                                "use: " QUORL_EP1_PATH " -createCache [-swfPath path] [-cshPath path] someSWF.swf ...\n\n"),
             std::string::npos)
      << result.output;
}
