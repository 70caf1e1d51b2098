// Input start-up, activation, the DirectInput manager, its console
// functions, the character table and the clipboard.
#include "platformWindows/winDInput.h"

#include "console/console.h"
#include "console/stringStack.h"
#include "console/consoleTypes.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformWindows/winInput.h"
#include "platformWindows/winState.h"

namespace
{
// The wide-character DirectInput 8 interface.
const GUID DirectInput8W = {0xBF798031, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
// These three values go to EnumDevices in enumerateDevices: two single device types and one class
// that covers the game controllers.
constexpr U32 KeyboardDeviceKind = 0x13;
constexpr U32 MouseDeviceKind = 0x12;
constexpr U32 GameControllerClass = 4;
constexpr U32 JoystickType = 3;
constexpr U32 AllNumbers = 255;

// Created by Input::init and null when DirectInput could not be enabled. It can also exist while
// disabled, so most users go through enabledManager instead of testing the pointer.
DInputManager* gManager = nullptr;
// Set by Input::activate and cleared by Input::deactivate. While false, no kind can be activated
// and no device is polled.
bool gActive = false;
// Which kinds were active at the last deactivate, for the next activate to restore. They start
// true so that the first activation tries each kind its preference allows.
bool gSavedKeyboard = true, gSavedMouse = true, gSavedJoystick = true;
// The user's preferences, tied to console variables by loadPreferences. They say what may be
// activated; the manager's own flags say what is active.
bool gKeyboardEnabled = true, gMouseEnabled = false, gJoystickEnabled = false;
WinKeys::CharacterTable gCharacters;

typedef HRESULT(WINAPI* DirectInputCreate)(HINSTANCE, DWORD, REFIID, void**, IUnknown*);

// Runs inside EnumDevices, once per attached device. A device that cannot be created is taken out
// and deleted here; the others belong to the manager until disable() deletes them. Enumeration
// continues either way, so one failing device does not hide those after it.
BOOL CALLBACK addDevice(const DIDEVICEINSTANCEW* instance, void* data)
{
   DInputManager* manager = static_cast<DInputManager*>(data);
   DInputDevice* device = new DInputDevice(*instance);
   manager->addObject(device);
   if (!device->create())
   {
      manager->removeObject(device);
      delete device;
   }
   return DIENUM_CONTINUE;
}

/// One ToAscii translation into an entry's character and dead-key flag.
void translate(U32 virtualKey, U32 scanCode, BYTE* state, U16& character, U8& dead)
{
   // ToAscii packs up to two 8-bit characters into the first word. For a result of 2 with out[0] =
   // 0x6160, out[1] is still 0, so the high byte 0x61 is taken. A result of 0 means no translation
   // and leaves the entry as it was.
   WORD out[2] = {0, 0};
   const int result = ToAscii(virtualKey, scanCode, state, out, 0);
   if (result == 1)
      character = out[0];
   else if (result == 2)
      character = out[1] ? out[1] : U16(out[0] >> 8);
   else if (result < 0)
   {
      // A negative result marks a dead key, such as an accent that waits for a letter. The accent
      // itself is stored and the flag tells it from an ordinary character. Without the second call
      // below, the pending accent would combine with the next key translated.
      character = out[0];
      dead = 1;
      // Clears the dead key from the layout's state.
      ToAscii(virtualKey, scanCode, state, out, 0);
   }
}

// Asks the current keyboard layout for the character of each engine key in three forms: plain,
// with Shift, and with Ctrl and Alt together. The result serves getKeyCode, getAscii and
// WinInput::characterTable. It is a snapshot, so a later change of layout shows only after another
// Input::init.
void buildCharacterTable()
{
   gCharacters = WinKeys::CharacterTable{};
   // One byte per virtual key, where 0x80 means held down. Each modifier is set for one
   // translation and cleared again, since the same array serves all the keys.
   BYTE state[256] = {};
   for (U16 key = KEY_ESCAPE; key < KeyCharTableSize; key++)
   {
      const U32 scanCode = WinKeys::scanCodeFromKey(key);
      // Keys without a scan code, such as the generic Shift, keep their empty entry.
      if (!scanCode)
         continue;
      const U32 virtualKey = MapVirtualKeyW(scanCode, 1);
      WinKeys::CharacterEntry& entry = gCharacters.entries[key];
      translate(virtualKey, scanCode, state, entry.plain, entry.plainDead);
      state[VK_SHIFT] = 0x80;
      translate(virtualKey, scanCode, state, entry.shifted, entry.shiftedDead);
      state[VK_SHIFT] = 0;
      // Windows treats Ctrl and Alt together as AltGr, which gives the third character on many
      // layouts.
      state[VK_CONTROL] = state[VK_MENU] = 0x80;
      translate(virtualKey, scanCode, state, entry.ctrlAlt, entry.ctrlAltDead);
      state[VK_CONTROL] = state[VK_MENU] = 0;
   }
}

bool isNtBefore5()
{
   OSVERSIONINFOW version;
   dMemset(&version, 0, sizeof(version));
   // GetVersionExW rejects a structure whose size field is not filled in.
   version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
   // An unknown version counts as too old, so DirectInput stays off, without the message below.
   if (!GetVersionExW(&version))
      return true;
#pragma GCC diagnostic pop
   if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 5)
   {
      Con::printf("  WinNT detected -- DirectInput not enabled.");
      return true;
   }
   return false;
}

// The common gate for code that needs a working manager: null both when there is none and when it
// is disabled.
DInputManager* enabledManager() { return gManager && gManager->isEnabled() ? gManager : nullptr; }
} // namespace

