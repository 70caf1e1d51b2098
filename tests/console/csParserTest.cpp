// The "cs" grammar: the tree each construct builds, precedence and
// associativity, rejected forms, and the parser's stack limit.
#include "console/compiler.h"
#include "console/compilerTestSupport.h"
#include "console/csScanner.h"
#include "console/scriptSyntax.h"

using namespace compilerTest;

namespace
{
struct TreeCase
{
   const char* source;
   // Expected parseTree text in prefix form, so that grouping shows: (+ 1 (* 2 3)) multiplies
   // first. An absent part is written as -, @1 gives a line number, and statements stand on
   // separate lines.
   const char* tree;
};

class CsParserTest : public CompilerTest
{
};

TEST_F(CsParserTest, PrecedenceAndAssociativity)
{
   // Some groupings differ from C. The choice operator groups from the left: in 1 ? 2 : 3 ? 4 : 5
   // the first choice is the condition of the second. An assignment may stand as a right operand,
   // so 1 + $a = 2 adds the result of the assignment. $a $= $b @ $c compares first and then joins
   // $c. Several indexes fold from the left, so [1, 2, 3] becomes (_ (_ 1 2) 3).
   const TreeCase cases[] = {
      {"$x = 1 + 2 * 3;", "(= $x (+ 1 (* 2 3)))"},
      {"$x = 1 - 2 - 3;", "(= $x (- (- 1 2) 3))"},
      {"$x = 8 / 4 % 2;", "(= $x (% (/ 8 4) 2))"},
      {"$x = (1 + 2) * 3;", "(= $x (* (+ 1 2) 3))"},
      {"$x = -2 * 3;", "(= $x (* (neg 2) 3))"},
      {"$x = - - 1;", "(= $x (neg (neg 1)))"},
      {"$x = ~1 + 1;", "(= $x (+ (~ 1) 1))"},
      {"$x = -%o.f;", "(= $x (neg (. %o f)))"},
      {"$x = !$a == $b;", "(= $x (== (! $a) $b))"},
      {"$x = 1 << 2 + 3;", "(= $x (<< 1 (+ 2 3)))"},
      {"$x = \"a\" @ 1 << 2;", "(= $x (@ \"a\" (<< 1 2)))"},
      {"$x = \"a\" @ \"b\" < \"c\";", "(= $x (< (@ \"a\" \"b\") \"c\"))"},
      {"$x = $a $= $b @ $c;", "(= $x (@ ($= $a $b) $c))"},
      {"$x = \"a\" NL \"b\" TAB \"c\" SPC 1;", "(= $x (SPC (TAB (NL \"a\" \"b\") \"c\") 1))"},
      {"$x = 1 == 2 < 3;", "(= $x (== 1 (< 2 3)))"},
      {"$x = 1 & 2 != 3;", "(= $x (& 1 (!= 2 3)))"},
      {"$x = 1 ^ 2 & 3;", "(= $x (^ 1 (& 2 3)))"},
      {"$x = 1 | 2 ^ 3;", "(= $x (| 1 (^ 2 3)))"},
      {"$x = 1 && 2 | 3;", "(= $x (&& 1 (| 2 3)))"},
      {"$x = 1 || 2 && 3;", "(= $x (|| 1 (&& 2 3)))"},
      {"$x = 1 || 2 ? 3 : 4;", "(= $x (? (|| 1 2) 3 4))"},
      {"$x = 1 ? 2 : 3 ? 4 : 5;", "(= $x (? (? 1 2 3) 4 5))"},
      {"$x = 1 ? 2 ? 3 : 4 : 5;", "(= $x (? 1 (? 2 3 4) 5))"},
      {"$a = $b = 1;", "(= $a (= $b 1))"},
      {"$x = 1 + $a = 2;", "(= $x (+ 1 (= $a 2)))"},
      {"$x = 1 ? $a = 2 : 3;", "(= $x (? 1 (= $a 2) 3))"},
      {"$x = $a.b.c;", "(= $x (. (. $a b) c))"},
      {"$x = $a[1, 2];", "(= $x $a[(_ 1 2)])"},
      {"$x = $a[1, 2, 3];", "(= $x $a[(_ (_ 1 2) 3)])"},
      {"$x = 1.foo();", "(= $x (method foo 1))"},
   };
   for (const TreeCase& c : cases)
      EXPECT_EQ(parseTree(c.source), c.tree) << c.source;
}

TEST_F(CsParserTest, StatementsAndDeclarations)
{
   // Several forms are rewritten while parsing. $a++ becomes += with 1f, for (;;) gets the
   // condition 1, and a switch becomes nested ifs with its default as the last else. case 1 or 2
   // or 3 folds from the right, and switch$ compares with $=. A braced list assigned to a field
   // shows its first value, so { 1, 2, 3 } appears as 1. Names come out in lower case, and a do
   // loop carries the line of its while.
   const TreeCase cases[] = {
      {"%o.f[1] = 2;", "(.= %o f[1] 2)"},
      {"%o.f = { 1, 2, 3 };", "(.= %o f 1)"},
      {"%o.f *= 2;", "(.*= %o f 2)"},
      {"$a++; $a[1]--; $a <<= 2;", "(+= $a 1f)\n(-= $a[1] 1f)\n(<<= $a 2)"},
      {"a::b(1);", "(call a::b 1)"},
      {"parent::foo(%this);", "(parent parent::foo %this)"},
      {"%o.m(1).n();", "(method n (method m %o 1))"},
      {"return break;", "(return break)"},
      {"return;", "(return -)"},
      {"break.foo();", "(method foo break)"},
      {"if ($a) if ($b) x(); else y();", "(if@1 $a { (if@1 $b { (call x) } else { (call y) }) })"},
      {"if (1)\n{\n}\nelse\n{ z(); }", "(if@1 1 { } else { (call z) })"},
      {"while ($i < 3) { $i++; }", "(loop@1 - (< $i 3) - { (+= $i 1f) })"},
      {"do { echo(1); }\nwhile (0)", "(do@2 - 0 - { (call echo 1) })"},
      {"for (;;) {}", "(loop@1 - 1 - { })"},
      {"for ($i = 0; $i < 2; $i++) f($i);", "(loop@1 (= $i 0) (< $i 2) (+= $i 1f) { (call f $i) })"},
      {"switch ($x) { case 1: a(); case 2 or 3: b(); default: c(); }",
       "(if@1 (== $x 1) { (call a) } else { (if@1 (|| (== $x 2) (== $x 3)) { (call b) } else { (call c) }) })"},
      {"switch ($x) { case 1 or 2 or 3: a(); }", "(if@1 (|| (== $x 1) (|| (== $x 2) (== $x 3))) { (call a) })"},
      {"switch$ ($s) { case \"a\": a(); }", "(if@1 ($= $s \"a\") { (call a) })"},
      {"function f(%a, %b) { return %a; }", "(function f ( %a %b ) { (return %a) })"},
      {"function N::f() {}", "(function n::f ( ) { })"},
      {"package P { function f() {} function N::g() {} };", "(function p/f ( ) { })\n(function p/n::g ( ) { })"},
      {"datablock C(N : P) { x = 1; datablock = D; };",
       "(datablock c n :p args{ } fields{ (.= - x 1) (.= - datablock d) } children{ })"},
      {"new C(N) { x[1] = 1; new D(); };",
       "(new c n args{ } fields{ (.= - x[1] 1) } children{ (new d \"\" args{ } fields{ } children{ }) })"},
      {"%o = new (\"C\" @ 1)(: P, 1, 2);", "(= %o (new (@ \"C\" 1) \"\" :p args{ 1 2 } fields{ } children{ }))"},
      {"new C(1 ? a : b : P);", "(new c (? 1 a b) :p args{ } fields{ } children{ })"},
      {"$a = *1;", "(= $a (deref 1))"},
   };
   for (const TreeCase& c : cases)
      EXPECT_EQ(parseTree(c.source), c.tree) << c.source;
}

TEST_F(CsParserTest, RejectedFormsReportParseErrorAndKeepNothing)
{
   struct ErrorCase
   {
      const char* source;
      S32 line;
   };
   // A bare value such as 1; or $a; is no statement. A switch needs a case before its default and
   // takes none after it, the fields of an object must come before its children, a do loop takes
   // no semicolon after its while, and a called name has at most one :: in it.
   const ErrorCase cases[] = {
      {"do { echo(1); } while (0);", 1},
      {"package P { };", 1},
      {"datablock C (N) { };", 1},
      {"new C() { new D(); x = 1; };", 1},
      {"datablock C (\"N\") { x = 1; };", 1},
      {"switch ($x) { default: foo(); }", 1},
      {"switch ($x) { case 1: a(); default: b(); case 2: c(); }", 1},
      {"function f() {\n function g() {} }", 2},
      {"$a = namespace;", 1},
      {"namespace N {}", 1},
      {"a::b::c();", 1},
      {"1;", 1},
      {"$a;", 1},
      {"%obj.field;", 1},
      {"(foo());", 1},
      {"foo() + 1;", 1},
      {"1 = 2;", 1},
      {"$a = 1", 1},
      {"%o.f = {};", 1},
      {"$a = 1;\n$b = \"\\xg1\";", 2},
      {"\"\\c9\\cz\".foo();", 1},
      {"$a = #;", 1},
   };
   for (const ErrorCase& c : cases)
   {
      // prints collects over the whole test, so without this an earlier case's report could
      // satisfy the search below.
      prints.clear();
      EXPECT_EQ(parseTree(c.source), "") << c.source;
      const std::string expected = "test.cs Line: " + std::to_string(c.line) + " - parse error";
      EXPECT_NE(prints.joined().find(expected), std::string::npos) << c.source << "\n" << prints.joined();
      // A failed parse must not leave a partial tree behind for a later step to pick up.
      EXPECT_EQ(Compiler::statementList, nullptr);
   }
}

/// Parses with the "cs" parse hook directly and returns its result code.
S32 parseResult(const std::string& source)
{
   // Clears what an earlier parse left, because this function sets up the compiler's shared state
   // by hand.
   Compiler::compilerFreeAll();
   Compiler::statementList = nullptr;
   syntaxErrorSeen = false;
   Compiler::activeSyntax = findScriptSyntax("deep.cs");
   CsScanner::setScanBuffer(source.c_str(), "deep.cs");
   CsScanner::restart();
   const S32 result = csParse();
   // Frees the nodes of the tree, so statementList is reset next or it would point at freed
   // memory; the result code has been taken before.
   Compiler::compilerFreeAll();
   Compiler::statementList = nullptr;
   return result;
}

std::string repeat(const char* text, U32 count)
{
   std::string out;
   for (U32 i = 0; i < count; i++)
      out += text;
   return out;
}

TEST_F(CsParserTest, StackLimitIsAnErrorNotACrash)
{
   struct DeepCase
   {
      std::string source;
      S32 result;
   };
   // The cases lie on either side of the limit and do not fix its exact depth. Length can count as
   // well as nesting: 900 joins with @ are accepted, while 5000 additions exhaust the stack
   // although + groups from the left.
   const DeepCase cases[] = {
      {"$x = " + repeat("(", 200) + "1" + repeat(")", 200) + ";", ScriptSyntax::ParseAccepted},
      {"$x = " + repeat("(", 100000) + "1" + repeat(")", 100000) + ";", ScriptSyntax::ParseStackExhausted},
      {"$x = " + repeat("- ", 100000) + "1;", ScriptSyntax::ParseStackExhausted},
      {repeat("if (1) ", 150) + "x();", ScriptSyntax::ParseAccepted},
      {"$x = 1" + repeat(" + 1", 5000) + ";", ScriptSyntax::ParseStackExhausted},
      {"$x = 1" + repeat(" @ 1", 900) + ";", ScriptSyntax::ParseAccepted},
      {repeat("if (1) ", 100000) + "x();", ScriptSyntax::ParseStackExhausted},
      {repeat("$a = ", 100000) + "1;", ScriptSyntax::ParseStackExhausted},
      {"x(" + repeat("y(", 100000) + ");", ScriptSyntax::ParseStackExhausted},
   };
   for (const DeepCase& c : cases)
   {
      prints.clear();
      // Sources run to about 700000 characters, so a failure message shows the first 40.
      EXPECT_EQ(parseResult(c.source), c.result) << c.source.substr(0, 40);
      if (c.result == ScriptSyntax::ParseStackExhausted)
      {
         EXPECT_NE(prints.joined().find("deep.cs Line: 1 - parser stack overflow"), std::string::npos);
      }
   }
}

TEST_F(CsParserTest, DeclarationsBeforeAnErrorAreDiscarded)
{
   CompiledScript script;
   EXPECT_FALSE(script.compile("test.cs", "function f() { echo(1); }\n$a = 1;\n$b = ;\n"));
   EXPECT_TRUE(script.code.empty());
}
} // namespace
