// Window services without a display: the message-box layout, the window
// title, the single-instance lock, the browser launch, the alert text form,
// the platform random number and the character-set names.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/platformAlerts.h"
#include "platform/platformWindow.h"
#include "platformX86UNIX/x86UNIXMessageBox.h"
#include "platformX86UNIX/x86UNIXStdConsole.h"
#include "platformX86UNIX/x86UNIXUtils.h"
#include "support/testSupport.h"
#include "videoTestSupport.h"

using namespace videoTest;

namespace
{
// Every character 6 pixels wide.
S32 fixedWidth(const char*, U32 len) { return S32(len) * 6; }

// Ids run from 1 to count. These layout tests vary only the number of buttons, not their labels.
std::vector<XMessageBoxButton> buttons(U32 count)
{
   std::vector<XMessageBoxButton> out(count);
   for (U32 i = 0; i < count; ++i)
      out[i].id = S32(i + 1);
   return out;
}

TEST(MessageBoxLayout, BoxSizeTable)
{
   const std::string wraps(200, 'w');
   const std::string longLine = std::string(100, 'a');
   struct Case
   {
      std::string message;
      U32 buttons;
      S32 width, height;
      size_t lines;
   };
   // The height is 60 plus 16 per line, so 1, 2 and 3 lines give 76, 92 and 108. A single line is
   // as wide as its text plus 20 (100 * 6 + 20 = 620), its buttons at 80 each, or 450, whichever
   // is largest. Text of more than one line gets 800 however short the lines are. A 200-character
   // word is wider than the box but stays whole on its own line, and an empty message still takes
   // one line.
   const std::vector<Case> cases = {
      {"Network Error", 1, 450, 76, 1},
      {longLine, 2, 620, 76, 1},
      {"a b c d e f", 7, 560, 76, 1}, // 80 per button wins
      {wraps + " " + wraps, 1, 800, 92, 2},
      {"first\nsecond\nthird", 2, 800, 108, 3},
      {"", 1, 450, 76, 1},
   };
   for (const Case& c : cases)
   {
      const XMessageBoxLayout layout = layoutMessageBox(c.message.c_str(), buttons(c.buttons), 1280, 1024, 14, fixedWidth);
      EXPECT_EQ(layout.width, c.width) << c.message.substr(0, 20);
      EXPECT_EQ(layout.height, c.height) << c.message.substr(0, 20);
      EXPECT_EQ(layout.lines.size(), c.lines) << c.message.substr(0, 20);
      // The box is centred on the screen: a width of 450 leaves 830 pixels, so x is 415.
      EXPECT_EQ(layout.x, (1280 - layout.width) / 2);
      EXPECT_EQ(layout.y, (1024 - layout.height) / 2);
   }
}

TEST(MessageBoxLayout, WrapsAtTheBoxWidthMinusTen)
{
   // 790 pixels hold 131 characters of 6 pixels.
   std::string message;
   for (int i = 0; i < 40; ++i)
      message += "abcdefghi ";
   const XMessageBoxLayout layout = layoutMessageBox(message.c_str(), buttons(1), 1280, 1024, 14, fixedWidth);
   // Thirteen words and their blanks take 13 * 9 + 12 = 129 characters, or 774 pixels; a
   // fourteenth would need 834. Forty words therefore fill three lines and leave one word for the
   // fourth. The blank at the end of the message must not add a line.
   ASSERT_EQ(layout.lines.size(), 4u);
   for (const std::string& line : layout.lines)
   {
      EXPECT_LE(fixedWidth(line.c_str(), U32(line.size())), 790);
      EXPECT_NE(line.front(), ' ');
      EXPECT_NE(line.back(), ' ');
   }
   EXPECT_EQ(layout.lines[0].size(), 129u); // 13 words and 12 blanks
   // A narrow screen narrows the wrap limit.
   const XMessageBoxLayout narrow = layoutMessageBox(message.c_str(), buttons(1), 640, 480, 14, fixedWidth);
   for (const std::string& line : narrow.lines)
      EXPECT_LE(fixedWidth(line.c_str(), U32(line.size())), 630);
}

TEST(MessageBoxLayout, ButtonsSitInOneRowUnderTheText)
{
   const XMessageBoxLayout one = layoutMessageBox("Network Error", buttons(2), 1280, 1024, 14, fixedWidth);
   ASSERT_EQ(one.buttons.size(), 2u);
   // Each button has a slot of 80 pixels and sits 10 pixels into it, which leaves 60 for the
   // button. Two slots take 160, centred in 450 at 145, so the buttons start at 155 and 235.
   EXPECT_EQ(one.buttons[0].x, (450 - 160) / 2 + 10);
   EXPECT_EQ(one.buttons[1].x, one.buttons[0].x + 80);
   EXPECT_EQ(one.buttons[0].y, 40);
   EXPECT_EQ(one.buttons[0].width, 60);
   EXPECT_EQ(one.buttons[0].height, 22);
   const XMessageBoxLayout three = layoutMessageBox("a\nb\nc", buttons(1), 1280, 1024, 14, fixedWidth);
   // The row moves down 16 pixels for each line after the first: 40 for one line, 72 for three.
   EXPECT_EQ(three.buttons[0].y, 20 + 2 * 16 + 20);
   EXPECT_TRUE(three.buttons[0].contains(three.buttons[0].x, three.buttons[0].y));
   // The right edge is outside the button: x + 60 is the first pixel past a width of 60.
   EXPECT_FALSE(three.buttons[0].contains(three.buttons[0].x + 60, three.buttons[0].y));
}

// The word is split into pieces that each fit the line buffer, while its neighbours keep lines of
// their own. Neither "start" nor "end" contains an x, so the count covers the long word alone.
TEST(MessageBoxLayout, AWordLongerThanTheLineBufferIsCut)
{
   const std::string word(5000, 'x');
   const std::string message = "start " + word + " end";
   const XMessageBoxLayout layout = layoutMessageBox(message.c_str(), buttons(1), 1280, 1024, 14, fixedWidth);
   size_t total = 0;
   for (const std::string& line : layout.lines)
   {
      EXPECT_LT(line.size(), XMessageBoxLineBufferSize);
      total += std::count(line.begin(), line.end(), 'x');
   }
   EXPECT_EQ(total, word.size()) << "nothing of the word is lost";
   EXPECT_EQ(layout.lines.front(), "start");
   EXPECT_EQ(layout.lines.back(), "end");
}

// Gives each test its own TMPDIR, so lock files and recorded output land in a fresh folder that
// TearDown deletes together with its contents.
class WindowServicesTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override
   {
      char folder[] = "/tmp/window_testsXXXXXX";
      // mkdtemp writes the final name over the X's, so the template has to be a writable array and
      // not a string literal.
      ASSERT_NE(mkdtemp(folder), nullptr);
      tmp = folder;
      const char* old = getenv("TMPDIR");
      // Copied before the setenv below, because the pointer from getenv may not stay valid once
      // the variable changes. hadTmp tells an unset variable from an empty one, so TearDown can
      // restore either.
      savedTmp = old ? old : "";
      hadTmp = old != nullptr;
      setenv("TMPDIR", tmp.c_str(), 1);
   }
   void TearDown() override
   {
      if (hadTmp)
         setenv("TMPDIR", savedTmp.c_str(), 1);
      else
         unsetenv("TMPDIR");
      std::string command = "rm -rf '" + tmp + "'";
      ASSERT_EQ(system(command.c_str()), 0);
   }
   // A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
   // comparison in the caller.
   std::string readFile(const std::string& path)
   {
      std::ifstream in(path);
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
   }

