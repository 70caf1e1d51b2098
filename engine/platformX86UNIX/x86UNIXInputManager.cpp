// The Linux input manager: key maps, SDL event translation, activation and
// the input console functions.
#include "platformX86UNIX/x86UNIXInputManager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platformX86UNIX/platformX86UNIX.h"

namespace
{
/// One row of the key list: a key code, the SDL symbol that makes it and the
/// X keysym whose characters it types (NoSymbol: none). Later rows for the
/// same SDL symbol replace earlier ones.
struct KeyRow
{
   U16 keyCode;
   U16 sdlSym;
   KeySym xKeysym;
};

// Builds the list that both key tables come from. Order matters, as later rows win for the same
// SDL symbol. Rows with NoSymbol still map the key but give it no characters.
std::vector<KeyRow> buildKeyRows()
{
   std::vector<KeyRow> rows = {
      {KEY_BACKSPACE, SDLK_BACKSPACE, XK_BackSpace},
      {KEY_TAB, SDLK_TAB, XK_Tab},
      {KEY_RETURN, SDLK_RETURN, XK_Return},
      {KEY_PAUSE, SDLK_PAUSE, XK_Pause},
      {KEY_CAPSLOCK, SDLK_CAPSLOCK, XK_Caps_Lock},
      {KEY_ESCAPE, SDLK_ESCAPE, XK_Escape},
      {KEY_SPACE, SDLK_SPACE, XK_space},
      {KEY_PAGE_DOWN, SDLK_PAGEDOWN, XK_Next},
      {KEY_PAGE_UP, SDLK_PAGEUP, XK_Prior},
      {KEY_END, SDLK_END, XK_End},
      {KEY_HOME, SDLK_HOME, XK_Home},
      {KEY_LEFT, SDLK_LEFT, XK_Left},
      {KEY_UP, SDLK_UP, XK_Up},
      {KEY_RIGHT, SDLK_RIGHT, XK_Right},
      {KEY_DOWN, SDLK_DOWN, XK_Down},
      {KEY_PRINT, SDLK_PRINT, XK_Print},
      {KEY_INSERT, SDLK_INSERT, XK_Insert},
      {KEY_DELETE, SDLK_DELETE, XK_Delete},
   };
   for (U16 d = 0; d < 10; ++d)
      rows.push_back({U16(KEY_0 + d), U16(SDLK_0 + d), KeySym(XK_0 + d)});
   // The loops rely on the three number ranges each running without gaps: l = 2 gives KEY_C,
   // SDLK_c and XK_c.
   for (U16 l = 0; l < 26; ++l)
      rows.push_back({U16(KEY_A + l), U16(SDLK_a + l), KeySym(XK_a + l)});
   const KeyRow punctuation[] = {
      {KEY_TILDE, 124, XK_grave},
      {KEY_TILDE, SDLK_BACKQUOTE, XK_grave},
      {KEY_MINUS, SDLK_MINUS, XK_minus},
      {KEY_EQUALS, SDLK_EQUALS, XK_equal},
      {KEY_LBRACKET, SDLK_LEFTBRACKET, XK_bracketleft},
      {KEY_LBRACKET, 123, XK_bracketleft},
      {KEY_RBRACKET, SDLK_RIGHTBRACKET, XK_bracketright},
      {KEY_RBRACKET, 125, XK_bracketright},
      {KEY_BACKSLASH, SDLK_BACKSLASH, XK_backslash},
      {KEY_SEMICOLON, SDLK_SEMICOLON, XK_semicolon},
      {KEY_APOSTROPHE, SDLK_QUOTE, XK_apostrophe},
      {KEY_COMMA, SDLK_COMMA, XK_comma},
      {KEY_PERIOD, SDLK_PERIOD, XK_period},
      {KEY_SLASH, SDLK_SLASH, XK_slash},
   };
   rows.insert(rows.end(), std::begin(punctuation), std::end(punctuation));
   for (U16 d = 0; d < 10; ++d)
      rows.push_back({U16(KEY_NUMPAD0 + d), U16(SDLK_KP0 + d), KeySym(XK_KP_0 + d)});
   const KeyRow keypad[] = {
      {KEY_NUMPADMULT, SDLK_KP_MULTIPLY, XK_KP_Multiply},
      {KEY_NUMPADADD, SDLK_KP_PLUS, XK_KP_Add},
      {KEY_NUMPADSEP, SDLK_KP_EQUALS, XK_KP_Separator},
      {KEY_NUMPADMINUS, SDLK_KP_MINUS, XK_KP_Subtract},
      {KEY_NUMPADDECIMAL, SDLK_KP_PERIOD, XK_KP_Decimal},
      {KEY_NUMPADDIVIDE, SDLK_KP_DIVIDE, XK_KP_Divide},
      {KEY_NUMPADENTER, SDLK_KP_ENTER, XK_KP_Enter},
   };
   rows.insert(rows.end(), std::begin(keypad), std::end(keypad));
   for (U16 f = 0; f < 15; ++f)
      rows.push_back({U16(KEY_F1 + f), U16(SDLK_F1 + f), KeySym(XK_F1 + f)});
   const KeyRow locksAndModifiers[] = {
      {KEY_NUMLOCK, SDLK_NUMLOCK, XK_Num_Lock},
      {KEY_SCROLLLOCK, SDLK_SCROLLOCK, XK_Scroll_Lock},
      {KEY_LCONTROL, SDLK_LCTRL, XK_Control_L},
      {KEY_RCONTROL, SDLK_RCTRL, XK_Control_R},
      {KEY_LALT, SDLK_LALT, XK_Alt_L},
      {KEY_RALT, SDLK_RALT, XK_Alt_R},
      {KEY_RALT, SDLK_MODE, XK_Alt_R},
      {KEY_LSHIFT, SDLK_LSHIFT, XK_Shift_L},
      {KEY_RSHIFT, SDLK_RSHIFT, XK_Shift_R},
      {KEY_WIN_LWINDOW, SDLK_LSUPER, NoSymbol},
      {KEY_WIN_RWINDOW, SDLK_RSUPER, NoSymbol},
      {KEY_WIN_APPS, SDLK_MENU, NoSymbol},
      {KEY_LESSTHAN, SDLK_MODE, NoSymbol},
   };
   rows.insert(rows.end(), std::begin(locksAndModifiers), std::end(locksAndModifiers));
   return rows;
}

const std::vector<KeyRow>& keyRows()
{
   // Built at the first call and then shared, so the two passes of buildKeyMaps do not rebuild it.
   static const std::vector<KeyRow> rows = buildKeyRows();
   return rows;
}

/// The modifier bit a modifier key holds, or 0 for other keys.
U8 modifierBitOf(U32 keyCode)
{
   // Left and right keys have bits of their own, so letting go of one Shift while the other is
   // held keeps Shift in the state.
   switch (keyCode)
   {
   case KEY_LCONTROL: return ModLCtrl;
   case KEY_RCONTROL: return ModRCtrl;
   case KEY_LALT: return ModLAlt;
   case KEY_RALT: return ModRAlt;
   case KEY_LSHIFT: return ModLShift;
   case KEY_RSHIFT: return ModRShift;
   default: return 0;
   }
}

/// The first byte X types for a key code with the given modifier state, as
/// an unsigned character (0 when nothing).
U16 lookupCharacter(Display* display, ::KeyCode xKeyCode, unsigned int state)
{
   // XLookupString works on a key event, so one is made up here with the display, key and modifier
   // state to ask about; no key needs to be pressed.
   XKeyEvent event = {};
   event.type = KeyPress;
   event.display = display;
   event.keycode = xKeyCode;
   event.state = state;
   char buffer[16] = {};
   KeySym keysym;
   const int n = XLookupString(&event, buffer, sizeof(buffer), &keysym, nullptr);
   // The cast to U8 comes first because char may be signed: byte 0xE9 must give 233, not 65513.
   return n > 0 ? U16(U8(buffer[0])) : 0;
}

/// Keyboard and mouse records: device index 0.
InputEvent makeEvent(U16 deviceType, U16 objectType, U16 objectCode, U8 action, F32 value, U8 modifiers)
{
   return InputEvent::make(deviceType, 0, objectType, objectCode, action, value, modifiers);
}

// The most events taken from SDL's queue in one call; it also sizes the arrays on the stack.
constexpr S32 MaxPeepEvents = 255;

// SDL_GRAB_QUERY returns the current mode without changing it, which lets grabInput and
// releaseGrab act only on a real change.
bool inputGrabbed() { return SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON; }
void grabInput()
{
   if (!inputGrabbed())
      SDL_WM_GrabInput(SDL_GRAB_ON);
}
void releaseGrab()
{
   if (inputGrabbed())
      SDL_WM_GrabInput(SDL_GRAB_OFF);
}
bool appActive() { return x86UNIXState && x86UNIXState->appActive; }
bool mouseLocked() { return x86UNIXState && x86UNIXState->mouseLocked; }

InputManager* gInputManager = nullptr;

// The cast gives null for a missing manager as well as for one of another type, so callers need a
// single check.
UInputManager* unixManager() { return dynamic_cast<UInputManager*>(gInputManager); }
UInputManager* enabledUnixManager()
{
   UInputManager* m = unixManager();
   return m && m->isEnabled() ? m : nullptr;
}
} // namespace

