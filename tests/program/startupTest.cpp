// The pieces of the program's start-up that run inside a test: the switch
// walk, the "-createCache" walk, the game initialisation's order and
// objects, and the scripts' evaluation and control functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../console/consoleTestSupport.h"
#include "audio/fmodManager.h"
#include "collision/odePhysics.h"
#include "console/consoleFunctions.h"
#include "game/gameMain.h"
#include "game/gameServices.h"
#include "game/startupServices.h"
#include "platform/actionMap.h"
#include "platform/gameInterface.h"
#include "platform/platformFile.h"
#include "platformX86UNIX/platformX86UNIX.h"
#include "platformX86UNIX/x86UNIXMain.h"
#include "sim/simBase.h"
#include "support/audioTestSupport.h"

namespace
{
// Copies the arguments so that they compare by content, not by pointer, and no longer depend on
// the list.
std::vector<std::string> toStrings(const x86UNIX::ArgumentList& list)
{
   std::vector<std::string> out;
   for (const char* arg : list)
      out.push_back(arg);
   return out;
}

const char* call(std::vector<const char*> argv) { return Con::execute(S32(argv.size()), argv.data()); }

/// Shuts the console down after the last test, so the script functions the
/// tests define are freed.
class ConsoleShutdown : public ::testing::Environment
{
public:
   // Runs once, after every test in the program. The simulation goes down before the console, and
   // the check covers a run in which the console isn't active.
   void TearDown() override
   {
      Sim::shutdown();
      if (Con::isActive())
         Con::shutdown();
   }
};
// The variable exists for its initialiser, which registers the environment before the tests start.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const gConsoleShutdown = ::testing::AddGlobalTestEnvironment(new ConsoleShutdown);
} // namespace

// ---- the switch walk ------------------------------------------------------------

TEST(SwitchWalk, SetsFlagsAndForwardsTheRest)
{
   struct Case
   {
      std::vector<const char*> argv;
      std::vector<std::string> forwarded;
      bool dedicated, cdAudio, dedicatedSleep;
   };
   // "-dedicated" sets its flag and is forwarded as well, while "-cdaudio", "-dsleep" and
   // "-nohomedir" are consumed. Matching is case-sensitive: "-CDAUDIO" sets nothing and passes
   // through like any other argument.
   const Case cases[] = {
      {{"/bin/game"}, {"/bin/game"}, false, false, false},
      {{"/bin/game", "-dedicated"}, {"/bin/game", "-dedicated"}, true, false, false},
      {{"/bin/game", "-cdaudio", "-dsleep", "-nohomedir", "x"}, {"/bin/game", "x"}, false, true, true},
      {{"/bin/game", "-CDAUDIO", "-Dedicated"}, {"/bin/game", "-CDAUDIO", "-Dedicated"}, false, false, false},
      // Index 0 is walked too.
      {{"-dsleep", "a"}, {"a"}, false, false, true},
   };
   for (const Case& c : cases)
   {
      // A new state for each case, so a flag set by one row can't show up in the next.
      PlatformState state;
      x86UNIX::ArgumentList forwarded;
      EXPECT_EQ(x86UNIX::readSwitches(S32(c.argv.size()), c.argv.data(), state, forwarded), 0);
      EXPECT_EQ(toStrings(forwarded), c.forwarded);
      EXPECT_EQ(state.dedicated, c.dedicated);
      EXPECT_EQ(state.cdAudio, c.cdAudio);
      EXPECT_EQ(state.dedicatedSleep, c.dedicatedSleep);
      // The forwarded strings belong to the list and must be released through this function. The
      // checks above are done with them by then.
      x86UNIX::freeArguments(forwarded);
   }
}

TEST(SwitchWalk, ExecutableNameIsTheBaseName)
{
   PlatformState state;
   x86UNIX::setExecutablePath(state, "/opt/game/quorl_ep1");
   EXPECT_STREQ(state.exePath, "/opt/game/quorl_ep1");
   EXPECT_STREQ(state.exeName, "quorl_ep1");
   // A null path is allowed and clears both the path and the name left by the call before.
   x86UNIX::setExecutablePath(state, nullptr);
   EXPECT_STREQ(state.exePath, "");
   EXPECT_STREQ(state.exeName, "");
   const std::string longName(100, 'n');
   x86UNIX::setExecutablePath(state, ("/x/" + longName).c_str());
   // The name is cut to what its array holds, with one byte kept for the terminating zero.
   EXPECT_EQ(std::string(state.exeName), longName.substr(0, sizeof(state.exeName) - 1));
}

