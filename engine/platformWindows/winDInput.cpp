// DirectInput devices: creation, the data format, acquisition and reading.
#include "platformWindows/winDInput.h"

#include "console/console.h"
#include "console/stringStack.h"
#include "platform/gameInterface.h"
#include "platformWindows/winInput.h"
#include "platformWindows/winState.h"

namespace WinDInput
{
IDirectInput8W* gInterface = nullptr;
U8 gDeviceCounters[4] = {};
SharedState gShared;

// Called again, this restarts device numbering and drops held modifiers but leaves the key table
// alone. syncKeyboardState compares the keyboard with that table, so wiping it while a key is held
// would make the next sync post a second make for that key.
void resetSharedState()
{
   static bool keysCleared = false;
   if (!keysCleared)
   {
      dMemset(gShared.keyState, 0, sizeof(gShared.keyState));
      keysCleared = true;
   }
   dMemset(gDeviceCounters, 0, sizeof(gDeviceCounters));
   gShared.modifiers = 0;
}

ObjectKind kindOfGuid(const GUID& guid)
{
   // GUID_Unknown is a real table entry and maps to Skipped, which keeps the object out of the
   // data format. A GUID that matches no entry falls through to Unknown instead, which still takes
   // a slot but posts no events.
   static const struct
   {
      const GUID* guid;
      ObjectKind kind;
   } Kinds[] = {
      {&GUID_Unknown, ObjectKind::Skipped}, {&GUID_Key, ObjectKind::Key},       {&GUID_Button, ObjectKind::Button},
      {&GUID_POV, ObjectKind::Pov},         {&GUID_XAxis, ObjectKind::XAxis},   {&GUID_YAxis, ObjectKind::YAxis},
      {&GUID_ZAxis, ObjectKind::ZAxis},     {&GUID_RxAxis, ObjectKind::RxAxis}, {&GUID_RyAxis, ObjectKind::RyAxis},
      {&GUID_RzAxis, ObjectKind::RzAxis},   {&GUID_Slider, ObjectKind::Slider},
   };
   for (const auto& entry : Kinds)
      if (IsEqualGUID(guid, *entry.guid))
         return entry.kind;
   return ObjectKind::Unknown;
}
} // namespace WinDInput

using namespace WinDInput;

namespace
{
constexpr U8 KeyboardKind = 0x13;
constexpr U8 MouseKind = 0x12;
constexpr U8 JoystickKind = 0x14;
constexpr U8 GamepadKind = 0x15;

U8 deviceTypeOf(const DIDEVICEINSTANCEW& instance)
{
   // Only the low byte of dwDevType holds the main type; the higher bytes carry the subtype and
   // flags, so comparing the whole word would miss. Joysticks and gamepads share one engine type
   // and therefore one number sequence.
   switch (U8(instance.dwDevType & 0xFF))
   {
   case MouseKind:
      return MouseDeviceType;
   case KeyboardKind:
      return KeyboardDeviceType;
   case JoystickKind:
   case GamepadKind:
      return JoystickDeviceType;
   default:
      return UnknownDeviceType;
   }
}

// Indexed by the engine's device type, so the order must stay unknown, mouse, keyboard, joystick,
// the same as gDeviceCounters.
const char* const DeviceNameFormats[4] = {"unknown%d", "mouse%d", "keyboard%d", "joystick%d"};

// DirectInput checks both size fields before it reads the value, so they must be the sizes of the
// whole structure and of its header. With DIPH_DEVICE as how, object must be 0.
DIPROPDWORD dwordProperty(DWORD object, DWORD how, DWORD value)
{
   DIPROPDWORD property;
   property.diph.dwSize = sizeof(DIPROPDWORD);
   property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
   property.diph.dwObj = object;
   property.diph.dwHow = how;
   property.dwData = value;
   return property;
}

const char* acquireFailure(HRESULT result)
{
   switch (result)
   {
   // S_FALSE is a success code that FAILED() would let through. It is listed here because
   // acquire() accepts nothing but DI_OK and reports every other result.
   case S_FALSE:
      return "Already acquired";
   case DIERR_INVALIDPARAM:
      return "Invalid parameter";
   case DIERR_OTHERAPPHASPRIO:
      return "Other app has priority";
   case DIERR_NOTINITIALIZED:
      return "Not initialized";
   default:
      return "Unknown error";
   }
}

const char* stateFailure(HRESULT result)
{
   switch (result)
   {
   case DIERR_INPUTLOST:
      return "DIERR_INPUTLOST";
   case DIERR_INVALIDPARAM:
      return "DIERR_INVALIDPARAM";
   case E_PENDING:
      return "E_PENDING";
   case DIERR_NOTACQUIRED:
      return "DIERR_NOTACQUIRED";
   default:
      return "Unknown Error";
   }
}

/// Posts what a read built; a modifier change goes to the window layer too.
class PostingSink : public EventSink
{
public:
   void onEvents(const BuiltEvents& built) override
   {
      // Without a Game the events are dropped, but buildEvent has already updated the key table
      // and modifier byte, so the shared state stays current. The modifier change is forwarded
      // after the events have been posted.
      for (U32 i = 0; i < built.count; i++)
         if (Game)
            Game->postEvent(built.events[i]);
      if (built.modifiersChanged)
         Platform::setModifierState(gShared.modifiers);
   }
};
} // namespace

