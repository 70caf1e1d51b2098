// What the interpreter remembers between instructions or takes a shortcut
// through (local variable slots,
// the last object named (also by its id's number), global array elements (also by a local index), an
// object's last field and its value's parses, a
// class's last missing field name, a number variable's text, the last number
// formatted, a comparison feeding a jump, the fused instructions of function
// bodies, a result dropped unread)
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
   {"AnArgumentBoundFromANumberIndexesLikeItsText",
    "function rlT(%i) { $rlT[%i] = %i; return $rlT[%i] + $rlT[%i]; }"
    " echo(rlT(7) @ \" \" @ rlT(\"07\") @ \" \" @ $rlT7 @ \" \" @ $rlT07 @ \" \" @ rlT(-1) @ \" \" @ $rlT[\"-1\"]);",
    "14 14 7 07 -2 -1"},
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
   {"ARememberedElementLeavesItsNameAsTheCurrentString",
    "function rlY(%i) { %s += $rlY[%i]; } function rlYc(%i) { $rlY[%i] += 1; } $rlY[3] = 1;"
    " echo(rlY(3) @ \" \" @ rlY(3) @ \" \" @ rlY(4) @ rlY(4) @ \" \" @ rlYc(3) @ rlYc(3) @ \" \" @ $rlY3);",
    "$rlY3 $rlY3 $rlY4$rlY4 $rlY3$rlY3 3"},
   {"AnElementStoreLeavesItsValueAsTheCurrentString",
    "function rlV(%i, %v) { $rlV[%i] = %v; } function rlVn(%i) { %v = %i * 2; $rlV[%i] = %v; }"
    " echo(rlV(1, 5) @ \"|\" @ rlV(1, \"t\") @ \"|\" @ rlVn(3) @ \"|\" @ rlVn(3) @ \"|\" @ $rlV1 @ $rlV3);",
    "5|t|6|6|t6"},
   {"ElementsStoredFromLocalsOfEveryKind",
    "function rlW() { %v[0] = \"007\"; %v[1] = \"1e3\"; %v[2] = 7 | 0; %v[3] = 2.5; %v[4] = 1e6 * 1; %v[5] = -0 * 1;"
    " %v[6] = 1 << 31; %v[7] = \" 12abc\"; %v[8] = \"\"; %v[9] = 999999 + 0;"
    " for (%k = 0; %k < 2; %k++) for (%i = 0; %i < 10; %i++) { %x = %v[%i]; $rlW[%i] = %x; }"
    " for (%i = 0; %i < 10; %i++) %r = %r @ $rlW[%i] @ \"=\" @ ($rlW[%i] | 0) @ \"=\" @ $rlW[%i] * 1 @ \";\";"
    " echo(%r); echo($rlW0 @ $rlW1 @ $rlW2 @ $rlW6); export(\"$rlW2\"); } rlW();",
    "007=7=7;1e3=1=1000;7=7=7;2.5=2=2.5;1e+06=1=1e+06;-0=0=-0;-2147483648=-2147483648=-2.14748e+09;"
    " 12abc=12=12;=0=0;999999=999999=999999;\n0071e37-2147483648\n$rlW2 = \"7\";"},
   {"AnElementStoredFromItself",
    "function rlX() { $rlX3 = \"self\"; %i = 3; for (%k = 0; %k < 2; %k++) $rlX[%i] = $rlX3; $rlX[%i] = $rlX[%i];"
    " return $rlX[%i] @ $rlX3; } echo(rlX());",
    "selfself"},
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
   // A field value keeps its parses beside its text until any store replaces it.
   {"FieldParsesFollowEveryStore",
    "function rlV(%o) { return (%o.n + 0) @ \"|\" @ (%o.n | 0); }"
    " function rlW() { %o = new ScriptObject() {}; %o.n = 2 + 3; %r = rlV(%o);"
    " %o.setFieldValue(n, \"0x10\"); %r = %r @ \" \" @ rlV(%o); %o.n = 1 / 3; %r = %r @ \" \" @ %o.n * 3;"
    " %o.n = 1234567 * 1; %r = %r @ \" \" @ rlV(%o); %o.n = 6 | 0; eval(\"%o.n = \\\"7x\\\";\"); %r = %r @ \" \" @ rlV(%o);"
    " %o.n = (1 + 1) @ \"5\"; %r = %r @ \" \" @ rlV(%o); %o.n = 4 + 0; %o.n = %o.n @ \"1\"; %r = %r @ \" \" @ rlV(%o);"
    " %o.n[1] = 2 + 3; %r = %r @ \" \" @ (%o.n1 + 1) @ rlV(%o); %o.n = 8 + 0; %o.n += 1;"
    " %r = %r @ \" \" @ rlV(%o) @ %o.getFieldValue(n); %o.n = -1 | 0; %r = %r @ \" \" @ (%o.n >> 1);"
    " %o.delete(); return %r; } echo(rlW());",
    "5|5 16|0 0.999999 1.23457e+06|1 7|7 25|25 41|41 641|41 9|99 2147483647"},
   // A field of the object a local names, read and assigned as one step: the assignment's value is the
   // current string after it, whatever became of the object meanwhile.
   {"FieldAssignmentsOfALocalsObjectLeaveTheirValue",
    "function rlFr(%o, %by) { %o.n = %o.n + %by; } function rlFi(%o, %bits) { %o.n = %o.n | %bits; }"
    " function rlFkill(%o) { %o.delete(); return 2; } function rlFk(%o) { %o.n = %o.n + rlFkill(%o); }"
    " function rlFs(%o) { %o.s = %o.n; return %o.s @ \"|\" @ %o.s + 1; }"
    " %o = new ScriptObject(RlFobj) {}; %id = %o.getId(); %num = %id | 0;"
    " echo(rlFr(%o, 1) @ \" \" @ rlFr(%id, 0.5) @ \" \" @ rlFr(%num, -2.5) @ \" \" @ rlFi(%num, 6) @ \" \""
    " @ rlFr(RlFobj, 5) @ \" \" @ rlFr(%num, 999995) @ \" \" @ rlFs(%num) @ \" \" @ rlFi(%num, 1 << 31));"
    " %o.delete(); %o = new ScriptObject() { n = 4; }; %num = %o | 0;"
    " echo(rlFk(%num) @ \" [\" @ %num.n @ \"]\" @ rlFr(%num, 1) @ \"[\" @ rlFi(%num, 3) @ \"]\");",
    "1 1.5 -1 -1 4 999999 999999|1e+06 -2146483649\n2 []1[3]"},
   // A field reached by the id a local holds: the object and field remembered together, through other
   // objects, stores by name, a removed field, a new object and a deletion.
   {"FieldsOfObjectsByTheIdsLocalsHold",
    "function rlQ(%o) { %o.f = %o.f + 1; return %o.f; } function rlQr(%o) { return %o.f + 0; }"
    " %a = new ScriptObject(RlQa) { f = 10; }; %b = new ScriptObject() { f = 20; }; %ia = %a | 0; %ib = %b | 0;"
    " %r = rlQ(%ia) @ rlQ(%ib) @ rlQ(%ia) @ \" \" @ RlQa.f @ rlQr(%ia); RlQa.f = 5; %r = %r @ \" \" @ rlQr(%ia) @ rlQ(%ia);"
    " %a.setFieldValue(f, \"\"); %r = %r @ \" [\" @ %a.f @ \"]\" @ rlQr(%ia) @ rlQ(%ia) @ %a.getDynamicFieldCount();"
    " %c = new ScriptObject() { f = 30; }; %r = %r @ \" \" @ rlQr(%ia) @ rlQ(%c | 0) @ rlQr(%ia);"
    " %a.delete(); %r = %r @ \" [\" @ rlQr(%ia) @ rlQ(%ia) @ \"]\" @ rlQ(%ib); %b.delete(); %c.delete(); echo(%r);",
    "112112 1212 56 []011 1311 [0]22"},
   // A result dropped unread may go without its text; one read afterwards by anything keeps it.
   {"ResultsDroppedReadOrTakenAsNumbers",
    "function RlDrop::bump(%this, %by) { %this.n = %this.n + %by; } function RlDrop::name(%this) { %this.internalName = %this.internalName + 1; }"
    " function RlDrop::last(%this) { %this.bump(2); } function RlDrop::kill(%this) { %this.n = %this.n + 1; %this.delete(); %this.n = %this.n + 1; }"
    " function rlDropAll(%o) { for (%i = 0; %i < 3; %i++) { %o.bump(1); %o.name(); strlen(%i); %o.getId(); getWord(\"a b\", 1); } %o.bump(1);"
    " %r = %o.n @ \"|\" @ %o.internalName @ \"|\" @ %o.bump(1) @ \"|\" @ %o.bump(0.5) + 1 @ \"|\" @ (%o.bump(-1.5) | 0);"
    " %r = %r @ \"|\" @ %o.last() @ \"|\" @ %o.name() @ \"|\" @ %o.getId().bump(1); return %r; }"
    " %o = new ScriptObject() { class = RlDrop; }; echo(rlDropAll(%o)); %o.bump(1); echo(%o.n); %o.kill(); echo(%o.kill() @ \"[\" @ %o.n @ \"]\");"
    " %p = new ScriptObject() { class = RlDrop; }; %p.kill(); $rlDropQ = new ScriptObject() { n = 5; };"
    " function rlDropT() { %q = $rlDropQ | 0; %q.n = %q.n + 1; } function rlDropRun() { rlDropT(); rlDropT(); }"
    " rlDropRun(); trace(1); rlDropRun(); trace(0); echo($rlDropQ.n); $rlDropQ.delete();",
    "4|3|5|6.5|4|6|4|7\n8\n[]\n   Console trace is on.\n   Entering rlDropRun()\n      Entering rlDropT()\n"
    "      Leaving rlDropT() - return 8\n      Entering rlDropT()\n      Leaving rlDropT() - return 9\n"
    "   Leaving rlDropRun() - return 9\nConsole trace is off.\n9"},
   // An id's object is found by its number where the id is known as one.
   {"AnIdsObjectFoundByItsNumber",
    "function RlNum::hit(%this) { return \"hit\" @ %this.f; }"
    " function rlX() { %a = new ScriptObject(RlNumA) { class = RlNum; f = \"a\"; };"
    " %b = new ScriptObject() { class = RlNum; f = \"b\"; }; %ia = %a | 0; %ib = %b | 0;"
    " %r = %ia.f @ RlNumA.f @ %ib.f @ %ia.f @ %ia.hit() @ %ib.hit();"
    " eval(\"%r = %r @ \" @ %ib @ \".hit() @ \" @ %ia @ \".f;\"); %n = -1 | 0; %z = 0 | 0; %h = %a + 0.5 - 0.5;"
    " %r = %r @ \"[\" @ %n.f @ %z.f @ \"]\" @ %h.f; %a.delete(); %r = %r @ \"[\" @ %ia.f @ %ia.hit() @ \"]\" @ %ib.f;"
    " %c = new ScriptObject() { f = \"c\"; }; %ic = %c | 0; %r = %r @ %ic.f @ \"[\" @ %ia.f @ \"]\";"
    " %b.delete(); %c.delete(); return %r; } echo(rlX());",
    "aabahitahitbhitba[]a[]bc[]"},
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
   {"NumbersShownInBuffersOfEverySize",
    "function rlSh(%a) { %r = %a @ \"|\"; %a = \"a text longer than sixteen bytes\"; %a = 7; %r = %r @ %a @ \"|\";"
    " %a = 1e15 + 0.5; return %r @ %a; } %o = new ScriptObject() {}; %id = %o.getId();"
    " echo(rlSh(\"a text longer than sixteen bytes\") SPC (rlSh(%id) $= (%id @ \"|7|1e+15\")) SPC rlSh(-2147483648)"
    " SPC rlSh(12345678901234567)); %o.delete();",
    "a text longer than sixteen bytes|7|1e+15 1 -2.14748e+09|7|1e+15 2147483647|7|1e+15"},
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
   // Numbers that cross a script call beside their texts (arguments and
   // results): every reader of the text still sees the text.
   {"KnownNumbersAtTheEdgesOfTheirTexts",
    "function rkId(%v) { return %v; } function rkAll(%v) { return %v @ \"|\" @ (%v | 0) @ \"|\" @ (%v + 0); }"
    " echo(rkAll(2147483647 | 0) @ \" \" @ rkAll(-2147483648 | 0) @ \" \" @ rkAll(4294967301 | 0));"
    " echo(rkAll(2147483647 + 0) @ \" \" @ rkAll(-2147483648 + 0) @ \" \" @ rkAll(999999 + 1) @ \" \" @ rkAll(-999999 - 0));"
    " echo(rkAll(-0 * 1) @ \" \" @ rkAll(0 / 0) @ \" \" @ rkAll(1 / 0) @ \" \" @ rkAll(-1 / 0) @ \" \" @ rkAll(0.5 * 3));"
    " echo(rkId(rkId(3000000000 | 0)) + 0 @ \" \" @ (rkId(3000000000 | 0) | 0) @ \" \" @ (rkId(16777217 | 0) + 0));"
    " %i = 7 | 0; %f = 3 * 1.0; %t = \"0x10\"; %s = \" 12abc\"; echo(rkAll(%i) @ \" \" @ rkAll(%f) @ \" \" @ rkAll(%t) @ \" \" @ rkAll(%s));"
    " echo(rkId(%i) * 2 @ \" \" @ rkId(%f) * 2 @ \" \" @ rkId(%t) * 2 @ \" \" @ (rkId(%s) | 1) @ \" \" @ (rkId(-5 | 0) | 0));",
    "2147483647|2147483647|2.14748e+09 -2147483647|-2147483647|-2.14748e+09 2147483647|2147483647|2.14748e+09\n"
    "2.14748e+09|2|2.14748e+09 -2.14748e+09|-2|-2.14748e+09 1e+06|1|1e+06 -999999|-999999|-999999\n"
    "-0|0|0 -nan|0|-nan inf|0|inf -inf|0|-inf 1.5|1|1.5\n"
    "2.14748e+09 2147483647 1.67772e+07\n"
    "7|7|7 3|3|3 0x10|0|16  12abc|12|12\n"
    "14 6 32 13 -5"},
   {"KnownNumbersReadByNameEvalTraceAndNatives",
    "function rkEval(%v) { eval(\"%w = %v @ \\\"!\\\";\"); return %w @ strlen(%v); }"
    " echo(rkEval(3 + 4) @ rkEval(999999 + 1) @ rkEval(-0 * 1) @ rkEval(12 | 0));"
    " echo(strlen(999999 + 1) @ getWord(\"a b c\", 3 - 1) @ getWord(\"a b c\", 1 | 0));"
    " function rkTwice(%v) { return %v * 2; } echo(rkTwice(3) @ \"t\" @ strlen(rkTwice(500000)) @ rkTwice(0.25));"
    " function rkPair(%a, %b) { return %a @ \"/\" @ %b; } echo(rkPair(1 + 1) @ \" \" @ rkPair(1 + 1, 2 | 0, 3 + 3));"
    " trace(1); %r = rkTwice(20 + 1) + 0; trace(0); echo(%r);",
    "7!11e+06!5-0!212!2\n5cb\n6t50.5\n2/ 2/2\n   Console trace is on.\n   Entering rkTwice(21)\n"
    "   Leaving rkTwice() - return 42\nConsole trace is off.\n42"},
   {"IntegerLiteralsAsArguments",
    "function rkLit(%v) { return %v @ \"|\" @ (%v | 0) @ \"|\" @ (%v + 0); }"
    " function RkLitNs::twice(%this, %v) { return %v * 2; }"
    " echo(rkLit(1) @ \" \" @ rkLit(0) @ \" \" @ rkLit(\"01\") @ \" \" @ rkLit(\"-0\") @ \" \" @ rkLit(-0) @ \" \" @ rkLit(007)"
    " @ \" \" @ rkLit(\"+5\"));"
    " echo(rkLit(-999999999) @ \" \" @ rkLit(999999999) @ \" \" @ rkLit(2147483648) @ \" \" @ rkLit(\"12 \") @ \" \" @ rkLit(-7)"
    " @ \" \" @ rkLit(\"-12\"));"
    " echo(getWord(\"a b c\", 1) @ strlen(123456789) @ rkLit(1).rkNoMethod(2));"
    " %o = new ScriptObject() { class = RkLitNs; }; echo(%o.getId().twice(3) * 1 @ \" \" @ %o.twice(-4)); %o.delete();",
    "1|1|1 0|0|0 01|1|1 -0|0|0 -0|0|0 7|7|7 +5|5|5\n"
    "-1e+09|-1|-1e+09 999999999|999999999|1e+09 2147483647|2147483647|2.14748e+09 12 |12|12 -7|-7|-7 -12|-12|-12\n"
    "b9\n6 -8"},
   // Methods: a namespace remembers the last name it found until any table changes.
   {"MethodsRedefinedPackagedAndOnOtherObjects",
    "function RkMemo::f(%this) { return \"a\"; } function RkMemo2::f(%this) { return \"c\"; }"
    " package RkMemoPack { function RkMemo::f(%this) { return \"p\"; } };"
    " %o = new ScriptObject() { class = RkMemo; }; %p = new ScriptObject() { class = RkMemo2; }; %r = \"\";"
    " for (%i = 0; %i < 6; %i++) { %r = %r @ %o.f() @ %p.f() @ \".\";"
    " if (%i == 0) eval(\"function RkMemo::f(%this) { return \\\"b\\\"; }\"); if (%i == 1) activatePackage(RkMemoPack);"
    " if (%i == 2) deactivatePackage(RkMemoPack); if (%i == 3) %o.delete();"
    " if (%i == 4) %o = new ScriptObject() { class = RkMemo2; }; } echo(%r); %o.delete(); %p.delete();",
    "ac.bc.pc.bc.c.cc."},
   // A method call finds the object from its first argument and the method through that object's namespace
   // now: each call after a relink, a package, a deletion, a new object or a negative number.
   {"MethodsAfterRelinksRemovalsAndNewObjects",
    "function RkRoot::f(%this) { return \"r\"; } function RkOther::f(%this) { return \"o\"; }"
    " %o = new ScriptObject() { class = RkLeaf; superClass = RkRoot; }; %id = %o | 0; %r = %o.f() @ %id.f();"
    " %p = new ScriptObject() { class = RkOtherLeaf; superClass = RkOther; }; %r = %r @ %p.f() @ %id.f();"
    " package RkLeafPack { function RkLeaf::f(%this) { return \"l\" @ %this.n; } }; activatePackage(RkLeafPack);"
    " %o.n = 1; %r = %r @ %id.f() @ %o.f(); deactivatePackage(RkLeafPack); %r = %r @ %id.f(); %o.delete();"
    " %r = %r @ \"[\" @ %id.f() @ \"]\"; %q = new ScriptObject() { class = RkOther; }; %r = %r @ %q.f() @ %p.f();"
    " %m = -1 | 0; %r = %r @ \"[\" @ %m.n @ \"]\" @ %q.f(); %q.delete(); %p.delete(); echo(%r);",
    "rrorl1l1r[]oo[]o"},
   // A method call's object by its first argument: an id's number (its text written or not), a name, a
   // text that is no id; %this bound from the number and read as text by name, by eval, by natives and by
   // method calls made on it, natives and parent natives reading argv.
   {"MethodObjectsByNumberNameAndText",
    "function RlMo::f(%this, %v) { return (%this $= %this.getId()) @ %this.tag @ %v; }"
    " function RlMo::g(%this) { eval(\"%t = %this;\"); return (%t == %this.getId()) @ strlen(%this) - strlen(%this.getId())"
    " @ %this.f(1) @ (%this | 0).f(2) @ ((%this @ \"\") - %this.getId()); }"
    " function RlMo::h(%this) { %this = %this.getId() @ \" \"; return \"[\" @ %this.f(3) @ \"]\" @ strlen(%this); }"
    " function RlMo::getFieldValue(%this, %f) { return \"<\" @ Parent::getFieldValue(%this, %f) @ \">\"; }"
    " %o = new ScriptObject(RlMoA) { class = RlMo; tag = \"a\"; };"
    " %r = (%o | 0).f(0) @ %o.f(1) @ RlMoA.f(2) @ (%o + 0.0).f(3) @ \"[\" @ (-1 | 0).f(5) @ (0 | 0).f(6)"
    " @ (\"\" @ %o @ \"x\").f(7) @ \"]\" @ %o.g() @ %o.h() @ (%o | 0).getFieldValue(tag) @ ((%o | 0).getId() $= %o);"
    " %p = new ScriptObject() { class = RlMo; tag = \"p\"; }; %r = %r @ (%p | 0).f(7) @ (%o | 0).f(8) @ (%p * 1).f(9);"
    " %o.delete(); %r = %r @ \"[\" @ (%o | 0).f(9) @ %o.f(9) @ \"]\" @ %p.f(10); %p.delete(); echo(%r);",
    "1a01a10a21a3[0a7]101a11a20[0a3]5<a>11p71a81p9[]1p10"},
   // A function call with one literal argument in a body binds it straight when it is "%d" of its number and
   // the callee a script one of the same file with its argument in a slot (from the second run on, once the
   // calls have found their functions); the same calls at top level run instruction by instruction.
   {"LiteralArgumentsInFunctionBodies",
    "function rlLit(%v) { return %v @ \"|\" @ (%v | 0) @ \"|\" @ strlen(%v) @ \",\"; } function rlLitNone() { return \"n\"; }"
    " function rlLitRun() { return rlLit(1) @ rlLit(0) @ rlLit(\"01\") @ rlLit(-7) @ rlLit(2147483647) @ rlLit(1.5)"
    " @ rlLit(\"x\") @ rlLitNone(3) @ strlen(12345) @ \"[\" @ rlLitMissing(1) @ \"]\"; }"
    " echo(rlLitRun()); echo(rlLitRun()); echo(rlLit(1) @ rlLit(0) @ rlLit(\"01\") @ rlLit(-7) @ rlLit(2147483647) @ rlLit(1.5)"
    " @ rlLit(\"x\") @ rlLitNone(3) @ strlen(12345) @ \"[\" @ rlLitMissing(1) @ \"]\");",
    "1|1|1,0|0|1,01|1|2,-7|-7|2,2147483647|2147483647|10,1.5|1|3,x|0|1,n5[]\n"
    "1|1|1,0|0|1,01|1|2,-7|-7|2,2147483647|2147483647|10,1.5|1|3,x|0|1,n5[]\n"
    "1|1|1,0|0|1,01|1|2,-7|-7|2,2147483647|2147483647|10,1.5|1|3,x|0|1,n5[]"},
   // A method call on the object a local names with one number argument binds both straight when the local
   // holds an id the recent object knows and the method is a script one of the same file with both
   // arguments in slots: every other local (a float, a text, a name, no object), argument (a text, a
   // fraction, a literal that is no "%d"), method (missing, native, fewer or more arguments, a global
   // argument, a native's override) and reader of %this (by name, eval, natives) sees today's values.
   {"MethodNumberCallsOnLocalsAndArgumentsOfEveryKind",
    "function RlMn::f(%this, %v) { return (%this $= %this.getId()) @ %this.tag @ %v @ strlen(%v) @ \",\"; }"
    " function RlMn::one(%this) { return \"one\" @ %this.tag; }"
    " function RlMn::three(%this, %v, %w) { return %v @ \"[\" @ %w @ \"]\"; }"
    " function RlMn::glob(%this, $rlMnG) { return $rlMnG; }"
    " function RlMn::ev(%this, %v) { eval(\"%t = %this @ %v;\"); return (%t $= %this.getId() @ %v)"
    " @ strlen(%this) - strlen(%this.getId()); }"
    " function RlMn::setName(%this, %v) { Parent::setName(%this, \"RlMnN\" @ %v); return %this.getName(); }"
    " function rlMnRun() { %o = new ScriptObject(RlMnA) { class = RlMn; tag = \"a\"; };"
    " %p = new ScriptObject() { class = RlMn; tag = \"p\"; }; %id = %o | 0; %flt = %id + 0.5 - 0.5; %txt = %id @ \"\";"
    " %name = \"RlMnA\"; %neg = -1 | 0; %i = 2;"
    " %r = %o.f(1) @ %id.f(2) @ %flt.f(3) @ %txt.f(4) @ %name.f(5) @ \"[\" @ %neg.f(6) @ %nothing.f(7) @ \"]\";"
    " %r = %r @ %o.f(%i + 1) @ %o.f(%i | 0) @ %o.f(0.5 * 3) @ %o.f(-0 * 1) @ %o.f(\"01\") @ %o.f(1.5) @ %o.f(-7)"
    " @ %o.f(2147483647); for (%k = 0; %k < 2; %k++) %r = %r @ %o.f(%k) @ %p.f(%k * 2);"
    " %o.setHidden(1); %r = %r @ %o.one(1) @ %o.three(1) @ %o.glob(8) @ $rlMnG @ %o.ev(9) @ %o.ev(9) @ %o.isMethod(1)"
    " @ %o.isHidden() @ %o.setName(3) @ \"[\" @ %o.noSuch(1) @ \"]\"; $Con::warnUndefinedVariables = 1;"
    " %r = %r @ %o.f(%undefined + 1); $Con::warnUndefinedVariables = 0; %o.delete();"
    " %r = %r @ \"[\" @ %id.f(1) @ %o.f(2) @ \"]\" @ %p.f(3); %p.delete(); return %r; } echo(rlMnRun());",
    "Variable referenced before assignment: %undefined\n1a11,1a21,1a31,1a41,0a51,[]1a31,1a21,1a1.53,1a-02,1a012,"
    "1a1.53,1a-72,1a214748364710,1a01,1p01,1a11,1p21,onea1[]8809009001RlMnN3[]1a11,[]1p31,"},
   // ... and finds the method now: after a redefinition (in another file, by eval), a package, a deletion.
   {"MethodNumberCallsAfterRedefinitionsPackagesAndDeletions",
    "function RlMr::f(%this, %v) { return \"a\" @ %v; } package RlMrPack { function RlMr::f(%this, %v) { return \"p\" @ %v; } };"
    " function RlMr::redo(%this, %v) { eval(\"function RlMr::redo(%this, %v) { return \\\"e\\\" @ %v; }\"); return \"r\" @ %v; }"
    " function rlMrRun() { %o = new ScriptObject() { class = RlMr; }; %r = \"\";"
    " for (%i = 0; %i < 6; %i++) { %r = %r @ %o.f(%i) @ %o.redo(%i + 1) @ \".\";"
    " if (%i == 0) eval(\"function RlMr::f(%this, %v) { return \\\"b\\\" @ %v; }\"); if (%i == 1) activatePackage(RlMrPack);"
    " if (%i == 2) deactivatePackage(RlMrPack); if (%i == 3) %o.delete(); if (%i == 4) %o = new ScriptObject() {}; }"
    " %o.delete(); return %r; } echo(rlMrRun());",
    "a0r1.b1e2.p2e3.b3e4..."},
   // ... and has room for the call. The stopped run leaves its object, which the next run deletes first.
   {"MethodNumberCallsThatOverflow",
    "if (isObject(RlMdObj)) RlMdObj.delete();"
    " function RlMd::deep(%this, %n) { if (%n > 100000) return %n; return %this.deep(%n + 1) + 1; }"
    " function rlMd() { %o = new ScriptObject(RlMdObj) { class = RlMd; }; return %o.deep(0); } %r = rlMd();"
    " echo(\"[\" @ %r @ \"]\");",
    "Script stack overflow: deep called 800 levels deep; script execution stopped."},
   // Integer variables pushed as arguments go as their numbers, shown or not: every reader sees the text.
   {"IntegerVariablesAsArguments",
    "function rlIv(%v) { eval(\"%w = %v;\"); return %v @ \"|\" @ %w @ \"|\" @ strlen(%v) @ \"|\" @ (%v + 1); }"
    " function rlIvAll() { %i = 7 | 0; %n = -2147483648 | 0; %z = 0 | 0; %r = strlen(%i) @ getWord(\"a b c d e f g h\", %i)"
    " @ rlIv(%i) @ \" \" @ rlIv(%n) @ \" \" @ rlIv(%z); %s = %i @ %n; %r = %r @ \" \" @ strlen(%i) @ strlen(%n) @ rlIv(%i)"
    " @ \" \" @ %s; %i++; %r = %r @ \" \" @ rlIv(%i) @ strlen(%i); return %r; } echo(rlIvAll());",
    "1h7|7|1|8 -2147483647|-2147483647|11|-2.14748e+09 0|0|1|1 1117|7|1|8 7-2147483647 8|8|1|91"},
   // An overflow deep in calls that hand numbers on unwinds them all; the next row runs as ever.
   {"KnownNumbersInCallsThatOverflow",
    "function rkDeep(%n) { if (%n > 100000) return %n; return rkDeep(%n + 1) + 1; } %r = rkDeep(0);"
    " echo(\"[\" @ %r @ \"]\");",
    "Script stack overflow: rkDeep called 800 levels deep; script execution stopped."},
   {"KnownNumbersThroughPackagesMethodsAndBoundVariables",
    "function rkUp(%x) { return %x + 1; } package RkPack { function rkUp(%x) { return Parent::rkUp(%x * 10) + 0; } };"
    " activatePackage(RkPack); echo(rkUp(2 | 0)); deactivatePackage(RkPack); echo(rkUp(2 | 0));"
    " function RkNs::twice(%this, %v) { return %v * 2; } %o = new ScriptObject() { class = RkNs; };"
    " %id = %o.getId() | 0; echo(%o.twice(%o.twice(3 | 0)) + 0 @ \" \" @ (%id.twice(4 + 0) - 8)); %o.delete();"
    " function rkBound($Con::shipping) { return $Con::shipping; } %old = $Con::shipping;"
    " echo(rkBound(2 + 3) @ rkBound(1 - 1) @ rkBound(7 | 0)); $Con::shipping = %old;"
    " function rkGlobal($rkG) { return $rkG + 1; } echo(rkGlobal(4 | 0) @ $rkG); export(\"$rkG\");"
    " function rkMissing(%n) { return rkNoSuchFunction(%n) + %n; } echo(rkMissing(4 + 0));",
    "21\n3\n12 0\n101\n54\n$rkG = \"4\";\n4"},
};

