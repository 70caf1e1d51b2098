// Conformance rows of the string, word and field functions and of script
// objects as scripts use them; and "bas" twins of the language rows, which
// must compile to the same compiled file as their "cs" originals and print
// the same output.
#include <string>

#include "console/compilerTestSupport.h"
#include "interpTestSupport.h"
#include "sim/simBase.h"

namespace interpTest
{
namespace
{
// Each row holds a name, a script and the exact text it must print. Separators are never merged:
// "a  b" has an empty word between its two spaces, so it counts 3 words and word 2 is "b"; setting
// word 2 of "a" pads it to "a  x". hasWord accepts a part of a word, so "lph" in "alpha" gives 1.
// In the class rows a lookup goes from the object's name to class and then superClass:
// ConfTom.who() runs its own version, whose Parent call reaches ConfHero and gives "tom+hero",
// while base() is found only in ConfActor.
const ConformanceCase gScriptFunctionRows[] = {
   // ---- units of words, fields and records ----
   {"WordFunctions",
    R"(echo(getWordCount("a  b"), getWord("a  b", 2), "|", getWords("a b c d", 1), "|", setWord("a", 2, "x"), "|",
     removeWord("a b c", 2), "|", hasWord("alpha", "lph"), getWordCount(""));)",
    "3b|b c d|a  x|a b|10"},
   {"FieldFunctions", R"(%f = "a b" TAB "c d";
echo(getFieldCount(%f), "|", getField(%f, 1), "|", getFields(%f, 0, 0), "|", setField(%f, 3, "e"), "|", removeField(%f, 0));)",
    "2|c d|a b|a b\tc d\t\te|c d"},
   {"RecordFunctions", R"(%r = "one" NL "two" NL "three";
echo(getRecordCount(%r), getRecord(%r, 1), getRecords(%r, 1, 2) $= ("two" NL "three"),
     setRecord(%r, 0, "x") $= ("x" NL "two" NL "three"), removeRecord(%r, 2) $= ("one" NL "two"));)",
    "3two111"},
   // ---- strings ----
   {"StringSearch",
    R"(echo(strcmp("a", "a"), stricmp("A", "a"), strlen("hello"), strstr("hello", "ll"), strpos("abcabc", "bc", 2),
     strpos("abc", "a", -1), strchr("path/to", "/"), strcmp("a", "b") < 0);)",
    "00524-1/to1"},
   {"TrimAndStrip", R"(echo("[", ltrim("  a "), "][", rtrim(" a  "), "][", trim("\t a \n"), "][",
     stripTrailingSpaces("name__ "), "][", stripChars("a-b-c", "-"), "][", stripColorCodes("\c1red\c2"), "]");)",
    "[a ][ a][a][name][abc][red]"},
   {"CaseReplaceAndParts", R"(echo(strlwr("MiXed"), " ", strupr("MiXed"), " ", strreplace("one two one", "one", "1"), " ",
     getSubStr("hello", 1, 3), " ", firstWord("first rest of it"), "|", restWords("first rest of it"));)",
    "mixed MIXED 1 two 1 ell first|rest of it"},
   {"GetSubStrRejectsNegatives", R"(echo("[", getSubStr("hello", 1, -1), "]");)",
    "getSubStr(...): error, starting position and desired length must be >= 0: (1, -1)\n[]"},
   {"NextTokenLoopSetsTheLocal", R"(function confTokens(%list) {
   while (%list !$= "") { %list = nextToken(%list, "tok", ","); echo(%tok); }
   echo("[", $tok, "]");
}
confTokens("red,,green,blue");)",
    "red\ngreen\nblue\n[]"},
   {"TagsAndEscapes", R"(%t = collapseEscape("\\x0112 hello");
echo(getTag(%t), "|", detag(%t), "|", detag("plain"), "|", expandEscape("a\tb\""), "|", collapseEscape("x\\ty") $= "x\ty");)",
    "12|hello|plain|a\\tb\\\"|1"},
   // ---- script objects ----
   {"ScriptObjectClassChain", R"(function ConfHero::who(%this) { return "hero"; }
function ConfActor::who(%this) { return "actor"; }
function ConfActor::base(%this) { return "actor base"; }
function ConfTom::who(%this) { return "tom+" @ Parent::who(%this); }
new ScriptObject(ConfTom) { class = ConfHero; superClass = ConfActor; };
new ScriptObject(ConfJim) { class = ConfHero; superClass = ConfActor; };
echo(ConfJim.who(), " ", ConfJim.base(), " ", ConfTom.who(), " ", ConfTom.base());)",
    "hero actor base tom+hero actor base"},
   {"ScriptObjectCallbacks", R"(function ConfCb::onAdd(%this, %id) { echo("add ", %id == %this.getId()); }
function ConfCb::onRemove(%this, %id) { echo("remove ", %id == %this.getId()); }
%o = new ScriptObject() { class = ConfCb; }; %o.delete(); echo("done");)",
    "add 1\nremove 1\ndone"},
   {"ScriptObjectsShareTheClassLink", R"(function ConfShareBase::hi(%this) { return "hi"; }
%a = new ScriptObject() { class = ConfShared; superClass = ConfShareBase; };
%b = new ScriptObject() { class = ConfShared; superClass = ConfShareBase; };
%a.delete(); echo(%b.hi()); %b.delete();
%c = new ScriptObject() { class = ConfShared; superClass = ConfOtherBase; }; echo(%c.hi() $= "");)",
    "hi\n1"},
   {"ScriptObjectRefusedLink", R"(function ConfHero2::who(%this) { return "hero2"; }
new ScriptObject(ConfR1) { class = ConfHero2; superClass = ConfActor2; };
new ScriptObject(ConfR2) { class = ConfHero2; superClass = ConfVillain2; };
echo(ConfR1.who(), "[", ConfR2.who(), "]");)",
    "Error: cannot change namespace parent linkage for ConfHero2 from ConfActor2 to ConfVillain2.\nhero2[]"},
   {"ScriptGroupClass", R"(function ConfGroupClass::size(%this) { return %this.getCount(); }
new ScriptGroup(ConfSG) { class = ConfGroupClass; new ScriptObject(ConfMember); };
echo(ConfSG.size(), " ", ConfMember.getGroup().getName());)",
    "1 ConfSG"},
   {"ScriptClassLibraries", R"(new ScriptClass(ConfSword) { libraryName = "ConfWeapons"; };
new ScriptClass(ConfBow) { libraryName = "ConfWeapons"; }; new ScriptClass(ConfLoose);
echo(ConfSword.getGroup() == ConfBow.getGroup(), " ", ConfSword.getGroup().getInternalName(), " ",
     ConfSword.getGroup().getGroup().getName(), " ", ConfLoose.getGroup().getName());)",
    "1 ConfWeapons ScriptClassGroup ScriptClassGroup"},
};

