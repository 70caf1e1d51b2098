// CD audio devices on SDL's CD-ROM support.
#include "platformX86UNIX/x86UNIXRedBook.h"

#include <SDL/SDL.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "platform/platform.h"

namespace
{
// Turns SDL's results into the backend's terms: a return of 0 becomes true, and the untyped handle
// is the SDL_CD pointer that open returned, cast back in each call.
class SDLCDBackend : public CDBackend
{
public:
   bool init() override { return SDL_InitSubSystem(SDL_INIT_CDROM) == 0; }
   const char* getError() override { return SDL_GetError(); }
   S32 driveCount() override { return SDL_CDNumDrives(); }
   const char* driveName(S32 index) override { return SDL_CDName(index); }
   void* open(S32 index) override { return SDL_CDOpen(index); }
   void close(void* h) override { SDL_CDClose(cd(h)); }
   Status status(void* h) override
   {
      switch (SDL_CDStatus(cd(h)))
      {
      case CD_TRAYEMPTY: return StatusTrayEmpty;
      case CD_STOPPED: return StatusStopped;
      case CD_PLAYING: return StatusPlaying;
      case CD_PAUSED: return StatusPaused;
      default: return StatusError;
      }
   }
   S32 trackCount(void* h) override { return cd(h)->numtracks; }
   // The last two numbers are a track count and extra frames. With both at 0 SDL would play on to
   // the end of the disc, so the count must stay 1.
   bool playTrack(void* h, S32 track) override { return SDL_CDPlayTracks(cd(h), track, 0, 1, 0) == 0; }
   bool stop(void* h) override { return SDL_CDStop(cd(h)) == 0; }
   // SDL's drive id on Linux is the drive's open descriptor.
   bool readVolume(void* h, U8 channels[4]) override
   {
      struct cdrom_volctrl v = {};
      if (ioctl(cd(h)->id, CDROMVOLREAD, &v) < 0)
         return false;
      channels[0] = v.channel0;
      channels[1] = v.channel1;
      channels[2] = v.channel2;
      channels[3] = v.channel3;
      return true;
   }
   bool writeVolume(void* h, const U8 channels[4]) override
   {
      struct cdrom_volctrl v = {channels[0], channels[1], channels[2], channels[3]};
      return ioctl(cd(h)->id, CDROMVOLCTRL, &v) >= 0;
   }
   // The text comes from errno, so ask for it right after the failed volume call, before another
   // system call can overwrite it.
   const char* getSystemError() override { return strerror(errno); }

private:
   static SDL_CD* cd(void* h) { return static_cast<SDL_CD*>(h); }
};

SDLCDBackend gSDLCD;
// Kept from being null by setCDBackend, which puts SDL's backend in place of a null argument, so
// getCDBackend can dereference it unchecked.
CDBackend* gCD = &gSDLCD;
} // namespace

U32 gRedBookLastPollMs = 0;
bool gRedBookPolled = false;

CDBackend& getCDBackend() { return *gCD; }
void setCDBackend(CDBackend* backend) { gCD = backend ? backend : &gSDLCD; }

UnixRedBookDevice::UnixRedBookDevice(S32 driveIndex, const char* name) : mDriveIndex(driveIndex)
{
   // A null name is stored as an empty string; the extra byte carries the terminating zero.
   const U32 len = U32(dStrlen(name ? name : ""));
   mDeviceName = static_cast<char*>(dMalloc(len + 1));
   dMemcpy(mDeviceName, name ? name : "", len + 1);
}

UnixRedBookDevice::~UnixRedBookDevice()
{
   if (mAcquired)
      close();
}

// Only a failed drive open makes this fail. When the volume cannot be read the device still opens
// and plays, but getVolume and setVolume refuse to work because mVolumeInitialized is false.
bool UnixRedBookDevice::open()
{
   if (mAcquired)
   {
      RedBook::setLastError("Device is already open.");
      return false;
   }
   CDBackend& cd = getCDBackend();
   mHandle = cd.open(mDriveIndex);
   if (!mHandle)
   {
      RedBook::setLastError(cd.getError());
      return false;
   }
   mAcquired = true;
   // These levels are put back by close, so the drive's volume outlives the program's changes.
   mVolumeInitialized = cd.readVolume(mHandle, mOriginalVolume);
   RedBook::setLastError("");
   return true;
}

// Stopping and restoring the volume both need the handle, so they come before it is closed. An
// error from stop is cleared on the way; a failed volume restore leaves its text as the last
// error, yet the drive is still closed and the result is true.
bool UnixRedBookDevice::close()
{
   if (!mAcquired)
      return notAcquired();
   stop();
   CDBackend& cd = getCDBackend();
   RedBook::setLastError("");
   if (mVolumeInitialized)
   {
      if (cd.writeVolume(mHandle, mOriginalVolume))
         mVolumeInitialized = false;
      else
         RedBook::setLastError(cd.getSystemError());
   }
   cd.close(mHandle);
   mHandle = nullptr;
   mAcquired = false;
   return true;
}

