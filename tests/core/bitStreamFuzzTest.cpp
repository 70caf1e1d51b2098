/*
 * Mutates two packets of valid strings, one written with a shared prefix and one without, and
 * hands each result to the shared fuzz step. Each round edits a fresh copy of a seed, so damage
 * does not pile up. The generator starts from a fixed number, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitStreamFuzz.h"
#include "math/mRandom.h"

namespace
{
/// A packet of valid strings to start the mutations from.
std::vector<U8> seedPacket(bool withPrefix)
{
   std::vector<U8> bytes(600, 0);
   char prefix[256] = {};
   BitStream s(bytes.data(), S32(bytes.size()));
   if (withPrefix)
      s.setPrefixStringBuffer(prefix);
   for (const char* t : {"hello", "hello world", "hello wor", "\xF0\xF1\xF2", "", "datablock", "data"})
      s.writeString(t);
   s.writeString(std::string(255, 'e').c_str());
   bytes.resize(s.getPosition());
   // The fuzz step takes byte 0 as the reader's set-up, where 1 turns on the prefix buffer to
   // match how this packet was written.
   bytes.insert(bytes.begin(), U8(withPrefix ? 1 : 0));
   return bytes;
}

TEST(BitStreamFuzz, MutatedPacketsNeverOverrunTheStringBuffers)
{
   MRandomLCG rng(20261216);
   const std::vector<U8> seeds[] = {seedPacket(false), seedPacket(true)};
   for (int round = 0; round < 4000; round++)
   {
      std::vector<U8> input = seeds[round % 2];
      const U32 edits = 1 + U32(rng.nextInt()) % 8;
      for (U32 e = 0; e < edits; e++)
      {
         const U32 pick = U32(rng.nextInt());
         switch (pick % 4)
         {
            case 0: // flip one bit
               // The low two bits of pick chose the case, so the position comes from bit 2 up. The
               // index starts at 1 to spare the set-up byte.
               input[1 + (pick >> 2) % (input.size() - 1)] ^= U8(1 << ((pick >> 12) % 8));
               break;
            case 1: // replace a byte (lengths and prefix counts among them)
               input[1 + (pick >> 2) % (input.size() - 1)] = U8(rng.nextInt());
               break;
            case 2: // truncate
               // Leaves between 2 and size - 1 bytes. The modulo in the other cases needs at least
               // 2, and the check avoids a modulo by zero here.
               if (input.size() > 2)
                  input.resize(2 + (pick >> 2) % (input.size() - 2));
               break;
            default: // change the reader's set-up
               input[0] = U8(pick >> 8);
               break;
         }
      }
      ASSERT_TRUE(fuzzBitStreamStrings(input.data(), input.size())) << "round " << round;
   }
}
} // namespace
