// The built program end to end: its switches, the start-up script, the
// "-createCache" mode, fatal start-up failures, yield, journals and the
// terminal console.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <utime.h>

#include "programRunner.h"
#include "support/testSupport.h"
#include "swfDescription.h"

using namespace programTest;

namespace
{
const std::string Program = QUORL_EP1_PATH;

/// Shows the forwarded arguments and quits at once.
const char* const ArgumentScript = R"(
enableWinConsole(true);
echo("argc=" @ $Game::argc);
for ($i = 1; $i < $Game::argc; $i++)
   echo("argv" @ $i @ "=" @ $Game::argv[$i]);
function onExit() { echo("onExit ran"); }
quit();
)";

/// Runs until a typed line sets $typed (or about ten seconds of game time pass).
const char* const WaitForTypedLine = R"(
function waitForInput(%n)
{
   if ($typed !$= "" || %n > 400)
      quit();
   else
      schedule(25, 0, waitForInput, %n + 1);
}
echo("ready for input");
schedule(25, 0, waitForInput, 0);
)";

/// The console lines that start with prefix.
std::vector<std::string> linesWith(const std::string& output, const std::string& prefix)
{
   std::vector<std::string> found;
   // Searching backwards from position 0 can match only at the line's start, which makes this a
   // prefix test. An empty prefix matches each line.
   for (const std::string& line : consoleLines(output))
      if (line.rfind(prefix, 0) == 0)
         found.push_back(line);
   return found;
}

// The whole line must equal text. A longer line that merely contains it, such as a terminal's echo
// of typed input, does not count.
bool hasLine(const std::string& output, const std::string& text)
{
   const std::vector<std::string> lines = consoleLines(output);
   return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Builds the lines ArgumentScript should print. Its loop starts at 1 because argument 0 is the
// program, so {"-dedicated", "level1"} gives "argv1=-dedicated" and "argv2=level1".
std::vector<std::string> argvLines(const std::vector<std::string>& forwarded)
{
   std::vector<std::string> lines;
   for (size_t i = 0; i < forwarded.size(); i++)
      lines.push_back("argv" + std::to_string(i + 1) + "=" + forwarded[i]);
   return lines;
}

class ProgramTest : public ::testing::Test
{
protected:
   // GoogleTest builds a new fixture for each test, so each one gets its own directory. Passed to
   // run, it becomes both the working directory and HOME, which keeps scripts, journals and caches
   // of different tests apart.
   std::string dir = makeTempDir();
};
} // namespace

// ---- switches --------------------------------------------------------------------------

struct SwitchCase
{
   const char* what;
   std::vector<std::string> args;
   // What the script should still see, in order, without the program's own path.
   std::vector<std::string> forwarded;
};

TEST_F(ProgramTest, SwitchesAreConsumedOrForwarded)
{
   const SwitchCase cases[] = {
      {"dedicated alone", {"-dedicated"}, {"-dedicated"}},
      {"platform switches are consumed",
       {"-cdaudio", "-dsleep", "-nohomedir", "-dedicated", "level1"},
       {"-dedicated", "level1"}},
      {"switch names are case-sensitive", {"-DSLEEP", "-Nohomedir", "-dedicated"}, {"-DSLEEP", "-Nohomedir", "-dedicated"}},
      {"createCache counts only first", {"-dedicated", "-createCache", "x.swf"}, {"-dedicated", "-createCache", "x.swf"}},
      {"empty and spaced arguments", {"-dedicated", "", "two words"}, {"-dedicated", "", "two words"}},
   };
   // One compiled script serves all the cases, since it only reports the arguments it was given.
   writeMainScript(dir, ArgumentScript);
   for (const SwitchCase& c : cases)
   {
      SCOPED_TRACE(c.what);
      const RunResult result = run(Program, c.args, dir);
      EXPECT_EQ(result.status, 0) << result.output;
      // The count includes the program itself. The second case passes five arguments, of which two
      // are forwarded, so the script must print "argc=3".
      EXPECT_EQ(linesWith(result.output, "argc="),
                std::vector<std::string>{"argc=" + std::to_string(c.forwarded.size() + 1)});
      // Comparing complete lists also catches an extra argument or a changed order. An empty
      // argument must survive as a bare "argv2=".
      EXPECT_EQ(linesWith(result.output, "argv"), argvLines(c.forwarded)) << result.output;
      EXPECT_TRUE(hasLine(result.output, "onExit ran")) << result.output;
   }
}

