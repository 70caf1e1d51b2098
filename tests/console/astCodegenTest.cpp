// Code generation: a few layouts word for word, the code stream's checks,
// the compiler tables, the line table, compile-time warnings and their
// order, and the whole script corpus through the generator.
#include "console/codeStream.h"
#include "console/compiler.h"
#include "console/compilerTestSupport.h"

using namespace compilerTest;

namespace
{
class AstCodegenTest : public CompilerTest
{
};

// A few layouts pinned word for word, as the instruction set describes
// them; what every other construct does is in the conformance rows, and its
// bytes in the golden list (CodeBlockTest).
TEST_F(AstCodegenTest, FormatGoldens)
{
   struct Case
   {
      const char* source;
      const char* code;
   };
   const Case cases[] = {
      {"", "OP_RETURN"},
      // The condition compares floats; the loop ends with a non-zero jump back to the body.
      {"while ($i < 3) { $i++; }",
       "OP_LOAD_FLOAT 0; OP_SET_VAR $i; OP_LOAD_VAR_FLOAT; OP_FLOAT_LT; OP_JUMP_IF_INT_ZERO 24; "
       "OP_LOAD_FLOAT 1; OP_SET_VAR_CREATE $i; OP_LOAD_VAR_FLOAT; OP_FLOAT_ADD; OP_SAVE_VAR_FLOAT; "
       "OP_FLOAT_TO_NONE; OP_LOAD_FLOAT 0; OP_SET_VAR $i; OP_LOAD_VAR_FLOAT; OP_FLOAT_LT; "
       "OP_JUMP_IF_INT_NONZERO 8; OP_RETURN"},
      // "continue" in a do-while loop goes to the test.
      {"do { continue; } while ($i)",
       "OP_JUMP 2; OP_SET_VAR $i; OP_LOAD_VAR_FLOAT; OP_JUMP_IF_FLOAT_NONZERO 0; OP_RETURN"},
      {"for (;;) {}", "OP_LOAD_INT 1; OP_JUMP_IF_INT_ZERO 8; OP_LOAD_INT 1; OP_JUMP_IF_INT_NONZERO 4; OP_RETURN"},
      // An indexed string assignment keeps the value below the variable's name.
      {"$a[1] = \"s\";",
       "OP_LOAD_STR 0; OP_STR_ADVANCE; OP_LOAD_IDENT $a; OP_STR_ADVANCE; OP_LOAD_STR 5; OP_STR_REWIND; "
       "OP_SET_VAR_ARRAY_CREATE; OP_STR_TERMINATE_REWIND; OP_SAVE_VAR_STR; OP_STR_TO_NONE; OP_RETURN"},
      {"$x = 2 && 3;",
       "OP_LOAD_INT 2; OP_JUMP_IF_ZERO_KEEP 6; OP_LOAD_INT 3; OP_SET_VAR_CREATE $x; OP_SAVE_VAR_INT; "
       "OP_INT_TO_NONE; OP_RETURN"},
      {"function f(%a, %b) { return %a; }",
       "OP_DECLARE_FUNCTION f 0 0 1 14 2 %a %b; OP_SET_VAR %a; OP_LOAD_VAR_STR; OP_RETURN; OP_RETURN; OP_RETURN"},
      // The root's OP_ADD_OBJECT has 1, the child's 0; the child's OP_END_OBJECT 0.
      {"new C(N) { x = 1; new D(); };",
       "OP_LOAD_INT 0; OP_PUSH_FRAME; OP_LOAD_IDENT c; OP_PUSH_ARG; OP_LOAD_IDENT n; OP_PUSH_ARG; "
       "OP_CREATE_OBJECT \"\" 0 41; OP_LOAD_STR 5; OP_STR_ADVANCE; OP_SET_OBJECT_NEW; OP_SET_FIELD x; "
       "OP_STR_TERMINATE_REWIND; OP_SAVE_FIELD_STR; OP_STR_TO_NONE; OP_ADD_OBJECT 1; OP_PUSH_FRAME; "
       "OP_LOAD_IDENT d; OP_PUSH_ARG; OP_LOAD_STR 4; OP_PUSH_ARG; OP_CREATE_OBJECT \"\" 0 39; OP_ADD_OBJECT 0; "
       "OP_END_OBJECT 0; OP_END_OBJECT 1; OP_INT_TO_NONE; OP_RETURN"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(disassemble(c.source), c.code) << c.source;
}

// The stream refuses instructions its opcode table does not describe, and
// code that outgrows a fixed buffer; jumps find labels placed later, in a
// fixed buffer and in the one-pass stream's growing code.
TEST_F(AstCodegenTest, CodeStreamChecksEveryInstruction)
{
   U32 words[8] = {};
   std::vector<U32> grown, lines;
   {
      CodeStream fixed(words, 8);
      CodeStream growing(grown, lines);
      for (CodeStream* code : {&fixed, &growing})
      {
         const CodeLabel end = code->newLabel();
         code->emit(OP_JUMP, {end});
         code->emit(OP_LOAD_INT, {7u});
         code->place(end);
         code->emit(OP_RETURN);
         EXPECT_TRUE(code->finish()) << code->fault();
      }
      const std::vector<U32> expected{OP_JUMP, 4, OP_LOAD_INT, 7, OP_RETURN};
      EXPECT_EQ(std::vector<U32>(words, words + 5), expected);
      EXPECT_EQ(grown, expected);
   }
   struct Bad
   {
      const char* what;
      void (*emit)(CodeStream& code);
   };
   const Bad bad[] = {
      {"missing operand", [](CodeStream& code) { code.emit(OP_LOAD_INT); }},
      {"extra operand", [](CodeStream& code) { code.emit(OP_RETURN, {1u}); }},
      {"word for a name", [](CodeStream& code) { code.emit(OP_SET_VAR, {1u}); }},
      {"word for a target", [](CodeStream& code) { code.emit(OP_JUMP, {3u}); }},
      {"label for a word", [](CodeStream& code) { code.emit(OP_LOAD_INT, {code.newLabel()}); }},
      {"never in code", [](CodeStream& code) { code.emit(OP_BREAK); }},
      {"names fewer than counted",
       [](CodeStream& code) {
          code.emit(OP_DECLARE_FUNCTION, {CodeOperand::ofName(nullptr), CodeOperand::ofName(nullptr),
                                          CodeOperand::ofName(nullptr), 0u, code.newLabel(), 1u});
       }},
      {"label never placed", [](CodeStream& code) { code.emit(OP_JUMP, {code.newLabel()}); }},
      {"more than counted", [](CodeStream& code) { code.emit(OP_LOAD_INT, {1u}); code.emit(OP_LOAD_INT, {2u}); }},
   };
   for (const Bad& b : bad)
   {
      U32 room[3] = {};
      CodeStream code(room, 3);
      b.emit(code);
      EXPECT_FALSE(code.finish()) << b.what;
      EXPECT_NE(code.fault(), "") << b.what;
   }
}

// A writing-pass warning follows every first-pass one: the one-pass stream
// holds it until it finishes; a counting stream gives none.
TEST_F(AstCodegenTest, LateWarningsFollowTheFirstPass)
{
   std::vector<U32> code, lines;
   CodeStream growing(code, lines);
   CodeStream counting;
   prints.clear();
   counting.lateWarning("never given");
   growing.lateWarning("late");
   EXPECT_TRUE(growing.firstPassWarnings());
   Con::warnf(ConsoleTypeGeneral, "first");
   EXPECT_TRUE(growing.finish());
   EXPECT_EQ(prints.joined(), "first\nlate");
   prints.clear();
   U32 words[4] = {};
   CodeStream fixed(words, 4);
   EXPECT_FALSE(fixed.firstPassWarnings());
   fixed.lateWarning("at once");
   EXPECT_EQ(prints.joined(), "at once");
}

TEST_F(AstCodegenTest, CompileTimeWarnings)
{
   struct Case
   {
      const char* source;
      const char* warning; ///< "" for none
      const char* code;
   };
   const Case cases[] = {
      {"break;", "test.cs (1): break outside of loop... ignoring.", "OP_RETURN"},
      {"\ncontinue;", "test.cs (2): continue outside of loop... ignoring.", "OP_RETURN"},
      {"function f() { while (1) {} break; }", "test.cs (1): break outside of loop... ignoring.", nullptr},
      {"if (\"0\") $a = 1;", "test.cs (1): string always evaluates to 0.", nullptr},
      {"$x = !\"0.0\";", "test.cs (1): string always evaluates to 0.", nullptr},
      {"$x = \"false\" + True;", "", nullptr},
   };
   for (const Case& c : cases)
   {
      prints.clear();
      const std::string code = disassemble(c.source);
      if (c.code)
      {
         EXPECT_EQ(code, c.code) << c.source;
      }
      if (c.warning[0])
         EXPECT_NE(prints.joined().find(c.warning), std::string::npos) << c.source << "\n" << prints.joined();
      else
         EXPECT_EQ(prints.joined(), "") << c.source;
   }
}

TEST_F(AstCodegenTest, TextConstantsAsNumbers)
{
   // "True" compiled as a number gives 1; the floats of a unit are shared.
   CompiledScript script;
   ASSERT_TRUE(compileChecked("$x = \"1.5\" * True; $y = 1.5;", script));
   EXPECT_EQ(script.globalFloats, (std::vector<F64>{1.0, 1.5}));
}

TEST_F(AstCodegenTest, StringPoolSharesAndReserves)
{
   Compiler::ScriptStringPool pool;
   EXPECT_EQ(pool.add("abc", true, false), 0u);
   EXPECT_EQ(pool.add("abc", true, false), 0u);
   EXPECT_EQ(pool.add("ABC", false, false), 0u);
   EXPECT_EQ(pool.add("ABC", true, false), 4u);
   EXPECT_EQ(pool.add("abc", true, true), 8u);       // tagged: its own 7-byte entry
   EXPECT_EQ(pool.add("abcdefghij", true, true), 15u); // 10 characters reserve 11
   EXPECT_EQ(pool.add("ab", true, true), 26u);       // 2 characters reserve 7
   EXPECT_EQ(pool.add("aBc", false, false), 0u); // the first spelling, not the later "ABC"
   EXPECT_EQ(pool.add("ABC", false, true), 8u);
   EXPECT_EQ(pool.size(), 33u);
   EXPECT_EQ(pool.addIntText(-3), 33u);
   EXPECT_EQ(pool.add("2.5"), 36u);
   const std::vector<U8> bytes = pool.build();
   ASSERT_EQ(bytes.size(), 40u);
   EXPECT_STREQ((const char*)bytes.data() + 8, "abc");
   EXPECT_EQ(bytes[12], 0); // padding is zeroed
   EXPECT_STREQ((const char*)bytes.data() + 36, "2.5");

   // Past many entries (the index grows) each text still finds its own; a reset forgets them all.
   pool.reset();
   std::vector<U32> offsets;
   for (S32 i = 0; i < 3000; i++)
      offsets.push_back(pool.addIntText(i));
   for (S32 i = 0; i < 3000; i++)
      ASSERT_EQ(pool.add(std::to_string(i).c_str(), i % 2 == 0, false), offsets[size_t(i)]) << i;
   EXPECT_EQ(offsets[0], 0u);
   EXPECT_EQ(offsets[2999], pool.size() - 5);

   // The names' map: every name keeps its word past growth; clear forgets them.
   Compiler::NameWordMap words;
   std::vector<StringTableEntry> names;
   for (U32 i = 0; i < 500; i++)
   {
      names.push_back(StringTable::insert(("poolName" + std::to_string(i)).c_str()));
      words.insert(names.back(), i * 3);
   }
   for (U32 i = 0; i < 500; i++)
   {
      const U32* word = words.find(names[i]);
      ASSERT_NE(word, nullptr) << i;
      EXPECT_EQ(*word, i * 3);
   }
   EXPECT_EQ(words.find(StringTable::insert("poolNameAbsent")), nullptr);
   words.clear();
   EXPECT_EQ(words.find(names[7]), nullptr);

   Compiler::ScriptFloatPool floats;
   EXPECT_EQ(floats.add(1.0), 0u);
   EXPECT_EQ(floats.add(1.0), 0u);
   EXPECT_EQ(floats.add(2.0), 1u);
}

TEST_F(AstCodegenTest, NamesAndFixups)
{
   // Both parameter names are in the global table; one fix-up per name, with every index.
   CompiledScript script;
   ASSERT_TRUE(compileChecked("function f(%a, %b) { return %a; } %o.f = 1; %o.f = 2;", script));
   const std::string table(script.globalStrings.begin(), script.globalStrings.end());
   EXPECT_NE(table.find(std::string("%a\0", 3)), std::string::npos);
   EXPECT_NE(table.find(std::string("%b\0", 3)), std::string::npos);
   U32 fieldFixups = 0;
   for (const CompiledScript::Fixup& fixup : script.fixups)
      if (std::string((const char*)script.globalStrings.data() + fixup.offset) == "f")
      {
         fieldFixups++;
         EXPECT_EQ(fixup.indexes.size(), 3u); // the function name and both field operands
      }
   EXPECT_EQ(fieldFixups, 1u);
   // Function bodies have their own tables.
   ASSERT_TRUE(compileChecked("function g() { $x = \"body\" @ 2.5 * $y; } $z = 2.5;", script));
   EXPECT_EQ(std::string((const char*)script.functionStrings.data()), "body");
   EXPECT_EQ(script.functionFloats, (std::vector<F64>{2.5}));
   EXPECT_EQ(script.globalFloats, (std::vector<F64>{2.5}));
}

TEST_F(AstCodegenTest, LineTableFollowsTheStatements)
{
   CompiledScript script;
   ASSERT_TRUE(compileChecked("$a = 1;\n\nfunction f()\n{\n   return 1;\n}\nif ($a)\n   $b = 2;\n", script));
   std::vector<U32> lines;
   for (size_t i = 0; i < script.lineTable.size(); i += 2)
      lines.push_back(script.lineTable[i]);
   EXPECT_EQ(lines, (std::vector<U32>{1, 5, 6, 7, 8}));
}

TEST_F(AstCodegenTest, PassesAgreeOnTheWholeCorpus)
{
   for (const char* source : scriptCorpus())
   {
      CompiledScript script;
      EXPECT_TRUE(compileChecked(source, script)) << source << "\n" << prints.joined();
   }
}
} // namespace
