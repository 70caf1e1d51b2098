// The platform state record and the X connection scope.
#include "platformX86UNIX/platformX86UNIX.h"

#include <X11/Xlib.h>

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>

// Null until a state record is set, so the functions here test it before use.
PlatformState* x86UNIXState = nullptr;

// Nesting depth of XDisplayScope on SDL's display: the lock is taken only by the outermost.
static U32 gDisplayLockDepth = 0;

bool x86UNIXReadDisplayFromSDL()
{
   if (!x86UNIXState)
      return false;
   SDL_SysWMinfo info;
   // SDL compares this version before filling the record, so it must be set first.
   SDL_VERSION(&info.version);
   if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
      return false;
   PlatformState& state = *x86UNIXState;
   state.display = info.info.x11.display;
   state.lockDisplay = info.info.x11.lock_func;
   state.unlockDisplay = info.info.x11.unlock_func;
   // Must come after the display and lock functions are stored: the scope then locks SDL's
   // connection instead of opening one of its own.
   XDisplayScope scope;
   Display* display = scope.display();
   state.screenNumber = DefaultScreen(display);
   Screen* screen = ScreenOfDisplay(display, state.screenNumber);
   state.screen = screen;
   state.desktopWidth = WidthOfScreen(screen);
   state.desktopHeight = HeightOfScreen(screen);
   const S32 depth = DefaultDepth(display, state.screenNumber);
   // A 24-bit depth is recorded as 32 bits per pixel; other depths, such as 16, are kept as they
   // are.
   state.desktopBitsPerPixel = depth == 24 ? 32 : depth;
   return true;
}

XDisplayScope::XDisplayScope()
{
   if (x86UNIXState && x86UNIXState->display)
   {
      mDisplay = x86UNIXState->display;
      // Inner scopes only raise the depth, so the lock function is not called again while the
      // outermost scope holds it.
      if (gDisplayLockDepth++ == 0 && x86UNIXState->lockDisplay)
      {
         x86UNIXState->lockDisplay();
         mLocked = true;
      }
      return;
   }
   mDisplay = XOpenDisplay(nullptr);
   mOwnConnection = mDisplay != nullptr;
}

XDisplayScope::~XDisplayScope()
{
   if (mOwnConnection)
   {
      // A private connection never raised the depth, so it leaves before the count is lowered.
      XCloseDisplay(mDisplay);
      return;
   }
   if (!mDisplay)
      return;
   --gDisplayLockDepth;
   if (mLocked && x86UNIXState && x86UNIXState->unlockDisplay)
      x86UNIXState->unlockDisplay();
}
