// The console window: key records written into a real console's input,
// what it posts and shows (its output goes to a file the test reads; the
// console flushes each write, which a pipe would hold up until read).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "platformWindows/winConsole.h"
#include "windowsTestSupport.h"

namespace
{
constexpr WORD Up = 0x26;
constexpr WORD Down = 0x28;

class WindowsConsole : public ::testing::Test
{
protected:
   void SetUp() override
   {
      winTest::game().clear();
      // A console of the test's own, whose output the test reads from a file.
      FreeConsole();
      ASSERT_TRUE(AllocConsole());
      const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
      mWrite = CreateFileW(L"winConsoleOutput.txt", GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, 0, nullptr);
      mRead = CreateFileW(L"winConsoleOutput.txt", GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(mWrite, INVALID_HANDLE_VALUE);
      ASSERT_NE(mRead, INVALID_HANDLE_VALUE);
      SetStdHandle(STD_OUTPUT_HANDLE, mWrite);
      Con::setVariable("Con::Prompt", "% ");
      StdConsole::create();
      StdConsole::enable(true);
      ASSERT_TRUE(StdConsole::isEnabled());
      EXPECT_EQ(output(), "% ");
   }
   void TearDown() override
   {
      StdConsole::destroy();
      CloseHandle(mRead);
      CloseHandle(mWrite);
      DeleteFileW(L"winConsoleOutput.txt");
      FreeConsole();
   }

   /// Writes key records (down and up) and lets the console read them all.
   void key(wchar_t character, WORD virtualKey = 0, DWORD controls = 0)
   {
      INPUT_RECORD records[2] = {};
      for (int i = 0; i < 2; i++)
      {
         records[i].EventType = KEY_EVENT;
         records[i].Event.KeyEvent.bKeyDown = i == 0;
         records[i].Event.KeyEvent.wRepeatCount = 1;
         records[i].Event.KeyEvent.wVirtualKeyCode = virtualKey;
         records[i].Event.KeyEvent.uChar.UnicodeChar = character;
         records[i].Event.KeyEvent.dwControlKeyState = controls;
      }
      DWORD written = 0;
      ASSERT_TRUE(WriteConsoleInputW(StdConsole::getInputHandle(), records, 2, &written));
      settle();
   }
   void type(const std::string& text)
   {
      for (char c : text)
         key(wchar_t(U8(c)));
   }
   void enter() { key(13, VK_RETURN); }
   void settle()
   {
      DWORD waiting = 1;
      for (int passes = 0; passes < 1000 && waiting > 0; passes++)
      {
         StdConsole::process();
         GetNumberOfConsoleInputEvents(StdConsole::getInputHandle(), &waiting);
      }
   }

   /// What the console wrote since the last call.
   std::string output()
   {
      std::string all;
      char chunk[4096];
      DWORD got = 0;
      while (ReadFile(mRead, chunk, sizeof(chunk), &got, nullptr) && got > 0)
         all.append(chunk, got);
      return all;
   }

   std::vector<std::string> lines() const
   {
      std::vector<std::string> texts;
      for (const std::vector<U8>& record : winTest::game().recordsOf(ConsoleEventType))
         texts.emplace_back(reinterpret_cast<const ConsoleEvent*>(record.data())->data);
      return texts;
   }
   std::vector<U16> sizes() const
   {
      std::vector<U16> all;
      for (const std::vector<U8>& record : winTest::game().recordsOf(ConsoleEventType))
         all.push_back(reinterpret_cast<const Event*>(record.data())->size);
      return all;
   }

   static std::string erase(size_t count)
   {
      std::string out;
      for (size_t i = 0; i < count; i++)
         out += "\b \b";
      return out;
   }

   HANDLE mRead = nullptr;
   HANDLE mWrite = nullptr;
};
} // namespace

TEST_F(WindowsConsole, ATypedLineIsPostedEchoedAndKept)
{
   type("abcdefgh");
   enter();
   EXPECT_EQ(lines(), std::vector<std::string>{"abcdefgh"});
   EXPECT_EQ(sizes(), std::vector<U16>{13});
   EXPECT_EQ(output(), "abcdefgh\r\n% ");
   // The line went to history slot 0: up recalls it.
   key(0, Up);
   EXPECT_EQ(output(), "abcdefgh");
   // Backspace edits at the end.
   key(8);
   EXPECT_EQ(output(), erase(1));
   enter();
   EXPECT_EQ(lines().back(), "abcdefg");
}

TEST_F(WindowsConsole, UpAndDownWalkTheHistoryAndAnEmptyOneShowsNothing)
{
   key(0, Up);
   key(0, Down);
   EXPECT_EQ(output(), "") << "nothing in the history yet";
   for (const char* line : {"one", "two", "three"})
   {
      type(line);
      enter();
   }
   output();
   key(0, Up);
   EXPECT_EQ(output(), "three");
   key(0, Up);
   EXPECT_EQ(output(), erase(5) + "two");
   key(0, Down);
   EXPECT_EQ(output(), erase(3) + "three");
   enter();
   EXPECT_EQ(lines().back(), "three");
}

TEST_F(WindowsConsole, DownAfterTheTenthLineWrapsToTheRingsStart)
{
   for (int i = 1; i <= 10; i++)
   {
      type("line" + std::to_string(i));
      enter();
   }
   output();
   // The position is one past the ring: it wraps to slot 0, which holds a
   // line, so it steps on to slot 1.
   key(0, Down);
   EXPECT_EQ(output(), "line2");
}

TEST_F(WindowsConsole, ALoggedLineIsShownAboveThePartialLineWithTabsAsCarets)
{
   type("ab");
   output();
   Con::printf("hello\tthere");
   EXPECT_EQ(output(), "\rhello^there\n% ab");
}

TEST_F(WindowsConsole, TabCompletesForwardAndShiftTabBackward)
{
   Con::evaluate("function winConsoleAlpha() {} function winConsoleBeta() {}");
   auto shownLine = [this] {
      const std::string shown = output();
      return shown.substr(shown.rfind('\b') + 1);
   };
   type("winConsole");
   output();
   key(9);
   const std::string first = shownLine();
   key(9);
   const std::string second = shownLine();
   key(9, 0, SHIFT_PRESSED);
   const std::string back = shownLine();
   EXPECT_EQ(first.rfind("winConsole", 0), 0u);
   EXPECT_EQ(second.rfind("winConsole", 0), 0u);
   EXPECT_NE(first, second);
   EXPECT_EQ(back, first) << "Shift+Tab steps back";
   enter();
   EXPECT_EQ(lines().back(), first);
}

TEST_F(WindowsConsole, LongLinesStopGrowingAndTabOnThemLeavesThemWhole)
{
   type(std::string(600, 'x'));
   enter();
   EXPECT_EQ(lines().back(), std::string(511, 'x'));
   EXPECT_EQ(sizes().back(), 516);
   // Past 170 characters the erase fills the echo: no room for a completion.
   const std::string long_ = std::string(200, 'y') + " enableWin";
   type(long_);
   key(9);
   enter();
   EXPECT_EQ(lines().back(), long_);
}
