// FileStream: the 8192-byte block rule, end-of-file reporting (short reads
// fail), dirty-buffer writing, and positioning.
#include <functional>
#include <string>
#include <vector>

#include "core/fileStream.h"
#include "core/stringTable.h"
#include "platform/fileTestRoots.h"

using fileTestRoots::readFile;
using fileTestRoots::userFolder;
using fileTestRoots::work;
using fileTestRoots::writeFile;

namespace
{
// Byte i is 'a' + i % 26, so a slice shows where it came from: pattern(100)[99] is 'v', because 99
// % 26 is 21. Since 8192 % 26 is 2, data displaced by one whole block does not match by accident.
std::string pattern(U32 size)
{
   std::string bytes(size, '\0');
   for (U32 i = 0; i < size; ++i)
      bytes[i] = char('a' + i % 26);
   return bytes;
}

class FileStreamTest : public fileTestRoots::Test
{
protected:
   // Overriding SetUp replaces the base version, so it has to be called by hand. The string table
   // is created after it and before a test body opens a stream.
   void SetUp() override
   {
      fileTestRoots::Test::SetUp();
      StringTable::create();
   }
};
} // namespace

TEST_F(FileStreamTest, Cases)
{
   // One row of the table: the fixture to install, the mode to open it in, the steps to run on the
   // open stream, and what the user-folder file must hold once the stream is gone.
   struct Case
   {
      const char* name;
      U32 fixtureSize;     ///< bytes of "data.bin" in the working directory, if any
      File::AccessMode mode;
      // Returns void because the ASSERT macros need that. A failed ASSERT leaves just this
      // function, so the loop below still closes the stream and compares the file.
      std::function<void(FileStream&)> run;
      const char* expectedAfterClose; ///< the user-folder file, or null to skip the check
   };
   const Case cases[] = {
      {"reading in 1-byte steps ends with a failed read", 100, File::FileRead,
       [](FileStream& s) {
          char c = 0;
          for (int i = 0; i < 100; ++i)
          {
             // The status must still be StreamOk after the 100th byte. Reaching the end exactly is
             // not an error; the request that comes up short is what reports it.
             ASSERT_TRUE(s.read(1, &c)) << i;
             ASSERT_EQ(s.getStatus(), Stream::StreamOk) << i;
             ASSERT_EQ(c, char('a' + i % 26));
          }
          EXPECT_FALSE(s.read(1, &c));
          EXPECT_EQ(s.getStatus(), Stream::StreamEOS);
          // Repeated on purpose: the end-of-stream state stays until the stream is repositioned,
          // so a second attempt fails as well.
          EXPECT_FALSE(s.read(1, &c));
       },
       nullptr},
      {"a large read past the end delivers what is there and fails", 100, File::FileRead,
       [](FileStream& s) {
          // '#' does not occur in the pattern, so bytes the read did not touch can be told from
          // delivered ones.
          std::string buffer(200, '#');
          EXPECT_FALSE(s.read(200, buffer.data()));
          EXPECT_EQ(s.getStatus(), Stream::StreamEOS);
          EXPECT_EQ(buffer.substr(0, 100), pattern(100));
          EXPECT_EQ(buffer[100], '#'); // bytes past the end are left alone
          EXPECT_FALSE(s.read(1, buffer.data()));
       },
       nullptr},
      {"a small read past the end through the buffer fails too", 100, File::FileRead,
       [](FileStream& s) {
          char buffer[10] = {};
          // Five bytes remain at 95, so a request for 10 gets a partial result. The short request
          // stays within the first block and is served from the buffer, unlike the 200-byte read
          // in the row above.
          ASSERT_TRUE(s.setPosition(95));
          EXPECT_FALSE(s.read(10, buffer));
          EXPECT_EQ(s.getStatus(), Stream::StreamEOS);
          EXPECT_EQ(std::string(buffer, 5), pattern(100).substr(95));
       },
       nullptr},
      {"a read of exactly the rest succeeds and the next one fails", 100, File::FileRead,
       [](FileStream& s) {
          std::string buffer(100, '#');
          EXPECT_TRUE(s.read(100, buffer.data()));
          // A full delivery leaves StreamOk even though the position is now the file size; the
          // change to StreamEOS waits for the next request.
          EXPECT_EQ(s.getStatus(), Stream::StreamOk);
          EXPECT_FALSE(s.read(1, buffer.data()));
          EXPECT_EQ(s.getStatus(), Stream::StreamEOS);
       },
       nullptr},
      {"reads across a block boundary", 20000, File::FileRead,
       [](FileStream& s) {
          const std::string expected = pattern(20000);
          std::string buffer(300, '#');
          // The first read covers 8100 to 8150 and fills the buffer. The second covers 8150 to
          // 8450, past the block boundary at 8192, so the buffered position must carry over to the
          // direct read without a gap or overlap.
          ASSERT_TRUE(s.setPosition(8100));
          EXPECT_TRUE(s.read(50, buffer.data()));  // buffered
          EXPECT_TRUE(s.read(300, buffer.data())); // crosses 8192: straight from the file
          EXPECT_EQ(buffer, expected.substr(8150, 300));
          EXPECT_EQ(s.getPosition(), 8450u);
          // A small read after a direct one must start a new buffer at 8450; stale bytes from the
          // first block would show up here.
          EXPECT_TRUE(s.read(4, buffer.data()));
          EXPECT_EQ(buffer.substr(0, 4), expected.substr(8450, 4));
       },
       nullptr},
      {"setPosition to the size gives EOS until repositioned", 100, File::FileRead,
       [](FileStream& s) {
          char c = 0;
          // The size itself is a legal position: the call succeeds although the status becomes
          // StreamEOS. Callers have to look at the status, not the result, to learn that nothing
          // follows.
          EXPECT_TRUE(s.setPosition(100));
          EXPECT_EQ(s.getStatus(), Stream::StreamEOS);
          EXPECT_FALSE(s.read(1, &c));
          EXPECT_TRUE(s.setPosition(99));
          EXPECT_TRUE(s.read(1, &c));
          EXPECT_EQ(c, pattern(100)[99]);
          // Back inside a buffer: the last buffered byte is readable again.
          EXPECT_FALSE(s.read(1, &c));
          // Repositioning clears the failure of the read before it, even when the target byte is
          // still held in the buffer.
          EXPECT_TRUE(s.setPosition(99));
          EXPECT_TRUE(s.read(1, &c));
       },
       nullptr},
      {"a write ending on a block's last byte goes straight to the file", 0, File::FileWrite,
       [](FileStream& s) {
          const std::string bytes = pattern(192);
          // 8000 + 192 is 8192, so the last byte written is 8191, the final one of the first
          // block. The size on disk is checked without a flush, which shows that the bytes
          // bypassed the buffer.
          ASSERT_TRUE(s.setPosition(8000));
          EXPECT_TRUE(s.write(192, bytes.data()));
          EXPECT_EQ(s.getStreamSize(), 8192u);
          EXPECT_EQ(std::filesystem::file_size(userFolder() / "data.bin"), 8192u);
       },
       nullptr},
      {"a write ending before a block's last byte is buffered", 0, File::FileWrite,
       [](FileStream& s) {
          const std::string bytes = pattern(191);
          // One byte shorter than the row above: the write ends at offset 8190, so it stays in
          // memory. The stream already reports 8191 bytes while the disk still shows 0, until the
          // flush brings the two together.
          ASSERT_TRUE(s.setPosition(8000));
          EXPECT_TRUE(s.write(191, bytes.data()));
          EXPECT_EQ(s.getStreamSize(), 8191u);
          EXPECT_EQ(std::filesystem::file_size(userFolder() / "data.bin"), 0u);
          EXPECT_TRUE(s.flush());
          EXPECT_EQ(std::filesystem::file_size(userFolder() / "data.bin"), 8191u);
       },
       nullptr},
      {"overwriting inside the buffer before the close", 0, File::FileWrite,
       [](FileStream& s) {
          EXPECT_TRUE(s.write(10, "0123456789"));
          // Moving back inside a dirty buffer must not lose it. "AB" replaces bytes 5 and 6, and
          // the size stays 10 because the end of the data is the furthest byte written, not the
          // current position.
          EXPECT_TRUE(s.setPosition(5));
          EXPECT_TRUE(s.write(2, "AB"));
          EXPECT_EQ(s.getStreamSize(), 10u);
       },
       "01234AB789"},
      {"the size counts unwritten buffered bytes", 0, File::FileWrite,
       [](FileStream& s) {
          EXPECT_TRUE(s.write(20, pattern(20).data()));
          EXPECT_EQ(s.getStreamSize(), 20u);
          EXPECT_EQ(s.getPosition(), 20u);
       },
       nullptr},
      {"buffered bytes are written before a write that goes past them", 0, File::FileWrite,
       [](FileStream& s) {
          EXPECT_TRUE(s.write(5, "head-"));
          const std::string big = pattern(9000);
          // This write runs from 5 to 9005 and leaves the first block, so the five buffered bytes
          // have to reach the file first. The byte order itself is checked in
          // BigWriteKeepsOrderOfBufferedAndDirectBytes.
          EXPECT_TRUE(s.write(9000, big.data()));
          EXPECT_EQ(s.getStreamSize(), 9005u);
       },
       nullptr},
      {"appending keeps the installed content", 6, File::FileWriteAppend,
       [](FileStream& s) {
          EXPECT_FALSE(s.hasCapability(Stream::StreamCanRead));
          // The fixture lies in the working directory but the result is read from the user folder,
          // so opening for append has to carry the six old bytes over before "XYZ" lands behind
          // them.
          EXPECT_TRUE(s.write(3, "XYZ"));
       },
       "abcdefXYZ"},
      {"read-write reads the old content and appends", 4, File::FileReadWrite,
       [](FileStream& s) {
          char buffer[4] = {};
          EXPECT_TRUE(s.read(4, buffer));
          EXPECT_EQ(std::string(buffer, 4), "abcd");
          // The read left the position at 4, the end of the old content, so this write extends the
          // file instead of replacing bytes.
          EXPECT_TRUE(s.write(2, "!!"));
       },
       "abcd!!"},
      {"a write-only stream refuses reads", 0, File::FileWrite,
       [](FileStream& s) {
          char c;
          EXPECT_FALSE(s.read(1, &c));
          // A read the mode does not allow is reported as StreamIllegalCall, which keeps it
          // distinct from running out of data.
          EXPECT_EQ(s.getStatus(), Stream::StreamIllegalCall);
       },
       nullptr},
   };

   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // The rows share the name data.bin, so a file left by the previous row would change the
      // sizes and contents the next one expects.
      fileTestRoots::clearRoots();
      // A size of 0 means that no fixture exists at all, not that an empty one does.
      if (c.fixtureSize > 0)
         writeFile(work() / "data.bin", pattern(c.fixtureSize));
      {
         FileStream stream;
         ASSERT_TRUE(stream.open("data.bin", c.mode));
         c.run(stream);
      } // the destructor closes, writing what is buffered
      if (c.expectedAfterClose)
         EXPECT_EQ(readFile(userFolder() / "data.bin"), c.expectedAfterClose);
   }
}