bool UInputManager::smKeyboardEnabled = false;
bool UInputManager::smMouseEnabled = false;
bool UInputManager::smJoystickEnabled = false;

void postInputRecord(const Event& record)
{
   // Without a game object the record is dropped.
   if (Game)
      Game->postEvent(record);
}

UInputManager::UInputManager() = default;

UInputManager::~UInputManager()
{
   // Deactivation comes first because it walks mJoysticks to release held buttons; the devices are
   // deleted after that. If the manager is already disabled, this step does nothing.
   deactivate();
   destroyJoysticks();
}

bool UInputManager::onAdd() { return SimObject::onAdd(); }

void UInputManager::onRemove()
{
   deactivate();
   SimGroup::onRemove();
}

void UInputManager::buildKeyMaps()
{
   // Entries that no row fills stay 0, which means no key code in one table and no character in
   // the other.
   dMemset(mKeysymMap, 0, sizeof(mKeysymMap));
   dMemset(mKeyChars, 0, sizeof(mKeyChars));
   for (const KeyRow& row : keyRows())
      mKeysymMap[row.sdlSym] = U8(row.keyCode);

   XDisplayScope scope;
   // Characters depend on the user's keyboard layout, so X is asked for them. Without a display
   // the character table stays empty, but the keys still map.
   if (Display* display = scope.display())
      for (const KeyRow& row : keyRows())
      {
         // The size test keeps the writes below inside mKeyChars.
         if (row.xKeysym == NoSymbol || row.keyCode >= KeyCharTableSize)
            continue;
         const ::KeyCode xKeyCode = XKeysymToKeycode(display, row.xKeysym);
         // 0 means that the current keyboard has no key for this symbol.
         if (!xKeyCode)
            continue;
         // The second index is the form that getKeyChar takes: 0 is the plain character, 1 the one
         // with Shift, and 2 repeats the plain one.
         const U16 plain = lookupCharacter(display, xKeyCode, 0);
         mKeyChars[row.keyCode][0] = plain;
         mKeyChars[row.keyCode][1] = lookupCharacter(display, xKeyCode, ShiftMask);
         mKeyChars[row.keyCode][2] = plain;
      }
   mKeysymMapReady = true;
}

