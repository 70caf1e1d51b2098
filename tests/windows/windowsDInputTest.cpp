// DirectInput devices against a DirectInput device of the test's own: the
// data format they set, acquisition, buffered and polled reads, an
// overflowing buffer, lost input and an enumeration past the plan.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platformWindows/winDInput.h"
#include "windowsTestSupport.h"

namespace
{
/// One object the fake device enumerates.
DIDEVICEOBJECTINSTANCEW objectOf(const GUID& guid, DWORD typeWord)
{
   // Zeroing first leaves the fields not set here, such as the name and offset, at 0 for every
   // object.
   DIDEVICEOBJECTINSTANCEW object = {};
   object.dwSize = sizeof(object);
   object.guidType = guid;
   object.dwType = typeWord;
   return object;
}

// The scan code travels as the instance number, in the bits above the low byte: 0x2A gives 0x2A04.
// The keyboard test expects the same word back in the data format.
DWORD keyWord(DWORD scanCode) { return DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(scanCode); }
DWORD axisWord(DWORD n) { return DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(n); }

/// A DirectInput device that answers from its fields and counts its calls.
class FakeDevice : public IDirectInputDevice8W
{
public:
   // The tests fill these counts by hand, apart from the objects list, so the two can disagree;
   // the last test plans 10 objects and enumerates 300.
   DIDEVCAPS caps = {};
   std::vector<DIDEVICEOBJECTINSTANCEW> objects;
   std::vector<DIOBJECTDATAFORMAT> format;
   // A shallow copy: its rgodf still points at the caller's array, so read the entries from format
   // instead.
   DIDATAFORMAT formatHeader = {};
   // Must be exactly as long as the data size the device under test asks for, or GetDeviceState
   // fails.
   std::vector<U8> state;
   // Each inner vector answers one GetDeviceData call; an empty queue answers with no records.
   std::deque<std::vector<DIDEVICEOBJECTDATA>> reads;
   bool overflowNextRead = false;
   HRESULT nextReadFailure = DI_OK;
   DWORD bufferSize = 0;
   U32 acquires = 0, stateReads = 0;
   // The range reported for every object, so a raw axis value of 65535 is the upper end and comes
   // out as 1.0.
   LONG rangeMin = 0, rangeMax = 65535;

   FakeDevice() { caps.dwSize = sizeof(caps); }

   HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
   // The counts are constants and Release never deletes: the fixture owns the fake, whatever the
   // code under test releases.
   ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
   ULONG STDMETHODCALLTYPE Release() override { return 1; }
   HRESULT STDMETHODCALLTYPE GetCapabilities(LPDIDEVCAPS out) override
   {
      *out = caps;
      return DI_OK;
   }
   // Ignores the flags and offers every object in list order, until the callback answers something
   // other than DIENUM_CONTINUE.
   HRESULT STDMETHODCALLTYPE EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, LPVOID context, DWORD) override
   {
      for (const DIDEVICEOBJECTINSTANCEW& object : objects)
         if (callback(&object, context) != DIENUM_CONTINUE)
            break;
      return DI_OK;
   }
   HRESULT STDMETHODCALLTYPE GetProperty(REFGUID property, LPDIPROPHEADER header) override
   {
      // DIPROP_ identifiers are small integers cast to GUID references, with no GUID stored behind
      // them. Only their addresses can be compared; comparing values would read from an invalid
      // address.
      if (&property != &DIPROP_RANGE)
         return DIERR_UNSUPPORTED;
      DIPROPRANGE* range = reinterpret_cast<DIPROPRANGE*>(header);
      range->lMin = rangeMin;
      range->lMax = rangeMax;
      return DI_OK;
   }
   // Keeps the buffer size for the tests to check; any other property is accepted and dropped.
   HRESULT STDMETHODCALLTYPE SetProperty(REFGUID property, LPCDIPROPHEADER header) override
   {
      if (&property == &DIPROP_BUFFERSIZE)
         bufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
      return DI_OK;
   }
   HRESULT STDMETHODCALLTYPE Acquire() override
   {
      acquires++;
      return DI_OK;
   }
   HRESULT STDMETHODCALLTYPE Unacquire() override { return DI_OK; }
   HRESULT STDMETHODCALLTYPE GetDeviceState(DWORD size, LPVOID data) override
   {
      stateReads++;
      if (size != state.size())
         return DIERR_INVALIDPARAM;
      dMemcpy(data, state.data(), size);
      return DI_OK;
   }
   // Answers in a fixed order: a wrong record size, a planned failure, an empty queue, then one
   // batch. A planned failure leaves the queue untouched, and an overflow flag waits until there
   // is a batch to deliver.
   HRESULT STDMETHODCALLTYPE GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA out, LPDWORD count, DWORD) override
   {
      if (recordSize != sizeof(DIDEVICEOBJECTDATA))
         return DIERR_INVALIDPARAM;
      if (nextReadFailure != DI_OK)
      {
         // Cleared before returning, so the failure happens once and a retry after reacquiring
         // succeeds.
         const HRESULT failure = nextReadFailure;
         nextReadFailure = DI_OK;
         return failure;
      }
      if (reads.empty())
      {
         *count = 0;
         return DI_OK;
      }
      // Copied, not referenced, because pop_front would destroy the batch while it is still being
      // read. Records beyond the caller's capacity are dropped with it, not kept for the next
      // call.
      const std::vector<DIDEVICEOBJECTDATA> batch = reads.front();
      reads.pop_front();
      *count = DWORD(batch.size()) < *count ? DWORD(batch.size()) : *count;
      for (DWORD i = 0; i < *count; i++)
         out[i] = batch[i];
      // The overflow is reported together with its records. DI_BUFFEROVERFLOW is a success code,
      // so a caller that tests only for failure would miss it.
      const bool overflow = overflowNextRead;
      overflowNextRead = false;
      return overflow ? DI_BUFFEROVERFLOW : DI_OK;
   }
   HRESULT STDMETHODCALLTYPE SetDataFormat(LPCDIDATAFORMAT data) override
   {
      formatHeader = *data;
      // Copies the entries themselves, so the tests can look at them without relying on the
      // lifetime of the caller's array.
      format.assign(data->rgodf, data->rgodf + data->dwNumObjs);
      return DI_OK;
   }
   HRESULT STDMETHODCALLTYPE SetEventNotification(HANDLE) override { return DI_OK; }
   HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD) override { return DI_OK; }
   // The interface's methods are pure virtual, so even the ones these tests have no use for need a
   // body before the class can be instantiated.
   HRESULT STDMETHODCALLTYPE GetObjectInfo(LPDIDEVICEOBJECTINSTANCEW, DWORD, DWORD) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE GetDeviceInfo(LPDIDEVICEINSTANCEW) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE RunControlPanel(HWND, DWORD) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE, DWORD, REFGUID) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE CreateEffect(REFGUID, LPCDIEFFECT, LPDIRECTINPUTEFFECT*, LPUNKNOWN) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE EnumEffects(LPDIENUMEFFECTSCALLBACKW, LPVOID, DWORD) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE GetEffectInfo(LPDIEFFECTINFOW, REFGUID) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE GetForceFeedbackState(LPDWORD) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE SendForceFeedbackCommand(DWORD) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID, DWORD) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE Escape(LPDIEFFESCAPE) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE Poll() override { return DI_OK; }
   HRESULT STDMETHODCALLTYPE SendDeviceData(DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE EnumEffectsInFile(LPCWSTR, LPDIENUMEFFECTSINFILECALLBACK, LPVOID, DWORD) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE WriteEffectToFile(LPCWSTR, DWORD, LPDIFILEEFFECT, DWORD) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE BuildActionMap(LPDIACTIONFORMATW, LPCWSTR, DWORD) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE SetActionMap(LPDIACTIONFORMATW, LPCWSTR, DWORD) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE GetImageInfo(LPDIDEVICEIMAGEINFOHEADERW) override { return E_NOTIMPL; }
};