TEST_F(FileStreamTest, BigWriteKeepsOrderOfBufferedAndDirectBytes)
{
   // 5 + 9000 + 5 gives 9010 bytes over three paths: the head is buffered, the big write goes
   // direct from 5 to 9005, and the tail is buffered again until the destructor writes it.
   const std::string big = pattern(9000);
   {
      FileStream stream;
      ASSERT_TRUE(stream.open("order.bin", File::FileWrite));
      EXPECT_TRUE(stream.write(5, "head-"));
      EXPECT_TRUE(stream.write(9000, big.data()));
      EXPECT_TRUE(stream.write(5, "-tail"));
   }
   EXPECT_EQ(readFile(userFolder() / "order.bin"), "head-" + big + "-tail");
}

TEST_F(FileStreamTest, ReopeningWritesTheDirtyBufferFirst)
{
   FileStream stream;
   ASSERT_TRUE(stream.open("first.txt", File::FileWrite));
   EXPECT_TRUE(stream.write(5, "first"));
   // Opened again without a close in between. The five bytes of first.txt exist just in the buffer
   // here and would be lost, or end up in second.txt, if open dropped or kept them.
   ASSERT_TRUE(stream.open("second.txt", File::FileWrite));
   EXPECT_TRUE(stream.write(6, "second"));
   stream.close();
   EXPECT_EQ(stream.getStatus(), Stream::StreamClosed);
   EXPECT_FALSE(stream.hasCapability(Stream::StreamCanWrite));
   EXPECT_EQ(readFile(userFolder() / "first.txt"), "first");
   EXPECT_EQ(readFile(userFolder() / "second.txt"), "second");
}

