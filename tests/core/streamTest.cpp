// The shared stream encodings (strings, lines, colours, typed values) and
// MemStream's bounds and status rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memStream.h"
#include "core/stringTable.h"
#include "math/color.h"

namespace
{
/// A stream over a byte vector, filled by the test.
struct Bytes
{
   // Must be declared before the stream, which is initialised with this vector's size and address.
   // Resizing the vector, or copying the struct, would leave a stream that points at the wrong
   // memory.
   std::vector<U8> data;
   MemStream stream;
   explicit Bytes(std::vector<U8> bytes) : data(std::move(bytes)), stream(U32(data.size()), data.data()) {}
   explicit Bytes(const std::string& text) : Bytes(std::vector<U8>(text.begin(), text.end())) {}
};

// Reads count lines through one reused buffer. It starts full of '#', so a line that was not
// terminated would show up as wrong text.
std::vector<std::string> readLines(const std::string& text, U32 bufferSize, U32 count)
{
   Bytes bytes(text);
   std::vector<std::string> lines;
   std::vector<char> buffer(bufferSize, '#');
   for (U32 i = 0; i < count; ++i)
   {
      bytes.stream.readLine(buffer.data(), bufferSize);
      lines.push_back(buffer.data());
   }
   return lines;
}
} // namespace

TEST(StreamTest, ShortStringsRoundTripAndAreCutAtMaxLen)
{
   U8 block[600] = {};
   MemStream stream(sizeof(block), block);
   const std::string longText(300, 'x');
   stream.writeString(longText.c_str());
   // The length is kept in one byte, so 300 characters are cut to 255.
   EXPECT_EQ(block[0], 255);
   stream.writeString(nullptr);
   stream.writeString("hello", 3);
   // Adds up to 261: a length byte and 255 characters, a lone zero length for the null string,
   // then a length byte and the three characters allowed by the limit.
   EXPECT_EQ(stream.getPosition(), 1u + 255 + 1 + 1 + 3);

   stream.setPosition(0);
   // Has to hold the longest string, 255 characters, and its terminator, since readString is given
   // no size.
   char buffer[Stream::ShortStringBufferSize];
   stream.readString(buffer);
   EXPECT_EQ(std::string(buffer), std::string(255, 'x'));
   stream.readString(buffer);
   EXPECT_STREQ(buffer, "");
   stream.readString(buffer);
   EXPECT_STREQ(buffer, "hel");

   // Past the end: an empty, terminated buffer and a failed status.
   std::fill(buffer, buffer + sizeof(buffer), '#');
   stream.setPosition(sizeof(block));
   stream.readString(buffer);
   EXPECT_STREQ(buffer, "");
   EXPECT_EQ(stream.getStatus(), Stream::StreamEOS);

   // A length byte promising more than the stream holds yields nothing.
   Bytes truncated(std::vector<U8>{10, 'a', 'b'});
   truncated.stream.readString(buffer);
   EXPECT_STREQ(buffer, "");
   EXPECT_EQ(truncated.stream.getStatus(), Stream::StreamEOS);
}

TEST(StreamTest, InternedStringsShareTheTableCopy)
{
   StringTable::create();
   // Each string is a length byte followed by its characters. The two differ in case only, so the
   // second read returns the spelling stored by the first.
   Bytes bytes(std::vector<U8>{4, 'N', 'a', 'm', 'e', 4, 'n', 'a', 'm', 'e'});
   const char* first = bytes.stream.readInternedString();
   const char* second = bytes.stream.readInternedString();
   EXPECT_STREQ(first, "Name");
   EXPECT_EQ(first, second); // case-insensitive by default
   EXPECT_EQ(first, StringTable::insert("NAME"));
}

TEST(StreamTest, ReadLineCases)
{
   struct Case
   {
      std::string bytes;
      U32 bufferSize;
      std::vector<std::string> lines;
   };
   // Carriage returns are dropped wherever they stand, and a newline or the end of the stream ends
   // a line. With a buffer of 4, "abcdef\n" comes in pieces of three characters; the newline is
   // still unread after "def", so a third call returns an empty line.
   const Case cases[] = {
      {"\r\rabc\r\ndef", 256, {"abc", "def"}},
      {"a\rb\n", 256, {"ab"}},
      {"\n", 256, {""}},
      {"abcdef\n", 4, {"abc", "def", ""}},
      {"", 256, {""}},
      {"xy", 1, {""}}, // room for the terminator only
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << "bytes \"" << c.bytes << "\" size " << c.bufferSize);
      EXPECT_EQ(readLines(c.bytes, c.bufferSize, U32(c.lines.size())), c.lines);
   }
}

TEST(StreamTest, WriteLineEndsInCrLf)
{
   U8 block[16] = {};
   MemStream stream(sizeof(block), block);
   stream.writeLine("ab");
   // writeLine adds the two line-end bytes itself, and no terminator is part of this comparison.
   EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4), "ab\r\n");
}

