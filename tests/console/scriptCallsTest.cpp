// Script functions calling script functions: each call takes the frame kept
// at its depth, and a refused or stopped call unwinds through callers that
// keep no stack positions of their own. Each row reaches a case where a
// stale frame, a wrong unwind or a missed trace line would show; afterwards
// every stack must be back where it was and the next script must run.
#include "interpTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/consoleInternal.h"
#include "console/interpreter.h"
#include "console/stringStack.h"
#include "sim/simBase.h"

namespace interpTest
{
namespace
{
const ConformanceCase gCallRows[] = {
   // Frames: the one kept at a depth starts every call empty, whatever the last call there left in it.
   {"AFrameKeptAtADepthStartsEmpty",
    "function rcA() { %x = 5; %y = \"y\"; } function rcB() { return \"[\" @ %x @ %y @ \"]\"; } rcA(); echo(rcB());"
    " function rcC() { eval(\"%z = 1;\"); return %z; } function rcD() { eval(\"%q = %z;\"); return \"[\" @ %q @ \"]\"; }"
    " echo(rcC() @ rcD()); function rcE(%n) { %v[%n] = %n; if (%n > 0) rcE(%n - 1); return %v[%n] @ %v[%n + 1]; }"
    " echo(rcE(2) @ rcE(1));",
    "[]\n1[]\n21"},
   {"BacktraceThroughCallsAndSharedFrames",
    "function RcNs::m(%this) { backtrace(); eval(\"backtrace();\"); } function rcF() { %o = new ScriptObject() { class"
    " = RcNs; }; %o.m(); %o.delete(); backtrace(); } rcF(); backtrace();",
    "BackTrace: ->->rcF->RcNs::m\nBackTrace: ->->rcF->RcNs::m->\nBackTrace: ->->rcF\nBackTrace: ->"},
   // Refused calls: the message names the depth at which the first limit was reached, whichever it is.
   {"OverflowWithFloatsPendingInEveryCaller",
    "function rcG(%n) { return %n + 0.5 * (1 + rcG(%n + 1)); } echo(\"start\"); rcG(0); echo(\"not reached\");",
    "start\nScript stack overflow: rcG called 800 levels deep; script execution stopped."},
   {"OverflowWithTextsPendingInEveryCaller",
    "function rcH(%n) { return \"<\" @ %n @ rcH(%n + 1) @ \">\"; } rcH(0);",
    "Script stack overflow: rcH called 800 levels deep; script execution stopped."},
   {"OverflowInAMethodAndThroughANative",
    "function RcM::down(%this, %n) { return %this.down(%n + 1) + 1; } %o = new ScriptObject(RcMObj) { class = RcM; };"
    " %o.down(0); RcMObj.delete();",
    "Script stack overflow: down called 800 levels deep; script execution stopped."},
   {"OverflowThroughNativeCalls",
    "function rcV(%n) { return call(\"rcV\", %n + 1) @ \"x\"; } rcV(0);",
    "Script stack overflow: rcV called 800 levels deep; script execution stopped."},
   {"OverflowWhileObjectsAreUnderConstruction",
    "function rcO(%n) { return new ScriptObject() { f = rcO(%n + 1); }; } rcO(0);",
    "Script stack overflow: rcO called 800 levels deep; script execution stopped."},
   // Trace: switched inside a callee, the lines follow the flag as each call enters and leaves.
   {"TraceTurnedOnAndOffInsideCallees",
    "function rcT(%n) { if (%n == 1) trace(1); if (%n < 2) return %n; return rcT(%n - 1) + 1; } echo(rcT(3));"
    " function rcU(%n) { if (%n == 1) trace(0); if (%n < 2) return %n; return rcU(%n - 1) + 1; } echo(rcU(3));",
    "            Console trace is on.\n"
    "         Leaving rcT() - return 1\n"
    "      Leaving rcT() - return 2\n"
    "   Leaving rcT() - return 3\n"
    "   3\n"
    "   Entering rcU(3)\n"
    "      Entering rcU(2)\n"
    "         Entering rcU(1)\n"
    "Console trace is off.\n"
    "3"},
   // Arguments: every kind of text reaches the callee, through argv for the trace and natives.
   {"ArgumentTextsOfEveryKind",
    "function rcX(%a, %b, %c) { return %a @ \"|\" @ %b @ \"|\" @ %c; } %v = \"var\"; %n = 4 | 0;"
    " echo(rcX(\"t x\", 1 + 1, 2.5 * 1) @ \" \" @ rcX(%v, \"\", rcX(%n, %n * 1, -0 * 1)) @ \" \" @ rcX(%n));"
    " trace(1); rcX(\"a b\", 3 | 0, 0.5 * 3); %o = new ScriptObject() {}; %o.dump = rcX(%o.getId() - %o, %v);"
    " trace(0); echo(strlen(rcX(%v, 7 | 0, 1e6 * 1)) @ getWord(rcX(\"p q\", %n, \"r\"), 1)); %o.delete();",
    "t x|2|2.5 var||4|4|-0 4||\n   Console trace is on.\n   Entering rcX(a b, 3, 1.5)\n"
    "   Leaving rcX() - return a b|3|1.5\n   Entering rcX(0, var)\n   Leaving rcX() - return 0|var|\n"
    "Console trace is off.\n11q|4|r"},
   // Integers whose texts were never written bind straight to fresh slots; a name declared twice, a "$"
   // parameter and a read by name take the general way.
   {"IntegerArgumentsBoundWithoutTheirTexts",
    "function rcW(%a, %a) { return %a; } function rcZ(%a, $rcZg, %c) { eval(\"%b = %a + 1;\"); %c = %c @ \"!\";"
    " return %a @ \"|\" @ $rcZg @ \"|\" @ %b @ \"|\" @ strlen(%a) @ \"|\" @ %c; }"
    " echo(rcW(1, 2) @ \" \" @ rcZ(7 | 0, 8 | 0, -5) @ \" \" @ rcZ(-12 | 0, 0, 1e3 * 1) @ \" \" @ $rcZg);",
    "2 7|8|8|1|-5! -12|0|-11|3|1000! 0"},
   // Calls between functions of one block run in the caller's loop: whatever the caller had going (an
   // object under construction, a field being set, $Con::File, the kinds of arguments) is as it was.
   {"CallsWithinABlockKeepTheCallersState",
    "function rcK(%n) { if (%n == 0) return \"leaf\"; %o = new ScriptObject() { v = rcK(%n - 1); w = %n; };"
    " %r = %o.v @ %o.w; %o.delete(); return %r; } function rcJ(%o) { %o.f[rcJ2(1)] = rcJ2(2); return %o.f1; }"
    " function rcJ2(%n) { %p = new ScriptObject() {}; %p.g = %n; %r = %p.g; %p.delete(); return %r; }"
    " function rcF1() { $Con::File = \"elsewhere\"; %in = rcF2(); return %in @ ($Con::File $= \"elsewhere\"); }"
    " function rcF2() { return $Con::File $= \"elsewhere\"; } %o = new ScriptObject() {};"
    " echo(rcK(2) @ \" \" @ rcJ(%o) @ \" \" @ rcF1()); %o.delete();"
    " function rcVo() { %v = echo(\"v\"); return %v; } function rcVw() { return rcVo() @ \"w\"; } echo(rcVw());",
    "leaf12 2 00\nv\ntest.cs (1): Call to echo in rcVo uses result of void function call.\nw"},
   {"ArgumentsOfEveryKindBetweenFunctionsOfABlock",
    "function rcW2(%a, %a) { return %a; } function rcZ2(%a, $rcZg2, %c) { eval(\"%b = %a + 1;\");"
    " return %a @ \"|\" @ $rcZg2 @ \"|\" @ %b @ \"|\" @ %c; } function rcWrap(%n) { return rcW2(%n, %n + 1) @"
    " \" \" @ rcZ2(%n, %n * 2, \"t\" @ %n) @ \" \" @ rcZ2(%n) @ \" \" @ rcZ2(1.5 * %n, 2, 3, 4) @ \" \" @ $rcZg2; }"
    " echo(rcWrap(3));",
    "4 3|6|4|t3 3|6|4| 4.5|2|5.5|3 2"},
   // An object named in the call (Bag.add(1)) binds %this to its name's text, short or long, into a slot
   // whose buffer held anything before; the text reads, compares and changes as any text.
   {"ObjectsNamedInTheCallBindTheirNames",
    "function RcNm::who(%this, %v) { %t = %this; %this = %this @ \"!\"; return %t @ \"|\" @ %this @ \"|\""
    " @ strlen(%t) @ \"|\" @ (%t $= \"RcNmObj\") @ %v; } function RcNm::self(%this) { return %this.tag @ \"/\" @ %this; }"
    " function rcNmG($rcNmG) { return $rcNmG; } function rcNmLong(%a) { return strlen(%a); }"
    " new ScriptObject(RcNmObj) { class = RcNm; tag = \"a\"; };"
    " new ScriptObject(RcNmObjectWithALongName) { class = RcNm; tag = \"b\"; };"
    " function rcNmAll() { return rcNmLong(\"a text longer than sixteen bytes\") @ \" \" @ RcNmObj.who(1) @ \" \""
    " @ RcNmObjectWithALongName.who(2) @ \" \" @ RcNmObj.self() @ \" \" @ rcNmG(RcNmObj) @ $rcNmG @ \" \""
    " @ RCNMOBJ.who(3) @ \" \" @ RcNmObjectWithALongName.self(); }"
    " echo(rcNmAll()); echo(RcNmObj.who(4)); RcNmObj.delete(); RcNmObjectWithALongName.delete();",
    "32 RcNmObj|RcNmObj!|7|11 RcNmObjectWithALongName|RcNmObjectWithALongName!|23|02 a/RcNmObj RcNmObjRcNmObj"
    " RcNmObj|RcNmObj!|7|13 b/RcNmObjectWithALongName\nRcNmObj|RcNmObj!|7|14"},
   {"ANativeRunningScriptOfTheSameBlockInsideItsCalls",
    "function rcN1(%n) { if (%n <= 0) return \".\"; return call(\"rcN1\", %n - 1) @ rcN1(%n - 1) @ %n; }"
    " echo(rcN1(2));",
    "..1..12"},
   {"MoreArgumentsThanAVectorHolds",
    "function rcY(%a1, %a2, %a3, %a4, %a5, %a6, %a7, %a8, %a9, %a10, %a11, %a12, %a13, %a14, %a15, %a16, %a17, %a18, %a19, %a20, %a21) { return %a1 @ %a20 @ \"[\" @ %a21 @ \"]\"; } echo(rcY(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22));",
    "120[]"},
   // A call whose one argument is a number binds it into the callee's slot without its text: every number,
   // every callee and every reader of the argument, the frame or the caller's state sees what it would.
   {"NumberArgumentsOfEveryValue",
    "function rnId(%a) { return \"<\" @ %a @ \">\"; } function rnAll(%n) { return rnId(%n - 1) @ rnId(%n * 0.5)"
    " @ rnId(%n * 1000000) @ rnId(%n * -0) @ rnId(-%n) @ rnId(%n / 0) @ rnId(%n ^ 5) @ rnId(%n << 33)"
    " @ rnId(~0 ^ %n) @ rnId(%n < 5) @ rnId(%n % 2) @ rnId(%undefined + 1) @ rnId(%n) @ rnId(1 + 1); }"
    " echo(rnAll(3)); echo(rnAll(-2000000));",
    "<2><1.5><3e+06><-0><-3><inf><6><0><-4><1><1><1><3><2>\n<-2e+06><-1e+06><-2e+12><0><2e+06><-inf><-5><0><1><1><0><1>"
    "<-2e+06><2>"},
   {"NumberArgumentsToEveryKindOfCallee",
    "function rnNone() { return \"none\" @ %a; } function rnTwo(%a, %b) { return %a @ \"[\" @ %b @ \"]\"; }"
    " function rnSame(%a, %a) { return %a; } function rnGlobal($rnG) { return $rnG; }"
    " function rnEval(%a) { eval(\"%b = %a * 2;\"); return %b @ strlen(%a); } function rnEmpty(%a) {}"
    " function rnCaller(%n) { %t = \"text\"; return rnNone(%n + 1) @ rnTwo(%n + 1) @ rnSame(%n + 2)"
    " @ rnGlobal(%n + 3) @ $rnG @ rnEval(%n * 4) @ \"|\" @ rnEmpty(%n + 1) @ \"|\" @ rnMissing(%n + 1)"
    " @ strlen(%n * 100) @ getWord(\"a b c\", %n - 1) @ rnOther(%n + 1); }"
    " eval(\"function rnOther(%a) { return \\\"o\\\" @ %a; }\"); echo(rnCaller(2)); echo(rnCaller(1));",
    "none3[]455161||3bo3\nnone2[]34481||3ao2"},
   {"NumberCallsWhileTheCallersStateMatters",
    "function rnLeaf(%n) { backtrace(); return %n; } function rnObj(%n) { %o = new ScriptObject() { v = rnLeaf(%n + 1);"
    " w = %n; }; %r = %o.v @ %o.w; %o.delete(); return %r; } function rnFile(%n) { $Con::File = \"elsewhere\";"
    " %in = rnSeen(%n + 1); return %in @ ($Con::File $= \"elsewhere\"); } function rnSeen(%n) { return"
    " $Con::File $= \"elsewhere\"; } function rnDrop(%n) { rnLeaf(%n * 2); return rnLeaf(%n * 3) + 1; }"
    " echo(rnObj(1) @ \" \" @ rnFile(1) @ \" \" @ rnDrop(2));",
    "BackTrace: ->->rnObj->rnLeaf\nBackTrace: ->->rnDrop->rnLeaf\nBackTrace: ->->rnDrop->rnLeaf\n21 00 7"},
   {"NumberCallsWithTraceWarningsAndRedefinitions",
    "function rnT(%n) { if (%n < 1) return 0; return rnT(%n - 1) + 1; } trace(1); echo(rnT(2)); trace(0);"
    " $Con::warnUndefinedVariables = 1; function rnU(%n) { return rnT(%nothing + 1); } echo(rnU(1));"
    " $Con::warnUndefinedVariables = 0; function rnR(%n) { if (%n) eval(\"function rnR(%n) { return \\\"new\\\" @ %n; }\");"
    " return \"old\" @ %n @ (%n ? rnR(%n - 1) : \"\"); } echo(rnR(1) @ \" \" @ rnR(2));"
    " function rnP(%v) { return \"base\" @ %v; } package RnPk { function rnP(%v) { return \"pkg\" @ Parent::rnP(%v); } };"
    " function rnQ(%v) { return rnP(%v + 1); } echo(rnQ(1)); activatePackage(RnPk); echo(rnQ(2));"
    " deactivatePackage(RnPk); echo(rnQ(3));",
    "   Console trace is on.\n   Entering rnT(2)\n      Entering rnT(1)\n         Entering rnT(0)\n"
    "         Leaving rnT() - return 0\n      Leaving rnT() - return 1\n   Leaving rnT() - return 2\n   2\n"
    "Console trace is off.\nVariable referenced before assignment: %nothing\n1\nold1new0 new2\nbase2\nbase3\nbase4"},
   {"LocalsOfEveryKindReturned",
    "function rrK(%k) { %t = \"12abc\"; %i = 7 | 0; %f = 2.5; %w = 3 * 1; %s = -4 | 0; %u = %s @ \"\"; %m = -1 | 0;"
    " if (%k == 0) return %t; if (%k == 1) return %i; if (%k == 2) return %f; if (%k == 3) return %w;"
    " if (%k == 4) return %s; if (%k == 5) return %undefined; return %m; } function rrD(%a) { return %a; }"
    " function rrAll() { for (%k = 0; %k < 7; %k++) { %r = %r @ (rrK(%k) + 1) @ \",\" @ (rrK(%k) | 0) @ \",\""
    " @ rrK(%k) @ \",\" @ (rrD(%k - 2) * 2) @ \",\" @ rrD(%k - 2) @ \";\"; rrK(%k); rrD(%k); }"
    " %o = new ScriptObject() { v = rrD(%k + 1) + 1; }; %r = %r @ %o.v; %o.delete(); return %r; }"
    " echo(rrAll()); trace(1); echo(rrD(5 | 0) + 1); trace(0);",
    "13,12,12abc,-4,-2;8,7,7,-2,-1;3.5,2,2.5,0,0;4,3,3,2,1;-3,-4,-4,4,2;1,0,,6,3;0,-1,-1,8,4;9\n"
    "   Console trace is on.\n   Entering rrD(5)\n   Leaving rrD() - return 5\n   6\nConsole trace is off."},
   {"OverflowThroughIntegerArguments",
    "function rcI(%n) { return 1 + rcI(%n | 0); } rcI(0);",
    "Script stack overflow: rcI called 800 levels deep; script execution stopped."},
   // Entries: a call site keeps its entry, which follows redefinitions, even while the old body runs.
   {"AFunctionRedefinedWhileItRuns",
    "function rcR(%n) { if (%n) eval(\"function rcR(%n) { return \\\"new\\\" @ %n; }\"); return \"old\" @ %n @"
    " (%n ? rcR(0) : \"\"); } echo(rcR(1) @ \" \" @ rcR(2));",
    "old1new0 new2"},
   {"AFunctionRedefinedDeepInItsOwnRecursion",
    "function rcS(%n) { if (%n == 0) { eval(\"function rcS(%n) { return \\\"x\\\" @ %n; }\"); return \"a\"; }"
    " return rcS(%n - 1) @ %n; } echo(rcS(3) @ \" \" @ rcS(1));",
    "a123 x1"},
   {"APackageActivatedBetweenCalls",
    "function rcP(%v) { return \"base\" @ %v; } package RcPk { function rcP(%v) { return \"pkg\" @ Parent::rcP(%v); } };"
    " function rcQ(%v) { return rcP(%v + 1); } echo(rcQ(1)); activatePackage(RcPk); echo(rcQ(2));"
    " deactivatePackage(RcPk); echo(rcQ(3));",
    "base2\nbase3\nbase4"},
   {"AMethodOnAnObjectDeletedDuringTheCall",
    "function RcDel::go(%this, %n) { %this.delete(); return %n @ isObject(%this) @ \"[\" @ %this.go(%n + 1) @ \"]\"; }"
    " %o = new ScriptObject() { class = RcDel; }; echo(%o.go(4)); echo(isObject(%o));",
    "40[]\n0"},
};

class ScriptCallsTest : public InterpTest
{
protected:
   void expectBalancedStacks(const char* rowName)
   {
      EXPECT_EQ(Interpreter::getIntStackDepth(), 0u) << rowName;
      EXPECT_EQ(Interpreter::getFloatStackDepth(), 0u) << rowName;
      EXPECT_EQ(Interpreter::getExecutionDepth(), 0u) << rowName;
      EXPECT_EQ(Interpreter::getPendingObjectCount(), 0u) << rowName;
      EXPECT_EQ(STR.startStackSize, 0u) << rowName;
      EXPECT_EQ(STR.numFrames, 0u) << rowName;
      EXPECT_EQ(gEvalState.getStackDepth(), 0u) << rowName;
   }
};

TEST_F(ScriptCallsTest, CallsUnwindAndTraceAsEver)
{
   for (const ConformanceCase& row : gCallRows)
   {
      EXPECT_EQ(run(row.script), row.expected) << row.name << " from source";
      gEvalState.traceOn = false;
      expectBalancedStacks(row.name);
      EXPECT_EQ(run("function rcNext(%n) { return %n * 2; } echo(rcNext(21));"), "42") << row.name;
      Sim::shutdown();
      Sim::init();
      EXPECT_EQ(runCompiled(row.script), row.expected) << row.name << " from a compiled file";
      gEvalState.traceOn = false;
      expectBalancedStacks(row.name);
   }
}

// Trace switched on just above the depth limit: the refused call's message,
// then one leaving line per unwound call, each at its caller's indentation.
TEST_F(ScriptCallsTest, TraceWhileACallIsRefused)
{
   const std::string output = run("function rcW(%n) { if (%n == 797) trace(1); return rcW(%n + 1); } rcW(0);");
   gEvalState.traceOn = false;
   std::vector<std::string> lines;
   for (size_t at = 0; at <= output.size();)
   {
      const size_t end = std::min(output.find('\n', at), output.size());
      lines.push_back(output.substr(at, end - at));
      at = end + 1;
   }
   const U32 depth = Interpreter::MaxCallDepth;
   ASSERT_EQ(lines.size(), 4 + depth);
   const auto indented = [](U32 levels, const std::string& text) { return std::string(levels * 3, ' ') + text; };
   EXPECT_EQ(lines[0], indented(depth - 1, "Console trace is on."));
   EXPECT_EQ(lines[1], indented(depth - 1, "Entering rcW(798)"));
   EXPECT_EQ(lines[2], indented(depth, "Entering rcW(799)"));
   EXPECT_EQ(lines[3], indented(depth + 1, "Script stack overflow: rcW called 800 levels deep; script execution stopped."));
   for (U32 i = 0; i < depth; i++)
      EXPECT_EQ(lines[4 + i], indented(depth - i, "Leaving rcW() - return ")) << i;
   expectBalancedStacks("trace");
}

// A run budget used up deep in calls with values pending everywhere stops
// them all; the next run with a new budget starts from balanced stacks.
TEST_F(ScriptCallsTest, RunBudgetUsedUpDeepInCalls)
{
   const char* const scripts[] = {
      "function rcBud(%n) { return 1.5 + rcBud(%n + 1) * 2; } echo(\"start\"); rcBud(0);",
      "function rcBudS(%n) { return \"a\" @ rcBudS(%n + 1) @ \"b\"; } echo(\"start\"); rcBudS(0);",
      "function rcBudL(%n) { for (%i = 0; ; %i++) $rcBudSpin = %i @ rcBudL(%n + 1); } echo(\"start\"); rcBudL(0);",
   };
   for (const char* script : scripts)
   {
      Interpreter::setRunBudget(300);
      EXPECT_EQ(run(script), "start\nScript run budget used up; script execution stopped.") << script;
      Interpreter::setRunBudget(0);
      expectBalancedStacks(script);
      EXPECT_EQ(run("function rcNext(%n) { return %n * 2; } echo(rcNext(21));"), "42") << script;
   }
}

// Building ever longer variable names costs the budget by their length, so
// a loop whose work grows with the square of its turns stops well before a
// loop of the same turns with short names would.
TEST_F(ScriptCallsTest, RunBudgetChargesLongVariableNames)
{
   struct Case
   {
      const char* piece;
      int fewestTurns;
      int mostTurns;
   };
   const Case cases[] = {
      {"", 290, 300},            // names stay short: one unit a turn
      {"abcdefghijklmnop", 60, 120}, // grows 16 bytes a turn
   };
   for (const Case& c : cases)
   {
      Interpreter::setRunBudget(300);
      const std::string script = std::string("$rcTurns = 0; for (%i = 0; ; %i++) { $rcName[%s] = 1; %s = %s @ \"") +
                                 c.piece + "\"; $rcTurns = %i; }";
      run(script.c_str());
      Interpreter::setRunBudget(0);
      expectBalancedStacks(c.piece);
      const int turns = std::stoi(run("echo($rcTurns);"));
      EXPECT_GE(turns, c.fewestTurns) << c.piece;
      EXPECT_LE(turns, c.mostTurns) << c.piece;
   }
}
} // namespace
} // namespace interpTest
