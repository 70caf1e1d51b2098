#include <gtest/gtest.h>

#include "core/crc.h"

TEST(Crc32, MatchesStandardBeforeFinalInversion)
{
   EXPECT_EQ(crc32Buffer("abc", 3, 0xFFFFFFFFu), 0xCADBBE3Du);
   EXPECT_EQ(~crc32Buffer("abc", 3), 0x352441C2u);
   // Running in two pieces gives the same result as one piece.
   EXPECT_EQ(crc32Buffer("c", 1, crc32Buffer("ab", 2)), 0xCADBBE3Du);
}
