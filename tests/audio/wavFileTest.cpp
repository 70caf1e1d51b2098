// WAV files: what the writer makes the reader gives back, 8-bit samples
// become 16-bit ones, and every header fault is refused with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/wavFile.h"
#include "core/boundedReader.h"

namespace
{
/// A hand-made file: the RIFF header, then the chunks as given.
struct WavBytes
{
   std::vector<U8> bytes;

   // Copies exactly four characters without a terminator, so t must hold at least four.
   WavBytes& tag(const char* t)
   {
      bytes.insert(bytes.end(), t, t + 4);
      return *this;
   }
   // Low byte first, as WAV files store numbers: 0x1234 becomes 34 12. Bits above the sixteenth
   // are dropped by the casts.
   WavBytes& u16(U32 v)
   {
      bytes.push_back(U8(v));
      bytes.push_back(U8(v >> 8));
      return *this;
   }
   // The low half goes first, so 8000, which is 0x1F40, becomes 40 1F 00 00.
   WavBytes& u32(U32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
   // Appends the bytes as they are, with no size and no padding, so a test can make a chunk
   // shorter than it claims.
   WavBytes& raw(std::vector<U8> more)
   {
      bytes.insert(bytes.end(), more.begin(), more.end());
      return *this;
   }
   // The RIFF size stays 0. Files built on this header are still expected to read, so these tests
   // rely on the reader accepting that value.
   WavBytes& header() { return tag("RIFF").u32(0).tag("WAVE"); }
   // A 16-byte format chunk. The frame size is passed in and not worked out from channels and
   // bits, so that a row can make them disagree; the byte rate follows from whatever frame size is
   // given.
   WavBytes& format(U32 pcm, U32 channels, U32 rate, U32 bits, U32 align)
   {
      return tag("fmt ").u32(16).u16(pcm).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
   }
   // The size written is the true one, and no pad byte is added, so an odd number of samples would
   // need its own raw byte before another chunk.
   WavBytes& data(std::vector<U8> samples) { return tag("data").u32(U32(samples.size())).raw(samples); }
};

// Copies the reason out because the reader ends with this call. The info still refers to the
// sample data in bytes, so the caller keeps that vector alive while it converts.
bool read(const std::vector<U8>& bytes, WavInfo& info, std::string& reason)
{
   BoundedReader reader(bytes);
   const bool ok = wavFile::read(reader, info);
   reason = reader.reason();
   return ok;
}
} // namespace

TEST(WavFile, WhatTheWriterMakesReadsBack)
{
   const std::vector<S16> samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
   // The last argument counts frames, not samples: 8 samples in 2 channels are 4 frames.
   const std::vector<U8> bytes = wavFile::write(22050, 2, samples.data(), 4);
   WavInfo info;
   std::string reason;
   ASSERT_TRUE(read(bytes, info, reason)) << reason;
   EXPECT_EQ(info.rate, 22050u);
   EXPECT_EQ(info.channels, 2u);
   EXPECT_EQ(info.bitsPerSample, 16u);
   EXPECT_EQ(info.frameCount, 4u);
   std::vector<S16> back(8);
   wavFile::convertToS16(info, back.data());
   EXPECT_EQ(back, samples);
   // 4 frames at 22050 a second last 0.18 ms, rounded up.
   EXPECT_EQ(wavFile::lengthMs(info), 1u);
}

TEST(WavFile, EightBitSamplesAreCentredAndScaled)
{
   WavBytes file;
   file.header().format(1, 1, 8000, 8, 1).data({0, 128, 255, 64});
   WavInfo info;
   std::string reason;
   ASSERT_TRUE(read(file.bytes, info, reason)) << reason;
   std::vector<S16> samples(4);
   wavFile::convertToS16(info, samples.data());
   // 8-bit samples are unsigned around 128, so each becomes (v - 128) * 256: 0 gives -32768, 255
   // gives 127 * 256 = 32512 and 64 gives -16384.
   EXPECT_EQ(samples, (std::vector<S16>{-32768, 0, 32512, -16384}));
   // 4 frames at 8000 a second last 0.5 ms, rounded up.
   EXPECT_EQ(wavFile::lengthMs(info), 1u);
}

TEST(WavFile, OtherChunksAreSkippedWithTheirPadByte)
{
   WavBytes file;
   // LIST declares 3 bytes but takes 4, since chunks start at even offsets. A reader that skipped
   // just 3 would look for the next tag at the zero byte and miss the format chunk. The data holds
   // 2000 bytes of 2-byte frames, so 1000 frames, one second at this rate.
   file.header().tag("LIST").u32(3).raw({'a', 'b', 'c', 0}).format(1, 1, 1000, 16, 2).data(std::vector<U8>(2000, 0));
   WavInfo info;
   std::string reason;
   ASSERT_TRUE(read(file.bytes, info, reason)) << reason;
   EXPECT_EQ(info.frameCount, 1000u);
   EXPECT_EQ(wavFile::lengthMs(info), 1000u);
}

TEST(WavFile, RefusesWhatItCannotPlay)
{
   const std::vector<U8> frame = {1, 2};
   // The format rows mostly have no data chunk, yet expect the format's own reason, so a bad
   // format has to be reported before the missing data. The 12-byte chunk stops after the byte
   // rate, 6 bytes at 4 a frame make one and a half frames, and the control character in the last
   // tag has to appear as a question mark in the message.
   const struct
   {
      WavBytes file;
      const char* reason;
   } cases[] = {
      {WavBytes().tag("RIFX").u32(0).tag("WAVE"), "no RIFF header"},
      {WavBytes().tag("RIFF").u32(0).tag("AVI "), "not a WAVE file"},
      {WavBytes().tag("RIF"), "no RIFF header"},
      {WavBytes().header(), "no format chunk"},
      {WavBytes().header().format(1, 1, 8000, 16, 2), "no sample data"},
      {WavBytes().header().data(frame), "sample data before the format chunk"},
      {WavBytes().header().format(3, 1, 8000, 32, 4), "sample format 3 is not PCM"},
      {WavBytes().header().format(1, 3, 8000, 16, 6), "3 channels"},
      {WavBytes().header().format(1, 0, 8000, 16, 0), "0 channels"},
      {WavBytes().header().format(1, 1, 500, 16, 2), "rate 500 is outside"},
      {WavBytes().header().format(1, 1, 200000, 16, 2), "rate 200000 is outside"},
      {WavBytes().header().format(1, 1, 8000, 24, 3), "24 bits a sample"},
      {WavBytes().header().format(1, 2, 8000, 16, 2), "frame size 2 does not match 2 channels of 16 bits"},
      {WavBytes().header().tag("fmt ").u32(12).u16(1).u16(1).u32(8000).u32(0), "format chunk of 12 bytes"},
      {WavBytes().header().format(1, 1, 8000, 16, 2).format(1, 1, 8000, 16, 2), "a second format chunk"},
      {WavBytes().header().format(1, 2, 8000, 16, 4).data({1, 2, 3, 4, 5, 6}), "not whole frames"},
      {WavBytes().header().format(1, 1, 8000, 16, 2).tag("data").u32(100).raw(frame), "runs past the end"},
      {WavBytes().header().tag("\x01xyz").u32(100), "chunk \"?xyz\" of 100 bytes runs past the end"},
   };
   for (const auto& c : cases)
   {
      WavInfo info;
      std::string reason;
      EXPECT_FALSE(read(c.file.bytes, info, reason)) << c.reason;
      // The table holds a fragment of the reason, so the wording around it may change without
      // breaking the test.
      EXPECT_NE(reason.find(c.reason), std::string::npos) << "wanted: " << c.reason << "\ngot: " << reason;
   }
}
