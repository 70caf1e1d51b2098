// The interpreter's trace lines. Part of compiledEval.cpp, the one file that
// includes it (its names are that file's own).
#pragma once

#include "console/evalConversions.h"
#include "console/evalStacks.h"

namespace
{
/// Appends text to the trace buffer, never past its last byte.
void traceAppend(U32& pos, const char* text)
{
   const U32 room = TraceBufferSize - 1 - pos;
   const U32 length = U32(dStrlen(text));
   const U32 n = length < room ? length : room;
   dMemcpy(gTraceBuffer + pos, text, n);
   pos += n;
   gTraceBuffer[pos] = 0;
}

/// "[package]" and "ns::function" or "function" at the start of the trace buffer.
U32 traceCallee(const char* verb, StringTableEntry packageName, Namespace* ns, const char* functionName)
{
   U32 pos = 0;
   gTraceBuffer[0] = 0;
   traceAppend(pos, verb);
   if (packageName)
   {
      traceAppend(pos, "[");
      traceAppend(pos, packageName);
      traceAppend(pos, "]");
   }
   if (ns && ns->name)
   {
      traceAppend(pos, ns->name);
      traceAppend(pos, "::");
   }
   traceAppend(pos, nameOrEmpty(functionName));
   return pos;
}

void traceEnter(StringTableEntry packageName, Namespace* ns, const char* functionName, U32 argc, const char** argv)
{
   U32 pos = traceCallee("Entering ", packageName, ns, functionName);
   traceAppend(pos, "(");
   for (U32 i = 1; i < argc; i++)
   {
      if (i > 1)
         traceAppend(pos, ", ");
      traceAppend(pos, nameOrEmpty(argv[i]));
   }
   traceAppend(pos, ")");
   Con::printf("%s", gTraceBuffer);
}

void traceLeave(StringTableEntry packageName, Namespace* ns, const char* functionName, const char* result)
{
   U32 pos = traceCallee("Leaving ", packageName, ns, functionName);
   traceAppend(pos, "() - return ");
   traceAppend(pos, result);
   Con::printf("%s", gTraceBuffer);
}
} // namespace