// ---- "-createCache" -----------------------------------------------------------------

namespace
{
std::vector<std::string> gCacheCalls;
// A null cache folder is recorded as "-", which keeps "no folder given" visible in the expected
// strings and avoids building a string from a null pointer.
void recordCache(const char* movie, const char* cacheFolder)
{
   gCacheCalls.push_back(std::string(movie) + "|" + (cacheFolder ? cacheFolder : "-"));
}
} // namespace

TEST(CreateCache, WalksMoviesWithTheirFolders)
{
   struct Case
   {
      std::vector<const char*> argv;
      std::vector<std::string> calls;
   };
   // A folder switch applies to the movies after it and holds until replaced. In the second row
   // a.swf precedes both switches and gets neither folder, b.swf gets "m", and d.swf gets "m" and
   // the cache folder "c". These switches match in any case. An unknown switch is skipped, and a
   // final "-swfPath" without a value has no effect.
   const Case cases[] = {
      {{"p", "-createCache", "a.swf"}, {"a.swf|-"}},
      {{"p", "-createCache", "a.swf", "-SWFPATH", "m", "b.swf", "-cshpath", "c", "d.swf"},
       {"a.swf|-", "m/b.swf|-", "m/d.swf|c"}},
      {{"p", "-createCache", "-other", "a.swf", "-swfPath"}, {"a.swf|-"}},
      {{"p", "-createCache", "-dedicated"}, {}},
   };
   startupServices().createFlashCache = recordCache;
   for (const Case& c : cases)
   {
      gCacheCalls.clear();
      runFlashCacheMode(S32(c.argv.size()), c.argv.data());
      EXPECT_EQ(gCacheCalls, c.calls);
   }
   // The services are a global table. Without the reset, later tests would still call recordCache.
   resetStartupServices();
}

TEST(CreateCache, WithoutMoviesPrintsTheUsage)
{
   // The program path appears unchanged in the "use:" line of the expected text.
   const char* argv[] = {"/bin/quorl_ep1", "-createCache"};
   gCacheCalls.clear();
   startupServices().createFlashCache = recordCache;
   // The usage goes to standard output, not to the console's print log, so it has to be captured
   // there. Reading the captured text also ends the capture.
   testing::internal::CaptureStdout();
   runFlashCacheMode(2, argv);
   EXPECT_EQ(testing::internal::GetCapturedStdout(),
             "Sorry, you need to specify the names of SWF files to create a cache for.\n"
             "use: /bin/quorl_ep1 -createCache [-swfPath path] [-cshPath path] someSWF.swf ...\n\n");
   EXPECT_TRUE(gCacheCalls.empty());
   resetStartupServices();
}

// ---- the game initialisation ------------------------------------------------------------

namespace
{
// The start-up and shutdown steps in the order they ran; a leading "~" marks a step that undoes an
// earlier one.
std::vector<std::string> gStartupCalls;

// Wraps the start-up services so that each call is recorded and, except for the shape viewer's,
// passed on to the real function. The tests thus see the order while the objects are really built.
void installRecordingStartup()
{
   // The reset must come before the copy into defaults. If the table still held wrappers from an
   // earlier call, defaults would hold them too, and each wrapper would call itself without end.
   resetStartupServices();
   StartupServices& s = startupServices();
   // Static, so the lambdas can use it without a capture, and so it outlives this function: the
   // wrappers run long after it has returned.
   static StartupServices defaults;
   defaults = s;
   // The comma operator records the name first and then calls the real function, so a step is
   // listed before anything it triggers in turn.
   s.bindAudioSettings = [] { gStartupCalls.push_back("audio"), defaults.bindAudioSettings(); };
   s.gameInit = [] { gStartupCalls.push_back("gameInit"), defaults.gameInit(); };
   s.fileAccessLogInit = [] { gStartupCalls.push_back("fileAccessLog"), defaults.fileAccessLogInit(); };
   s.playtestLogInit = [] { gStartupCalls.push_back("playtestLog"), defaults.playtestLogInit(); };
   s.playtestLogEnd = [] { gStartupCalls.push_back("~playtestLog"), defaults.playtestLogEnd(); };
   // Recorded only: the real shape viewer isn't initialised in this test.
   s.initShapeViewer = [] { gStartupCalls.push_back("shapeViewer"); };
   s.bindMoveVariables = [] { gStartupCalls.push_back("moves"), defaults.bindMoveVariables(); };
   s.createGlobalActionMap = [] { gStartupCalls.push_back("actionMap"), defaults.createGlobalActionMap(); };
   s.createMaterialPropertyMap = [] { gStartupCalls.push_back("materials"), defaults.createMaterialPropertyMap(); };
   s.createScene = [] { gStartupCalls.push_back("scene"), defaults.createScene(); };
   s.destroyScene = [] { gStartupCalls.push_back("~scene"), defaults.destroyScene(); };
   s.createLightManagerTable = [] { gStartupCalls.push_back("lights"), defaults.createLightManagerTable(); };
   s.createPathManager = [] { gStartupCalls.push_back("paths"), defaults.createPathManager(); };
   s.createParticleTable = [] { gStartupCalls.push_back("particles"), defaults.createParticleTable(); };
   s.destroyParticleTable = [] { gStartupCalls.push_back("~particles"), defaults.destroyParticleTable(); };
   s.destroyPathManager = [] { gStartupCalls.push_back("~paths"), defaults.destroyPathManager(); };
   s.destroyLightManagerTable = [] { gStartupCalls.push_back("~lights"), defaults.destroyLightManagerTable(); };
}
} // namespace

class GameInitTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override
   {
      gStartupCalls.clear();
      installRecordingStartup();
   }
   // initGame fills the per-frame services as well, so both global tables go back to their
   // defaults.
   void TearDown() override
   {
      resetStartupServices();
      resetGameServices();
   }
};

TEST_F(GameInitTest, BuildsTheGlobalObjectsInOrderAndShutdownUndoesThem)
{
   // The working directory of a test has no "main.cs.dso": initGame fails after building everything.
   EXPECT_FALSE(initGame(0, nullptr));
   const std::vector<std::string> started = {"audio",     "gameInit",  "fileAccessLog", "playtestLog",
                                             "shapeViewer", "moves",   "actionMap",     "materials",
                                             "scene",     "lights",    "paths",         "particles"};
   EXPECT_EQ(gStartupCalls, started);
   EXPECT_TRUE(defaultSceneExists());
   EXPECT_TRUE(defaultRenderingTablesExist());
   EXPECT_NE(Sim::findObject("MaterialPropertyMap"), nullptr);
   EXPECT_STREQ(Con::getVariable("$TypeMasks::StaticObjectType"), "1");
   // The type masks are single bits written in decimal: 1 is bit 0 and 134217728 is bit 27.
   EXPECT_STREQ(Con::getVariable("$TypeMasks::DamagableItemObjectType"), "134217728");
   EXPECT_STREQ(Con::getVariable("$Video::textureCacheMisses"), "-1");
   EXPECT_STREQ(Con::getVariable("$editingMission"), "0");
   EXPECT_STREQ(Con::getVariable("$cameraFov"), "90");
   EXPECT_STREQ(Con::getVariable("$Collision::boxSize"), "2");
   EXPECT_STREQ(Con::getVariable("$quorl::logFileAccess"), "0");
   EXPECT_STREQ(Con::getVariable("$quorl::playtestLog"), "0");
   EXPECT_TRUE(Con::isFunction("PlaytestBegin")) << "the playtest log's functions are there for the start-up script";
   // Checked for null first, because the comparison after it would also hold if both pointers were
   // null.
   ASSERT_NE(gDeveloperTools.advanceShapeViewer, nullptr);
   EXPECT_EQ(gameServices().advanceShapeViewer, gDeveloperTools.advanceShapeViewer) << "the viewer runs every frame";
   EXPECT_NE(FMODManager::cameraTransform, nullptr) << "the listener follows the camera";
   EXPECT_NE(gameServices().updateAudio, nullptr);
   EXPECT_NE(gameServices().processClientConnection, nullptr);
   // The physics world runs and steps with the server.
   EXPECT_TRUE(odeIsInitialised());
   EXPECT_EQ(gameServices().stepPhysics, &odeStepWorld);
   // Input goes to the global action map first, then to the other active maps.
   EXPECT_EQ(gameServices().globalActionMapHandle, &ActionMap::handleEventGlobal);
   EXPECT_EQ(gameServices().actionMapsHandle, &ActionMap::handleEvent);

   // The audio update reaches the event system, unless "quorl::noAudio" is set.
   {
      // The session lasts only for this block, so it is gone before shutdownGame runs.
      testSupport::AudioSession audio;
      Con::evaluate("FMODInit();");
      // Drops the calls made by FMODInit, so that the count below covers the two updates alone.
      audio.log().clear();
      gameServices().updateAudio();
      Con::setBoolVariable("$quorl::noAudio", true);
      gameServices().updateAudio();
      // Two updates but one recorded call: the second ran with "$quorl::noAudio" set and never
      // reached the event system.
      EXPECT_EQ(audio.log().count("EventSystem::update"), 1u) << audio.log().joined();
      // Console variables outlive this block, so the switch is turned back off.
      Con::setBoolVariable("$quorl::noAudio", false);
   }

   // shutdownGame calls the script function onExit if there is one. The variable it sets can be
   // read afterwards because the console itself is still running.
   Con::evaluate("function onExit() { $onExitRan = true; }");
   gStartupCalls.clear();
   shutdownGame();
   EXPECT_TRUE(Con::getBoolVariable("$onExitRan"));
   // The reverse of the building order: particles, paths, lights, scene, and the playtest log
   // last.
   EXPECT_EQ(gStartupCalls,
             (std::vector<std::string>{"~particles", "~paths", "~lights", "~scene", "~playtestLog"}));
   EXPECT_EQ(FMODManager::cameraTransform, nullptr);
   EXPECT_FALSE(defaultSceneExists());
   EXPECT_FALSE(defaultRenderingTablesExist());
   EXPECT_FALSE(odeIsInitialised());
   // Brings the simulation back up after shutdownGame, for the tests that follow in this process
   // and for the final shutdown in ConsoleShutdown.
   Sim::init();
}