// ---- the manager ------------------------------------------------------------------

bool DInputManager::onAdd()
{
   if (!InputManager::onAdd())
      return false;
   // Takes all devices the manager holds at this point; the result is ignored, since having none
   // is no error.
   acquire(-1, AllNumbers);
   return true;
}

void DInputManager::onRemove()
{
   unacquire(-1, AllNumbers);
   InputManager::onRemove();
}

bool DInputManager::enable()
{
   // Starts from nothing, so a second call rebuilds the device list instead of adding the same
   // devices twice.
   disable();
   // Loading by name lets the program start on a system without the DLL; a missing one just means
   // that DirectInput is not enabled.
   mLibrary = LoadLibraryW(L"DInput8.dll");
   if (!mLibrary)
      return false;
   DirectInputCreate create =
      reinterpret_cast<DirectInputCreate>(reinterpret_cast<void*>(GetProcAddress(HMODULE(mLibrary), "DirectInput8Create")));
   // The steps run in order and stop at the first failure: entry point, interface, devices.
   // disable() then undoes whatever part had been set up, so a false return leaves no library or
   // interface behind.
   if (!create || FAILED(create(gWinState.instance ? gWinState.instance : GetModuleHandleW(nullptr), 0x0800,
                                DirectInput8W, &mDirectInput, nullptr)) ||
       !enumerateDevices())
   {
      disable();
      return false;
   }
   mEnabled = true;
   return true;
}

bool DInputManager::enumerateDevices()
{
   IDirectInput8W* input = static_cast<IDirectInput8W*>(mDirectInput);
   // The shared state must be reset and the interface published before the enumeration, because
   // addDevice creates devices while EnumDevices is still running.
   WinDInput::resetSharedState();
   WinDInput::gInterface = input;
   for (U32 kind : {KeyboardDeviceKind, MouseDeviceKind, GameControllerClass})
      input->EnumDevices(kind, addDevice, this, DIEDFL_ATTACHEDONLY);
   // The results of EnumDevices are not examined, so a machine with no devices still counts as
   // enabled.
   return true;
}

void DInputManager::disable()
{
   // Teardown runs opposite to the set-up: devices are released and deleted, then the interface,
   // then the library. The DLL must stay loaded until Release has returned, as that code lives in
   // it. Each step copes with a part that was never created, which lets enable() call this at any
   // stage.
   unacquire(-1, AllNumbers);
   while (size() > 0)
   {
      // Removal shrinks the set, so index 0 is the next device each time.
      SimObject* device = at(0);
      removeObject(device);
      delete device;
   }
   if (mDirectInput)
      static_cast<IDirectInput8W*>(mDirectInput)->Release();
   // Clears the shared pointer only when it is this manager's interface.
   if (WinDInput::gInterface == mDirectInput)
      WinDInput::gInterface = nullptr;
   mDirectInput = nullptr;
   if (mLibrary)
      FreeLibrary(HMODULE(mLibrary));
   mLibrary = nullptr;
   mEnabled = false;
}

void DInputManager::process()
{
   for (U32 i = 0; i < size(); i++)
      if (DInputDevice* device = dynamic_cast<DInputDevice*>(at(i)))
         device->process();
}

