#include <gtest/gtest.h>

#include "platform/platform.h"

TEST(PlatformStrings, AtobFollowsTrueOrLeadingNumber)
{
   struct Case { const char* text; bool expected; };
   const Case cases[] = {
      {"TRUE", true}, {"true", true}, {"1", true}, {"-2", true}, {"0.5", true},
      {"0", false}, {"0.0", false}, {"false", false}, {"abc", false}, {"", false},
   };
   for (const Case& c : cases)
      EXPECT_EQ(dAtob(c.text), c.expected) << c.text;
}

TEST(PlatformStrings, HexConversion)
{
   EXPECT_EQ(dAtoiHex("0x1f"), 31);
   EXPECT_EQ(dAtoiHex("1fz"), 31);
   EXPECT_FALSE(dIsHexString("1fz"));
   EXPECT_TRUE(dIsHexString("0X"));
   EXPECT_TRUE(dIsHexString("DEADbeef"));
}

TEST(PlatformStrings, StristrFindsAtSameOffset)
{
   const char* text = "yellow";
   EXPECT_EQ(dStristr(text, "LOW"), text + 3);
   EXPECT_EQ(dStristr(text, ""), text);
   EXPECT_EQ(dStristr(text, "xyz"), nullptr);
}

TEST(PlatformStrings, SscanfCountsConversions)
{
   int a = 0, b = 0;
   EXPECT_EQ(dSscanf("3 4", "%d %d", &a, &b), 2);
   EXPECT_EQ(a, 3);
   EXPECT_EQ(b, 4);
   EXPECT_EQ(dSscanf("5", "no conversions"), 0);

   int v[21] = {};
   const char* fmt21 = "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d";
   EXPECT_EQ(dSscanf("1", fmt21, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                     &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18],
                     &v[19], &v[20]),
             0);
   EXPECT_EQ(v[0], 0);
}

TEST(PlatformStrings, BoundedConcatenationAndCopy)
{
   char buffer[8] = "ab";
   dStrcatl(buffer, sizeof(buffer), "cd", "efgh", "ij", nullptr);
   EXPECT_STREQ(buffer, "abcdefg");
   dStrcpyl(buffer, sizeof(buffer), "x", "yz", nullptr);
   EXPECT_STREQ(buffer, "xyz");
   dStrcpyBounded(buffer, 4, "123456");
   EXPECT_STREQ(buffer, "123");
}
