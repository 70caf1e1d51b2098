// The soak: game/tests/soak/soak.cs plays the whole episode 20 times in one
// program on a copy of the demo's content (build/game), on a private X
// server. The resident memory after the last loop stays within 5% of its
// size after the first, and the console prints no error line (the script
// reports both).
//
// The copy's prefs.cs picks the fixed-function toon shader: on Mesa's
// software rasteriser the per-fragment one doubles the cost of a play
// (about 130 processor-seconds a play in one thread instead of about 60)
// and allocates nothing per frame the other does not; everything else the
// episode does is the same.
#include <filesystem>
#include <iostream>

#include "gameScriptRun.h"

using namespace programTest;

namespace
{
namespace fs = std::filesystem;
using SoakTest = GameScriptRun;

constexpr int Loops = 20;

/// A copy of the content folder whose settings pick the fixed-function toon shader.
std::string soakContent()
{
   const fs::path content = fs::path(makeTempDir()) / "game";
   fs::copy(GAME_CONTENT_DIR, content, fs::copy_options::recursive);
   writeFile((content / "prefs.cs").string(), "$pref::Video::shading = 0;\n");
   return content.string();
}

TEST_F(SoakTest, TwentyPlaysOfTheEpisodeKeepTheirMemoryAndPrintNoError)
{
   const std::string content = soakContent();
   const RunResult result =
      run(QUORL_EP1_PATH, {"-testScripts", GAME_TEST_SCRIPTS_DIR "/soak"}, content, SOAK_TIMEOUT_MS);
   int loops = 0;
   for (const std::string& line : consoleLines(result.output))
      if (line.rfind("Soak", 0) == 0 || line.rfind("PASS the resident", 0) == 0 ||
          line.rfind("FAIL the resident", 0) == 0)
      {
         std::cout << line << "\n";
         loops += line.rfind("Soak loop ", 0) == 0;
      }
   EXPECT_EQ(result.status, 0);
   EXPECT_EQ(result.output.find("FAIL "), std::string::npos);
   EXPECT_EQ(loops, Loops);
   EXPECT_TRUE(has(result, "PASS no console error line in 20 loops"));
   EXPECT_NE(result.output.find(", shading 0"), std::string::npos);
   // The run's output once, then its FAIL lines again where a log's end shows them.
   if (HasFailure())
   {
      std::cout << result.output << "\n";
      for (const std::string& line : consoleLines(result.output))
         if (line.rfind("FAIL ", 0) == 0)
            std::cout << line << "\n";
   }
   fs::remove_all(fs::path(content).parent_path());
}
} // namespace
