// The Windows layer's Win32-free rules: the command line, the resolution
// preference, the time manager's arithmetic, the write confinement, the key
// tables and message rules, the display modes and gamma ramps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platformWindows/winClock.h"
#include "platformWindows/winCommandLine.h"
#include "platformWindows/winDisplayModes.h"
#include "platformWindows/winKeyTables.h"
#include "platformWindows/winPathRules.h"

namespace
{
// The words are copied into strings before freeArguments releases the character arrays; keeping
// the pointers would leave them dangling.
std::vector<std::string> split(const char* text)
{
   DynamicArray<char*> arguments;
   WinCommandLine::split(text, arguments);
   std::vector<std::string> words(arguments.begin(), arguments.end());
   WinCommandLine::freeArguments(arguments);
   return words;
}

/// lParam of a key message: scan code, extended bit, previous state.
U32 keyParam(U32 scanCode, bool extended = false, bool wasDown = false)
{
   // For example, scan code 0x1D with the extended bit gives 0x011D0000. Bit 31 stays clear, since
   // press or release is passed to translateKeyMessage as an argument of its own.
   return (scanCode << 16) | (extended ? 1u << 24 : 0u) | (wasDown ? 1u << 30 : 0u);
}
} // namespace

TEST(WindowsCommandLine, SplitsAtWhiteSpaceWithoutQuoteHandling)
{
   // A run of blanks counts as one separator and gives no empty word.
   EXPECT_EQ(split("-a  -b"), (std::vector<std::string>{"-a", "-b"}));
   EXPECT_EQ(split("  \t "), std::vector<std::string>{});
   // Quotes are ordinary characters here: the blank inside them still splits, and they stay part
   // of the words.
   EXPECT_EQ(split("\"C:/My Games/x\" y"), (std::vector<std::string>{"\"C:/My", "Games/x\"", "y"}));
}

TEST(WindowsCommandLine, SwitchesTurnTheUserFolderAndCrashDumpsOff)
{
   struct Case
   {
      // Switches are compared without regard to case. A .tmp.cs script turns the user folder off
      // as well as compiled scripts, and in both kinds of run without a user folder no crash dumps
      // are wanted.
      std::vector<const char*> argv;
      bool noUserFolder, sourceOnly, dumps;
   } cases[] = {
      {{"game.exe"}, false, false, true},
      {{"game.exe", "-NOUSERDIR"}, true, false, false},
      {{"game.exe", "-NoUserDir"}, true, false, false},
      {{"game.exe", "test.tmp.cs"}, true, true, false},
      // Argument 0 is the program, never a switch.
      {{"x.tmp.exe", "-other"}, false, false, true},
   };
   for (const Case& c : cases)
   {
      const WinCommandLine::Switches s = WinCommandLine::readSwitches(S32(c.argv.size()), c.argv.data());
      EXPECT_EQ(s.noUserFolder, c.noUserFolder) << c.argv.back();
      EXPECT_EQ(s.sourceScriptsOnly, c.sourceOnly) << c.argv.back();
      EXPECT_EQ(s.wantsCrashDumps(), c.dumps) << c.argv.back();
   }
}

TEST(WindowsCommandLine, ResolutionTextGivesWidthHeightAndDepth)
{
   struct Case
   {
      // Each missing number falls back by itself to 800, 600 or 16, so "640" gives 640 x 600 at 16
      // bits. Both an x and a blank separate the numbers, and "x x x" holds none at all.
      const char* text;
      U32 w, h, bpp;
   } cases[] = {
      {"1024x768", 1024, 768, 16}, {"1024 768 32", 1024, 768, 32}, {"", 800, 600, 16},
      {nullptr, 800, 600, 16},     {"640", 640, 600, 16},          {"x x x", 800, 600, 16},
   };
   for (const Case& c : cases)
   {
      const Resolution mode = WinCommandLine::parseResolution(c.text);
      // A null text cannot be printed in the failure message, so "none" stands in for it.
      EXPECT_EQ(mode.w, c.w) << (c.text ? c.text : "none");
      EXPECT_EQ(mode.h, c.h) << (c.text ? c.text : "none");
      EXPECT_EQ(mode.bpp, c.bpp) << (c.text ? c.text : "none");
   }
}

