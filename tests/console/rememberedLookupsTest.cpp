// What the interpreter remembers between instructions (local variable slots,
// the last object named, the last number formatted) must never change what a
// script sees: each row reaches a case where a remembered answer would be stale.
#include "interpTestSupport.h"

namespace interpTest
{
namespace
{
const ConformanceCase gRememberedRows[] = {
   // Locals: a slot learns its entry on first use, in every activation afresh.
   {"LocalCreatedByEvalInTheFrameIsSeen", "function rlA() { eval(\"%late = 3;\"); return %late; } echo(rlA());", "3"},
   {"LocalChangedByEvalInTheFrameIsSeen",
    "function rlB() { %v = 1; eval(\"%v = %v + 1;\"); return %v; } echo(rlB());", "2"},
   {"ReadBeforeAssignmentThenAssigned", "function rlC() { %a = %b; %b = 7; return \"[\" @ %a @ \"]\" @ %b; } echo(rlC());",
    "[]7"},
   {"EachActivationKeepsItsOwnLocals",
    "function rlD(%n) { %own = %n; if (%n > 0) rlD(%n - 1); return %own; } echo(rlD(5));", "5"},
   {"ArgumentNamedTwiceTakesTheLast", "function rlE(%a, %a) { return %a; } echo(rlE(1, 2));", "2"},
   {"GlobalArgumentAndLocalsSideBySide",
    "function rlF($rlG, %x) { %y = %x + 1; return $rlG @ %x @ %y; } echo(rlF(4, 5)); echo($rlG);", "456\n4"},
   {"SameNameInTwoFunctionsStaysApart",
    "function rlH1() { %v = \"h1\"; rlH2(); return %v; } function rlH2() { %v = \"h2\"; } echo(rlH1());", "h1"},
   // Objects: a name or id names what the simulation holds now.
   {"NameOfADeletedObjectReachesItsSuccessor",
    "new ScriptObject(RlObj) { tag = \"first\"; }; echo(RlObj.tag); RlObj.delete(); echo(\"[\" @ RlObj.tag @ \"]\");"
    " new ScriptObject(RlObj) { tag = \"second\"; }; echo(RlObj.tag); RlObj.delete();",
    "first\n[]\nsecond"},
   {"RenamedObjectLeavesItsOldName",
    "%o = new ScriptObject(RlOld) { tag = \"t\"; }; echo(RlOld.tag); %o.setName(\"RlNew\");"
    " echo(\"[\" @ RlOld.tag @ \"]\" @ RlNew.tag); %o.delete();",
    "t\n[]t"},
   {"MethodOnTheIdOfADeletedObjectCallsNothing",
    "function RlCounter::hit(%this) { return \"hit\"; } %o = new ScriptObject() { class = RlCounter; };"
    " %id = %o.getId(); echo(%id.hit()); %o.delete(); echo(\"[\" @ %id.hit() @ \"]\");",
    "hit\n[]"},
   // Numbers through texts: arguments and results at the edges of the exact texts.
   {"NumbersThroughArgumentsAndResults",
    "function rlId(%v) { return %v; } echo(rlId(999999 + 0) + 1); echo(rlId(999999 + 1) - 1); echo(rlId(0.5 * 3));"
    " echo(rlId(-0 * 1)); echo(rlId(1 << 31) + 0); echo(rlId(7) @ \"x\");",
    "1e+06\n999999\n1.5\n-0\n-2.14748e+09\n7x"},
};

class RememberedLookupsTest : public InterpTest
{
};

TEST_F(RememberedLookupsTest, ScriptsSeeTheCurrentState)
{
   // Each row deletes the objects it makes, so the compiled run starts as the first did.
   for (const ConformanceCase& row : gRememberedRows)
   {
      EXPECT_EQ(run(row.script), row.expected) << row.name << " from source";
      EXPECT_EQ(runCompiled(row.script), row.expected) << row.name << " from a compiled file";
   }
}
} // namespace
} // namespace interpTest