TEST_F(GameInitTest, GameArgumentsBecomeConsoleVariables)
{
   const char* argv[] = {"/bin/quorl_ep1", "-dedicated", "two words"};
   setGameArguments(3, argv);
   // The count includes the program's own name, so three arguments become argv0 to argv2. "two
   // words" stays a single argument.
   EXPECT_EQ(Con::getIntVariable("$Game::argc"), 3);
   EXPECT_STREQ(Con::getVariable("$Game::argv0"), "/bin/quorl_ep1");
   EXPECT_STREQ(Con::getVariable("$Game::argv2"), "two words");
}

// ---- evaluation and control functions ---------------------------------------------------------

class ControlFunctionsTest : public consoleTest::ConsoleTest
{
};

TEST_F(ControlFunctionsTest, PrintFunctionsJoinTheirArguments)
{
   call({"echo", "a", "b", "c"});
   call({"warn", "w", "1"});
   call({"error", "e"});
   call({"echoSpew", "nothing"});
   // Four calls but three lines: echoSpew prints nothing here. The other functions join their
   // arguments without a separator, so "a", "b", "c" gives "abc".
   ASSERT_EQ(prints.lines().size(), 3u);
   EXPECT_EQ(prints.lines()[0].text, "abc");
   EXPECT_EQ(prints.lines()[1].level, U32(ConsoleLevelWarning));
   EXPECT_EQ(prints.lines()[1].text, "w1");
   EXPECT_EQ(prints.lines()[2].level, U32(ConsoleLevelError));
}

TEST_F(ControlFunctionsTest, CallEvalAndVariables)
{
   Con::evaluate("function addUp(%a, %b) { return %a + %b; }");
   EXPECT_STREQ(call({"call", "addUp", "2", "3"}), "5");
   EXPECT_STREQ(call({"eval", "return 6 * 7;"}), "42");
   Con::setVariable("$ctl::value", "v");
   EXPECT_STREQ(call({"getVariable", "$ctl::value"}), "v");
   EXPECT_STREQ(call({"isFunction", "addUp"}), "1");
   EXPECT_STREQ(call({"isFunction", "noSuchFunction"}), "0");
   // The pattern removes every variable that starts with "$ctl::". Reading a removed variable
   // gives an empty string, not an error.
   call({"deleteVariables", "$ctl::*"});
   EXPECT_STREQ(Con::getVariable("$ctl::value"), "");
}

TEST_F(ControlFunctionsTest, TraceReportsItsState)
{
   call({"trace", "0"});
   call({"trace", "TRUE"});
   // Besides testing "false", the last call leaves tracing off for the tests that follow.
   call({"trace", "false"});
   EXPECT_EQ(prints.joined(), "Console trace is off.\nConsole trace is on.\nConsole trace is off.");
}

