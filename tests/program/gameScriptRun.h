// The fixture of the tests that run the demo's end-to-end scripts in the
// built program on a private X server: each run gets a temporary folder of
// its own for the single-instance lock, and the leak checker is off in the
// child (Mesa and Xlib keep allocations until exit that it cannot trace).
// Variables a test sets with saveAndSet are restored after it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../platform/xvfbServer.h"
#include "programRunner.h"

namespace programTest
{
class GameScriptRun : public testing::Test
{
protected:
   void SetUp() override
   {
      REQUIRE_XVFB();
      lockDir = makeTempDir();
      saveAndSet("TMPDIR", lockDir);
      const char* asan = getenv("ASAN_OPTIONS");
      saveAndSet("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0");
   }
   void TearDown() override
   {
      for (const Saved& saved : savedVariables)
         saved.had ? setenv(saved.name, saved.value.c_str(), 1) : unsetenv(saved.name);
   }
   void saveAndSet(const char* name, const std::string& value)
   {
      const char* old = getenv(name);
      savedVariables.push_back({name, old != nullptr, old ? old : ""});
      setenv(name, value.c_str(), 1);
   }
   /// Whether the run printed line as one of its console lines.
   static bool has(const RunResult& result, const std::string& line)
   {
      const std::vector<std::string> lines = consoleLines(result.output);
      return std::find(lines.begin(), lines.end(), line) != lines.end();
   }

   struct Saved
   {
      const char* name;
      bool had;
      std::string value;
   };
   std::vector<Saved> savedVariables;
   std::string lockDir;
};
} // namespace programTest