TEST(WindowsCommandLine, OnlyPlainWebAddressesGoToTheBrowser)
{
   EXPECT_TRUE(WinCommandLine::isWebAddress("http://example.org/a?b=c"));
   // The scheme is compared without regard to case.
   EXPECT_TRUE(WinCommandLine::isWebAddress("HTTPS://example.org"));
   // Refused are other schemes, an address with nothing after the scheme, blanks, tabs and quotes
   // inside it, and text that does not begin with the scheme, such as a program name or a leading
   // dash.
   for (const char* bad : {"file:///C:/x", "http://", "http://a b", "http://a\"b", "cmd.exe /c x", "-http://a",
                           "http://a\tb", ""})
      EXPECT_FALSE(WinCommandLine::isWebAddress(bad)) << bad;
   EXPECT_FALSE(WinCommandLine::isWebAddress(nullptr));
}

TEST(WindowsClock, PassesOfFractionsOfAMillisecondAddUpWithoutDrift)
{
   CounterClock clock;
   // At this rate 10000 ticks are one millisecond, so the 4000 ticks of a pass are 0.4 ms.
   clock.frequency = 10000000; // 10 MHz
   S64 counter = 0;
   U32 total = 0, events = 0;
   for (int i = 0; i < 1000; i++)
   {
      counter += 4000; // 0.4 ms
      // Only whole milliseconds are handed out and the rest is carried over. The first three
      // passes reach 0.4, 0.8 and 1.2 ms and give 0, 0 and 1, with 0.2 ms left for the next.
      const U32 ms = clock.takeCounterInterval(counter);
      total += ms;
      events += ms > 0;
   }
   // Dropping the rest at each hand-out would give 1 ms for every three passes, about 333 in all
   // instead of 400.
   EXPECT_NEAR(double(total), 400.0, 1.0);
   // The time must also arrive in many small portions and not in a few large ones.
   EXPECT_GT(events, 300u);
   // Within one millisecond nothing is taken, and the start stays.
   CounterClock fresh;
   fresh.frequency = 1000000;
   // At 1 MHz 500 ticks are half a millisecond, which gives 0; at 1500 ticks one whole millisecond
   // has passed.
   EXPECT_EQ(fresh.takeCounterInterval(500), 0u);
   EXPECT_EQ(fresh.takeCounterInterval(1500), 1u);
}

TEST(WindowsPaths, WritesOutsideTheRootsAreRefused)
{
   // Relative paths count as inside the roots; absolute ones must lie below one of these two. The
   // comparison ignores case but respects whole directory names, so "D:/Games/HalcyneOther" is not
   // inside "D:/Games/Halcyne".
   const char* user = "C:/Users/p/AppData/Local/VelmoraGames/DunmarshEp1";
   const char* work = "D:/Games/Halcyne";
   using WinPaths::WriteCheck;
   struct Case
   {
      // Any ".." is refused, even in "saves\..\x", which would end up inside again. Device names
      // are refused in every part of the path and with any extension, as in "logs/con.txt" and
      // "nul.d/x", but only as whole names: "null" and "com10" are ordinary files.
      std::string path;
      // An empty path and one of 300 characters get results of their own, apart from Outside.
      WriteCheck result;
   } cases[] = {
      {"prefs.cs", WriteCheck::Allowed},
      {"saves/slot1.sav", WriteCheck::Allowed},
      {"d:/games/halcyne/saves/x.sav", WriteCheck::Allowed},
      {std::string(user) + "/console.log", WriteCheck::Allowed},
      {"C:/x", WriteCheck::Outside},
      {"D:/Games/HalcyneOther/x", WriteCheck::Outside},
      {"../x", WriteCheck::Outside},
      {"saves/../../x", WriteCheck::Outside},
      {"saves\\..\\x", WriteCheck::Outside},
      {"NUL", WriteCheck::Outside},
      {"logs/con.txt", WriteCheck::Outside},
      {"COM1", WriteCheck::Outside},
      {"\\\\server\\share\\x", WriteCheck::Outside},
      {"//?/C:/x", WriteCheck::Outside},
      {"prefs.cs:stream", WriteCheck::Outside},
      {"/x", WriteCheck::Outside},
      {"", WriteCheck::Empty},
      {std::string(300, 'a'), WriteCheck::TooLong},
      {"console.log", WriteCheck::Allowed},
      {"nul.d/x", WriteCheck::Outside},
      {"null/x", WriteCheck::Allowed},
      {"com10", WriteCheck::Allowed},
   };
   for (const Case& c : cases)
      EXPECT_EQ(WinPaths::checkWritable(c.path.c_str(), user, work), c.result) << c.path;
}

