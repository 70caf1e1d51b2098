// One DirectInput 8 device: a keyboard, a mouse or a game controller read
// through DirectInput instead of window messages. The manager that
// enumerates and owns the devices is in winInput.h; the Win32-free rules
// (the data format, the events) are winDInputRules.h.
//
// Life: constructed from the instance record DirectInput enumerated (type
// and number from it, name "keyboard0", "mouse0", "joystick0", ...), then
// create (the device, its capabilities, its data format, buffer and axis
// mode), acquire (the game's cooperative level, then DirectInput holds the
// device), process once per frame (polled devices compare two state
// buffers, the others read up to 128 buffered records per call), unacquire,
// destroy. Lost input drops to not acquired and acquires again at once; a
// buffered keyboard that was acquired, or whose buffer overflowed,
// compares its keys with the key-state table before its next read.
//
// Rules: main thread only. Every failure is a console message (see the
// source) and a false result; the next frame tries again.
#pragma once

#include <windows.h>
#define DIRECTINPUT_VERSION 0x0800
#include <dinput.h>

#include <vector>

#include "platform/platformInput.h"
#include "platformWindows/winDInputRules.h"

/// The DirectInput layer's process-wide state (the manager fills it at enumeration).
namespace WinDInput
{
/// The interface devices are created from (the manager's, or a test's).
extern IDirectInput8W* gInterface;
/// Devices made so far per type: unknown, mouse, keyboard, joystick.
extern U8 gDeviceCounters[4];
extern SharedState gShared;
/// Resets the counters and the modifier byte; the key-state table only the first time.
void resetSharedState();
/// The kind of an object by its type GUID.
ObjectKind kindOfGuid(const GUID& guid);
} // namespace WinDInput

class DInputDevice : public InputDevice
{
public:
   /// The number of records one buffered read takes.
   static constexpr U32 BufferedRecords = 128;

   explicit DInputDevice(const DIDEVICEINSTANCEW& instance);
   ~DInputDevice() override;

   /// True when the device is ready (see the top).
   bool create();
   void destroy();
   bool acquire();
   bool unacquire();
   /// Reads the device and posts its events; false when nothing could be read.
   bool process() override;

   U32 getType() const { return mType; }
   U32 getNumber() const { return mNumber; }
   bool isAcquired() const { return mAcquired; }
   bool isPolled() const;
   /// "3\tX\tY\tR" for a joystick with those axes (the axis count first); "" otherwise.
   const char* getJoystickAxesString() const;

   /// The laid-out objects (for tests).
   const std::vector<WinDInput::ObjectLayout>& getObjects() const { return mObjectInfo; }
   U32 getDataSize() const { return mDataSize; }

private:
   bool enumerateObjects();
   void readRanges();
   bool processPolled();
   bool processAsync();
   void syncKeyboardState();
   /// Builds and posts the events of one object's change.
   void buildEvent(const WinDInput::ObjectLayout& object, U32 newValue, U32 oldValue);
   void loseInput();
   WinDInput::DeviceIdentity identity() const;

   static BOOL CALLBACK addObject(const DIDEVICEOBJECTINSTANCEW* object, void* self);

   IDirectInputDevice8W* mDevice = nullptr;
   DIDEVICEINSTANCEW mInstance;
   DIDEVCAPS mCapabilities;
   U8 mType = UnknownDeviceType;
   U8 mNumber = 0;
   bool mAcquired = false;
   bool mNeedsSync = false;
   std::vector<DIDEVICEOBJECTINSTANCEW> mObjects;
   std::vector<DIOBJECTDATAFORMAT> mDataFormat;
   std::vector<WinDInput::ObjectLayout> mObjectInfo;
   std::vector<U8> mStateBuffers[2];
   const U8* mPreviousState = nullptr;
   U32 mLastHat = 0;
   U32 mDataSize = 0;
   U32 mObjectCount = 0;
   /// Set while objects are enumerated.
   WinDInput::Layout* mLayout = nullptr;
};
