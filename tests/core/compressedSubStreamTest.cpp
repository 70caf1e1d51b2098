// Deflate and LZMA sub-streams decoding entries from a memory stream.
#include "archiveTestSupport.h"

#include "core/compressedSubStream.h"
#include "core/memStream.h"

using namespace archiveTest;

namespace
{
// Produces the packed bytes the decoders are fed. The check is EXPECT rather than ASSERT because a
// fatal GoogleTest assertion can only be used in a function returning void.
std::vector<U8> compressed(U32 compression, const std::vector<U8>& contents)
{
   std::vector<U8> out;
   std::string error;
   EXPECT_TRUE(VraWriter::compress(compression, contents.data(), contents.size(), out, error)) << error;
   return out;
}

/// Decodes bytes (standing at offset 3 of a larger stream, as in an archive)
/// with a compressed size and an uncompressed size.
template <typename Decoder> struct Decoded
{
   // Declaration order matters: members are initialized in this order, and inner takes its size
   // and data pointer from source. Destruction runs in reverse, so the decoder goes first, while
   // the stream it is attached to and the bytes below that still exist.
   std::vector<U8> source;
   MemStream inner;
   Decoder stream;

   Decoded(const std::vector<U8>& bytes, U32 compressedSize, U32 uncompressedSize)
      : source(makeSource(bytes)), inner(U32(source.size()), source.data(), true, false)
   {
      // The inner stream is placed on the entry's first byte before attaching, and the compressed
      // size is set before decoding, since a size of 0 leaves the stream closed. Failures are not
      // asserted here; tests read the outcome from the stream's status.
      inner.setPosition(3);
      stream.attachStream(&inner);
      stream.SetCompressedSize(compressedSize);
      stream.DecodeEntry(uncompressedSize);
   }

   // Surrounds the entry with 0xEE filler, 3 bytes before and 64 after. A 100-byte entry gives 167
   // bytes, so a decoder that ignores its compressed size finds bytes to read and its overrun
   // shows in the inner position.
   static std::vector<U8> makeSource(const std::vector<U8>& bytes)
   {
      std::vector<U8> source(3, 0xEE);
      source.insert(source.end(), bytes.begin(), bytes.end());
      source.insert(source.end(), 64, 0xEE); // the next entry's bytes
      return source;
   }
};

template <typename Decoder> class SubStreamTest : public ArchiveFixture
{
protected:
   // Pairs the decoder under test with the writer's matching method; a type other than
   // ZipSubRStream is taken as LZMA.
   static U32 compression() { return std::is_same_v<Decoder, ZipSubRStream> ? ArchiveFormat::Deflate : ArchiveFormat::LZMA; }
};

using Decoders = ::testing::Types<ZipSubRStream, LZMASubRStream>;
// Each typed test below runs once per decoder, so both must keep the same contract for status,
// position and end of stream. Inherited fixture members need this-> there because the base class
// depends on the type parameter.
TYPED_TEST_SUITE(SubStreamTest, Decoders);
} // namespace

TYPED_TEST(SubStreamTest, DecodesWholeEntriesOfSeveralSizes)
{
   // 600 KB of noise is more than one 256 KiB deflate input chunk.
   const std::vector<std::vector<U8>> contents = {makeContents(1, true), makeContents(5000, true),
                                                   makeContents(600000, false, 7)};
   for (const std::vector<U8>& original : contents)
   {
      SCOPED_TRACE(original.size());
      const std::vector<U8> bytes = compressed(this->compression(), original);
      Decoded<TypeParam> d(bytes, U32(bytes.size()), U32(original.size()));
      ASSERT_EQ(d.stream.getStatus(), Stream::StreamOk);
      EXPECT_EQ(d.stream.getStreamSize(), original.size());
      EXPECT_EQ(readAll(&d.stream), original);
   }
   EXPECT_TRUE(this->consoleErrors().empty());
}

// The packed bytes are valid and 100 bytes are asked for, so the zero compressed size alone keeps
// the stream closed.
TYPED_TEST(SubStreamTest, CompressedSizeZeroIsNotDecoded)
{
   const std::vector<U8> bytes = compressed(this->compression(), makeContents(100, true));
   Decoded<TypeParam> d(bytes, 0, 100);
   EXPECT_EQ(d.stream.getStatus(), Stream::StreamClosed);
   U8 byte;
   EXPECT_FALSE(d.stream.read(1, &byte));
}

