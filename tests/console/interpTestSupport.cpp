/*
 * Runs script text for the interpreter tests and returns what it printed, either straight from
 * source or after a trip through the compiled file format. The suite starts the console and script
 * runtime once, and each test gets a newly started Sim. The conformance test sends one script down
 * both routes, expects the same output from them, and checks that the stacks are left as they
 * were.
 */
#include "interpTestSupport.h"

#include "console/compilerTestSupport.h"
#include "console/interpreter.h"
#include "console/stringStack.h"
#include "core/fileStream.h"
#include "core/memStream.h"
#include "platform/platformFile.h"
#include "scriptRun.h"
#include "sim/simBase.h"

namespace interpTest
{
namespace
{
/// Function entries hold their code blocks until the console lets them go;
/// release them before the program ends so the leak check sees them freed.
class ReleaseScriptCode : public ::testing::Environment
{
public:
   void TearDown() override { Namespace::releaseCode(); }
};

// The variable exists only so that its initializer registers the environment before main runs.
// GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const gReleaseScriptCode =
   ::testing::AddGlobalTestEnvironment(new ReleaseScriptCode);
} // namespace

void InterpTest::SetUpTestSuite()
{
   consoleTest::startConsole();
   startScriptRuntime();
   // SetUp calls Sim::init for each test, so the suite begins with Sim shut down.
   Sim::shutdown();
}

void InterpTest::SetUp()
{
   Sim::init();
   gEvalState.traceOn = false;
   prints.clear();
}

void InterpTest::TearDown()
{
   gEvalState.traceOn = false;
   Sim::shutdown();
}

std::string InterpTest::run(const char* source, const char* fileName)
{
   prints.clear();
   Con::evaluate(source, false, fileName);
   return prints.joined();
}

std::string InterpTest::runCompiled(const char* source, const char* fileName)
{
   prints.clear();
   CompiledScript script;
   // Nothing is run after a syntax error; the marker text makes the comparison with the expected
   // output fail visibly.
   if (!script.compile(fileName, source))
      return "<syntax error>";
   return runScript(script, fileName);
}

std::string InterpTest::runScript(const CompiledScript& script, const char* fileName)
{
   prints.clear();
   std::vector<U8> bytes = compilerTest::writeBytes(script);
   // The stream reads from bytes, which therefore has to stay alive and unchanged until readFile
   // is done.
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   CodeBlock* block = new CodeBlock;
   if (!block->readFile(StringTable::insert(fileName), stream))
   {
      delete block;
      return "<unreadable>";
   }
   // Drops anything printed while reading, so that only the output of the run is returned.
   prints.clear();
   block->execute(0, fileName, nullptr, 0, nullptr, false, nullptr, -1);
   return prints.joined();
}

std::string conformanceCaseName(const ::testing::TestParamInfo<ConformanceCase>& info) { return info.param.name; }

std::string userPath(const char* path) { return std::string(Platform::getUserDataDirectory()) + "/" + path; }

bool writeUserFile(const char* path, const std::string& text)
{
   Platform::createPath(path);
   FileStream stream;
   if (!stream.open(path, File::FileWrite))
      return false;
   // An empty text writes nothing and still counts as success, leaving an empty file.
   const bool ok = text.empty() || stream.write(U32(text.size()), text.data());
   stream.close();
   return ok;
}

TEST_P(ConformanceTest, OutputFromSourceAndCompiledFile)
{
   const ConformanceCase& row = GetParam();
   compilerTest::expectGoldenBytes("test.cs", row.script);
   // The string stack is compared with its state before the run, while the number stacks and the
   // call frames must be empty.
   const U32 strEntries = STR.startStackSize, strFrames = STR.numFrames;
   EXPECT_EQ(run(row.script), row.expected) << "from source";
   EXPECT_EQ(Interpreter::getIntStackDepth(), 0u);
   EXPECT_EQ(Interpreter::getFloatStackDepth(), 0u);
   EXPECT_EQ(STR.startStackSize, strEntries);
   EXPECT_EQ(STR.numFrames, strFrames);
   EXPECT_EQ(gEvalState.getStackDepth(), 0u);
   // A finished run selects nothing: its variables may go before the next.
   EXPECT_EQ(gEvalState.currentVariable, nullptr);

   // Objects of the first run would clash with those of the second.
   Sim::shutdown();
   Sim::init();
   EXPECT_EQ(runCompiled(row.script), row.expected) << "from a compiled file";
   EXPECT_EQ(Interpreter::getIntStackDepth(), 0u);
   EXPECT_EQ(Interpreter::getFloatStackDepth(), 0u);
   EXPECT_EQ(gEvalState.currentVariable, nullptr);
}
} // namespace interpTest
