// CD audio on Linux: SDL's CD-ROM calls for the drive and the Linux CD-ROM
// volume controls on its descriptor, behind CDBackend so that tests can
// stand in for a drive.
#pragma once

#include "platform/platformRedBook.h"

class CDBackend
{
public:
   enum Status
   {
      StatusError,
      StatusTrayEmpty,
      StatusStopped,
      StatusPlaying,
      StatusPaused,
   };
   virtual ~CDBackend() = default;
   /// Starts the CD-ROM subsystem; false with getError telling why.
   virtual bool init() = 0;
   virtual const char* getError() = 0;
   virtual S32 driveCount() = 0;
   virtual const char* driveName(S32 index) = 0;
   /// None on failure (getError then tells why).
   virtual void* open(S32 index) = 0;
   virtual void close(void* handle) = 0;
   /// The drive's status, read fresh; the track count is valid after it.
   virtual Status status(void* handle) = 0;
   virtual S32 trackCount(void* handle) = 0;
   /// Plays exactly one whole track from its start.
   virtual bool playTrack(void* handle, S32 track) = 0;
   virtual bool stop(void* handle) = 0;
   /// The four channel volumes of the drive (0-255).
   virtual bool readVolume(void* handle, U8 channels[4]) = 0;
   virtual bool writeVolume(void* handle, const U8 channels[4]) = 0;
   /// The system's text for the last failed volume call.
   virtual const char* getSystemError() = 0;
};

/// The backend in use (SDL's unless a test installed another); never none.
CDBackend& getCDBackend();
void setCDBackend(CDBackend* backend);

class UnixRedBookDevice : public RedBookDevice
{
public:
   UnixRedBookDevice(S32 driveIndex, const char* name);
   ~UnixRedBookDevice() override;

   bool open() override;
   bool close() override;
   bool play(U32 track) override;
   bool stop() override;
   bool getTrackCount(U32* count) override;
   bool getVolume(F32* volume) override;
   bool setVolume(F32 volume) override;

   bool isPlaying() const { return mPlaying; }
   /// Reads the drive status; false (with the error set) on an error or an empty tray.
   bool updateStatus();

private:

   S32 mDriveIndex;
   void* mHandle = nullptr;
   U8 mOriginalVolume[4] = {};
   bool mVolumeInitialized = false;
   bool mPlaying = false;
};

/// The virtual time of the last playback poll (tests rewind it).
extern U32 gRedBookLastPollMs;
extern bool gRedBookPolled;
