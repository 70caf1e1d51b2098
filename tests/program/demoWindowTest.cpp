// The demo content with its window, on a private X server: the window opens
// with the driver report, Escape (bound in "GlobalActionMap") quits through
// the main loop, "-quitAfter" ends an unattended run (its sound playing), and
// a second copy of the game cannot open its window while the first holds the lock;
// a quit with a status and the test driver ("-testScripts") end in order with their status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include "../platform/xvfbServer.h"
#include "platformX86UNIX/x86UNIXUtils.h"
#include "programRunner.h"

using namespace programTest;

namespace
{
// The demo prints this once its window is up. The Escape test waits for it before sending keys,
// and the second-copy test takes its absence as proof that no window opened, so the text must
// match the demo's line exactly.
const char* const ReadyLine = "Demo: window open, Escape quits";

// Each test starts the built program as a child in a temporary folder of its own and judges it by
// exit status and console output. The settings reach the child through this process's environment,
// which SetUp changes and TearDown puts back.
class DemoWindowTest : public testing::Test
{
protected:
   void SetUp() override
   {
      // The server comes first because starting it sets DISPLAY, which the child needs. A failure
      // here returns from SetUp, and the test body is then not run.
      REQUIRE_XVFB();
      dir = makeTempDir();
      // With several sources cp takes the last argument, dir, as the target folder. The paths are
      // joined as adjacent string literals, so GAME_CONTENT_DIR has to be a literal itself.
      const RunResult copied = run("/bin/cp",
                                   {"-r", GAME_CONTENT_DIR "/main.cs.dso", GAME_CONTENT_DIR "/startScreen.cs.dso",
                                    GAME_CONTENT_DIR "/mainMenu.cs.dso", GAME_CONTENT_DIR "/loadGameScreen.cs.dso",
                                    GAME_CONTENT_DIR "/optionsScreen.cs.dso", GAME_CONTENT_DIR "/splashScreen.cs.dso",
                                    GAME_CONTENT_DIR "/quorl",
                                    GAME_CONTENT_DIR "/fonts", GAME_CONTENT_DIR "/gui", dir},
                                   dir);
      ASSERT_EQ(copied.status, 0) << copied.output;
      // The single-instance lock goes under TMPDIR: each test its own.
      const char* old = getenv("TMPDIR");
      hadTmp = old != nullptr;
      // The value is copied because the pointer from getenv may no longer hold once setenv changes
      // the same variable.
      savedTmp = old ? old : "";
      setenv("TMPDIR", dir.c_str(), 1);
      // Mesa and Xlib keep allocations until exit that the leak checker cannot
      // trace to their libraries; the program's leak check would fail on them.
      const char* asan = getenv("ASAN_OPTIONS");
      hadAsan = asan != nullptr;
      savedAsan = asan ? asan : "";
      // Options already set are kept and the new one is joined with a colon: "a=1" becomes
      // "a=1:detect_leaks=0", while an unset variable becomes just "detect_leaks=0".
      setenv("ASAN_OPTIONS", (savedAsan + (hadAsan ? ":" : "") + "detect_leaks=0").c_str(), 1);
   }
   void TearDown() override
   {
      restore("TMPDIR", hadTmp, savedTmp);
      restore("ASAN_OPTIONS", hadAsan, savedAsan);
   }
   // The flag tells a variable that was unset from one that was set but empty, since both are
   // saved as an empty string.
   static void restore(const char* name, bool had, const std::string& value)
   {
      if (had)
         setenv(name, value.c_str(), 1);
      else
         unsetenv(name);
   }
   // The whole console line must be equal, so a longer line that merely contains the text does not
   // count. Checks for a fragment search result.output instead.
   bool has(const RunResult& result, const std::string& line) const
   {
      const std::vector<std::string> lines = consoleLines(result.output);
      return std::find(lines.begin(), lines.end(), line) != lines.end();
   }
   /// The window's opening as the console shows it.
   void expectWindowReport(const RunResult& result) const
   {
      // Each line is looked up on its own, so their order is not checked, and a missing one does
      // not hide the others from the report.
      for (const char* line : {"Activating the OpenGL display device...", "  > OpenGL driver information:",
                               "  > Testing OpenGL extensions.", ReadyLine})
         EXPECT_TRUE(has(result, line)) << line << "\n" << result.output;
   }

