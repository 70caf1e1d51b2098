// The "cs" scanner: token streams, values, line counting, and the syntax-error report.
#include <cstdlib>
#include <string>
#include <vector>

#include "console/compiler.h"
#include "console/compilerTestSupport.h"
#include "console/csScanner.h"
#include "console/scriptNames.h"
#include "console/scriptSyntax.h"

using namespace compilerTest;

namespace
{
/// The tokens of source as "KIND:value" words separated by spaces; kinds
/// are token texts (the character, operator or keyword, or NAME, VAR ...).
std::string tokenStream(const char* source)
{
   CsScanner::setScanBuffer(source, "scan.cs");
   CsScanner::restart();
   std::string text;
   for (;;)
   {
      CsTokenValue value;
      const S32 kind = CsScanner::nextToken(value);
      char buffer[8];
      std::string word = CsScanner::tokenName(kind, buffer, sizeof(buffer));
      char detail[64] = "";
      // The kind decides which member of value to read: s for names and strings, i for ints, joins
      // and keywords, f for floats.
      switch (kind)
      {
      case TOK_NAME:
      case TOK_VAR:
      {
         // Interned names keep the spelling first seen in the process.
         std::string name = value.s;
         for (char& ch : name)
            ch = char(tolower((unsigned char)ch));
         word += ":" + name;
         break;
      }
      case TOK_STR:
      case TOK_TAGSTR: word += ":" + std::string(value.s); break;
      case TOK_INT: snprintf(detail, sizeof(detail), ":%d", value.i); break;
      // Nine significant digits are enough to tell 32-bit floats apart, which is why 1.1 prints as
      // 1.10000002.
      case TOK_FLOAT: snprintf(detail, sizeof(detail), ":%.9g", value.f); break;
      // The value tells the joins apart by character code: 10 for NL, 9 for TAB, 32 for SPC, and 0
      // for a plain @.
      case TOK_CONCAT: snprintf(detail, sizeof(detail), ":%d", value.i); break;
      default:
         // Relies on the keyword tokens being numbered in one run from rwCASEOR to rwNAMESPACE; a
         // keyword outside it would lose its line number here.
         if (kind >= rwCASEOR && kind <= rwNAMESPACE)
            snprintf(detail, sizeof(detail), "@%d", value.i);
      }
      text += (text.empty() ? "" : " ") + word + detail;
      if (kind == TOK_END)
         return text;
   }
}

class CsScannerTest : public CompilerTest
{
protected:
   void TearDown() override { Compiler::compilerFreeAll(); }
};

TEST_F(CsScannerTest, TokenStreams)
{
   struct Case
   {
      const char* source;
      const char* tokens;
   };
   // An int that is too large is held at 2147483647, while 0xFFFFFFFF keeps its bits and reads as
   // -1. 0x without digits splits into 0 and the name x. Variables take :: into their name where
   // plain names do not, but a trailing :: stays a token of its own. A bad escape ends the stream,
   // whereas an open string gives ILLEGAL for its quote and scanning goes on behind it.
   const Case cases[] = {
      {"$a::b::c = 1;", "VAR:$a::b::c = INT:1 ; END"},
      {"a::b(1);", "NAME:a :: NAME:b ( INT:1 ) ; END"},
      {"$a:b $a:: %x1", "VAR:$a:b VAR:$a :: VAR:%x1 END"},
      {"99999999999 0xFFFFFFFF 0x 1. .5 5e3 1.5e+2", "INT:2147483647 INT:-1 INT:0 NAME:x INT:1 . FLOAT:0.5 "
                                                     "FLOAT:5000 FLOAT:150 END"},
      {"1.1", "FLOAT:1.10000002 END"},
      {"5E3 2.5E-1 1E+2", "FLOAT:5000 FLOAT:0.25 FLOAT:100 END"}, // the exponent's E in either case
      {"a NLb", "NAME:a NAME:nlb END"},
      {"a NL b TAB c SPC d @ e", "NAME:a CONCAT:10 NAME:b CONCAT:9 NAME:c CONCAT:32 NAME:d CONCAT:0 NAME:e END"},
      {"If if iffy switch$ switch namespace", "NAME:if if@1 NAME:iffy switch$@1 switch@1 namespace@1 END"},
      {"true false True", "INT:1 INT:0 NAME:true END"},
      {"<<= >>= << <= < !$= $= != ! ++ += -- -=", "<<= >>= << <= < !$= $= != ! ++ += -- -= END"},
      {"\"a\\tb\" 'tag'", "STR:a\tb TAGSTR:tag END"},
      {"# ` \\ $ $1abc", "ILLEGAL ILLEGAL ILLEGAL ILLEGAL ILLEGAL END"},
      {"\"open", "ILLEGAL NAME:open END"},
      {"x // comment\ny /* block\n comment */ z", "NAME:x NAME:y NAME:z END"},
      {"/*/ still comment */ w", "NAME:w END"},
      {"\"bad \\xg1\" after", "END"},
      {"\xC3\xA9", "ILLEGAL ILLEGAL END"},
      {"\"\xC3\xA9\tx\"", "STR:\xC3\xA9\tx END"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(tokenStream(c.source), c.tokens) << c.source;
}

// Float literals short enough for the scanner's exact reading and longer
// ones strtod reads give what strtod gives (rounded to the syntax's floats).
TEST_F(CsScannerTest, FloatValuesAreStrtods)
{
   std::vector<std::string> texts = {"0.0", "1.5", "3.14159265358979", "9007199254740993.0", "0.1e22", "1e23",
                                     "1.7976931348623157e308", "4.9e-324", "123456789012345678901234.5", ".000001"};
   // A fixed start value and arithmetic that wraps at 32 bits make the generated texts repeat from
   // run to run.
   U32 seed = 12345;
   const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
   for (int i = 0; i < 20000; i++)
   {
      std::string text = std::to_string(next() % 100000) + "." + std::to_string(next() % 1000000);
      if (i % 3 == 0)
         text += (i % 2 ? "e-" : "e") + std::to_string(next() % 30);
      // Replaces the text, exponent included, with up to 20 digits before the point, so that
      // literals too long for the exact reading are covered as well.
      if (i % 7 == 0)
         text = std::to_string(next()) + std::to_string(next()) + "." + std::to_string(next());
      texts.push_back(text);
   }
   std::string source;
   for (const std::string& text : texts)
      source += text + " ";
   CsScanner::setScanBuffer(source.c_str(), "scan.cs");
   CsScanner::restart();
   for (const std::string& text : texts)
   {
      CsTokenValue value;
      // Stops at the first mismatch, since the tokens that follow would no longer line up with
      // texts.
      ASSERT_EQ(CsScanner::nextToken(value), TOK_FLOAT) << text;
      // Rounds through F32 and back: the largest double becomes infinity and 4.9e-324 becomes 0,
      // and the scanner has to give the same.
      const F64 expected = F64(F32(std::strtod(text.c_str(), nullptr)));
      ASSERT_EQ(value.f, expected) << text;
   }
}

TEST_F(CsScannerTest, LinesCountLineFeedsOnly)
{
   // A line feed in a block comment and a CR-LF pair each count one line.
   EXPECT_EQ(tokenStream("if\r\nif /* a\nb */ if\rif\n\nif"), "if@1 if@2 if@3 if@3 if@5 END");
}

TEST_F(CsScannerTest, NamesAreInternedIgnoringCase)
{
   CsScanner::setScanBuffer("Foo foo $V $v", "scan.cs");
   CsScanner::restart();
   CsTokenValue a, b, c, d;
   CsScanner::nextToken(a);
   CsScanner::nextToken(b);
   CsScanner::nextToken(c);
   CsScanner::nextToken(d);
   // Compares addresses, not characters: both spellings must give the same table entry.
   EXPECT_EQ(a.s, b.s);
   EXPECT_EQ(c.s, d.s);
}

TEST_F(CsScannerTest, SyntaxRegistryPicksByExtension)
{
   ScriptSyntax* cs = findScriptSyntax("x.cs");
   ASSERT_NE(cs, nullptr);
   EXPECT_STREQ(cs->extension, "cs");
   // What follows the last dot of the file name counts: x.cs.dso has the unknown extension dso,
   // and the dot in dir.v2/x belongs to a directory. Both fall back to cs.
   for (const char* name : {"x.gui", "x", "x.cs.dso", "dir.v2/x"})
      EXPECT_EQ(findScriptSyntax(name), cs) << name;
   EXPECT_EQ(findScriptSyntax(nullptr), cs);

   // A later record is found first, by its extension in any case; the default stays.
   ASSERT_TRUE(addScriptSyntax("zzq", CsScanner::getCurrentFile, CsScanner::getCurrentLine, csParse,
                               CsScanner::restart, CsScanner::setScanBuffer, false));
   // The record for zzq is not taken out again here, so it is still registered for tests that run
   // later in the process.
   ScriptSyntax* added = findScriptSyntax("dir/x.ZZQ");
   ASSERT_NE(added, nullptr);
   EXPECT_STREQ(added->extension, "zzq");
   EXPECT_EQ(findScriptSyntax("x.zzq.cs"), cs);
   EXPECT_EQ(findScriptSyntax("x.unknown"), cs);
}

TEST_F(CsScannerTest, SyntaxErrorReportHasFileLineAndContext)
{
   EXPECT_EQ(parseTree("$a = 1;\n$b = 2 +;\n$c = 3;\n"), "");
   EXPECT_EQ(prints.joined(), "test.cs Line: 2 - parse error\n"
                              ">>> Advanced script error report.  Line 2.\n"
                              ">>> Some error context, with ## on sides of error halt:\n"
                              "$a = 1;\n$b = 2 +;\n##$##c = 3;\n\n"
                              ">>> Error report complete.\n");
   EXPECT_STREQ(Con::getVariable("$ScriptError"), "test.cs Line: 2 - Syntax error.");
}

TEST_F(CsScannerTest, ContextAtEndOfTextStopsAfterFirstMarks)
{
   EXPECT_EQ(parseTree("$a = (1"), "");
   ASSERT_GE(prints.lines().size(), 4u);
   // Entry 3 is the context, after the error and two heading lines. With no character left to
   // enclose, the second pair of marks is missing.
   EXPECT_EQ(prints.lines()[3].text, "$a = (1##");
}

TEST_F(CsScannerTest, ContextIsBoundedAroundLongLines)
{
   // Far line ends stop the context; the text before is cut at 1015 bytes.
   std::string source = "$x = 1;\n" + std::string(2000, ' ') + "$a = ;\n" + std::string(600, 'y') + "\n";
   EXPECT_EQ(parseTree(source.c_str()), "");
   ASSERT_GE(prints.lines().size(), 4u);
   const std::string context = prints.lines()[3].text;
   EXPECT_EQ(context.substr(0, 10), std::string(10, ' '));
   EXPECT_EQ(context.find("$x = 1"), std::string::npos);
   // The 1015 bytes are 1008 spaces and the 7 of the "$a = ;" line with its line feed; the other 5
   // are ##y##, and the remaining y's are left out.
   EXPECT_EQ(context.size(), 1015u + 5u);
   EXPECT_NE(context.find("$a = ;\n##y##"), std::string::npos);
}

TEST_F(CsScannerTest, LoneCarriageReturnsReadAsLineBreaksInContext)
{
   EXPECT_EQ(parseTree("$a = 1;\r$b = ;\n"), "");
   ASSERT_GE(prints.lines().size(), 4u);
   // The carriage return shows as a line break here although the line count ignores it.
   EXPECT_EQ(prints.lines()[3].text, "$a = 1;\n$b = ;\n##");
}

TEST_F(CsScannerTest, OpenBlockCommentIsReported)
{
   EXPECT_EQ(parseTree("$a = 1; /* never closed\n"), "");
   EXPECT_NE(prints.joined().find("test.cs Line: 2 - unexpected end of file found in comment"), std::string::npos);
   CompiledScript script;
   EXPECT_FALSE(script.compile("test.cs", "$a = 1; /* never closed\n"));
}

TEST_F(CsScannerTest, ErrorsAccumulateInScriptErrorAndCountTheHash)
{
   EXPECT_EQ(parseTree("$a = ;"), "");
   // Taken as the base for the comparison below, because earlier errors in the process may have
   // raised the count.
   const S32 firstHash = Con::getIntVariable("$ScriptErrorHash");
   EXPECT_GE(firstHash, 1000);
   EXPECT_EQ(parseTree("\n\n1;"), "");
   EXPECT_EQ(Con::getIntVariable("$ScriptErrorHash"), firstHash + 1);
   EXPECT_STREQ(Con::getVariable("$ScriptError"), "test.cs Line: 1 - Syntax error.\ntest.cs Line: 3 - Syntax error.");
}

TEST_F(CsScannerTest, NoFileNamePrintsTheMessageOnly)
{
   EXPECT_FALSE(Compiler::parseUnit(nullptr, "$a = ;"));
   EXPECT_EQ(prints.joined(), "parse error");
   EXPECT_STREQ(Con::getVariable("$ScriptError"), "");
}
} // namespace

namespace
{
// The writers of script text check names with the scanner's own rule: a text
// passes exactly when the scanner reads it back as that one token.
TEST_F(CsScannerTest, NameRulesMatchTheScanner)
{
   // (Keywords are names to these rules: fields such as "datablock" are written as names.)
   const char* texts[] = {"a",    "_x9",  "Foo_Bar", "9a",     "a::b", "a b", "",     "$a",     "%b_2", "$a::b", "$a:b",
                          "$a::", "$a:::b", "$9a",   "$",      "$_",   "%a.b", "a\xE9", "$a::1", "$pref::Video::mode"};
   for (const char* text : texts)
   {
      const std::string stream = tokenStream(text);
      // tokenStream writes names in lower case, so the expected text is lowered the same way.
      const std::string lower = [&] {
         std::string t = text;
         for (char& ch : t)
            ch = char(tolower((unsigned char)ch));
         return t;
      }();
      // The closing END matters: "a::b" starts with NAME:a but goes on with :: and NAME:b, so it
      // is no name. An empty text gives END alone and fails both rules.
      EXPECT_EQ(ScriptNames::isName(text), stream == "NAME:" + lower + " END") << text << ": " << stream;
      EXPECT_EQ(ScriptNames::isVariable(text), stream == "VAR:" + lower + " END") << text << ": " << stream;
   }
}
} // namespace