TEST_F(FileStreamTest, AFailedFlushIsReportedAndKeepsTheBuffer)
{
   // On Linux, writes to this device fail for lack of space, which gives a real write error
   // without filling a disk.
   if (!std::filesystem::exists("/dev/full"))
      GTEST_SKIP() << "no /dev/full";
   FileStream stream;
   ASSERT_TRUE(stream.open("/dev/full", File::FileWrite));
   // 8000 bytes end before the first block does, so the write is accepted into the buffer and the
   // failure cannot surface until the flush.
   const std::string bytes = pattern(8000);
   EXPECT_TRUE(stream.write(8000, bytes.data())); // buffered
   EXPECT_FALSE(stream.flush());
   EXPECT_EQ(stream.getStatus(), Stream::StreamUnknownError);
   // Neither a write past the buffer nor a reopen passes over the lost bytes.
   EXPECT_FALSE(stream.write(9000, pattern(9000).data()));
   // Reopening has to flush first, and that fails again because the buffer was kept. It must give
   // up before it creates the new file, as the next line checks.
   EXPECT_FALSE(stream.open("other.txt", File::FileWrite));
   EXPECT_FALSE(std::filesystem::exists(userFolder() / "other.txt"));
}

TEST_F(FileStreamTest, OpenFailuresAndEmptyUpdateFiles)
{
   FileStream stream;
   EXPECT_FALSE(stream.open("missing.bin", File::FileRead));
   EXPECT_NE(stream.getStatus(), Stream::StreamOk);
   EXPECT_FALSE(stream.hasCapability(Stream::StreamCanRead));

   // An empty file opened for update is open, at its end.
   EXPECT_TRUE(stream.open("empty.bin", File::FileReadWrite));
   // Position 0 is already the size of an empty file, hence StreamEOS straight after a successful
   // open. That status stops reads but must not stop the write below.
   EXPECT_EQ(stream.getStatus(), Stream::StreamEOS);
   EXPECT_TRUE(stream.hasCapability(Stream::StreamCanRead));
   EXPECT_TRUE(stream.hasCapability(Stream::StreamCanWrite));
   EXPECT_TRUE(stream.write(3, "abc"));
   stream.close();
   EXPECT_EQ(readFile(userFolder() / "empty.bin"), "abc");
}

