// The shapes of code game scripts write, on the interpreter's quick paths
// and off them: objects named by identifiers and by the texts of variables
// (methods with every argument shape, fields, names deleted, renamed or
// moved to another object), global array elements selected by numbers
// computed in place (elements deleted, indexes of every kind, locals'
// numbers assigned to them, their texts unwritten until read), numbers whose
// texts have exponents stored in fields and elements (beside the same values
// stored as texts), results of methods and functions assigned to locals
// (fields' texts of every kind), fields stored by calls whose results are
// dropped (read, copied, replaced), integer arithmetic on locals, and the loops
// of top-level code (locals read and made by eval, a function's frame
// shared, warnings).
// Each row repeats its code so that the later rounds run on what the first
// ones left remembered; the expected texts are what the interpreter printed
// before those paths existed.
#include "interpTestSupport.h"

#include <string>

#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/interpreter.h"
#include "console/stringStack.h"
#include "sim/simBase.h"

namespace interpTest
{
namespace
{
// Feeds scripts to the interpreter and compares what they print with fixed texts. The table's
// rows, each a name, a script and its expected lines joined by newlines, go through one loop that
// runs a row from source, checks the stacks, rebuilds the Sim world, then runs it from a compiled
// file against the same text. Two further tests cover top-level loops that live in a caller's
// frame and ones that have no frame at all. The tests share the interpreter's process-wide stacks
// and the fixture's list of prints, so stacks must return to zero after a run and prints are
// cleared before a direct evaluation is judged.
const ConformanceCase gShapeRows[] = {
   {"NamedMethodNumberCallFollowsTheName",
    "function NrInv::add(%this, %n) { %this.count = %this.count + %n; return %this.count; } function "
    "nrRun(%tag) { %out = %tag; for (%i = 0; %i < 3; %i++) %out = %out @ \" \" @ NrBag.add(2); "
    "echo(%out); } %a = new ScriptObject(NrBag) { class = NrInv; count = 0; }; nrRun(\"first\"); "
    "%a.delete(); nrRun(\"deleted\"); %b = new ScriptObject(NrBag) { class = NrInv; count = 100; }; "
    "nrRun(\"again\"); %b.setName(\"NrOther\"); nrRun(\"renamed\"); echo(NrOther.count); %c = new "
    "ScriptObject() { class = NrInv; count = 50; }; %c.setName(\"NrBag\"); nrRun(\"moved\"); "
    "%b.delete(); %c.delete();",
    "first 2 4 6\ndeleted   \nagain 102 104 106\nrenamed   \n106\nmoved 52 54 56"},
   {"NamedMethodCallsOfEveryArgumentShape",
    "function NsInv::none(%this) { return \"none:\" @ %this; } function NsInv::text(%this, %t) { return "
    "\"text:\" @ %this @ \",\" @ %t; } function NsInv::two(%this, %a, %b) { return \"two:\" @ %this @ "
    "\",\" @ %a @ \",\" @ %b; } function NsInv::more(%this, %a, %b, %c) { return \"more:\" @ %this @ "
    "\",\" @ %a @ \",\" @ %b @ \"[\" @ %c @ \"]\"; } function nsRun() { for (%i = 0; %i < 2; %i++) "
    "echo(NsBag.none() SPC NsBag.text(\"sword\") SPC NsBag.text(\"12\") SPC NsBag.text(\"1.5\") SPC "
    "NsBag.two(1, 2) SPC NsBag.more(\"x\") SPC nsbag.none() SPC NsBag.text(inf)); } new "
    "ScriptObject(NsBag) { class = NsInv; }; nsRun(); NsBag.delete(); nsRun();",
    "none:NsBag text:NsBag,sword text:NsBag,12 text:NsBag,1.5 two:NsBag,1,2 more:NsBag,x,[] none:NsBag "
    "text:NsBag,inf\nnone:NsBag text:NsBag,sword text:NsBag,12 text:NsBag,1.5 two:NsBag,1,2 "
    "more:NsBag,x,[] none:NsBag text:NsBag,inf\n       \n       "},
   {"ThisBoundToNamesOfEveryShortLength",
    "function NlInv::show(%this, %n) { return %this @ \":\" @ %this.tag @ \":\" @ strlen(%this) @ \":\" @ "
    "%n; } function nlRun() { for (%i = 0; %i < 2; %i++) echo(Nl.show(2) SPC Nlb.show(3) SPC "
    "Nlbag6.show(4) SPC NlPouch.show(5) SPC NlPouch8.show(6) SPC NlPouchFifteen1.show(7) SPC "
    "NlPouchOfSixteen.show(8) SPC NlPouchOfTwentyChars.show(9)); } new ScriptObject(Nl) { class = "
    "NlInv; tag = 2; }; new ScriptObject(Nlb) { class = NlInv; tag = 3; }; new ScriptObject(Nlbag6) { "
    "class = NlInv; tag = 6; }; new ScriptObject(NlPouch) { class = NlInv; tag = 7; }; new "
    "ScriptObject(NlPouch8) { class = NlInv; tag = 8; }; new ScriptObject(NlPouchFifteen1) { class = "
    "NlInv; tag = 15; }; new ScriptObject(NlPouchOfSixteen) { class = NlInv; tag = 16; }; new "
    "ScriptObject(NlPouchOfTwentyChars) { class = NlInv; tag = 20; }; nlRun(); "
    "NlPouch.setName(\"NlPouch8x\"); nlRun();",
    "Nl:2:2:2 Nlb:3:3:3 Nlbag6:6:6:4 NlPouch:7:7:5 NlPouch8:8:8:6 NlPouchFifteen1:15:15:7 "
    "NlPouchOfSixteen:16:16:8 NlPouchOfTwentyChars:20:20:9\nNl:2:2:2 Nlb:3:3:3 Nlbag6:6:6:4 "
    "NlPouch:7:7:5 NlPouch8:8:8:6 NlPouchFifteen1:15:15:7 NlPouchOfSixteen:16:16:8 "
    "NlPouchOfTwentyChars:20:20:9\nNl:2:2:2 Nlb:3:3:3 Nlbag6:6:6:4  NlPouch8:8:8:6 "
    "NlPouchFifteen1:15:15:7 NlPouchOfSixteen:16:16:8 NlPouchOfTwentyChars:20:20:9\nNl:2:2:2 Nlb:3:3:3 "
    "Nlbag6:6:6:4  NlPouch8:8:8:6 NlPouchFifteen1:15:15:7 NlPouchOfSixteen:16:16:8 "
    "NlPouchOfTwentyChars:20:20:9"},
   {"ThisBoundByNameSeesRenamesAndReassignment",
    "function NtInv::show(%this) { %first = %this.tag; %this = \"NtOther\"; return %first @ \"/\" @ "
    "%this.tag @ \"/\" @ %this; } function NtInv::keep(%this) { %copy = %this; return %copy.tag @ \":\" "
    "@ %copy; } function ntRun() { for (%i = 0; %i < 2; %i++) echo(NtBag.show() SPC NtBag.keep() SPC "
    "NtBag.tag); } %a = new ScriptObject(NtBag) { class = NtInv; tag = \"bag\"; }; new "
    "ScriptObject(NtOther) { tag = \"other\"; }; ntRun(); %a.setName(\"NtGone\"); ntRun(); "
    "%a.setName(\"NtBag\"); NtOther.delete(); ntRun(); %a.delete();",
    "bag/other/NtOther bag:NtBag bag\nbag/other/NtOther bag:NtBag bag\n  \n  \nbag//NtOther bag:NtBag "
    "bag\nbag//NtOther bag:NtBag bag"},
   {"FieldsByNameFollowTheName",
    "function nfRun(%tag) { for (%i = 0; %i < 3; %i++) { NfBag.count = NfBag.count + 1; NfBag.half = "
    "NfBag.count / 2; %s = %s @ NfBag.count @ \",\" @ NfBag.half @ \",\" @ NfBag.name @ \";\"; } "
    "echo(%tag @ \":\" @ %s); } %a = new ScriptObject(NfBag) { count = 5; name = \"one\"; }; "
    "nfRun(\"first\"); %a.delete(); nfRun(\"deleted\"); %b = new ScriptObject(NfBag) { count = -3; name "
    "= \"two\"; }; nfRun(\"again\"); %b.name = \"\"; nfRun(\"noName\"); %b.setName(\"\"); "
    "nfRun(\"unnamed\"); echo(%b.count); %b.delete();",
    "first:6,3,one;7,3.5,one;8,4,one;\ndeleted:,,;,,;,,;\nagain:-2,-1,two;-1,-0.5,two;0,0,two;\nnoName:1,"
    "0.5,;2,1,;3,1.5,;\nunnamed:,,;,,;,,;\n3"},
   {"FieldsOfSeveralNamedObjectsAlternate",
    "function naRun() { for (%i = 0; %i < 6; %i++) { NaOne.v = NaOne.v + 1; NaTwo.v = NaTwo.v + 10; "
    "NaThree.w = NaOne.v + NaTwo.v; NaFour.x = NaFour.x @ %i; NaFive.y = NaFive.y + 0.5; } echo(NaOne.v "
    "SPC NaTwo.v SPC NaThree.w SPC NaFour.x SPC NaFive.y); } new ScriptObject(NaOne) { v = 0; }; new "
    "ScriptObject(NaTwo) { v = 0; }; new ScriptObject(NaThree) {}; new ScriptObject(NaFour) {}; new "
    "ScriptObject(NaFive) {}; naRun(); NaTwo.delete(); naRun(); NaOne.delete(); NaThree.delete(); "
    "NaFour.delete(); NaFive.delete();",
    "6 60 66 012345 3\n12  12 012345012345 6"},
   {"MethodWithoutArgumentsOnALocalObject",
    "function NlInv::tick(%this) { %this.ticks++; return %this.ticks; } function nlRun(%o) { for (%i = "
    "0; %i < 3; %i++) %out = %out SPC %o.tick(); return %out; } %a = new ScriptObject(NlBag) { class = "
    "NlInv; ticks = 0; }; echo(nlRun(%a)); echo(nlRun(\"NlBag\")); echo(nlRun(%a.getId() @ \"\")); "
    "echo(nlRun(\" NlBag\")); echo(nlRun(\"nlbag\")); %a.delete(); echo(\"[\" @ nlRun(%a) @ \"]\"); "
    "echo(\"[\" @ nlRun(\"NlBag\") @ \"]\");",
    " 1 2 3\n 4 5 6\n 7 8 9\n   \n 10 11 12\n[   ]\n[   ]"},
   {"MethodCallsSeeRedefinitionsAndPackages",
    "function NpInv::get(%this) { return \"base\"; } function NpInv::put(%this, %v) { return \"base\" @ "
    "%v; } package NpPack { function NpInv::get(%this) { return \"pack\"; } function NpInv::put(%this, "
    "%v) { return \"pack\" @ %v; } }; function npRun() { for (%i = 0; %i < 2; %i++) %s = %s SPC "
    "NpBag.get() @ NpBag.put(7) @ NpBag.put(\"t\"); return %s; } new ScriptObject(NpBag) { class = "
    "NpInv; }; echo(npRun()); activatePackage(NpPack); echo(npRun()); deactivatePackage(NpPack); "
    "echo(npRun()); eval(\"function NpInv::get(%this) { return \\\"redef\\\"; }\"); echo(npRun()); "
    "NpBag.delete();",
    " basebase7baset basebase7baset\n packpack7packt packpack7packt\n basebase7baset basebase7baset\n "
    "redefbase7baset redefbase7baset"},
   {"NamedCallsWithTraceAndWarnings",
    "function NwInv::hit(%this, %n) { return %this.hits + %n; } function nwRun() { for (%i = 0; %i < 2; "
    "%i++) %s = %s SPC NwBag.hit(1) SPC NwBag.hit(\"x\"); return %s; } new ScriptObject(NwBag) { class = "
    "NwInv; hits = 4; }; echo(nwRun()); trace(true); echo(nwRun()); trace(false); "
    "$Con::warnUndefinedVariables = true; echo(nwRun()); $Con::warnUndefinedVariables = false; "
    "NwBag.delete();",
    " 5 4 5 4\n   Console trace is on.\n   Entering nwRun()\n      Entering NwInv::hit(NwBag, 1)\n      "
    "Leaving NwInv::hit() - return 5\n      Entering NwInv::hit(NwBag, x)\n      Leaving NwInv::hit() - "
    "return 4\n      Entering NwInv::hit(NwBag, 1)\n      Leaving NwInv::hit() - return 5\n      "
    "Entering NwInv::hit(NwBag, x)\n      Leaving NwInv::hit() - return 4\n   Leaving nwRun() - return  "
    "5 4 5 4\n    5 4 5 4\nConsole trace is off.\nVariable referenced before assignment: %s\n 5 4 5 4"},
   {"IdentifierArgumentsToNativesAndFunctions",
    "function niShow(%a, %b) { return %a @ \"+\" @ %b; } function niRun() { for (%i = 0; %i < 2; %i++) "
    "echo(niShow(NiName, inf) SPC strlen(NiName) SPC getWordCount(NiName) SPC niShow(nan)); } niRun(); "
    "new ScriptObject(NiName) {}; niRun(); NiName.delete();",
    "NiName+inf 6 1 nan+\nNiName+inf 6 1 nan+\nNiName+inf 6 1 nan+\nNiName+inf 6 1 nan+"},
   {"NumberIndexedElementsAcrossDeletion",
    "function geRun(%n) { for (%i = 0; %i < %n; %i++) $geArr[%i % 4] = %i * 2; for (%i = 0; %i < %n; "
    "%i++) %s = %s @ $geArr[(%i + 1) % 4] @ \",\"; return %s; } echo(geRun(6)); "
    "deleteVariables(\"$geArr*\"); echo(\"[\" @ $geArr[1] @ \"]\" @ $geArr1); echo(geRun(3)); "
    "echo($geArr0 @ $geArr[2] @ $geArr[\"2\"]); $geArr[3] = \"text\"; echo(geRun(2)); "
    "export(\"$geArr*\");",
    "10,4,6,8,10,4,\n[]\n2,4,,\n044\n2,4,\n$geArr0 = 0;\n$geArr1 = 2;\n$geArr2 = 4;\n$geArr3 = \"text\";"},
   {"NumberIndexesOfEveryKind",
    "function gkRun() { for (%i = 0; %i < 2; %i++) { $gk[%i - 5] = \"neg\"; $gk[%i * 0.5] = \"half\" @ "
    "%i; $gk[%i + 1000000000] = \"big\"; $gk[-0 * 1] = \"negzero\"; $gk[(%i + 1) * 1.0] = \"float\"; "
    "$gk[%i | 0] = \"int\" @ %i; $gk[2147483647 + %i] = \"wrap\"; } echo($gk[-5] SPC $gk[-4] SPC $gk0 "
    "SPC $gk[\"0.5\"] SPC $gk1 SPC $gk2 SPC $gk1000000000 SPC $gk1000000001 SPC $gk2147483647 SPC "
    "$gk[\"-2147483648\"]); } gkRun(); export(\"$gk*\");",
    "neg neg int0 half1 int1 float    \nSkipping export of variable with an invalid name: "
    "$gk-0\nSkipping export of variable with an invalid name: $gk-4\nSkipping export of variable with an "
    "invalid name: $gk-5\n$gk0 = \"int0\";\nSkipping export of variable with an invalid name: "
    "$gk0.5\n$gk1 = \"int1\";\nSkipping export of variable with an invalid name: $gk1e+09\n$gk2 = "
    "\"float\";\nSkipping export of variable with an invalid name: $gk2.14748e+09"},
   {"NumberElementsWithWarningsAndMissing",
    "function gwRun() { for (%i = 0; %i < 3; %i++) %s = %s @ \"[\" @ $gwMissing[%i % 2] @ \"]\"; "
    "$gwSet[%i % 2] = %i; return %s @ $gwSet[1]; } echo(gwRun()); $Con::warnUndefinedVariables = true; "
    "echo(gwRun()); echo($gwNone[%undefined % 2]); $Con::warnUndefinedVariables = false;",
    "[][][]3\nVariable referenced before assignment: %s\nVariable referenced before assignment: "
    "$gwMissing0\nVariable referenced before assignment: $gwMissing1\nVariable referenced before "
    "assignment: $gwMissing0\n[][][]3\nVariable referenced before assignment: %undefined\nVariable "
    "referenced before assignment: $gwNone0\n"},
   {"ElementValuesKeepTheirTexts",
    "function gvRun() { %f = 0.25; %t = \"007\"; %n = -12; for (%i = 0; %i < 2; %i++) { $gv[%i * 3 % 2] "
    "= %f; $gv[5 % 3] = %t; $gv[%i % 1 + 7] = %n; $gv[9 % 5] = %i + 0.5; } echo($gv0 SPC $gv1 SPC $gv2 "
    "SPC $gv7 SPC $gv4 SPC ($gv2 + 1) SPC ($gv0 * 4)); } gvRun();",
    "0.25 0.25 007 -12 1.5 8 1"},
   {"FloatFieldStoresPastIntegerTexts",
    "function fsRun(%o) { for (%i = 0; %i < 3; %i++) { %o.big = %o.big + 500000; FsBag.named = "
    "FsBag.named + 500000; %o.slow = (%o.slow + 500000) @ \"\"; %o.frac = %o.frac + 0.25; FsBag.fracNamed "
    "= FsBag.fracNamed - 0.125; %o.fracSlow = (%o.fracSlow + 0.25) @ \"\"; } return %o.big SPC "
    "FsBag.named SPC %o.slow SPC (%o.big % 7) SPC (FsBag.named % 7) SPC (%o.slow % 7) SPC (%o.big * 1) "
    "SPC %o.frac SPC FsBag.fracNamed SPC %o.fracSlow SPC (%o.frac % 2); } %a = new ScriptObject(FsBag) { "
    "big = 999999; named = 999999; slow = 999999; frac = 0.5; fracNamed = 1; fracSlow = 0.5; }; "
    "echo(fsRun(%a)); echo(fsRun(%a)); %a.big = 9007199254740000; %a.named = -2.5e7; echo(fsRun(%a)); "
    "%a.delete();",
    "2.5e+06 2.5e+06 2.5e+06 2 2 2 2.5e+06 1.25 0.625 1.25 1\n4e+06 4e+06 4e+06 4 4 4 4e+06 2 0.25 2 "
    "0\n2.14898e+09 -2.35e+07 5.5e+06 2 2 5 2.14898e+09 2.75 -0.125 2.75 0"},
   {"ElementsFromLargeAndFractionalFloats",
    "function ftRun(%n) { for (%i = 0; %i < %n; %i++) { %v = %i * 1500000 + 0.5; $ftArr[%i % 3] = %v; "
    "$ftText[%i % 3] = %v @ \"\"; %w = %i * 4000000; $ftBig[%i % 2] = %w; } return $ftArr0 SPC $ftText0 "
    "SPC $ftArr2 SPC $ftText2 SPC ($ftArr2 % 5) SPC ($ftText2 % 5) SPC $ftBig0 SPC $ftBig1 SPC ($ftBig1 % "
    "9) SPC ($ftBig1 + 1); } echo(ftRun(3)); echo(ftRun(8)); deleteVariables(\"$ftArr*\"); echo(\"[\" @ "
    "$ftArr0 @ \"]\" SPC ftRun(2));",
    "0.5 0.5 3e+06 3e+06 3 3 8e+06 4e+06 4 4e+06\n9e+06 9e+06 7.5e+06 7.5e+06 2 2 2.4e+07 2.8e+07 2 "
    "2.8e+07\n[] 0.5 0.5  7.5e+06 0 2 0 4e+06 4 4e+06"},
   {"ElementsAssignedLocalNumbers",
    "function enRun(%base) { for (%i = 0; %i < 6; %i++) { %v = %base + %i * 1000001; $enBig[%i % 3] = "
    "%v; %f = %i + 0.25; $enFrac[%i % 2] = %f; %n = %i; $enInt[%i % 2] = %n; %t = \"w\" @ %i; "
    "$enText[%i % 2] = %t; %neg = -%v; $enNeg[%i % 2] = %neg; $enSelf[%v % 4] = %v; %h = %v * 1024; "
    "$enHuge[%i % 2] = %h; } $enIdx[$enBig1] = \"x\"; return $enBig0 SPC $enBig1 SPC ($enBig2 | 0) SPC "
    "($enBig2 + 1) SPC ($enBig0 $= \"4.00001e+06\") SPC $enFrac1 SPC $enInt1 SPC $enText1 SPC $enNeg0 "
    "SPC ($enNeg1 | 0) SPC strlen($enBig1) SPC $enSelf0 @ $enSelf1 @ $enSelf2 @ $enSelf3 SPC $enHuge0 "
    "SPC ($enHuge1 * 2) SPC $enIdx[$enBig1]; } echo(enRun(1000000)); echo(enRun(-3000000.5)); "
    "echo(enRun(999998)); echo(enRun(16777216)); export(\"$enBig0\"); deleteVariables(\"$enBig*\"); "
    "echo(\"[\" @ $enBig0 @ \"]\" SPC enRun(5)); echo(enRun(2e15)); for (%k = 0; %k < 3; %k++) { %w = %k * "
    "3000001 + 0.5; $enTop[%k % 2] = %w; %x = %k * 3000001; $enTop[%k % 2 + 2] = %x; } echo($enTop0 SPC "
    "$enTop1 SPC $enTop2 SPC ($enTop3 | 0));",
    "4e+06 5e+06 6 6e+06 0 5.25 5 w5 -5e+06 -6 5 5e+066e+063e+064e+06 5.12e+09 1.2288e+10 x\n3 1e+06 2 "
    "2e+06 0 5.25 5 w5 -1e+06 -2 5 1e+062e+063e+063 1.024e+09 4.09602e+09 x\n4e+06 5e+06 6 6e+06 0 5.25 "
    "5 w5 -5e+06 -6 5 3e+064e+065e+066e+06 5.12e+09 1.2288e+10 x\n1.97772e+07 2.07772e+07 2 2.17772e+07 "
    "0 5.25 5 w5 -2.07772e+07 -2 11 2.17772e+074e+061.87772e+076e+06 2.12759e+10 4.45998e+10 x\n$enBig0 "
    "= \"1.97772e+07\";\n[] 3.00001e+06 4.00001e+06 5 5.00001e+06 0 5.25 5 w5 -4.00001e+06 -5 11 "
    "3.00001e+064.00001e+065.00001e+062.00001e+06 4.09601e+09 1.024e+10 x\n2e+15 2e+15 2 2e+15 0 5.25 5 "
    "w5 -2e+15 -2 5 3.00001e+064.00001e+065.00001e+062e+15 2.048e+18 4.096e+18 x\n6e+06 3e+06 6e+06 3"},
   {"ResultsAssignedWithTheirParses",
    "function RfInv::get(%this) { return %this.v; } function RfInv::bump(%this, %by) { %this.n = "
    "%this.n + %by; return %this.n; } function rfLocal(%x) { %y = %x * 2; return %y; } function rfRun() "
    "{ for (%i = 0; %i < 3; %i++) { %a = RfBag.get(); %b = RfBag.bump(1500000); %c = rfLocal(%i + "
    "0.25); %d = RfBag.get(); %s = %s @ %a @ \",\" @ (%a | 0) @ \",\" @ (%a + 1) @ \",\" @ %b @ \",\" @ "
    "(%b | 0) @ \",\" @ %c @ \",\" @ (%d $= \"\") @ \";\"; RfBag.v = %i == 0 ? \"7.5e+03\" : \"x12\"; } "
    "return %s; } %o = new ScriptObject(RfBag) { class = RfInv; v = \"0x20\"; n = 999999; }; "
    "echo(rfRun()); %o.v = \"  42\"; echo(rfRun()); %o.delete(); echo(rfRun());",
    "0x20,0,33,2.5e+06,2,0.5,0;7.5e+03,7,7501,4e+06,4,2.5,0;x12,0,1,5.5e+06,5,4.5,0;\n  "
    "42,42,43,7e+06,7,0.5,0;7.5e+03,7,7501,8.5e+06,8,2.5,0;x12,0,1,1e+07,1,4.5,0;\n,0,1,,0,0.5,1;,0,1,,0,2.5,1;,0,1,,0,4.5,1;"},
   {"FieldsOfDroppedResultsKeepTheirNumbers",
    "function FtInv::add(%this, %by) { %this.n = %this.n + %by; } function FtInv::half(%this, %by) { "
    "%this.h = %this.h + %by * 0.5; } function ftRun(%by) { for (%i = 0; %i < 3; %i++) { "
    "FtBag.add(%by); FtBag.half(%by); %s = %s @ FtBag.n @ \",\" @ (FtBag.n | 0) @ \",\" @ (FtBag.n + 1) "
    "@ \",\" @ strlen(FtBag.n) @ \",\" @ (FtBag.n $= \"3.5e+06\") @ \",\" @ FtBag.h @ \";\"; } return "
    "%s; } %o = new ScriptObject(FtBag) { class = FtInv; n = 999999; h = 0; }; echo(ftRun(1250000)); "
    "echo(ftRun(-3000001)); %c = new ScriptObject(FtCopy : FtBag) {}; echo(FtCopy.n SPC FtCopy.h SPC "
    "%o.getFieldValue(\"n\")); FtBag.n = \"text\"; echo(ftRun(1)); %o.delete(); %c.delete(); "
    "echo(ftRun(5));",
    "2.25e+06,2,2.25e+06,8,0,625000;3.5e+06,3,3.5e+06,7,1,1.25e+06;4.75e+06,4,4.75e+06,8,0,1.875e+06;\n1.75e+06,1,1.75e+06,8,0,375000;-1.25e+06,-1,-1.25e+06,9,0,-1.125e+06;-4.25e+06,-4,-4.25e+06,9,0,-2.625e+06;\n-4.25e+06 "
    "-2.625e+06 "
    "-4.25e+06\n1,1,2,1,0,-2.625e+06;2,2,3,1,0,-2.625e+06;3,3,4,1,0,-2.625e+06;\n,0,1,0,0,;,0,1,0,0,;,0,1,0,0,;"},
   {"ResultsStoredUnreadKeepTheirNumbers",
    "function RuInv::bump(%this, %by) { %this.n = %this.n + %by; return %this.n; } function "
    "RuInv::frac(%this, %by) { %this.f = %this.f + %by / 4; return %this.f; } function "
    "RuInv::count(%this) { %this.c = %this.c + 1; return %this.c; } function ruPass(%o) { %v = "
    "%o.bump(2000001); return %v; } function ruRun(%o) { for (%i = 0; %i < 3; %i++) { %a = "
    "%o.bump(1500000); %b = RuBag.frac(3); %c = RuBag.count(); %d = ruPass(%o); %e = (%w = %o.bump(1)) "
    "@ \"|\"; %s = %s @ %a @ \",\" @ (%a | 0) @ \",\" @ (%a * 2) @ \",\" @ %b @ \",\" @ %c @ \",\" @ "
    "(%c $= \"3\") @ \",\" @ %d @ \",\" @ (%d | 0) @ \",\" @ %e @ %w @ \",\" @ strlen(%d) @ \";\"; } "
    "return %s; } %o = new ScriptObject(RuBag) { class = RuInv; n = 999999; f = 0; c = 0; }; "
    "echo(ruRun(%o)); echo(ruRun(\"RuBag\")); %t = RuBag.bump(7); echo(%t); %o.n = \"word\"; "
    "echo(ruRun(%o)); %o.delete(); echo(ruRun(%o));",
    "2.5e+06,2,5e+06,0.75,1,0,4.5e+06,4,4.5e+06|4.5e+06,7;6e+06,6,1.2e+07,1.5,2,0,8e+06,8,8e+06|8e+06,5;9.5e+06,9,1.9e+07,2.25,3,1,1.15e+07,1,1.15e+07|1.15e+07,8;\n1.3e+07,1,2.6e+07,3,4,0,1.5e+07,1,1.5e+07|1.5e+07,7;1.65e+07,1,3.3e+07,3.75,5,0,1.85e+07,1,1.85e+07|1.85e+07,8;2e+07,2,4e+07,4.5,6,0,2.2e+07,2,2.2e+07|2.2e+07,7;\n2.2e+07\n1.5e+06,1,3e+06,5.25,7,0,3.5e+06,3,3.5e+06|3.5e+06,7;5e+06,5,1e+07,6,8,0,7e+06,7,7e+06|7e+06,5;8.5e+06,8,1.7e+07,6.75,9,0,1.05e+07,1,1.05e+07|1.05e+07,8;\n,0,0,,,0,,0,|,0;,0,0,,,0,,0,|,0;,0,0,,,0,,0,|,0;"},
   {"IntegerArithmeticOnLocalsOfEveryKind",
    "function iaRun() { %a = 13; %f = 6.75; %t = \"0x10\"; %s = \" 9\"; %n = -7; %big = 4294967297; for "
    "(%i = 0; %i < 2; %i++) { echo((%a % 5) SPC (%f % 4) SPC (%t % 3) SPC (%s % 4) SPC (%n % 3) SPC "
    "(%big % 7) SPC (%a % 0)); echo((%a & 6) SPC (%a | 16) SPC (%a ^ 255) SPC (%a << 3) SPC (%a >> 1) "
    "SPC (%n >> 1) SPC (%n << 62) SPC (%a << 65) SPC (%big & 3)); echo((100 % %a) SPC (5 & %a) SPC "
    "(%undefinedLocal % 3)); } } iaRun();",
    "3 2 0 1 -1 1 0\n4 29 242 104 6 -4 0 26 3\n9 5 0\n3 2 0 1 -1 1 0\n4 29 242 104 6 -4 0 26 3\n9 5 0"},
   {"TopLevelLoopLocals",
    "%sum = 0; for (%i = 0; %i < 5; %i++) %sum = %sum * 0.5 + %i * 0.25; echo(%sum SPC %i); for (%j = 0; "
    "%j < 3; %j++) for (%k = 0; %k < 2; %k++) %s = %s @ %j @ %k; echo(%s); %w = \"\"; for (%i = 0; %i < "
    "3; %i++) %w = %w @ \"ab\"; echo(%w);",
    "1.53125 5\n000110112021\nababab"},
   {"TopLevelLocalsReadAndMadeByEval",
    "for (%i = 0; %i < 3; %i++) { eval(\"%seen = %seen @ %i;\"); if (%i == 1) eval(\"%late = 5;\"); %t = "
    "%t @ \"[\" @ %late @ \"]\"; } echo(%seen SPC %t); eval(\"echo(%i SPC %late);\");",
    "012 [][5][5]\n3 5"},
   {"TopLevelLoopsAroundFunctionsOfTheirOwn",
    "for (%k = 0; %k < 2; %k++) %pre = %pre @ %k; function tlF(%a) { %b = 0; for (%k = 0; %k < %a; %k++) "
    "%b += %k; return %b; } for (%k = 0; %k < 4; %k++) %s = %s SPC tlF(%k); echo(%pre @ \":\" @ %s @ "
    "\":\" @ %k);",
    "01: 0 0 1 3:4"},
   {"TopLevelLoopOverGlobalArraysAndFields",
    "for (%i = 0; %i < 4; %i++) $tlArr[%i] = %i * 2; for (%i = 0; %i < 4; %i++) $tlMod[%i % 2] = %i; "
    "echo($tlArr[3] @ $tlArr2 SPC $tlMod0 @ $tlMod1); %o = new ScriptObject(TlBag) { n = 0; }; for (%i = "
    "0; %i < 3; %i++) { %o.n = %o.n + 1; TlBag.m = TlBag.m + 2; } echo(%o.n SPC TlBag.m); %o.delete();",
    "64 23\n3 6"},
   {"TopLevelLoopInAFunctionsFrameByEval",
    "function tlG() { %v = 1; for (%i = 0; %i < 2; %i++) %v++; eval(\"for (%j = 0; %j < 3; %j++) %v = %v "
    "* 2;\"); %v++; return %v SPC %i SPC %j; } echo(tlG()); echo(tlG());",
    "25 2 3\n25 2 3"},
   {"TopLevelLoopWithWarnings",
    "$Con::warnUndefinedVariables = true; for (%i = 0; %i < 2; %i++) %u = %u @ %none; "
    "$Con::warnUndefinedVariables = false; echo(\"[\" @ %u @ \"]\");",
    "Variable referenced before assignment: %u\nVariable referenced before assignment: %none\nVariable "
    "referenced before assignment: %none\n[]"},
   {"ObjectsNamedLikeIdsAndPaths",
    "function OiInv::hit(%this) { return \"hit:\" @ %this; } function oiRun(%n) { for (%i = 0; %i < 2; "
    "%i++) %s = %s SPC %n.hit() SPC %n.tag; return %s; } %a = new ScriptObject() { class = OiInv; tag = "
    "\"a\"; }; %a.setName(\"9Lives\"); %g = new SimGroup(OiGroup) {}; %b = new ScriptObject(OiKid) { "
    "class = OiInv; tag = \"b\"; }; %g.add(%b); echo(oiRun(\"9Lives\") @ \"|\" @ "
    "oiRun(\"OiGroup/OiKid\") @ \"|\" @ oiRun(\"/OiGroup/OiKid\") @ \"|\" @ (oiRun(%b.getId()) $= "
    "oiRun(\"OiGroup/OiKid\"))); %b.setName(\"OiOther\"); echo(oiRun(\"OiGroup/OiKid\") @ \"|\" @ "
    "oiRun(\"OiGroup/OiOther\")); %a.delete(); %g.delete();",
    "    | hit:OiGroup/OiKid b hit:OiGroup/OiKid b| hit:/OiGroup/OiKid b hit:/OiGroup/OiKid b|0\n    | "
    "hit:OiGroup/OiOther b hit:OiGroup/OiOther b"},
};

using ScriptShapesTest = InterpTest;

/// Every stack back where it started, trace and warnings off.
void expectBalanced(const char* name)
{
   // Code that leaves an operand behind, or takes one too many, can still print the right text, so
   // the output comparison alone would miss it. All the checks here are EXPECTs: one that fails
   // does not hide the others, and the next row still runs.
   EXPECT_EQ(Interpreter::getIntStackDepth(), 0u) << name;
   // Checked apart from the integer stack, because a value pushed on one stack and popped from the
   // other would cancel out in a combined total.
   EXPECT_EQ(Interpreter::getFloatStackDepth(), 0u) << name;
   // Rows nest evaluations, as when tlG runs an eval inside a function called from top-level code.
   // Each level entered has to be left again before the outermost run returns, which brings this
   // back to zero.
   EXPECT_EQ(Interpreter::getExecutionDepth(), 0u) << name;
   // Calls that fail matter most here. Several rows call methods by the name of a deleted object,
   // such as NsBag.two(1, 2), and get empty text back; whatever was set up for the call's
   // arguments must be dropped then too, just as after a call that found its method.
   EXPECT_EQ(STR.numFrames, 0u) << name;
   // A frame of script locals left over from a finished call would give later top-level code
   // locals it should not have. The test of a loop without a frame below depends on there being
   // none.
   EXPECT_EQ(gEvalState.getStackDepth(), 0u) << name;
}

// The whole table runs inside one test, so the fixture is set up once and not per row. A failed
// comparison is recorded and the loop goes on, which means one broken row does not hide the
// results of those after it, though what it left behind may affect them.
TEST_F(ScriptShapesTest, OutputFromSourceAndCompiledFileAsEver)
{
   // Rows run in table order and some script names recur: nlRun and ftRun are each defined by two
   // rows with different parameters. A row therefore has to define the functions it calls before
   // calling them, and cannot count on a definition from an earlier row.
   for (const ConformanceCase& row : gShapeRows)
   {
      // The whole output is compared, so spaces, order and warnings count: "deleted" is followed
      // by three spaces, one for each call that returned nothing. Rounded numbers are checked on
      // purpose. In ResultsAssignedWithTheirParses, 999999 + 1500000 is 2499999, which prints as
      // 2.5e+06, and (%b | 0) then gives 2, because the integer is read from the leading digits of
      // that text. A shortcut that kept the number 2499999 for the integer operation would print
      // something else and fail here.
      EXPECT_EQ(run(row.script), row.expected) << row.name << " from source";
      // Must come before the second run. Both checks report the same row name, and a value leaked
      // from source would otherwise be blamed on the compiled file.
      expectBalanced(row.name);
      // Objects of the first run would clash with those of the second.
      Sim::shutdown();
      // The compiled run creates its objects anew and needs a live world to put them in, so this
      // has to follow the shutdown. The reset matters for rows that do not clean up:
      // ThisBoundToNamesOfEveryShortLength never deletes its eight named objects, and a second set
      // under the same names would make lookups by name ambiguous.
      Sim::init();
      // One expected text serves both runs, so a row has to print the same even if its globals
      // already hold values. For example, geRun(6) first writes elements 0 to 3 of $geArr, ending
      // as 8, 10, 4 and 6, and only then reads them from index 1 onwards, which gives
      // 10,4,6,8,10,4, whatever was there before.
      EXPECT_EQ(runCompiled(row.script), row.expected) << row.name << " from a compiled file";
      // This loop does not reset the world after the compiled run. A new row should therefore
      // avoid object names that an earlier row leaves undeleted; NlBag, for instance, differs from
      // all the names used by the earlier row that shares its Nl prefix.
      expectBalanced(row.name);
   }
}

// An executed file's top-level locals are those of the frame that runs exec:
// its loop learns them by slot, from source and from its compiled file alike.
TEST_F(ScriptShapesTest, ExecutedTopLevelLoopSharesTheCallersFrame)
{
   // An ASSERT, since without the file every round below would fail for a reason that has nothing
   // to do with frames. The script appends to %acc without ever setting it, and leaves %i and
   // %made behind, so it depends on its caller's locals in both directions. The second loop counts
   // with a global but still stores to a local, which covers the mixed case.
   ASSERT_TRUE(writeUserFile("interp/shapes/loop.cs",
                             "for (%i = 0; %i < 3; %i++) %acc = %acc @ %i; %made = \"m\" @ %i;"
                             " for ($shapeI = 0; $shapeI < 2; $shapeI++) %acc = %acc @ \"g\";"));
   // Only defines the function; nothing is executed from the file yet. %acc is given a value
   // before exec so the file has something to extend, while %i and %made are never set here, so
   // text in their places can only have come from the file. The flag is put back to false before
   // returning, so that a round that ignores compiled files does not change how later scripts are
   // loaded.
   run("function shapeExec(%fromSource) { %acc = \"x\"; $Scripts::ignoreDSOs = %fromSource;"
       " exec(\"interp/shapes/loop.cs\"); $Scripts::ignoreDSOs = false; return %acc SPC %i SPC %made; }");
   // The values are pasted into script text, hence strings and not bools. The first round ignores
   // compiled files and the other two allow them; with two such rounds, a compiled file written
   // during one can be loaded by the next.
   for (const char* fromSource : {"true", "false", "false"})
   {
      // All three rounds expect the same text, so without this the lines of an earlier round would
      // satisfy the check for a later one that printed nothing.
      prints.clear();
      // Builds, for example, echo(shapeExec(true)); as the script. The first piece has to be a
      // std::string because two char pointers cannot be added, and the temporary lives until the
      // end of the full expression, so the pointer from c_str() stays valid throughout the call.
      Con::evaluate((std::string("echo(shapeExec(") + fromSource + "));").c_str(), false, "shapes.cs");
      // The first loop turns "x" into "x0", "x01" and "x012" and ends with %i at 3, so %made
      // becomes "m3"; the second loop then adds "g" twice. If the file ran with locals of its own,
      // shapeExec would return just "x" followed by two spaces. The collected prints go into the
      // failure message, so a failed exec shows its own complaints there.
      EXPECT_TRUE(prints.mentions("x012gg 3 m3")) << fromSource << ": " << prints.joined();
   }
}

// Top-level code run without a frame has no locals: a loop's selections of
// them warn each time as ever, its globals run as ever.
TEST_F(ScriptShapesTest, TopLevelLoopWithoutAFrame)
{
   // The warning count below is exact, so anything collected earlier has to go first.
   prints.clear();
   // Evaluated directly at top level, not through a function, so no call has opened a frame for
   // %lost to live in. The loop counter is a global on purpose: with a local counter the loop
   // could not keep count and its end condition would not be met in the usual way.
   Con::evaluate("for ($shapeN = 0; $shapeN < 3; $shapeN++) %lost = $shapeN; echo(\"[\" @ %lost @ \"]\" @ $shapeN);");
   // Includes the variable's name, so a warning about some other local is not taken for this one.
   const std::string warning = "Accessing local variable in global scope... failed: %lost";
   // One warning for each pass, with $shapeN at 0, 1 and 2. A loop that remembered its first
   // failed selection and skipped the later ones would give fewer. The echo after the loop also
   // reads %lost, and the exact count requires that this read does not add a fourth.
   EXPECT_EQ(prints.count(warning), 3u) << prints.joined();
   // %lost reads as empty because none of the three stores had anywhere to go, and $shapeN holds
   // 3, the value that ended the loop. Together they show that the failed stores neither stopped
   // the loop nor disturbed its global counter.
   EXPECT_TRUE(prints.mentions("[]3"));
   // A store without a target still has to discard the value it was given. If it did not, the
   // three passes would leave operands behind even though the printed text was right.
   EXPECT_EQ(Interpreter::getIntStackDepth(), 0u);
   // The echo call and the joining of its pieces come after the failed stores, so this also shows
   // that they finished cleanly on the string stack.
   EXPECT_EQ(STR.numFrames, 0u);
}
} // namespace
} // namespace interpTest