   PlatformStateScope platform;
   std::string tmp;
   std::string savedTmp;
   bool hadTmp = false;
};

// The long title has 43 characters and keeps the first 39, ending in 8. A null title replaces the
// one set before it with an empty title instead of leaving it in place.
TEST_F(WindowServicesTest, TitleKeepsAtMost39Characters)
{
   const struct
   {
      const char* title;
      const char* kept;
   } cases[] = {
      {"Quorl", "Quorl"},
      {nullptr, ""},
      {"0123456789012345678901234567890123456789ABC", "012345678901234567890123456789012345678"},
   };
   for (const auto& c : cases)
   {
      Platform::setWindowTitle(c.title);
      EXPECT_STREQ(Platform::getWindowTitle(), c.kept);
   }
}

TEST_F(WindowServicesTest, DesktopResolutionIsZeroUntilAWindowIsOpen)
{
   platform.state.desktopWidth = 1280;
   platform.state.desktopHeight = 1024;
   platform.state.desktopBitsPerPixel = 32;
   // The desktop size is already filled in here; only windowOpen differs between the two calls.
   EXPECT_EQ(call({"getDesktopResolution"}), "0 0 0");
   platform.state.windowOpen = true;
   EXPECT_EQ(call({"getDesktopResolution"}), "1280 1024 32");
   prints.clear();
   EXPECT_EQ(call({"isKoreanBuild"}), "0");
   EXPECT_EQ(prints.joined(), "WARNING: isKoreanBuild() is unimplemented");
}

