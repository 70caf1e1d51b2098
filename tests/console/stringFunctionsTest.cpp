// The string, word, field and record console functions, called the way the
// interpreter calls them: by name through the global namespace.
#include <string>
#include <vector>

#include "consoleTestSupport.h"

using namespace consoleTest;

namespace
{
/// Calls a console function with the given arguments (name first).
std::string call(const std::vector<std::string>& args)
{
   // These pointers lead into the strings of args, so args must stay alive and unchanged until the
   // function has run. It does, because the caller's vector outlasts this call.
   std::vector<const char*> argv;
   for (const std::string& arg : args)
      argv.push_back(arg.c_str());
   // The count includes the function name in args[0], so getWord with a text and an index passes
   // 3. The result is copied into a std::string here, which keeps it valid when a later call
   // reuses the return storage.
   return Con::execute(S32(argv.size()), argv.data());
}

// One table row. The first element of args must be the function name, because both PrintTo and
// call read it without checking for an empty list.
struct CallCase
{
   std::vector<std::string> args;
   std::string expected;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// CallCase. Without it a failing row would be shown as raw bytes. The row for getWord with index 2
// prints as getWord("a  b", "2").
void PrintTo(const CallCase& c, std::ostream* out)
{
   *out << c.args[0] << "(";
   for (size_t i = 1; i < c.args.size(); ++i)
      *out << (i > 1 ? ", " : "") << "\"" << c.args[i] << "\"";
   *out << ")";
}

// The marker is a literal of its own because a hex escape takes in every hex digit that follows
// it, so "\x0112" would be read as a single escape. This constant must also stay above the table:
// objects in one source file are initialized in order of definition, and the rows copy its text.
const std::string Tagged = std::string("\x01") + "12 hello world";

// One row per behaviour; the expected text is what the script sees.
const CallCase StringFunctionCases[] = {
   // Unit counting: delimiters each end a unit, a trailing one starts none.
   {{"getWordCount", ""}, "0"},
   {{"getWordCount", " "}, "1"},
   {{"getWordCount", "a  b"}, "3"},
   {{"getWordCount", "a b "}, "2"},
   {{"getWordCount", "a\tb\nc d"}, "4"},
   {{"getFieldCount", "a b\tc"}, "2"},
   {{"getRecordCount", "a b\tc\nd"}, "2"},
   {{"getRecordCount", "one\n"}, "1"},
   // Single units.
   {{"getWord", "a  b", "1"}, ""},
   {{"getWord", "a  b", "2"}, "b"},
   {{"getWord", "a b c", "0"}, "a"},
   {{"getWord", "a b c", "3"}, ""},
   {{"getWord", "a b c", "-1"}, ""},
   {{"getWord", "a\tb\nc", "2"}, "c"},
   {{"getField", "a b\tc d", "0"}, "a b"},
   {{"getField", "a b\tc d", "1"}, "c d"},
   {{"getField", "a b\nc d", "1"}, "c d"}, // a newline ends a field too
   {{"getFieldCount", "a b\nc\td"}, "3"},
   {{"getRecord", "a\tb\nc d", "1"}, "c d"},
   {{"getRecord", "a\tb\nc d", "0"}, "a\tb"},
   // Ranges keep their inner delimiters as they stand.
   {{"getWords", "a b\tc d", "1"}, "b\tc d"},
   {{"getWords", "a b c d", "1", "2"}, "b c"},
   {{"getWords", "a b c d", "2", "1"}, ""},
   {{"getWords", "a b c d", "4"}, ""},
   {{"getWords", "a b c d", "-1"}, ""},
   {{"getWords", "a b ", "0"}, "a b"},
   {{"getWords", "a b c", "0", "0"}, "a"},
   {{"getFields", "a b\tc d\te", "0", "1"}, "a b\tc d"},
   {{"getRecords", "r0\nr1\nr2", "1"}, "r1\nr2"},
   // Replacing, adding missing units with the family's first delimiter.
   {{"setWord", "a b c", "1", "x"}, "a x c"},
   {{"setWord", "a b c", "2", "x"}, "a b x"},
   {{"setWord", "a", "2", "x"}, "a  x"},
   {{"setWord", "", "0", "x"}, "x"},
   {{"setWord", "a\tb", "1", "x"}, "a\tx"},
   {{"setWord", "a b", "-1", "x"}, "a b"},
   {{"setField", "a b", "2", "x"}, "a b\t\tx"},
   {{"setField", "a b\tc", "0", "x"}, "x\tc"},
   {{"setRecord", "a", "1", "x"}, "a\nx"},
   // Removing a unit with its following delimiter, or the one before the last.
   {{"removeWord", "a b c", "1"}, "a c"},
   {{"removeWord", "a b c", "0"}, "b c"},
   {{"removeWord", "a b c", "2"}, "a b"},
   {{"removeWord", "a b c", "3"}, "a b c"},
   {{"removeWord", "a", "0"}, ""},
   {{"removeWord", "a b", "-1"}, "a b"},
   {{"removeField", "a b\tc d", "1"}, "a b"},
   {{"removeRecord", "a\nb\nc", "0"}, "b\nc"},
   // hasWord is a plain substring test.
   {{"hasWord", "alpha beta", "lph"}, "1"},
   {{"hasWord", "alpha beta", "gamma"}, "0"},
   // Comparisons.
   {{"strcmp", "abc", "abc"}, "0"},
   {{"stricmp", "ABC", "abc"}, "0"},
   {{"strlen", "hello"}, "5"},
   {{"strlen", ""}, "0"},
   {{"strstr", "hello", "ll"}, "2"},
   {{"strstr", "hello", "x"}, "-1"},
   {{"strpos", "abcabc", "bc"}, "1"},
   {{"strpos", "abcabc", "bc", "2"}, "4"},
   {{"strpos", "abcabc", "BC"}, "-1"},
   {{"strpos", "abcabc", "bc", "-1"}, "-1"},
   {{"strpos", "abc", "a", "10"}, "-1"},
   {{"strchr", "path/to/file", "/x"}, "/to/file"},
   {{"strchr", "path", "/"}, ""},
   // Trimming and stripping.
   {{"ltrim", " \t\n a b "}, "a b "},
   {{"rtrim", " a b \t\n"}, " a b"},
   {{"trim", " \ta b\n "}, "a b"},
   {{"trim", "\r x\r"}, "\r x\r"},
   {{"stripTrailingSpaces", "name_ _ "}, "name"},
   {{"stripTrailingSpaces", " _"}, ""},
   {{"stripChars", "a-b_c-d", "-_"}, "abcd"},
   {{"stripColorCodes", "\x01" "a\x07\x08\t\n\x0b\x0c\r\x0e\x11\x12" "b\x80\xff"}, "a\x08\t\n\r\x12" "b\x80\xff"},
   {{"strlwr", "MiXeD 12\xc3\x84"}, "mixed 12\xc3\x84"},
   {{"strupr", "MiXeD 12"}, "MIXED 12"},
   {{"strreplace", "aaa", "aa", "b"}, "ba"},
   {{"strreplace", "one two one", "one", "1"}, "1 two 1"},
   {{"strreplace", "abc", "", "x"}, "abc"},
   {{"strreplace", "abc", "b", ""}, "ac"},
   // Substrings.
   {{"getSubStr", "hello", "1", "3"}, "ell"},
   {{"getSubStr", "hello", "3", "100"}, "lo"},
   {{"getSubStr", "hello", "5", "1"}, ""},
   {{"getSubStr", "hello", "9", "1"}, ""},
   {{"firstWord", "a\tb c"}, "a\tb"},
   {{"firstWord", "single"}, "single"},
   {{"restWords", "a\tb c d"}, "c d"},
   {{"restWords", "single"}, ""},
   // Tagged texts: marker byte, tag id, a space, the text.
   {{"detag", Tagged}, "hello world"},
   {{"detag", "\x01" "12"}, ""},
   {{"detag", "plain text"}, "plain text"},
   {{"getTag", Tagged}, "12"},
   {{"getTag", "\x01" "34"}, "34"},
   {{"getTag", "plain text"}, "plain text"},
   // Escapes.
   {{"expandEscape", "a\tb\n\"q\"\\"}, "a\\tb\\n\\\"q\\\"\\\\"},
   {{"collapseEscape", "a\\tb\\n\\\"q\\\"\\\\"}, "a\tb\n\"q\"\\"},
   // Argument limits count the function name; outside them the result is empty.
   {{"getWord", "a b"}, ""},
   {{"getWord", "a b", "1", "extra"}, ""},
   {{"getWordCount", "a", "b"}, ""},
};

// The parameter comes in through WithParamInterface because ConsoleTest already supplies the
// googletest base. TestWithParam would add a second one.
class StringFunctionTable : public ConsoleTest, public ::testing::WithParamInterface<CallCase>
{
};

// Each row runs as a separate test on a fresh fixture, so a row can't rely on variables or output
// left by another, and one failing row doesn't stop the rest.
TEST_P(StringFunctionTable, GivesTheExpectedText)
{
   EXPECT_EQ(call(GetParam().args), GetParam().expected);
}

// Tests are numbered by their position in the array, so a row inserted in the middle shifts the
// numbers of those after it. Filters that pick a row by number then select a different one.
INSTANTIATE_TEST_SUITE_P(Rows, StringFunctionTable, ::testing::ValuesIn(StringFunctionCases));

// For checks that don't fit a table row because they need several calls, console output, variables
// or a call frame.
class StringFunctions : public ConsoleTest
{
};

// Only the sign is checked, so the functions are free to return any size of difference.
TEST_F(StringFunctions, ComparisonsGiveTheSignOfTheByteOrder)
{
   // std::stoi throws on an empty text, so a call that gives no result fails here instead of
   // passing as 0.
   EXPECT_LT(std::stoi(call({"strcmp", "abc", "abd"})), 0);
   EXPECT_GT(std::stoi(call({"strcmp", "b", "B"})), 0);
   EXPECT_LT(std::stoi(call({"stricmp", "ABC", "abd"})), 0);
   // Bytes must compare as unsigned: 0xC3 is 195, above 'z' at 122. Read as a signed char it would
   // be -61 and the order would flip.
   EXPECT_GT(std::stoi(call({"strcmp", "\xc3", "z"})), 0);
}

TEST_F(StringFunctions, GetSubStrRejectsNegativeNumbersWithAnError)
{
   EXPECT_EQ(call({"getSubStr", "hello", "1", "-1"}), "");
   // This has to be an ASSERT, since the next checks index the first line and would read past an
   // empty list.
   ASSERT_EQ(prints.lines().size(), 1u);
   EXPECT_EQ(prints.lines()[0].level, U32(ConsoleLevelError));
   EXPECT_EQ(prints.lines()[0].text,
             "getSubStr(...): error, starting position and desired length must be >= 0: (1, -1)");
   // Drops the first message, so the search below can only match output of the second call.
   prints.clear();
   EXPECT_EQ(call({"getSubStr", "hello", "-2", "1"}), "");
   EXPECT_NE(prints.joined().find("(-2, 1)"), std::string::npos);
   prints.clear();
   // A start equal to the length, with nothing wanted, is a valid request: it gives an empty text
   // and prints no error.
   EXPECT_EQ(call({"getSubStr", "hello", "5", "0"}), "");
   EXPECT_TRUE(prints.lines().empty());
}

// Each call returns the text still to be read and leaves the token in a variable. The last
// argument is a set of delimiter characters, not a separator string, so runs such as ",," yield no
// empty token. Only delimiters follow "blue", so that call must already return an empty rest, or a
// fourth turn would add another entry.
TEST_F(StringFunctions, NextTokenLoopVisitsEveryTokenAndSetsTheGlobal)
{
   std::vector<std::string> tokens;
   std::string rest = "  red, green,,blue ,";
   // The guard ends the loop after 10 turns if the rest never shrinks, so a fault shows up as a
   // wrong token list and not as a hang.
   for (int guard = 0; !rest.empty() && guard < 10; ++guard)
   {
      rest = call({"NextToken", rest, "tok", ", "});
      tokens.push_back(Con::getVariable("$tok"));
   }
   EXPECT_EQ(tokens, (std::vector<std::string>{"red", "green", "blue"}));
   // An empty text still writes the variable, clearing the "blue" left by the loop. The name is
   // accepted with its $ as well as without.
   EXPECT_EQ(call({"NextToken", "", "$tok", " "}), "");
   EXPECT_STREQ(Con::getVariable("$tok"), "");
}

// While a call frame is current, a bare name means the local %word. The global of the same name is
// set first to show that it is left alone.
TEST_F(StringFunctions, NextTokenSetsTheLocalOfARunningScriptFunction)
{
   Con::setVariable("$word", "global before");
   gEvalState.pushCallFrame(name("someFunction"), nullptr);
   EXPECT_EQ(call({"NextToken", "first second", "word", " "}), "second");
   EXPECT_STREQ(gEvalState.getCurrentFrame().getValue(name("%word")), "first");
   EXPECT_EQ(call({"NextToken", "second", "%word", " "}), "");
   EXPECT_STREQ(gEvalState.getCurrentFrame().getValue(name("%word")), "second");
   // Undoes the push above. The checks in between are EXPECTs, so this line is reached even when
   // one of them fails, and the frame doesn't leak into later tests.
   gEvalState.popCallFrame();
   EXPECT_STREQ(Con::getVariable("$word"), "global before");
}

TEST_F(StringFunctions, NextTokenOnTheTextOfItsOwnVariable)
{
   Con::setVariable("$list", "alpha beta");
   // The array is built by hand because call would pass a copy of the text. Here the argument is
   // the variable's own storage, which NextToken overwrites with "alpha" while "beta" still has to
   // be returned.
   const char* argv[] = {"NextToken", Con::getVariable("$list"), "list", " "};
   EXPECT_STREQ(Con::execute(4, argv), "beta");
   EXPECT_STREQ(Con::getVariable("$list"), "alpha");
}

// The text is 3004 characters long: "a ", 3000 times w, then " c".
TEST_F(StringFunctions, ResultsLongerThanTheInlineReturnRoom)
{
   const std::string longWord(3000, 'w');
   const std::string text = "a " + longWord + " c";
   EXPECT_EQ(call({"getWord", text, "1"}), longWord);
   EXPECT_EQ(call({"setWord", text, "0", longWord}), longWord + " " + longWord + " c");
   // Every w becomes two characters, so the result grows by one for each of the 3000, from 3004 to
   // 6004.
   EXPECT_EQ(call({"strreplace", text, "w", "xy"}).size(), text.size() + longWord.size());
   // A result fed back in as an argument (the return storage itself) stays intact.
   const char* first = Con::executef(2, "strupr", text.c_str());
   // Passes the pointer returned by strupr straight on. Going through call would copy it first and
   // no longer test an argument that lies in the return storage.
   const char* argv[] = {"getWords", first, "1"};
   EXPECT_EQ(std::string(Con::execute(3, argv)), std::string(3000, 'W') + " C");
}
} // namespace