/// A DirectInput interface that creates the one fake device.
class FakeInput : public IDirectInput8W
{
public:
   explicit FakeInput(FakeDevice& device) : mDevice(device) {}
   HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
   ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
   ULONG STDMETHODCALLTYPE Release() override { return 1; }
   // Hands out the same device whatever GUID is asked for, without counting a reference.
   HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID, LPDIRECTINPUTDEVICE8W* device, LPUNKNOWN) override
   {
      *device = &mDevice;
      return DI_OK;
   }
   // Reports success without calling back: the tests construct each DInputDevice directly from
   // instanceOf.
   HRESULT STDMETHODCALLTYPE EnumDevices(DWORD, LPDIENUMDEVICESCALLBACKW, LPVOID, DWORD) override { return DI_OK; }
   HRESULT STDMETHODCALLTYPE GetDeviceStatus(REFGUID) override { return DI_OK; }
   HRESULT STDMETHODCALLTYPE RunControlPanel(HWND, DWORD) override { return DI_OK; }
   HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE, DWORD) override { return DI_OK; }
   HRESULT STDMETHODCALLTYPE FindDevice(REFGUID, LPCWSTR, LPGUID) override { return E_NOTIMPL; }
   HRESULT STDMETHODCALLTYPE EnumDevicesBySemantics(LPCWSTR, LPDIACTIONFORMATW, LPDIENUMDEVICESBYSEMANTICSCBW, LPVOID,
                                                    DWORD) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE ConfigureDevices(LPDICONFIGUREDEVICESCALLBACK, LPDICONFIGUREDEVICESPARAMSW, DWORD,
                                              LPVOID) override
   {
      return E_NOTIMPL;
   }

private:
   FakeDevice& mDevice;
};

// The tests show how the kind word picks the name: 0x413 becomes keyboard0, 0x212 mouse0 and 0x414
// joystick0.
DIDEVICEINSTANCEW instanceOf(DWORD deviceKind)
{
   DIDEVICEINSTANCEW instance = {};
   instance.dwSize = sizeof(instance);
   instance.dwDevType = deviceKind;
   return instance;
}

// The offset is the object's byte position in the data format, not its scan code: the second key
// laid out is at offset 1.
DIDEVICEOBJECTDATA record(DWORD offset, DWORD value)
{
   DIDEVICEOBJECTDATA data = {};
   data.dwOfs = offset;
   data.dwData = value;
   return data;
}

class WindowsDInput : public ::testing::Test
{
protected:
   void SetUp() override
   {
      winTest::game().clear();
      winTest::clearLines();
      // The modifiers and key table outlive a single device, so each test has to start from a
      // clean set.
      WinDInput::resetSharedState();
      WinDInput::gInterface = &input;
   }
   // Devices local to a test body are already destroyed when this runs, so they still see the
   // interface in their destructors.
   void TearDown() override { WinDInput::gInterface = nullptr; }

   // Declared before input, which keeps a reference to it and so must be destroyed first.
   FakeDevice fake;
   FakeInput input{fake};
};
} // namespace

