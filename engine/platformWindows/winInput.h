// The Windows input module: the DirectInput 8 manager (DInput8.dll loaded
// by name; it enumerates and owns the DirectInput devices of winDInput.h),
// the activation rules, the character table of the keyboard layout and the
// clipboard.
#pragma once

#include "platform/platformInput.h"
#include "platformWindows/winKeyTables.h"

class DInputDevice;

class DInputManager : public InputManager
{
public:
   bool onAdd() override;
   void onRemove() override;
   bool enable() override;
   void disable() override;
   void process() override;

   void activateKeyboard();
   void deactivateKeyboard();
   void activateMouse();
   void deactivateMouse();
   void activateJoystick();
   void deactivateJoystick();
   bool isKeyboardActive() const { return mKeyboardActive; }
   bool isMouseActive() const { return mMouseActive; }
   bool isJoystickActive() const { return mJoystickActive; }
   U32 getJoystickCount() const;
   /// The joystick of that number, or none.
   DInputDevice* findJoystick(U32 number) const;

private:
   bool enumerateDevices();
   /// Acquires a kind when DirectInput is enabled and active and its
   /// preference is set (active then tells whether it was acquired).
   bool activateKind(bool preference, bool& active, S32 type, U32 number);
   void deactivateKind(bool& active, S32 type);
   /// Acquires every member of type (-1 all) and number (255 or more all); true when one was.
   bool acquire(S32 type, U32 number);
   void unacquire(S32 type, U32 number);

   void* mLibrary = nullptr;
   void* mDirectInput = nullptr;
   bool mKeyboardActive = false;
   bool mMouseActive = false;
   bool mJoystickActive = false;
};

namespace WinInput
{
/// The DirectInput manager exists and its mouse (keyboard) is active.
bool isDirectInputMouseActive();
bool isDirectInputKeyboardActive();
/// The layout's characters, built by Input::init.
const WinKeys::CharacterTable& characterTable();
} // namespace WinInput
