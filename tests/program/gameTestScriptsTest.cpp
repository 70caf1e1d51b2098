// The demo's end-to-end scripts (game/tests) in the built program on its
// content (build/game), on a private X server: every script passes and the
// frames they save stay under build/game/testFrames. The shipped game
// (build/ship: the start-up script and the archives, nothing loose) plays
// the episode's scripts too.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "gameScriptRun.h"

using namespace programTest;
namespace fs = std::filesystem;

namespace
{
using GameTestScriptsTest = GameScriptRun;

/// The compiled scripts a run's console says it executed, as the file-access log names them.
std::set<std::string> executedCompiledScripts(const RunResult& result)
{
   const std::string executing = "exec: ***DSO*** Executing ";
   std::set<std::string> names;
   for (const std::string& line : consoleLines(result.output))
      if (line.rfind(executing, 0) == 0)
         names.insert(line.substr(executing.size()) + ".dso");
   return names;
}

/// The file names of the file-access log in the user folder below home (the runner's HOME
/// is the program's folder), its header line left out.
std::set<std::string> fileAccessLogNames(const std::string& home)
{
   std::set<std::string> names;
   for (const fs::directory_entry& file : fs::recursive_directory_iterator(home))
   {
      if (file.path().filename().string().rfind("access", 0) != 0)
         continue;
      std::ifstream log(file.path());
      std::string line;
      while (std::getline(log, line))
      {
         if (!line.empty() && line.back() == '\r')
            line.pop_back();
         if (!line.empty() && line.rfind("//-File Access Log", 0) != 0)
            names.insert(line);
      }
   }
   return names;
}

TEST_F(GameTestScriptsTest, EveryDemoScriptPasses)
{
   const RunResult result = run(QUORL_EP1_PATH, {"-testScripts", GAME_TEST_SCRIPTS_DIR}, GAME_CONTENT_DIR, 1320000);
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_EQ(result.output.find("FAIL "), std::string::npos) << result.output;
   EXPECT_TRUE(has(result, "PASS a posted drag moves the window by the pointer's way")) << result.output;
   EXPECT_TRUE(has(result, "PASS a Shift drag snaps the music volume to a tenth")) << result.output;
   EXPECT_TRUE(has(result, "PASS the notice is gone after two seconds")) << result.output;
   EXPECT_TRUE(has(result, "PASS the finished movie calls onFinished once")) << result.output;
   for (const char* frame : {"test-driver-before", "test-driver-after", "main-menu", "options", "flash-intro"})
   {
      const std::string saved = std::string("testSaveFrame: testFrames/") + frame + ".png CRC ";
      EXPECT_NE(result.output.find(saved), std::string::npos) << saved << "\n" << result.output;
      EXPECT_TRUE(fileExists(std::string(GAME_CONTENT_DIR "/testFrames/") + frame + ".png")) << frame;
   }
}

TEST_F(GameTestScriptsTest, TheShippedGamePlaysTheEpisodeFromItsArchivesAlone)
{
   // The episode's steps; the developer tools that show sources or list the
   // disk (debugger, shape viewer) need the loose files a player lacks.
   const char* const episode[] = {"00-test-driver.cs", "05-splash.cs", "10-main-menu.cs", "40-character.cs",
                                  "41-save-load.cs",   "90-episode.cs", "chest.cs",    "battle.cs",
                                  "follow.cs",         "walk.cs"};
   const std::string game = makeTempDir();
   const std::string scripts = makeTempDir();
   for (const fs::directory_entry& file : fs::directory_iterator(GAME_SHIP_DIR))
      fs::copy_file(file.path(), game + "/" + file.path().filename().string());
   for (const char* script : episode)
      fs::copy_file(std::string(GAME_TEST_SCRIPTS_DIR "/") + script, scripts + "/" + script);
   const std::vector<std::string> shipped = {"main.cs.dso", "quorl_data.vra", "quorl_scripts.vra"};
   std::vector<std::string> present;
   for (const fs::directory_entry& file : fs::directory_iterator(game))
      present.push_back(file.path().filename().string());
   std::sort(present.begin(), present.end());
   ASSERT_EQ(present, shipped) << "the shipped folder holds the start-up script and the archives only";
   // The file-access log switched on by the player's settings, as a content author would.
   std::ofstream(game + "/prefs.cs") << "$quorl::logFileAccess = true;\n";

   const RunResult result = run(QUORL_EP1_PATH, {"-testScripts", scripts}, game, 1320000);
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_EQ(result.output.find("FAIL "), std::string::npos) << result.output;
   EXPECT_TRUE(has(result, "exec: ***DSO*** Executing startScreen.cs")) << result.output;
   for (const char* step : {"PASS a click skips the splash", "PASS every key reads as saved", "PASS Ulmar too",
                            "PASS the companions walk too",
                            "PASS the episode, from the splash to the save and its load"})
      EXPECT_TRUE(has(result, step)) << step << "\n" << result.output;
   EXPECT_FALSE(fileExists(game + "/startScreen.cs.dso")) << "no script was compiled or written beside it";
   // Every compiled script the episode read is in the log (the start-up script, read before the
   // settings, is not among those the console reports).
   const std::set<std::string> executed = executedCompiledScripts(result);
   EXPECT_GT(executed.size(), 20u) << result.output;
   EXPECT_EQ(fileAccessLogNames(game), executed);
   fs::remove_all(game);
   fs::remove_all(scripts);
}
} // namespace