TEST_F(WindowsDInput, AKeyboardSetsItsFormatAndResynchronisesOnceAfterAnOverflow)
{
   fake.caps.dwButtons = 4;
   fake.objects = {objectOf(GUID_Key, keyWord(0x2A)), objectOf(GUID_Key, keyWord(0x1E)),
                   objectOf(GUID_Unknown, keyWord(0x50)), objectOf(GUID_Key, keyWord(0x30))};
   // The data size follows the plan, at four bytes a slot: 4 planned buttons give 16 bytes,
   // although only three keys are kept and they use three bytes. All zero means every key is up.
   fake.state.assign(16, 0);
   {
      // The inner block destroys the keyboard before the shared modifiers are checked at the end.
      DInputDevice keyboard(instanceOf(0x413));
      EXPECT_STREQ(keyboard.getDeviceName(), "keyboard0");
      ASSERT_TRUE(keyboard.create());
      EXPECT_TRUE(winTest::hasLine("   keyboard0 input device created."));
      ASSERT_EQ(fake.format.size(), 3u) << "the unknown object is left out";
      EXPECT_EQ(fake.formatHeader.dwDataSize, 16u);
      EXPECT_EQ(fake.formatHeader.dwFlags, DWORD(DIDF_ABSAXIS));
      // Skipping the unknown object leaves no gap: the three kept keys take offsets 0, 1 and 2.
      EXPECT_EQ(fake.format[2].dwOfs, 2u);
      EXPECT_EQ(fake.format[2].dwType, keyWord(0x30));
      EXPECT_EQ(fake.bufferSize, DInputDevice::BufferedRecords);

      EXPECT_FALSE(keyboard.process()) << "nothing is read before it is acquired";
      ASSERT_TRUE(keyboard.acquire());
      EXPECT_TRUE(winTest::hasLine("keyboard0 input device acquired."));
      // Acquired: the keys are compared with the table once, then the buffer is read.
      fake.reads = {{record(0, 0x80), record(1, 0x80)}};
      EXPECT_TRUE(keyboard.process());
      // The one state read is the comparison after acquiring. Both sides have every key up, so it
      // posts nothing and the two events below come from the buffer.
      EXPECT_EQ(fake.stateReads, 1u);
      std::vector<InputEvent> events = winTest::game().inputs();
      ASSERT_EQ(events.size(), 2u);
      EXPECT_EQ(events[0].objectCode, KEY_LSHIFT);
      EXPECT_EQ(events[0].modifiers, 0);
      EXPECT_EQ(events[1].objectCode, KEY_A);
      EXPECT_EQ(events[1].modifiers, ModLShift);

      // One overflowing read: one error, one resynchronisation before the next read.
      winTest::game().clear();
      // The overflowing batch still delivers its record, A going up, but says nothing of shift,
      // which the shared table goes on holding as down. The later calls must not repeat the error
      // or the state read.
      fake.overflowNextRead = true;
      fake.reads = {{record(1, 0)}};
      EXPECT_TRUE(keyboard.process());
      EXPECT_TRUE(keyboard.process());
      EXPECT_TRUE(keyboard.process());
      EXPECT_EQ(winTest::gErrors,
                std::vector<std::string>{"DInputDevice::processAsync -- keyboard0 input device's event buffer overflowed!"});
      // One read after acquiring and one after the overflow; a third would mean the
      // resynchronisation repeats on every call.
      EXPECT_EQ(fake.stateReads, 2u);
      // The real state has shift up too: the resynchronisation breaks it.
      events = winTest::game().inputs();
      ASSERT_EQ(events.size(), 2u);
      EXPECT_EQ(events[0].objectCode, KEY_A);
      EXPECT_EQ(events[1].objectCode, KEY_LSHIFT);
      EXPECT_EQ(events[1].action, ActionBreak);
   }
   // Shift's break has to go through the shared state as well; otherwise later events would still
   // carry ModLShift.
   EXPECT_EQ(WinDInput::gShared.modifiers, 0);
}

TEST_F(WindowsDInput, LostInputIsAcquiredAgainAtOnce)
{
   fake.caps.dwButtons = 1;
   fake.objects = {objectOf(GUID_Button, DIDFT_PSHBUTTON)};
   DInputDevice mouse(instanceOf(0x212));
   EXPECT_STREQ(mouse.getDeviceName(), "mouse0");
   ASSERT_TRUE(mouse.create());
   // A mouse asks for relative axes, where the keyboard above set DIDF_ABSAXIS.
   EXPECT_EQ(fake.formatHeader.dwFlags, DWORD(DIDF_RELAXIS));
   ASSERT_TRUE(mouse.acquire());
   // Fails a single read. That call to process returns false, yet the device is acquired again
   // before it returns: two acquires in all, and the message logged twice.
   fake.nextReadFailure = DIERR_INPUTLOST;
   EXPECT_FALSE(mouse.process());
   EXPECT_EQ(fake.acquires, 2u);
   EXPECT_TRUE(mouse.isAcquired());
   EXPECT_EQ(winTest::countLines("mouse0 input device acquired."), 2u);
}