TEST(StreamTest, ColoursUseFourBytesAndNeedAllOfThem)
{
   U8 block[8] = {};
   MemStream stream(sizeof(block), block);
   EXPECT_TRUE(stream.writeColorF(ColorF{1.0f, 0.5f, 0.0f, 0.25f}));
   // Components are scaled by 255 and rounded, not cut off: 0.5 gives 127.5 and is stored as 128,
   // 0.25 gives 63.75 and is stored as 64.
   EXPECT_EQ(std::vector<U8>(block, block + 4), (std::vector<U8>{255, 128, 0, 64}));
   EXPECT_TRUE(stream.writeColorI(ColorI{1, 2, 3, 4}));
   EXPECT_EQ(std::vector<U8>(block + 4, block + 8), (std::vector<U8>{1, 2, 3, 4}));

   // Components outside 0..1 wrap through the byte form instead of clamping.
   stream.setPosition(0);
   EXPECT_TRUE(stream.writeColorF(ColorF{2.0f, -0.1f, 1.0f, 1.0f}));
   // 2.0 becomes 510, whose low 8 bits are 254. On the next line -0.1 becomes -25, whose low 8
   // bits are 231.
   EXPECT_EQ(block[0], U8(510));
   EXPECT_EQ(block[1], U8(S16(-25)));

   // Components past the int range or not numbers have a defined byte form:
   // floats that large are multiples of 256, so their low 8 bits are 0.
   stream.setPosition(0);
   EXPECT_TRUE(stream.writeColorF(ColorF{1e10f, -1e10f, INFINITY, NAN}));
   EXPECT_EQ(std::vector<U8>(block, block + 4), (std::vector<U8>{0, 0, 0, 0}));

   // Only the first two bytes are replaced below. Bytes 4 to 7 still hold the colour written by
   // writeColorI, which the second read expects.
   stream.setPosition(0);
   block[0] = 255;
   block[1] = 128;
   ColorF colorF;
   EXPECT_TRUE(stream.readColorF(&colorF));
   EXPECT_FLOAT_EQ(colorF.red, 1.0f);
   // The factor is 1/255, so byte 128 comes back as about 0.502 and not as the 0.5 first written.
   EXPECT_FLOAT_EQ(colorF.green, 128 * 0.003921569f);
   ColorI colorI;
   EXPECT_TRUE(stream.readColorI(&colorI));
   EXPECT_EQ(colorI, (ColorI{1, 2, 3, 4}));

   // Three bytes left: the colour is not taken as read or written.
   stream.setPosition(5);
   const ColorI before{9, 9, 9, 9};
   colorI = before;
   EXPECT_FALSE(stream.readColorI(&colorI));
   // A failed read leaves the caller's colour untouched, with no partly filled components.
   EXPECT_EQ(colorI, before);
   // The position is set again because a failed read may have moved it.
   stream.setPosition(5);
   EXPECT_FALSE(stream.writeColorI(before));
   stream.setPosition(6);
   EXPECT_FALSE(stream.readColorF(&colorF));
   EXPECT_FALSE(stream.writeColorF(colorF));
}

TEST(StreamTest, TypedValuesAreTheirOwnLittleEndianBytes)
{
   // Exactly 1 + 2 + 4 + 8 bytes: the values are packed without padding, so the U32 starts at
   // offset 3.
   U8 block[15] = {};
   MemStream stream(sizeof(block), block);
   EXPECT_TRUE(stream.write(U8(0x11)));
   EXPECT_TRUE(stream.write(S16(-2)));
   EXPECT_TRUE(stream.write(U32(0x04030201)));
   EXPECT_TRUE(stream.write(F64(1.5)));
   // As 16 bits -2 is 0xFFFE, and the low byte comes first.
   EXPECT_EQ(block[1], 0xFE);
   EXPECT_EQ(block[2], 0xFF);
   EXPECT_EQ(std::vector<U8>(block + 3, block + 7), (std::vector<U8>{1, 2, 3, 4}));

   stream.setPosition(0);
   U8 u8 = 0;
   S16 s16 = 0;
   U32 u32 = 0;
   F64 f64 = 0;
   EXPECT_TRUE(stream.read(&u8));
   EXPECT_TRUE(stream.read(&s16));
   EXPECT_TRUE(stream.read(&u32));
   EXPECT_TRUE(stream.read(&f64));
   EXPECT_EQ(u8, 0x11);
   EXPECT_EQ(s16, -2);
   EXPECT_EQ(u32, 0x04030201u);
   EXPECT_EQ(f64, 1.5);
   // All 15 bytes are used up, so a further read has to fail.
   EXPECT_FALSE(stream.read(&u32));
}

