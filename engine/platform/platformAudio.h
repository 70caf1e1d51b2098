// The sound output device: one stream of interleaved signed 16-bit samples
// that the platform pulls from a fill callback on its own audio thread.
//
// Rules:
// - At most one output is open at a time. The fill callback runs on the
//   platform's audio thread; whatever it reads that the main thread changes
//   is changed only between lock() and unlock().
// - open() fails (and nothing stays open) when the machine has no usable
//   device; callers then carry on silently.
#pragma once

#include "platform/types.h"

namespace PlatformAudio
{
/// Fills frameCount frames of channels interleaved samples.
typedef void (*FillCallback)(void* user, S16* samples, U32 frameCount, U32 channels);

struct Format
{
   U32 rate = 48000;
   /// 1 or 2.
   U32 channels = 2;
   /// Frames per device buffer (a power of two).
   U32 bufferFrames = 1024;
};

/// Opens the output through the named platform driver (none: the platform's
/// choice). format holds the wish on entry and what the device took on
/// success. error (when given) receives the reason of a failure.
bool open(const char* driver, Format& format, FillCallback fill, void* user, char* error = nullptr,
          U32 errorSize = 0);
/// Stops the audio thread and closes the output; nothing when none is open.
void close();
bool isOpen();
/// Keeps the fill callback from running until unlock (nothing when closed).
void lock();
void unlock();
} // namespace PlatformAudio