TYPED_TEST(SubStreamTest, TruncatedOrShortDataFailsWithoutLoopingOrReadingOn)
{
   const std::vector<U8> original = makeContents(20000, false, 3);
   const std::vector<U8> bytes = compressed(this->compression(), original);
   struct Case
   {
      const char* what;
      U32 compressedSize;
      U32 uncompressedSize;
   };
   // Noise hardly compresses, so half of the packed bytes cannot yield all 20000. Six bytes leave
   // LZMA just one byte after its property byte and 4-byte dictionary size. In the last case the
   // data is whole but ends at 20000 while 21000 are wanted, so ending early must count as failure
   // too.
   const Case cases[] = {
      {"compressed size cut in half", U32(bytes.size() / 2), U32(original.size())},
      {"only a few bytes", 6, U32(original.size())},
      {"declared size past the data", U32(bytes.size()), U32(original.size() + 1000)},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      this->clearConsole();
      // Taken before the decoder exists and compared while it is still alive, so a failed decode
      // must release its scratch itself rather than leave that to the destructor.
      const U32 mark = FrameAllocator::getWaterMark();
      Decoded<TypeParam> d(bytes, c.compressedSize, c.uncompressedSize);
      EXPECT_EQ(d.stream.getStatus(), Stream::StreamClosed);
      EXPECT_FALSE(this->consoleErrors().empty());
      EXPECT_EQ(FrameAllocator::getWaterMark(), mark);
      // Never more than the entry's own bytes were taken from the inner stream.
      EXPECT_LE(d.inner.getPosition(), 3 + c.compressedSize);
   }
}

TYPED_TEST(SubStreamTest, ReadsPastTheEndCopyWhatIsLeftAndSetEOS)
{
   const std::vector<U8> original = bytesOf("0123456789");
   const std::vector<U8> bytes = compressed(this->compression(), original);
   Decoded<TypeParam> d(bytes, U32(bytes.size()), 10);
   // From position 6 only 4 of the 10 requested bytes remain. They are delivered, but the read
   // returns false, so callers must not take false to mean that nothing was copied.
   ASSERT_TRUE(d.stream.setPosition(6));
   U8 out[10] = {};
   EXPECT_FALSE(d.stream.read(10, out));
   EXPECT_EQ(std::string(out, out + 4), "6789");
   EXPECT_EQ(d.stream.getStatus(), Stream::StreamEOS);
   EXPECT_TRUE(d.stream.setPosition(0));
   EXPECT_EQ(d.stream.getStatus(), Stream::StreamOk);
   // Position 10, just behind the last byte, is legal and reports end of stream at once. Position
   // 11 is refused and leaves the position at 10.
   EXPECT_TRUE(d.stream.setPosition(10));
   EXPECT_EQ(d.stream.getStatus(), Stream::StreamEOS);
   EXPECT_FALSE(d.stream.setPosition(11));
   EXPECT_EQ(d.stream.getPosition(), 10u);
   EXPECT_TRUE(d.stream.hasCapability(Stream::StreamCanRead));
   EXPECT_TRUE(d.stream.hasCapability(Stream::StreamCanPosition));
   EXPECT_FALSE(d.stream.hasCapability(Stream::StreamCanWrite));
   EXPECT_FALSE(d.stream.write(1, out));
   d.stream.detachStream();
   EXPECT_EQ(d.stream.getStatus(), Stream::StreamClosed);
   EXPECT_EQ(d.stream.getStreamSize(), 0u);
}

TYPED_TEST(SubStreamTest, FrameAllocatorMarkIsRestoredAfterADecode)
{
   const std::vector<U8> bytes = compressed(this->compression(), makeContents(50000, true));
   FrameAllocator::alloc(24); // a caller's own scratch below ours
   const U32 mark = FrameAllocator::getWaterMark();
   Decoded<TypeParam> d(bytes, U32(bytes.size()), 50000);
   EXPECT_EQ(d.stream.getStatus(), Stream::StreamOk);
   EXPECT_EQ(FrameAllocator::getWaterMark(), mark);
   // Gives back the 24 bytes taken above, because the frame allocator is shared and its mark would
   // otherwise stay raised after this test.
   FrameAllocator::setWaterMark(mark - 24);
}

TEST_F(ArchiveFixture, DeflateEntryOfSizeZeroOpensEmptyWithoutInflating)
{
   const std::vector<U8> garbage = {1, 2, 3}; // never looked at
   Decoded<ZipSubRStream> d(garbage, 3, 0);
   EXPECT_EQ(d.stream.getStatus(), Stream::StreamOk);
   EXPECT_EQ(d.stream.getStreamSize(), 0u);
   U8 byte;
   // Reading nothing from an empty entry succeeds; asking for a single byte fails.
   EXPECT_TRUE(d.stream.read(0, &byte));
   EXPECT_FALSE(d.stream.read(1, &byte));
}