// ---- life --------------------------------------------------------------------------------

DInputDevice::DInputDevice(const DIDEVICEINSTANCEW& instance) : mInstance(instance)
{
   // Zeroed flags make isPolled() answer false until create() has read the real capabilities.
   dMemset(&mCapabilities, 0, sizeof(mCapabilities));
   mType = deviceTypeOf(instance);
   // The number is the counter's value before the increment, so the third joystick constructed
   // gets 2 and the name "joystick2". destroy() gives no number back; numbering restarts only
   // through resetSharedState().
   mNumber = gDeviceCounters[mType]++;
   dSprintf(mDeviceName, sizeof(mDeviceName), DeviceNameFormats[mType], mNumber);
}

DInputDevice::~DInputDevice() { destroy(); }

bool DInputDevice::isPolled() const { return (mCapabilities.dwFlags & DIDC_POLLEDDEVICE) != 0; }

DeviceIdentity DInputDevice::identity() const
{
   DeviceIdentity device;
   device.type = mType;
   device.number = mNumber;
   device.polled = isPolled();
   return device;
}

bool DInputDevice::create()
{
   // The steps below depend on each other: the capabilities size the object arrays, the
   // enumeration fills them, and the data format is built from them. A failure after this call
   // leaves mDevice set, and destroy() or the destructor releases it.
   if (!gInterface || gInterface->CreateDevice(mInstance.guidInstance, &mDevice, nullptr) != DI_OK)
   {
      mDevice = nullptr;
      Con::printf("  CreateDevice failed for the %s input device!", mDeviceName);
      return false;
   }
   // DirectInput requires dwSize to be filled in before the call; it identifies the structure
   // version.
   mCapabilities.dwSize = sizeof(DIDEVCAPS);
   if (FAILED(mDevice->GetCapabilities(&mCapabilities)))
   {
      Con::errorf("  Failed to get the capabilities of the %s input device.", mDeviceName);
      return false;
   }
   if (enumerateObjects())
   {
      DIDATAFORMAT format;
      format.dwSize = sizeof(DIDATAFORMAT);
      format.dwObjSize = sizeof(DIOBJECTDATAFORMAT);
      // A mouse reports movement since the last report, other devices report positions. The axis
      // mode property set further down for the mouse has to agree with this flag.
      format.dwFlags = mType == MouseDeviceType ? DIDF_RELAXIS : DIDF_ABSAXIS;
      format.dwDataSize = mDataSize;
      format.dwNumObjs = mObjectCount;
      // DirectInput gets the entries of mDataFormat, whose pguid members point into mObjects, so
      // both vectors must be complete before this call.
      format.rgodf = mDataFormat.data();
      if (FAILED(mDevice->SetDataFormat(&format)))
      {
         Con::errorf("  Failed to set the data format for the %s input device.", mDeviceName);
         return false;
      }
      const DIPROPDWORD buffer = dwordProperty(0, DIPH_DEVICE, isPolled() ? mDataSize : BufferedRecords);
      if (FAILED(mDevice->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph)))
      {
         Con::errorf("  Failed to set the buffer size property for the %s input device.", mDeviceName);
         return false;
      }
      const DIPROPDWORD relative = dwordProperty(0, DIPH_DEVICE, DIPROPAXISMODE_REL);
      if (mType == MouseDeviceType && FAILED(mDevice->SetProperty(DIPROP_AXISMODE, &relative.diph)))
      {
         Con::errorf("  Failed to set relative axis mode for the %s input device.", mDeviceName);
         return false;
      }
   }
   Con::printf("   %s input device created.", mDeviceName);
   return true;
}

