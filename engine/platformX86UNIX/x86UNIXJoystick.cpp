// Joystick devices: polled through the backend every frame while active.
#include <cstdlib>

#include "console/console.h"
#include "platform/platform.h"
#include "platform/platformInput.h"
#include "platformX86UNIX/x86UNIXInputManager.h"

namespace
{
// Stateless adapter: each call passes straight to SDL, and the void* handles that open returns are
// SDL_Joystick pointers, cast back on each use. A handle must therefore only be given to the
// backend that opened it.
class SDLJoystickBackend : public JoystickBackend
{
public:
   bool init() override { return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }
   const char* getError() override { return SDL_GetError(); }
   S32 count() override { return SDL_NumJoysticks(); }
   // With joystick events ignored, SDL no longer refreshes joystick state while pumping events, so
   // axis, button and hat return stale values until update is called.
   void ignoreEvents() override { SDL_JoystickEventState(SDL_IGNORE); }
   const char* name(S32 index) override { return SDL_JoystickName(index); }
   void* open(S32 index) override { return SDL_JoystickOpen(index); }
   void close(void* handle) override { SDL_JoystickClose(static_cast<SDL_Joystick*>(handle)); }
   S32 numAxes(void* h) override { return SDL_JoystickNumAxes(static_cast<SDL_Joystick*>(h)); }
   S32 numButtons(void* h) override { return SDL_JoystickNumButtons(static_cast<SDL_Joystick*>(h)); }
   S32 numHats(void* h) override { return SDL_JoystickNumHats(static_cast<SDL_Joystick*>(h)); }
   S32 numBalls(void* h) override { return SDL_JoystickNumBalls(static_cast<SDL_Joystick*>(h)); }
   S16 axis(void* h, S32 i) override { return SDL_JoystickGetAxis(static_cast<SDL_Joystick*>(h), i); }
   bool button(void* h, S32 i) override { return SDL_JoystickGetButton(static_cast<SDL_Joystick*>(h), i) != 0; }
   U8 hat(void* h, S32 i) override { return SDL_JoystickGetHat(static_cast<SDL_Joystick*>(h), i); }
   void update() override { SDL_JoystickUpdate(); }
};

SDLJoystickBackend gSDLBackend;
// Points at the static object from the start, so getJoystickBackend can dereference it without a
// check.
JoystickBackend* gBackend = &gSDLBackend;

/// The default role of an axis by its index when no preference names one.
S32 defaultAxisType(S32 index)
{
   static const S32 defaults[] = {AxisX, AxisY, AxisZ, AxisRX, AxisRY, AxisRZ, AxisSlider};
   return index >= 0 && index < 7 ? defaults[index] : -1;
}

/// The role by index when the preference's first word names no axis.
S32 fallbackAxisType(S32 index)
{
   // Differs from defaultAxisType from index 2 on: there an empty preference gives AxisZ, while
   // one with an unrecognised first word gives AxisRZ. Indexes 4 and up get no role here.
   static const S32 fallback[] = {AxisX, AxisY, AxisRZ, AxisSlider};
   return index >= 0 && index < 4 ? fallback[index] : -1;
}

/// The hat bits of SDL.
constexpr U8 HatUp = 1, HatRight = 2, HatDown = 4, HatLeft = 8;
} // namespace

JoystickBackend& getJoystickBackend() { return *gBackend; }
// The pointer is borrowed, not owned, so the backend must outlive its use; null goes back to SDL.
// Swap only while no device is active, because deactivate closes its handle through whichever
// backend is installed at that moment.
void setJoystickBackend(JoystickBackend* backend) { gBackend = backend ? backend : &gSDLBackend; }

// The button and hat vectors are sized once from the counts read here, and activate does not count
// again. If the joystick cannot be opened now, the counts stay 0 and the vectors empty.
JoystickInputDevice::JoystickInputDevice(U8 joystickNumber) : mJoystickNumber(joystickNumber)
{
   dSprintf(mDeviceName, sizeof(mDeviceName), "joystick%d", S32(joystickNumber));
   readCounts();
   mButtonState.assign(size_t(mNumButtons), 0);
   mHatState.assign(size_t(mNumHats), 0);
}

