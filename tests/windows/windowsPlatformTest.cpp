// The Win32 side of the Windows layer, run under wine: files in the two
// roots, messages sent to a real window of the game's class, the extension
// test and the string services.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/scriptLoader.h"
#include "core/dynamicArray.h"
#include "core/stringTable.h"
#include "platform/gameInterface.h"
#include "platform/platformFile.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"
#include "platformWindows/winState.h"
#include "sim/simBase.h"
#include "windowsTestSupport.h"

namespace
{
using winTest::gErrors;
using winTest::gLines;
using winTest::hasLine;

// Registers the window class and starts the input once for the suite; TestWindow and the key tests
// build on both. Each test starts with empty records and console lines, so counts such as "one
// error" refer to that test alone.
class WindowsPlatform : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      Platform::registerWindowClasses();
      Input::init();
   }
   void SetUp() override
   {
      winTest::game().clear();
      winTest::clearLines();
   }
   static std::vector<InputEvent> inputs() { return winTest::game().inputs(); }
};

// Answers true only if both the opening and the write succeed. A relative path lands in the user
// folder; a test that wants the working directory passes the result of workingPath.
bool writeWith(const std::string& path, const std::string& text, File::AccessMode mode)
{
   File file;
   return file.open(path.c_str(), mode) == Stream::StreamOk && file.write(U32(text.size()), text.data()) == Stream::StreamOk;
}

// The marker tells a file that cannot be opened from an empty one, so a failed comparison shows
// which of the two it was.
std::string readAll(const std::string& path)
{
   File file;
   if (file.open(path.c_str(), File::FileRead) != Stream::StreamOk)
      return "<missing>";
   std::string text(file.getSize(), 0);
   file.read(U32(text.size()), text.data());
   return text;
}

// Makes an absolute path, which names the working directory's copy even when the user folder holds
// a file of the same relative name.
std::string workingPath(const std::string& relative)
{
   return std::string(Platform::getCurrentDirectory()) + "/" + relative;
}

/// A window of the game's class receiving queued messages.
struct TestWindow
{
   // The window is created while queueMessages is still off, so the messages Windows sends during
   // creation are not queued. It is never shown, as the style lacks WS_VISIBLE.
   TestWindow()
   {
      window = CreateWindowExW(0, Platform::getWindowClassName(), L"test", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300,
                               nullptr, nullptr, gWinState.instance, nullptr);
      gWinState.window = window;
      gWinState.queueMessages = true;
      // Active whatever windows earlier tests opened and closed.
      SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
   }
   // Undoes what the constructor set, and a mouse lock the test may have left, so that the next
   // test finds no queueing and no window.
   ~TestWindow()
   {
      gWinState.queueMessages = false;
      Platform::setMouseLocked(false);
      DestroyWindow(window);
      gWinState.window = nullptr;
   }
   // SendMessageW returns after the window procedure has run, which only queues the message; the
   // second call translates it. When send returns, the input events are therefore recorded.
   void send(UINT message, WPARAM wParam, LPARAM lParam)
   {
      SendMessageW(window, message, wParam, lParam);
      Platform::processQueuedMessages();
   }
   HWND window;
};
} // namespace

