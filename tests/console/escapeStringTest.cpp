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
      {std::string("\x01\x07\x0B\x0C\x0E\x0F"), "\\c0\\c6\\c7\\c8\\c9\\cr"},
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

TEST(EscapeString, ExpandThenCollapseGivesTheSourceBack)
{
   std::string all;
   for (int c = 2; c < 256; ++c) // byte 1 first would collapse to 0x02 0x01
      all += char(c);
   all = std::string("\x01", 1) + all;
   all = "x" + all;
   std::string buffer(all.size() * 4 + 1, '\0');
   ASSERT_TRUE(expandEscapeString(buffer.data(), all.c_str(), U32(buffer.size())));
   ASSERT_TRUE(collapseEscapeString(buffer.data()));
   EXPECT_EQ(std::string(buffer.c_str()), all);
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
   EXPECT_TRUE(expandEscapeString(buffer, "\x01", 4));
   EXPECT_STREQ(buffer, "\\c0");
   EXPECT_FALSE(expandEscapeString(buffer, "abc", 0));
   EXPECT_EQ(buffer[0], '\\');
}
} // namespace
