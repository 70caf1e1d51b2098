// CD audio: audio-CD tracks played through a small device layer.
//
// Concepts:
// - RedBook holds the installed devices (one per CD drive), the one current
//   (opened) device and a last-error text. Every operation answers false (or
//   0, or the empty text) on failure and leaves its reason in the last error;
//   success clears it. Nothing is printed.
// - The Linux devices (UnixRedBookDevice) reach the drive through CDBackend,
//   a thin interface over SDL's CD-ROM calls and the Linux volume controls;
//   the Windows ones (Win32RedBookDevice) through the multimedia command
//   interface (platformWindows/winRedBook.h).
#pragma once

#include <vector>

#include "platform/types.h"

class RedBookDevice
{
public:
   RedBookDevice() = default;
   virtual ~RedBookDevice();
   RedBookDevice(const RedBookDevice&) = delete;
   RedBookDevice& operator=(const RedBookDevice&) = delete;

   virtual bool open() = 0;
   virtual bool close() = 0;
   virtual bool play(U32 track) = 0;
   virtual bool stop() = 0;
   virtual bool getTrackCount(U32* count) = 0;
   virtual bool getVolume(F32* volume) = 0;
   virtual bool setVolume(F32 volume) = 0;

   bool mAcquired = false;
   char* mDeviceName = nullptr; ///< owned

protected:
   /// Sets the last error "Device has not been acquired"; false.
   static bool notAcquired();
   /// The device is open and track (0-based) is on its disc; otherwise false
   /// with the reason in the last error ("Track index is out of range").
   bool isPlayableTrack(U32 track);
};

namespace RedBook
{
/// Size of the last-error text, terminator included.
constexpr U32 LastErrorSize = 1024;

void installDevice(RedBookDevice* device);
RedBookDevice* getCurrentDevice();
U32 getDeviceCount();
/// The empty text (and the error "Invalid device index") for a bad index.
const char* getDeviceName(U32 index);
const char* getLastError();
/// A missing text or one of LastErrorSize characters or more becomes "Invalid error string passed".
void setLastError(const char* text);
bool open(RedBookDevice* device);
/// By name, without regard to case.
bool open(const char* name);
bool close();
bool play(U32 track);
bool stop();
bool getTrackCount(U32* count);
bool getVolume(F32* volume);
bool setVolume(F32 volume);
/// Closes the current device and deletes every device.
void destroy();
/// Installs a device per drive (Linux).
void init();
/// Once per platform pass: notices a track that ended (Linux).
void checkPlayback();
/// A played track ended: the script callback "RedBookCallback" with "PlayFinished".
void notifyPlayFinished();
} // namespace RedBook