// A read that filled to the end of the file, then a write elsewhere: the
// earlier end-of-file note describes the dropped read buffer, not the new
// position, so the next read still delivers the bytes that follow.
TEST_F(FileStreamTest, ReadAfterAWriteInUpdateModeSeesTheRestOfTheFile)
{
   writeFile(userFolder() / "update.bin", "0123456789");
   FileStream stream;
   ASSERT_TRUE(stream.open("update.bin", File::FileReadWrite));
   char head[3] = {};
   ASSERT_TRUE(stream.read(3, head)); // the fill reaches the file's end
   // The position is 3, so "X" replaces '3' and moves it to 4; the next read has to deliver '4'.
   // The write drops a buffer that held all ten bytes and had seen the end of the file.
   EXPECT_TRUE(stream.write(1, "X"));
   char c = 0;
   EXPECT_TRUE(stream.read(1, &c));
   EXPECT_EQ(c, '4');
   EXPECT_EQ(stream.getStatus(), Stream::StreamOk);
}

// A fill starts where the file is without seeking again: the seek that put
// it there already told whether bytes follow, also in a file that has grown.
TEST_F(FileStreamTest, AFileThatGrewIsReadToItsNewEndAfterASeek)
{
   writeFile(work() / "grow.bin", pattern(100));
   FileStream stream;
   ASSERT_TRUE(stream.open("grow.bin", File::FileRead));
   std::string out(100, '#');
   ASSERT_TRUE(stream.read(100, out.data()));
   char c = 0;
   EXPECT_FALSE(stream.read(1, &c));
   EXPECT_EQ(stream.getStatus(), Stream::StreamEOS);

   // The file is rewritten while the stream stays open and in its end-of-stream state.
   writeFile(work() / "grow.bin", pattern(300));
   // Position 100 was the end a moment ago. The seek has to judge it by the file's present size of
   // 300, not by a remembered one.
   ASSERT_TRUE(stream.setPosition(100));
   EXPECT_EQ(stream.getStatus(), Stream::StreamOk);
   ASSERT_TRUE(stream.read(100, out.data()));
   EXPECT_EQ(out, pattern(300).substr(100, 100));
   ASSERT_TRUE(stream.setPosition(250));
   // 250 + 100 passes the new end at 300, so 50 bytes arrive and the read fails.
   EXPECT_FALSE(stream.read(100, out.data()));
   EXPECT_EQ(out.substr(0, 50), pattern(300).substr(250, 50));
   EXPECT_EQ(stream.getStatus(), Stream::StreamEOS);
}

