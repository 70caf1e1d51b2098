// What the interpreter remembers between instructions or takes a shortcut
// through (local variable slots,
// the last object named, global array elements (also by a local index), an object's last field, a
// class's last missing field name, a number variable's text, the last number
// formatted, a comparison feeding a jump)
// must never change what a script sees: each row reaches a case where a remembered answer would be stale.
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
   // Global array elements: an element's entry is remembered by its array's name and index.
   {"DeletedElementsAreGoneAndMadeAnew",
    "$rlArr[3] = 5; echo($rlArr[3]); deleteVariables(\"$rlArr*\"); echo(\"[\" @ $rlArr[3] @ \"]\");"
    " $rlArr[3] = 6; echo($rlArr[3] @ $rlArr3);",
    "5\n[]\n66"},
   {"AnElementIsTheVariableOfItsJoinedName",
    "$rlB12 = \"x\"; echo($rlB[12] @ $rlB1[2] @ $RLB[12] @ $rlB[1, 2]); $rlB[12] = \"y\"; echo($rlB12);", "xxx\ny"},
   {"IndexesWithALeadingZeroOrASignAreOtherNames",
    "$rlC[5] = \"five\"; $rlC[\"05\"] = \"oh\"; $rlC[-5] = \"minus\";"
    " echo($rlC[5] @ \" \" @ $rlC05 @ \" \" @ $rlC[\"-5\"] @ \" \" @ $rlC[0] @ \"|\");",
    "five oh minus |"},
   {"ElementsOfSeveralArraysSideBySide",
    "for (%i = 0; %i < 3; %i++) { $rlD[%i] = %i; $rlE[%i] = -%i; $rlF[%i] = %i * 2; }"
    " echo($rlD[2] @ $rlE[2] @ $rlF[2] @ $RLD[1] @ $rlD1);",
    "2-2411"},
   {"ArrayNamesOfEveryLengthStayApart",
    "for (%i = 0; %i < 2; %i++) { $rlAb[%i] = \"a\" @ %i; $rlAc[%i] = \"b\" @ %i; $rlEight[%i] = \"c\" @ %i;"
    " $rlEighu[%i] = \"d\" @ %i; $rlNineLongA[%i] = \"e\" @ %i; $rlNineLongB[%i] = \"f\" @ %i;"
    " $rlSixteenCharsX[%i] = \"g\" @ %i; $rlSixteenCharsY[%i] = \"h\" @ %i; }"
    " echo($rlAb[1] @ $rlAc[1] @ $rlEight[1] @ $rlEighu[1] @ $rlNineLongA[1] @ $rlNineLongB[1]"
    " @ $rlSixteenCharsX[1] @ $rlSixteenCharsY[1] @ $rlSixteenCharsX[0] @ $rlAb[0]);",
    "a1b1c1d1e1f1g1h1g0a0"},
   {"FarAndHugeIndexesStayByName",
    "$rlG[0] = \"a\"; $rlG[5000000] = \"b\"; $rlG[12345678901] = \"c\";"
    " echo($rlG[0] @ $rlG[5000000] @ $rlG5000000 @ $rlG[12345678901]);",
    "abbc"},
   {"ReadingAMissingElementMakesNothing",
    "deleteVariables(\"$rlH*\"); echo(\"[\" @ $rlH[7] @ \"]\"); $rlH[7] = 1; echo($rlH[7]); export(\"$rlH*\");",
    "[]\n1\n$rlH7 = 1;"},
   {"LocalArraysStayInTheirFrame",
    "function rlI(%v) { %a[1] = %v; if (%v < 2) rlI(%v + 1); return %a[1]; } echo(rlI(0));", "0"},
   // Elements by a local index: the index variable's text names the element, whatever kind of value it holds.
   {"ElementsByLocalsOfEveryKind",
    "function rlP() { %int = 7; %float = 7.5 - 0.5; %text = \"07\"; %negZero = -0 * 1; %million = 1e6 * 1;"
    " %half = 2.5; %empty = \"\"; %low = 1 << 31; %high = 2147483647; %minus = -3; %shown = 4 * 1; %s = %shown @ \"\";"
    " %huge = 16777216; %nan = \"nan\" * 1; %spaced = \" 5\";"
    " $rlP[%int] = \"int\"; $rlP[%float] = $rlP[%float] @ \"+float\"; $rlP[%text] = \"text\";"
    " $rlP[%negZero] = \"negZero\"; $rlP[%million] = \"million\"; $rlP[%half] = \"half\"; $rlP[%empty] = \"empty\";"
    " $rlP[%low] = \"low\"; $rlP[%high] = \"high\"; $rlP[%minus] = \"minus\"; $rlP[%shown] = \"shown\";"
    " $rlP[%huge] = \"huge\"; $rlP[%nan] = \"nan\"; $rlP[%spaced] = \"spaced\";"
    " echo($rlP7 @ \" \" @ $rlP[\"07\"] @ \" \" @ $rlP[\"-0\"] @ \" \" @ $rlP[\"1e+06\"] @ \" \" @ $rlP[\"2.5\"]);"
    " echo($rlP @ \" \" @ $rlP[\"-2147483648\"] @ \" \" @ $rlP2147483647 @ \" \" @ $rlP[\"-3\"] @ \" \" @ $rlP4"
    " @ \" \" @ $rlP16777216 @ \" \" @ $rlP[%nan] @ \" \" @ $rlP[\" 5\"] @ \" \" @ $rlP5);"
    " echo($rlP[%int] @ $rlP[%float] @ $rlP[%text] @ $rlP[%negZero] @ $rlP[%million] @ $rlP[%half] @ $rlP[%empty]"
    " @ $rlP[%low] @ $rlP[%high] @ $rlP[%minus] @ $rlP[%shown] @ $rlP[%huge] @ $rlP[%spaced]); } rlP();",
    "int+float text negZero million half\nempty low high minus shown huge nan spaced \n"
    "int+floatint+floattextnegZeromillionhalfemptylowhighminusshownhugespaced"},
   {"AnElementSelectionLeavesItsNameAsTheCurrentString",
    "function rlQ(%i) { %s += $rlQ[%i]; } function rlQf(%i) { %j = %i * 1; %s += $RLQ[%j]; }"
    " function rlQu(%i) { %s += $rlQ[%i]; %s += $rlQ[%undefined]; } $rlQ3 = 1;"
    " echo(rlQ(3) @ \" \" @ rlQ(12) @ \" \" @ rlQf(3) @ \" \" @ rlQf(40) @ \" \" @ rlQu(3) @ \" \" @ rlQ(\"x\"));",
    "$rlQ3 $rlQ12 $rlQ3 $rlQ40 $rlQ $rlQx"},
   {"ElementsMadeAndDroppedByNameMeetTheLocalIndex",
    "function rlR() { for (%i = 0; %i < 3; %i++) $rlR[%i] = %i + 10; %j = 1; deleteVariables(\"$rlR1\");"
    " echo(\"[\" @ $rlR[%j] @ \"]\" @ $rlR[%j + 1]); eval(\"$rlR1 = 7;\"); echo($rlR[%j]); $rlR[%j] += 1; echo($rlR1);"
    " deleteVariables(\"$rlR*\"); echo(\"[\" @ $rlR[%j] @ \"]\"); $rlR[%j] = \"again\"; export(\"$rlR*\");"
    " $rlR[%j] = \"\"; echo(\"[\" @ $RLR1 @ \"]\"); } rlR();",
    "[]12\n7\n8\n[]\n$rlR1 = \"again\";\n[]"},
   {"AFunctionWithElementsRunsTwiceAndInNestedCalls",
    "function rlS(%n) { for (%i = 0; %i < %n; %i++) { $rlS[%i] = %n; %t = %t + $rlS[%i]; }"
    " if (%n > 1) %t = %t + rlS(%n - 1); return %t; } echo(rlS(3) @ \" \" @ rlS(3) @ \" \" @ $rlS0 @ $rlS2);",
    "14 14 13"},
   // Fields: the last field an object found is found first, and the last dynamic field an access reached is
   // reached again; values keep their buffer when they fit.
   {"FieldValuesGrowShrinkAndGo",
    "%o = new ScriptObject() {}; %o.f = \"a\"; %o.f = \"a much longer text than before\"; echo(%o.f);"
    " %o.f = \"b\"; echo(%o.f); %o.f = \"\"; echo(\"[\" @ %o.f @ \"]\"); %o.g = 1; %o.f = 2;"
    " echo(%o.f @ %o.g); %o.f = %o.f @ %o.f; echo(%o.f); %o.delete();",
    "a much longer text than before\nb\n[]\n21\n22"},
   {"StaticAndDynamicFieldsOfOneObject",
    "%o = new ScriptObject() { internalName = \"in\"; }; %o.dyn = 3; echo(%o.internalName @ %o.dyn);"
    " %o.internalName = \"out\"; %o.dyn = %o.dyn + 1; echo(%o.internalName @ %o.dyn @ %o.getFieldValue(dyn));"
    " %p = new ScriptObject() {}; %p.dyn = 7; echo(%o.dyn @ %p.dyn); %o.delete(); %p.delete();",
    "in3\nout44\n47"},
   {"IndexedFieldsAreFieldsOfTheirJoinedNames",
    "%o = new ScriptObject() {}; %o.list[1] = \"x\"; %o.list1 = %o.list1 @ \"y\"; echo(%o.list[1] @ %o.list1);"
    " %o.delete();",
    "xyxy"},
   {"MissingStaticNamesAmongStaticOnes",
    "%o = new ScriptObject() {}; %o.zz = 1; echo(%o.zz @ %o.internalName); %o.internalName = \"q\"; %o.yy = 2;"
    " echo(%o.zz @ %o.internalName @ %o.yy @ %o.zz); %g = new SimGroup() {}; %g.zz = 3; %g.internalName = \"r\";"
    " echo(%g.zz @ %o.zz @ %g.internalName @ %o.internalName); %o.delete(); %g.delete();",
    "1\n1q21\n31rq"},
   {"RememberedFieldsFollowObjectsAndFieldsThatGo",
    "function rlT(%o, %by) { %o.f = %o.f + %by; return %o.f; }"
    " %a = new ScriptObject() {}; %b = new ScriptObject() {}; echo(rlT(%a, 1) @ rlT(%a, 1) @ rlT(%b, 5) @ rlT(%a, 1));"
    " %a.f = \"\"; echo(\"[\" @ %a.f @ \"]\" @ rlT(%a, 2)); %a.setFieldValue(f, 7); echo(rlT(%a, 1) @ %a.getFieldValue(f));"
    " %a.setFieldValue(f, \"\"); echo(rlT(%a, 1) @ %a.getDynamicFieldCount()); %a.delete(); %b.delete();"
    " %c = new ScriptObject() {}; echo(rlT(%c, 4) @ \" \" @ %c.getDynamicFieldCount()); %c.g1 = 1;"
    " for (%i = 0; %i < 2; %i++) { %c.g[1] = %c.g1 + 1; %c.g1 = %c.g[1] * 2; %c.h = %c.g1; } echo(%c.g1 @ %c.h @ %c.g[1]);"
    " %c.internalName = 5; %c.internalName = %c.internalName + rlT(%c, 1); echo(%c.internalName @ %c.f); %c.delete();",
    "1253\n[]2\n88\n11\n4 1\n101010\n105"},
   {"AFieldOfAnObjectDeletedMeanwhile",
    "function RlKill::kill(%this) { %this.f = 1; %this.f = %this.f + 1; %was = %this.f; %this.delete();"
    " %this.f = %this.f + 1; return %was @ \"[\" @ %this.f @ \"]\"; }"
    " %o = new ScriptObject() { class = RlKill; }; echo(%o.kill()); %p = new ScriptObject() { class = RlKill; };"
    " echo(%p.kill());",
    "2[]\n2[]"},
   {"FieldNumbersAtTheEdges",
    "function rlU(%o) { %o.n = -0 * 1; %r = %o.n @ \" \" @ %o.n + 1; %o.n = 1e6 * 1; %r = %r @ \" \" @ %o.n @ \" \" @ %o.n - 1;"
    " %o.n = 1 << 31; %r = %r @ \" \" @ %o.n @ \" \" @ (%o.n | 0) @ \" \" @ %o.n * 1; %o.n = \"nan\";"
    " %r = %r @ \" \" @ %o.n + 1 @ \" \" @ (%o.n | 0); %o.n = 2147483647; %o.n++; %r = %r @ \" \" @ %o.n @ \" \" @ (%o.n | 0);"
    " %o.n = 4294967296; %r = %r @ \" \" @ (%o.n | 0) @ \" \" @ %o.n + 0; %o.n = \"0x10\"; %r = %r @ \" \" @ (%o.n | 0)"
    " @ \" \" @ %o.n + 0; %o.n = 999999; %o.n += 1; return %r @ \" \" @ %o.n; }"
    " %o = new ScriptObject() {}; echo(rlU(%o)); %o.delete();",
    "-0 1 1e+06 999999 -2147483648 -2147483648 -2.14748e+09 nan 0 2.14748e+09 2 2147483647 2.14748e+09 0 16 1e+06"},
   // Variables keep their text: a number's text from its first load until it changes.
   {"ANumberVariableShownThenChanged",
    "function rlJ() { %x = 5; echo(%x @ \"\"); %x++; echo(%x); %x = \"t\"; echo(%x); %x = 2.5; echo(%x @ %x);"
    " %x = %x * 2; echo(%x); %x = 1234567; echo(%x); %x = %x * 1.0; echo(%x); %x = -0.000001; echo(%x @ %x);"
    " %x = 3 << 2; echo(%x); %x = \"\"; echo(\"[\" @ %x @ \"]\"); } rlJ();",
    "5\n6\nt\n2.52.5\n5\n1234567\n1.23457e+06\n-1e-06-1e-06\n12\n[]"},
   {"EachActivationShowsItsOwnNumbers",
    "function rlK(%n) { %x = %n * 2; %s = %x @ \"\"; return %s @ %x; } echo(rlK(1) @ rlK(2));"
    " function rlL(%set) { if (%set) { %x = 7; %y = %x @ \"\"; } return \"[\" @ %x @ \"]\"; } echo(rlL(1) @ rlL(0));",
    "2244\n[7][]"},
   {"AGlobalNumberChangedByNameAfterItWasShown",
    "$rlN = 4; echo($rlN); eval(\"$rlN = 5;\"); echo($rlN); $rlN += 1; echo($rlN); deleteVariables(\"$rlN\");"
    " echo(\"[\" @ $rlN @ \"]\"); $rlN = 8; echo($rlN);",
    "4\n5\n6\n[]\n8"},
   {"TextsLongAndShortKeepTheirLength",
    "%t = \"a long text of many words, longer than sixteen\"; echo(%t); %t = \"ab\"; echo(%t @ %t); %t = 12;"
    " echo(%t); %t = %t @ \"345678901234567890\"; echo(%t); %t = %t + 0; echo(%t);",
    "a long text of many words, longer than sixteen\nabab\n12\n12345678901234567890\n1.23457e+19"},
   // Comparisons: taken straight by a conditional jump after them, pushed otherwise.
   {"ComparisonsAsConditionsAndAsValues",
    "function rlM(%a, %b) { %r = \"\"; if (%a < %b) %r = %r @ \"lt\"; if (!(%a >= %b)) %r = %r @ \"!ge\";"
    " if (%a $= %b) %r = %r @ \"eq\"; if (%a !$= %b) %r = %r @ \"ne\"; %v = %a < %b; %w = %a $= %b;"
    " %t = %a == %b ? \"same\" : \"other\"; %n = 0; while (%a < 3) { %a++; %n++; }"
    " for (%i = 0; %i != 2 && %a > 0; %i++) %n++; return %r @ %v @ %w @ %t @ %n; }"
    " echo(rlM(1, 2)); echo(rlM(\"x\", \"X\")); echo(rlM(5, 5));",
    "lt!gene10other4\neq01same5\neq01same2"},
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
