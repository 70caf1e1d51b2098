// Running byte code: the interpreter.
//
// The interpreter replaces this file. Until then a block's top-level code
// is not run: execute only holds and releases the block the way a real
// execution does, so an unreferenced block is destroyed when it "ends".
#include "console/codeBlock.h"

const char* CodeBlock::execute(U32 ip, const char* functionName, Namespace* thisNamespace, U32 argc,
                               const char** argv, bool noCalls, StringTableEntry packageName, S32 setFrame)
{
   incRefCount();
   decRefCount();
   return "";
}
