// The fuzz targets' script sandbox: what one run leaves behind is gone
// before the next, so a long campaign's memory does not grow with its inputs.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"
#include "support/scriptSandbox.h"
#include "support/testSupport.h"

namespace
{
Dictionary::Entry* global(const char* name) { return gEvalState.globalVars.lookup(StringTable::insert(name)); }

TEST(ScriptSandbox, EachRunStartsFromTheGlobalsTheSandboxStartedWith)
{
   testSupport::startConsole();
   Con::setVariable("$Pref::Sandbox::Kept", "as it started");
   testSupport::startScriptSandbox();
   const size_t globalsAtStart = gEvalState.globalVars.listEntries().size();
   for (int run = 0; run < 3; ++run)
   {
      SCOPED_TRACE(run);
      {
         testSupport::SandboxRun sandboxRun;
         Con::evaluate("$madeByTheRun = \"x\"; for (%i = 0; %i < 50; %i++) $row[%i] = %i;"
                       "$Pref::Sandbox::Kept = \"changed\";",
                       false, testSupport::uniqueScriptName("sandboxTest"));
         EXPECT_STREQ(Con::getVariable("$madeByTheRun"), "x");
         EXPECT_STREQ(Con::getVariable("$Pref::Sandbox::Kept"), "changed");
      }
      EXPECT_EQ(global("$madeByTheRun"), nullptr);
      EXPECT_EQ(global("$row49"), nullptr);
      EXPECT_STREQ(Con::getVariable("$Pref::Sandbox::Kept"), "as it started");
      EXPECT_EQ(gEvalState.globalVars.listEntries().size(), globalsAtStart);
   }
}
} // namespace