JoystickInputDevice::~JoystickInputDevice() { deactivate(); }

bool JoystickInputDevice::readCounts()
{
   JoystickBackend& backend = getJoystickBackend();
   // Remembers whether the handle was opened just for counting. Such a handle is closed again
   // below, so a device that is built but not activated does not keep the joystick open.
   const bool openedHere = !mHandle;
   if (openedHere)
      mHandle = backend.open(mJoystickNumber);
   if (!mHandle)
   {
      Con::printf("Unable to open %s: %s", mDeviceName, backend.getError());
      return false;
   }
   mNumAxes = std::max(0, backend.numAxes(mHandle));
   mNumButtons = std::max(0, backend.numButtons(mHandle));
   mNumHats = std::max(0, backend.numHats(mHandle));
   mNumBalls = std::max(0, backend.numBalls(mHandle));
   configureAxes();
   if (openedHere)
   {
      backend.close(mHandle);
      mHandle = nullptr;
   }
   return true;
}

JoystickAxis JoystickInputDevice::parseAxisPreference(const char* value, S32 index)
{
   JoystickAxis axis;
   if (!value || !*value)
   {
      axis.type = defaultAxisType(index);
      return axis;
   }
   char text[256];
   dStrcpyBounded(text, sizeof(text), value);
   char* word = dStrtok(text, " ");
   const U16 named = getAxisCode(word);
   // A code of 0 means the word names no axis. For example, an unknown word followed by -1000 at
   // index 2 gives AxisRZ with minimum -1000, and the maximum keeps its default 32767 because
   // there is no third word.
   axis.type = named ? S32(named) : fallbackAxisType(index);
   if ((word = dStrtok(nullptr, " ")) != nullptr)
      axis.minimum = dAtoi(word);
   if ((word = dStrtok(nullptr, " ")) != nullptr)
      axis.maximum = dAtoi(word);
   return axis;
}

void JoystickInputDevice::configureAxes()
{
   mAxes.clear();
   char name[96];
   for (S32 i = 0; i < mNumAxes; ++i)
   {
      dSprintf(name, sizeof(name), "$Pref::Input::Joystick%d::Axis%d", S32(mJoystickNumber), i);
      mAxes.push_back(parseAxisPreference(Con::getVariable(name), i));
   }
}

