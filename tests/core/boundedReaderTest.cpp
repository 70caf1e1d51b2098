/*
 * Checks a reader that walks a fixed byte buffer and refuses whatever would run past its end.
 * Reads move the position forward, while count and limit checks test a value before it is used.
 * Both kinds of failure lead to one stored reason, after which the reader counts as failed. The
 * last test passes such a failed reader to the console report and compares the complete message.
 */
#include <gtest/gtest.h>

#include "core/boundedReader.h"

namespace
{
TEST(BoundedReader, ReadsLittleEndianWordsAndStopsAtTheEnd)
{
   // The reads take 4 + 2 + 4 + 1 = 11 bytes, exactly the array. Bytes 00 00 80 3F form
   // 0x3F800000, which is 1.0f, and 0xFF read as signed is -1.
   const U8 bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00, 0x00, 0x80, 0x3F, 0xFF};
   BoundedReader reader(bytes, sizeof(bytes));
   U32 word = 0;
   U16 half = 0;
   F32 real = 0;
   S8 last = 0;
   ASSERT_TRUE(reader.readU32(word));
   EXPECT_EQ(word, 0x04030201u);
   ASSERT_TRUE(reader.readU16(half));
   EXPECT_EQ(half, 0x0605);
   ASSERT_TRUE(reader.readF32(real));
   EXPECT_EQ(real, 1.0f);
   ASSERT_TRUE(reader.readS8(last));
   EXPECT_EQ(last, -1);
   EXPECT_TRUE(reader.atEnd());
   U8 more = 7;
   EXPECT_FALSE(reader.readU8(more));
   EXPECT_EQ(more, 7) << "a failed read leaves its output alone";
   EXPECT_STREQ(reader.reason(), "1 bytes wanted at offset 11, 0 left");
}

TEST(BoundedReader, FirstReasonSticksAndLaterReadsFail)
{
   const U8 bytes[8] = {};
   BoundedReader reader(bytes, sizeof(bytes));
   EXPECT_FALSE(reader.checkCount(3, 4, "entry")); // 12 bytes > 8
   EXPECT_STREQ(reader.reason(), "entry count 3 exceeds the 8 bytes left");
   EXPECT_FALSE(reader.fail("something later"));
   U8 value;
   EXPECT_FALSE(reader.readU8(value)) << "a failed reader reads nothing more";
   // None of the 8 bytes was consumed, yet a failed reader reports nothing remaining, so loops
   // driven by the remaining size also stop.
   EXPECT_EQ(reader.remaining(), 0u);
   EXPECT_STREQ(reader.reason(), "entry count 3 exceeds the 8 bytes left");
}

TEST(BoundedReader, CountsAreCheckedWithoutOverflow)
{
   // Elements of size 0 are still bounded as if each took a byte: 16 pass and 17 do not. The
   // largest count times 8 does not fit in 64 bits, so a plain product cannot decide that case.
   const U8 bytes[16] = {0xFF, 0xFF, 0xFF, 0xFF};
   struct Case
   {
      U64 count;
      size_t elementSize;
      bool fits;
   } cases[] = {
      {16, 1, true},  {17, 1, false}, {4, 4, true}, {5, 4, false},
      {0xFFFFFFFFFFFFFFFFull, 8, false}, {0, 0, true}, {16, 0, true}, {17, 0, false},
   };
   for (const Case& c : cases)
   {
      BoundedReader reader(bytes, sizeof(bytes));
      EXPECT_EQ(reader.checkCount(c.count, c.elementSize, "x"), c.fits) << c.count << " x " << c.elementSize;
   }
   BoundedReader reader(bytes, sizeof(bytes));
   U32 count = 1;
   // The leading four 0xFF bytes give a count of 0xFFFFFFFF against 12 bytes left. The refused
   // value is not stored, so the caller's 1 survives.
   EXPECT_FALSE(reader.readCount(count, 1, "name"));
   EXPECT_EQ(count, 1u);
}

TEST(BoundedReader, TakeSkipAndSeekStayInside)
{
   const U8 bytes[6] = {1, 2, 3, 4, 5, 6};
   BoundedReader reader(bytes, sizeof(bytes));
   const U8* two = reader.take(2);
   ASSERT_NE(two, nullptr);
   EXPECT_EQ(two[1], 2);
   EXPECT_TRUE(reader.skip(3));
   EXPECT_EQ(reader.position(), 5u);
   // Seeking may go backwards: from 5 to offset 1, where the next two bytes are 2 and 3.
   EXPECT_TRUE(reader.seek(1));
   std::vector<U8> out;
   EXPECT_TRUE(reader.readBytes(2, out));
   EXPECT_EQ(out, (std::vector<U8>{2, 3}));
   EXPECT_FALSE(reader.seek(7));
   EXPECT_FALSE(reader.ok());
   // Even a request for no bytes yields null once the seek to 7 in a 6-byte buffer has failed.
   EXPECT_EQ(reader.take(0), nullptr);
}

TEST(BoundedReader, LimitsNameTheValue)
{
   const U8 bytes[1] = {};
   BoundedReader reader(bytes, 1);
   // The limit itself is allowed; 15 is the first value refused.
   EXPECT_TRUE(reader.checkLimit(14, 14, "level count"));
   EXPECT_FALSE(reader.checkLimit(15, 14, "level count"));
   EXPECT_STREQ(reader.reason(), "level count 15 is above 14");
}
} // namespace

#include "console/console.h"
#include "support/testSupport.h"

namespace
{
TEST(BoundedReader, DamagedInputIsReportedOnOneLine)
{
   testSupport::startConsole();
   testSupport::ConsoleCapture capture;
   const U8 bytes[2] = {};
   BoundedReader reader(bytes, sizeof(bytes));
   U32 word;
   // The result can be ignored because the reader keeps the failure for the report below.
   reader.readU32(word);
   reportDamaged("Bitmap", "ui/a.png", reader);
   ASSERT_EQ(capture.at(ConsoleLevelError).size(), 1u);
   EXPECT_EQ(capture.at(ConsoleLevelError)[0], "Bitmap ui/a.png is damaged: 4 bytes wanted at offset 0, 2 left.");
}
} // namespace
