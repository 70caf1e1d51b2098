// Input: the records every input consumer reads, and the input manager.
//
// Concepts:
// - Keyboard, mouse and joystick happenings become InputEvent records (type
//   0, 24 bytes) and cursor positions MouseMoveEvent records (type 1, 16
//   bytes). They are posted to the application object (Game->postEvent) and
//   handled later in the main loop; nothing is dispatched here.
// - An event names a device (deviceType, deviceIndex), an object on it
//   (objectType: key, button, POV direction or one of the axis codes) with
//   its code (objectCode), an action (make, break, move, repeat) and a value.
// - KeyNameTable is the one list of key, button, POV and axis names: the
//   action maps read and write bindings through it, and the key codes below
//   follow it.
// - The input manager (a SimGroup whose members are its InputDevices) is
//   enabled once, activated while the window has the focus and serviced once
//   per frame (Input::process). Only an enabled and
//   active manager posts events. The Linux manager is UInputManager
//   (platformX86UNIX/x86UNIXInputManager.h).
//
// Rules: main thread only. Modifier bits always come in left/right pairs
// (ModShift = both shift bits ...) when bindings compare them.
#pragma once

#include <cstddef>

#include "platform/event.h"
#include "sim/simSet.h"

enum InputDeviceType : U16
{
   UnknownDeviceType = 0,
   MouseDeviceType = 1,
   KeyboardDeviceType = 2,
   JoystickDeviceType = 3,
};

/// objectType of an event; axis events carry an axis code (AxisX ...) instead.
enum InputObjectType : U16
{
   ObjectButton = 2,
   ObjectPov = 3,
   ObjectKey = 10,
};

enum InputAction : U8
{
   ActionMake = 1,
   ActionBreak = 2,
   ActionMove = 3,
   ActionRepeat = 4,
};

enum InputModifier : U8
{
   ModLShift = 0x01,
   ModRShift = 0x02,
   ModShift = 0x03,
   ModLCtrl = 0x04,
   ModRCtrl = 0x08,
   ModCtrl = 0x0C,
   ModLAlt = 0x10,
   ModRAlt = 0x20,
   ModAlt = 0x30,
   ModLOpt = 0x40,
   ModROpt = 0x80,
   ModOpt = 0xC0,
};

/// Key codes (objectCode of key events) and the other object codes.
enum InputKeyCode : U16
{
   KEY_NULL = 0,
   KEY_BACKSPACE = 1,
   KEY_TAB = 2,
   KEY_RETURN = 3,
   KEY_CONTROL = 4,
   KEY_ALT = 5,
   KEY_SHIFT = 6,
   KEY_PAUSE = 7,
   KEY_CAPSLOCK = 8,
   KEY_ESCAPE = 9,
   KEY_SPACE = 10,
   KEY_PAGE_DOWN = 11,
   KEY_PAGE_UP = 12,
   KEY_END = 13,
   KEY_HOME = 14,
   KEY_LEFT = 15,
   KEY_UP = 16,
   KEY_RIGHT = 17,
   KEY_DOWN = 18,
   KEY_PRINT = 19,
   KEY_INSERT = 20,
   KEY_DELETE = 21,
   KEY_HELP = 22,
   KEY_0 = 23, ///< KEY_0 + digit
   KEY_A = 33, ///< KEY_A + letter index
   KEY_Z = 58,
   KEY_TILDE = 59,
   KEY_MINUS = 60,
   KEY_EQUALS = 61,
   KEY_LBRACKET = 62,
   KEY_RBRACKET = 63,
   KEY_BACKSLASH = 64,
   KEY_SEMICOLON = 65,
   KEY_APOSTROPHE = 66,
   KEY_COMMA = 67,
   KEY_PERIOD = 68,
   KEY_SLASH = 69,
   KEY_NUMPAD0 = 70, ///< KEY_NUMPAD0 + digit
   KEY_NUMPADMULT = 80,
   KEY_NUMPADADD = 81,
   KEY_NUMPADSEP = 82,
   KEY_NUMPADMINUS = 83,
   KEY_NUMPADDECIMAL = 84,
   KEY_NUMPADDIVIDE = 85,
   KEY_NUMPADENTER = 86,
   KEY_F1 = 87, ///< KEY_F1 + n - 1, up to f24
   KEY_NUMLOCK = 111,
   KEY_SCROLLLOCK = 112,
   KEY_LCONTROL = 113,
   KEY_RCONTROL = 114,
   KEY_LALT = 115,
   KEY_RALT = 116,
   KEY_LSHIFT = 117,
   KEY_RSHIFT = 118,
   KEY_WIN_LWINDOW = 119,
   KEY_WIN_RWINDOW = 120,
   KEY_WIN_APPS = 121,
   KEY_LESSTHAN = 128, ///< "lessthan"
   KEY_OPT = 144,
   KEY_LOPT = 145,
   KEY_ROPT = 146,

   KEY_BUTTON0 = 256, ///< KEY_BUTTON0 + n, up to button31

