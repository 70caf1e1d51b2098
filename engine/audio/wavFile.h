// WAV sound files: the sample data of the sound-event layer.
//
// Only uncompressed PCM is read: 1 or 2 channels of 8-bit (unsigned) or
// 16-bit (signed, little-endian) samples at 1000 to 192000 frames a second.
// The reader looks at the file in place and checks every chunk size against
// the bytes that remain; converting to 16-bit samples is a second step, so
// the caller decides where the samples live.
#pragma once

#include <vector>

#include "platform/types.h"

class BoundedReader;

struct WavInfo
{
   U32 rate = 0;
   U16 channels = 0;
   U16 bitsPerSample = 0;
   U32 frameCount = 0;
   /// The sample bytes inside the file's buffer.
   const U8* data = nullptr;
};

namespace wavFile
{
constexpr U32 MinRate = 1000;
constexpr U32 MaxRate = 192000;

/// Reads the header and finds the sample data; false (with the reader's
/// reason) for anything but the PCM forms above.
bool read(BoundedReader& reader, WavInfo& info);
/// Writes info.frameCount × info.channels 16-bit samples to out.
void convertToS16(const WavInfo& info, S16* out);
/// The length of the sound in milliseconds, rounded up.
U32 lengthMs(const WavInfo& info);
/// A 16-bit PCM file of the interleaved samples (frames × channels of them).
std::vector<U8> write(U32 rate, U16 channels, const S16* samples, U32 frames);
} // namespace wavFile