// Random positioned reads and writes against a plain byte model: every
// delivered byte, result, position and size must agree, whichever of the
// buffered and direct paths each request takes.
TEST_F(FileStreamTest, RandomAccessMatchesAByteModel)
{
   // A fixed seed repeats the same steps on each run, so a failing step number can be reproduced.
   U32 seed = 12345;
   // A linear congruential generator that relies on unsigned wrap-around. The low 8 bits are
   // dropped because they repeat after short periods. The range must not be 0, since it is a
   // divisor.
   auto next = [&seed](U32 range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % range;
   };
   // About one request in four may be as large as 20000 bytes and span several blocks; the rest
   // stay within 300 bytes and mostly exercise the buffer.
   auto randomSize = [&next]() { return next(4) == 0 ? 1 + next(20000) : 1 + next(300); };

   const std::string content = pattern(50000);
   writeFile(work() / "model.bin", content);
   FileStream reader;
   ASSERT_TRUE(reader.open("model.bin", File::FileRead));
   U32 position = 0;
   for (int step = 0; step < 2000; ++step)
   {
      SCOPED_TRACE(step);
      // After a short read nothing more can be delivered until a seek, so a status other than
      // StreamOk forces one.
      if (next(3) == 0 || reader.getStatus() != Stream::StreamOk)
      {
         // The + 1 makes the end itself a possible target, where StreamEOS is expected.
         position = next(U32(content.size()) + 1);
         ASSERT_TRUE(reader.setPosition(position));
         ASSERT_EQ(reader.getStatus(), position < content.size() ? Stream::StreamOk : Stream::StreamEOS);
         continue;
      }
      const U32 size = randomSize();
      std::string out(size, '#');
      // At position 49900 a request for 300 does not fit: 100 bytes are delivered, the call fails
      // and the position stops at 50000.
      const bool fits = position + size <= content.size();
      ASSERT_EQ(reader.read(size, out.data()), fits);
      const U32 delivered = fits ? size : U32(content.size()) - position;
      ASSERT_EQ(out.substr(0, delivered), content.substr(position, delivered));
      position += delivered;
      ASSERT_EQ(reader.getPosition(), position);
      if (!fits)
         ASSERT_EQ(reader.getStatus(), Stream::StreamEOS);
   }
   reader.close();

   std::string model;
   {
      FileStream writer;
      ASSERT_TRUE(writer.open("written.bin", File::FileWrite));
      position = 0;
      for (int step = 0; step < 1000; ++step)
      {
         SCOPED_TRACE(step);
         if (next(3) == 0)
         {
            // Yields 0 to size + 49. A seek past the end does not grow the file by itself, so the
            // model is left alone until a write follows.
            position = next(U32(model.size()) + 50); // also a little past the end
            ASSERT_TRUE(writer.setPosition(position));
            continue;
         }
         const U32 size = randomSize();
         // The start offset runs from 7 down to 1 with the step number, so overwriting a place in
         // a later step usually changes its bytes. The 7 extra characters keep the slice in range
         // at the largest offset.
         const std::string bytes = pattern(size + 7).substr(7 - step % 7, size);
         ASSERT_TRUE(writer.write(size, bytes.data()));
         // Growing with zeros models the gap a write past the end leaves. With 100 bytes present
         // and a write at 120, bytes 100 to 119 must read as zero.
         if (model.size() < position + size)
            model.resize(position + size, '\0');
         model.replace(position, size, bytes);
         position += size;
         ASSERT_EQ(writer.getPosition(), position);
         ASSERT_EQ(writer.getStreamSize(), model.size());
      }
   }
   const std::string written = readFile(userFolder() / "written.bin");
   EXPECT_EQ(written.size(), model.size());
   EXPECT_TRUE(written == model); // no dump of 50 KB on failure
}