void DInputDevice::destroy()
{
   // A null mDevice marks a device that was never created or is already destroyed, so the
   // destructor can run after an explicit destroy() without releasing twice.
   if (!mDevice)
      return;
   mDevice->Unacquire();
   mDevice->Release();
   mDevice = nullptr;
   mAcquired = false;
   mObjects.clear();
   mDataFormat.clear();
   mObjectInfo.clear();
   mStateBuffers[0].clear();
   mStateBuffers[1].clear();
   // This pointed into one of the state buffers just cleared, so it must not outlive them.
   mPreviousState = nullptr;
   mDataSize = mObjectCount = 0;
   mDeviceName[0] = 0;
}

// ---- the data format ----------------------------------------------------------------------

BOOL CALLBACK DInputDevice::addObject(const DIDEVICEOBJECTINSTANCEW* object, void* context)
{
   DInputDevice* self = static_cast<DInputDevice*>(context);
   // The slot is one index shared by mObjects, mDataFormat and mObjectInfo. A negative slot means
   // the object was skipped or refused, and nothing is stored for it.
   const S32 slot = self->mLayout->add(kindOfGuid(object->guidType), object->dwType);
   if (slot >= 0)
   {
      DIDEVICEOBJECTINSTANCEW& record = self->mObjects[U32(slot)];
      record = *object;
      // The offset DirectInput reported is replaced by the one Layout chose, because the device's
      // data is read in this class's own format.
      record.dwOfs = self->mObjectInfo[U32(slot)].offset;
      DIOBJECTDATAFORMAT& entry = self->mDataFormat[U32(slot)];
      // The entry points at the GUID in the stored record, not in the enumeration's own. This
      // holds because enumerateObjects sizes mObjects beforehand and nothing resizes it while the
      // callback runs.
      entry.pguid = &record.guidType;
      entry.dwOfs = record.dwOfs;
      entry.dwType = record.dwType;
      entry.dwFlags = 0;
   }
   // Enumeration goes on even after an object was refused, so Layout can count the overflow.
   return DIENUM_CONTINUE;
}

bool DInputDevice::enumerateObjects()
{
   if (!mDevice)
      return false;
   // The arrays get their full size here because the callback writes by slot and never grows them.
   // A device with 2 axes, 10 buttons and 1 hat plans 13 slots.
   const U32 planned = mCapabilities.dwAxes + mCapabilities.dwButtons + mCapabilities.dwPOVs;
   mObjects.assign(planned, DIDEVICEOBJECTINSTANCEW{});
   mDataFormat.assign(planned, DIOBJECTDATAFORMAT{});
   mObjectInfo.assign(planned, ObjectLayout());
   Layout layout(mObjectInfo.data(), planned);
   // The static callback reaches the layout through this member. The layout is a local, so the
   // pointer is cleared as soon as EnumObjects returns, on failure too.
   mLayout = &layout;
   const HRESULT result = mDevice->EnumObjects(addObject, this, DIDFT_ALL);
   mLayout = nullptr;
   if (FAILED(result))
      return false;
   layout.finish();
   mObjectCount = layout.getObjectCount();
   mDataSize = layout.getDataSize();
   if (isPolled() || mType == KeyboardDeviceType)
   {
      // A polled device reads into two buffers in turn; a buffered keyboard
      // reads its whole state into one to resynchronise.
      mStateBuffers[0].assign(mDataSize, 0);
      mStateBuffers[1].assign(isPolled() ? mDataSize : 0, 0);
   }
   // The buffers were just reassigned, so the next poll has nothing to compare with and counts as
   // a first poll.
   mPreviousState = nullptr;
   // Must follow layout.finish(), which sets the event types that wantsRange() tests and resets
   // each range to the no-range values.
   readRanges();
   return true;
}