TEST_F(WindowServicesTest, AlertsWithoutADisplayPrintTheirText)
{
   platform.state.xDisplayAvailable = false;
   testing::internal::CaptureStdout();
   Platform::showAlert("Error", "Network Error");
   // With nobody able to answer, the retry and the OK/Cancel question both return false, the same
   // as a refusal.
   EXPECT_FALSE(Platform::showAlertRetry("Assert", "retry?"));
   EXPECT_FALSE(Platform::showAlertOKCancel("Question", "ok?"));
   EXPECT_EQ(testing::internal::GetCapturedStdout(),
             "Alert: Error Network Error\nAlert: Assert retry?\nAlert: Question ok?\n");
   EXPECT_EQ(prints.joined(), "") << "the terminal console is not enabled";

   // With the terminal console enabled the console shows the text, once.
   const int savedIn = dup(0), savedOut = dup(1);
   // StdConsole::create runs while descriptors 0 and 1 point at /dev/null, so it does not see the
   // test run's own input and output. The originals are put back straight afterwards, before
   // stdout is captured again, because the capture redirects descriptor 1 itself.
   const int devNull = open("/dev/null", O_RDWR);
   dup2(devNull, 0);
   dup2(devNull, 1);
   StdConsole::create();
   dup2(savedIn, 0);
   dup2(savedOut, 1);
   for (int fd : {savedIn, savedOut, devNull})
      close(fd);
   StdConsole::enable(true);
   testing::internal::CaptureStdout();
   Platform::showAlert("Error", "Failed to initialize game, shutting down.");
   // Text goes to one place or the other: once the terminal console is enabled, the direct line on
   // stdout has to disappear.
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
   EXPECT_EQ(prints.joined(), "Alert: Error Failed to initialize game, shutting down.");
   StdConsole::destroy();
}