   // The program's working folder, which also serves as its TMPDIR: scripts, lock and test output
   // of one test stay apart from another's.
   std::string dir;
   std::string savedTmp, savedAsan;
   bool hadTmp = false, hadAsan = false;
};

TEST_F(DemoWindowTest, EscapeQuitsThroughTheMainLoop)
{
   const RunResult result = runUntil(QUORL_EP1_PATH, {}, dir, ReadyLine, [] {
      // With --sync the search waits until a window of that exact title exists, and head keeps one
      // id should several match.
      const std::string window = xvfbTest::commandOutput("xdotool search --sync --name '^Quorl Demo$' | head -n 1");
      // A fatal assertion in here leaves only the lambda; the checks after runUntil still run.
      ASSERT_FALSE(window.empty());
      // No window manager gives the window the focus: the test does.
      ASSERT_EQ(xvfbTest::runCommand("xdotool windowfocus " + window), 0);
      // The focus change is asked for without waiting, so the key is held back 0.2 seconds.
      // xdotool sends it to whichever window has the focus, and an earlier key could miss the
      // demo.
      usleep(200000);
      ASSERT_EQ(xvfbTest::runCommand("xdotool key Escape"), 0);
   });
   EXPECT_EQ(result.status, 0) << result.output;
   expectWindowReport(result);
   EXPECT_TRUE(has(result, "Demo: scheduled call 3")) << "the frame ran on\n" << result.output;
   EXPECT_TRUE(has(result, "Demo: onExit")) << "quit left through the main loop\n" << result.output;
}

TEST_F(DemoWindowTest, QuitAfterEndsAnUnattendedRun)
{
   const RunResult result = run(QUORL_EP1_PATH, {"-quitAfter", "1"}, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   expectWindowReport(result);
   EXPECT_TRUE(has(result, "Demo: quitting after 1 seconds")) << result.output;
   EXPECT_TRUE(has(result, "Demo: scheduled call 3")) << result.output;
   EXPECT_TRUE(has(result, "Demo: onExit")) << result.output;
   // The window's chime plays through the sound output (SDL's silent driver here).
   EXPECT_TRUE(has(result, "Sound: output open at 48000 Hz, 2 channels.")) << result.output;
   // Searched as a fragment because the rest of such an error line is not known beforehand.
   EXPECT_EQ(result.output.find("FMOD ErrCheck failed"), std::string::npos) << result.output;
   // Profiles without a bitmap name have none to load: nothing failed.
   EXPECT_EQ(result.output.find("Failed to load profile bitmap"), std::string::npos) << result.output;
}

TEST_F(DemoWindowTest, ASecondCopyOpensNoWindow)
{
   // This test process plays the first copy by holding the lock itself. That works because SetUp
   // has already pointed its TMPDIR at the folder the child uses; the name must be the one the
   // program locks.
   ProcessLock first;
   ASSERT_TRUE(first.acquire("HalcyneTest"));
   // Had a window opened, "-quitAfter" would still end the run, so status 0 alone proves little.
   // The missing ready line and driver report show that the start was refused.
   const RunResult result = run(QUORL_EP1_PATH, {"-quitAfter", "10"}, dir, 20000);
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_TRUE(has(result, "Demo: the game is running already")) << result.output;
   EXPECT_FALSE(has(result, ReadyLine)) << result.output;
   EXPECT_EQ(result.output.find("OpenGL driver information"), std::string::npos) << result.output;
   first.release();
}
} // namespace

namespace
{
TEST_F(DemoWindowTest, AModeChangeZombifiesAndResurrectsTheTextures)
{
   writeMainScript(dir, R"(
enableWinConsole(true);
createCanvas("Quorl Demo");
echo("mode switched: " @ setScreenMode(1024, 768, 32, false));
quit();
)");
   const RunResult result = run(QUORL_EP1_PATH, {}, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   const std::vector<std::string> expected = {
      "  > Killing the texture manager.",      "Zombifying the TextureManager...",
      "  Done, zombied 0 textures.",           "  > Resurrecting the texture manager.",
      "Resurrecting the TextureManager...",    "  Done, resurrected 0 textures.",
      "mode switched: 1"};
   // Only the expected lines are kept, in printed order and with repeats. Other output may come
   // between them, but a second zombify pass or a resurrection before the kill makes the lists
   // differ.
   std::vector<std::string> seen;
   for (const std::string& line : consoleLines(result.output))
      if (std::find(expected.begin(), expected.end(), line) != expected.end())
         seen.push_back(line);
   EXPECT_EQ(seen, expected) << result.output;
}
} // namespace

namespace
{
TEST_F(DemoWindowTest, CreateCanvasMakesOneCanvasAndRefusesASecond)
{
   writeMainScript(dir, R"(
enableWinConsole(true);
echo("first canvas: " @ createCanvas("T"));
echo("canvas object: " @ isObject(Canvas));
echo("second canvas: " @ createCanvas("T"));
quit();
)");
   const RunResult result = run(QUORL_EP1_PATH, {}, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_TRUE(has(result, "first canvas: 1")) << result.output;
   EXPECT_TRUE(has(result, "canvas object: 1")) << result.output;
   EXPECT_TRUE(has(result, "second canvas: 0")) << result.output;
   EXPECT_TRUE(has(result, "CreateCanvas: canvas has already been instantiated")) << result.output;
}
} // namespace

namespace
{
TEST_F(DemoWindowTest, TheEffectCanvasIsTheOneCanvasAndSharesTheOrdinaryOnesLock)
{
   // The script's echoes turn each return value into a line the test can match: 1 for a canvas
   // made, 0 for one refused. The ordinary canvas is asked for last, while the effect canvas
   // exists.
   writeMainScript(dir, R"(
enableWinConsole(true);
echo("effect canvas: " @ createEffectCanvas("T"));
echo("canvas class: " @ Canvas.getClassName());
echo("second effect canvas: " @ createEffectCanvas("T"));
echo("ordinary canvas: " @ createCanvas("T"));
quit();
)");
   const RunResult result = run(QUORL_EP1_PATH, {}, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_TRUE(has(result, "effect canvas: 1")) << result.output;
   EXPECT_TRUE(has(result, "canvas class: GuiEffectCanvas")) << result.output;
   EXPECT_TRUE(has(result, "second effect canvas: 0")) << result.output;
   EXPECT_TRUE(has(result, "createEffectCanvas: canvas has already been instantiated")) << result.output;
   EXPECT_TRUE(has(result, "ordinary canvas: 0")) << result.output;

   // While another copy holds the lock no effect canvas is made.
   ProcessLock first;
   // The first run has ended by now, so its own hold on the lock cannot get in the way.
   ASSERT_TRUE(first.acquire("HalcyneTest"));
   writeMainScript(dir, R"(
enableWinConsole(true);
echo("locked effect canvas: " @ createEffectCanvas("T") SPC isObject(Canvas));
quit();
)");
   const RunResult locked = run(QUORL_EP1_PATH, {}, dir);
   EXPECT_EQ(locked.status, 0) << locked.output;
   // The first 0 is what createEffectCanvas returned, the second says that no object named Canvas
   // exists; SPC puts the space between them.
   EXPECT_TRUE(has(locked, "locked effect canvas: 0 0")) << locked.output;
   first.release();
}

TEST_F(DemoWindowTest, AQuitWithAStatusShutsDownInOrderAndExitsWithIt)
{
   writeMainScript(dir, R"(
enableWinConsole(true);
function onExit() { echo("onExit ran"); }
echo("canvas: " @ createCanvas("T"));
quit(3);
)");
   const RunResult result = run(QUORL_EP1_PATH, {}, dir);
   // An unusual status such as 3 tells the script's own quit value from a plain success or a
   // general failure of 1.
   EXPECT_EQ(result.status, 3) << "the status, no signal\n" << result.output;
   EXPECT_TRUE(has(result, "canvas: 1")) << result.output;
   EXPECT_TRUE(has(result, "onExit ran")) << "shut down through the main loop\n" << result.output;
   EXPECT_EQ(result.output.find("Nonzero exit code"), std::string::npos) << result.output;
}

// One run of the test driver: the files put in its folder as name and text, then the exit status
// and summary line it must give. The label names the case in failure messages.
struct TestFolderCase
{
   const char* what;
   std::vector<std::pair<std::string, std::string>> files;
   int status;
   const char* summary;
};

// The scripts run after the demo's start-up script, with its window open.
const char* const PassingScript = R"(
if (isObject(Canvas))
   echo("PASS the canvas is up");
else
   echo("FAIL there is no canvas");
)";
// The second line has PASS in the middle, not at the start. If it counted, the first case below
// would report 2 passed instead of 1.
const char* const FailingScript = "echo(\"FAIL on purpose\");\necho(\"not a PASS line\");\n";

TEST_F(DemoWindowTest, TheTestDriverRunsAFolderAndExitsWithItsVerdict)
{
   const TestFolderCase cases[] = {
      {"one passes, one fails", {{"a.cs", PassingScript}, {"b.cs", FailingScript}}, 1,
       "Test scripts: 1 passed, 1 failed"},
      {"all pass", {{"a.cs", PassingScript}, {"notes.txt", FailingScript}}, 0, "Test scripts: 1 passed, 0 failed"},
      {"a script that does not compile fails", {{"a.cs", PassingScript}, {"c.cs", "echo(\"PASS \";"}}, 1,
       "Test scripts: 1 passed, 1 failed"},
      {"nothing passes", {{"notes.txt", PassingScript}}, 1, "Test scripts: 0 passed, 0 failed"},
   };
   int index = 0;
   for (const TestFolderCase& c : cases)
   {
      SCOPED_TRACE(c.what);
      // The cases share dir, so each gets a new folder, "checks0" to "checks3"; otherwise scripts
      // of an earlier case would run again and change the counts.
      const std::string folder = "checks" + std::to_string(index++);
      ASSERT_EQ(run("/bin/mkdir", {dir + "/" + folder}, dir).status, 0);
      for (const auto& [name, text] : c.files)
         writeFile(dir + "/" + folder + "/" + name, text);
      const RunResult result = run(QUORL_EP1_PATH, {"-testScripts", folder}, dir);
      EXPECT_EQ(result.status, c.status) << result.output;
      expectWindowReport(result);
      EXPECT_TRUE(has(result, c.summary)) << result.output;
      EXPECT_TRUE(has(result, "Demo: onExit")) << result.output;
   }
}
} // namespace

namespace
{
TEST_F(DemoWindowTest, TheGuiTestScriptsPassInTheRunningProgram)
{
   // The target does not exist yet, so cp makes guiScripts itself the copy instead of placing the
   // source folder inside it.
   ASSERT_EQ(run("/bin/cp", {"-r", GUI_TEST_SCRIPTS_DIR, dir + "/guiScripts"}, dir).status, 0);
   const RunResult result = run(QUORL_EP1_PATH, {"-testScripts", "guiScripts"}, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   // Capitals and the trailing space keep the summary's "0 failed" from matching.
   EXPECT_EQ(result.output.find("FAIL "), std::string::npos) << result.output;
   // These named lines show that the scripts really ran and got this far. They repeat the scripts'
   // wording, so both must change together.
   EXPECT_TRUE(has(result, "PASS a scroll control scrolls a 400-high child to 232")) << result.output;
   EXPECT_TRUE(has(result, "PASS the start book shows its last page")) << result.output;
   EXPECT_TRUE(has(result, "PASS the close command hides the window")) << result.output;
   EXPECT_TRUE(has(result, "Demo: showing the Frames page")) << "a loaded book shows its last page\n" << result.output;
   EXPECT_TRUE(has(result, "Demo: showing the Notes page")) << result.output;
}
} // namespace

namespace
{
TEST_F(DemoWindowTest, TestFrameCRCsPrintsTheNamedFramesAndTheLastAsTheyAreDrawn)
{
   ASSERT_EQ(run("/bin/mkdir", {dir + "/frames"}, dir).status, 0);
   // The valid list is given again after the two refused ones, right before five frames are run.
   // "2, 4 last" then means frames 2, 4 and 5.
   writeFile(dir + "/frames/a.cs", R"(
echo("PASS a list of frames is taken: " @ testFrameCRCs("2, 4 last"));
echo("PASS a word that is no frame is refused: " @ !testFrameCRCs("2 x") @ !testFrameCRCs("0"));
testFrameCRCs("2, 4 last");
testRunFrames(5, 16);
)");
   const RunResult result = run(QUORL_EP1_PATH, {"-testScripts", "frames"}, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_TRUE(has(result, "PASS a list of frames is taken: 1")) << result.output;
   // Both refusals return 0, each is negated to 1, and @ joins them as text, giving "11" and not a
   // sum.
   EXPECT_TRUE(has(result, "PASS a word that is no frame is refused: 11")) << result.output;
   std::vector<std::string> frames;
   // Each line is cut before " CRC ", so the frame numbers and their order are compared but not
   // the checksums.
   for (const std::string& line : consoleLines(result.output))
      if (line.rfind("Frame ", 0) == 0)
         frames.push_back(line.substr(0, line.find(" CRC ")));
   EXPECT_EQ(frames, (std::vector<std::string>{"Frame 2", "Frame 4", "Frame 5"})) << result.output;
   // Every frame named in the output must also have left a picture under testFrames, numbered the
   // same way; "last" is saved under its real number, 5.
   for (const char* png : {"journal-frame-2.png", "journal-frame-4.png", "journal-frame-5.png"})
      EXPECT_TRUE(fileExists(dir + "/testFrames/" + png)) << png;
}
} // namespace
