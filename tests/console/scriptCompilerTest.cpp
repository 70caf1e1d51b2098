// The command-line compiler: x.cs becomes x.cs.dso; syntax errors fail.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console/compilerTestSupport.h"
#include "core/memStream.h"
#include "scriptCompiler.h"
#include "support/testSupport.h"

using namespace compilerTest;

namespace
{
// Gives each test a temporary folder to write scripts in and a way to call the compiler's entry
// point in-process, so exit codes can be compared directly.
class ScriptCompilerTest : public CompilerTest
{
protected:
   const testSupport::TempFolder temp{"scriptc_test"};
   const std::filesystem::path dir = temp.path();

   // The unnamed stream is closed at the end of its statement, so the text is on disk before the
   // path is returned.
   std::string writeScript(const char* name, const char* text)
   {
      const std::filesystem::path path = dir / name;
      std::ofstream(path) << text;
      return path.string();
   }

   // Puts a program name in front, as a real command line has. The pointers borrow from args,
   // which is held by value and so outlives the call.
   int run(std::vector<std::string> args)
   {
      std::vector<const char*> argv = {"scriptc"};
      for (const std::string& arg : args)
         argv.push_back(arg.c_str());
      return runScriptCompiler(int(argv.size()), argv.data());
   }
};

TEST_F(ScriptCompilerTest, WritesTheCompiledFileBesideTheSource)
{
   const std::string path = writeScript("good.cs", "function f(%a) { return %a @ \"!\"; }\n$x = f(1);\n");
   EXPECT_EQ(run({path}), 0);
   std::ifstream in(path + ".dso", std::ios::binary);
   std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   CompiledScript script;
   std::string reason;
   // Reading the bytes back as a compiled script shows that the file is well formed, not merely
   // present.
   EXPECT_TRUE(readBytes(bytes, script, &reason)) << reason;
}

TEST_F(ScriptCompilerTest, SyntaxErrorsFailAndWriteNothing)
{
   const std::string good = writeScript("a.cs", "$a = 1;\n");
   const std::string bad = writeScript("b.cs", "$a = 1;\n$b = 2 +;\n");
   // The good file comes first: the failure of the second sets the exit code but must not undo the
   // first one's output.
   EXPECT_EQ(run({good, bad}), 1);
   EXPECT_TRUE(std::filesystem::exists(good + ".dso"));
   EXPECT_FALSE(std::filesystem::exists(bad + ".dso"));
   EXPECT_NE(prints.joined().find(bad + " Line: 2 - parse error\n>>> Advanced script error report.  Line 2."),
             std::string::npos);
}

TEST_F(ScriptCompilerTest, ALongSourcePathIsNeverOverwritten)
{
   // A source path of 1023 characters: "<path>.dso" cut to a 1024-byte buffer
   // would name the source itself.
   std::filesystem::path folder = std::filesystem::absolute(dir);
   // Each round adds 201 characters, a separator and 200 letters. The loop stops at a length from
   // 813 to 1013 for a shorter start, which leaves 9 to 209 characters for the file name, enough
   // for ".cs" and within the usual limit of 255.
   while (folder.string().size() < 1023 - 210)
      folder /= std::string(200, 'd');
   std::filesystem::create_directories(folder);
   const size_t nameLength = 1023 - folder.string().size() - 1;
   const std::string source = "$a = 1;\n";
   const std::string path = (folder / (std::string(nameLength - 3, 'n') + ".cs")).string();
   ASSERT_EQ(path.size(), 1023u);
   std::ofstream(path) << source;
   EXPECT_EQ(run({path}), 0);
   std::ifstream in(path);
   EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), source);
   EXPECT_TRUE(std::filesystem::exists(path + ".dso"));
}

TEST_F(ScriptCompilerTest, UsageAndUnreadableFiles)
{
   // No arguments give exit code 2, while a file that cannot be read gives 1, the same as a syntax
   // error.
   EXPECT_EQ(run({}), 2);
   EXPECT_EQ(run({(dir / "missing.cs").string()}), 1);
}
} // namespace
