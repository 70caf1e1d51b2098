// The soak: game/tests/soak/soak.cs plays the whole episode 20 times in one
// program on the demo's content (build/game), on a private X server. The
// resident memory after the last loop stays within 5% of its size after the
// first, and the console prints no error line (the script reports both).
#include <iostream>

#include "gameScriptRun.h"

using namespace programTest;

namespace
{
using SoakTest = GameScriptRun;

constexpr int Loops = 20;

TEST_F(SoakTest, TwentyPlaysOfTheEpisodeKeepTheirMemoryAndPrintNoError)
{
   const RunResult result =
      run(QUORL_EP1_PATH, {"-testScripts", GAME_TEST_SCRIPTS_DIR "/soak"}, GAME_CONTENT_DIR, SOAK_TIMEOUT_MS);
   int loops = 0;
   for (const std::string& line : consoleLines(result.output))
      if (line.rfind("Soak", 0) == 0 || line.rfind("PASS the resident", 0) == 0 ||
          line.rfind("FAIL the resident", 0) == 0)
      {
         std::cout << line << "\n";
         loops += line.rfind("Soak loop ", 0) == 0;
      }
   EXPECT_EQ(result.status, 0) << result.output;
   EXPECT_EQ(result.output.find("FAIL "), std::string::npos) << result.output;
   EXPECT_EQ(loops, Loops) << result.output;
   EXPECT_TRUE(has(result, "PASS no console error line in 20 loops")) << result.output;
}
} // namespace