TEST_F(ControlFunctionsTest, ExportWithoutAFilePrintsTheVariables)
{
   Con::setVariable("$exportTest::one", "1");
   call({"export", "$exportTest::*"});
   EXPECT_NE(prints.joined().find("$exportTest::one = \"1\";"), std::string::npos) << prints.joined();

   // "../" above a script that sits in no folder cannot be expanded: the lines go to the console.
   prints.clear();
   {
      // Makes main.cs the running script until the block ends. The name has no folder part, so
      // "../exported.cs" has nothing to climb out of.
      consoleTest::RunningScript running("main.cs");
      call({"export", "$exportTest::*", "../exported.cs"});
   }
   EXPECT_NE(prints.joined().find("$exportTest::one = \"1\";"), std::string::npos) << prints.joined();
}

TEST(YieldStatement, QuotesAndEscapesEveryArgument)
{
   struct Case
   {
      std::vector<const char*> argv;
      const char* statement; ///< none: refused
   };
   // Quotes and backslashes in arguments are escaped so that each one stays a single string
   // literal. In the fourth row the argument starts with a quote that would otherwise close the
   // literal and turn quit() into a call of its own. The function name can't be quoted, so it must
   // be a valid name: "quit();later", "1later" and an empty name are refused.
   const Case cases[] = {
      {{"later"}, "later();"},
      {{"later", "1", "2"}, "later(\"1\",\"2\");"},
      {{"Ns::later", "say \"hi\"", "a\\b"}, "Ns::later(\"say \\\"hi\\\"\",\"a\\\\b\");"},
      {{"later", "\");quit();//"}, "later(\"\\\");quit();//\");"},
      {{"quit();later"}, nullptr},
      {{"1later"}, nullptr},
      {{""}, nullptr},
   };
   for (const Case& c : cases)
   {
      char statement[MaxEventTextSize];
      const bool built = buildYieldStatement(S32(c.argv.size()), c.argv.data(), statement, sizeof(statement));
      EXPECT_EQ(built, c.statement != nullptr) << c.argv[0];
      // A refused case has no expected text, and the buffer is only compared when a statement was
      // built.
      if (built && c.statement)
         EXPECT_STREQ(statement, c.statement);
   }
}

TEST(YieldStatement, AStatementThatDoesNotFitIsRefused)
{
   const std::string big(600, 'x');
   const char* argv[] = {"later", big.c_str()};
   char statement[MaxEventTextSize];
   EXPECT_FALSE(buildYieldStatement(2, argv, statement, sizeof(statement)));
   // The longest argument that fits: the buffer size less 1 for the terminating zero and 10 for
   // the characters of later(""); around it. The statement then fills the buffer exactly.
   const std::string fits(MaxEventTextSize - 1 - dStrlen("later(\"\");"), 'x');
   argv[1] = fits.c_str();
   EXPECT_TRUE(buildYieldStatement(2, argv, statement, sizeof(statement)));
}

TEST_F(ControlFunctionsTest, YieldPostsTheCallForTheNextEventPass)
{
   // yield posts its call as an event, so a game interface has to exist to receive it.
   GameInterface game;
   Con::evaluate("function yielded(%a, %b) { $yielded = %a @ \"+\" @ %b; }");
   Con::setVariable("$yielded", "");
   call({"yield", "yielded", "1", "2"});
   // Still empty: yield only queues the statement and doesn't run the function itself.
   EXPECT_STREQ(Con::getVariable("$yielded"), "");
   EXPECT_EQ(game.getPendingEventCount(), 1u);
   // GameInterface's script handler does nothing; run the record as DemoGame does.
   call({"yield", "quit();yielded"});
   EXPECT_EQ(game.getPendingEventCount(), 1u) << "a name that is not a function name posts nothing";
}

TEST(WebAddress, SchemesFollowTheText)
{
   char address[2048];
   buildWebAddress("https://example.org/x", address, sizeof(address));
   EXPECT_STREQ(address, "https://example.org/x");
   buildWebAddress("example.org", address, sizeof(address));
   EXPECT_STREQ(address, "http://example.org");

   // A relative name of an existing local page opens with the file scheme.
   const char* page = "webAddressTestPage.html";
   // An empty file is enough, since only its existence counts. It must still be there when the
   // address is built, and is removed before the check so that a failed comparison leaves nothing
   // behind.
   std::FILE* file = std::fopen(page, "w");
   ASSERT_NE(file, nullptr);
   std::fclose(file);
   buildWebAddress(page, address, sizeof(address));
   std::remove(page);
   EXPECT_EQ(std::string(address), std::string("file://") + Platform::getCurrentDirectory() + "/" + page);
}