// Makes one test per row. The test framework needs these names to be unique within the suite and
// made of letters, digits and underscores, so a new row must follow that.
INSTANTIATE_TEST_SUITE_P(ScriptFunctions, ConformanceTest, ::testing::ValuesIn(gScriptFunctionRows),
                         conformanceCaseName);

/// A language row and the same program in "bas", line for line.
struct BasTwin
{
   // Becomes the last part of the test's name, so it must be unique in the table and hold only
   // letters, digits and underscores.
   const char* name;
   // Run and compiled as "test.cs". It is also the source handed to the golden check, so editing
   // it changes the bytes that check sees.
   const char* cs;
   // Line breaks must fall where the "cs" text has them, since messages print line numbers:
   // DataBlocksRedeclared expects "(4)" from both runs. Statements need no semicolon, and blocks
   // close with "end" instead of a brace. An "else if" opens an "if" of its own, so
   // ConditionalChain closes two of them and the function with "end end end". A new object needs
   // its "end" even without fields, as in "new SimSet() end.confWho()".
   const char* bas;
   // File names inside it are written as "test.cs" and are rewritten for the second run, so a row
   // must not spell out "test.bas" itself.
   const char* expected; ///< output of the "cs" program run as "test.cs"
};

// The expected texts can be worked out by hand. In AssignmentOperators $n goes 5, 8, 7, 14, 2,
// then 3 after the increment and 1 after two decrements; $b goes 6, 2, 10, 8, 11, 44, 22. In
// LoopsWithContinueAndBreak the odd numbers are skipped and 8 ends the loop, so the sum is 0 + 2 +
// 4 + 6 = 12. In IntegerOperators 1 << 65 gives 2, as a shift by 1 would: the count wraps instead
// of clearing the value. In TextToNumber "3abc" counts as 3 and "abc" as 0.
const BasTwin gBasTwins[] = {
   {"TextToNumber", R"($abc = "abc"; echo("3abc" + 2); echo($abc * 2); echo(" 12" + 1); echo(1.5 + 1); echo(10 / 4);)",
    R"($abc = "abc" echo("3abc" + 2) echo($abc * 2) echo(" 12" + 1) echo(1.5 + 1) echo(10 / 4))",
    "5\n0\n13\n2.5\n2.5"},
   {"IntegerOperators", R"(echo(7 % 3, " ", 5 ^ 3, " ", 5 & 3, " ", 5 | 3, " ", 1 << 65, " ", 256 >> 4, " ", ~0);)",
    R"(echo(7 % 3, " ", 5 ^ 3, " ", 5 & 3, " ", 5 | 3, " ", 1 << 65, " ", 256 >> 4, " ", ~0))", "1 6 1 7 2 16 -1"},
   {"ShortCircuit", R"(function side(%v) { echo("side ", %v); return %v; }
echo(side(0) && side(1)); echo(side(1) || side(0)); echo(side(1) && side(2));)",
    R"(function side(%v) echo("side ", %v) return %v end
echo(side(0) && side(1)) echo(side(1) || side(0)) echo(side(1) && side(2)))",
    "side 0\n0\nside 1\n1\nside 1\nside 2\n2"},
   {"StringOperators", R"(echo("a" @ "b", "a" SPC "b", "Abc" $= "aBC", "a" !$= "a"); echo("x" TAB "y" NL "z");)",
    R"(echo("a" @ "b", "a" SPC "b", "Abc" $= "aBC", "a" !$= "a") echo("x" TAB "y" NL "z"))", "aba b10\nx\ty\nz"},
   {"AssignmentOperators", R"($n = 5; $n += 3; $n -= 1; $n *= 2; $n /= 7; echo($n); $n++; echo($n); $n--; $n--; echo($n);
$b = 6; $b %= 4; $b |= 8; $b &= 9; $b ^= 3; $b <<= 2; $b >>= 1; echo($b);)",
    R"($n = 5 $n += 3 $n -= 1 $n *= 2 $n /= 7 echo($n) $n++ echo($n) $n-- $n-- echo($n)
