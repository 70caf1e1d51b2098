// The assertion reporter: what each type logs, shows and how it ends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>

#include "../console/consoleTestSupport.h"
#include "gameEventTestSupport.h"
#include "platform/platformAssert.h"

namespace
{
/// A reporter whose message box is a script of the test.
class ScriptedReporter : public PlatformAssert
{
public:
   // A plain function pointer, so a test can pass a lambda only if it captures nothing; whatever a
   // script needs must be static or come through its arguments.
   typedef bool (*Box)(const char* title, const char* message, bool retryAllowed);
   explicit ScriptedReporter(Box box) : mBox(box) {}
   // The answer steers the reporter: true stands for retry, which breaks into the debugger, as the
   // Fatal test below shows.
   bool displayMessageBox(const char* title, const char* message, bool retryAllowed) override
   {
      return mBox(title, message, retryAllowed);
   }

private:
   Box mBox;
};

class PlatformAssertTest : public consoleTest::ConsoleTest
{
protected:
   static void SetUpTestSuite()
   {
      // The threadsafe style starts the test program anew for each death test and runs that one
      // test up to its death statement, so the child does not inherit a half-copied set of
      // threads. This set-up therefore runs in the child too.
      consoleTest::startConsole();
      GTEST_FLAG_SET(death_test_style, "threadsafe");
   }
   void TearDown() override
   {
      // The reporter and the script variable belong to the whole process. Left in place, the
      // reporter would be kept by the next test's create and would spoil the test that needs none.
      PlatformAssert::destroy();
      Con::setBoolVariable("$FP::DisableAsserts", false);
   }
};

/// The process died, by a signal or (under the address sanitizer, which
/// catches SIGSEGV) with a failure status.
bool diedAbnormally(int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 42); }

// With no reporter installed the text goes to standard output and the call still returns,
// answering true where a warning answers false.
TEST_F(PlatformAssertTest, WithoutReporterTheAssertionGoesToStandardOutput)
{
   testing::internal::CaptureStdout();
   const bool answer = PlatformAssert::processAssert(PlatformAssert::AssertISVType, "game.cpp", 12, "bad state");
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nFatal-ISV: (game.cpp @ 12) bad state\n");
   EXPECT_TRUE(answer);
}

TEST_F(PlatformAssertTest, AWarningIsLoggedOnlyAndTheSiteGoesOn)
{
   // The box aborts, so the test can only pass if a warning is logged without asking it.
   PlatformAssert::create(new ScriptedReporter([](const char*, const char*, bool) -> bool { std::abort(); }));
   EXPECT_FALSE(PlatformAssert::processAssert(PlatformAssert::Warning, "x.cpp", 5, "odd"));
   ASSERT_EQ(prints.lines().size(), 1u);
   EXPECT_EQ(prints.lines()[0].level, U32(ConsoleLevelWarning));
   EXPECT_EQ(prints.lines()[0].text, "Warning: (x.cpp @ 5) odd");
   EXPECT_FALSE(PlatformAssert::isProcessing());
}

TEST_F(PlatformAssertTest, CreateKeepsAnInstalledReporter)
{
   // The exit code tells which box was asked: 7 is the first reporter's, 8 would mean that the
   // second create had replaced it.
   EXPECT_EXIT(
      {
         PlatformAssert::create(new ScriptedReporter([](const char*, const char*, bool) -> bool { _exit(7); }));
         PlatformAssert::create(new ScriptedReporter([](const char*, const char*, bool) -> bool { _exit(8); }));
         PlatformAssert::processAssert(PlatformAssert::Fatal, "k.cpp", 3, "which box");
      },
      testing::ExitedWithCode(7), "");
}