bool UInputManager::enable()
{
   // Runs before the state is cleared: an active manager must still know which keys and buttons
   // are held in order to post their releases.
   disable();
   mModifiers = 0;
   dMemset(mMouseButtonState, 0, sizeof(mMouseButtonState));
   dMemset(mKeyboardState, 0, sizeof(mKeyboardState));
   buildKeyMaps();
   // createJoysticks sets this back to true only if the joystick backend starts. A failure there
   // does not stop keyboard and mouse.
   smJoystickEnabled = false;
   createJoysticks();
   mEnabled = true;
   smMouseEnabled = true;
   smKeyboardEnabled = true;
   // SDL repeats a held key after 500 ms, then every 30 ms; handleKey turns these extra presses
   // into ActionRepeat. Events start to flow only after activate.
   SDL_EnableKeyRepeat(500, 30);
   return true;
}

void UInputManager::disable()
{
   // Must precede clearing mEnabled, since deactivate returns at once on a disabled manager.
   deactivate();
   mEnabled = false;
}

void UInputManager::activate()
{
   if (!mEnabled || mActive)
      return;
   // Set before activateJoysticks, which refuses to run while the manager is inactive.
   mActive = true;
   SDL_ShowCursor(SDL_DISABLE);
   // Throws away input queued while inactive, so old key presses do not reach the game.
   resetInputState();
   smKeyboardEnabled = true;
   smMouseEnabled = true;
   mMouseActive = true;
   mKeyboardActive = true;
   activateJoysticks();
   // The grab needs three things together: the platform state wants the mouse locked, the
   // application is active and locking has not been turned off from the console.
   if (mouseLocked() && appActive() && mLockingEnabled)
      grabInput();
}

