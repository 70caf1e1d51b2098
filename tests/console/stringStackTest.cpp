// The script string stack shared by the interpreter and native functions.
#include <gtest/gtest.h>

#include <string>

#include "console/stringStack.h"

namespace
{
class StringStackTest : public ::testing::Test
{
protected:
   void SetUp() override { STR.reset(); }
   void TearDown() override { STR.reset(); }
};

TEST_F(StringStackTest, AdvanceAndRewindJoinStrings)
{
   STR.setStringValue("abc");
   STR.advance();
   STR.setStringValue("def");
   STR.rewind();
   EXPECT_STREQ(STR.getStringValue(), "abcdef");
   EXPECT_EQ(STR.len, 6u);

   STR.advanceChar('_');
   STR.setIntValue(0x1FFFFFFFFll); // only the low 32 bits print
   STR.rewind();
   EXPECT_STREQ(STR.getStringValue(), "abcdef_-1");

   STR.advance();
   STR.setFloatValue(2.5);
   STR.rewindTerminate(); // drops what followed
   EXPECT_STREQ(STR.getStringValue(), "abcdef_-1");
}

TEST_F(StringStackTest, CompareIgnoresCaseAndConsumesBoth)
{
   STR.setStringValue("Abc");
   STR.advanceChar(0);
   STR.setStringValue("aBC");
   EXPECT_EQ(STR.compare(), 1u);
   EXPECT_STREQ(STR.getStringValue(), "");
   EXPECT_EQ(STR.startStackSize, 0u);
   STR.setStringValue("a");
   STR.push();
   STR.setStringValue("b");
   EXPECT_EQ(STR.compare(), 0u);
}

TEST_F(StringStackTest, FramesGiveTheNameAndAtMost20Arguments)
{
   STR.setStringValue("caller");
   STR.pushFrame();
   for (int i = 0; i < 25; i++)
   {
      STR.setIntValue(i);
      STR.push();
   }
   S32 argc = 0;
   const char** argv = nullptr;
   STR.getArgumentVector("fn", &argc, &argv);
   ASSERT_EQ(argc, 21);
   EXPECT_STREQ(argv[0], "fn");
   EXPECT_STREQ(argv[1], "0");
   EXPECT_STREQ(argv[20], "19");
   EXPECT_EQ(STR.numFrames, 0u);
   EXPECT_EQ(STR.startStackSize, 0u);
   EXPECT_EQ(STR.start, 0u);
}

TEST_F(StringStackTest, ReturnBufferLiesWhereTheResultGoes)
{
   STR.pushFrame();
   STR.setStringValue("arg");
   STR.push();
   S32 argc;
   const char** argv;
   STR.getArgumentVector("fn", &argc, &argv);
   char* small = Con::getReturnBuffer(100);
   EXPECT_EQ(small, STR.buffer + STR.start);
   char* large = Con::getReturnBuffer(5000);
   EXPECT_EQ(large, STR.argBuffer);
   EXPECT_GE(STR.argBufferSize, 5000u);
   large[4999] = 0; // the whole size is usable
}

TEST_F(StringStackTest, ArgumentTextsFollowEachOther)
{
   char* a = Con::getIntArg(-7);
   char* b = Con::getFloatArg(0.25);
   char* c = Con::getArgBuffer(10);
   EXPECT_STREQ(a, "-7");
   EXPECT_STREQ(b, "0.25");
   EXPECT_EQ(b - a, 32);
   EXPECT_EQ(c - b, 32);
   EXPECT_EQ(STR.functionOffset, 74u);
}

TEST_F(StringStackTest, GrowsForLongTextsAndStaysBounded)
{
   const std::string longText(50000, 'x');
   STR.setStringValue(longText.c_str());
   STR.advance();
   STR.setStringValue(STR.buffer); // a pending string as the source survives the growth
   STR.rewind();
   EXPECT_EQ(STR.len, 100000u);
   // Pushing past the offset arrays is refused, never written outside them.
   STR.reset();
   for (int i = 0; i < 1100; i++)
      STR.advance();
   EXPECT_EQ(STR.startStackSize, ScriptStringStack::MaxStackDepth);
   for (int i = 0; i < 1100; i++)
      STR.rewind();
   EXPECT_EQ(STR.startStackSize, 0u);
}
} // namespace