TEST_F(WindowsPlatform, ReadsTakeTheUserCopyFirstAndWritesLandThere)
{
   const std::string name = "winTest/both.txt";
   // The same relative name is written to both roots with different contents, so the text read
   // back tells which copy was found.
   ASSERT_TRUE(writeWith(workingPath(name), "working", File::FileWrite));
   ASSERT_TRUE(writeWith(std::string(Platform::getUserDataDirectory()) + "/" + name, "user", File::FileWrite));
   EXPECT_EQ(readAll(name), "user");
   // A path inside the working directory is looked for as a relative one.
   EXPECT_TRUE(Platform::isUserFolderFile(name.c_str()));
   EXPECT_TRUE(Platform::isUserFolderFile(workingPath(name).c_str()));
   ASSERT_TRUE(writeWith("winTest/new.txt", "fresh", File::FileWrite));
   // The absolute path proves that the relative write went to the user folder.
   EXPECT_TRUE(Platform::isFile((std::string(Platform::getUserDataDirectory()) + "/winTest/new.txt").c_str()));
   EXPECT_TRUE(dFileDelete("winTest/new.txt"));
   // Deleting goes by the same order as reading: this call removes the user copy and uncovers the
   // working one, and the same call at the end of the test removes that one too.
   EXPECT_TRUE(dFileDelete(name.c_str()));
   EXPECT_EQ(readAll(name), "working");
   EXPECT_TRUE(Platform::isFile(name.c_str()));
   EXPECT_FALSE(Platform::isUserFolderFile(name.c_str()));
   EXPECT_TRUE(dFileDelete(name.c_str()));
}

// The user folder outlives installs and is shared by every copy of the game:
// a script compiled there from another copy of a source must not run in place
// of the working directory's newer-looking but different source.
TEST_F(WindowsPlatform, AUserFolderCompiledFileDoesNotStandInForAWorkingSource)
{
   const std::string name = "winTest/shadow.cs", code = name + ".dso";
   // The order of the writes matters: the working source comes first, so the file compiled from
   // the user copy below is newer than it. A check by time alone would then accept the wrong code.
   ASSERT_TRUE(writeWith(workingPath(name), "$winShadow = \"this copy\";", File::FileWrite));
   ASSERT_TRUE(writeWith(name, "$winShadow = \"another copy\";", File::FileWrite));
   ASSERT_TRUE(Con::executeFile(name.c_str()));
   EXPECT_STREQ(Con::getVariable("$winShadow"), "another copy");
   // The compiled file lies next to the source it came from, in the user folder.
   ASSERT_TRUE(Platform::isUserFolderFile(code.c_str()));
   // The user folder's source goes; its compiled file, newer than the working source, stays.
   ASSERT_TRUE(dFileDelete(name.c_str()));
   // With the user copy deleted, the name now leads to the working directory's source.
   ASSERT_TRUE(Platform::isFile(name.c_str()));
   // The first run may have printed the same compile line, so the lines are cleared before the
   // second one.
   winTest::clearLines();
   ASSERT_TRUE(Con::executeFile(name.c_str()));
   EXPECT_STREQ(Con::getVariable("$winShadow"), "this copy");
   // The line shows that the source was compiled afresh and the old compiled file not simply
   // loaded.
   EXPECT_TRUE(hasLine("exec: Compiling " + name));
   EXPECT_TRUE(dFileDelete(code.c_str()));
   EXPECT_TRUE(dFileDelete(name.c_str()));
}

TEST_F(WindowsPlatform, WriteAppendLandsAtTheEndAndShortReadsAreTheEndOfTheStream)
{
   const std::string name = "winTest/append.bin";
   ASSERT_TRUE(writeWith(name, "0123456789", File::FileWrite));
   // Ten bytes plus three give thirteen: appending keeps the old content, where FileWrite starts
   // over.
   ASSERT_TRUE(writeWith(name, "abc", File::FileWriteAppend));
   EXPECT_EQ(readAll(name), "0123456789abc");

   ASSERT_TRUE(writeWith(name, std::string(140, 'x'), File::FileWrite));
   File file;
   ASSERT_EQ(file.open(name.c_str(), File::FileRead), Stream::StreamOk);
   ASSERT_EQ(file.setPosition(100), Stream::StreamOk);
   char buffer[100];
   U32 got = 0;
   // From position 100 of 140 bytes only 40 are left. The short read still delivers them and
   // reports the end of the stream at the same time, so a caller must look at the count and not
   // only at the status.
   EXPECT_EQ(file.read(100, buffer, &got), Stream::StreamEOS);
   EXPECT_EQ(got, 40u);
   // A further read at the end delivers nothing and has to set the count to 0 instead of leaving
   // the 40.
   EXPECT_EQ(file.read(100, buffer, &got), Stream::StreamEOS);
   EXPECT_EQ(got, 0u);
   // The position right behind the last byte can be reached but counts as the end, unlike position
   // 100 above.
   EXPECT_EQ(file.setPosition(140), Stream::StreamEOS);
   // The object lives until the test ends, so the file is closed by hand before it is deleted.
   file.close();
   EXPECT_TRUE(dFileDelete(name.c_str()));
}

