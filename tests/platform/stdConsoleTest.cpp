// The terminal console in a pseudo-terminal: raw mode, line editing,
// history, completion, message redraws and the filtering of control bytes.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../console/consoleTestSupport.h"
#include "platform/gameInterface.h"
#include "platformX86UNIX/x86UNIXStdConsole.h"

namespace
{
/// Keeps the text of every console event record.
class LineGame : public GameInterface
{
public:
   std::vector<std::string> lines;
   std::vector<U16> sizes;
   void processConsoleEvent(const ConsoleEvent* e) override
   {
      lines.emplace_back(e->data);
      sizes.push_back(e->size);
   }
};

/// A pseudo-terminal that is the console's standard input and output.
class TerminalTest : public consoleTest::ConsoleTest
{
protected:
   int master = -1;
   int slave = -1;
   LineGame game;

   void SetUp() override
   {
      ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
      // Output bytes arrive unchanged (no "\n" to "\r\n").
      termios attributes;
      tcgetattr(slave, &attributes);
      attributes.c_oflag &= ~OPOST;
      tcsetattr(slave, TCSANOW, &attributes);
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

      // The console duplicates descriptors 0 and 1 when it is created.
      const int savedIn = dup(0), savedOut = dup(1);
      dup2(slave, 0);
      dup2(slave, 1);
      StdConsole::create();
      dup2(savedIn, 0);
      dup2(savedOut, 1);
      close(savedIn);
      close(savedOut);

      Con::setVariable("Con::Prompt", "% ");
      StdConsole::enable(true);
      output();
   }

   void TearDown() override
   {
      StdConsole::destroy();
      close(master);
      close(slave);
   }

   /// Types keys and lets the console read them all.
   void type(const std::string& keys)
   {
      ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
      int waiting = 1;
      for (int passes = 0; passes < 1000 && waiting > 0; passes++)
      {
         StdConsole::process();
         ioctl(slave, FIONREAD, &waiting);
      }
      game.processEvents();
   }

   /// What the console wrote since the last call.
   std::string output()
   {
      std::string all;
      char buffer[4096];
      for (ssize_t n; (n = read(master, buffer, sizeof(buffer))) > 0;)
         all.append(buffer, size_t(n));
      return all;
   }

   static std::string erase(size_t count)
   {
      std::string out;
      for (size_t i = 0; i < count; i++)
         out += "\b \b";
      return out;
   }
};

TEST_F(TerminalTest, RawModeWhileEnabledAndRestoredAfter)
{
   termios attributes;
   tcgetattr(slave, &attributes);
   EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO | ECHOE | ECHOK | ECHOKE), 0u);
   EXPECT_EQ(attributes.c_cc[VMIN], 0);
   EXPECT_EQ(attributes.c_cc[VTIME], 5);
   EXPECT_TRUE(StdConsole::isEnabled());

   const char* argv[] = {"enableWinConsole", "false"};
   Con::execute(2, argv);
   tcgetattr(slave, &attributes);
   EXPECT_NE(attributes.c_lflag & ICANON, 0u);
   EXPECT_NE(attributes.c_lflag & ECHO, 0u);
   EXPECT_FALSE(StdConsole::isEnabled());

   StdConsole::enable(true);
   EXPECT_EQ(output(), "% ");
}

TEST_F(TerminalTest, TypedLineIsPostedAndEchoed)
{
   type("echo(1+2);\n");
   ASSERT_EQ(game.lines.size(), 1u);
   EXPECT_EQ(game.lines[0], "echo(1+2);");
   EXPECT_EQ(game.sizes[0], 15);
   EXPECT_EQ(output(), "echo(1+2);\n% ");

   type("\n");
   ASSERT_EQ(game.lines.size(), 2u);
   EXPECT_EQ(game.lines[1], "");
   EXPECT_EQ(game.sizes[1], 5);
}

TEST_F(TerminalTest, BackspaceEditsTheLine)
{
   type("\x7f\b");
   EXPECT_EQ(output(), "");
   type("ab\b\x7f" "c\n");
   EXPECT_EQ(output(), "ab" + erase(2) + "c\n% ");
   ASSERT_EQ(game.lines.size(), 1u);
   EXPECT_EQ(game.lines[0], "c");
}

