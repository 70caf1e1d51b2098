// Fuzz target: a WAV file; what the reader accepts converts inside the file's
// bytes and gives a length that fits its frames.
#include <vector>

#include "audio/wavFile.h"
#include "core/boundedReader.h"
#include "fuzzTarget.h"
#include "support/audioTestSupport.h"

int fuzzOne(const U8* data, size_t size)
{
   BoundedReader reader(data, size);
   WavInfo info;
   if (!wavFile::read(reader, info))
      return 0;
   const size_t bytes = size_t(info.frameCount) * info.channels * info.bitsPerSample / 8;
   if (!info.data || info.data < data || info.data + bytes > data + size)
      fuzzFail("the sample data lies outside the file");
   std::vector<S16> samples(size_t(info.frameCount) * info.channels);
   wavFile::convertToS16(info, samples.data());
   if (U64(wavFile::lengthMs(info)) * info.rate < U64(info.frameCount) * 1000)
      fuzzFail("the length is shorter than the frames");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("tone.wav", testSupport::toneWav(440, 20));
   const S16 stereo[] = {1, -1, 1000, -1000, 32767, -32768};
   seeds.add("stereo.wav", wavFile::write(44100, 2, stereo, 3));
   std::vector<U8> eightBit = wavFile::write(8000, 1, stereo, 6);
   // The same header read as 8-bit samples: bits, frame size and byte rate changed.
   eightBit[34] = 8;
   eightBit[32] = 1;
   eightBit[28] = 0x40;
   eightBit[29] = 0x1F;
   seeds.add("eightbit.wav", eightBit);
}
