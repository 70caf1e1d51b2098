#include <gtest/gtest.h>

#include "core/crc.h"

TEST(Crc32, MatchesStandardBeforeFinalInversion)
{
   EXPECT_EQ(crc32Buffer("abc", 3, 0xFFFFFFFFu), 0xCADBBE3Du);
   EXPECT_EQ(~crc32Buffer("abc", 3), 0x352441C2u);
   // Running in two pieces gives the same result as one piece.
   EXPECT_EQ(crc32Buffer("c", 1, crc32Buffer("ab", 2)), 0xCADBBE3Du);
}

// Every table entry: a single byte b from the initial value indexes entry
// 0xFF ^ b, so the 256 one-byte inputs use each entry once. They are checked
// against the bit-by-bit definition, and two standard vectors close it.
TEST(Crc32, EveryTableEntryMatchesTheBitwiseDefinition)
{
   auto bitwise = [](U8 byte) {
      U32 crc = 0xFFFFFFFFu ^ byte;
      for (int bit = 0; bit < 8; ++bit)
         crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320u : 0);
      return ~crc;
   };
   for (U32 b = 0; b < 256; ++b)
   {
      const U8 byte = U8(b);
      EXPECT_EQ(~crc32Buffer(&byte, 1), bitwise(byte)) << "byte " << b;
   }
   EXPECT_EQ(~crc32Buffer("123456789", 9), 0xCBF43926u);
   U8 all[256];
   for (U32 b = 0; b < 256; ++b)
      all[b] = U8(b);
   EXPECT_EQ(~crc32Buffer(all, sizeof(all)), 0x29058C73u);
}