TEST_F(ProgramTest, ChdirEntersTheDirectoryAndIsNotForwarded)
{
   const std::string sub = dir + "/content";
   ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
   // The script exists only in the subdirectory, so it can run only if the program really changed
   // into "content", a path relative to the working directory dir.
   writeMainScript(sub, ArgumentScript);
   const RunResult result = run(Program, {"-chdir", "content", "-dedicated"}, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   // Both the switch and its value must be gone; otherwise "-dedicated" would not be the first and
   // only forwarded argument.
   EXPECT_EQ(linesWith(result.output, "argv"), argvLines({"-dedicated"})) << result.output;
}

TEST_F(ProgramTest, ChdirErrorsEndWithStatusOne)
{
   struct ChdirCase
   {
      std::vector<std::string> args;
      std::string output;
   };
   const ChdirCase cases[] = {
      {{"-dedicated", "-chdir"}, "Follow -chdir option with the desired working directory.\n"},
      {{"-chdir", dir + "/missing", "-dedicated"},
       "Unable to chdir to " + dir + "/missing: No such file or directory\n"},
   };
   // A working script is in place, so a program that carried on after the error would print its
   // "argc=" lines and fail the exact comparison below.
   writeMainScript(dir, ArgumentScript);
   for (const ChdirCase& c : cases)
   {
      const RunResult result = run(Program, c.args, dir);
      EXPECT_EQ(result.status, 1);
      // Nothing else started: the message is all there is.
      EXPECT_EQ(result.output, c.output);
   }
}

// ---- start-up and shutdown ---------------------------------------------------------------

TEST_F(ProgramTest, TheDemoContentRunsItsScheduledCallsAndQuits)
{
   // Runs in the content directory instead of the fixture's, so HOME points there as well for this
   // run.
   const RunResult result = run(Program, {"-dedicated"}, GAME_CONTENT_DIR);
   EXPECT_EQ(result.status, 0) << result.output;
   const std::vector<std::string> demo = linesWith(result.output, "Demo: ");
   const std::vector<std::string> expected = {
      "Demo: 2 arguments",         "Demo: argument 0: " + Program, "Demo: argument 1: -dedicated",
      "Demo: scheduled call 1",    "Demo: scheduled call 2",       "Demo: scheduled call 3",
      "Demo: onExit",
   };
   // The order counts too: the arguments first, then the three scheduled calls, and onExit last.
   // Argument 0 equals Program because the runner passes the path as argv[0].
   EXPECT_EQ(demo, expected) << result.output;
   EXPECT_EQ(linesWith(result.output, "Sleep latency: ").size(), 1u) << result.output;
}

TEST_F(ProgramTest, StartUpSeesTheGameVariablesAndTypeMasks)
{
   writeMainScript(dir, R"(
enableWinConsole(true);
echo("timeScale=" @ $timeScale @ " timeAdvance=" @ $timeAdvance @ " frameSkip=" @ $frameSkip);
echo("player=" @ $TypeMasks::PlayerObjectType @ " interiorMap=" @ $TypeMasks::InteriorMapObjectType);
echo("platform=" @ $platform @ " " @ $platformUnixType);
echo("maps=" @ isObject(GlobalActionMap) @ isObject(MaterialPropertyMap));
echo("exe=" @ getExecutableName());
quit();
)");
   const RunResult result = run(Program, {"-dedicated"}, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_TRUE(hasLine(result.output, "timeScale=1 timeAdvance=0 frameSkip=0")) << result.output;
   // Each mask is a single bit: 16384 is 1 << 14 and 256 is 1 << 8. A change in the numbering of
   // object types shows up here.
   EXPECT_TRUE(hasLine(result.output, "player=16384 interiorMap=256")) << result.output;
   EXPECT_TRUE(hasLine(result.output, "platform=x86UNIX Linux")) << result.output;
   EXPECT_TRUE(hasLine(result.output, "exe=quorl_ep1")) << result.output;
   EXPECT_EQ(linesWith(result.output, "maps=").size(), 1u);
}

TEST_F(ProgramTest, AQuitWithAStatusEndsADedicatedServerInOrderWithThatStatus)
{
   writeMainScript(dir, R"(
enableWinConsole(true);
function onExit() { echo("onExit ran"); }
quit(3);
)");
   const RunResult result = run(Program, {"-dedicated"}, dir);
   // An ordinary exit status comes through the runner unchanged, while a crash or a time-out would
   // give a negative number.
   EXPECT_EQ(result.status, 3) << result.output;
   EXPECT_TRUE(hasLine(result.output, "onExit ran")) << "left through the main loop\n" << result.output;
   EXPECT_EQ(result.output.find("Nonzero exit code"), std::string::npos) << result.output;
}

TEST_F(ProgramTest, OutputIntoAPipeKeepsEveryLineWhenTheProgramIsKilled)
{
   // The function reschedules itself every 50 ms, so the program never quits by itself. The
   // awaited line is printed last, which means the other lines were written before the kill.
   writeMainScript(dir, R"(
enableWinConsole(true);
echo("a console line");
function waitToBeKilled() { schedule(50, 0, waitToBeKilled); }
waitToBeKilled();
echo("ready to be killed");
)");
   const RunResult result = runUntilKilled(Program, {"-dedicated"}, dir, "ready to be killed");
   // This value shows that the runner's kill ended the program; a time-out would have given -1000.
   EXPECT_EQ(result.status, -SIGKILL) << result.output;
   // Standard output's own lines (the start-up's) and the console's.
   EXPECT_EQ(linesWith(result.output, "Sleep latency: ").size(), 1u) << result.output;
   // SIGKILL gives a process no chance to flush, so a line still held in the program's own buffer
   // would be lost and missing here.
   EXPECT_TRUE(hasLine(result.output, "a console line")) << result.output;
}

TEST_F(ProgramTest, AMissingStartUpScriptEndsWithAFailureStatus)
{
   // Without an X display the program still starts, and the alert goes to standard output.
   const char* display = std::getenv("DISPLAY");
   // Copied before the environment changes, because the pointer from getenv may not stay valid
   // after unsetenv.
   const std::string savedDisplay = display ? display : "";
   unsetenv("DISPLAY");
   const RunResult result = run(Program, {"-dedicated"}, dir);
   // The child received its environment when it was forked, so restoring the variable now affects
   // only the tests that follow in this process.
   if (display)
      setenv("DISPLAY", savedDisplay.c_str(), 1);
   EXPECT_EQ(result.status, 1) << result.output;
   EXPECT_TRUE(hasLine(result.output, "Alert: Error Failed to initialize game, shutting down.")) << result.output;
}

TEST_F(ProgramTest, ADamagedStartUpScriptEndsWithAFailureStatus)
{
   // The length is given because the text contains zero bytes, at the first of which a plain C
   // string would end: 4 leading bytes and the 7 letters of "garbage" make 11. No main.cs is
   // written beside it.
   writeFile(dir + "/main.cs.dso", std::string("\x24\0\0\0garbage", 11));
   const RunResult result = run(Program, {"-dedicated"}, dir);
   EXPECT_EQ(result.status, 1) << result.output;
}

TEST_F(ProgramTest, CreateCacheWritesEachMoviesCacheBesideItAndLeavesAFreshOneAlone)
{
   // Present only to prove that it does not run: it would print an "argc=" line, which is checked
   // for below.
   writeMainScript(dir, ArgumentScript);
   std::vector<U8> movie;
   std::string error;
   ASSERT_TRUE(swfmaker::buildMovie("movie 100 100\nshape 1\n  fill 255 0 0\n  circle 50 50 20 fill 1\nend\n"
                                    "place 1 1\n",
                                    ".", movie, error))
      << error;
   ASSERT_TRUE(testSupport::writeFile(dir + "/game/quorl/data/movies/intro.swf", movie));
   // Three bytes are the start of a movie header and nothing more, so this file exists but cannot
   // be described. "missing.swf" is never created, and both must give the same message.
   ASSERT_TRUE(testSupport::writeFile(dir + "/game/quorl/data/movies/notes.swf", std::string("FWS")));
   // The program writes relative paths into its user folder (HOME is the test's folder).
   const std::string cache = dir + "/.VelmoraGames/DunmarshEp1/game/quorl/data/movies/intro.swf.csh";
   // "-dedicated" keeps SDL out of the platform start-up; the walk ignores it.
   const std::vector<std::string> args = {"-CREATECACHE", "-dedicated", "-SwfPath", "game/quorl/data/movies",
                                          "intro.swf", "missing.swf", "notes.swf"};
   // The switches are spelled in a different case here than in the second run, so both spellings
   // have to work. The two bad names come after the good one and must not turn the status into a
   // failure.
   RunResult result = run(Program, args, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_TRUE(hasLine(result.output, "Can't get info about 'game/quorl/data/movies/missing.swf'")) << result.output;
   EXPECT_TRUE(hasLine(result.output, "Can't get info about 'game/quorl/data/movies/notes.swf'")) << result.output;
   EXPECT_TRUE(linesWith(result.output, "argc=").empty()) << "the game must not start";
   const std::string bytes = testSupport::readText(cache);
   // Six bytes cover the four at the start and the two at the end. It has to be an ASSERT: with
   // fewer than two bytes, size() - 2 would wrap around and substr would throw.
   ASSERT_GE(bytes.size(), 6u) << cache;
   EXPECT_EQ(bytes.substr(0, 4), std::string("gsc\x08"));
   EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\xFF\xFF"));

   // A second run leaves the fresh cache as it is; "-cshPath" changes nothing.
   struct stat before = {};
   ASSERT_EQ(stat(cache.c_str(), &before), 0);
   // Puts the movie five seconds before its cache. Both files were made moments apart and could
   // share the same second, which would leave it unclear which one is newer.
   utimbuf older{before.st_mtime - 5, before.st_mtime - 5};
   ASSERT_EQ(utime((dir + "/game/quorl/data/movies/intro.swf").c_str(), &older), 0);
   result = run(Program, {"-createCache", "-dedicated", "-cshPath", "elsewhere", "-swfPath", "game/quorl/data/movies",
                          "intro.swf"},
                dir);
   EXPECT_EQ(result.status, 0) << result.output;
   struct stat after = {};
   ASSERT_EQ(stat(cache.c_str(), &after), 0);
   // An unchanged modification time is the sign that the cache was not written again.
   EXPECT_EQ(after.st_mtime, before.st_mtime);
   EXPECT_FALSE(fileExists(dir + "/elsewhere")) << "the cache folder is not used";
   EXPECT_FALSE(fileExists(dir + "/.VelmoraGames/DunmarshEp1/elsewhere"));

   // An absolute path is refused by the movie host's file opener.
   result = run(Program, {"-createCache", "-dedicated", "-swfPath", dir + "/game/quorl/data/movies", "intro.swf"}, dir);
   EXPECT_TRUE(hasLine(result.output, "Can't get info about '" + dir + "/game/quorl/data/movies/intro.swf'"))
      << result.output;
}

// ---- yield, journals, the terminal ------------------------------------------------------------

TEST_F(ProgramTest, YieldRunsTheCallLaterWithItsArgumentsAsData)
{
   // The first argument contains a quote, a closing bracket and a call. If yield pasted its
   // arguments into script source, injected() would run; passed as data, the text comes out
   // exactly as it went in.
   writeMainScript(dir, R"(
enableWinConsole(true);
function later(%a, %b) { echo("later [" @ %a @ "] [" @ %b @ "]"); quit(); }
function injected() { echo("INJECTED"); }
yield("later", "x\");injected();echo(\"", "a\\b");
echo("after yield");
)");
   const RunResult result = run(Program, {"-dedicated"}, dir);
   EXPECT_EQ(result.status, 0) << result.output;
   // The empty prefix returns all console lines. Both searches below use this one vector, so their
   // positions can be compared.
   const std::vector<std::string> lines = linesWith(result.output, "");
   const auto after = std::find(lines.begin(), lines.end(), "after yield");
   const auto later = std::find(lines.begin(), lines.end(), "later [x\");injected();echo(\"] [a\\b]");
   EXPECT_NE(after, lines.end()) << result.output;
   EXPECT_NE(later, lines.end()) << result.output;
   // "after yield" must come first: yield returns at once and the call runs only after the script
   // has gone on.
   EXPECT_LT(after, later);
   EXPECT_FALSE(hasLine(result.output, "INJECTED"));
}

TEST_F(ProgramTest, ARecordedJournalReplaysToTheSameOutput)
{
   // Each step runs one main-loop pass after the previous one (yield), so
   // the simulation times it prints follow the real frame times: only a
   // replay repeats them. The random numbers come from seeds the journal keeps.
   writeMainScript(dir, R"(
enableWinConsole(true);
if ($Game::argv2 $= "record")
   saveJournal("run.jrn");
else
   playJournal("run.jrn");
function step(%n)
{
   echo("step " @ %n @ " at " @ getSimTime() @ " real frames " @ $fps::real);
   if (%n < 8)
      yield("step", %n + 1);
   else
      quit();
}
function onExit() { echo("exit at " @ getSimTime()); }
yield("step", 1);
)");
   // Argument 0 is the program and 1 is "-dedicated", so "record" arrives as $Game::argv2 and
   // selects saveJournal. In the second run "play" selects playJournal.
   const RunResult recorded = run(Program, {"-dedicated", "record"}, dir);
   ASSERT_EQ(recorded.status, 0) << recorded.output;
   // Uses the same directory as the recording, which is how the replay finds "run.jrn".
   const RunResult replayed = run(Program, {"-dedicated", "play"}, dir);
   ASSERT_EQ(replayed.status, 0) << replayed.output;
   const std::vector<std::string> steps = linesWith(recorded.output, "step ");
   // Steps 1 to 7 each yield the next one and step 8 quits, which makes eight lines. Without this
   // check, two runs that printed nothing would compare as equal.
   ASSERT_EQ(steps.size(), 8u) << recorded.output;
   EXPECT_EQ(linesWith(replayed.output, "step "), steps) << replayed.output;
   EXPECT_EQ(linesWith(replayed.output, "exit at "), linesWith(recorded.output, "exit at "));
}

TEST_F(ProgramTest, ALineTypedIntoTheTerminalIsEvaluated)
{
   // The console must be enabled before the waiting script prints "ready for input", since the
   // runner types only once that text has appeared.
   writeMainScript(dir, std::string("enableWinConsole(true);\n") + WaitForTypedLine);
   const RunResult result =
      runInTerminal(Program, {"-dedicated"}, dir, "ready for input", "$typed = 6 * 7; echo(\"typed \" @ $typed);\n");
   EXPECT_EQ(result.status, 0) << result.output;
   // The result proves that the line was evaluated. The terminal may echo the typed text, but that
   // contains "6 * 7" and never the finished line "typed 42".
   EXPECT_TRUE(hasLine(result.output, "typed 42")) << result.output;
}

TEST_F(ProgramTest, ATypedLineRecordedInAJournalReplaysWithoutATerminal)
{
   writeMainScript(dir, std::string(R"(
enableWinConsole(true);
if ($Game::argv2 $= "record")
   saveJournal("typed.jrn");
else
   playJournal("typed.jrn");
)") + WaitForTypedLine);
   // The typed line also prints the simulation time, so a replay matches only if the line is
   // evaluated at the same point of the simulation as in the recording.
   const RunResult recorded = runInTerminal(Program, {"-dedicated", "record"}, dir, "ready for input",
                                            "$typed = 6 * 7; echo(\"typed \" @ $typed @ \" at \" @ getSimTime());\n");
   ASSERT_EQ(recorded.status, 0) << recorded.output;
   const std::vector<std::string> typed = linesWith(recorded.output, "typed ");
   // Makes sure there is a recorded line to compare with; two empty lists would be equal as well.
   ASSERT_EQ(typed.size(), 1u) << recorded.output;
   // This run's input is /dev/null, so the typed line can come only from the journal. Nothing else
   // sets $typed, which the waiting script needs to quit early.
   const RunResult replayed = run(Program, {"-dedicated", "play"}, dir);
   EXPECT_EQ(replayed.status, 0) << replayed.output;
   EXPECT_EQ(linesWith(replayed.output, "typed "), typed) << replayed.output;
}

TEST_F(ProgramTest, ATrapEndsTheProcessWithThatSignal)
{
   writeMainScript(dir, R"(
enableWinConsole(true);
echo("before the trap");
debug_debugbreak();
echo("after the trap");
)");
   const RunResult result = run(Program, {"-dedicated"}, dir);
   // The runner reports death by a signal as its negative number, so an ordinary exit with status
   // 5, the number of SIGTRAP on Linux, would not pass.
   EXPECT_EQ(result.status, -SIGTRAP) << result.output;
   EXPECT_TRUE(hasLine(result.output, "before the trap"));
   // The script must stop at the trap. Together with the line before it, this shows that the
   // process ended at that very call and not earlier or later.
   EXPECT_FALSE(hasLine(result.output, "after the trap"));
}
