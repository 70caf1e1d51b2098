// A private X server for the tests that need a display: Xvfb with a
// 1280x1024x24 screen (Mesa's software OpenGL) on a display number the
// server picks itself (-displayfd), so servers started at once never share
// one; started once per test program, it ends when the program ends.
// DISPLAY points at it.
#pragma once

#include <string>
#include <sys/types.h>

namespace xvfbTest
{
/// Starts the server unless it runs; false (with the reason) when it cannot.
bool startServer(std::string* why);
/// Stops the server at once (the program's X connections break).
void stopServer();
/// Runs a command line through /bin/sh with the test display; its exit status.
int runCommand(const std::string& command);
/// Runs a command and gives its standard output (trailing line ends removed).
std::string commandOutput(const std::string& command);

/// One more X server, for a test of its own; it stops when this goes.
class ExtraServer
{
public:
   /// resetsWhenIdle: the server resets whenever its last client leaves, as
   /// xvfb-run's does (the test display never resets).
   explicit ExtraServer(bool resetsWhenIdle);
   ~ExtraServer();
   ExtraServer(const ExtraServer&) = delete;
   ExtraServer& operator=(const ExtraServer&) = delete;

   /// ":N" once the server accepts connections, or empty (see why()).
   const std::string& display() const { return mDisplay; }
   const std::string& why() const { return mWhy; }

private:
   pid_t mPid = -1;
   std::string mDisplay;
   std::string mWhy;
};
} // namespace xvfbTest

/// Skips the test when no X server could be started.
#define REQUIRE_XVFB()                                                                                                \
   do                                                                                                                 \
   {                                                                                                                  \
      std::string why_;                                                                                               \
      if (!xvfbTest::startServer(&why_))                                                                              \
         GTEST_FAIL() << "no Xvfb: " << why_;                                                                         \
   } while (0)
