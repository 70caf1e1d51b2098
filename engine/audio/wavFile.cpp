/*
 * Finds PCM samples in a WAV file by walking its chunks, and builds such files from samples. read
 * checks the format chunk first, since the frame size it yields is needed to interpret the data
 * chunk, and leaves info pointing into the reader's buffer. convertToS16 and lengthMs work from
 * that result, so the buffer must outlive any conversion.
 */
#include "audio/wavFile.h"

#include <cstring>

#include "core/boundedReader.h"

namespace
{
bool readTag(BoundedReader& reader, char tag[5])
{
   // The fifth byte ends the string, so the four-byte tag can be compared with strcmp.
   tag[4] = 0;
   return reader.readBytes(4, tag);
}

/// The tag as printable text for a message.
const char* printable(char tag[5])
{
   // Overwrites the caller's tag in place, so it is used only once the tag needs no more
   // comparing.
   for (U32 i = 0; i < 4; i++)
      if (tag[i] < 0x20 || tag[i] > 0x7E)
         tag[i] = '?';
   return tag;
}

bool readFormat(BoundedReader& reader, U32 size, WavInfo& info)
{
   if (size < 16)
      return reader.fail("format chunk of %u bytes is shorter than 16", size);
   U16 format = 0, channels = 0, blockAlign = 0, bits = 0;
   U32 rate = 0, byteRate = 0;
   if (!reader.readU16(format) || !reader.readU16(channels) || !reader.readU32(rate) || !reader.readU32(byteRate) ||
       !reader.readU16(blockAlign) || !reader.readU16(bits))
      return false;
   if (format != 1)
      return reader.fail("sample format %u is not PCM", format);
   if (channels < 1 || channels > 2)
      return reader.fail("%u channels (1 or 2 are read)", channels);
   if (rate < wavFile::MinRate || rate > wavFile::MaxRate)
      return reader.fail("rate %u is outside %u to %u", rate, wavFile::MinRate, wavFile::MaxRate);
   if (bits != 8 && bits != 16)
      return reader.fail("%u bits a sample (8 or 16 are read)", bits);
   // For 2 channels of 16 bits the frame size must be 2 × 16 / 8 = 4 bytes.
   if (blockAlign != channels * bits / 8)
      return reader.fail("frame size %u does not match %u channels of %u bits", blockAlign, channels, bits);
   info.rate = rate;
   info.channels = channels;
   info.bitsPerSample = bits;
   // A format chunk may be longer than the 16 bytes read; the rest is passed over so the next
   // chunk starts in the right place.
   return reader.skip(size - 16);
}
} // namespace

namespace wavFile
{
bool read(BoundedReader& reader, WavInfo& info)
{
   info = WavInfo();
   char tag[5];
   U32 riffSize = 0;
   if (!readTag(reader, tag) || std::strcmp(tag, "RIFF") != 0)
      return reader.fail("no RIFF header");
   if (!reader.readU32(riffSize) || !readTag(reader, tag) || std::strcmp(tag, "WAVE") != 0)
      return reader.fail("not a WAVE file");
   bool haveFormat = false;
   while (reader.ok() && !reader.atEnd())
   {
      U32 size = 0;
      if (!readTag(reader, tag) || !reader.readU32(size))
         return false;
      // Checked before the chunk is skipped or taken, so the steps below can rely on its bytes
      // being there.
      if (size > reader.remaining())
         return reader.fail("chunk \"%s\" of %u bytes runs past the end (%zu bytes left)", printable(tag), size,
                            reader.remaining());
      if (std::strcmp(tag, "fmt ") == 0)
      {
         if (haveFormat)
            return reader.fail("a second format chunk");
         if (!readFormat(reader, size, info))
            return false;
         haveFormat = true;
      }
      else if (std::strcmp(tag, "data") == 0)
      {
         if (!haveFormat)
            return reader.fail("sample data before the format chunk");
         // Never zero: readFormat let through only 1 or 2 channels of 8 or 16 bits, so the
         // division below is sound.
         const U32 frameBytes = info.channels * info.bitsPerSample / 8;
         if (size % frameBytes != 0)
            return reader.fail("sample data of %u bytes is not whole frames", size);
         info.frameCount = size / frameBytes;
         info.data = reader.take(size);
         // The walk ends at the first data chunk; chunks after it are not looked at.
         return info.data != nullptr;
      }
      else if (!reader.skip(size))
         return false;
      // Chunks are padded to an even size; the pad byte of the last chunk may be missing.
      if ((size & 1) && !reader.atEnd() && !reader.skip(1))
         return false;
   }
   // Testing ok() first keeps the reason of an earlier fault from being replaced.
   return reader.ok() && reader.fail(haveFormat ? "no sample data" : "no format chunk");
}

void convertToS16(const WavInfo& info, S16* out)
{
   const U32 count = info.frameCount * info.channels;
   if (info.bitsPerSample == 8)
   {
      // Unsigned bytes centre on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
      for (U32 i = 0; i < count; i++)
         out[i] = S16((S32(info.data[i]) - 128) * 256);
      return;
   }
   // Joining the bytes by hand, low byte first, works at any alignment and on any host byte order.
   for (U32 i = 0; i < count; i++)
      out[i] = S16(U16(info.data[2 * i]) | U16(info.data[2 * i + 1]) << 8);
}

U32 lengthMs(const WavInfo& info)
{
   if (!info.rate)
      return 0;
   // The 64-bit product cannot overflow. At 48000, one frame gives 48999 / 48000 = 1 ms rather
   // than 0.
   return U32((U64(info.frameCount) * 1000 + info.rate - 1) / info.rate);
}

std::vector<U8> write(U32 rate, U16 channels, const S16* samples, U32 frames)
{
   const U32 dataBytes = frames * channels * 2;
   // The header is 12 bytes of RIFF and WAVE, 24 of format chunk and 8 of data chunk header.
   std::vector<U8> out(44 + size_t(dataBytes));
   size_t at = 0;
   auto put16 = [&](U32 v) {
      out[at++] = U8(v);
      out[at++] = U8(v >> 8);
   };
   auto put32 = [&](U32 v) {
      put16(v & 0xFFFF);
      put16(v >> 16);
   };
   auto putTag = [&](const char* tag) {
      for (U32 i = 0; i < 4; i++)
         out[at++] = U8(tag[i]);
   };
   putTag("RIFF");
   // Counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data header,
   // then the samples.
   put32(36 + dataBytes);
   putTag("WAVE");
   putTag("fmt ");
   put32(16);
   put16(1);
   put16(channels);
   put32(rate);
   put32(rate * channels * 2);
   put16(channels * 2u);
   put16(16);
   putTag("data");
   put32(dataBytes);
   for (U32 i = 0; i < frames * channels; i++)
      put16(U16(samples[i]));
   return out;
}
} // namespace wavFile
