#include <gtest/gtest.h>

#include <string>

#include "console/console.h"

namespace
{
struct CollapseCase
{
   const char* source;
   bool ok;
   std::string collapsed;
};

TEST(EscapeString, CollapseTable)
{
   const CollapseCase cases[] = {
      {"a\\nb\\tc\\rd", true, "a\nb\tc\rd"},
      {"\\c0Hi", true, std::string("\x02\x01Hi")},
      {"Hi\\c0", true, std::string("Hi\x01")},
      {"\\c1\\c7\\c8\\c9\\cr\\cp\\co", true, std::string("\x02\x0B\x0C\x0E\x0F\x10\x11")},
      {"\\x4a\\x4A", true, "JJ"},
      {"\\xg1", false, ""},
      {"\\x4", false, ""},
      {"\\cz", false, ""},
      {"\\\\ \\\" \\'", true, "\\ \" '"},
      {"\\q", true, "q"},
      {"end\\", true, "end"},
      {"", true, ""},
   };
   for (const CollapseCase& c : cases)
   {
      char buffer[64];
      strcpy(buffer, c.source);
      EXPECT_EQ(collapseEscapeString(buffer), c.ok) << c.source;
      if (c.ok)
      {
         EXPECT_EQ(std::string(buffer), c.collapsed) << c.source;
      }
   }
}

TEST(EscapeString, ExpandTable)
{
   const struct
   {
      std::string source;
      const char* expanded;
   } cases[] = {
      {"tab\there\nline\r", "tab\\there\\nline\\r"},
      {"q\"s'b\\", "q\\\"s\\'b\\\\"},
      {std::string("\x01\x07\x0B\x0C\x0E\x0F"), "\\x01\\c6\\c7\\c8\\c9\\cr"},
      {std::string("a\x01\x02\x01"), "a\\c0\\c1\\c0"},
      {std::string("\x08\x10\x11\x1F"), "\\x08\\x10\\x11\\x1F"},
      {std::string("\x80\xFF ~"), "\x80\xFF ~"},
   };
   for (const auto& c : cases)
   {
      char buffer[128];
      EXPECT_TRUE(expandEscapeString(buffer, c.source.c_str(), sizeof(buffer)));
      EXPECT_STREQ(buffer, c.expanded);
   }
}

/// expand, then collapse: the text that comes back.
std::string roundTrip(const std::string& text)
{
   std::string buffer(text.size() * 4 + 1, '\0');
   EXPECT_TRUE(expandEscapeString(buffer.data(), text.c_str(), U32(buffer.size())));
   EXPECT_TRUE(collapseEscapeString(buffer.data()));
   return buffer.c_str();
}

TEST(EscapeString, ExpandThenCollapseGivesTheSourceBack)
{
   // Every single byte, alone and after another byte (a first 0x01 is the
   // case \c0 would get wrong), and every byte followed by every other.
   for (int c = 1; c < 256; ++c)
   {
      const std::string one(1, char(c));
      EXPECT_EQ(roundTrip(one), one) << "byte " << c;
      EXPECT_EQ(roundTrip("x" + one), "x" + one) << "byte " << c;
      std::string pairs;
      for (int d = 1; d < 256; ++d)
         pairs += std::string{char(c), char(d)};
      EXPECT_EQ(roundTrip(pairs), pairs) << "byte " << c;
   }
   // Long random texts, each taken round many times: nothing grows or drifts.
   U32 seed = 12345;
   for (int i = 0; i < 50; ++i)
   {
      std::string text;
      for (int n = 0; n < 2000; ++n)
      {
         seed = seed * 1664525u + 1013904223u;
         text += char(1 + (seed >> 24) % 255);
      }
      std::string again = text;
      for (int round = 0; round < 5; ++round)
         again = roundTrip(again);
      EXPECT_EQ(again, text) << "text " << i;
   }
}

TEST(EscapeString, ExpandNeverWritesPastItsBufferNorCutsAnEscape)
{
   // Guard bytes after the declared size must stay untouched.
   char buffer[16];
   memset(buffer, '#', sizeof(buffer));
   EXPECT_FALSE(expandEscapeString(buffer, "ab\n\n\n", 6));
   EXPECT_STREQ(buffer, "ab\\n"); // "\n" pairs: "ab\n" is 4, a second one would need 7 with the NUL
   EXPECT_EQ(buffer[6], '#');
   EXPECT_FALSE(expandEscapeString(buffer, "\x01", 3));
   EXPECT_STREQ(buffer, "");
   EXPECT_FALSE(expandEscapeString(buffer, "a\x01", 4));
   EXPECT_STREQ(buffer, "a");
   EXPECT_TRUE(expandEscapeString(buffer, "\x01", 5));
   EXPECT_STREQ(buffer, "\\x01");
   EXPECT_FALSE(expandEscapeString(buffer, "abc", 0));
   EXPECT_EQ(buffer[0], '\\');
}
} // namespace
