// CD audio devices on MCI, with the volume through a mixer or an auxiliary device.
#include "platformWindows/winRedBook.h"

#include <windows.h>
#include <mmsystem.h>

#include <cmath>

#include "platform/platform.h"
#include "platformWindows/winState.h"

namespace
{
constexpr U32 RootLength = 8;
constexpr U32 MaxVolumeValue = 65535;

// Hands the calls to the Windows multimedia API. The MCI commands return the MCI error code, 0 for
// success; the mixer and auxiliary reads and writes reduce theirs to true or false.
class SystemMciLayer : public MciLayer
{
public:
   U32 openCdAudio(const char* driveRoot, bool shareable, U32& deviceId) override
   {
      // The drive as "D:" names that drive's CD audio device.
      wchar_t element[RootLength];
      WinText::toWide(driveRoot, element, RootLength);
      if (element[0] && element[1] == L':')
         element[2] = 0;
      MCI_OPEN_PARMSW parameters = {};
      // With MCI_OPEN_TYPE_ID this field carries a numeric device type in place of a string
      // pointer, hence the cast; the element then picks the drive.
      parameters.lpstrDeviceType = reinterpret_cast<LPCWSTR>(MCI_DEVTYPE_CD_AUDIO);
      parameters.lpstrElementName = element;
      DWORD flags = MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_WAIT;
      if (shareable)
         flags |= MCI_OPEN_SHAREABLE;
      const MCIERROR error = mciSendCommandW(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&parameters));
      deviceId = parameters.wDeviceID;
      return U32(error);
   }
   U32 setMillisecondFormat(U32 id) override
   {
      MCI_SET_PARMS parameters = {};
      parameters.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
      return send(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &parameters);
   }
   U32 getTrackCount(U32 id, U32& count) override { return status(id, MCI_STATUS_NUMBER_OF_TRACKS, 0, count); }
   U32 getTrackPosition(U32 id, U32 track, U32& position) override
   {
      return status(id, MCI_STATUS_POSITION, track, position);
   }
   U32 getTrackLength(U32 id, U32 track, U32& length) override { return status(id, MCI_STATUS_LENGTH, track, length); }
   // Returns without waiting for the end of playback; MCI then posts its notification to the
   // program's window, and onMciNotify deals with it. from and to are in the format set by
   // setMillisecondFormat.
   U32 play(U32 id, U32 from, U32 to) override
   {
      MCI_PLAY_PARMS parameters = {};
      parameters.dwCallback = reinterpret_cast<DWORD_PTR>(gWinState.window);
      parameters.dwFrom = from;
      parameters.dwTo = to;
      return send(id, MCI_PLAY, MCI_FROM | MCI_TO | MCI_NOTIFY, &parameters);
   }
   U32 stop(U32 id) override
   {
      MCI_GENERIC_PARMS parameters = {};
      return send(id, MCI_STOP, MCI_WAIT, &parameters);
   }
   U32 close(U32 id) override
   {
      MCI_GENERIC_PARMS parameters = {};
      return send(id, MCI_CLOSE, MCI_WAIT, &parameters);
   }
   bool getErrorText(U32 error, char* text, U32 size) override
   {
      wchar_t wide[256];
      if (!mciGetErrorStringW(error, wide, 256))
         return false;
      WinText::toUtf8(wide, text, size);
      return true;
   }