bool DInputManager::acquire(S32 type, U32 number)
{
   // Type 4 is answered with true without touching a device.
   if (type == 4)
      return true;
   // The loop below calls acquire() before it looks at any. The other way round, the first success
   // would short-circuit the rest and leave the remaining devices unacquired. Type -1 with number
   // 255 matches every device; a joystick type with number 1 matches only the joystick of that
   // number.
   bool any = false;
   for (U32 i = 0; i < size(); i++)
      if (DInputDevice* device = dynamic_cast<DInputDevice*>(at(i)))
         if ((type < 0 || device->getType() == U32(type)) && (number >= AllNumbers || device->getNumber() == number))
            any = device->acquire() || any;
   return any;
}

void DInputManager::unacquire(S32 type, U32 number)
{
   if (type == 4)
      return;
   for (U32 i = 0; i < size(); i++)
      if (DInputDevice* device = dynamic_cast<DInputDevice*>(at(i)))
         if ((type < 0 || device->getType() == U32(type)) && (number >= AllNumbers || device->getNumber() == number))
            device->unacquire();
}

// True means that an attempt was made, not that it worked; the outcome is in active. When a
// condition refuses, active keeps its value.
bool DInputManager::activateKind(bool preference, bool& active, S32 type, U32 number)
{
   if (!mEnabled || !gActive || !preference)
      return false;
   active = acquire(type, number);
   return true;
}

// Looks at neither gActive nor the preference, so a kind can be released whatever they say. It
// releases every device of the type, including any that activation did not ask for.
void DInputManager::deactivateKind(bool& active, S32 type)
{
   if (!mEnabled || !active)
      return;
   unacquire(type, AllNumbers);
   active = false;
}

// Only the first keyboard is acquired; every mouse and joystick is.
void DInputManager::activateKeyboard() { activateKind(gKeyboardEnabled, mKeyboardActive, KeyboardDeviceType, 0); }
void DInputManager::deactivateKeyboard() { deactivateKind(mKeyboardActive, KeyboardDeviceType); }
void DInputManager::activateMouse() { activateKind(gMouseEnabled, mMouseActive, MouseDeviceType, AllNumbers); }
void DInputManager::deactivateMouse() { deactivateKind(mMouseActive, MouseDeviceType); }
void DInputManager::activateJoystick() { activateKind(gJoystickEnabled, mJoystickActive, JoystickType, AllNumbers); }
void DInputManager::deactivateJoystick() { deactivateKind(mJoystickActive, JoystickType); }

U32 DInputManager::getJoystickCount() const
{
   U32 count = 0;
   for (U32 i = 0; i < size(); i++)
      if (const DInputDevice* device = dynamic_cast<const DInputDevice*>(at(i)))
         count += device->getType() == JoystickType;
   return count;
}

// The manager keeps ownership; the pointer is good until disable() or enable() deletes the
// devices.
DInputDevice* DInputManager::findJoystick(U32 number) const
{
   for (U32 i = 0; i < size(); i++)
      if (DInputDevice* device = dynamic_cast<DInputDevice*>(at(i)))
         if (device->getType() == JoystickType && device->getNumber() == number)
            return device;
   return nullptr;
}

// ---- the input module ---------------------------------------------------------------

bool WinInput::isDirectInputMouseActive() { return enabledManager() && gManager->isMouseActive(); }
bool WinInput::isDirectInputKeyboardActive() { return enabledManager() && gManager->isKeyboardActive(); }
const WinKeys::CharacterTable& WinInput::characterTable() { return gCharacters; }

