// The Linux input manager: SDL keyboard, mouse and joystick events become
// InputEvent and MouseMoveEvent records (platform/platformInput.h).
//
// Concepts:
// - SDLkeysymMap turns each SDL 1.2 key symbol (0-322) into a key code; the
//   key character table gives each key code the characters it makes on the
//   user's X keyboard layout (plain, shifted, ctrl/alt). Both are filled by
//   enable from the one list of key rows in the source.
// - Joysticks are polled through JoystickBackend, a thin interface over SDL's
//   joystick calls; tests install a double of their own.
// - The per-class choices (keyboard, mouse, joystick enabled) are bound to
//   the "pref::Input::*Enabled" console variables. A console variable stays
//   bound for the whole run, so the choices live as long as the program.
//
// Rules: main thread only; X calls go through XDisplayScope.
#pragma once

#include <SDL/SDL.h>

#include <vector>

#include "platform/platformInput.h"

/// The SDL joystick calls the joystick devices use.
class JoystickBackend
{
public:
   virtual ~JoystickBackend() = default;
   /// Starts the joystick subsystem; false with getError telling why.
   virtual bool init() = 0;
   virtual const char* getError() = 0;
   virtual S32 count() = 0;
   /// Stops SDL from queueing joystick events (the devices poll).
   virtual void ignoreEvents() = 0;
   virtual const char* name(S32 index) = 0;
   /// None on failure.
   virtual void* open(S32 index) = 0;
   virtual void close(void* handle) = 0;
   virtual S32 numAxes(void* handle) = 0;
   virtual S32 numButtons(void* handle) = 0;
   virtual S32 numHats(void* handle) = 0;
   virtual S32 numBalls(void* handle) = 0;
   virtual S16 axis(void* handle, S32 index) = 0;
   virtual bool button(void* handle, S32 index) = 0;
   virtual U8 hat(void* handle, S32 index) = 0;
   /// Reads the state of every open joystick once per frame.
   virtual void update() = 0;
};

/// The backend in use (SDL's unless a test installed another); never none.
JoystickBackend& getJoystickBackend();
void setJoystickBackend(JoystickBackend* backend);

/// One axis of a joystick: its role (an axis code, or -1 for none) and range.
struct JoystickAxis
{
   S32 type = -1;
   S32 minimum = -32768;
   S32 maximum = 32767;
};

class JoystickInputDevice : public InputDevice
{
public:
   explicit JoystickInputDevice(U8 joystickNumber);
   ~JoystickInputDevice() override;
   JoystickInputDevice(const JoystickInputDevice&) = delete;
   JoystickInputDevice& operator=(const JoystickInputDevice&) = delete;

   U8 getJoystickNumber() const { return mJoystickNumber; }
   bool isActive() const { return mActive; }
   const std::vector<JoystickAxis>& getAxes() const { return mAxes; }

   /// Opens the joystick when closed and re-reads the axis preferences.
   bool activate();
   void deactivate();
   /// Posts this frame's axis, button and hat events; false unless active.
   bool process() override;
   /// Posts breaks for held buttons and hats and forgets them.
   void releaseHeld();

   /// The axis record for a preference value (empty: the default role of index).
   static JoystickAxis parseAxisPreference(const char* value, S32 index);
   /// value / maximum or -value / minimum, clamped to [-1, 1]; a range side that
   /// does not lie on its side of 0 falls back to the full signed range.
   static F32 axisValue(S32 raw, const JoystickAxis& axis);
   /// The POV events of a hat moving from oldBits to newBits, in posting order.
   static std::vector<InputEvent> hatChange(U8 joystickNumber, U8 oldBits, U8 newBits, U8 modifiers);

private:
   bool readCounts();
   void configureAxes();
   void post(U16 objectType, U16 objectCode, U8 action, F32 value);

   bool mActive = false;
   U8 mJoystickNumber;
   void* mHandle = nullptr;
   std::vector<JoystickAxis> mAxes;
   std::vector<U8> mButtonState;
   std::vector<U8> mHatState;
   S32 mNumAxes = 0, mNumButtons = 0, mNumHats = 0, mNumBalls = 0;
};

class UInputManager : public InputManager
{
public:
   UInputManager();
   ~UInputManager() override;

   bool enable() override;
   void disable() override;
   void process() override;
   /// The SimObject step only: the manager joins no group and needs no id.
   bool onAdd() override;
   /// Deactivates, then removes the members as any group does.
   void onRemove() override;
   void activate();
   void deactivate();
   bool isActive() const { return mActive; }
   /// Applies the platform's mouseLocked to the input grab.
   void lockMouse(bool on);

   /// Opens the joysticks when enabled, active and joystick-enabled; the result is joystickActive.
   bool activateJoysticks();
   void deactivateJoysticks();
   /// The joystick devices in joystick-number order (also the group's members).
   const std::vector<JoystickInputDevice*>& getJoysticks() const { return mJoysticks; }
   JoystickInputDevice* findJoystick(U32 number) const;

   U8 getModifiers() const { return mModifiers; }
   bool isKeyDown(U32 keyCode) const { return keyCode < KeyboardStateSize && mKeyboardState[keyCode]; }

   /// The key character table (form 0 plain, 1 shifted, 2 ctrl/alt).
   U16 getKeyChar(U32 keyCode, U32 form) const;
   U16 findKeyCode(U16 character) const;

   static bool smKeyboardEnabled;
   static bool smMouseEnabled;
   static bool smJoystickEnabled;
   bool mKeyboardActive = false;
   bool mMouseActive = false;
   bool mJoystickActive = false;
   bool mLockingEnabled = true;

private:
   void buildKeyMaps();
   void resetInputState();
   void handleKey(const SDL_KeyboardEvent& key, bool down);
   void handleMouseMotion(const SDL_MouseMotionEvent& motion);
   void handleMouseButton(const SDL_MouseButtonEvent& button, bool down);
   void createJoysticks();
   void destroyJoysticks();

   bool mActive = false;
   U8 mModifiers = 0;
   bool mKeyboardState[KeyboardStateSize] = {};
   bool mMouseButtonState[3] = {};
   S32 mLastMouseX = -1;
   S32 mLastMouseY = -1;
   U8 mKeysymMap[SDLK_LAST] = {};
   bool mKeysymMapReady = false;
   U16 mKeyChars[KeyCharTableSize][3] = {};
   std::vector<JoystickInputDevice*> mJoysticks;
};

/// Posts a record to the application object when there is one.
void postInputRecord(const Event& record);
