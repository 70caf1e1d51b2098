// Math start-up: installs the math library's routine variants for the
// processor's extensions.
#include "console/console.h"
#include "math/mMathFn.h"
#include "platform/platform.h"
#include "platform/processor.h"

// Selects the math routines the program runs on. A pass first puts every MathRoutines entry back
// to its portable version and then overrides some, so installPlain must stay first, and a later
// call with a narrower mask drops the SSE product again. The console function turns extension
// names into a mask and runs the same pass.
void MathInit(U32 mask)
{
   const U32 properties = mask ? gProcessorInfo.properties & mask : gProcessorInfo.properties;

   Con::printf("Math Init:");
   Con::printf("   Installing Standard C extensions");
   MathRoutines::installPlain();
   Con::printf("   Installing Assembly extensions");
   // Not gated by the mask or the detected properties.
   MathRoutines::installMulDiv64();

   if (properties & ProcessorFPU)
      Con::printf("   Installing FPU extensions");
   if (properties & ProcessorMMX)
   {
      Con::printf("   Installing MMX extensions");
      // The math library has no routines of its own for 3DNow.
      if (properties & Processor3DNow)
         Con::printf("   Installing 3DNow extensions");
   }
   if (properties & ProcessorSSE)
   {
      Con::printf("   Installing SSE extensions");
      MathRoutines::installSSE();
   }
   Con::printf(" ");
}

namespace
{
/// Extension names the console function "MathInit" takes.
const struct
{
   const char* name;
   U32 bit;
} MathExtensionNames[] = {
   {"C", ProcessorPlainC}, {"FPU", ProcessorFPU}, {"MMX", ProcessorMMX}, {"3DNOW", Processor3DNow}, {"SSE", ProcessorSSE},
};
} // namespace

ConsoleFunction(MathInit, void, 1, 10, "")
{
   if (argc == 1)
   {
      MathInit(0);
      return;
   }
   // Must not start at 0, which MathInit reads as no restriction: "C" alone would then allow SSE.
   U32 mask = ProcessorPlainC;
   for (S32 i = 1; i < argc; i++)
   {
      if (dStrcasecmp(argv[i], "DETECT") == 0)
      {
         // DETECT discards names already parsed and skips the rest.
         MathInit(0);
         return;
      }
      bool known = false;
      for (const auto& extension : MathExtensionNames)
         if (dStrcasecmp(argv[i], extension.name) == 0)
         {
            mask |= extension.bit;
            known = true;
         }
      if (!known)
         Con::printf("Error: MathInit(): ignoring unknown math extension '%s'", argv[i]);
   }
   MathInit(mask);
}