TEST_F(TerminalTest, HistoryWalksBackAndForth)
{
   type("one\ntwo\nthree\n");
   output();
   type("\x1b[A");
   EXPECT_EQ(output(), "three");
   type("\x1bOA");
   EXPECT_EQ(output(), erase(5) + "two");
   type("\x1b[A");
   EXPECT_EQ(output(), erase(3) + "one");
   // Up at the oldest line keeps it.
   type("\x1b[A");
   EXPECT_EQ(output(), "");
   type("\x1b[B");
   EXPECT_EQ(output(), erase(3) + "two");
   // Other cursor keys are ignored.
   type("\x1b[C\x1b[D");
   EXPECT_EQ(output(), "");
   type("\n");
   EXPECT_EQ(game.lines.back(), "two");
}

TEST_F(TerminalTest, EleventhLineOverwritesTheFirst)
{
   for (int i = 1; i <= 11; i++)
      type("line" + std::to_string(i) + "\n");
   output();
   std::vector<std::string> shown;
   for (int i = 0; i < 10; i++)
   {
      type("\x1b[A");
      const std::string text = output();
      shown.push_back(text.substr(text.rfind('\b') + 1));
   }
   const std::vector<std::string> expected = {"line11", "line10", "line9", "line8", "line7",
                                              "line6",  "line5",  "line4", "line3", "line2"};
   // What follows the last erase is the line shown.
   EXPECT_EQ(shown, expected);
   // Down walks the ring of ten entries forward and wraps inside it: twelve
   // downs from line2's entry (1) end on entry 3, line4.
   for (int i = 0; i < 12; i++)
      type("\x1b[B");
   output();
   type("\n");
   EXPECT_EQ(game.lines.back(), "line4");
}

TEST_F(TerminalTest, MessageIsShownAboveTheTypedLine)
{
   type("ab");
   output();
   Con::printf("hello");
   EXPECT_EQ(output(), "\rhello\n% ab");
}

TEST_F(TerminalTest, LongLineKeepsItsFirst511Characters)
{
   type(std::string(600, 'x') + "\n");
   ASSERT_EQ(game.lines.size(), 1u);
   EXPECT_EQ(game.lines[0], std::string(511, 'x'));
   EXPECT_EQ(game.sizes[0], 516);
}

TEST_F(TerminalTest, ControlBytesNeverReachTheTerminal)
{
   Con::setVariable("Con::Prompt", "\x1b]0;title\x07> ");
   Con::printf("red\x1b[31mX\x01\x0e\ttab\rback");
   EXPECT_EQ(output(), "\rred[31mX^tabback\n]0;title> ");
   StdConsole::printf("%s", "a\x1b" "c\x7f" "b\n");
   EXPECT_EQ(output(), "acb\n");
   // A typed escape that starts no cursor key stays in the line but is not echoed.
   type("\x1bx\x02y\n");
   EXPECT_EQ(output(), "xy\n]0;title> ");
   ASSERT_EQ(game.lines.size(), 1u);
   EXPECT_EQ(game.lines[0], "\x1bx\x02y");
}

TEST_F(TerminalTest, TabCompletesLinesOfAnyLength)
{
   type("enableWin\t");
   EXPECT_EQ(output(), "enableWin" + erase(9) + "enableWinConsole");
   type("\n");
   EXPECT_EQ(game.lines.back(), "enableWinConsole");

   const std::string longStart = std::string(300, 'x') + " enableWin";
   type(longStart + "\t\n");
   EXPECT_EQ(game.lines.back(), std::string(300, 'x') + " enableWinConsole");
   output();

   // A completion that does not fit is cut at the end of the line buffer.
   const std::string fullStart = std::string(500, 'x') + " enableWin";
   type(fullStart + "\t\n");
   EXPECT_EQ(game.lines.back(), (std::string(500, 'x') + " enableWinConsole").substr(0, 511));
}
} // namespace
