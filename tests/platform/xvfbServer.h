// A private X server for the tests that need a display: Xvfb on a free
// display number with a 1280x1024x24 screen (Mesa's software OpenGL), started
// once per test program; it ends when the program ends. DISPLAY points at it.
#pragma once

#include <string>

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
} // namespace xvfbTest

/// Skips the test when no X server could be started.
#define REQUIRE_XVFB()                                                                                                \
   do                                                                                                                 \
   {                                                                                                                  \
      std::string why_;                                                                                               \
      if (!xvfbTest::startServer(&why_))                                                                              \
         GTEST_FAIL() << "no Xvfb: " << why_;                                                                         \
   } while (0)