$b = 6 $b %= 4 $b |= 8 $b &= 9 $b ^= 3 $b <<= 2 $b >>= 1 echo($b))",
    "2\n3\n1\n22"},
   {"Ternary", R"(echo(1 ? "yes" : "no", 0 ? "yes" : "no");)", R"(echo(1 ? "yes" : "no", 0 ? "yes" : "no"))", "yesno"},
   {"ConditionalChain",
    R"(function grade(%n) { if (%n > 90) return "A"; else if (%n > 80) return "B"; else return "C"; }
echo(grade(95), grade(85), grade(10));)",
    R"(function grade(%n) if %n > 90 then return "A" else if %n > 80 then return "B" else return "C" end end end
echo(grade(95), grade(85), grade(10)))",
    "ABC"},
   {"LoopsWithContinueAndBreak", R"(%sum = 0;
for (%i = 0; %i < 10; %i++) { if (%i % 2) continue; if (%i > 6) break; %sum += %i; }
echo(%sum);
%j = 0; while (true) { %j++; if (%j >= 4) break; } echo(%j);)",
    R"(%sum = 0
for %i = 0, %i < 10, %i++ do if %i % 2 then continue end if %i > 6 then break end %sum += %i end
echo(%sum)
%j = 0 while true do %j++ if %j >= 4 then break end end echo(%j))",
    "12\n4"},
   {"Switch",
    R"(function sw(%x) { switch (%x) { case 1: return "one"; case 2 or 3: return "few"; default: return "many"; } }
echo(sw(1), " ", sw(3), " ", sw(9));)",
    R"(function sw(%x) switch %x case 1: return "one" case 2 or 3: return "few" default: return "many" end end
echo(sw(1), " ", sw(3), " ", sw(9)))",
    "one few many"},
   {"SwitchString",
    R"(function sws(%x) { switch$ (%x) { case "abc": return "letters"; case "1" or "2": return "digit"; default: return "?"; } }
echo(sws("ABC"), " ", sws(2), " ", sws("zz"));)",
    R"(function sws(%x) switch$ %x case "abc": return "letters" case "1" or "2": return "digit" default: return "?" end end