// Each side of 0 is scaled by its own limit. With a range of -1000 to 1000, raw 500 gives 0.5, and
// raw -2000 gives 2000 / -1000 = -2, clamped to -1. Raw is an S32, so negating -32768 does not
// overflow.
F32 JoystickInputDevice::axisValue(S32 raw, const JoystickAxis& axis)
{
   // A range side on the wrong side of 0 would divide by zero or flip the sign.
   const S32 minimum = axis.minimum < 0 ? axis.minimum : -32768;
   const S32 maximum = axis.maximum > 0 ? axis.maximum : 32767;
   F32 value = 0.0f;
   if (raw < 0)
      value = F32(-raw) / F32(minimum);
   else if (raw > 0)
      value = F32(raw) / F32(maximum);
   return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

bool JoystickInputDevice::activate()
{
   // An active device returns before configureAxes, so a changed axis preference takes effect only
   // after deactivate and a new activate.
   if (mActive)
      return true;
   JoystickBackend& backend = getJoystickBackend();
   mHandle = backend.open(mJoystickNumber);
   if (!mHandle)
   {
      Con::printf("Unable to activate %s: %s", mDeviceName, backend.getError());
      return false;
   }
   configureAxes();
   mActive = true;
   return true;
}

// Can be called repeatedly: the first call clears mHandle and mActive, so a later one, such as the
// destructor's, does not close the handle twice. It posts no breaks; that is the work of
// releaseHeld.
void JoystickInputDevice::deactivate()
{
   if (mHandle && mActive)
      getJoystickBackend().close(mHandle);
   if (mActive)
      mHandle = nullptr;
   mActive = false;
}

void JoystickInputDevice::post(U16 objectType, U16 objectCode, U8 action, F32 value)
{
   UInputManager* manager = dynamic_cast<UInputManager*>(Input::getManager());
   postInputRecord(InputEvent::make(JoystickDeviceType, mJoystickNumber, objectType, objectCode, action, value,
                                    manager ? manager->getModifiers() : 0));
}

std::vector<InputEvent> JoystickInputDevice::hatChange(U8 joystickNumber, U8 oldBits, U8 newBits, U8 modifiers)
{
   std::vector<InputEvent> events;
   if (oldBits == newBits)
      return events;
   auto add = [&](U16 code, bool press) {
      events.push_back(InputEvent::make(JoystickDeviceType, joystickNumber, ObjectPov, code,
                                        press ? ActionMake : ActionBreak, press ? 1.0f : 0.0f, modifiers));
   };
   // Only changed bits produce events, and breaks go out before makes. Moving from up-right (3) to
   // down-right (6) gives cleared = 1 and set = 4: a break for PovUp, then a make for PovDown,
   // while right stays held without an event.
   const U8 cleared = oldBits & U8(~newBits);
   const U8 set = newBits & U8(~oldBits);
   if (cleared & HatUp)
      add(PovUp, false);
   else if (cleared & HatDown)
      add(PovDown, false);
   if (cleared & HatLeft)
      add(PovLeft, false);
   else if (cleared & HatRight)
      add(PovRight, false);
   if (set & HatUp)
      add(PovUp, true);
   else if (set & HatDown)
      add(PovDown, true);
   if (set & HatLeft)
      add(PovLeft, true);
   else if (set & HatRight)
      add(PovRight, true);
   return events;
}

// Reads the state last fetched by the backend's update, which is not called here and so has to run
// earlier in the frame.
bool JoystickInputDevice::process()
{
   UInputManager* manager = dynamic_cast<UInputManager*>(Input::getManager());
   if (!mActive || !manager)
      return false;
   JoystickBackend& backend = getJoystickBackend();
   // Axes are posted on every call, even when unmoved; buttons and hats below are posted only when
   // they differ from the remembered state.
   for (size_t i = 0; i < mAxes.size(); ++i)
      if (mAxes[i].type != -1)
         post(U16(mAxes[i].type), 0, ActionMove, axisValue(backend.axis(mHandle, S32(i)), mAxes[i]));
   for (size_t i = 0; i < mButtonState.size(); ++i)
   {
      const bool pressed = backend.button(mHandle, S32(i));
      if (pressed == (mButtonState[i] != 0))
         continue;
      mButtonState[i] = pressed;
      post(ObjectButton, U16(KEY_BUTTON0 + (i & 0xFF)), pressed ? ActionMake : ActionBreak, pressed ? 1.0f : 0.0f);
   }
   for (size_t i = 0; i < mHatState.size(); ++i)
   {
      const U8 bits = backend.hat(mHandle, S32(i));
      if (bits == mHatState[i])
         continue;
      for (const InputEvent& e : hatChange(mJoystickNumber, mHatState[i], bits, manager->getModifiers()))
         postInputRecord(e);
      // Stored only after the loop, since hatChange needs the previous bits to work out what was
      // released.
      mHatState[i] = bits;
   }
   return true;
}

// Works from the remembered state alone, without the backend or mActive, so it needs no open
// handle. Clearing each entry makes a second call post nothing; a control still held at the next
// process call is posted as a new make.
void JoystickInputDevice::releaseHeld()
{
   for (size_t i = 0; i < mButtonState.size(); ++i)
      if (mButtonState[i])
      {
         post(ObjectButton, U16(KEY_BUTTON0 + (i & 0xFF)), ActionBreak, 0.0f);
         mButtonState[i] = 0;
      }
   UInputManager* manager = dynamic_cast<UInputManager*>(Input::getManager());
   for (size_t i = 0; i < mHatState.size(); ++i)
      if (mHatState[i])
      {
         for (const InputEvent& e : hatChange(mJoystickNumber, mHatState[i], 0, manager ? manager->getModifiers() : 0))
            postInputRecord(e);
         mHatState[i] = 0;
      }
}