   U32 getMixerCount() override { return mixerGetNumDevs(); }
   // Looks for the volume control of the mixer's compact disc source line. On success the mixer
   // stays open and the caller must pass volume to closeMixer; on failure the mixer is closed here
   // and volume is left untouched.
   bool openMixerVolume(U32 index, MixerVolume& volume) override
   {
      HMIXER mixer = nullptr;
      if (mixerOpen(&mixer, index, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
         return false;
      MIXERLINEW line = {};
      line.cbStruct = sizeof(line);
      line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
      MIXERCONTROLW control = {};
      control.cbStruct = sizeof(control);
      MIXERLINECONTROLSW controls = {};
      controls.cbStruct = sizeof(controls);
      controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
      controls.cControls = 1;
      controls.cbmxctrl = sizeof(control);
      controls.pamxctrl = &control;
      const HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
      bool found = mixerGetLineInfoW(object, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR;
      controls.dwLineID = line.dwLineID;
      found = found && mixerGetLineControlsW(object, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR;
      if (!found)
      {
         mixerClose(mixer);
         return false;
      }
      volume.mixer = mixer;
      volume.controlId = control.dwControlID;
      return true;
   }
   bool readMixerVolume(const MixerVolume& volume, U32& value) override
   {
      return mixerDetails(volume, value, false);
   }
   bool writeMixerVolume(const MixerVolume& volume, U32 value) override { return mixerDetails(volume, value, true); }
   void closeMixer(const MixerVolume& volume) override { mixerClose(static_cast<HMIXER>(volume.mixer)); }
   U32 getAuxCount() override { return auxGetNumDevs(); }
   bool isCdAuxWithVolume(U32 index) override
   {
      AUXCAPSW caps = {};
      return auxGetDevCapsW(index, &caps, sizeof(caps)) == MMSYSERR_NOERROR && caps.wTechnology == AUXCAPS_CDAUDIO &&
             (caps.dwSupport & AUXCAPS_VOLUME);
   }
   bool readAuxVolume(U32 index, U32& value) override
   {
      DWORD volume = 0;
      const bool read = auxGetVolume(index, &volume) == MMSYSERR_NOERROR;
      value = U32(volume);
      return read;
   }
   bool writeAuxVolume(U32 index, U32 value) override { return auxSetVolume(index, value) == MMSYSERR_NOERROR; }

private:
   static U32 send(U32 id, UINT command, DWORD flags, void* parameters)
   {
      return U32(mciSendCommandW(id, command, flags, reinterpret_cast<DWORD_PTR>(parameters)));
   }
   // Track 0 asks about the whole disc: MCI numbers tracks from 1, and the track flag is left out
   // for 0. MCI_WAIT is needed because dwReturn is read as soon as the command returns.
   static U32 status(U32 id, DWORD item, U32 track, U32& value)
   {
      MCI_STATUS_PARMS parameters = {};
      parameters.dwItem = item;
      parameters.dwTrack = track;
      const U32 error = send(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0), &parameters);
      value = U32(parameters.dwReturn);
      return error;
   }
   static bool mixerDetails(const MixerVolume& volume, U32& value, bool write)
   {
      MIXERCONTROLDETAILS_UNSIGNED unsignedValue = {value};
      MIXERCONTROLDETAILS details = {};
      details.cbStruct = sizeof(details);
      details.dwControlID = volume.controlId;
      // One channel means that a multi-channel control is read and set as if its channels were
      // equal.
      details.cChannels = 1;
      details.cbDetails = sizeof(unsignedValue);
      details.paDetails = &unsignedValue;
      const HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(volume.mixer);
      const MMRESULT result = write ? mixerSetControlDetails(object, &details, MIXER_SETCONTROLDETAILSF_VALUE)
                                    : mixerGetControlDetailsW(object, &details, MIXER_GETCONTROLDETAILSF_VALUE);
      if (!write)
         value = unsignedValue.dwValue;
      return result == MMSYSERR_NOERROR;
   }
};

SystemMciLayer gSystemLayer;
MciLayer* gLayer = &gSystemLayer;

char* copyText(const char* text)
{
   const U32 size = dStrlen(text) + 1;
   char* copy = static_cast<char*>(dMalloc(size));
   dMemcpy(copy, text, size);
   return copy;
}
} // namespace

MciLayer& getMciLayer() { return *gLayer; }
// Null brings back the system layer. The layer is not owned and must outlive its use here. Devices
// fetch the layer for each operation, so a change while one is open sends its id and mixer handle
// to the new layer.
void setMciLayer(MciLayer* layer) { gLayer = layer ? layer : &gSystemLayer; }

// ---- the device ----------------------------------------------------------------------------

Win32RedBookDevice::Win32RedBookDevice(const char* driveRoot) { mDeviceName = copyText(driveRoot ? driveRoot : ""); }

Win32RedBookDevice::~Win32RedBookDevice()
{
   if (mAcquired)
      close();
}

U32 Win32RedBookDevice::volumeValueOf(F32 volume)
{
   // Outside 0..1 (a negative or non-finite value too) is the nearer end,
   // never full volume for a negative value.
   const F32 clamped = volume >= 0.0f ? (volume <= 1.0f ? volume : 1.0f) : 0.0f;
   // 0.5 gives 32768; 1.0 gives 65536, one more than 16 bits hold, so it is cut to 65535.
   const U32 value = U32(std::lround(F64(clamped) * 65536.0));
   return value > MaxVolumeValue ? MaxVolumeValue : value;
}

// Turns an MCI code into the bool that the device's methods return and sets the last error to
// match: cleared for 0, else MCI's text, or a fixed one when MCI has none.
bool Win32RedBookDevice::mciResult(U32 error)
{
   if (error == 0)
   {
      RedBook::setLastError("");
      return true;
   }
   char text[256];
   if (!getMciLayer().getErrorText(error, text, sizeof(text)))
      dStrcpyBounded(text, sizeof(text), "Failed to get MCI error string!");
   RedBook::setLastError(text);
   return false;
}

bool Win32RedBookDevice::open()
{
   if (mAcquired)
   {
      RedBook::setLastError("Device is already open.");
      return false;
   }
   MciLayer& mci = getMciLayer();
   U32 id = 0;
   U32 error = mci.openCdAudio(mDeviceName, false, id);
   // Exclusive use is tried first; a drive that refuses it may still open shared. If both fail,
   // the second error is the one reported.
   if (error)
      error = mci.openCdAudio(mDeviceName, true, id);
   if (error)
      return mciResult(error);
   // play adds a track's length to its position, which needs a linear unit such as milliseconds.
   // On failure the device is closed again, and that result is ignored so that the error text
   // stays the one for the format.
   if (!mciResult(mci.setMillisecondFormat(id)))
   {
      mci.close(id);
      return false;
   }
   mDeviceId = id;
   mAcquired = true;
   initVolume();
   // A device without a volume control still opens: the message initVolume may have left is
   // cleared, and checkVolume reports the lack when a volume call is made.
   RedBook::setLastError("");
   return true;
}

// Takes the first control that can be read, mixers before auxiliary devices, and keeps its level
// for restoreVolume. A chosen mixer stays open until then. Both loops run from the last index
// down, and i-- > 0 ends them at once for a count of 0 although i is unsigned.
void Win32RedBookDevice::initVolume()
{
   RedBook::setLastError("");
   MciLayer& mci = getMciLayer();
   mVolumeInitialised = false;
   for (U32 i = mci.getMixerCount(); i-- > 0;)
   {
      MciLayer::MixerVolume volume;
      U32 value = 0;
      if (!mci.openMixerVolume(i, volume))
         continue;
      if (!mci.readMixerVolume(volume, value))
      {
         mci.closeMixer(volume);
         continue;
      }
      mMixer = volume;
      mUsingMixer = mVolumeInitialised = true;
      mSavedVolume = value;
      return;
   }
   for (U32 i = mci.getAuxCount(); i-- > 0;)
   {
      U32 value = 0;
      if (!mci.isCdAuxWithVolume(i) || !mci.readAuxVolume(i, value))
         continue;
      mAuxDevice = i;
      mUsingMixer = false;
      mVolumeInitialised = true;
      mSavedVolume = value;
      return;
   }
   RedBook::setLastError("Volume failed to initialize");
}

// Undoes initVolume. Clearing the flag makes a second call do nothing and keeps the volume calls
// off the closed mixer.
void Win32RedBookDevice::restoreVolume()
{
   RedBook::setLastError("");
   if (!mVolumeInitialised)
      return;
   MciLayer& mci = getMciLayer();
   if (mUsingMixer)
   {
      mci.writeMixerVolume(mMixer, mSavedVolume);
      mci.closeMixer(mMixer);
      mMixer = MciLayer::MixerVolume();
   }
   else
      mci.writeAuxVolume(mAuxDevice, mSavedVolume);
   mVolumeInitialised = false;
}

bool Win32RedBookDevice::close()
{
   if (!mAcquired)
      return notAcquired();
   // The result of the stop is not checked. If the close below fails, the device stays acquired
   // and keeps its volume control, so close can be called again.
   stop();
   if (!mciResult(getMciLayer().close(mDeviceId)))
      return false;
   mAcquired = false;
   restoreVolume();
   RedBook::setLastError("");
   return true;
}

bool Win32RedBookDevice::play(U32 track)
{
   if (!isPlayableTrack(track))
      return false;
   MciLayer& mci = getMciLayer();
   U32 position = 0, length = 0;
   // Callers count tracks from 0, MCI from 1. A track at 120000 ms lasting 180000 ms plays from
   // 120000 to 300000; the first failing step skips the rest and gives the error.
   U32 error = mci.getTrackPosition(mDeviceId, track + 1, position);
   if (!error)
      error = mci.getTrackLength(mDeviceId, track + 1, length);
   if (!error)
      error = mci.play(mDeviceId, position, position + length);
   return mciResult(error);
}

bool Win32RedBookDevice::stop()
{
   if (!mAcquired)
      return notAcquired();
   return mciResult(getMciLayer().stop(mDeviceId));
}

bool Win32RedBookDevice::getTrackCount(U32* count)
{
   if (!mAcquired)
      return notAcquired();
   U32 tracks = 0;
   const U32 error = getMciLayer().getTrackCount(mDeviceId, tracks);
   if (error)
      return mciResult(error);
   if (count)
      *count = tracks;
   return true;
}

bool Win32RedBookDevice::checkVolume()
{
   if (!mAcquired)
      return notAcquired();
   if (!mVolumeInitialised)
   {
      RedBook::setLastError("Volume failed to initialize");
      return false;
   }
   return true;
}

bool Win32RedBookDevice::getVolume(F32* volume)
{
   if (!checkVolume())
      return false;
   MciLayer& mci = getMciLayer();
   U32 value = 0;
   if (mUsingMixer)
      mci.readMixerVolume(mMixer, value);
   else
      mci.readAuxVolume(mAuxDevice, value);
   mVolumeValue = value;
   // The low word is the level, for an auxiliary device the left channel's; 65535 gives 1.0 and
   // 32768 about 0.5.
   if (volume)
      *volume = F32(value & 0xFFFF) / F32(MaxVolumeValue);
   RedBook::setLastError("");
   return true;
}

bool Win32RedBookDevice::setVolume(F32 volume)
{
   if (!checkVolume())
      return false;
   mVolumeValue = volumeValueOf(volume);
   MciLayer& mci = getMciLayer();
   // An auxiliary device takes the left level in the low word and the right in the high word, so
   // the value is written to both: 0x8000 becomes 0x80008000.
   if (mUsingMixer)
      mci.writeMixerVolume(mMixer, mVolumeValue);
   else
      mci.writeAuxVolume(mAuxDevice, mVolumeValue << 16 | mVolumeValue);
   RedBook::setLastError("");
   return true;
}

// ---- the drives and the notification ----------------------------------------------------------

void Win32RedBook::installDevices()
{
   wchar_t roots[512];
   const DWORD length = GetLogicalDriveStringsW(512, roots);
   // A length above the buffer's is the size the list would need, not a filled buffer. A good list
   // is a run of terminated strings ended by an empty one, which stops the loop.
   if (length == 0 || length >= 512)
      return;
   for (const wchar_t* root = roots; *root; root += wcslen(root) + 1)
      if (GetDriveTypeW(root) == DRIVE_CDROM)
      {
         char name[RootLength * 3];
         WinText::toUtf8(root, name, sizeof(name));
         RedBook::installDevice(new Win32RedBookDevice(name));
      }
}

void Win32RedBook::onMciNotify(U32 flags, U32 deviceId)
{
   // Aborted, superseded and failed notifications are dropped, so a stop or a new play is not
   // taken for the end of a track.
   if (!(flags & MCI_NOTIFY_SUCCESSFUL))
      return;
   const Win32RedBookDevice* device = dynamic_cast<const Win32RedBookDevice*>(RedBook::getCurrentDevice());
   if (device && device->getDeviceId() == deviceId)
      RedBook::notifyPlayFinished();
}

void RedBook::init() { Win32RedBook::installDevices(); }
// Nothing is polled here: the end of playback arrives through onMciNotify.
void RedBook::checkPlayback() {}
