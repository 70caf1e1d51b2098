// The script string stack shared by the interpreter and native functions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/stringStack.h"
#include "platform/numberText.h"
#include "platform/platform.h"

namespace
{
// STR is one global stack, so it is emptied before and after each test. Strings, frames or offsets
// left by a test would otherwise change the positions that others expect.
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
   // Cut to 32 bits, 0x1FFFFFFFF becomes 0xFFFFFFFF, which is -1 as a signed number.
   STR.setIntValue(0x1FFFFFFFFll); // only the low 32 bits print
   STR.rewind();
   EXPECT_STREQ(STR.getStringValue(), "abcdef_-1");

   STR.advance();
   STR.setFloatValue(2.5);
   STR.rewindTerminate(); // drops what followed
   EXPECT_STREQ(STR.getStringValue(), "abcdef_-1");
}

// The result is 1 for equal and 0 for different, unlike strcmp. Both strings are taken off the
// stack, leaving an empty current string.
TEST_F(StringStackTest, CompareIgnoresCaseAndConsumesBoth)
{
   STR.setStringValue("Abc");
   // The zero byte ends the first string, so the two stay separate texts instead of joining.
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
   // Of the 25 pushed values the first 20 are kept, and the name in front makes 21. It is an
   // ASSERT because argv[20] is read below.
   ASSERT_EQ(argc, 21);
   EXPECT_STREQ(argv[0], "fn");
   EXPECT_STREQ(argv[1], "0");
   EXPECT_STREQ(argv[20], "19");
   // Fetching the arguments also removes the frame, so the start is back at 0, where the caller's
   // text began.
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
   // A small result is written directly at the current string's position, so it becomes the
   // current string without a copy.
   EXPECT_EQ(small, STR.buffer + STR.start);
   char* large = Con::getReturnBuffer(5000);
   // A large result goes to the separate argument buffer, which must have grown to hold it.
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
   // The number texts take 32 bytes each and the last request 10, which makes 74.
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
   // More rewinds than there were accepted advances. The extra ones must do nothing, because the
   // unsigned depth would wrap below 0.
   for (int i = 0; i < 1100; i++)
      STR.rewind();
   EXPECT_EQ(STR.startStackSize, 0u);
}
} // namespace

TEST_F(StringStackTest, ParsesOfTheLastFormattedNumberMatchTheParsers)
{
   // Each text as formatted here, then as parsed back: the remembered result
   // must be what the parsers give, and a text changed in place is parsed anew.
   const auto check = [](const char* what) {
      const std::string text = STR.getStringValue();
      F64 asFloat = 0;
      S64 asLong = 0;
      STR.parseNumber(text.c_str(), &asFloat, &asLong);
      EXPECT_EQ(asFloat, NumberText::parseFloat(text.c_str())) << what << " " << text;
      // The equality check above can't tell -0.0 from 0.0, so the sign is compared separately.
      EXPECT_EQ(std::signbit(asFloat), std::signbit(NumberText::parseFloat(text.c_str()))) << what;
      EXPECT_EQ(asLong, NumberText::parseLong(text.c_str())) << what << " " << text;
      EXPECT_EQ(STR.parseFloat(text.c_str()), asFloat) << what;
      EXPECT_EQ(STR.parseLong(text.c_str()), asLong) << what;
   };
   for (const F64 value : {0.0, -0.0, 1.0, -7.0, 999999.0, -999999.0, 1000000.0, 0.5, 123456.5, 1e-5, 2.5e9})
   {
      STR.setFloatValue(value);
      check("float");
   }
   // The lowest 32-bit value is written as a subtraction because 2147483648 on its own doesn't fit
   // an int.
   for (const S64 value : {S64(0), S64(-1), S64(2147483647), S64(-2147483647 - 1), S64(0x1FFFFFFFFll)})
   {
      STR.setIntValue(value);
      check("int");
   }

   STR.setIntValue(7);
   // The return buffer is the current string itself, so this turns "7" into "8" without going
   // through a setter. A parse that trusted the remembered 7 would be wrong.
   dStrcpy(Con::getReturnBuffer(8), "8");
   EXPECT_EQ(STR.parseLong(STR.getStringValue()), 8);
   EXPECT_EQ(STR.parseFloat("7"), 7.0);
   EXPECT_EQ(STR.parseFloat("7.5"), 7.5); // longer than the remembered text
   EXPECT_EQ(STR.parseFloat(""), 0.0);     // shorter
}
