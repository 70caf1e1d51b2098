// libFuzzer entry points for the ".dso" reader and for the scanner, parser
// and code generator (built only with clang; see CMakeLists.txt). The test
// suite runs bounded loops of the same kind (codeBlockTest.cpp).
//
//   dso_reader_fuzz:  input = a compiled script file, version word first
//   script_source_fuzz: input = script text
#include <cstdlib>
#include <string>
#include <vector>

#include "console/codeBlock.h"
#include "console/scriptSyntax.h"
#include "core/memStream.h"
#include "core/stringTable.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   setUp();
#if defined(FUZZ_DSO_READER)
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   CodeBlock* block = new CodeBlock;
   if (block->readFile(StringTable::insert("fuzz.cs"), stream))
   {
      char reason[256];
      CompiledScript check;
      // An accepted file must be one the reader's own checks accept.
      bytes.assign(data, data + size);
      MemStream again(U32(bytes.size()), bytes.data(), true, false);
      U32 version;
      again.read(&version);
      if (!check.read(again, reason, sizeof(reason)))
         abort();
   }
   delete block;
#else
   const std::string text(reinterpret_cast<const char*>(data), size);
   bool mismatch = false;
   CompiledScript script;
   if (script.compile("fuzz.cs", text.c_str(), &mismatch))
   {
      char reason[256];
      if (mismatch || !script.validate(reason, sizeof(reason)))
         abort();
   }
#endif
   return 0;
}