TEST_F(WindowsPlatform, DirectoryListingsFollowTheirDepth)
{
   // Writing the one file also creates the directories above it, which gives a chain of three
   // levels to list.
   ASSERT_TRUE(writeWith(workingPath("winTree/a/b/c/file.txt"), "x", File::FileWrite));
   const std::string base = workingPath("winTree/a");
   DynamicArray<const char*> shallow, deep, relative;
   // Depth 0 lists the base and its direct children, -1 goes all the way down. With the last
   // argument true, the paths are relative to the base, begin with a slash and leave out the base
   // itself.
   ASSERT_TRUE(Platform::collectDirectories(base.c_str(), shallow, 0, false));
   ASSERT_TRUE(Platform::collectDirectories(base.c_str(), deep, -1, false));
   ASSERT_TRUE(Platform::collectDirectories(base.c_str(), relative, -1, true));
   EXPECT_EQ(std::vector<std::string>(shallow.begin(), shallow.end()), (std::vector<std::string>{base, base + "/b"}));
   EXPECT_EQ(std::vector<std::string>(deep.begin(), deep.end()),
             (std::vector<std::string>{base, base + "/b", base + "/b/c"}));
   EXPECT_EQ(std::vector<std::string>(relative.begin(), relative.end()), (std::vector<std::string>{"/b", "/b/c"}));
   EXPECT_TRUE(dFileDelete("winTree/a/b/c/file.txt"));
}

TEST_F(WindowsPlatform, WritesOutsideTheRootsAreRefusedWithAnError)
{
   // A drive path outside both roots, a path that climbs out of them and a device name, which
   // Windows treats as a device in any directory.
   for (const char* path : {"C:/x", "../x", "NUL"})
   {
      // Cleared for each path, as the delete further down may add lines of its own.
      gErrors.clear();
      File file;
      EXPECT_NE(file.open(path, File::FileWrite), Stream::StreamOk) << path;
      ASSERT_EQ(gErrors.size(), 1u) << path;
      EXPECT_NE(gErrors[0].find("lies outside the user folder and the working directory"), std::string::npos);
      EXPECT_FALSE(dFileDelete(path)) << path;
   }
}

TEST_F(WindowsPlatform, SavesReplaceTheOldFileAlsoAtADrivePath)
{
   const std::string from = workingPath("winTest/fresh.cs"), to = workingPath("winTest/old.cs");
   ASSERT_TRUE(writeWith(from, "fresh", File::FileWrite));
   ASSERT_TRUE(writeWith(to, "old", File::FileWrite));
   // The target already exists, so this must replace its content and leave nothing under the
   // source name.
   EXPECT_TRUE(Platform::replaceFile(from.c_str(), to.c_str()));
   EXPECT_EQ(readAll(to), "fresh");
   EXPECT_FALSE(Platform::isFile(from.c_str()));

   // A save dialog answers with a drive path: the save lands there, keeping the text around its block.
   Sim::init();
   Con::evaluate("new SimObject(WinSaved);");
   // The target starts with a line that does not belong to the object; the save has to keep it in
   // front of the block it writes.
   ASSERT_TRUE(writeWith(to, "kept();\r\n", File::FileWrite));
   EXPECT_STREQ(Con::evaluatef("return WinSaved.save(\"%s\");", to.c_str()), "1");
   const std::string saved = readAll(to);
   EXPECT_EQ(saved.rfind("kept();\r\n", 0), 0u) << saved;
   EXPECT_NE(saved.find("new SimObject(WinSaved)"), std::string::npos) << saved;
   EXPECT_FALSE(Platform::isFile((to + ".tmp").c_str()));
   Sim::shutdown();
   EXPECT_TRUE(dFileDelete(to.c_str()));
}

