// Fuzz target: bit-stream string reading (first byte: reader set-up, rest: the packet).
#include "core/bitStreamFuzz.h"
#include "fuzzTarget.h"

int fuzzOne(const U8* data, size_t size)
{
   if (!fuzzBitStreamStrings(data, size))
      fuzzFail("a read string is not terminated inside its buffer");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   // Set-up bits 1 and 2 give the reader a prefix buffer and a compression point, so the four
   // seeds cover each mix of the two.
   for (U8 setup = 0; setup < 4; ++setup)
   {
      // The set-up byte goes first and the packet starts behind it, hence the 1 added to the size
      // below.
      U8 buffer[256] = {setup};
      BitStream stream(buffer + 1, sizeof(buffer) - 1);
      stream.writeString("hello");
      stream.writeString("hello world");
      stream.writeString("");
      stream.writeInt(12345, 16);
      stream.writeString("a longer text that shares a prefix with hello");
      seeds.add("strings" + std::to_string(setup), buffer, 1 + stream.getPosition());
   }
}