void UInputManager::deactivate()
{
   if (!mEnabled || !mActive)
      return;
   releaseGrab();
   mKeyboardActive = false;
   mMouseActive = false;
   if (mJoystickActive)
      deactivateJoysticks();
   // Posts releases for what is still held, because the real releases will not be read once the
   // manager is inactive.
   resetInputState();
   SDL_ShowCursor(SDL_ENABLE);
   mActive = false;
}

// Brings the game and the manager to a common state with nothing held: posts a break for each held
// key and button, clears the tables, then empties the input queue. Without the breaks, a key held
// while the window loses focus would stay down for the game.
void UInputManager::resetInputState()
{
   for (U32 code = 0; code < KeyboardStateSize; ++code)
      if (mKeyboardState[code])
         postInputRecord(makeEvent(KeyboardDeviceType, ObjectKey, U16(code), ActionBreak, 0.0f, 0));
   dMemset(mKeyboardState, 0, sizeof(mKeyboardState));
   mModifiers = 0;
   for (U32 b = 0; b < 3; ++b)
      if (mMouseButtonState[b])
         postInputRecord(makeEvent(MouseDeviceType, ObjectButton, U16(KEY_BUTTON0 + b), ActionBreak, 0.0f, 0));
   dMemset(mMouseButtonState, 0, sizeof(mMouseButtonState));
   for (JoystickInputDevice* joystick : mJoysticks)
      joystick->releaseHeld();

   // SDL_PeepEvents sees only what is already queued, so pending system events are brought in
   // first.
   SDL_PumpEvents();
   SDL_Event discarded[MaxPeepEvents];
   Uint32 mask = 0;
   // The key, mouse and joystick event types are numbered in one run, and each has its bit:
   // SDL_KEYDOWN is 2 and adds 4. Types outside the run, such as SDL_QUIT, stay in the queue for
   // their own reader.
   for (U32 type = SDL_KEYDOWN; type <= SDL_JOYBUTTONUP; ++type)
      mask |= SDL_EVENTMASK(type);
   SDL_PeepEvents(discarded, MaxPeepEvents, SDL_GETEVENT, mask);
}

void UInputManager::handleKey(const SDL_KeyboardEvent& key, bool down)
{
   U32 keyCode = 0;
   if (!mKeysymMapReady)
      Con::printf("WARNING: SDLkeysymMap is not initialized");
   else if (U32(key.keysym.sym) >= SDLK_LAST)
      Con::printf("WARNING: invalid keysym: %d", S32(key.keysym.sym));
   else
      keyCode = mKeysymMap[key.keysym.sym];

   U8 action = down ? ActionMake : ActionBreak;
   // A press of a key already marked as held is a repeat. The table must be read here, before the
   // next line overwrites it.
   if (down && mKeyboardState[keyCode])
      action = ActionRepeat;
   mKeyboardState[keyCode] = down;

   InputEvent event = makeEvent(KeyboardDeviceType, ObjectKey, U16(keyCode), action, down ? 1.0f : 0.0f, 0);
   // A modifier key updates mModifiers for the events that follow, while its own event carries
   // modifiers 0 and the plain character. Other keys carry the current modifiers, which also
   // choose the form of their character.
   if (const U8 bit = modifierBitOf(keyCode))
   {
      if (down)
         mModifiers |= bit;
      else
         mModifiers &= U8(~bit);
      event.character = getKeyChar(keyCode, 0);
   }
   else
   {
      event.modifiers = mModifiers;
      event.character = getKeyChar(keyCode, Input::characterForm(mModifiers));
   }
   postInputRecord(event);
}