TEST_F(WindowsPlatform, AFullScreenWindowThatCannotBeMadeRestoresTheDesktop)
{
   S32 width, height, bits;
   // Asking for the desktop's own size makes it a mode that the display is known to have.
   Platform::getDesktopState(width, height, bits);
   // Without its class the window cannot be created, after the mode change.
   UnregisterClassW(Platform::getWindowClassName(), gWinState.instance);
   const bool created = Platform::createWindowAndContext(U32(width), U32(height), true, false);
   // Registered again before the first check, because a check that ends the test early would leave
   // the following tests without their window class.
   Platform::registerWindowClasses();
   EXPECT_FALSE(created);
   // Some displays refuse every mode change; the window is then never attempted and there is
   // nothing to restore, so the test is skipped.
   if (hasLine("  ! Failed to change display mode."))
      GTEST_SKIP() << "this display does not change modes";
   ASSERT_TRUE(hasLine("  > Changing display mode."));
   ASSERT_EQ(gErrors, std::vector<std::string>{"  ! Failed to create window."});
   // The restoring line must be the last one, after the failed creation, or the desktop would stay
   // in the game's mode.
   EXPECT_EQ(gLines.back(), "  > Restoring the desktop display settings.");
}

TEST_F(WindowsPlatform, MouseButtonsWheelAndLockedMotionBecomeInputEvents)
{
   TestWindow window;
   window.send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
   // The press captures the mouse, so its release reaches the window even when the pointer has
   // left it; the release ends the capture.
   EXPECT_EQ(GetCapture(), window.window);
   window.send(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
   EXPECT_EQ(GetCapture(), nullptr);
   // The wheel's turn is in the high word: 120 is one full notch, the 60 that follows only half of
   // one.
   window.send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
   window.send(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
   std::vector<InputEvent> events = inputs();
   // Four messages give three events: press, release and one full notch. The half notch gives none
   // of its own.
   ASSERT_EQ(events.size(), 3u);
   EXPECT_EQ(events[0].objectCode, 0x100);
   EXPECT_EQ(events[0].action, ActionMake);
   EXPECT_EQ(events[1].action, ActionBreak);
   EXPECT_EQ(events[2].objectType, AxisZ);
   EXPECT_EQ(events[2].value, 120.0f);

   winTest::game().clear();
   Platform::setMouseLocked(true);
   RECT rect;
   GetWindowRect(window.window, &rect);
   // A window at 100, 100 of size 400 x 300 spans 100 to 500 and 100 to 400, so its centre is 300,
   // 250.
   const POINT centre{(rect.left + rect.right) >> 1, (rect.top + rect.bottom) >> 1};
   // Moved by 5 in x only, so exactly one event is expected and none for the y axis.
   SetCursorPos(centre.x + 5, centre.y);
   Platform::processRelativeMouse();
   events = inputs();
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0].objectType, AxisX);
   EXPECT_EQ(events[0].value, 5.0f);
   POINT now;
   GetCursorPos(&now);
   // The cursor is put back to the centre, from where the next motion is measured; without this it
   // would run into the edge of the screen.
   EXPECT_EQ(now.x, centre.x);
}