/// Statements that fused instructions run in a function body; at top level
/// (no slots, nothing fused) they run instruction by instruction, and both
/// must print the same. Each starts with the globals it uses removed.
const char* const gFusedBodies[] = {
   // Arithmetic: each operand order, locals, constants, the stack top.
   "%a = 7; %b = 2; %r = 10 - %a; %s = %a - 10; %t = %b / %a; %u = %a / 0.5; %v = %b - %a * 2; %w = %a / (%b + 1);"
   " %x = (%a + 0.25) * (%b - 1) - %a / %b; echo(%r SPC %s SPC %t SPC %u SPC %v SPC %w SPC %x);",
   // Assignment operators, increments, undefined variables, 32-bit rounding.
   "%x = 5; %x -= 2; %r = %x; %x /= 4; %r = %r SPC %x; %x *= %x; %r = %r SPC %x; %x += 0.1 * 3; %r = %r SPC %x;"
   " %n++; %n++; %m--; %q -= 3; %z = %nothing / 0; %y = %undefined * 2 + 1; %f = 16777217 * 1; %g = 0.1 * 3;"
   " %h = %g * 10 - 3; %d = 1 / 3; %e = %d * 3 - 1; echo(%r SPC %n SPC %m SPC %q SPC %z SPC %y SPC %f SPC %g SPC %h"
   " SPC %e);",
   // Comparisons taken by jumps: every comparison and sense, NaN, locals on both sides.
   "%nan = 0 / 0; %one = 1; %two = 2; %r = \"\"; if (%nan < 1) %r = %r @ \"a\"; if (%nan >= 1) %r = %r @ \"b\";"
   " if (%nan != %nan) %r = %r @ \"c\"; if (%nan == %nan) %r = %r @ \"d\"; if (%one <= 1) %r = %r @ \"e\";"
   " if (%one > %two) %r = %r @ \"f\"; if (%two > %one) %r = %r @ \"g\"; if (%one == 1.0) %r = %r @ \"h\";"
   " for (%i = 0; %i <= 3; %i++) %r = %r @ %i; for (%k = 10; %k != 7; %k--) %r = %r @ %k;"
   " %j = 5; while (%j > 0.5) %j = %j / 2; %m = 0; do { %m += 1.5; } while (%m < %two * 2) %r = %r SPC %j SPC %m;"
   " for (%p = %nan; %p < 3; %p++) %r = %r @ \"never\"; for (%p = 0; !(%p >= 2); %p++) %r = %r @ \"p\"; echo(%r);",
   // Jumps into the middle of fused sequences (a conditional's branches meet at its operation).
   "%a = 3; %b = 5; for (%c = 0; %c < 2; %c++) { %x = (%c ? %a : %b) * 2; %y = %x - (%c ? %a : %b);"
   " %z = (%c ? 1 : %a) < 2 ? \"lt\" : \"ge\"; %w = %c ? %a * 2 : %b; echo(%x SPC %y SPC %z SPC %w); }",
   // Globals and a bound variable through the fused forms.
   "$rfG = 3; %x = $rfG * 2; $rfG = $rfG + 0.5; $rfG += 1; $rfG++; if ($rfG > 5) %x = %x @ \"big\";"
   " %old = $Con::printLevel; $Con::printLevel = $Con::printLevel * 0.5 + 1.7; %p = $Con::printLevel;"
   " $Con::printLevel += 2.6; %p = %p SPC $Con::printLevel; $Con::printLevel = %old; echo($rfG SPC %x SPC %p);",
   // Variables re-typed, changed by name or deleted between loop steps.
   "for (%i = 0; %i < 4; %i++) { if (%i == 2) %i = \"2.5x\"; %s = %s @ %i @ \",\"; }"
   " for (%i = 0; %i < 5; %i++) { if (%i == 1) eval(\"%i = 3;\"); %s = %s @ %i; }"
   " $rfD = 0; for (%i = 0; %i < 3; %i++) { $rfD = $rfD + 1; if (%i == 1) deleteVariables(\"$rfD\"); $rfD += 1; }"
   " for (%t = \"\"; %t < 2; %t++) %s = %s @ \"t\"; echo(%s SPC $rfD);",
   // Elements by a local index: written by joined name, read by index and back, deleted between steps.
   "$rfA5 = \"x\"; %i = 5; %r = $rfA[%i]; %v = \"007\"; $rfA[%i] = %v; %r = %r SPC $rfA5 SPC $rfA[%i] + 1;"
   " %v = \"1e3\"; $rfA[%i] = %v; %r = %r SPC $rfA5 SPC $rfA[%i] * 1; eval(\"$rfA5 = 9;\"); %r = %r SPC $rfA[%i];"
   " for (%i = 0; %i < 4; %i++) { $rfE[%i] = %i * 10; if (%i == 1) deleteVariables(\"$rfE0\");"
   " %s = %s @ $rfE[0] @ \"/\" @ $rfE[%i] @ \",\"; %sum += $rfE[%i]; } echo(%r SPC %s SPC %sum SPC $rfE3);",
   // Many elements made, deleted and made again (more than the dropped entries that keep their texts), names
   // differing only in case, an array name too long to be remembered, a long index, and the export's order.
   "for (%k = 0; %k < 2; %k++) { for (%i = 0; %i < 5000; %i++) $rfF[%i] = \"value number \" @ %i @ \" of many\";"
   " %r = %r @ $rfF[4999] @ \",\" @ $rfF2 @ \",\"; deleteVariables(\"$rfF*\"); %r = %r @ \"[\" @ $rfF[7] @ \"]\"; }"
   " for (%i = 0; %i < 3; %i++) { $rfCase[%i] = %i; $RFCASE[%i] = $rfcase[%i] + 1; $rfCASE[%i + 10] = -%i; }"
   " %j = \"123456789012345678901234567890\"; $rfAnArrayWhoseNameIsLongerThanAnyRememberedOne[%j] = \"far\";"
   " for (%i = 0; %i < 2; %i++) $rfAnArrayWhoseNameIsLongerThanAnyRememberedOne[%i] = %i + 5;"
   " %r = %r SPC $rfAnArrayWhoseNameIsLongerThanAnyRememberedOne123456789012345678901234567890"
   " @ $RFANARRAYWHOSENAMEISLONGERTHANANYREMEMBEREDONE[1] @ $rfcase1 @ $rfCase[11];"
   " $Con::printLevel = $Con::printLevel; deleteVariables(\"$rfCase1*\"); %r = %r SPC \"[\" @ $rfCase[11] @ \"]\";"
   " $rfCase[12] = 4; echo(%r); export(\"$rfcase*\"); export(\"$rfAn*\");",
   // Fields of the objects locals name, by ids of every kind, a name, static and indexed fields,
   // names differing in case, values set from a native, objects renamed and deleted between statements.
   "%o = new ScriptObject() { n = 1; }; %id = %o.getId(); %num = %id | 0; %flt = %id + 0.5 - 0.5; %txt = %id @ \"\";"
   " %o.setName(\"RfFieldObj\"); %name = \"RfFieldObj\"; %neg = -1 | 0; %none = 0 | 0;"
   " for (%k = 0; %k < 2; %k++) { %num.n = %num.n + 1; %flt.n = %flt.n + 1; %txt.n = %txt.n + 1; %name.n = %name.n + 1;"
   " %id.n = %id.n + 0.5; %num.n = %num.n | 0; %num.N = %num.n * 2; %neg.n = %neg.n + 1; %none.n = %none.n + 1;"
   " %num.internalName = %num.internalName + 3; %num.a[1] = %num.a1 + 1; %num.a1 = %num.a[1] * 10;"
   " %num.s = %num.n; %num.e = \"\"; %num.e = %num.e + 0; %r = %r @ %num.n @ \",\" @ %o.internalName @ \",\""
   " @ %txt.a1 @ \",\" @ %num.s @ \",\" @ %o.e @ \",\" @ %neg.n @ %none.n @ \";\"; %o.setFieldValue(n, \"0x10\"); }"
   " %o.setName(\"\"); %name.n = %name.n + 1; %r = %r SPC %num.n; %o.delete(); %num.n = %num.n + 1;"
   " %r = %r SPC \"[\" @ %num.n @ %id.n @ \"]\"; %p = new ScriptObject() {}; %num = %p | 0; %num.n = %num.n + 1;"
   " %r = %r SPC %p.n @ %p.getDynamicFieldCount(); %p.delete(); echo(%r);",
   // Indexes of every kind and values of every kind, stored and read back by joined name.
   "%list = \"-1 2.5 12345678901 007 0 1e3 -0\"; for (%k = 0; %k < 7; %k++) { %i = getWord(%list, %k);"
   " %j = %i * 1; $rfC[%i] = %i; $rfC[%j] = %j; %r = %r @ $rfC[%i] @ \"|\" @ $rfC[%j] @ \",\"; }"
   " echo(%r SPC $rfC[\"-1\"] SPC $rfC[\"2.5\"] SPC $rfC12345678901 SPC $rfC007 SPC $rfC7 SPC $rfC1000 SPC $rfC0);",
};