TEST(WindowsPaths, FullPathsAreJoinedOrRefusedNeverCut)
{
   char out[WinPaths::MaxPath];
   // The result uses forward slashes only, also where the input had backslashes.
   EXPECT_TRUE(WinPaths::makeFullPath(out, sizeof(out), "C:/root", "a\\b.txt"));
   EXPECT_STREQ(out, "C:/root/a/b.txt");
   // A path with a drive is complete already, so the root is left out.
   EXPECT_TRUE(WinPaths::makeFullPath(out, sizeof(out), "C:/root", "E:\\x"));
   EXPECT_STREQ(out, "E:/x");
   const std::string longName(WinPaths::MaxPath, 'n');
   // The name alone fills the buffer and leaves no place for the terminating null. The call fails
   // and empties the buffer, so a caller that ignores the result does not go on with a shortened
   // path to some other file.
   EXPECT_FALSE(WinPaths::makeFullPath(out, sizeof(out), "C:/root", longName.c_str()));
   EXPECT_STREQ(out, "");
   EXPECT_STREQ(WinPaths::stripWorkingDirectory("c:/work/a/b", "C:/Work"), "a/b");
   // "C:/Workshop" merely begins with the same letters as the root, so the path comes back
   // unchanged.
   EXPECT_STREQ(WinPaths::stripWorkingDirectory("C:/Workshop/a", "C:/Work"), "C:/Workshop/a");
}

TEST(WindowsKeys, KeyMessagesBecomeEngineKeysWithTheirModifiers)
{
   // The state carries the held modifiers from one message to the next, so the order of the calls
   // below matters.
   WinKeys::KeyboardState state;
   // Right control: extended control key.
   WinKeys::KeyEvent e = WinKeys::translateKeyMessage(state, true, 0x11, keyParam(0x1D, true));
   EXPECT_EQ(e.keyCode, 0x72);
   // An event reports the modifiers held before its own key: the control press itself has none,
   // while the A that follows has ModRCtrl.
   EXPECT_EQ(e.modifiers, 0);
   EXPECT_EQ(state.modifiers, ModRCtrl);
   e = WinKeys::translateKeyMessage(state, true, 'A', keyParam(0x1E));
   EXPECT_EQ(e.keyCode, KEY_A);
   EXPECT_EQ(e.modifiers, ModRCtrl);
   EXPECT_EQ(e.action, ActionMake);
   EXPECT_EQ(e.value, 1.0f);
   // A press whose previous-state bit is set comes from a key held down, so it is a repeat.
   e = WinKeys::translateKeyMessage(state, true, 'A', keyParam(0x1E, false, true));
   EXPECT_EQ(e.action, ActionRepeat);
   // On a release the previous-state bit is set too, yet the action is a break and the value 0.
   e = WinKeys::translateKeyMessage(state, false, 'A', keyParam(0x1E, false, true));
   EXPECT_EQ(e.action, ActionBreak);
   EXPECT_EQ(e.value, 0.0f);
   WinKeys::translateKeyMessage(state, false, 0x11, keyParam(0x1D, true));
   EXPECT_EQ(state.modifiers, 0);

   struct Case
   {
      // The virtual key alone is not enough: the extended bit tells the two enter keys apart, and
      // the scan code the two shift keys.
      U32 vk, scan;
      bool extended;
      U16 key;
   } cases[] = {
      {0x0D, 0x1C, false, KEY_RETURN}, {0x0D, 0x1C, true, KEY_NUMPADENTER}, {0x10, 0x36, false, KEY_RSHIFT},
      {0x10, 0x2A, false, KEY_LSHIFT}, {0x12, 0x38, true, KEY_RALT},        {0xBA, 0x27, false, KEY_SEMICOLON},
      {0x7A, 0x57, false, KEY_F1 + 10}, {0x90, 0x45, false, KEY_NUMLOCK},
   };
   for (const Case& c : cases)
   {
      // A new state for each row, so that a pressed shift or alt does not carry over into the
      // next.
      WinKeys::KeyboardState fresh;
      EXPECT_EQ(WinKeys::translateKeyMessage(fresh, true, c.vk, keyParam(c.scan, c.extended)).keyCode, c.key)
         << c.vk;
   }
}

