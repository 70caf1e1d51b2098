// Keys typed with xdotool into the game window on a private Xvfb arrive as
// input records with the characters of the X keyboard layout.
#include "displayTestSupport.h"

#include <unistd.h>

#include "platform/actionMap.h"
#include "platformX86UNIX/x86UNIXInputManager.h"

using namespace videoTest;

namespace
{
class InputDisplayTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Quorl Input Test")) << SDL_GetError();
      Input::init();
      window.platform.state.appActive = true;
      Input::activate();
      ASSERT_TRUE(Input::isActive());
      // The pattern is anchored at both ends, so only a window with exactly the title given to
      // open matches; head keeps a single id for the focus command.
      windowId = xvfbTest::commandOutput("xdotool search --name '^Quorl Input Test$' | head -n 1");
      ASSERT_FALSE(windowId.empty());
      // No window manager gives the window the focus: the test does.
      ASSERT_EQ(xvfbTest::runCommand("xdotool windowfocus " + windowId), 0);
      // Gives the focus change time to take effect before a test types.
      usleep(100000);
      // Drops what was recorded during set-up, so that tests count from zero.
      window.game.records.clear();
   }
   // Runs before the fixture's members are destroyed, so the input manager goes while the window
   // still exists.
   void TearDown() override { Input::destroy(); }

   /// Services the input manager until count records arrived (at most 5 s).
   std::vector<InputEvent> collect(size_t count)
   {
      // 500 rounds of 10 ms make the 5 s limit. The result may hold fewer records than count after
      // a timeout, or more if several arrive in one round, so callers check the size before
      // indexing.
      for (int i = 0; i < 500 && window.game.inputEvents().size() < count; ++i)
      {
         Input::process();
         usleep(10000);
      }
      return window.game.inputEvents();
   }

   GameWindow window;
   std::string windowId;
};

TEST_F(InputDisplayTest, KeyCharactersFollowTheXLayout)
{
   EXPECT_EQ(Input::getAscii(KEY_A, 0), 'a');
   EXPECT_EQ(Input::getAscii(KEY_A, 1), 'A');
   EXPECT_EQ(Input::getAscii(KEY_A, 2), 'a') << "the ctrl/alt form is the plain one";
   EXPECT_EQ(Input::getAscii(KEY_SPACE, 0), ' ');
   // KEY_0 + 1 is the 1 key, which gives '!' when shifted on the layout this test expects.
   EXPECT_EQ(Input::getAscii(KEY_0 + 1, 1), '!');
   EXPECT_EQ(Input::getKeyCode('a'), KEY_A);
   EXPECT_EQ(Input::getKeyCode('!'), KEY_0 + 1) << "a character only a shifted key makes";
   EXPECT_EQ(Input::getKeyCode('~'), KEY_TILDE);
   EXPECT_EQ(Input::getKeyCode('\b'), 0) << "key codes below 9 are never returned";
   EXPECT_EQ(Input::getAscii(200, 0), 0);
}