void UInputManager::handleMouseMotion(const SDL_MouseMotionEvent& motion)
{
   // While locked only relative movement counts, one record per axis that moved. The last position
   // is left alone, so it still holds the place where the cursor was before the lock.
   if (mouseLocked())
   {
      if (motion.xrel != 0)
         postInputRecord(makeEvent(MouseDeviceType, AxisX, 0, ActionMove, F32(motion.xrel), mModifiers));
      if (motion.yrel != 0)
         postInputRecord(makeEvent(MouseDeviceType, AxisY, 0, ActionMove, F32(motion.yrel), mModifiers));
      return;
   }
   MouseMoveEvent event;
   event.xPos = motion.x;
   event.yPos = motion.y;
   event.modifiers = mModifiers;
   postInputRecord(event);
   mLastMouseX = motion.x;
   mLastMouseY = motion.y;
}

void UInputManager::handleMouseButton(const SDL_MouseButtonEvent& button, bool down)
{
   S32 index = -1;
   // SDL numbers the buttons left, middle, right, but here right is 1 and middle 2, so the index
   // cannot be had by subtraction.
   switch (button.button)
   {
   case SDL_BUTTON_LEFT: index = 0; break;
   case SDL_BUTTON_RIGHT: index = 1; break;
   case SDL_BUTTON_MIDDLE: index = 2; break;
   case SDL_BUTTON_WHEELUP:
   case SDL_BUTTON_WHEELDOWN:
      // SDL reports a wheel step as a press and a release. Only the press counts, so one step
      // gives a single move of 10 or -10.
      if (down)
         postInputRecord(makeEvent(MouseDeviceType, AxisZ, 0, ActionMove,
                                   button.button == SDL_BUTTON_WHEELUP ? 10.0f : -10.0f, mModifiers));
      return;
   default: return;
   }
   mMouseButtonState[index] = down;
   postInputRecord(makeEvent(MouseDeviceType, ObjectButton, U16(KEY_BUTTON0 + index), down ? ActionMake : ActionBreak,
                             down ? 1.0f : 0.0f, mModifiers));
}

// Takes one batch of input: keyboard and mouse events from SDL's queue go through the handle
// functions to postInputRecord, then the joysticks are polled. It does nothing until both enable
// and activate have run.
void UInputManager::process()
{
   if (!mEnabled || !mActive)
      return;
   if (mMouseActive || mKeyboardActive)
   {
      Uint32 mask = 0;
      // Events of an inactive class are left out of the mask and so remain in the queue.
      if (mKeyboardActive)
         mask |= SDL_KEYDOWNMASK | SDL_KEYUPMASK;
      if (mMouseActive)
         mask |= SDL_MOUSEMOTIONMASK | SDL_MOUSEBUTTONDOWNMASK | SDL_MOUSEBUTTONUPMASK;
      SDL_PumpEvents();
      SDL_Event events[MaxPeepEvents];
      // SDL_PeepEvents returns -1 on an error; count is signed, so the loop then does not run.
      const S32 count = SDL_PeepEvents(events, MaxPeepEvents, SDL_GETEVENT, mask);
      for (S32 i = 0; i < count; ++i)
      {
         const SDL_Event& e = events[i];
         switch (e.type)
         {
         case SDL_KEYDOWN:
         case SDL_KEYUP: handleKey(e.key, e.type == SDL_KEYDOWN); break;
         case SDL_MOUSEMOTION: handleMouseMotion(e.motion); break;
         case SDL_MOUSEBUTTONDOWN:
         case SDL_MOUSEBUTTONUP: handleMouseButton(e.button, e.type == SDL_MOUSEBUTTONDOWN); break;
         default: break;
         }
      }
   }
   if (mJoystickActive)
   {
      // createJoysticks turned joystick events off, so the state is fetched by this one update
      // before each device processes it.
      getJoystickBackend().update();
      for (JoystickInputDevice* joystick : mJoysticks)
         joystick->process();
   }
}