// Stopped and paused both count as not playing. On an error or an empty tray mPlaying keeps its
// old value, so only a successful read changes it.
bool UnixRedBookDevice::updateStatus()
{
   switch (getCDBackend().status(mHandle))
   {
   case CDBackend::StatusError: RedBook::setLastError("Error accessing device"); return false;
   case CDBackend::StatusTrayEmpty: RedBook::setLastError("CD tray empty"); return false;
   case CDBackend::StatusPlaying: mPlaying = true; return true;
   default: mPlaying = false; return true;
   }
}

bool UnixRedBookDevice::getTrackCount(U32* count)
{
   if (!mAcquired)
      return notAcquired();
   if (!updateStatus())
      return false;
   *count = U32(getCDBackend().trackCount(mHandle));
   RedBook::setLastError("");
   return true;
}

bool UnixRedBookDevice::play(U32 track)
{
   if (!isPlayableTrack(track))
      return false;
   // SDL needs a fresh status read before it can play tracks, as that read fills in the disc's
   // track table.
   if (!updateStatus())
      return false;
   CDBackend& cd = getCDBackend();
   if (!cd.playTrack(mHandle, S32(track)))
   {
      RedBook::setLastError(cd.getError());
      return false;
   }
   // Set at once, so that checkPlayback starts watching the drive without waiting for a status
   // read.
   mPlaying = true;
   RedBook::setLastError("");
   return true;
}

bool UnixRedBookDevice::stop()
{
   if (!mAcquired)
      return notAcquired();
   CDBackend& cd = getCDBackend();
   if (!cd.stop(mHandle))
   {
      RedBook::setLastError(cd.getError());
      return false;
   }
   // Clearing the flag here keeps checkPlayback from reporting a deliberate stop as a track that
   // ran out.
   mPlaying = false;
   RedBook::setLastError("");
   return true;
}

bool UnixRedBookDevice::getVolume(F32* volume)
{
   if (!mAcquired)
      return notAcquired();
   if (!mVolumeInitialized)
   {
      RedBook::setLastError("Volume failed to initialize");
      return false;
   }
   CDBackend& cd = getCDBackend();
   U8 channels[4];
   if (!cd.readVolume(mHandle, channels))
   {
      RedBook::setLastError(cd.getSystemError());
      return false;
   }
   *volume = F32(channels[0] > channels[1] ? channels[0] : channels[1]) / 255.0f;
   RedBook::setLastError("");
   return true;
}

bool UnixRedBookDevice::setVolume(F32 volume)
{
   if (!mAcquired)
      return notAcquired();
   if (!mVolumeInitialized)
   {
      RedBook::setLastError("Volume failed to initialize");
      return false;
   }
   F32 level = volume * 255.0f;
   // "nan" from a script counts as silence: a NaN level cannot be converted to a byte.
   level = !(level > 0.0f) ? 0.0f : (level > 255.0f ? 255.0f : level);
   // The fraction is cut off: a volume of 0.5 gives 127.5, is written as 127, and reads back as
   // about 0.498. The last two channels are set to silence.
   const U8 channels[4] = {U8(level), U8(level), 0, 0};
   CDBackend& cd = getCDBackend();
   if (!cd.writeVolume(mHandle, channels))
   {
      RedBook::setLastError(cd.getSystemError());
      return false;
   }
   RedBook::setLastError("");
   return true;
}

void RedBook::init()
{
   Con::printf("CD Audio Init:");
   CDBackend& cd = getCDBackend();
   if (!cd.init())
   {
      Con::printf("   Unable to initialize CD Audio: %s", cd.getError());
      return;
   }
   const S32 drives = cd.driveCount();
   for (S32 i = 0; i < drives; ++i)
   {
      const char* name = cd.driveName(i);
      Con::printf("   Installing CD Audio device: %s", name ? name : "");
      installDevice(new UnixRedBookDevice(i, name));
   }
   Con::printf(drives > 0 ? " " : "   No drives found.");
}

// Notices the end of a track by polling. The device was playing by its flag on entry, so a
// successful status read that clears the flag means playback has ended. A failed read sends no
// notice.
void RedBook::checkPlayback()
{
   UnixRedBookDevice* device = dynamic_cast<UnixRedBookDevice*>(getCurrentDevice());
   if (!device || !device->isPlaying())
      return;
   const U32 now = Platform::getVirtualMilliseconds();
   // The first poll runs at once because gRedBookPolled is still false; later ones are at least
   // 1000 ms of virtual time apart, which spares the drive a query on each pass.
   if (gRedBookPolled && now - gRedBookLastPollMs < 1000)
      return;
   gRedBookPolled = true;
   gRedBookLastPollMs = now;
   if (device->updateStatus() && !device->isPlaying())
      notifyPlayFinished();
}
