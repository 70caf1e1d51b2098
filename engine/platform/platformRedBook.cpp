// The CD audio device registry, its last error and its console functions.
#include "platform/platformRedBook.h"

#include "console/console.h"
#include "platform/platform.h"

namespace
{
// Owns the installed devices, which destroy deletes; gCurrent only points at the open one.
std::vector<RedBookDevice*> gDevices;
RedBookDevice* gCurrent = nullptr;
char gLastError[RedBook::LastErrorSize] = "";

// Returns false so that the forwarding functions below can use it directly as their result.
bool noDevice()
{
   RedBook::setLastError("No device is currently open");
   return false;
}
} // namespace

RedBookDevice::~RedBookDevice() { dFree(mDeviceName); }

bool RedBookDevice::notAcquired()
{
   RedBook::setLastError("Device has not been acquired");
   return false;
}

// Tracks count from 0: with 12 tracks, 0 to 11 pass and 12 is refused. When the track count cannot
// be read, no error text is set here.
bool RedBookDevice::isPlayableTrack(U32 track)
{
   if (!mAcquired)
      return notAcquired();
   U32 count = 0;
   if (!getTrackCount(&count))
      return false;
   if (track >= count)
   {
      RedBook::setLastError("Track index is out of range");
      return false;
   }
   return true;
}

void RedBook::installDevice(RedBookDevice* device)
{
   if (device)
      gDevices.push_back(device);
}

RedBookDevice* RedBook::getCurrentDevice() { return gCurrent; }
U32 RedBook::getDeviceCount() { return U32(gDevices.size()); }

const char* RedBook::getDeviceName(U32 index)
{
   if (index >= gDevices.size())
   {
      setLastError("Invalid device index");
      return "";
   }
   // Success clears the last error, so an empty name from a nameless device can be told from a bad
   // index.
   setLastError("");
   return gDevices[index]->mDeviceName ? gDevices[index]->mDeviceName : "";
}

const char* RedBook::getLastError() { return gLastError; }

void RedBook::setLastError(const char* text)
{
   // Text that would not fit with its terminator is replaced as a whole, not cut.
   if (!text || dStrlen(text) >= LastErrorSize)
      text = "Invalid error string passed";
   dStrcpyBounded(gLastError, sizeof(gLastError), text);
}

bool RedBook::open(RedBookDevice* device)
{
   if (!device)
   {
      setLastError("Invalid device passed");
      return false;
   }
   // Closes whatever was open, even the same device. The new device then becomes current whether
   // or not its own open succeeds, so a later close still reaches it.
   close();
   gCurrent = device;
   return device->open();
}

bool RedBook::open(const char* name)
{
   if (!name)
   {
      setLastError("Invalid device name");
      return false;
   }
   // The first match in installation order wins, ignoring case; devices without a name cannot be
   // opened this way.
   for (RedBookDevice* device : gDevices)
      if (device->mDeviceName && dStrcasecmp(device->mDeviceName, name) == 0)
         return open(device);
   setLastError("Failed to find device");
   return false;
}

bool RedBook::close()
{
   if (!gCurrent)
      return noDevice();
   const bool result = gCurrent->close();
   // Cleared even when the device reports a failed close.
   gCurrent = nullptr;
   return result;
}

bool RedBook::play(U32 track) { return gCurrent ? gCurrent->play(track) : noDevice(); }
bool RedBook::stop() { return gCurrent ? gCurrent->stop() : noDevice(); }
bool RedBook::getTrackCount(U32* count) { return gCurrent ? gCurrent->getTrackCount(count) : noDevice(); }
bool RedBook::getVolume(F32* volume) { return gCurrent ? gCurrent->getVolume(volume) : noDevice(); }
bool RedBook::setVolume(F32 volume) { return gCurrent ? gCurrent->setVolume(volume) : noDevice(); }

void RedBook::notifyPlayFinished() { Con::executef(2, "RedBookCallback", "PlayFinished"); }

void RedBook::destroy()
{
   // Must come before the deletions, since it calls into the current device and resets gCurrent.
   close();
   for (RedBookDevice* device : gDevices)
      delete device;
   gDevices.clear();
}

// ---- console functions -------------------------------------------------------------------

ConsoleFunction(redbookOpen, bool, 1, 2, "")
{
   // The count includes the function's own name, so 1 means no argument and opens the first device
   // by name. With none installed, the search fails and its error replaces the one for the index.
   if (argc == 1)
      return RedBook::open(RedBook::getDeviceName(0));
   return RedBook::open(argv[1]);
}

ConsoleFunction(redbookClose, bool, 1, 1, "") { return RedBook::close(); }
ConsoleFunction(redbookPlay, bool, 2, 2, "") { return RedBook::play(U32(dAtoi(argv[1]))); }
ConsoleFunction(redbookStop, bool, 1, 1, "") { return RedBook::stop(); }

ConsoleFunction(redbookGetTrackCount, S32, 1, 1, "")
{
   U32 count = 0;
   // Failure also yields 0; redbookGetLastError gives the reason.
   return RedBook::getTrackCount(&count) ? S32(count) : 0;
}

ConsoleFunction(redbookGetVolume, F32, 1, 1, "")
{
   F32 volume = 0.0f;
   return RedBook::getVolume(&volume) ? volume : 0.0f;
}

ConsoleFunction(redbookSetVolume, bool, 2, 2, "") { return RedBook::setVolume(dAtof(argv[1])); }
ConsoleFunction(redbookGetDeviceCount, S32, 1, 1, "") { return S32(RedBook::getDeviceCount()); }
// A negative argument turns into a huge unsigned index (-1 becomes 4294967295) and fails the range
// check.
ConsoleFunction(redbookGetDeviceName, const char*, 2, 2, "") { return RedBook::getDeviceName(U32(dAtoi(argv[1]))); }
ConsoleFunction(redbookGetLastError, const char*, 1, 1, "") { return RedBook::getLastError(); }