echo(sws("ABC"), " ", sws(2), " ", sws("zz")))",
    "letters digit ?"},
   {"Arrays", R"($arr[1] = "x"; $arr[1, 2] = "y"; $arr["Key"] = "z"; echo($arr1, $arr1_2, $arrkey, $ARR[1]);)",
    R"($arr[1] = "x" $arr[1, 2] = "y" $arr["Key"] = "z" echo($arr1, $arr1_2, $arrkey, $ARR[1]))", "xyzx"},
   {"LocalsAreFramed", R"(function setLocal() { %v = "inner"; } %v = "outer"; setLocal(); echo(%v);)",
    R"(sub setLocal() %v = "inner" end %v = "outer" setLocal() echo(%v))", "outer"},
   {"Recursion", R"(function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); } echo(fib(12));)",
    R"(function fib(%n) if %n < 2 then return %n end return fib(%n - 1) + fib(%n - 2) end echo(fib(12)))", "144"},
   {"VoidResultWarning", R"($x = echo("a"); echo("b");)", R"($x = echo("a") echo("b"))",
    "a\ntest.cs (1): Call to echo in test.cs uses result of void function call.\nb"},
   {"NamespacedFunction", R"(function Conf::f(%a) { return %a * 2; } echo(Conf::f(4));)",
    R"(function Conf::f(%a) return %a * 2 end echo(Conf::f(4)))", "8"},
   {"ObjectFields", R"(%o = new SimObject() { a = 1; }; %o.b = 2; %o.c[1] = 3; %o.a += 5; %o.b++;
echo(%o.a, %o.b, %o.c1, %o.c[1], "[", %o.none, "]");)",
    R"(%o = new SimObject() a = 1 end %o.b = 2 %o.c[1] = 3 %o.a += 5 %o.b++
echo(%o.a, %o.b, %o.c1, %o.c[1], "[", %o.none, "]"))",
    "6333[]"},
   {"ScriptMethods", R"(function SimObject::confDouble(%this, %v) { return %v * 2 @ ":" @ %this; }
new SimObject(ConfM); echo(ConfM.confDouble(21));)",
    R"(function SimObject::confDouble(%this, %v) return %v * 2 @ ":" @ %this end
new SimObject(ConfM) end echo(ConfM.confDouble(21)))",
    "42:ConfM"},
   {"ParentCall", R"(function SimObject::confWho(%this) { return "object"; }
function SimSet::confWho(%this) { return "set+" @ Parent::confWho(%this); }
echo(new SimSet().confWho(), " ", new SimObject().confWho());)",
    R"(function SimObject::confWho(%this) return "object" end
function SimSet::confWho(%this) return "set+" @ Parent::confWho(%this) end
echo(new SimSet() end.confWho(), " ", new SimObject() end.confWho()))",
    "set+object object"},
   {"Packages", R"(function confGreet() { return "base"; }
package ConformancePackage { function confGreet() { return "pkg+" @ Parent::confGreet(); } };
echo(confGreet()); activatePackage(ConformancePackage); echo(confGreet());
deactivatePackage(ConformancePackage); echo(confGreet());)",
    R"(function confGreet() return "base" end
package ConformancePackage function confGreet() return "pkg+" @ Parent::confGreet() end end
echo(confGreet()) activatePackage(ConformancePackage) echo(confGreet())
deactivatePackage(ConformancePackage) echo(confGreet()))",
    "base\npkg+base\nbase"},
   {"NestedObjects",
    R"(new SimGroup(ConfOuter) { new SimObject(ConfInner1) { v = 1; }; new SimSet(ConfInnerSet) { new SimObject(ConfDeep); }; };
echo(ConfOuter.getCount(), " ", ConfInner1.getGroup().getName(), " ", ConfInnerSet.getCount(), " ",
     RootGroup.isMember(ConfDeep), " ", ConfInner1.v);)",
    R"(new SimGroup(ConfOuter) new SimObject(ConfInner1) v = 1 end new SimSet(ConfInnerSet) new SimObject(ConfDeep) end end end
echo(ConfOuter.getCount(), " ", ConfInner1.getGroup().getName(), " ", ConfInnerSet.getCount(), " ",
     RootGroup.isMember(ConfDeep), " ", ConfInner1.v))",
    "2 ConfOuter 1 1 1"},
   {"DataBlocksRedeclared", R"(datablock SimDataBlock(ConfData) { a = 1; }; datablock SimDataBlock(ConfData) { b = 2; };
echo(ConfData.a, ConfData.b, " ", ConfData.getId() < 4099);
datablock SimObject(ConfData) { c = 3; }; echo("[", ConfData.c, "]");
datablock SimObject(ConfNotData) { x = 1; }; echo(isObject(ConfNotData));)",
    R"(datablock SimDataBlock(ConfData) a = 1 end datablock SimDataBlock(ConfData) b = 2 end