void UInputManager::lockMouse(bool on)
{
   if (on)
   {
      // The platform state must already say that the mouse is locked when this is called with
      // true; otherwise nothing is grabbed.
      if (appActive() && mouseLocked() && mLockingEnabled)
         grabInput();
      return;
   }
   releaseGrab();
   // Puts the cursor back where handleMouseMotion last saw it unlocked. A coordinate of -1 skips
   // the move.
   if (mLastMouseX != -1 && mLastMouseY != -1)
      Input::setCursorPos(mLastMouseX, mLastMouseY);
}

U16 UInputManager::getKeyChar(U32 keyCode, U32 form) const
{
   // Guards both indexes, so an unknown key code or form yields 0, meaning no character.
   if (keyCode >= KeyCharTableSize || form > 2)
      return 0;
   return mKeyChars[keyCode][form];
}

U16 UInputManager::findKeyCode(U16 character) const
{
   // Goes through the plain characters of all keys before the shifted ones, so a key that types
   // the character without Shift wins. On a US layout "!" is found only in the second pass, at
   // KEY_1.
   for (U32 form = 0; form < 3; ++form)
      for (U32 code = KEY_ESCAPE; code < KeyCharTableSize; ++code)
         if (mKeyChars[code][form] == character)
            return U16(code);
   return 0;
}

// ---- joysticks of the manager ----------------------------------------------------------

void UInputManager::createJoysticks()
{
   JoystickBackend& backend = getJoystickBackend();
   if (!backend.init())
   {
      Con::warnf("   Unable to initialize joystick: %s", backend.getError());
      return;
   }
   const S32 n = backend.count();
   // Having no joystick is not a failure: the class still counts as enabled, with an empty device
   // list.
   if (n == 0)
      Con::printf("   No joysticks found.");
   backend.ignoreEvents();
   // Device numbers are U8, so 255 is the last one; 256 would wrap round to 0.
   for (S32 i = 0; i < n && i < 256; ++i)
   {
      JoystickInputDevice* device = new JoystickInputDevice(U8(i));
      // Each device is in the group and in mJoysticks; destroyJoysticks has to undo both.
      addObject(device);
      mJoysticks.push_back(device);
      const char* name = backend.name(i);
      Con::printf("   %s: %s", device->getDeviceName(), name ? name : "");
   }
   smJoystickEnabled = true;
}

void UInputManager::destroyJoysticks()
{
   for (JoystickInputDevice* device : mJoysticks)
   {
      // Taken out of the group before it is deleted, so the group keeps no pointer to a dead
      // object.
      removeObject(device);
      delete device;
   }
   mJoysticks.clear();
}

bool UInputManager::activateJoysticks()
{
   if (!mEnabled || !mActive || !smJoystickEnabled)
      return false;
   mJoystickActive = false;
   // The loop does not stop at the first success: each device gets its chance, and a single
   // working one makes the class active.
   for (JoystickInputDevice* device : mJoysticks)
      if (device->activate())
         mJoystickActive = true;
   return mJoystickActive;
}

void UInputManager::deactivateJoysticks()
{
   mJoystickActive = false;
   for (JoystickInputDevice* device : mJoysticks)
      device->deactivate();
}

JoystickInputDevice* UInputManager::findJoystick(U32 number) const
{
   for (JoystickInputDevice* device : mJoysticks)
      if (device->getJoystickNumber() == number)
         return device;
   return nullptr;
}

// ---- the Input functions ----------------------------------------------------------------