TEST_F(WindowServicesTest, WithNoOneToClickAlertsPrintTheirTextAndAnswerAtOnce)
{
   // The start-up saw a display, so a box would open; none can be reached
   // should one try, and such a try prints nothing.
   platform.state.xDisplayAvailable = true;
   testSupport::ScopedEnvironment noDisplay{"DISPLAY", nullptr};
   testSupport::ScopedEnvironment noCI{"CI", nullptr};
   // Each of the last three rows turns on a single cause, which shows that any one of them is
   // enough. An empty CI variable counts as not set.
   struct Case
   {
      const char* what;
      bool testScripts;
      const char* ci;
      bool journalPlaying;
      bool unattended;
   } cases[] = {
      {"someone at the screen", false, nullptr, false, false},
      {"an empty CI variable", false, "", false, false},
      {"the test scripts' run", true, nullptr, false, true},
      {"CI set", false, "true", false, true},
      {"a journal playing back", false, nullptr, true, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Platform::setAlertsUnattended(c.testScripts);
      testSupport::ScopedEnvironment ci{"CI", c.ci};
      RecordingGame game;
      // The folder is new and none.jrn is never written to it, yet asking for playback is expected
      // to make the run count as unattended.
      if (c.journalPlaying)
         game.journalPlay((tmp + "/none.jrn").c_str(), false);
      EXPECT_EQ(Platform::areAlertsUnattended(), c.unattended);
      testing::internal::CaptureStdout();
      Platform::showAlert("Error", "Unable to initialize SDL.");
      EXPECT_FALSE(Platform::showAlertRetry("Assert", "retry?")) << "no one asked for a retry";
      EXPECT_FALSE(Platform::showAlertOKCancel("Question", "ok?"));
      // The attended rows expect no output, because they take the path that tries to open a box.
      // The answers are false on both paths, so this text is what tells them apart.
      EXPECT_EQ(testing::internal::GetCapturedStdout(),
                c.unattended ? "Alert: Error Unable to initialize SDL.\nAlert: Assert retry?\nAlert: Question ok?\n" : "");
   }
   // The setting outlives the test object, so it is cleared for the tests that follow.
   Platform::setAlertsUnattended(false);
}

TEST_F(WindowServicesTest, ClipboardWithoutAnyDisplay)
{
   const char* display = getenv("DISPLAY");
   const std::string saved = display ? display : "";
   unsetenv("DISPLAY");
   // Setting the clipboard reports success even with no display to hold it, but the text is not
   // kept: reading it back gives an empty string.
   EXPECT_TRUE(Platform::setClipboard("nowhere"));
   EXPECT_STREQ(Platform::getClipboard(), "");
   if (display)
      setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(WindowServicesTest, SingleInstanceLockLivesUnderTmpdirWithMode0600)
{
   ProcessLock lock;
   ASSERT_TRUE(lock.acquire("HalcyneTest"));
   const std::string path = tmp + "/HalcyneTest.lock";
   EXPECT_STREQ(lock.getPath(), path.c_str());
   struct stat info;
   ASSERT_EQ(stat(path.c_str(), &info), 0);
   // The mask drops the file type bits that stat reports along with the permissions.
   EXPECT_EQ(info.st_mode & 0777, 0600u);
   EXPECT_FALSE(lock.acquire("HalcyneTest")) << "held already";

   // A second process cannot take it and says who holds it.
   int fds[2];
   // The child's own test failures would not reach this process, so it sends its result and its
   // console output back through a pipe as text.
   ASSERT_EQ(pipe(fds), 0);
   const pid_t child = fork();
   ASSERT_GE(child, 0);
   if (child == 0)
   {
      close(fds[0]);
      consoleTest::CapturePrints childPrints;
      ProcessLock second;
      const bool got = second.acquire("HalcyneTest");
      const std::string report = std::string(got ? "1" : "0") + "\n" + childPrints.joined();
      if (write(fds[1], report.data(), report.size()) < 0)
         _exit(2);
      // _exit ends the child here. If it returned into the test instead, it would run the
      // remaining checks and then TearDown, which deletes the folder that the parent is still
      // using.
      _exit(0);
   }
   // The parent's copy of the write end must be closed before reading. While it stays open, read
   // never reports the end of the pipe and the loop below would hang.
   close(fds[1]);
   std::string report;
   char buffer[512];
   ssize_t n;
   while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
      report.append(buffer, size_t(n));
   close(fds[0]);
   int status = 0;
   waitpid(child, &status, 0);
   // The leading 0 is the refused acquire. The owner's pid is this process, which has held the
   // lock since before the fork.
   const std::string expected = "0\nCouldn't lock file: " + path + ", Resource temporarily unavailable\n" +
                                "Lock owned by pid: " + std::to_string(getpid()) + "\nRemove the file if lock is stale";
   EXPECT_EQ(report, expected);

   lock.release();
   EXPECT_NE(stat(path.c_str(), &info), 0) << "release deletes the file";
   // The same object can take the lock again once it has been released.
   EXPECT_TRUE(lock.acquire("HalcyneTest"));
}

TEST_F(WindowServicesTest, SingleInstanceLockDoesNotFollowLinks)
{
   const std::string target = tmp + "/precious";
   {
      std::ofstream out(target);
      out << "keep";
   }
   // The link has exactly the path that acquire("Linked") builds, so the lock meets it where its
   // own file should go. Opening must fail, and the target has to keep its contents.
   const std::string link = tmp + "/Linked.lock";
   ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
   ProcessLock lock;
   EXPECT_FALSE(lock.acquire("Linked"));
   EXPECT_EQ(prints.joined(), "Couldn't open file: " + link);
   EXPECT_EQ(readFile(target), "keep");
}

TEST_F(WindowServicesTest, LockFallsBackToSlashTmp)
{
   unsetenv("TMPDIR");
   char path[256];
   ASSERT_TRUE(ProcessLock::buildPath(path, sizeof(path), "Name"));
   EXPECT_STREQ(path, "/tmp/Name.lock");
   // An empty TMPDIR is treated like an unset one; otherwise the path would start at the root, as
   // "/Name.lock".
   setenv("TMPDIR", "", 1);
   ASSERT_TRUE(ProcessLock::buildPath(path, sizeof(path), "Name"));
   EXPECT_STREQ(path, "/tmp/Name.lock");
   const std::string longName(300, 'n');
   // A path that does not fit the buffer is refused, not cut short, since a shortened name would
   // be a different lock.
   EXPECT_FALSE(ProcessLock::buildPath(path, sizeof(path), longName.c_str()));
}

// A small script stands in for the browser and records the number of its arguments and then each
// one, with a bar after each. "1|" followed by the address and a bar therefore proves that it
// arrived whole as a single argument. The script writes to a .part file and renames it, so the
// waiting loop cannot read a half-written record.
TEST_F(WindowServicesTest, BrowserGetsTheAddressAsOneArgumentWithoutAShell)
{
   const std::string recorder = tmp + "/recorder.sh";
   const std::string record = tmp + "/record.txt";
   {
      std::ofstream out(recorder);
      out << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record << ".part'\nmv '" << record << ".part' '" << record
          << "'\n";
   }
   chmod(recorder.c_str(), 0755);
   Con::setVariable("Pref::Unix::WebBrowser", recorder.c_str());

   struct Case
   {
      const char* url;
      bool launched;
   };
   // Only http, https and file addresses are launched. The first one holds blanks, a semicolon and
   // $(id), which a shell would split or run, so it has to arrive character for character. A
   // leading dash is refused, as the browser could take it for an option.
   const Case cases[] = {
      {"http://example.com/a b;touch pwned $(id)", true},
      {"https://example.com/?q=1&r=2", true},
      {"file:///usr/share/doc/index.html", true},
      {"-remote", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"", false},
   };
   for (const Case& c : cases)
   {
      // Removes the previous case's record, so that the wait below ends only when the new one
      // appears.
      unlink(record.c_str());
      EXPECT_EQ(Platform::openWebBrowser(c.url), c.launched) << c.url;
      if (!c.launched)
         continue;
      // The launch does not wait for the browser, so the record is polled for every 10
      // milliseconds, for about 5 seconds at most.
      for (int i = 0; i < 500 && access(record.c_str(), F_OK) != 0; ++i)
         usleep(10000);
      EXPECT_EQ(readFile(record), std::string("1|") + c.url + "|") << c.url;
      // Collects launched children that have already ended, without blocking on any still running.
      while (waitpid(-1, nullptr, WNOHANG) > 0)
      {
      }
   }
   struct stat info;
   // The first address would create this file in the working directory if a shell ever ran its
   // touch command.
   EXPECT_NE(stat("pwned", &info), 0);
   Con::setVariable("Pref::Unix::WebBrowser", "");
}

// The interval is half open: 0 may be returned but 1 may not.
TEST(PlatformRandom, StaysInTheUnitInterval)
{
   for (int i = 0; i < 1000; ++i)
   {
      const F32 r = Platform::getRandom();
      EXPECT_GE(r, 0.0f);
      EXPECT_LT(r, 1.0f);
   }
}

TEST(CharSetNames, Table)
{
   const char* const names[] = {"ansi",    "symbol",     "shiftjis", "hangeul",    "hangul",  "gb2312", "chinesebig5",
                                "oem",     "johab",      "hebrew",   "arabic",     "greek",   "turkish", "vietnamese",
                                "thai",    "easteurope", "russian",  "mac",        "baltic"};
   // An id is a position in the table, so the order of the names is part of the check: 3 is
   // "hangeul" and 4 is "hangul". With 19 names the last valid id is 18, and the calls below try
   // the first id past each end.
   for (S32 i = 0; i < 19; ++i)
      EXPECT_STREQ(getCharSetName(i), names[i]);
   // An unknown id is an engine error; when the program goes on the name is empty.
   testing::internal::CaptureStdout();
   EXPECT_STREQ(getCharSetName(19), "");
   EXPECT_STREQ(getCharSetName(-1), "");
   EXPECT_NE(testing::internal::GetCapturedStdout().find("getCharSetName - unknown charset! Update table in platformString!"),
             std::string::npos);
}
} // namespace