echo(ConfData.a, ConfData.b, " ", ConfData.getId() < 4099)
datablock SimObject(ConfData) c = 3 end echo("[", ConfData.c, "]")
datablock SimObject(ConfNotData) x = 1 end echo(isObject(ConfNotData)))",
    "12 1\nCannot re-declare data block ConfData with a different class.\n[]\n"
    "test.cs (4): Unable to instantiate non-datablock class SimObject.\n0"},
   {"Trace", R"(function ConfT::f(%a) { return %a * 2; } trace(1); ConfT::f(3); trace(0);)",
    R"(function ConfT::f(%a) return %a * 2 end trace(1) ConfT::f(3) trace(0))",
    "   Console trace is on.\n   Entering ConfT::f(3)\n   Leaving ConfT::f() - return 6\nConsole trace is off."},
};

// InterpTest is already a complete test fixture, so the row is added through WithParamInterface;
// deriving from TestWithParam as well would bring in a second copy of the framework's test base.
class BasTwinConformance : public InterpTest, public ::testing::WithParamInterface<BasTwin>
{
protected:
   // Compiles without running anything and returns the bytes as they would be stored. A failed
   // compile gives an empty vector, which the caller has to check before comparing.
   static std::vector<U8> compiledBytes(const char* fileName, const char* source)
   {
      CompiledScript script;
      return script.compile(fileName, source) ? compilerTest::writeBytes(script) : std::vector<U8>{};
   }
};

/// The expected text with the file name of the "bas" run.
std::string forBasFile(std::string text)
{
   // The length 7 is that of "test.cs". The search goes on from the place just replaced, which now
   // reads "test.bas" and cannot match again, so the loop ends. VoidResultWarning needs the
   // repetition: its line "test.cs (1): Call to echo in test.cs uses ..." names the file twice. A
   // text without the name comes back unchanged.
   for (size_t at = text.find("test.cs"); at != std::string::npos; at = text.find("test.cs", at))
      text.replace(at, 7, "test.bas");
   return text;
}

// Works in two stages. Both programs are first compiled and their bytes compared, without being
// run; then each is run under its own file name and its output compared with the one expected
// text. A difference in the parser thus shows up in the first stage, and a difference that depends
// on the file name in the second.
TEST_P(BasTwinConformance, SameCompiledFileAndOutput)
{
   const BasTwin& twin = GetParam();
   // The extension in the name passed here is the only thing that tells the compiler which of the
   // two syntaxes to expect.
   const std::vector<U8> cs = compiledBytes("test.cs", twin.cs);
   const std::vector<U8> bas = compiledBytes("test.bas", twin.bas);
   // Both checks must stop the test. If neither program compiled, the two empty vectors would be
   // equal and the comparison below would pass without having compared anything. The printed text
   // is added so that the compiler's own messages appear in the failure.
   ASSERT_FALSE(cs.empty()) << prints.joined();
   ASSERT_FALSE(bas.empty()) << prints.joined();
   // The two were compiled under different file names, so equality also requires that the name
   // leaves no trace in the compiled bytes.
   EXPECT_EQ(cs, bas);
   // One call is enough for both languages, because the comparison above already ties the "bas"
   // bytes to these.
   compilerTest::expectGoldenBytes("test.cs", twin.cs);

   // Compiles the text afresh and runs it; the bytes made above serve only for the comparisons.
   EXPECT_EQ(run(twin.cs, "test.cs"), twin.expected);
   // The second program creates objects with the same names as the first, such as ConfM or
   // ConfData. Restarting the simulation between the runs gives it the same starting point:
   // DataBlocksRedeclared, for one, expects ConfData to get an id below 4099 and to be declared
   // new by its first statement. Shutdown has to come before init. Script globals need no such
   // care, since the rows that use them assign them before reading.
   Sim::shutdown();
   Sim::init();
   // The same expected text serves both runs, so only the file name may differ in the output, not
   // a line number, a value or the order of the lines.
   EXPECT_EQ(run(twin.bas, "test.bas"), forBasFile(twin.expected));
}

// The row's own name replaces the index the framework would otherwise use, so a failing twin can
// be picked out and run alone by name.
INSTANTIATE_TEST_SUITE_P(Language, BasTwinConformance, ::testing::ValuesIn(gBasTwins),
                         [](const ::testing::TestParamInfo<BasTwin>& info) { return std::string(info.param.name); });
} // namespace
} // namespace interpTest