void DInputDevice::readRanges()
{
   for (U32 i = 0; i < mObjectCount; i++)
   {
      ObjectLayout& object = mObjectInfo[i];
      if (!object.wantsRange())
         continue;
      DIPROPRANGE range;
      range.diph.dwSize = sizeof(DIPROPRANGE);
      range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
      // With DIPH_BYID the object is named by its type word, which includes the instance number,
      // so two sliders are told apart.
      range.diph.dwObj = mDataFormat[i].dwType;
      range.diph.dwHow = DIPH_BYID;
      // When the device gives no range, the no-range limits from finish() stay in place and
      // axisValue passes the raw value through.
      if (SUCCEEDED(mDevice->GetProperty(DIPROP_RANGE, &range.diph)))
      {
         object.minimum = range.lMin;
         object.maximum = range.lMax;
      }
   }
}

// ---- acquisition --------------------------------------------------------------------------------

bool DInputDevice::acquire()
{
   if (!mDevice)
      return false;
   if (mAcquired)
      return true;
   const bool joystick = mType == JoystickDeviceType;
   // The cooperative level has to be set while the device is unacquired, hence before Acquire().
   // Game controllers are held exclusively and only while the window is in the foreground;
   // keyboards, mice and unknown devices are shared and also read in the background.
   mDevice->SetCooperativeLevel(gWinState.window, joystick ? DISCL_EXCLUSIVE | DISCL_FOREGROUND
                                                           : DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
   if (joystick)
   {
      const DIPROPDWORD autoCentre = dwordProperty(0, DIPH_DEVICE, DIPROPAUTOCENTER_OFF);
      mDevice->SetProperty(DIPROP_AUTOCENTER, &autoCentre.diph);
   }
   const HRESULT result = mDevice->Acquire();
   // Only this result decides success; the results of setting the cooperative level and
   // auto-centring are not looked at.
   if (result != DI_OK)
   {
      Con::warnf("%s input device NOT acquired: %s", mDeviceName, acquireFailure(result));
      return false;
   }
   Con::printf("%s input device acquired.", mDeviceName);
   mAcquired = true;
   // Keys may have changed while the device was not held, and the buffer has no records of that.
   // The flag makes processAsync compare the keyboard's whole state first. A polled device reads
   // its whole state on each poll anyway.
   if (!isPolled())
      mNeedsSync = true;
   return true;
}

bool DInputDevice::unacquire()
{
   if (!mDevice)
      return false;
   if (!mAcquired)
      return true;
   if (mDevice->Unacquire() != DI_OK)
   {
      Con::warnf("%s input device NOT unacquired.", mDeviceName);
      return false;
   }
   Con::printf("%s input device unacquired.", mDeviceName);
   mAcquired = false;
   return true;
}

void DInputDevice::loseInput()
{
   // acquire() returns at once while mAcquired is true, so the flag has to be cleared first.
   mAcquired = false;
   acquire();
}

// ---- reading ---------------------------------------------------------------------------------------

bool DInputDevice::process()
{
   if (!mAcquired)
      return false;
   return isPolled() ? processPolled() : processAsync();
}

void DInputDevice::buildEvent(const ObjectLayout& object, U32 newValue, U32 oldValue)
{
   BuiltEvents built;
   // The qualified name is needed, since the member of the same name would otherwise hide the free
   // function. False means an unknown object, for which nothing is posted. mLastHat keeps the hat
   // position between buffered records.
   if (WinDInput::buildEvent(identity(), object, newValue, oldValue, mLastHat, gShared, WinInput::characterTable(),
                             built))
   {
      PostingSink sink;
      sink.onEvents(built);
   }
}

bool DInputDevice::processPolled()
{
   if (!mDevice)
      return false;
   // Picks the buffer that does not hold the previous state: with no previous state buffer 0, then
   // 1, then 0 again. Reading into the previous buffer would destroy the values the comparison
   // needs.
   std::vector<U8>& current = mPreviousState == mStateBuffers[0].data() ? mStateBuffers[1] : mStateBuffers[0];
   // The result is not checked here; trouble shows up in the GetDeviceState call that follows.
   mDevice->Poll();
   const HRESULT result = mDevice->GetDeviceState(mDataSize, current.data());
   if (FAILED(result))
   {
      if (result == DIERR_INPUTLOST)
         loseInput();
      else if (result == E_PENDING)
         Con::warnf("DInputDevice::processPolled -- Data not yet available for the %s input device!", mDeviceName);
      else if (result == DIERR_NOTACQUIRED)
         Con::errorf("DInputDevice::processPolled -- GetDeviceState called when %s input device is not acquired!",
                     mDeviceName);
      else if (result == DIERR_INVALIDPARAM)
         Con::errorf("DInputDevice::processPolled -- invalid parameter passed to GetDeviceState on %s input device!",
                     mDeviceName);
      return false;
   }
   PostingSink sink;
   processPolledState(identity(), mObjectInfo.data(), mObjectCount, mPreviousState, current.data(), gShared,
                      WinInput::characterTable(), sink);
   // The buffers swap roles only after a successful read. A failed read returns earlier, so the
   // next poll still compares with the last good state.
   mPreviousState = current.data();
   return true;
}

bool DInputDevice::processAsync()
{
   if (!mDevice)
      return false;
   if (mNeedsSync && mType == KeyboardDeviceType)
      syncKeyboardState();
   // Cleared before the read loop, because an overflow or a reacquisition inside the loop sets it
   // again for the next process() call.
   mNeedsSync = false;
   DIDEVICEOBJECTDATA records[BufferedRecords];
   DWORD wanted = BufferedRecords;
   for (;;)
   {
      // count goes in as the room available and comes back as the number of records read, so it is
      // set anew for each read.
      DWORD count = wanted;
      // The final 0 means the records are removed from the device's buffer, not just peeked at.
      // That is what lets the loop end once a read returns none.
      const HRESULT result = mDevice->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0);
      if (FAILED(result))
      {
         // A device that is not acquired is only marked so, and process() then returns false until
         // acquire() is called. Lost input is different: it tries to acquire again at once.
         if (result == DIERR_NOTACQUIRED)
            mAcquired = false;
         else if (result == DIERR_INPUTLOST)
            loseInput();
         else if (result == DIERR_INVALIDPARAM)
            Con::errorf("DInputDevice::processAsync -- Invalid parameter passed to GetDeviceData of the %s input "
                        "device!",
                        mDeviceName);
         return false;
      }
      // An overflow is a success code: the records returned are still handled below, and the lost
      // ones are made up for by the sync on the next call.
      if (result == DI_BUFFEROVERFLOW)
      {
         Con::errorf("DInputDevice::processAsync -- %s input device's event buffer overflowed!", mDeviceName);
         mNeedsSync = true;
      }
      if (count > BufferedRecords)
         count = BufferedRecords;
      for (DWORD i = 0; i < count; i++)
      {
         const S32 index = findObjectByOffset(mObjectInfo.data(), mObjectCount, records[i].dwOfs);
         // A record carries only the new value, so it is passed as the old one too. Hats take
         // their old position from mLastHat instead.
         if (index >= 0)
            buildEvent(mObjectInfo[U32(index)], records[i].dwData, records[i].dwData);
      }
      if (count == 0)
         return true;
      wanted = count;
   }
}

