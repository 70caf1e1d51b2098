// The script conformance suite: one row per behaviour of the language, each
// a small script with the console output it must give.
#include "interpTestSupport.h"

#include "platform/platform.h"
#include "sim/simBase.h"

namespace interpTest
{
namespace
{
/// A console class that is not a simulation object.
class ConfPlainObject : public ConsoleObject
{
   // Derives straight from ConsoleObject and not from SimObject, so scripts can find the class by
   // name but cannot make an object of it. The ObjectCreationFailures row runs new
   // ConfPlainObject() and expects the message about a non-SimObject class, with %b printing as 0.
   typedef ConsoleObject Parent;

public:
   // Declares the class to the console under the name the script uses. A name with no class behind
   // it, such as ConfNoClass in the same row, gives the non-conobject message instead, so the two
   // messages tell the two causes apart.
   DECLARE_CONOBJECT(ConfPlainObject);
};

/// Refuses to be added.
class ConfRefusingObject : public SimObject
{
   // Being a SimObject, this class gets through both checks that stop ConfNoClass and
   // ConfPlainObject, so the row reaches the later step in which the new object is registered.
   typedef SimObject Parent;

public:
   // Returning false without calling the parent's onAdd makes registration fail. The row creates
   // the object as ConfRefused and expects both names in the error, object ConfRefused of class
   // ConfRefusingObject, and 0 as the value of the new expression. If this returned true, the
   // third message of that row would be missing and %c would not be 0.
   bool onAdd() override { return false; }
   // The class name is part of the expected error text, so renaming the class means changing the
   // ObjectCreationFailures row as well.
   DECLARE_CONOBJECT(ConfRefusingObject);
};

/// A data block whose preload always fails.
class ConfFailingData : public SimDataBlock
{
   // The base has to be SimDataBlock. A datablock statement refuses other classes, as the
   // DataBlocksRedeclared row shows with SimObject and its message about a non-datablock class.
   // With this base the declaration gets as far as preload.
   typedef SimDataBlock Parent;

public:
   // Ignores server, so the result is the same for either value. The caller owns the buffer and
   // passes its size; the text left there becomes the reason given in the console message.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override
   {
      // The copy is bounded by bufferSize, so the reason comes out whole only if it fits the
      // caller's buffer. The text has no closing period: the row expects "preload failed for
      // ConfBadData: no such shape." and the period there is added by the code that prints the
      // message.
      dStrcpyBounded(errorBuffer, bufferSize, "no such shape");
      // The false result is what makes the declaration fail. The row then prints
      // isObject(ConfBadData) and expects 0, so a data block refused here must not stay findable
      // by its name.
      return false;
   }
   DECLARE_CONOBJECT(ConfFailingData);
};

// The object rows depend on these registrations: without them new would not know the class names
// and would report a non-conobject class, as it does for ConfNoClass. They stand at namespace
// scope because they define static data, which has to exist before the first script runs.
IMPLEMENT_CONOBJECT(ConfPlainObject);
IMPLEMENT_CONOBJECT(ConfRefusingObject);
IMPLEMENT_CONOBJECT(ConfFailingData);

// Each row holds a name, the script and the whole expected output: the printed messages joined by
// line feeds, so five echo calls give five parts. echo puts nothing between its arguments, so 1 <
// 2, 2 <= 2, 3 > 4 comes out as 110. Warnings name test.cs and a line of the script, so line
// breaks inside a raw string matter: moving a statement to another line changes the expected (1)
// or (2). Rows that turn on tracing or activate a package undo it before they end.
const ConformanceCase gLanguageRows[] = {
   // ---- operators and conversions ----
   {"TextToNumber", R"($abc = "abc"; echo("3abc" + 2); echo($abc * 2); echo(" 12" + 1); echo(1.5 + 1); echo(10 / 4);)",
    "5\n0\n13\n2.5\n2.5"},
   {"IntegerOperators", R"(echo(7 % 3, " ", 5 ^ 3, " ", 5 & 3, " ", 5 | 3, " ", 1 << 65, " ", 256 >> 4, " ", ~0);)",
    "1 6 1 7 2 16 -1"},
   {"ComparisonsAndLogic", R"(echo(1 < 2, 2 <= 2, 3 > 4, 3 >= 4, 1 == 1.0, 1 != 2, !0, !5, 1 && 0, 0 || 2);)",
    "1100111002"},
   // "&&" and "||" give the deciding operand's value, not 0 or 1.
   {"ShortCircuit", R"(function side(%v) { echo("side ", %v); return %v; }
echo(side(0) && side(1)); echo(side(1) || side(0)); echo(side(1) && side(2));)",
    "side 0\n0\nside 1\n1\nside 1\nside 2\n2"},
   // The text -1 parses to 4294967295 (zero-extended); a variable keeps -1.
   // Immediates are zero-extended too; a literal past 2147483647 reads as 2147483647.
   {"IntegerWidths", R"(echo("-1" % 3); $w = -1; echo($w % 3); echo("-1" | 0);
echo(0xFFFFFFFF | 0, " ", 0xFFFFFFFF % 3, " ", 99999999999 | 0); $h = 0xFFFFFFFF; echo($h % 3);)",
    "0\n-1\n-1\n-1 0 2147483647\n-1"},
   {"ZeroAndOverflowGuards", R"($m = -1; echo(5 % 0, " ", (-1/0) % $m, " ", 1/0, " ", -1/0);)", "0 0 inf -inf"},
   {"FloatToIntegerIsDefined", R"(echo((0/0) | 0, " ", (1/0) | 0, " ", (-1/0) | 0, " ", 2.9 | 0, " ", -2.9 | 0);)",
    "0 -1 0 2 -2"},
   {"StringOperators", R"(echo("a" @ "b", "a" SPC "b", "Abc" $= "aBC", "a" !$= "a"); echo("x" TAB "y" NL "z");)",
    "aba b10\nx\ty\nz"},
   {"Escapes", R"(echo("q\"uote\\" @ "\x41\t|");)", "q\"uote\\A\t|"},
   {"AssignmentOperators", R"($n = 5; $n += 3; $n -= 1; $n *= 2; $n /= 7; echo($n); $n++; echo($n); $n--; $n--; echo($n);
$b = 6; $b %= 4; $b |= 8; $b &= 9; $b ^= 3; $b <<= 2; $b >>= 1; echo($b);)",
    "2\n3\n1\n22"},
   {"Ternary", R"(echo(1 ? "yes" : "no", 0 ? "yes" : "no");)", "yesno"},
   // A conditional's value kind is its then part's: assigned, 2.5 is taken as an integer.
   {"TernaryTakesTheThenKind", R"($t = 0 ? 1 : 2.5; echo($t, " ", 0 ? 1 : 2.5);)", "2 2.5"},
   // "~" takes a text as an integer, "!" as a float (0.5 is not 0); comparisons of texts are numeric.
   {"UnaryAndComparisonOfTexts", R"(echo(~"12", " ", !"0.5", " ", "1.5" == "1.50", " ", "2" < "10");)", "-13 0 1 1"},
   {"BreakAsValue", R"(function confBreak() { return break; } echo(confBreak());)", "break"},

   // ---- control flow ----
   {"ConditionalChain", R"(function grade(%n) { if (%n > 90) return "A"; else if (%n > 80) return "B"; else return "C"; }
echo(grade(95), grade(85), grade(10));)",
    "ABC"},
   {"LoopsWithContinueAndBreak", R"(%sum = 0;
for (%i = 0; %i < 10; %i++) { if (%i % 2) continue; if (%i > 6) break; %sum += %i; }
echo(%sum);
%j = 0; while (true) { %j++; if (%j >= 4) break; } echo(%j);)",
    "12\n4"},
   // "continue" in a do-while loop runs the test; "for (;;)" runs until a break.
   {"DoWhileAndEndlessFor", R"(%i = 0; do { %i++; if (%i < 3) continue; echo(%i); } while (%i < 5)
for (;;) { %n++; if (%n == 3) break; } echo("n", %n);)",
    "3\n4\n5\nn3"},
   // A switch passes the loop's targets: "break" in a case leaves the loop, "continue" goes on with it.
   {"SwitchInsideLoop", R"(%n = 0; while (1) { %n++; switch (%n) { case 2: continue; case 4: break; } echo(%n); } echo("out", %n);)",
    "1\n3\nout4"},
   {"Switch", R"(function sw(%x) { switch (%x) { case 1: return "one"; case 2 or 3: return "few"; default: return "many"; } }
echo(sw(1), " ", sw(3), " ", sw(9));)",
    "one few many"},
   {"SwitchString", R"(function sws(%x) { switch$ (%x) { case "abc": return "letters"; case "1" or "2": return "digit"; default: return "?"; } }
echo(sws("ABC"), " ", sws(2), " ", sws("zz"));)",
    "letters digit ?"},

   // ---- variables and arrays ----
   {"Arrays", R"($arr[1] = "x"; $arr[1, 2] = "y"; $arr["Key"] = "z"; echo($arr1, $arr1_2, $arrkey, $ARR[1]);)", "xyzx"},
   {"LocalsAreFramed", R"(function setLocal() { %v = "inner"; } %v = "outer"; setLocal(); echo(%v);)", "outer"},
   {"UndefinedVariableWarning", R"($Con::warnUndefinedVariables = 1; echo($conformanceNeverSet); $Con::warnUndefinedVariables = 0;)",
    "Variable referenced before assignment: $conformanceNeverSet\n"},

   // ---- functions ----
   {"ArgumentBinding", R"(function two(%a, %b) { return %a @ "|" @ %b; } echo(two(1, 2, 3)); echo(two(1));)", "1|2\n1|"},
   {"GlobalParameter", R"(function setsGlobal($conformanceParam) { return; } setsGlobal("seen"); echo($conformanceParam);)", "seen"},
   {"Recursion", R"(function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); } echo(fib(12));)", "144"},
   {"MissingFunctionIsSilent", R"(echo("[" @ noSuchFunction(1) @ "]");)", "[]"},
   {"NativeArgumentLimits", R"(trace(1, 2); echo("after");)", "after"},
   // getWords takes 2 or 3 script arguments: 4 or 1 reach nothing and print nothing.
   {"NativeArgumentLimitsBothWays", R"(echo("[" @ getWords("a b c", 0, 1, 2) @ "][" @ getWords("a b c") @ "][" @ getWords("a b c", 1) @ "]");)",
    "[][][b c]"},
   {"VoidResultWarning", R"($x = echo("a"); echo("b");)",
    "a\ntest.cs (1): Call to echo in test.cs uses result of void function call.\nb"},
   {"CallSiteKeepsRedefinedEntry", R"(function redef() { return 1; } function callRedef() { return redef(); }
echo(callRedef()); function redef() { return 2; } echo(callRedef());)",
    "1\n2"},
   {"NamespacedFunction", R"(function Conf::f(%a) { return %a * 2; } echo(Conf::f(4));)", "8"},

   // ---- objects, methods and namespaces ----
   {"ObjectFields", R"(%o = new SimObject() { a = 1; }; %o.b = 2; %o.c[1] = 3; %o.a += 5; %o.b++;
echo(%o.a, %o.b, %o.c1, %o.c[1], "[", %o.none, "]");)",
    "6333[]"},
   {"ObjectNameAndId", R"(%o = new SimObject(ConfNamed); echo(ConfNamed.getId() == %o, " ", %o.getName(), " ", ConfNamed.getClassName());)",
    "1 ConfNamed SimObject"},
   {"ScriptMethods", R"(function SimObject::confDouble(%this, %v) { return %v * 2 @ ":" @ %this; }
new SimObject(ConfM); echo(ConfM.confDouble(21));)",
    "42:ConfM"},
   {"MethodOnMissingObject", R"(function SimObject::confNever(%this) { echo("called"); } echo("[" @ NoSuchObject.confNever() @ "]");)",
    "[]"},
   {"ParentCall", R"(function SimObject::confWho(%this) { return "object"; }
function SimSet::confWho(%this) { return "set+" @ Parent::confWho(%this); }
echo(new SimSet().confWho(), " ", new SimObject().confWho());)",
    "set+object object"},
   {"Packages", R"(function confGreet() { return "base"; }
package ConformancePackage { function confGreet() { return "pkg+" @ Parent::confGreet(); } };
echo(confGreet()); activatePackage(ConformancePackage); echo(confGreet());
deactivatePackage(ConformancePackage); echo(confGreet());)",
    "base\npkg+base\nbase"},
   // A call site that resolved before the package came keeps its entry.
   {"CallSiteKeepsFirstEntry", R"(function confKeep() { return "a"; }
package ConformanceKeep { function confKeep() { return "b"; } };
for ($k = 0; $k < 2; $k++) { if ($k == 1) activatePackage(ConformanceKeep); echo(confKeep()); }
deactivatePackage(ConformanceKeep);)",
    "a\na"},
   {"NestedObjects", R"(new SimGroup(ConfOuter) { new SimObject(ConfInner1) { v = 1; }; new SimSet(ConfInnerSet) { new SimObject(ConfDeep); }; };
echo(ConfOuter.getCount(), " ", ConfInner1.getGroup().getName(), " ", ConfInnerSet.getCount(), " ",
     RootGroup.isMember(ConfDeep), " ", ConfInner1.v);)",
    "2 ConfOuter 1 1 1"},
   {"InstantGroup", R"(new SimGroup(ConfHolder); $instantGroup = ConfHolder; new SimObject(ConfPlaced); $instantGroup = "";
echo(ConfPlaced.getGroup().getName());)",
    "ConfHolder"},
   {"ParentObjectCopy", R"(new SimObject(ConfBase) { k = 7; }; new SimObject(ConfDerived : ConfBase) { j = 1; }; echo(ConfDerived.k, ConfDerived.j);
new SimObject(ConfOrphan : ConfNoBase); echo(ConfOrphan.getName());)",
    "71\ntest.cs (2): Unable to find parent object ConfNoBase for SimObject.\nConfOrphan"},
   {"ObjectCreationFailures", R"(%a = new ConfNoClass(); %b = new ConfPlainObject(); %c = new ConfRefusingObject(ConfRefused);
datablock ConfFailingData(ConfBadData) { a = 1; }; %d = new SimObject(ConfExtra, 1);
echo("[" @ %a @ "][" @ %b @ "][" @ %c @ "][" @ isObject(ConfBadData) @ "][" @ %d @ "]");)",
    "test.cs (1): Unable to instantiate non-conobject class ConfNoClass.\n"
    "test.cs (1): Unable to instantiate non-SimObject class ConfPlainObject.\n"
    "test.cs (1): Register object failed for object ConfRefused of class ConfRefusingObject.\n"
    "test.cs (2): preload failed for ConfBadData: no such shape.\n[0][0][0][0][0]"},
   // A failed inner object skips only its own block; a failed outer one skips its members too.
   {"NestedObjectFailures", R"(new SimGroup(ConfNestG) { new ConfNoClass(); new SimObject(ConfNestOk); };
%x = new ConfNoClass() { new SimObject(ConfNestSkipped); }; %y = new SimGroup(ConfNestH) { new ConfNoClass() { new SimObject(ConfNestDeep); }; };
echo(ConfNestG.getCount(), " ", ConfNestOk.getGroup().getName(), " ", isObject(ConfNestSkipped), " [", %x, "] ",
     ConfNestH.getCount(), isObject(ConfNestDeep), %y == ConfNestH.getId());)",
    "test.cs (1): Unable to instantiate non-conobject class ConfNoClass.\n"
    "test.cs (2): Unable to instantiate non-conobject class ConfNoClass.\n"
    "test.cs (2): Unable to instantiate non-conobject class ConfNoClass.\n1 ConfNestG 0 [0] 001"},
   {"DataBlocksRedeclared", R"(datablock SimDataBlock(ConfData) { a = 1; }; datablock SimDataBlock(ConfData) { b = 2; };
echo(ConfData.a, ConfData.b, " ", ConfData.getId() < 4099);
datablock SimObject(ConfData) { c = 3; }; echo("[", ConfData.c, "]");
datablock SimObject(ConfNotData) { x = 1; }; echo(isObject(ConfNotData));)",
    "12 1\nCannot re-declare data block ConfData with a different class.\n[]\n"
    "test.cs (4): Unable to instantiate non-datablock class SimObject.\n0"},
   {"Trace", R"(function ConfT::f(%a) { return %a * 2; } trace(1); ConfT::f(3); trace(0);)",
    "   Console trace is on.\n   Entering ConfT::f(3)\n   Leaving ConfT::f() - return 6\nConsole trace is off."},
   {"TracePackagedFunction", R"(package ConfTracePkg { function confTraced(%a, %b) { return %a @ %b; } };
activatePackage(ConfTracePkg); trace(1); confTraced("x", "y", "z"); trace(0); deactivatePackage(ConfTracePkg);)",
    "   Console trace is on.\n   Entering [ConfTracePkg]confTraced(x, y)\n"
    "   Leaving [ConfTracePkg]confTraced() - return xy\nConsole trace is off."},
   // A tagged literal becomes the byte 1 and its id: equal texts share one id.
   {"TaggedStrings", R"(function confTagged() { return 'same tag'; }
echo(confTagged() $= confTagged(), confTagged() $= 'same tag', 'same tag' $= "same tag", 'other' $= 'same tag');)",
    "1100"},
};

// Runs ConformanceTest once per row, so a new row needs no other change. The names that
// conformanceCaseName returns must be unique and made of letters, digits or underscores, because
// GoogleTest rejects others. An expected text can be worked out by hand. In AssignmentOperators,
// $n goes 5, 8, 7, 14, 2, then 3 after the ++ and 1 after two --, while $b goes 6, 2, 10, 8, 11,
// 44, 22.
INSTANTIATE_TEST_SUITE_P(Language, ConformanceTest, ::testing::ValuesIn(gLanguageRows), conformanceCaseName);
} // namespace
} // namespace interpTest
