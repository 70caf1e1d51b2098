// ResizeFilterStream: a window onto another stream, read in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fileStream.h"
#include "core/filterStream.h"
#include "core/memStream.h"
#include "platform/fileTestRoots.h"

namespace
{
// Values wrap at 256, so byte 499 is 243.
std::vector<U8> countingBytes(U32 size)
{
   std::vector<U8> bytes(size);
   for (U32 i = 0; i < size; ++i)
      bytes[i] = U8(i);
   return bytes;
}

/// A read-only stream whose byte i is i mod 256.
struct Inner
{
   // Must stay declared before stream: members are initialised in declaration order, and the
   // stream is built from this vector's data pointer.
   std::vector<U8> bytes;
   MemStream stream;
   explicit Inner(U32 size) : bytes(countingBytes(size)), stream(size, bytes.data(), true, false) {}
};
} // namespace

TEST(ResizeFilterStreamTest, WindowBoundsAndShortReads)
{
   Inner inner(1000);
   ResizeFilterStream window;
   // Before a stream is attached the window counts as closed, and both placing it and reading from
   // it are refused.
   EXPECT_EQ(window.getStatus(), Stream::StreamClosed);
   EXPECT_FALSE(window.setStreamOffset(0, 1));
   U8 out[60] = {};
   EXPECT_FALSE(window.read(1, out));

   ASSERT_TRUE(window.attachStream(&inner.stream));
   EXPECT_EQ(window.getStream(), &inner.stream);
   // Attaching alone opens a window over the whole inner stream; setStreamOffset then narrows it.
   EXPECT_EQ(window.getStreamSize(), 1000u);
   ASSERT_TRUE(window.setStreamOffset(100, 50));
   EXPECT_EQ(window.getStatus(), Stream::StreamOk);
   EXPECT_EQ(window.getStreamSize(), 50u);
   EXPECT_TRUE(window.hasCapability(Stream::StreamCanRead));
   EXPECT_FALSE(window.write(1, out));

   // Moving to the window's end returns false and yet takes effect, as the position of 50 shows.
   // FileStream returns true for the same move, so callers cannot treat the two alike.
   EXPECT_FALSE(window.setPosition(50));
   EXPECT_EQ(window.getPosition(), 50u);
   EXPECT_TRUE(window.setPosition(0));

   // Parks the inner stream at an unrelated position, to show that window reads neither depend on
   // it nor disturb it.
   inner.stream.setPosition(7);
   EXPECT_FALSE(window.read(60, out)); // cut at the window's end
   EXPECT_EQ(window.getStatus(), Stream::StreamEOS);
   // Window byte 0 is inner byte 100. Of the 60 bytes asked for, 50 arrive, so out[50] keeps its
   // initial 0.
   EXPECT_EQ(out[0], 100);
   EXPECT_EQ(out[49], 149);
   EXPECT_EQ(out[50], 0);
   EXPECT_EQ(window.getPosition(), 50u);
   EXPECT_FALSE(window.read(1, out));
   EXPECT_EQ(window.getStatus(), Stream::StreamEOS);
   EXPECT_EQ(inner.stream.getPosition(), 7u); // the inner stream is left where it was

   // A seek inside the window ends the end-of-stream state; position 10 maps to inner byte 110.
   EXPECT_TRUE(window.setPosition(10));
   EXPECT_TRUE(window.read(5, out));
   EXPECT_EQ(out[0], 110);
   EXPECT_EQ(window.getPosition(), 15u);

   window.detachStream();
   EXPECT_EQ(window.getStatus(), Stream::StreamClosed);
   EXPECT_EQ(window.getStream(), nullptr);
   EXPECT_FALSE(window.hasCapability(Stream::StreamCanRead));
}

TEST(ResizeFilterStreamTest, OffsetsMustLieInsideTheInnerStream)
{
   Inner inner(1000);
   ResizeFilterStream window;
   window.attachStream(&inner.stream);
   struct Case
   {
      U32 start, length;
      bool accepted;
   };
   // The start must lie below the size, so {1000, 0} is refused although it is empty. In the last
   // row start + length wraps to 0 in 32 bits, so a plain comparison of the sum would accept it.
   const Case cases[] = {
      {1000, 0, false}, {999, 1, true}, {999, 2, false}, {0, 1000, true},
      {0, 1001, false}, {10, 0, true}, {1, 0xFFFFFFFFu, false},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(window.setStreamOffset(c.start, c.length), c.accepted) << c.start << "+" << c.length;
      if (c.accepted)
         EXPECT_EQ(window.getStatus(), c.length ? Stream::StreamOk : Stream::StreamEOS);
      // Attached with the size given, the same window is judged the same way.
      ResizeFilterStream given;
      EXPECT_EQ(given.attachWindow(&inner.stream, 1000, c.start, c.length), c.accepted) << c.start << "+" << c.length;
      // A refused window still leaves the stream attached with its full size of 1000, but at
      // StreamEOS, so nothing can be read by mistake.
      EXPECT_EQ(given.getStatus(), !c.accepted || c.length == 0 ? Stream::StreamEOS : Stream::StreamOk);
      EXPECT_EQ(given.getStreamSize(), c.accepted ? c.length : 1000u);
   }
   U8 out = 0;
   window.setStreamOffset(10, 0);
   EXPECT_FALSE(window.read(1, &out));
   EXPECT_EQ(window.getStatus(), Stream::StreamEOS);

   // The size given is the one that counts; without a stream nothing attaches.
   EXPECT_FALSE(window.attachWindow(&inner.stream, 500, 600, 1));
   // Byte 499 is the last one within the given size of 500. Offset 600 was refused just before,
   // although the inner stream has 1000 bytes.
   ASSERT_TRUE(window.attachWindow(&inner.stream, 500, 499, 1));
   ASSERT_TRUE(window.read(1, &out));
   EXPECT_EQ(out, U8(499 % 256));
   // Passing null also lets go of the stream attached earlier, so the window ends up closed.
   EXPECT_FALSE(window.attachWindow(nullptr, 1000, 0, 1));
   EXPECT_EQ(window.getStatus(), Stream::StreamClosed);
   EXPECT_EQ(window.getStream(), nullptr);
}

class FilterOverFileTest : public fileTestRoots::Test
{
};

TEST_F(FilterOverFileTest, WindowOntoAFileStreamReadsInPlace)
{
   std::string content(20000, '\0');
   for (size_t i = 0; i < content.size(); ++i)
      content[i] = char('A' + i % 23);
   fileTestRoots::writeFile(fileTestRoots::work() / "pack.bin", content);

   FileStream file;
   ASSERT_TRUE(file.open("pack.bin", File::FileRead));
   ResizeFilterStream window;
   window.attachStream(&file);
   // The window covers file bytes 8000 to 18000. Its first 100 bytes end before the block boundary
   // at 8192, while the other 9900 cross it and the one at 16384.
   ASSERT_TRUE(window.setStreamOffset(8000, 10000));
   ASSERT_TRUE(file.setPosition(3));

   std::string out(10000, '#');
   EXPECT_TRUE(window.read(100, out.data())); // inside one block
   EXPECT_TRUE(window.read(9900, out.data() + 100)); // straight from the file
   EXPECT_EQ(out, content.substr(8000, 10000));
   EXPECT_EQ(file.getPosition(), 3u);
   char c = 0;
   // Reading from the file itself shows that its real position was restored, not merely the number
   // it reports.
   EXPECT_TRUE(file.read(1, &c));
   EXPECT_EQ(c, content[3]);
}