void Input::init()
{
   Con::printf("Input Init:");
   if (gInputManager && gInputManager->isEnabled())
   {
      // Disabled first so that held input is released and the grab dropped while the manager is
      // still whole.
      gInputManager->disable();
      delete gInputManager;
   }
   gInputManager = nullptr;
   UInputManager* manager = new UInputManager();
   if (!manager->enable())
   {
      Con::errorf("   Failed to enable Input Manager.");
      delete manager;
      return;
   }
   loadPreferences();
   // Published only after enable has succeeded; until then Input::getManager returns null.
   gInputManager = manager;
   Con::printf("   Input initialized");
   Con::printf(" ");
}

void Input::destroy()
{
   if (!gInputManager || !gInputManager->isEnabled())
      return;
   gInputManager->disable();
   delete gInputManager;
   gInputManager = nullptr;
}

InputManager* Input::getManager() { return gInputManager; }

bool Input::enable()
{
   if (!gInputManager || gInputManager->isEnabled())
      return false;
   return gInputManager->enable();
}

void Input::disable()
{
   if (gInputManager && gInputManager->isEnabled())
      gInputManager->disable();
}

bool Input::isEnabled() { return gInputManager && gInputManager->isEnabled(); }

bool Input::isActive()
{
   UInputManager* m = unixManager();
   return m && m->isActive();
}

void Input::activate()
{
   if (UInputManager* m = enabledUnixManager(); m && !m->isActive())
      m->activate();
}

void Input::deactivate()
{
   if (UInputManager* m = enabledUnixManager(); m && m->isActive())
      m->deactivate();
}

void Input::reactivate()
{
   // The round trip posts releases for held input, empties the queue and decides about the mouse
   // grab anew.
   deactivate();
   activate();
}

void Input::process()
{
   if (gInputManager)
      gInputManager->process();
}

void Input::loadPreferences()
{
   // Ties the script variables to the class's flags. The flags are static, so the addresses stay
   // valid when init deletes one manager and makes another.
   Con::addVariable("pref::Input::KeyboardEnabled", TypeBool, &UInputManager::smKeyboardEnabled);
   Con::addVariable("pref::Input::MouseEnabled", TypeBool, &UInputManager::smMouseEnabled);
   Con::addVariable("pref::Input::JoystickEnabled", TypeBool, &UInputManager::smJoystickEnabled);
}

U16 Input::getKeyCode(U16 ch)
{
   UInputManager* m = unixManager();
   return m ? m->findKeyCode(ch) : 0;
}

U16 Input::getAscii(U16 keyCode, U32 form)
{
   UInputManager* m = unixManager();
   return m ? m->getKeyChar(keyCode, form) : 0;
}

void Input::setCursorPos(S32 x, S32 y) { SDL_WarpMouse(Uint16(x), Uint16(y)); }

// ---- console functions -------------------------------------------------------------------

ConsoleFunction(activateKeyboard, bool, 1, 1, "")
{
   UInputManager* m = enabledUnixManager();
   // Works only on a manager that is already active; an inactive one turns the keyboard on itself
   // in activate.
   if (!m || !m->isActive() || !UInputManager::smKeyboardEnabled)
      return false;
   m->mKeyboardActive = true;
   return true;
}

ConsoleFunction(deactivateKeyboard, void, 1, 1, "") {}

ConsoleFunction(enableMouse, bool, 1, 1, "")
{
   UInputManager* m = enabledUnixManager();
   if (!m)
      return false;
   if (UInputManager::smMouseEnabled && m->mMouseActive)
      return true;
   UInputManager::smMouseEnabled = true;
   // On an inactive manager only the flag is set; mMouseActive follows in activate.
   if (m->isActive())
      m->mMouseActive = true;
   Con::printf("Mouse enabled.");
   return true;
}

ConsoleFunction(disableMouse, void, 1, 1, "")
{
   UInputManager* m = enabledUnixManager();
   if (!m || !UInputManager::smMouseEnabled)
      return;
   m->mMouseActive = false;
   UInputManager::smMouseEnabled = false;
   Con::printf("Mouse disabled.");
}

static void setLocking(UInputManager* m, bool on)
{
   // Applied at once in both directions: turning locking off frees a grabbed mouse, and turning it
   // on grabs only if the application is active and the mouse should be locked.
   m->mLockingEnabled = on;
   if (!on)
      releaseGrab();
   else if (appActive() && mouseLocked())
      grabInput();
}