TEST(MemStreamTest, StaysInsideItsBlock)
{
   U8 guard[14];
   std::fill(guard, guard + sizeof(guard), 0xAA);
   U8* block = guard + 2; // 10 bytes with 2 guard bytes on each side
   MemStream stream(10, block);
   EXPECT_EQ(stream.getStatus(), Stream::StreamOk);
   EXPECT_EQ(stream.getStreamSize(), 10u);

   U8 out[4] = {0, 0, 0, 0};
   EXPECT_TRUE(stream.setPosition(8));
   // Two bytes remain at position 8. They are copied, the position moves to the end, and the call
   // still reports failure because it could not deliver all four.
   EXPECT_FALSE(stream.read(4, out));
   EXPECT_EQ(stream.getStatus(), Stream::StreamEOS);
   EXPECT_EQ(stream.getPosition(), 10u);
   EXPECT_EQ(out[2], 0); // only two bytes copied

   const U8 data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
   EXPECT_TRUE(stream.setPosition(0));
   EXPECT_TRUE(stream.write(10, data)); // exactly fills the block
   // Filling the block exactly is a success, yet the status already says end of stream. The return
   // value and the status therefore have to be judged separately.
   EXPECT_EQ(stream.getStatus(), Stream::StreamEOS);
   EXPECT_TRUE(stream.setPosition(5));
   EXPECT_FALSE(stream.write(6, data)); // one byte too many
   EXPECT_EQ(stream.getPosition(), 10u);
   // The two bytes right behind the block; guard[1] is the one right before it.
   EXPECT_EQ(guard[12], 0xAA);
   EXPECT_EQ(guard[13], 0xAA);
   EXPECT_EQ(guard[1], 0xAA);

   EXPECT_TRUE(stream.setPosition(3));
   EXPECT_FALSE(stream.setPosition(11));
   EXPECT_EQ(stream.getStatus(), Stream::StreamUnknownError);
   EXPECT_EQ(stream.getPosition(), 3u); // a refused position leaves it where it was
   // The end itself is a valid position, unlike 11, but reaching it sets the end status.
   EXPECT_TRUE(stream.setPosition(10));
   EXPECT_EQ(stream.getStatus(), Stream::StreamEOS);

   // A request for zero bytes succeeds even at the end, where any longer one would fail.
   EXPECT_TRUE(stream.read(0, out));
   EXPECT_TRUE(stream.write(0, data));
}

TEST(MemStreamTest, CapabilitiesFollowRightsAndPositioningIsAlwaysAllowed)
{
   U8 block[4] = {};
   // The last two arguments grant reading and writing. With both off a transfer is an illegal
   // call, which is a different status from running out of bytes.
   MemStream none(sizeof(block), block, false, false);
   EXPECT_TRUE(none.hasCapability(Stream::StreamCanPosition));
   EXPECT_FALSE(none.hasCapability(Stream::StreamCanRead));
   EXPECT_FALSE(none.hasCapability(Stream::StreamCanWrite));
   U8 out = 0;
   EXPECT_FALSE(none.read(1, &out));
   EXPECT_EQ(none.getStatus(), Stream::StreamIllegalCall);
   EXPECT_FALSE(none.write(1, &out));
   EXPECT_EQ(none.getStatus(), Stream::StreamIllegalCall);

   MemStream readOnly(sizeof(block), block, true, false);
   EXPECT_TRUE(readOnly.hasCapability(Stream::StreamCanRead));
   EXPECT_FALSE(readOnly.hasCapability(Stream::StreamCanWrite));
   EXPECT_TRUE(readOnly.read(1, &out)); // usable again after a failure elsewhere

   // Closing is the exception to free positioning: it takes away every capability, whatever rights
   // the stream was made with.
   readOnly.setStatus(Stream::StreamClosed);
   EXPECT_FALSE(readOnly.hasCapability(Stream::StreamCanPosition));
   EXPECT_FALSE(readOnly.hasCapability(Stream::StreamCanRead | Stream::StreamCanWrite | Stream::StreamCanPosition));
}

TEST(StreamTest, PowerOfTwoHelpers)
{
   // A power of two is its own answer, and other values go up: 3 to 4, 1000 to 1024. Zero is a
   // special case that yields the top bit.
   const U32 powers[][2] = {{0, 0x80000000u}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {0x80000000u, 0x80000000u}};
   for (const auto& p : powers)
      EXPECT_EQ(nextPowerOfTwo(p[0]), p[1]) << p[0];
   // Rounds down, so 1023 gives 9. Zero has no logarithm and gives all bits set.
   const U32 logs[][2] = {{0, 0xFFFFFFFFu}, {1, 0}, {1023, 9}, {1024, 10}, {0xFFFFFFFFu, 31}};
   for (const auto& l : logs)
      EXPECT_EQ(floorLog2(l[0]), l[1]) << l[0];
   // Together they round a logarithm up: 5 goes to 8, and 8 to 3.
   EXPECT_EQ(floorLog2(nextPowerOfTwo(5)), 3u);
}
