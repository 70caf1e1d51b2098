// The test driver's input and frame functions: what testPostMouse and
// testPostKey post into the game's event queue, how testRunFrames drains it
// and runs frames, and what each refuses. Scripts run through runTestScripts,
// the only place that registers the functions.
#include <gtest/gtest.h>

#include "../console/consoleTestSupport.h"
#include "game/demoGame.h"
#include "game/gameServices.h"
#include "game/testDriver.h"
#include "platform/platformInput.h"

namespace
{
/// The demo's frame with every handled record written down.
class RecordingDemoGame : public DemoGame
{
public:
   std::vector<std::string> handled;

   // None of these overrides calls DemoGame's version, so an event is only written down and the
   // demo does not react to it.
   void processMouseMoveEvent(const MouseMoveEvent* event) override
   {
      handled.push_back("move " + std::to_string(event->xPos) + " " + std::to_string(event->yPos) + " mods " +
                        std::to_string(event->modifiers));
   }
   void processInputEvent(const InputEvent* event) override
   {
      // Whatever is not the mouse device is recorded as a key.
      const std::string device = event->deviceType == MouseDeviceType ? "button " : "key ";
      // The cast drops the fraction digits that to_string would print for a float, so a press
      // reads "value 1".
      handled.push_back(device + std::to_string(event->objectCode) + " action " + std::to_string(event->action) +
                        " mods " + std::to_string(event->modifiers) + " value " +
                        std::to_string(S32(event->value)));
   }
   void processTimeEvent(const TimeEvent* event) override
   {
      // Frames go into the same list as input, which makes their order against each other
      // testable.
      handled.push_back("frame " + std::to_string(event->elapsedTime));
   }
};

class TestDriverTest : public consoleTest::ConsoleTest
{
protected:
   // TearDown runs before the members are destroyed, so the services are reset while game still
   // exists.
   void TearDown() override { resetGameServices(); }

   /// Runs script as the one test script of a folder.
   TestScriptTally runScript(const std::string& script)
   {
      // The file name is fixed, so a second call in one test overwrites the first script instead
      // of adding another.
      const std::string path = folder.file("a.cs");
      EXPECT_TRUE(testSupport::writeFile(path, script));
      return runTestScripts(folder.path().c_str());
   }