ConsoleFunction(enableLocking, void, 1, 1, "")
{
   if (UInputManager* m = unixManager())
      setLocking(m, true);
}

ConsoleFunction(disableLocking, void, 1, 1, "")
{
   if (UInputManager* m = unixManager())
      setLocking(m, false);
}

ConsoleFunction(toggleLocking, void, 1, 1, "")
{
   if (UInputManager* m = unixManager())
      setLocking(m, !m->mLockingEnabled);
}

ConsoleFunction(echoInputState, void, 1, 1, "")
{
   UInputManager* m = enabledUnixManager();
   if (!m)
   {
      Con::printf("Input is not enabled.");
      return;
   }
   Con::printf("Input is enabled %s.", m->isActive() ? "and active" : "but inactive");
   const struct
   {
      const char* name;
      bool enabled;
      bool active;
   } classes[] = {
      {"Keyboard", UInputManager::smKeyboardEnabled, m->mKeyboardActive},
      {"Mouse", UInputManager::smMouseEnabled, m->mMouseActive},
      {"Joystick", UInputManager::smJoystickEnabled, m->mJoystickActive},
   };
   for (const auto& c : classes)
      Con::printf("- %s is %sabled and %sactive.", c.name, c.enabled ? "en" : "dis", c.active ? "" : "in");
}

ConsoleFunction(enableJoystick, bool, 1, 1, "")
{
   UInputManager* m = enabledUnixManager();
   if (!m)
      return false;
   if (UInputManager::smJoystickEnabled && m->mJoystickActive)
      return true;
   // Set before the call because activateJoysticks refuses while it is false; the result then
   // replaces it, so it falls back to false when no device starts. On an inactive manager true
   // means only that activate will try later.
   UInputManager::smJoystickEnabled = true;
   if (m->isActive())
      UInputManager::smJoystickEnabled = m->activateJoysticks();
   if (UInputManager::smJoystickEnabled)
      Con::printf("Joystick enabled.");
   else
      Con::warnf("Joystick failed to enable!");
   return UInputManager::smJoystickEnabled;
}

ConsoleFunction(disableJoystick, void, 1, 1, "")
{
   UInputManager* m = enabledUnixManager();
   if (!m || !UInputManager::smJoystickEnabled)
      return;
   // The devices are stopped before the flag goes down, so no joystick stays active in a disabled
   // class.
   if (m->mJoystickActive)
      m->deactivateJoysticks();
   UInputManager::smJoystickEnabled = false;
   Con::printf("Joystick disabled.");
}

ConsoleFunction(isJoystickDetected, bool, 1, 1, "")
{
   // Asks for the manager without requiring it to be enabled, so devices found earlier still
   // count.
   UInputManager* m = unixManager();
   return m && !m->getJoysticks().empty();
}

ConsoleFunction(getJoystickAxes, const char*, 2, 2, "")
{
   UInputManager* m = unixManager();
   JoystickInputDevice* device = m ? m->findJoystick(U32(dAtoi(argv[1]))) : nullptr;
   if (!device)
      return "";
   static const struct
   {
      S32 type;
      char letter;
   } letters[] = {{AxisX, 'X'}, {AxisY, 'Y'}, {AxisZ, 'Z'}, {AxisRX, 'R'}, {AxisRY, 'U'}, {AxisRZ, 'V'}, {AxisSlider, 'S'}};
   const U32 size = 64;
   char* buffer = Con::getReturnBuffer(size);
   // The text is the axis count followed by a tab and a letter per axis: two axes X and Y give 2,
   // tab, X, tab, Y. An axis type not in the table adds to the count but gets no letter.
   U32 length = U32(dSprintf(buffer, size, "%d", S32(device->getAxes().size())));
   for (const JoystickAxis& axis : device->getAxes())
      for (const auto& l : letters)
         if (l.type == axis.type && length + 2 < size)
         {
            buffer[length++] = '\t';
            buffer[length++] = l.letter;
            buffer[length] = 0;
         }
   return buffer;
}