namespace Input
{
void init()
{
   Con::printf("Input Init:");
   // Ends an earlier session first, so init may be called again.
   destroy();
   gActive = false;
   gSavedKeyboard = gSavedMouse = gSavedJoystick = true;
   if (!isNtBefore5())
   {
      gManager = new DInputManager;
      if (!gManager->enable())
      {
         Con::printf("   DirectInput not enabled.");
         delete gManager;
         gManager = nullptr;
      }
      else
      {
         // The preference variables are registered only when DirectInput came up; otherwise the
         // built-in defaults stay.
         loadPreferences();
         Con::printf("   DirectInput enabled.");
      }
   }
   // Built whether or not DirectInput is enabled, since the character look-ups depend only on the
   // keyboard layout.
   buildCharacterTable();
   Con::printf(" ");
}

void destroy()
{
   if (enabledManager())
   {
      gManager->disable();
      delete gManager;
   }
   gManager = nullptr;
   gActive = false;
}

InputManager* getManager() { return gManager; }
bool enable() { return gManager && gManager->enable(); }
void disable()
{
   if (gManager)
      gManager->disable();
}
bool isEnabled() { return enabledManager() != nullptr; }
bool isActive() { return gActive; }

void activate()
{
   if (gWinState.window)
   {
      gWinState.savedImeContext = ImmGetContext(gWinState.window);
      ImmReleaseContext(gWinState.window, gWinState.savedImeContext);
   }
   // Runs before both returns below, so held modifiers are forgotten on each activation, with or
   // without DirectInput.
   Platform::setModifierState(0);
   // Off unless a script has set the variable.
   if (!Con::getBoolVariable("$enableDirectInput", false))
      return;
   DInputManager* manager = enabledManager();
   if (!manager || gActive)
      return;
   Con::printf("Activating DirectInput...");
   // Must be set before the activate calls below, because activateKind refuses while it is false.
   gActive = true;
   if (gSavedKeyboard)
      manager->activateKeyboard();
   // In a window the DirectInput mouse is released; it is activated only in full screen, and then
   // only if it was active before.
   if (!Video::isFullScreen())
      manager->deactivateMouse();
   else if (gSavedMouse)
      manager->activateMouse();
   if (gSavedJoystick)
      manager->activateJoystick();
}

void deactivate()
{
   DInputManager* manager = enabledManager();
   if (!manager || !gActive)
      return;
   // Read before the deactivate calls, which clear these same flags.
   gSavedKeyboard = manager->isKeyboardActive();
   gSavedMouse = manager->isMouseActive();
   gSavedJoystick = manager->isJoystickActive();
   manager->deactivateKeyboard();
   manager->deactivateMouse();
   manager->deactivateJoystick();
   gActive = false;
   Con::printf("DirectInput deactivated.");
}

// The pair saves and restores the active kinds and decides the mouse again for the current window
// or full-screen mode.
void reactivate()
{
   deactivate();
   activate();
}

void process()
{
   if (enabledManager() && gActive)
      gManager->process();
}

void loadPreferences()
{
   // Registered by address, so a script that writes the variable changes the flag itself. That
   // alone acquires nothing; the flag is read at the next activation.
   Con::addVariable("pref::Input::KeyboardEnabled", TypeBool, &gKeyboardEnabled);
   Con::addVariable("pref::Input::MouseEnabled", TypeBool, &gMouseEnabled);
   Con::addVariable("pref::Input::JoystickEnabled", TypeBool, &gJoystickEnabled);
}

U16 getKeyCode(U16 ch) { return gCharacters.keyCodeOf(ch); }
U16 getAscii(U16 keyCode, U32 form) { return gCharacters.characterOf(keyCode, form); }

// The position is relative to the window's client area, or to the screen when there is no window.
void setCursorPos(S32 x, S32 y)
{
   POINT point{x, y};
   if (gWinState.window)
      ClientToScreen(gWinState.window, &point);
   SetCursorPos(point.x, point.y);
}
} // namespace Input

// ---- clipboard --------------------------------------------------------------------------

const char* Platform::getClipboard()
{
   // No text, a clipboard held by another program and a failed lock all give the empty string.
   if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(nullptr))
      return "";
   const char* result = "";
   if (HANDLE data = GetClipboardData(CF_TEXT))
      if (const char* text = static_cast<const char*>(GlobalLock(data)))
      {
         const U32 length = dStrlen(text);
         // The text belongs to the clipboard and may not be used after it is closed, so the caller
         // gets a copy in a console return buffer, terminator included.
         char* buffer = Con::getReturnBuffer(length + 1);
         dMemcpy(buffer, text, length + 1);
         result = buffer;
         GlobalUnlock(data);
      }
   CloseClipboard();
   return result;
}

bool Platform::setClipboard(const char* text)
{
   if (!text || !OpenClipboard(nullptr))
      return false;
   const U32 size = dStrlen(text) + 1;
   // Clipboard data must be in movable global memory, and the size counts the terminator.
   HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
   bool stored = false;
   if (memory)
   {
      if (void* copy = GlobalLock(memory))
      {
         dMemcpy(copy, text, size);
         GlobalUnlock(memory);
         EmptyClipboard();
         // Once this succeeds the system owns the memory, and freeing it would be an error. On
         // failure, or when the lock failed, it is still ours and is freed below.
         stored = SetClipboardData(CF_TEXT, memory) != nullptr;
      }
      if (!stored)
         GlobalFree(memory);
   }
   CloseClipboard();
   return stored;
}

