// Fuzz targets of the script compiler, one source for two programs:
//   dso_reader (FUZZ_DSO_READER): input = a compiled script file, version word first
//   script_source:                input = script text
// The test suite runs bounded loops of the same kind (codeBlockTest.cpp).
#include <string>
#include <vector>

#include "console/codeBlock.h"
#include "console/scriptSyntax.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "fuzzTarget.h"

namespace
{
void setUp()
{
   static bool done = false;
   if (done)
      return;
   done = true;
   StringTable::create();
   registerCsSyntax();
}

const char* const SeedScripts[] = {
   "$x = 1 + 2 * 3;\necho($x @ \"text\" SPC 4.5);\n",
   "function f(%n) { if (%n < 2) return %n; return f(%n - 1) + f(%n - 2); }\n$r = f(10);\n",
   "new ScriptObject(Obj) { field = \"value\"; count = 3; };\nObj.count++;\n",
   "for (%i = 0; %i < 10; %i++) { $a[%i] = %i * 0.5; }\nswitch$ (\"b\") { case \"a\": echo(1); default: echo(2); }\n",
   "package P { function g() { return 1; } };\nactivatePackage(P);\n",
   "datablock SimDataBlock(Data) { value = 7; };\nwhile ($k < 3) $k++;\n",
};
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
#else
   const std::string text(reinterpret_cast<const char*>(data), size);
   bool mismatch = false;
   CompiledScript script;
   if (script.compile("fuzz.cs", text.c_str(), &mismatch))
   {
      char reason[256];
      if (mismatch)
         fuzzFail("the two code-generation passes disagree");
      if (!script.validate(reason, sizeof(reason)))
         fuzzFail("compiled code fails its own validation");
   }
#endif
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   setUp();
   int index = 0;
   for (const char* source : SeedScripts)
   {
      const std::string name = "seed" + std::to_string(index++);
#if defined(FUZZ_DSO_READER)
      CompiledScript script;
      if (!script.compile((name + ".cs").c_str(), source))
         fuzzFail("a seed script does not compile");
      std::vector<U8> buffer(1 << 16);
      MemStream out(U32(buffer.size()), buffer.data(), false, true);
      if (!script.write(out))
         fuzzFail("a seed script does not fit its buffer");
      buffer.resize(out.getPosition());
      seeds.add(name + ".cs.dso", buffer);
#else
      seeds.add(name + ".cs", std::string_view(source));
#endif
   }
}