   RecordingDemoGame game;
   testSupport::TempFolder folder{"test_driver"};
};

TEST_F(TestDriverTest, PostedInputWaitsForTheNextFrameAndArrivesBeforeIt)
{
   // A click becomes a move, a press and a release, and a button action likewise sends a move to
   // its position first. A key without an action is pressed and released; "down", "up" and
   // "repeat" send one record each. That gives 13 input records before the two frames.
   runScript(R"(
testPostMouse("move", 10, 20);
testPostMouse("click", 30, 40, "shift");
testPostMouse("rightDown", 5, 6, "ctrl-alt");
testPostMouse("rightUp", 5, 6);
testPostKey("return");
testPostKey("shift space", "down");
testPostKey("shift space", "up");
testPostKey("a", "repeat");
testRunFrames(2, 16);
)");
   const std::string shiftBits = std::to_string(ModShift);
   const std::vector<std::string> expected = {
      "move 10 20 mods 0",
      "move 30 40 mods " + shiftBits,
      "button 256 action 1 mods " + shiftBits + " value 1",
      "button 256 action 2 mods " + shiftBits + " value 0",
      "move 5 6 mods " + std::to_string(ModCtrl | ModAlt),
      "button 257 action 1 mods " + std::to_string(ModCtrl | ModAlt) + " value 1",
      "move 5 6 mods 0",
      "button 257 action 2 mods 0 value 0",
      "key 3 action 1 mods 0 value 1",
      "key 3 action 2 mods 0 value 0",
      "key 10 action 1 mods " + shiftBits + " value 1",
      "key 10 action 2 mods " + shiftBits + " value 0",
      "key 33 action 4 mods 0 value 1",
      "frame 16",
      "frame 16",
   };
   // Comparing whole lists checks the order as well as the content.
   EXPECT_EQ(game.handled, expected) << prints.joined();
}

TEST_F(TestDriverTest, NoFramesOnlyHandlesThePostedEvents)
{
   // With a count of 0 the queue is still drained, but no frame record follows, and the call
   // returns 0.
   runScript(R"(
testPostMouse("down", 1, 2);
echo("frames " @ testRunFrames(0, 16));
)");
   const std::vector<std::string> expected = {"move 1 2 mods 0", "button 256 action 1 mods 0 value 1"};
   EXPECT_EQ(game.handled, expected);
   EXPECT_TRUE(prints.mentions("frames 0"));
}

TEST_F(TestDriverTest, RefusedCallsPostNothingAndSayWhy)
{
   struct Row
   {
      const char* call;
      const char* message;
   };
   const Row rows[] = {
      {R"(testPostMouse("wiggle", 1, 2))", "testPostMouse: no mouse action \"wiggle\""},
      {R"(testPostKey("nosuchkey"))", "testPostKey: cannot post \"nosuchkey\""},
      {R"(testPostKey("a", "tap"))", "testPostKey: cannot post \"a\" tap"},
      {R"(testPostKey("shift button0"))", "testPostKey: cannot post \"shift button0\""},
      {R"(testRunFrames(-1, 16))", "testRunFrames: -1 frames of 16 ms"},
      {R"(testRunFrames(1, 2000))", "testRunFrames: 1 frames of 2000 ms"},
      {R"(testSaveFrame("../out"))", "testSaveFrame: \"../out\" is not a plain file name"},
      {R"(testSaveFrame(""))", "testSaveFrame: \"\" is not a plain file name"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.call);
      // Both records are emptied for each row, so a message or event of an earlier row cannot
      // satisfy or spoil this one.
      prints.clear();
      game.handled.clear();
      // The added call drains the queue without running a frame, so an event posted by mistake
      // would show up in handled.
      runScript(std::string(row.call) + ";\ntestRunFrames(0, 0);\n");
      EXPECT_TRUE(prints.mentions(row.message)) << prints.joined();
      // The streamed part is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(game.handled.empty()) << game.handled.front();
   }
}

TEST_F(TestDriverTest, AScriptRunsAnotherAgainAndAgainAndItsReportsCount)
{
   // A soak's way: one script plays another several times in one run.
   const std::string step = folder.file("step.txt");
   // $steps is a global and survives between runs, so the third run prints "PASS step 3". The
   // helper scripts end in .txt, and the tally counts them only through testRunScript.
   ASSERT_TRUE(testSupport::writeFile(step, "$steps++;\necho(\"PASS step \" @ $steps);\n"));
   // The closing parenthesis is left out so that the script cannot be compiled; its PASS is never
   // printed.
   const std::string broken = folder.file("broken.txt");
   ASSERT_TRUE(testSupport::writeFile(broken, "echo(\"PASS never\"\n"));
   // $ran collects one digit per call: 111 for the three steps, then 0 for the file that does not
   // exist and 0 for the broken one. Each PASS line counts as passed, and each script that did not
   // run as failed.
   const TestScriptTally tally =
      runScript("for (%i = 0; %i < 3; %i++)\n   $ran = $ran @ testRunScript(\"" + step + "\");\n" +
                "$ran = $ran @ testRunScript(\"" + folder.file("none.txt") + "\") @ testRunScript(\"" + broken +
                "\");\n");
   EXPECT_TRUE(prints.mentions("PASS step 3")) << prints.joined();
   EXPECT_STREQ(Con::getVariable("$ran"), "11100");
   EXPECT_TRUE(prints.mentions("FAIL " + broken + " did not run")) << prints.joined();
   EXPECT_EQ(tally.passed, 3u);
   EXPECT_EQ(tally.failed, 2u);
}

TEST_F(TestDriverTest, WithoutAWindowNoFrameIsSaved)
{
   // "frame" is a plain name and gets past the name check, so the refusal comes from the lack of a
   // window. The brackets make the empty result visible.
   runScript(R"(echo("crc [" @ testSaveFrame("frame") @ "]");)");
   EXPECT_TRUE(prints.mentions("crc []")) << prints.joined();
   EXPECT_TRUE(prints.mentions("testSaveFrame: there is no window to read")) << prints.joined();
}
} // namespace