// ---- console functions ------------------------------------------------------------------

ConsoleFunction(activateKeyboard, bool, 1, 1, "")
{
   if (!gManager)
      return false;
   gManager->activateKeyboard();
   // Reports the real state, so it is false when the preference or inactive input kept the
   // keyboard from being acquired.
   return gManager->isKeyboardActive();
}

ConsoleFunction(deactivateKeyboard, void, 1, 1, "")
{
   if (gManager)
      gManager->deactivateKeyboard();
}

/// enableMouse and enableJoystick: the preference, then the activation while input is active.
static bool enableKind(bool& preference, bool active, void (DInputManager::*activateKind)(),
                       bool (DInputManager::*isKindActive)() const, const char* failed, const char* enabled)
{
   DInputManager* manager = enabledManager();
   if (!manager)
      return false;
   if (preference && active)
      return true;
   // Set before the activation, because activateKind refuses a kind whose preference is off. While
   // input is inactive, just the preference is recorded and the call succeeds.
   preference = true;
   if (gActive)
   {
      (manager->*activateKind)();
      // An acquisition that failed turns the preference off again.
      preference = (manager->*isKindActive)();
   }
   if (!preference)
   {
      Con::warnf("%s", failed);
      return false;
   }
   Con::printf("%s", enabled);
   return true;
}

ConsoleFunction(enableMouse, bool, 1, 1, "")
{
   return enableKind(gMouseEnabled, WinInput::isDirectInputMouseActive(), &DInputManager::activateMouse,
                     &DInputManager::isMouseActive, "DirectInput mouse failed to enable!", "DirectInput mouse enabled.");
}

ConsoleFunction(disableMouse, void, 1, 1, "")
{
   // Does nothing when the preference is already off.
   if (DInputManager* manager = enabledManager(); manager && gMouseEnabled)
   {
      manager->deactivateMouse();
      gMouseEnabled = false;
      Con::printf("DirectInput mouse disabled.");
   }
}

ConsoleFunction(enableJoystick, bool, 1, 1, "")
{
   return enableKind(gJoystickEnabled, enabledManager() && gManager->isJoystickActive(),
                     &DInputManager::activateJoystick, &DInputManager::isJoystickActive,
                     "DirectInput joystick failed to enable!", "DirectInput joystick enabled.");
}

ConsoleFunction(disableJoystick, void, 1, 1, "")
{
   if (DInputManager* manager = enabledManager(); manager && gJoystickEnabled)
   {
      manager->deactivateJoystick();
      gJoystickEnabled = false;
      Con::printf("DirectInput joystick disabled.");
   }
}

// Tells the preference, while isJoystickDetected below tells whether a device was found; either
// can be true without the other.
ConsoleFunction(isJoystickEnabled, bool, 1, 1, "") { return gJoystickEnabled; }

ConsoleFunction(isJoystickDetected, bool, 1, 1, "") { return enabledManager() && gManager->getJoystickCount() > 0; }

ConsoleFunction(getJoystickAxes, const char*, 2, 2, "(joystick number)")
{
   DInputManager* manager = enabledManager();
   const S32 number = dAtoi(argv[1]);
   // Negative numbers are refused before the cast, which would turn -1 into 4294967295. Text that
   // is no number reads as 0 and asks for the first joystick number.
   DInputDevice* joystick = manager && number >= 0 ? manager->findJoystick(U32(number)) : nullptr;
   return joystick ? joystick->getJoystickAxesString() : "";
}

ConsoleFunction(echoInputState, void, 1, 1, "")
{
   DInputManager* manager = enabledManager();
   if (!manager)
   {
      Con::printf("DirectInput is not enabled.");
      return;
   }
   // "Enabled" in the lines below is the preference and "active" is the manager's state, so
   // "enabled and inactive" is normal while input is deactivated.
   Con::printf("DirectInput is enabled %s.", gActive ? "and active" : "but inactive");
   Con::printf("- Keyboard is %sabled and %sactive.", gKeyboardEnabled ? "en" : "dis",
               manager->isKeyboardActive() ? "" : "in");
   Con::printf("- Mouse is %sabled and %sactive.", gMouseEnabled ? "en" : "dis", manager->isMouseActive() ? "" : "in");
   Con::printf("- Joystick is %sabled and %sactive.", gJoystickEnabled ? "en" : "dis",
               manager->isJoystickActive() ? "" : "in");
}
