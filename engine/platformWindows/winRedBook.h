// CD audio on Windows: one Win32RedBookDevice per CD-ROM drive, playing
// audio tracks through the multimedia command interface (MCI) and setting
// the CD volume through a mixer's compact-disc line or, failing that, an
// auxiliary CD audio device.
//
// Concepts:
// - MciLayer is the thin interface over the system calls the devices make
//   (MCI commands, mixers, auxiliary devices); tests install one of their
//   own (setMciLayer).
// - Opening asks for a CD audio device on the object's own drive (its root
//   as the element), shareable when the first request fails, in millisecond
//   time format, and finds the volume control, whose value is restored at
//   close.
// - A played track's end comes back as MM_MCINOTIFY to the game window
//   (Win32RedBook::onMciNotify): "RedBookCallback" with "PlayFinished".
// - Volume: 0..1 onto 0..65535 (values outside 0..1 are taken as the nearer
//   end); an auxiliary device gets it on both channels.
// Every operation leaves its outcome in RedBook's last error (empty on
// success); nothing is printed.
//
// Rules: main thread only.
#pragma once

#include "platform/platformRedBook.h"

/// The system calls of the CD devices. MCI results: 0 or an MCI error code.
class MciLayer
{
public:
   virtual ~MciLayer() = default;
   virtual U32 openCdAudio(const char* driveRoot, bool shareable, U32& deviceId) = 0;
   virtual U32 setMillisecondFormat(U32 deviceId) = 0;
   virtual U32 getTrackCount(U32 deviceId, U32& count) = 0;
   /// track: 1-based.
   virtual U32 getTrackPosition(U32 deviceId, U32 track, U32& position) = 0;
   virtual U32 getTrackLength(U32 deviceId, U32 track, U32& length) = 0;
   /// Plays from..to and notifies the game window when done.
   virtual U32 play(U32 deviceId, U32 from, U32 to) = 0;
   virtual U32 stop(U32 deviceId) = 0;
   virtual U32 close(U32 deviceId) = 0;
   /// The system's text for an MCI error; false when it has none.
   virtual bool getErrorText(U32 error, char* text, U32 size) = 0;

   /// A mixer's CD-line volume control, once found.
   struct MixerVolume
   {
      void* mixer = nullptr;
      U32 controlId = 0;
   };
   virtual U32 getMixerCount() = 0;
   /// Opens mixer index and finds its CD line's volume control; false (the
   /// mixer closed again) when a step fails.
   virtual bool openMixerVolume(U32 index, MixerVolume& volume) = 0;
   virtual bool readMixerVolume(const MixerVolume& volume, U32& value) = 0;
   virtual bool writeMixerVolume(const MixerVolume& volume, U32 value) = 0;
   virtual void closeMixer(const MixerVolume& volume) = 0;
   virtual U32 getAuxCount() = 0;
   /// The auxiliary device is a CD audio device with a volume control.
   virtual bool isCdAuxWithVolume(U32 index) = 0;
   /// Both channels: left in the low 16 bits.
   virtual bool readAuxVolume(U32 index, U32& value) = 0;
   virtual bool writeAuxVolume(U32 index, U32 value) = 0;
};

/// The layer in use (the system's unless a test installed another); never none.
MciLayer& getMciLayer();
void setMciLayer(MciLayer* layer);

class Win32RedBookDevice : public RedBookDevice
{
public:
   /// driveRoot: "D:\\" (the name is kept as the device name).
   explicit Win32RedBookDevice(const char* driveRoot);
   ~Win32RedBookDevice() override;

   bool open() override;
   bool close() override;
   bool play(U32 track) override;
   bool stop() override;
   bool getTrackCount(U32* count) override;
   bool getVolume(F32* volume) override;
   bool setVolume(F32 volume) override;

   U32 getDeviceId() const { return mDeviceId; }
   /// The stored volume value (0..65535), for tests.
   U32 getVolumeValue() const { return mVolumeValue; }

   /// volume onto 0..65535 (see the top).
   static U32 volumeValueOf(F32 volume);

private:
   /// Sets the last error from an MCI result; true for 0.
   bool mciResult(U32 error);
   void initVolume();
   void restoreVolume();
   bool checkVolume();

   U32 mDeviceId = 0;
   MciLayer::MixerVolume mMixer;
   U32 mAuxDevice = 0;
   U32 mVolumeValue = 0;
   U32 mSavedVolume = 0;
   bool mVolumeInitialised = false;
   bool mUsingMixer = false;
};

namespace Win32RedBook
{
/// One device per CD-ROM drive (PlatformInit).
void installDevices();
/// MM_MCINOTIFY from the window procedure.
void onMciNotify(U32 flags, U32 deviceId);
} // namespace Win32RedBook