// The dictionary is heap memory; only the 4 KiB input chunk is frame memory.
TEST_F(ArchiveFixture, LzmaDictionaryDoesNotComeFromTheFrameAllocator)
{
   const std::vector<U8> original = makeContents(2u << 20, false, 11);
   const std::vector<U8> bytes = compressed(ArchiveFormat::LZMA, original);
   ASSERT_GE(readU32(bytes, 1), 2u << 20); // the header asks for a 2 MiB dictionary
   // The high-water mark may already hold a peak from earlier work, so the bound is the larger of
   // that and the current mark plus one input chunk. The extra 64 bytes leave a little slack, tiny
   // beside the 2 MiB dictionary.
   const U32 before = FrameAllocator::getHighWaterMark();
   const U32 mark = FrameAllocator::getWaterMark();
   Decoded<LZMASubRStream> d(bytes, U32(bytes.size()), U32(original.size()));
   ASSERT_EQ(d.stream.getStatus(), Stream::StreamOk);
   EXPECT_EQ(readAll(&d.stream), original);
   EXPECT_LE(FrameAllocator::getHighWaterMark(), std::max(before, mark + LZMASubRStream::InputBufferSize + 64));
}

TEST_F(ArchiveFixture, LzmaHeadersAskingTooMuchOrInvalidAreRefused)
{
   const std::vector<U8> original = makeContents(1000, true);
   struct Case
   {
      const char* what;
      U8 propertyByte;
      U32 dictionary;
      const char* error;
   };
   // LZMA packs its three parameters as (pb * 5 + lp) * 9 + lc. The maxima 4, 4 and 8 give 224, so
   // 225 is the first invalid byte, while 0x5D is 93, meaning pb 2, lp 0, lc 3. The 225 case uses
   // a small dictionary so that only the property byte can be at fault.
   const Case cases[] = {
      {"4 GiB dictionary", 0x5D, 0xFFFFFFFFu, "exceeds"},
      {"just over the limit", 0x5D, LZMASubRStream::LzmaDictionaryLimit + 1, "exceeds"},
      {"lc/lp/pb out of range", 225, 1u << 16, "invalid LZMA properties"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      std::vector<U8> bytes = compressed(ArchiveFormat::LZMA, original);
      // Only the header is altered: byte 0 holds the properties and bytes 1 to 4 the dictionary
      // size. The packed data behind it stays valid, so the refusal must come from the header.
      bytes[0] = c.propertyByte;
      writeU32(bytes, 1, c.dictionary);
      this->clearConsole();
      Decoded<LZMASubRStream> d(bytes, U32(bytes.size()), U32(original.size()));
      EXPECT_EQ(d.stream.getStatus(), Stream::StreamClosed);
      EXPECT_TRUE(this->errorMentions(c.error));
   }
}

TEST_F(ArchiveFixture, LzmaDictionaryAtTheLimitIsAccepted)
{
   const std::vector<U8> original = makeContents(1000, true);
   std::vector<U8> bytes = compressed(ArchiveFormat::LZMA, original);
   // The limit is inclusive. Declaring a larger dictionary than the 1000 bytes need does not
   // change the decoded output.
   writeU32(bytes, 1, LZMASubRStream::LzmaDictionaryLimit);
   Decoded<LZMASubRStream> d(bytes, U32(bytes.size()), U32(original.size()));
   EXPECT_EQ(d.stream.getStatus(), Stream::StreamOk);
   EXPECT_EQ(readAll(&d.stream), original);
}

TEST_F(ArchiveFixture, CorruptDeflateDataFails)
{
   std::vector<U8> bytes(200, 0xFF); // block type 3 does not exist
   Decoded<ZipSubRStream> d(bytes, 200, 1000);
   EXPECT_EQ(d.stream.getStatus(), Stream::StreamClosed);
   EXPECT_TRUE(this->errorMentions("corrupt deflate"));
}

TEST_F(ArchiveFixture, AttachingNoneFailsAndReattachingADecodedStreamStartsOver)
{
   ZipSubRStream stream;
   // A null inner stream is reported by the return value, and the following calls must leave the
   // stream closed rather than use the missing stream.
   EXPECT_FALSE(stream.attachStream(nullptr));
   stream.SetCompressedSize(10); // ignored without an inner stream
   stream.DecodeEntry(10);
   EXPECT_EQ(stream.getStatus(), Stream::StreamClosed);

   const std::vector<U8> bytes = compressed(ArchiveFormat::Deflate, bytesOf("abc"));
   std::vector<U8> source = bytes;
   MemStream inner(U32(source.size()), source.data(), true, false);
   ASSERT_TRUE(stream.attachStream(&inner));
   stream.SetCompressedSize(U32(bytes.size()));
   stream.DecodeEntry(3);
   ASSERT_EQ(stream.getStatus(), Stream::StreamOk);
   stream.DecodeEntry(3); // decoded already: nothing happens
   EXPECT_EQ(readAll(&stream), bytesOf("abc"));
   // Attaching again, even to the same inner stream, drops the decoded contents: the status
   // returns to closed and the size to 0 until another decode.
   EXPECT_TRUE(stream.attachStream(&inner));
   EXPECT_EQ(stream.getStatus(), Stream::StreamClosed);
   EXPECT_EQ(stream.getStreamSize(), 0u);
}
