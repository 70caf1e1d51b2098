// libFuzzer entry for bit-stream string reading (built with clang only).
#include "core/bitStreamFuzz.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const U8* data, size_t size)
{
   if (!fuzzBitStreamStrings(data, size))
      std::abort();
   return 0;
}