TEST_F(WindowsPlatform, KeyMessagesKeepTheirOrderAndTheirCodes)
{
   TestWindow window;
   // Right control (extended), numeric-pad enter (extended return), then two letters.
   window.send(WM_KEYDOWN, VK_CONTROL, (0x1D << 16) | (1 << 24));
   // A release carries bit 30 (the key was down) and bit 31 (it is going up), as Windows sends it.
   window.send(WM_KEYUP, VK_CONTROL, (0x1D << 16) | (1 << 24) | (1u << 30) | (1u << 31));
   window.send(WM_KEYDOWN, VK_RETURN, (0x1C << 16) | (1 << 24));
   // Two messages that reach the window before one translation (sent while
   // another is handled) are translated in arrival order.
   SendMessageW(window.window, WM_KEYDOWN, 'Q', 0x10 << 16);
   SendMessageW(window.window, WM_KEYDOWN, 'W', 0x11 << 16);
   // Both letters are waiting by now; a buffer for a single message would have lost the Q.
   Platform::processQueuedMessages();
   // The pump translates what it dispatches.
   PostMessageW(window.window, WM_KEYDOWN, 'E', 0x12 << 16);
   EXPECT_TRUE(Platform::pumpMessages());
   const std::vector<InputEvent> events = inputs();
   // Control down and up, enter, Q, W and E.
   ASSERT_EQ(events.size(), 6u);
   EXPECT_EQ(events[0].objectCode, 0x72);
   // The press of a modifier key does not list that key among its own modifiers.
   EXPECT_EQ(events[0].modifiers, 0);
   EXPECT_EQ(events[2].objectCode, 0x56);
   // Letter keys have consecutive codes, so Q is KEY_A + 16.
   EXPECT_EQ(events[3].objectCode, KEY_A + ('q' - 'a'));
   EXPECT_EQ(events[4].objectCode, KEY_A + ('w' - 'a'));
   EXPECT_EQ(events[5].objectCode, KEY_A + ('e' - 'a'));
}

TEST_F(WindowsPlatform, ADriverWithoutBlendColorFailsWithOneErrorLine)
{
   // Claims every extension except one, so only that one can make the check fail.
   auto allButBlendColor = [](const char* name) { return std::string(name) != "GL_EXT_blend_color"; };
   // The unary plus turns the lambda, which captures nothing, into the plain function pointer that
   // testDriver takes.
   static bool (*query)(const char*) = +allButBlendColor;
   EXPECT_FALSE(WinGL::testDriver("Vendor", "Renderer", "2.1", query, false));
   ASSERT_EQ(gErrors.size(), 1u);
   // The message names the extension without its GL_ prefix.
   EXPECT_EQ(gErrors[0], "  ! Missing OpenGL extension EXT_blend_color.");
}

TEST_F(WindowsPlatform, StringServicesAndTheLayoutsCharacters)
{
   // Reading stops at the first character that is no hexadecimal digit, so "1g2" gives 1. A
   // leading 0x is skipped: 1 * 16 + 15 = 31.
   EXPECT_EQ(dAtoiHex("1g2"), 1);
   EXPECT_EQ(dAtoiHex("0x1f"), 31);
   int unused = 7;
   // A doubled percent sign matches a literal one and stores nothing, so the count is 0 and the
   // argument keeps its 7.
   EXPECT_EQ(dSscanf("%", "%%", &unused), 0);
   EXPECT_EQ(unused, 7);
   char small[8];
   // Eight bytes hold seven characters and the terminating null, so the text is cut after "twenty
   // " and still ends properly.
   dSprintf(small, sizeof(small), "%s", "twenty characters!!!");
   EXPECT_STREQ(small, "twenty ");
   // Both cases lead to the same key; the second argument 1 of getAscii then selects the shifted
   // character.
   EXPECT_EQ(Input::getKeyCode('A'), KEY_A);
   EXPECT_EQ(Input::getKeyCode('a'), KEY_A);
   EXPECT_EQ(Input::getAscii(KEY_A, 1), 'A');
   // The random float stays below 1.
   for (int i = 0; i < 1000; i++)
   {
      const F32 r = Platform::getRandom();
      ASSERT_TRUE(r >= 0.0f && r < 1.0f) << r;
   }
}
