// The game window of the display tests: SDL on the private X server, the
// OpenGL device installed and Platform::initWindow run as the canvas does;
// and the back buffer read into a bitmap.
#pragma once

// GoogleTest before Xlib: Xlib's macros (None ...) clash with GoogleTest's names.
#include "videoTestSupport.h"

#include <cstdlib>

#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "dgl/glDispatch.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>

#include "platform/platformWindow.h"
#include "platformX86UNIX/x86UNIXOGLVideo.h"
#include "xvfbServer.h"

namespace videoTest
{
/// The width x height rectangle of the back buffer whose bottom-left corner
/// is (left, bottom) in GL window coordinates, as RGB rows, top row first.
inline GBitmap* readBackBuffer(S32 left, S32 bottom, S32 width, S32 height)
{
   return GSurface::readBackBufferRGB(left, bottom, width, height);
}

/// The colour of pixel (x, y) of a bitmap readBackBuffer made.
inline ColorI pixelAt(const GBitmap& screen, S32 x, S32 y)
{
   ColorI c;
   screen.getPixelColor(U32(x), U32(y), c);
   return c;
}

/// Red, green and blue each within tolerance (alpha is not compared).
inline bool colorNear(const ColorI& a, const ColorI& b, S32 tolerance)
{
   return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
          std::abs(a.blue - b.blue) <= tolerance;
}

class GameWindow
{
public:
   /// Opens the window; false when SDL cannot start.
   bool open(const char* title)
   {
      unsetenv("SDL_VIDEODRIVER");
      if (SDL_Init(SDL_INIT_VIDEO) != 0)
         return false;
      platform.state.xDisplayAvailable = x86UNIXReadDisplayFromSDL();
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
      Video::init();
      Video::installDevice(OpenGLDevice::create());
      Platform::initWindow(Point2I{800, 600}, title);
      return platform.state.windowOpen;
   }
   // SDL stays up until the process ends: shutting it down unloads the GL
   // driver, and its per-process allocations could no longer be told apart.
   ~GameWindow()
   {
      Video::destroy();
      Video::resetCurrentMode();
   }
   /// What the platform pass does with SDL's window-manager events: answers
   /// selection requests. Runs for at most ms milliseconds or until done().
   template <typename Done> void pumpUntil(U32 ms, Done done)
   {
      const U32 start = SDL_GetTicks();
      while (!done() && SDL_GetTicks() - start < ms)
      {
         SDL_PumpEvents();
         SDL_Event events[32];
         const int n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_SYSWMEVENTMASK);
         for (int i = 0; i < n; ++i)
            if (events[i].syswm.msg->event.xevent.type == SelectionRequest)
               x86UNIXHandleSelectionRequest(platform.state.display, events[i].syswm.msg->event.xevent);
         SDL_Delay(5);
      }
   }

   PlatformStateScope platform;
   RecordingGame game;
};
} // namespace videoTest
