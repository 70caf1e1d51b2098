// The "bas" syntax: each program compiles to the same compiled file as its
// "cs" twin written with the same line layout, its own forms are enforced,
// and its syntax errors are reported in its own way.
#include <string>
#include <vector>

#include "console/basSyntax.h"
#include "console/codeBlock.h"
#include "console/compilerTestSupport.h"
#include "console/scriptSyntax.h"
#include "consoleTestSupport.h"
#include "core/memStream.h"

using namespace consoleTest;

namespace
{
// One program written in both syntaxes. BasTwinTable compiles both texts and compares the results
// byte for byte, and line numbers are part of those bytes. So each statement has to start on the
// same line in both texts, which is why blank lines stand in "bas" where "cs" has a lone brace.
struct SyntaxTwin
{
   const char* what;
   const char* cs;
   const char* bas;
};

// GoogleTest finds this overload by argument lookup and prints a failing parameter by its case
// name instead of dumping the struct.
void PrintTo(const SyntaxTwin& twin, std::ostream* out) { *out << twin.what; }

const SyntaxTwin Twins[] = {
   {"if", "if ($a < 3) echo(\"x\");", "if $a < 3 then echo(\"x\") end"},
   {"if else chain",
    "if ($a == 1)\n{\n   echo(\"one\");\n}\nelse if ($a == 2)\n{\n   echo(\"two\");\n}\nelse\n{\n   echo(\"many\");\n}",
    "if $a == 1 then\n\n   echo(\"one\")\n\nelse if $a == 2 then\n\n   echo(\"two\")\n\nelse\n\n   echo(\"many\")\nend end"},
   {"while", "while ($i < 3) $i++;", "while $i < 3 do $i++ end"},
   {"while with begin, break and continue",
    "while (1)\n{\n   if ($i++ > 5) break;\n   if ($i % 2) continue;\n   echo($i);\n}",
    "while 1 begin\n\n   if $i++ > 5 then break end\n   if $i % 2 then continue end\n   echo($i)\nend"},
   {"for", "for ($i = 0; $i < 3; $i++) echo($i);", "for $i = 0, $i < 3, $i++ do echo($i) end"},
   {"functions, returns and calls",
    "function add(%a, %b)\n{\n   return %a + %b;\n}\nfunction Hero::greet(%this)\n{\n   return;\n}\n"
    "echo(add(1, 2));\nParent::greet(%obj);\n%obj.greet(1, \"two\");",
    "function add(%a, %b)\n\n   return %a + %b\nend\nsub Hero::greet(%this)\n\n   return\nend\n"
    "echo(add(1, 2))\nParent::greet(%obj)\n%obj.greet(1, \"two\")"},
   {"package", "package Extra {\nfunction one() { echo(1); }\nfunction two() { echo(2); }\n};",
    "package Extra\nfunction one() echo(1) end\nfunction two() echo(2) end\nend"},
   {"switch and switch$",
    "switch ($x) {\ncase 1 or 2: echo(\"low\");\ncase 3: echo(\"three\");\ndefault: echo(\"other\");\n}\n"
    "switch$ ($s) {\ncase \"a\": echo(\"A\");\n}",
    "switch $x\ncase 1 or 2: echo(\"low\")\ncase 3: echo(\"three\")\ndefault: echo(\"other\")\nend\n"
    "switch$ $s\ncase \"a\": echo(\"A\")\nend"},
   {"objects with fields and children",
    "%o = new ScriptObject(Tom : Base, 1, 2) {\n   class = Hero;\n   list[1, 2] = 3;\n   datablock = Data;\n"
    "   new ScriptObject() { x = 1; };\n   new SimGroup(Inner);\n};\nnew ScriptObject(Plain);\nnew (%cls)(%name);",
    "%o = new ScriptObject(Tom : Base, 1, 2)\n   class = Hero\n   list[1, 2] = 3;\n   datablock = Data\n"
    "   new ScriptObject() x = 1 end\n   new SimGroup(Inner) end\nend\nnew ScriptObject(Plain) end\n"
    "new (%cls)(%name) end"},
   {"data blocks", "datablock ItemData(Sword : Blade) {\n   damage = 5;\n};",
    "datablock ItemData(Sword : Blade)\n   damage = 5\nend"},
   {"operators and conversions",
    "$r = 1 + 2 * 3 - -4 / 2 % 3;\n$b = !$a && ~$c || $d ^ 1 & 2 | 3 << 1 >> 2;\n"
    "$s = \"a\" @ \"b\" SPC \"c\" TAB \"d\" NL $e;\n$t = $s $= \"x\" || $s !$= \"y\";\n"
    "$c = $a ? 1 : $b ? 2 : 3;\n$h = 0xFF + 99999999999 + true - false + 1.5e3;",
    "$r = 1 + 2 * 3 - -4 / 2 % 3\n$b = !$a && ~$c || $d ^ 1 & 2 | 3 << 1 >> 2\n"
    "$s = \"a\" @ \"b\" SPC \"c\" TAB \"d\" NL $e\n$t = $s $= \"x\" || $s !$= \"y\"\n"
    "$c = $a ? 1 : $b ? 2 : 3\n$h = 0xFF + 99999999999 + true - false + 1.5e3"},
   {"variables, arrays, slots and updates",
    "$a[1, $i] = 2;\n$a[0] += 3;\n$pref::Video::mode = 1;\n%o.f = 1;\n%o.g[2] -= 1;\n%o.h = { 1, 2, 3 };\n"
    "$x = %o.f.g[1];\n%v <<= 2;",
    "$a[1, $i] = 2\n$a[0] += 3\n$pref::Video::mode = 1\n%o.f = 1\n%o.g[2] -= 1\n%o.h = { 1, 2, 3 }\n"
    "$x = %o.f.g[1]\n%v <<= 2"},
   {"strings, tagged strings and escapes", "$m = 'tag' @ \"line\\n\\c2\" @ *$t;", "$m = 'tag' @ \"line\\n\\c2\" @ *$t"},
   {"two statements on a line and extra terminators", "foo(); bar();\nbaz();", "foo() bar()\nbaz();;"},
   {"comments", "// note\nfoo(); // trailing\n\nbar();", "rem note\nfoo() // trailing\nrem\tmore\nbar()"},
   {"break as a value", "return break;", "return break"},
};

class BasSyntaxTest : public ConsoleTest
{
protected:
   void SetUp() override
   {
      // Console variables and captured prints outlive a single test, so both are reset here; later
      // checks count printed lines and compare this variable.
      Con::setVariable("$ScriptError", "");
      prints.clear();
   }