TEST_F(WindowsDInput, APolledJoystickPostsHatsAndButtonsFromItsSecondPoll)
{
   // One axis, one button and two hats make 4 slots, hence the 16 bytes of state below.
   fake.caps.dwAxes = 1;
   fake.caps.dwButtons = 1;
   fake.caps.dwPOVs = 2;
   fake.caps.dwFlags = DIDC_POLLEDDEVICE;
   fake.objects = {objectOf(GUID_XAxis, axisWord(0)), objectOf(GUID_Button, DIDFT_PSHBUTTON),
                   objectOf(GUID_POV, DIDFT_POV), objectOf(GUID_POV, DIDFT_POV | DIDFT_MAKEINSTANCE(1))};
   // Axis at 0, button at 4, the hats at 8 and 12.
   fake.state.assign(16, 0);
   const U32 full = 65535, up = 0, right = 9000, left = 27000;
   // Values go in as native 32-bit words at the offsets the layout gives. Both hats already point
   // up here, so the first poll has hat positions that it must hold back.
   dMemcpy(&fake.state[0], &full, 4);
   dMemcpy(&fake.state[8], &up, 4);
   dMemcpy(&fake.state[12], &up, 4);
   DInputDevice joystick(instanceOf(0x414));
   EXPECT_STREQ(joystick.getDeviceName(), "joystick0");
   ASSERT_TRUE(joystick.create());
   EXPECT_EQ(fake.bufferSize, 16u) << "a polled device's buffer is its data size";
   EXPECT_STREQ(joystick.getJoystickAxesString(), "1\tX");
   ASSERT_TRUE(joystick.acquire());

   ASSERT_TRUE(joystick.process());
   std::vector<InputEvent> events = winTest::game().inputs();
   ASSERT_EQ(events.size(), 1u) << "the first poll posts the axis only";
   EXPECT_EQ(events[0].objectType, AxisX);
   EXPECT_FLOAT_EQ(events[0].value, 1.0f);

   winTest::game().clear();
   // The high bit marks a button as down.
   fake.state[4] = 0x80;
   dMemcpy(&fake.state[8], &right, 4);
   dMemcpy(&fake.state[12], &left, 4);
   ASSERT_TRUE(joystick.process());
   events = winTest::game().inputs();
   std::vector<std::pair<U16, U8>> posted;
   for (const InputEvent& event : events)
      posted.push_back({event.objectCode, event.action});
   // Events follow the order of the objects. The axis is posted again although its value did not
   // change, and each hat breaks its old direction before making the new one: 0 to 9000 is up to
   // right, 0 to 27000 up to left.
   const std::vector<std::pair<U16, U8>> expected = {{0, ActionMove},
                                                     {KEY_BUTTON0, ActionMake},
                                                     {PovUp, ActionBreak},
                                                     {PovRight, ActionMake},
                                                     {PovUp2, ActionBreak},
                                                     {PovLeft2, ActionMake}};
   EXPECT_EQ(posted, expected);
}

TEST_F(WindowsDInput, AnEnumerationPastThePlanFillsOnlyThePlannedSlots)
{
   // 4 + 4 + 2 plans 10 slots, or 40 bytes. The plan is a total and not a quota for each kind: the
   // first ten objects are 4 axes and 6 buttons, so buttons also fill the slots counted for hats.
   fake.caps.dwAxes = 4;
   fake.caps.dwButtons = 4;
   fake.caps.dwPOVs = 2;
   // The first four objects take the four axis kinds in turn, and the remaining 296 are buttons.
   const GUID* kinds[] = {&GUID_XAxis, &GUID_YAxis, &GUID_RxAxis, &GUID_Slider, &GUID_Button};
   for (U32 i = 0; i < 300; i++)
      fake.objects.push_back(objectOf(*kinds[i < 4 ? i : 4], i < 4 ? axisWord(i) : DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(i)));
   DInputDevice joystick(instanceOf(0x415));
   ASSERT_TRUE(joystick.create());
   EXPECT_EQ(fake.format.size(), 10u);
   EXPECT_EQ(fake.formatHeader.dwDataSize, 40u);
   for (const DIOBJECTDATAFORMAT& entry : fake.format)
      EXPECT_LT(entry.dwOfs, 40u);
   EXPECT_STREQ(joystick.getJoystickAxesString(), "4\tX\tY\tR\tS");
}