void DInputDevice::syncKeyboardState()
{
   std::vector<U8>& state = mStateBuffers[0];
   // The buffer has its size only when enumerateObjects ran for a keyboard or polled device;
   // GetDeviceState writes mDataSize bytes into it.
   if (!mDevice || state.size() < mDataSize)
      return;
   const HRESULT result = mDevice->GetDeviceState(mDataSize, state.data());
   if (FAILED(result))
   {
      Con::errorf("DInputDevice::syncKeyboardState - %s", stateFailure(result));
      return;
   }
   PostingSink sink;
   WinDInput::syncKeyboardState(identity(), mObjectInfo.data(), mObjectCount, state.data(), mDataSize, gShared,
                                WinInput::characterTable(), sink);
}

const char* DInputDevice::getJoystickAxesString() const
{
   if (mType != JoystickDeviceType)
      return "";
   constexpr U32 Size = 64;
   char* text = Con::getReturnBuffer(Size);
   // The count comes from the capabilities, while the letters come from the laid-out objects, so
   // sliders add an S to the list.
   U32 length = U32(dSprintf(text, Size, "%d", S32(mCapabilities.dwAxes)));
   // Each round writes a tab, a letter and the ending zero, so length + 2 must still be a valid
   // index into the buffer.
   for (U32 i = 0; i < mObjectCount && length + 2 < Size; i++)
   {
      const char letter = ObjectKindTable[U32(mObjectInfo[i].kind)].axisLetter;
      if (!letter)
         continue;
      text[length++] = '\t';
      text[length++] = letter;
      text[length] = 0;
   }
   return text;
}