class RememberedLookupsTest : public InterpTest
{
};

TEST_F(RememberedLookupsTest, FusedInstructionsDoWhatTheirSequencesDo)
{
   for (const char* body : gFusedBodies)
   {
      const std::string statements = std::string("deleteVariables(\"$rf*\"); ") + body;
      const std::string topLevel = run(statements.c_str());
      ASSERT_FALSE(topLevel.empty() || topLevel.find("error") != std::string::npos) << body << ": " << topLevel;
      // Twice: the second call finds its sequences fused and its slots learnt afresh.
      const std::string function = "function rfBody() { " + statements + " } rfBody(); rfBody();";
      EXPECT_EQ(run(function.c_str()), topLevel + "\n" + topLevel) << body;
      EXPECT_EQ(runCompiled(function.c_str()), topLevel + "\n" + topLevel) << body << " from a compiled file";
   }
}

TEST_F(RememberedLookupsTest, TraceShowsTheIdTextOfEveryMethodCall)
{
   // The id goes as its number, written or not; the trace prints its text, and %this's, as ever.
   const char* script = "function RlTr::f(%this, %v) { if (%v == 1) %this.f(3); return %v; }"
                        " %o = new ScriptObject() { class = RlTr; }; trace(1); (%o | 0).f(1); %o.f(2 | 0); trace(0);"
                        " echo(%o.getId()); %o.delete();";
   for (const bool compiled : {false, true})
   {
      const std::string output = compiled ? runCompiled(script) : run(script);
      const std::string id = output.substr(output.rfind('\n') + 1);
      const std::string expected = "   Console trace is on.\n   Entering RlTr::f(" + id + ", 1)\n      Entering RlTr::f(" +
                                   id + ", 3)\n      Leaving RlTr::f() - return 3\n   Leaving RlTr::f() - return 1\n"
                                   "   Entering RlTr::f(" + id + ", 2)\n   Leaving RlTr::f() - return 2\n"
                                   "Console trace is off.\n" + id;
      EXPECT_EQ(output, expected) << (compiled ? "from a compiled file" : "from source");
   }
}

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