   PovX = 516,
   PovY = 517,
   PovUp = 518,
   PovDown = 519,
   PovLeft = 520,
   PovRight = 521,
   AxisX = 523,
   AxisY = 524,
   AxisZ = 525, ///< also the mouse wheel
   AxisRX = 526,
   AxisRY = 527,
   AxisRZ = 528,
   AxisSlider = 529,
   PovX2 = 530,
   PovY2 = 531,
   PovUp2 = 532,
   PovDown2 = 533,
   PovLeft2 = 534,
   PovRight2 = 535,

   KEY_ANYKEY = 65534,
};

/// Keyboard key codes index this many keyboard-state flags.
constexpr U32 KeyboardStateSize = 256;
/// The key character table covers key codes 0 to this - 1.
constexpr U32 KeyCharTableSize = 129;

/// Type 0: one key, button, POV or axis event.
struct InputEvent : Event
{
   U32 deviceIndex; ///< 0 for keyboard and mouse, the joystick number for joysticks
   F32 value;      ///< 1 press or repeat, 0 release, the signed amount of a move
   U16 deviceType;  ///< InputDeviceType
   U16 objectType;     ///< InputObjectType or an axis code
   U16 character;       ///< character of a key with the modifiers held, else 0
   U16 objectCode;     ///< key, button or POV code; 0 for axes
   U8 action;       ///< InputAction
   U8 modifiers;     ///< InputModifier bits held
   U8 padding[2];

   /// A record with the header set and everything else 0.
   InputEvent();
   /// A record of one happening (character 0).
   static InputEvent make(U16 deviceType, U32 deviceIndex, U16 objectType, U16 objectCode, U8 action, F32 value,
                          U8 modifiers);
};

/// Type 1: the cursor's window position.
struct MouseMoveEvent : Event
{
   S32 xPos;
   S32 yPos;
   U8 modifiers;
   U8 padding[3];

   MouseMoveEvent();
};

static_assert(sizeof(InputEvent) == 24);
// The byte layout is part of the journal format.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(InputEvent, deviceIndex) == 4);
static_assert(offsetof(InputEvent, value) == 8);
static_assert(offsetof(InputEvent, deviceType) == 12);
static_assert(offsetof(InputEvent, objectType) == 14);
static_assert(offsetof(InputEvent, character) == 16);
static_assert(offsetof(InputEvent, objectCode) == 18);
static_assert(offsetof(InputEvent, action) == 20);
static_assert(offsetof(InputEvent, modifiers) == 21);
#pragma GCC diagnostic pop
static_assert(sizeof(MouseMoveEvent) == 16);

/// One row of the key-name table: a script name with the event type and code it stands for.
struct KeyNameEntry
{
   const char* name;
   U16 eventType; ///< ObjectKey, ObjectButton or ObjectPov (axes and POVs both use ObjectPov)
   U16 code;
};

/// The key-name table in lookup order (aliases after their main names);
/// ends with an entry whose name is none.
extern const KeyNameEntry KeyNameTable[];

/// Script name of an axis code 523-529, or none.
const char* getAxisName(U32 axisCode);
/// Axis code for a name (any case), or 0 when it names no axis.
U16 getAxisCode(const char* name);

/// A device that posts input events when polled (a joystick).
class InputDevice : public SimObject
{
public:
   /// The device's own name ("joystick0"), at most 28 characters.
   const char* getDeviceName() const { return mDeviceName; }
   /// Polls the device and posts its events; false when it is not active.
   virtual bool process() = 0;

protected:
   char mDeviceName[29] = "";
};

/// What every platform's input manager does; its devices are its members.
class InputManager : public SimGroup
{
public:
   virtual bool enable() = 0;
   virtual void disable() = 0;
   /// The per-frame service.
   virtual void process() = 0;

   bool isEnabled() const { return mEnabled; }

protected:
   bool mEnabled = false;
};

namespace Input
{
/// Prints "Input Init:", replaces the global manager with a new enabled one.
void init();
/// Disables and deletes an enabled global manager.
void destroy();
InputManager* getManager();
bool enable();
void disable();
bool isEnabled();
bool isActive();
void activate();
void deactivate();
/// Deactivates then activates again (the window regained the focus).
void reactivate();
void process();
/// Binds the "pref::Input::*Enabled" variables to the manager's choices.
void loadPreferences();
/// Key code whose plain, then shifted, then ctrl/alt character is ch (codes 9-128); 0 when none.
U16 getKeyCode(U16 ch);
/// Character of a key: form 0 plain, 1 shifted, 2 ctrl/alt; 0 otherwise.
U16 getAscii(U16 keyCode, U32 form);
/// The getAscii form of the modifiers held: Shift wins over Ctrl and Alt.
inline U32 characterForm(U8 modifiers) { return (modifiers & ModShift) ? 1 : ((modifiers & (ModCtrl | ModAlt)) ? 2 : 0); }
/// Warps the mouse to window coordinates.
void setCursorPos(S32 x, S32 y);
} // namespace Input