TEST_F(PlatformAssertTest, FatalOffersRetryWhichBreaksIntoTheDebugger)
{
   EXPECT_EXIT(
      {
         PlatformAssert::create(new ScriptedReporter([](const char* title, const char* message, bool retry) {
            // EXPECT_EXIT matches its pattern against the child's standard error, so the script
            // reports there what it was given. The title carries type, file and line, the message
            // only the text.
            fprintf(stderr, "box [%s] [%s] retry=%d\n", title, message, retry);
            return true;
         }));
         PlatformAssert::processAssert(PlatformAssert::Fatal, "f.cpp", 7, "broken");
      },
      testing::KilledBySignal(SIGTRAP), "box \\[Fatal: \\(f.cpp @ 7\\)\\] \\[broken\\] retry=1");
}

TEST_F(PlatformAssertTest, FatalISVShowsOKOnlyAndEndsTheProgram)
{
   // This box answers false and is offered no retry, yet the process must still end. Code 42 marks
   // a processAssert that returned, and diedAbnormally refuses that code.
   EXPECT_EXIT(
      {
         PlatformAssert::create(new ScriptedReporter([](const char* title, const char*, bool retry) {
            fprintf(stderr, "box [%s] retry=%d\n", title, retry);
            return false;
         }));
         PlatformAssert::processAssert(PlatformAssert::AssertISVType, "g.cpp", 9, "gone");
         _exit(42); // not reached
      },
      diedAbnormally, "box \\[Fatal-ISV: \\(g.cpp @ 9\\)\\] retry=0");
}

TEST_F(PlatformAssertTest, DisabledAssertsEndWithoutABox)
{
   // Both ways of going wrong, a box being shown and the call returning, leave with 42, which
   // diedAbnormally does not accept.
   EXPECT_EXIT(
      {
         Con::setBoolVariable("$FP::DisableAsserts", true);
         PlatformAssert::create(new ScriptedReporter([](const char*, const char*, bool) -> bool { _exit(42); }));
         PlatformAssert::processAssert(PlatformAssert::AssertISVType, "h.cpp", 1, "x");
         _exit(42);
      },
      diedAbnormally, "");
}

TEST_F(PlatformAssertTest, AnAssertionWhileOneIsShownBreaksAtOnceAndEventsWaitMeanwhile)
{
   // The game is static because the script cannot capture it.
   EXPECT_EXIT(
      {
         static gameTest::RecordingGame game;
         PlatformAssert::create(new ScriptedReporter([](const char*, const char* message, bool) {
            // An event that arrives while an assertion is being shown must not reach the game, so
            // handled stays at 0.
            game.processEvent(&gameTest::asEvent(gameTest::timeRecord(5)));
            fprintf(stderr, "processing=%d handled=%zu\n", PlatformAssert::isProcessing(), game.handled.size());
            // The nested assertion must trap right here and not open a second box; the line after
            // it would show up in the output otherwise.
            PlatformAssert::processAssert(PlatformAssert::AssertISVType, "inner.cpp", 2, "again");
            fprintf(stderr, "not reached\n");
            return false;
         }));
         PlatformAssert::processAssert(PlatformAssert::AssertISVType, "outer.cpp", 1, "first");
      },
      testing::KilledBySignal(SIGTRAP), "processing=1 handled=0");
}
TEST_F(PlatformAssertTest, TheDebugBreakFunctionTrapsTheProcess)
{
   // Should the function return, the clean exit with 0 fails the expectation of a SIGTRAP.
   EXPECT_EXIT(
      {
         const char* argv[] = {"debug_debugbreak"};
         Con::execute(1, argv);
         _exit(0);
      },
      testing::KilledBySignal(SIGTRAP), "");
}
TEST(FormatTempString, FormatsIntoOneTruncatingBuffer)
{
   // Each call overwrites the text of the one before, so a caller must use or copy it first. The
   // buffer holds 4096 bytes: of 5000 characters 4095 remain, plus the terminating zero.
   const char* first = formatTempString("%s-%d", "a", 7);
   EXPECT_STREQ(first, "a-7");
   const std::string longText(5000, 'x');
   const char* second = formatTempString("%s", longText.c_str());
   EXPECT_EQ(second, first) << "one static buffer";
   EXPECT_EQ(std::strlen(second), 4095u);
}
} // namespace
