// The window class, the window procedure, the message pump and the
// translation of keyboard, mouse, wheel and input-method messages into the
// game's input events; the cursor rules, the desktop, size and title.
#include <windows.h>

#include "console/console.h"
#include "console/stringStack.h"
#include "platform/gameInterface.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"
#include "platformWindows/winInput.h"
#include "platformWindows/winKeyTables.h"
#include "platformWindows/winRedBook.h"
#include "platformWindows/winState.h"

namespace
{
// Turns window messages into engine input events and keeps the cursor, focus and title in step
// with the window. windowProc deals with activation, system commands and CD notices at once and
// queues what it has no case for while gWinState.queueMessages is set. pumpMessages dispatches a
// system message, then drains that queue through translateMessage, whose process functions post to
// Game. While the mouse is locked, processRelativeMouse measures movement from the window's centre
// instead. The variables below hold the focus, button and keyboard state these steps share.
const wchar_t WindowClassName[] = L"Corvane Window Class";
constexpr U32 WheelStep = 120;
constexpr UINT CdNotifyMessage = 0x3B9; // MM_MCINOTIFY

bool gWindowActive = true;
bool gDeactivated = false;
bool gMouseLocked = false;
bool gResetInputOnActivation = false;
bool gHeldButtons[3] = {};
WinKeys::KeyboardState gKeyboard;
WinKeys::MessageQueue gMessages;

void post(const Event& event)
{
   if (Game)
      Game->postEvent(event);
}

void postInput(U16 device, U16 object, U16 code, U8 action, F32 value, U8 modifiers, U16 character = 0)
{
   InputEvent event = InputEvent::make(device, 0, object, code, action, value, modifiers);
   event.character = character;
   post(event);
}

RECT windowRect()
{
   RECT rect{0, 0, 0, 0};
   if (gWinState.window)
      GetWindowRect(gWinState.window, &rect);
   return rect;
}

POINT centreOf(const RECT& rect) { return POINT{(rect.left + rect.right) >> 1, (rect.top + rect.bottom) >> 1}; }

// ShowCursor changes a display count, and the cursor is drawn while the count is 0 or more. From a
// count of 2 the calls return 1, 0 and -1, and the last one ends the loop.
void hideCursor()
{
   while (ShowCursor(FALSE) >= 0)
   {
   }
}

void showCursor()
{
   while (ShowCursor(TRUE) < 0)
   {
   }
}

void onActivate(WPARAM wParam)
{
   gWindowActive = LOWORD(wParam) != WA_INACTIVE;
   if (Game && Game->isRunning() && Con::isFunction("windowFocusChanged"))
      Con::executef(2, "windowFocusChanged", gWindowActive ? "1" : "0");
   // Runs while gDeactivated still has its old value: on return from another window a locked mouse
   // is clipped again but not moved to the centre.
   Platform::clipCursorToWindow();
   if (gWindowActive)
   {
      gDeactivated = false;
      if (Game)
         Game->refreshWindow();
      Input::activate();
      return;
   }
   gDeactivated = true;
   // Once focus is gone the button-up messages may go to another window, so held buttons are
   // released here, before Input::deactivate. No motion is posted with them, as gWindowActive is
   // already false.
   if (!WinInput::isDirectInputMouseActive())
      for (U16 i = 0; i < 3; i++)
         if (gHeldButtons[i])
            Platform::processMouseButton(U16(KEY_BUTTON0 + i), ActionBreak);
   Input::deactivate();
}

/// The character a key message types (ToUnicode, else ToAscii).
U16 keyCharacter(U32 virtualKey, U32 scanCode)
{
   WCHAR units[3] = {0, 0, 0};
   S32 count = ToUnicode(virtualKey, scanCode, gKeyboard.keyState, units, 3, 0);
   // A count of 0 means ToUnicode found no character for the key under the tracked key state.
   if (count == 0)
   {
      WORD ascii[2] = {0, 0};
      count = ToAscii(virtualKey, scanCode, gKeyboard.keyState, ascii, 0);
      units[0] = WCHAR(ascii[0]);
      units[1] = WCHAR(ascii[1]);
   }
   return WinKeys::characterFromTranslation(count, reinterpret_cast<const U16*>(units));
}

bool isMouseMessage(UINT message)
{
   return message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE || (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONUP) ||
          message == WM_MOUSEWHEEL;
}

bool isKeyMessage(UINT message)
{
   return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

void translateMessage(const WinKeys::QueuedMessage& m)
{
   // Input that DirectInput is already delivering would be reported twice if its window messages
   // were translated too.
   if (isMouseMessage(m.message) && WinInput::isDirectInputMouseActive())
      return;
   if (isKeyMessage(m.message) && WinInput::isDirectInputKeyboardActive())
      return;
   switch (m.message)
   {
   case WM_MOUSEMOVE:
      hideCursor();
      if (!gMouseLocked)
      {
         MouseMoveEvent move;
         // Read as signed, because a captured mouse can be left of or above the client area: a low
         // word of 0xFFFB gives -5, not 65531.
         move.xPos = S16(LOWORD(m.lParam));
         move.yPos = S16(HIWORD(m.lParam));
         move.modifiers = gKeyboard.modifiers;
         post(move);
      }
      break;
   case WM_NCMOUSEMOVE:
      showCursor();
      break;
   case WM_LBUTTONDOWN:
   case WM_LBUTTONUP:
      Platform::processMouseButton(KEY_BUTTON0, m.message == WM_LBUTTONDOWN ? ActionMake : ActionBreak);
      break;
   case WM_RBUTTONDOWN:
   case WM_RBUTTONUP:
      Platform::processMouseButton(KEY_BUTTON0 + 1, m.message == WM_RBUTTONDOWN ? ActionMake : ActionBreak);
      break;
   case WM_MBUTTONDOWN:
   case WM_MBUTTONUP:
      Platform::processMouseButton(KEY_BUTTON0 + 2, m.message == WM_MBUTTONDOWN ? ActionMake : ActionBreak);
      break;
   case WM_MOUSEWHEEL:
      Platform::processMouseWheel(S16(HIWORD(m.wParam)));
      break;
   case WM_IME_CHAR:
      Platform::processImeChar(U16(m.wParam));
      break;
   case WM_KEYDOWN:
   case WM_KEYUP:
   case WM_SYSKEYDOWN:
   case WM_SYSKEYUP:
      Platform::processKeyMessage(m.message, m.wParam, m.lParam);
      break;
   default:
      break;
   }
}
} // namespace

namespace Platform
{
const wchar_t* getWindowClassName() { return WindowClassName; }

void registerWindowClasses()
{
   WNDCLASSW windowClass;
   dMemset(&windowClass, 0, sizeof(windowClass));
   // The window keeps one device context of its own for its whole life. Without CS_DBLCLKS a quick
   // second click arrives as an ordinary button-down, the only kind of press translateMessage
   // handles.
   windowClass.style = CS_OWNDC;
   windowClass.lpfnWndProc = windowProc;
   windowClass.hInstance = gWinState.instance;
   windowClass.hIcon = LoadIconW(gWinState.instance, MAKEINTRESOURCEW(107));
   windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
   windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
   windowClass.lpszClassName = WindowClassName;
   RegisterClassW(&windowClass);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
   switch (message)
   {
   case WM_MOVE:
      if (Game)
         Game->refreshWindow();
      break;
   case WM_ACTIVATE:
      onActivate(wParam);
      break;
   case WM_CLOSE:
      PostQuitMessage(0);
      break;
   case WM_ACTIVATEAPP:
      // The reset waits for the return to this program, so that the lock state is read afresh
      // then; the flag makes it run once.
      if (wParam && gResetInputOnActivation)
      {
         gResetInputOnActivation = false;
         resetKeyboardState();
      }
      else if (!wParam && !lParam)
         gResetInputOnActivation = true;
      break;
   case WM_INPUTLANGCHANGE:
   case WM_IME_STARTCOMPOSITION:
   case WM_IME_COMPOSITION:
   case WM_IME_SETCONTEXT:
      return DefWindowProcW(window, message, wParam, lParam);
   case WM_SYSCOMMAND:
      // Returning 0 keeps DefWindowProcW from opening the window menu by key, starting the screen
      // saver or switching the monitor off while the game is in front.
      if ((wParam == SC_KEYMENU || wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) &&
          GetForegroundWindow() == gWinState.window)
         return 0;
      break;
   case WM_POWERBROADCAST:
      return wParam == 0 ? BROADCAST_QUERY_DENY : 1;
   case CdNotifyMessage:
      Win32RedBook::onMciNotify(U32(wParam), U32(lParam));
      break;
   default:
      // Queued rather than translated here, since the system can call this procedure from inside
      // other calls; translation waits until pumpMessages has finished the dispatch.
      if (gWinState.queueMessages)
         gMessages.push({U32(message), U32(wParam), U32(lParam)});
      break;
   }
   return DefWindowProcW(window, message, wParam, lParam);
}

bool pumpMessages()
{
   MSG message;
   while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
   {
      // The quit message is not dispatched; PlatformProcess answers the false result by posting a
      // QuitEvent to the game.
      if (message.message == WM_QUIT)
         return false;
      TranslateMessage(&message);
      DispatchMessageW(&message);
      processQueuedMessages();
   }
   return true;
}

void processQueuedMessages()
{
   WinKeys::QueuedMessage message;
   while (gMessages.pop(message))
      translateMessage(message);
}

void processKeyMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
   U32 virtualKey = U32(wParam);
   const U32 scanCode = (U32(lParam) >> 16) & 0xFF;
   // An input method that takes a key replaces its virtual key with VK_PROCESSKEY. The scan code,
   // bits 16 to 23 of lParam, still names the physical key and is mapped back.
   if (virtualKey == VK_PROCESSKEY && gWinState.doubleByteInput)
      virtualKey = MapVirtualKeyW(scanCode, 1);
   const bool make = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
   const WinKeys::KeyEvent key = WinKeys::translateKeyMessage(gKeyboard, make, virtualKey, U32(lParam));
   const U16 character = keyCharacter(virtualKey, scanCode);
   postInput(KeyboardDeviceType, ObjectKey, key.keyCode, key.action, key.value, key.modifiers, character);
}

void processMouseButton(U16 code, U8 action)
{
   // Motion made so far is posted first, so that the button event follows the movement that led up
   // to it.
   processRelativeMouse();
   const bool make = action == ActionMake;
   // Capture brings the button-up here even when it happens outside the window. A locked mouse is
   // clipped to the window and goes without.
   if (!gMouseLocked)
   {
      if (make)
         SetCapture(gWinState.window);
      else
         ReleaseCapture();
   }
   const U32 index = U32(code - KEY_BUTTON0);
   if (index < 3)
      gHeldButtons[index] = make;
   postInput(MouseDeviceType, ObjectButton, code, action, make ? 1.0f : 0.0f, gKeyboard.modifiers);
}

void processMouseWheel(S32 delta)
{
   // Turns smaller than one step are dropped, not added up: 60 posts nothing, while 120 and -120
   // are posted unscaled as 120.0 and -120.0.
   if (delta < S32(WheelStep) && delta > -S32(WheelStep))
      return;
   postInput(MouseDeviceType, AxisZ, 0, ActionMove, F32(delta), gKeyboard.modifiers);
}

void processRelativeMouse()
{
   if (!gMouseLocked || !gWindowActive || !gWinState.window)
      return;
   POINT cursor;
   GetCursorPos(&cursor);
   const POINT centre = centreOf(windowRect());
   // With the centre at x 400 and the cursor at 410, an X move of 10 is posted. Putting the cursor
   // back at the centre afterwards keeps the next call from counting the same 10 again.
   if (cursor.x != centre.x)
      postInput(MouseDeviceType, AxisX, 0, ActionMove, F32(cursor.x - centre.x), gKeyboard.modifiers);
   if (cursor.y != centre.y)
      postInput(MouseDeviceType, AxisY, 0, ActionMove, F32(cursor.y - centre.y), gKeyboard.modifiers);
   SetCursorPos(centre.x, centre.y);
}

void processImeChar(U16 character)
{
   const U16 code = character == 8 ? KEY_BACKSPACE : 0;
   // A composed character has no key-up of its own, so press and release are posted together.
   // Apart from backspace (8) it carries key code 0 and is known only by its character.
   postInput(KeyboardDeviceType, ObjectKey, code, ActionMake, 1.0f, 0, character);
   postInput(KeyboardDeviceType, ObjectKey, code, ActionBreak, 0.0f, 0, character);
}

void resetKeyboardState()
{
   dMemset(gKeyboard.keyState, 0, sizeof(gKeyboard.keyState));
   for (bool& held : gHeldButtons)
      held = false;
   // The low bit of GetKeyState is the lock's toggle state. It is put back into the cleared table
   // because keyCharacter translates with that table, and letters would otherwise come out in the
   // wrong case.
   gKeyboard.capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
   if (gKeyboard.capsLock)
      gKeyboard.keyState[VK_CAPITAL] |= 0x01;
}

void clipCursorToWindow()
{
   // Any old clip is lifted first, so an inactive window or an unlocked mouse leaves the cursor
   // free to go anywhere.
   ClipCursor(nullptr);
   if (!gWindowActive)
   {
      ShowCursor(TRUE);
      return;
   }
   ShowCursor(FALSE);
   const RECT rect = windowRect();
   if (gMouseLocked)
   {
      ClipCursor(&rect);
      if (!gDeactivated)
      {
         const POINT centre = centreOf(rect);
         SetCursorPos(centre.x, centre.y);
      }
   }
}

void setMouseLocked(bool locked)
{
   gMouseLocked = locked;
   clipCursorToWindow();
}

void enableTextInput()
{
   if (gWinState.window)
      ImmAssociateContext(gWinState.window, gWinState.savedImeContext);
}

void disableTextInput()
{
   // A null context detaches the input method from the window; enableTextInput attaches the saved
   // one again.
   if (gWinState.window)
      ImmAssociateContextEx(gWinState.window, nullptr, 0);
}

void minimizeWindow()
{
   if (gWinState.window)
      ShowWindow(gWinState.window, SW_MINIMIZE);
}

void getDesktopState(S32& width, S32& height, S32& bitsPerPixel)
{
   // Read once and kept. PlatformInit asks before the video starts, so later calls still give the
   // desktop's own mode after a full-screen change.
   if (!gWinState.desktopRead)
   {
      HDC desktop = GetDC(GetDesktopWindow());
      gWinState.desktopBitsPerPixel = GetDeviceCaps(desktop, BITSPIXEL);
      gWinState.desktopWidth = GetDeviceCaps(desktop, HORZRES);
      gWinState.desktopHeight = GetDeviceCaps(desktop, VERTRES);
      ReleaseDC(GetDesktopWindow(), desktop);
      gWinState.desktopRead = true;
   }
   width = gWinState.desktopWidth;
   height = gWinState.desktopHeight;
   bitsPerPixel = gWinState.desktopBitsPerPixel;
}

DesktopResolution getDesktopResolution()
{
   S32 width, height, bits;
   getDesktopState(width, height, bits);
   DesktopResolution resolution;
   resolution.w = U32(width);
   resolution.h = U32(height);
   resolution.bpp = U32(bits);
   return resolution;
}

void setModifierState(U32 modifiers) { gKeyboard.modifiers = U8(modifiers); }

Point2I getWindowSize() { return Point2I(gWinState.windowWidth, gWinState.windowHeight); }

void setWindowSize(U32 width, U32 height)
{
   gWinState.windowWidth = S32(width);
   gWinState.windowHeight = S32(height);
}

void setWindowTitle(const char* title)
{
   if (!title || !*title)
      return;
   WinText::toWide(title, gWinState.title, WindowTitleLength);
   if (gWinState.window)
      SetWindowTextW(gWinState.window, gWinState.title);
}

const char* getWindowTitle()
{
   // Three bytes per UTF-16 unit are enough for UTF-8, as a surrogate pair needs only four for its
   // two units. The buffer is shared, so the next call overwrites the returned text.
   static char title[WindowTitleLength * 3];
   WinText::toUtf8(gWinState.title, title, sizeof(title));
   return title;
}
} // namespace Platform

ConsoleFunction(minimizeWindow, void, 1, 1, "") { Platform::minimizeWindow(); }

ConsoleFunction(getDesktopResolution, const char*, 1, 1, "")
{
   S32 width, height, bits;
   Platform::getDesktopState(width, height, bits);
   char* buffer = Con::getReturnBuffer(64);
   dSprintf(buffer, 64, "%d %d %d", width, height, bits);
   return buffer;
}