TEST(WindowsKeys, TablesAreInverseAndCharactersAreLookedUpInOrder)
{
   EXPECT_EQ(WinKeys::keyFromScanCode(0x01), KEY_ESCAPE);
   EXPECT_EQ(WinKeys::scanCodeFromKey(KEY_A), 0x1Eu);
   // Extended keys are found at their scan code plus 0x80: the numeric pad's enter shares 0x1C
   // with return, which gives 0x9C.
   EXPECT_EQ(WinKeys::keyFromScanCode(0x9C), KEY_NUMPADENTER);
   // A scan code without a key answers 0.
   EXPECT_EQ(WinKeys::keyFromScanCode(0x54), 0);
   EXPECT_EQ(WinKeys::keyFromVirtualKey(0x87), KEY_F1 + 23);

   // Filled by hand, so the result does not depend on the keyboard layout of the machine.
   WinKeys::CharacterTable table;
   table.entries[KEY_A].plain = 'a';
   table.entries[KEY_A].shifted = 'A';
   table.entries[KEY_0 + 1].plain = '1';
   table.entries[KEY_0 + 1].shifted = '!';
   EXPECT_EQ(table.keyCodeOf('A'), KEY_A);
   EXPECT_EQ(table.keyCodeOf('a'), KEY_A);
   EXPECT_EQ(table.keyCodeOf('!'), KEY_0 + 1);
   EXPECT_EQ(table.keyCodeOf(0), 0);
   EXPECT_EQ(table.characterOf(KEY_A, 1), 'A');
   // Here 1 selects the shifted character, as the line above shows; 3 selects nothing and answers
   // 0.
   EXPECT_EQ(table.characterOf(KEY_A, 3), 0);
   EXPECT_EQ(table.characterOf(200, 0), 0);

   const U16 units[3] = {'x', 'y', 0};
   // With two characters the last one counts. A count of -1, which Windows uses for a dead key,
   // takes the first, while 0 and 3 give no character.
   EXPECT_EQ(WinKeys::characterFromTranslation(2, units), 'y');
   EXPECT_EQ(WinKeys::characterFromTranslation(1, units), 'x');
   EXPECT_EQ(WinKeys::characterFromTranslation(-1, units), 'x');
   EXPECT_EQ(WinKeys::characterFromTranslation(0, units), 0);
   EXPECT_EQ(WinKeys::characterFromTranslation(3, units), 0);
}

TEST(WindowsKeys, QueuedMessagesKeepTheirArrivalOrder)
{
   WinKeys::MessageQueue queue;
   queue.push({0x100, 'A', 1});
   queue.push({0x100, 'B', 2});
   WinKeys::QueuedMessage m;
   ASSERT_TRUE(queue.pop(m));
   EXPECT_EQ(m.wParam, U32('A'));
   // Pushed between two pops, so the order must also hold when the queue is partly emptied.
   queue.push({0x101, 'C', 3});
   ASSERT_TRUE(queue.pop(m));
   EXPECT_EQ(m.wParam, U32('B'));
   ASSERT_TRUE(queue.pop(m));
   EXPECT_EQ(m.wParam, U32('C'));
   EXPECT_FALSE(queue.pop(m));
}

