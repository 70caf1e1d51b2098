// Fuzz targets of the script compiler and interpreter, one source for four
// programs:
//   dso_reader (FUZZ_DSO_READER): input = a compiled script file, version word first
//   script_source (FUZZ_SCRIPT_SOURCE): input = script text, compiled only
//   dso_run (FUZZ_DSO_RUN): input = a compiled script file; when the reader
//       accepts it, it runs as exec would run it
//   script_eval (FUZZ_SCRIPT_EVAL): input = script text for Con::evaluate
// The running two work in the script sandbox (support/scriptSandbox.h): no
// quitting, no files written or run, and a run budget that ends every loop.
// The test suite runs bounded loops of the same kind (codeBlockTest.cpp).
#include <string>
#include <vector>

#include "console/codeBlock.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/interpreter.h"
#include "console/scriptSyntax.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "fuzzTarget.h"
#include "support/scriptSandbox.h"

namespace
{
#if defined(FUZZ_DSO_RUN) || defined(FUZZ_SCRIPT_EVAL)
void setUp() { testSupport::startScriptSandbox(); }
#else
void setUp()
{
   static bool done = false;
   if (done)
      return;
   done = true;
   StringTable::create();
   registerCsSyntax();
}
#endif

const char* const SeedScripts[] = {
   "$x = 1 + 2 * 3;\necho($x @ \"text\" SPC 4.5);\n",
   "function f(%n) { if (%n < 2) return %n; return f(%n - 1) + f(%n - 2); }\n$r = f(10);\n",
   "new ScriptObject(Obj) { field = \"value\"; count = 3; };\nObj.count++;\n",
   "for (%i = 0; %i < 10; %i++) { $a[%i] = %i * 0.5; }\nswitch$ (\"b\") { case \"a\": echo(1); default: echo(2); }\n",
   "package P { function g() { return 1; } };\nactivatePackage(P);\n",
   "datablock SimDataBlock(Data) { value = 7; };\nwhile ($k < 3) $k++;\n",
   "function h() { h(); h(); }\nh();\nwhile (true) {}\n",
   "%o = new SimGroup() { new ScriptObject() { class = Hero; superClass = Actor; }; };\n%o.delete();\n",
   "eval(\"$e = getWordCount(\\\"a b c\\\");\");\n",
   ("function loopSum(%n) { for (%i = 0; %i < %n; %i++) { $b[%i] = %i; %s += $b[%i]; %f = %f * 0.5 - %i / 4; } "
    "return %s; }\n$r = loopSum(20) + loopSum(3);\n"),
};

#if defined(FUZZ_DSO_RUN) || defined(FUZZ_SCRIPT_EVAL)
/// Checks that a run left every interpreter stack as it found it.
void checkBalanced()
{
   if (Interpreter::getIntStackDepth() != 0 || Interpreter::getFloatStackDepth() != 0)
      fuzzFail("a run left values on the interpreter's stacks");
   if (Interpreter::getExecutionDepth() != 0 || Interpreter::getPendingObjectCount() != 0)
      fuzzFail("a run left an execution or an object under construction behind");
   if (gEvalState.currentVariable != nullptr)
      fuzzFail("a run left a variable selected, which may go before the next run");
}
#endif

#if defined(FUZZ_SCRIPT_SOURCE) || defined(FUZZ_SCRIPT_EVAL)
/// Compiles text as for a file: the generator must keep its own rules and
/// its code pass the reader's checks.
void checkGeneratedCode(const std::string& text)
{
   bool generatorFault = false;
   CompiledScript script;
   const bool compiled = script.compile("fuzz.cs", text.c_str(), &generatorFault);
   // compile fails on a generator fault too: it is told apart by the flag.
   if (generatorFault)
      fuzzFail("the code generator broke its own rules or its code fails the reader's checks");
   char reason[256];
   if (compiled && !script.validate(reason, sizeof(reason)))
      fuzzFail("compiled code fails its own validation");
}
#endif

#if defined(FUZZ_DSO_READER) || defined(FUZZ_DSO_RUN)
/// A compiled file of source, version word first.
std::vector<U8> compiledFile(const std::string& name, const char* source)
{
   CompiledScript script;
   if (!script.compile(name.c_str(), source))
      fuzzFail("a seed script does not compile");
   std::vector<U8> buffer(1 << 16);
   MemStream out(U32(buffer.size()), buffer.data(), false, true);
   if (!script.write(out))
      fuzzFail("a seed script does not fit its buffer");
   buffer.resize(out.getPosition());
   return buffer;
}
#endif
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   setUp();
#if defined(FUZZ_DSO_READER)
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   CodeBlock* block = new CodeBlock;
   if (block->readFile(StringTable::insert("fuzz.cs"), stream))
   {
      // An accepted file must be one the reader's own checks accept.
      char reason[256];
      CompiledScript check;
      bytes.assign(data, data + size);
      MemStream again(U32(bytes.size()), bytes.data(), true, false);
      U32 version;
      again.read(&version);
      if (!check.read(again, reason, sizeof(reason)))
         fuzzFail("a compiled file accepted by the loader fails the reader's own checks");
   }
   delete block;
#elif defined(FUZZ_SCRIPT_SOURCE)
   checkGeneratedCode(std::string(reinterpret_cast<const char*>(data), size));
#else
   {
      testSupport::SandboxRun run;
#if defined(FUZZ_DSO_RUN)
      std::vector<U8> bytes(data, data + size);
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      CodeBlock* block = new CodeBlock;
      StringTableEntry name = testSupport::uniqueScriptName("fuzz");
      if (block->readFile(name, stream))
         block->execute(0, name, nullptr, 0, nullptr, false, nullptr, 0); // frees a block nothing holds
      else
         delete block;
#else
      const std::string text(reinterpret_cast<const char*>(data), size);
      // Evaluated text runs without the reader's checks: the generator's
      // code for it must pass them.
      checkGeneratedCode(text);
      Con::evaluate(text.c_str(), false, testSupport::uniqueScriptName("fuzz"));
#endif
   }
   checkBalanced();
#endif
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   setUp();
   int index = 0;
   for (const char* source : SeedScripts)
   {
      const std::string name = "seed" + std::to_string(index++) + ".cs";
#if defined(FUZZ_DSO_READER) || defined(FUZZ_DSO_RUN)
      seeds.add(name + ".dso", compiledFile(name, source));
#else
      seeds.add(name, std::string_view(source));
#endif
   }
}