   /// The compiled file bytes of source compiled as fileName; empty after a syntax error.
   static std::vector<U8> compiledBytes(const char* fileName, const char* source)
   {
      CompiledScript script;
      bool mismatch = false;
      // An empty result is the sign of a failed compile, so callers must test for it before
      // comparing two results.
      if (!script.compile(fileName, source, &mismatch))
         return {};
      EXPECT_FALSE(mismatch) << fileName;
      // The script is written into a fixed 1 MiB buffer (1 << 20 = 1048576 bytes), so a test
      // program must compile to less than that.
      std::vector<U8> buffer(1 << 20);
      MemStream stream(U32(buffer.size()), buffer.data());
      EXPECT_TRUE(script.write(stream));
      // The stream position after writing is the length of the file. Without this cut the unused
      // zero bytes would count as content, and the result could not be told from an empty one by
      // its size.
      buffer.resize(stream.getPosition());
      return buffer;
   }

   static bool compiles(const char* fileName, const char* source)
   {
      CompiledScript script;
      return script.compile(fileName, source);
   }
};

class BasTwinTable : public BasSyntaxTest, public ::testing::WithParamInterface<SyntaxTwin>
{
};

// Both emptiness checks must come before the comparison: two failed compiles give two empty
// vectors, which would compare equal. The two file names differ, so equal bytes also show that the
// name is not stored in the file.
TEST_P(BasTwinTable, CompilesToTheSameFileAsCs)
{
   const std::vector<U8> cs = compiledBytes("twin.cs", GetParam().cs);
   ASSERT_FALSE(cs.empty()) << prints.joined();
   const std::vector<U8> bas = compiledBytes("twin.bas", GetParam().bas);
   ASSERT_FALSE(bas.empty()) << prints.joined();
   EXPECT_EQ(cs, bas);
   // Pins the "cs" bytes to the golden ones as well, so a change that alters both syntaxes in the
   // same way is still noticed.
   compilerTest::expectGoldenBytes("twin.cs", GetParam().cs);
}

INSTANTIATE_TEST_SUITE_P(Programs, BasTwinTable, ::testing::ValuesIn(Twins));

TEST_F(BasSyntaxTest, LineLayoutIsPartOfTheFile)
{
   // What makes the twins above line up line by line.
   EXPECT_NE(compiledBytes("a.bas", "foo()"), compiledBytes("b.bas", "\nfoo()"));
   EXPECT_EQ(compiledBytes("a.bas", "foo(\n)\nbar()"), compiledBytes("a.cs", "foo(\n);\nbar();"));
}

TEST_F(BasSyntaxTest, TheExtensionChoosesTheSyntax)
{
   // The lookup ignores letter case. The null check has to stop the test, as the next line
   // dereferences the result.
   ASSERT_NE(findScriptSyntax("dir/x.BAS"), nullptr);
   EXPECT_STREQ(findScriptSyntax("dir/x.BAS")->extension, "bas");
   EXPECT_STREQ(findScriptSyntax("x.bas")->extension, "bas");
   EXPECT_STREQ(findScriptSyntax("x.cs")->extension, "cs");
   // Only the last extension counts, and one that is unknown or absent falls back to "cs".
   EXPECT_STREQ(findScriptSyntax("x.bas.dso")->extension, "cs");
   EXPECT_STREQ(findScriptSyntax("x")->extension, "cs");
}

// Forms of "cs" that "bas" does not have, and forms "bas" requires.
const char* const Rejected[] = {
   "for $i = 0; $i < 3; $i++ do echo($i) end",
   "new ScriptObject(Foo)",
   "REM x",
   "do echo(1) while ($x)",
   "if ($a) { echo(1); }",
   "if $a then echo(1)",
   "if $a echo(1) end",
   "while $a echo(1) end",
   "for $i = 0, $i < 3 do echo($i) end",
   "package P end",
   "datablock C(N) end",
   "datablock C(\"N\") x = 1 end",
   "switch $x default: foo() end",
   "function f() function g() end end",
   "1",
   "$a",
   "/* block */ foo()",
   "$x = .5",
   "cfor(1)",
   "function f() echo(1) end;",
};

TEST_F(BasSyntaxTest, RejectsWhatItsGrammarLacks)
{
   for (const char* source : Rejected)
   {
      EXPECT_FALSE(compiles("bad.bas", source)) << source;
      EXPECT_TRUE(syntaxErrorSeen) << source;
   }
   // Near misses that must compile: "remark" merely begins with rem, upper-case "REM" is a plain
   // name, "namespace" can name a function, and the bodies of if and function may be empty.
   EXPECT_TRUE(compiles("good.bas", "remark(1)\nREM(2)\nnamespace(1)\nif 1 then end\nfunction f() end"))
      << prints.joined();
}

TEST_F(BasSyntaxTest, SyntaxErrorNamesFileAndLineOnly)
{
   // A marker value: a syntax error must leave this variable as it was.
   Con::setVariable("$ScriptError", "earlier");
   // The stray parenthesis is on the fourth line, counting the blank second one, which gives the 4
   // in the expected message.
   EXPECT_FALSE(compiles("scripts/menu.bas", "echo(1)\n\nif $a then\n  echo(2) )\nend"));
   ASSERT_EQ(prints.lines().size(), 1u) << prints.joined();
   EXPECT_EQ(prints.lines()[0].level, U32(ConsoleLevelError));
   EXPECT_EQ(prints.lines()[0].text, "scripts/menu.bas Line: 4 - Syntax error.");
   EXPECT_STREQ(Con::getVariable("$ScriptError"), "earlier");

   // Without a file name.
   prints.clear();
   BasScanner::setScanBuffer("if then", nullptr);
   // The parser is called directly here, without CompiledScript, and the failed compile above may
   // have left the flag set, so it is cleared by hand.
   syntaxErrorSeen = false;
   EXPECT_EQ(basParse(), ScriptSyntax::ParseSyntaxError);
   EXPECT_TRUE(syntaxErrorSeen);
   EXPECT_EQ(prints.joined(), "Syntax error in input.");
}

// 1.1 has no exact binary form, so rounding it through F32 changes its value to about 1.10000002.
// "bas" keeps the double and "cs" keeps the rounded value, so a twin using such a constant would
// not give equal bytes.
TEST_F(BasSyntaxTest, FloatsKeepTheirDoubleValue)
{
   CompiledScript bas, cs;
   ASSERT_TRUE(bas.compile("f.bas", "$x = 1.1"));
   ASSERT_TRUE(cs.compile("f.cs", "$x = 1.1;"));
   ASSERT_EQ(bas.globalFloats.size(), 1u);
   ASSERT_EQ(cs.globalFloats.size(), 1u);
   EXPECT_EQ(bas.globalFloats[0], 1.1);
   EXPECT_EQ(cs.globalFloats[0], F64(F32(1.1)));
}

// Neither program is ever closed, so both are invalid at any depth. What matters is that 20000
// open parentheses or blocks end in a reported syntax error and the parser returns, instead of
// exhausting the call stack.
TEST_F(BasSyntaxTest, DeepNestingIsAnErrorNotACrash)
{
   std::string deep = "$x = ";
   for (int i = 0; i < 20000; i++)
      deep += "(";
   deep += "1";
   EXPECT_FALSE(compiles("deep.bas", deep.c_str()));
   std::string blocks;
   for (int i = 0; i < 20000; i++)
      blocks += "if 1 then ";
   EXPECT_FALSE(compiles("blocks.bas", blocks.c_str()));
   EXPECT_NE(prints.joined().find("Syntax error."), std::string::npos);
}
} // namespace