TEST_F(InputDisplayTest, TypedKeysBecomeInputEvents)
{
   ASSERT_EQ(xvfbTest::runCommand("xdotool key a key shift+b"), 0);
   // Key a gives a make and a break, shift+b a make and a break for each of its two keys: 2 + 4 =
   // 6.
   const std::vector<InputEvent> e = collect(6);
   ASSERT_EQ(e.size(), 6u);
   // The character follows the shift state at the moment of each record: the make of b carries 'B'
   // with ModLShift, but its break comes after shift is released and carries 'b' with no
   // modifiers.
   const struct
   {
      U16 code;
      U8 action;
      U16 character;
      U8 modifiers;
   } expected[] = {
      {KEY_A, ActionMake, 'a', 0},         {KEY_A, ActionBreak, 'a', 0},          {KEY_LSHIFT, ActionMake, 0, 0},
      // xdotool lets go of shift before the letter.
      {KEY_A + 1, ActionMake, 'B', ModLShift}, {KEY_LSHIFT, ActionBreak, 0, 0}, {KEY_A + 1, ActionBreak, 'b', 0},
   };
   for (size_t i = 0; i < 6; ++i)
   {
      EXPECT_EQ(e[i].objectCode, expected[i].code) << i;
      EXPECT_EQ(e[i].action, expected[i].action) << i;
      EXPECT_EQ(e[i].character, expected[i].character) << i;
      EXPECT_EQ(e[i].modifiers, expected[i].modifiers) << i;
      EXPECT_EQ(e[i].deviceType, KeyboardDeviceType);
   }
}
TEST_F(InputDisplayTest, HeldKeyRepeatsAfterHalfASecond)
{
   // The trailing & lets xdotool run in the background; otherwise the command would return only
   // after the release, and the input manager would not be serviced while the key is held.
   ASSERT_EQ(xvfbTest::runCommand("xdotool keydown w sleep 0.8 keyup w &"), 0);
   std::vector<InputEvent> e;
   // Polls here instead of calling collect because the number of repeats isn't known beforehand.
   // 300 rounds of 5 ms wait at least 1.5 s, well beyond the 0.8 s hold, and the break ends the
   // loop early.
   for (int i = 0; i < 300; ++i)
   {
      Input::process();
      e = window.game.inputEvents();
      if (!e.empty() && e.back().action == ActionBreak)
         break;
      usleep(5000);
   }
   ASSERT_GE(e.size(), 3u);
   EXPECT_EQ(e.front().action, ActionMake);
   EXPECT_EQ(e.back().action, ActionBreak);
   size_t repeats = 0;
   // Visits the records between the first and the last; KEY_A + 22 is w, counting a as 0.
   for (size_t i = 1; i + 1 < e.size(); ++i)
      if (e[i].action == ActionRepeat && e[i].objectCode == KEY_A + 22)
         ++repeats;
   EXPECT_EQ(repeats, e.size() - 2) << "only repeats between the make and the break";
   // 0.8 s held: the first repeat after 0.5 s, then one every 30 ms.
   EXPECT_GE(repeats, 3u);
   // Ideally (800 - 500) / 30 = 10 repeats follow the first, 11 in all; the limits of 3 and 15
   // allow for timing jitter.
   EXPECT_LE(repeats, 15u);
}

// Global because boundFunction is a plain function that can't reach the fixture.
std::vector<std::string> gBoundCalls;
void boundFunction(SimObject*, S32, const char** argv) { gBoundCalls.push_back(std::string("jump ") + argv[1]); }

TEST_F(InputDisplayTest, TypedKeysReachBoundFunctionsAndCommands)
{
   Sim::init();
   Con::addCommand(nullptr, "jump", boundFunction, "", 2, 2);
   ActionMap* global = new ActionMap;
   ASSERT_TRUE(global->registerObject("GlobalActionMap"));
   Sim::getActiveActionMapSet()->pushObject(global);
   // bind names one function, which is called for both press and release with the state as its
   // argument; bindCmd below takes a separate script for each.
   const char* bind[] = {"bind", "", "keyboard", "space", "jump"};
   Con::execute(global, 5, bind);
   const char* bindCmd[] = {"bindCmd", "", "keyboard", "shift b", "$typed = \"B down\";", "$typed = $typed @ \" up\";"};
   Con::execute(global, 6, bindCmd);
   // The release script appends to $typed, so the variable starts empty and the final text shows
   // which scripts ran and in what order.
   Con::setVariable("$typed", "");

   ASSERT_EQ(xvfbTest::runCommand("xdotool key space key shift+b"), 0);
   // What the application object does with each record.
   for (const InputEvent& e : collect(6))
      if (!ActionMap::handleEventGlobal(&e))
         ActionMap::handleEvent(&e);
   // The press of space passes 1 and its release 0.
   EXPECT_EQ(gBoundCalls, (std::vector<std::string>{"jump 1", "jump 0"}));
   // b is released after shift, so its break arrives without the modifier, yet the release script
   // of "shift b" must still run.
   EXPECT_STREQ(Con::getVariable("$typed"), "B down up");
   Sim::shutdown();
}
} // namespace