TEST(WindowsDisplayModes, ListedModesFollowTheRatioAndDepthRules)
{
   // 1280 x 1024 (1.25) and 1920 x 1080 (1.78) pass, while 1280 x 600 (2.13) is too wide. 1024 x
   // 768 fails for its 16 bits and 320 x 240 for its size, since its ratio of 1.33 lies between
   // the two that pass.
   EXPECT_TRUE(WinDisplayModes::qualifies(1280, 1024, 32));
   EXPECT_TRUE(WinDisplayModes::qualifies(1920, 1080, 32));
   EXPECT_FALSE(WinDisplayModes::qualifies(1280, 600, 32));
   EXPECT_FALSE(WinDisplayModes::qualifies(1024, 768, 16));
   EXPECT_FALSE(WinDisplayModes::qualifies(320, 240, 32));
   std::vector<Resolution> list;
   // 1280 x 1024 is added twice and must be listed once, so four calls leave three entries.
   for (const auto& m : {std::pair<U32, U32>{1280, 1024}, {800, 600}, {1280, 1024}, {1024, 768}})
      WinDisplayModes::addMode(list, m.first, m.second);
   WinDisplayModes::sortModes(list);
   ASSERT_EQ(list.size(), 3u);
   EXPECT_EQ(list[0], (Resolution{800, 600, 32}));
   EXPECT_EQ(list[2], (Resolution{1280, 1024, 32}));

   // 1024 x 768 windowed on 1280 x 800: 1024 x 700, then the nearest fitting entry.
   EXPECT_EQ(WinDisplayModes::target(1024, 768, false, 1280, 800), (Resolution{1024, 700, 32}));
   // 1024 x 768 is higher than the 700 lines allowed, so the choice falls to 800 x 600.
   EXPECT_EQ(WinDisplayModes::chooseMode(list, 1024, 768, false, 1280, 800), (Resolution{800, 600, 32}));
   // In full screen the desktop's size sets no limit, and the requested mode is taken as it is.
   EXPECT_EQ(WinDisplayModes::chooseMode(list, 1024, 768, true, 1280, 800), (Resolution{1024, 768, 32}));
   // A window never gets a mode larger than the desktop allows.
   const std::vector<Resolution> desktopOnly = {{1280, 1024, 32}};
   // The only entry is as large as the desktop and does not fit as a window, so the answer is the
   // requested size, although it is not in the list.
   EXPECT_EQ(WinDisplayModes::chooseMode(desktopOnly, 800, 600, false, 1280, 1024), (Resolution{800, 600, 32}));
}

TEST(WindowsDisplayModes, GammaRampsRoundTripAndRefuseWhatHasNoGamma)
{
   U16 ramp[WinDisplayModes::RampSize];
   ASSERT_TRUE(WinDisplayModes::buildRamp(1.0f, ramp));
   EXPECT_EQ(ramp[0], 0);
   // With gamma 1 the ramp is a straight line in steps of 65535 / 256: entry 128 is 32767.5,
   // rounded up, and entry 255 is 65279.
   EXPECT_EQ(ramp[128], 32768);
   EXPECT_EQ(ramp[255], 65279);
   F32 gamma = 0.0f;
   // The gamma is worked out from the entries alone, so building a ramp and reading it back must
   // give the starting value within a small rounding error.
   ASSERT_TRUE(WinDisplayModes::gammaFromRamp(ramp, gamma));
   EXPECT_NEAR(gamma, 1.0f, 0.001f);
   ASSERT_TRUE(WinDisplayModes::buildRamp(2.2f, ramp));
   ASSERT_TRUE(WinDisplayModes::gammaFromRamp(ramp, gamma));
   EXPECT_NEAR(gamma, 2.2f, 0.01f);

   // A ramp of zeros fits no gamma, so the call answers false instead of a number.
   U16 flat[WinDisplayModes::RampSize] = {};
   EXPECT_FALSE(WinDisplayModes::gammaFromRamp(flat, gamma));
   // Zero and negative values are refused before they can become a ramp.
   for (F32 bad : {0.0f, -1.0f})
      EXPECT_FALSE(WinDisplayModes::buildRamp(bad, ramp)) << bad;
}
