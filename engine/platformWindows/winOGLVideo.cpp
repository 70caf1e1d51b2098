/*
 * Creates and destroys the program window together with its OpenGL context, and puts the display
 * device on top of that pair. A mode change runs through setScreenMode: it picks a mode, tears
 * down the current window, then has createWindowAndContext build the new one. That build usually
 * takes two passes, because a multisample pixel format can only be looked up while some context is
 * already current. The window, its device context, the OpenGL context and the format found are
 * shared through gWinState, where a null handle means that the part does not exist. Gamma and
 * vertical sync need that window, so activate sets the mode before it touches them.
 */
#include "platformWindows/winOGLVideo.h"

#include <windows.h>
#include <GL/glew.h>
#include <GL/wglew.h>

#include "console/console.h"
#include "console/stringStack.h"
#include "dgl/glDispatch.h"
#include "platform/gameInterface.h"
#include "platform/platformGL.h"
#include "platform/platformWindow.h"
#include "platformWindows/winState.h"

namespace
{
// Without a sizing border or maximize box the user cannot drag the window to a size that differs
// from the video mode.
constexpr DWORD WindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD FullScreenStyle = WS_POPUP;

// Returns false so that a failing step can log its line and leave in one statement.
bool fail(const char* line)
{
   Con::errorf("%s", line);
   return false;
}

// The format is double-buffered, so one clear and swap reaches only one buffer. The second round
// clears the other, which could otherwise show leftover contents at the first real swap.
void clearBuffers()
{
   for (int i = 0; i < 2; i++)
   {
      GL::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      GL::Finish();
      SwapBuffers(gWinState.deviceContext);
   }
}

PIXELFORMATDESCRIPTOR standardFormat()
{
   PIXELFORMATDESCRIPTOR format;
   dMemset(&format, 0, sizeof(format));
   format.nSize = sizeof(format);
   format.nVersion = 1;
   format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
   format.iPixelType = PFD_TYPE_RGBA;
   format.cColorBits = 24;
   format.cDepthBits = 24;
   format.cStencilBits = 8;
   format.iLayerType = PFD_MAIN_PLANE;
   return format;
}

/// The steps of one window creation after the window exists; false after the failure line.
bool createContext()
{
   // A failure leaves the handles made so far in gWinState; the caller releases them through
   // destroyWindowAndContext.
   Con::printf("  > Retrieving device context from window.");
   gWinState.deviceContext = GetDC(gWinState.window);
   if (!gWinState.deviceContext)
      return fail("  ! Failed to retrieve device context from window.");
   PIXELFORMATDESCRIPTOR format = standardFormat();
   // Pixel format numbers start at 1, so 0 can stand for "none chosen yet" and leads to
   // ChoosePixelFormat.
   S32 chosen = gWinState.multisampleFound ? gWinState.multisampleFormat : 0;
   if (!chosen)
   {
      Con::printf("  > Choosing pixel format.");
      chosen = ChoosePixelFormat(gWinState.deviceContext, &format);
      if (!chosen)
         return fail("  ! Failed to Choose pixel format.");
   }
   Con::printf("  > Setting pixel format.");
   // A window's pixel format can be set only once, which is why switching to the multisample
   // format takes a new window. The number decides the format here, not the descriptor.
   if (!SetPixelFormat(gWinState.deviceContext, chosen, &format))
      return fail("  ! Failed to set pixel format.");
   Con::printf("  > Creating OpenGL context.");
   gWinState.glContext = wglCreateContext(gWinState.deviceContext);
   if (!gWinState.glContext)
      return fail("  ! Failed to create OpenGL context.");
   Con::printf("  > Making OpenGL context current.");
   // The context has to be current before the extensions are initialized, since extension entry
   // points are looked up through the current context.
   if (!wglMakeCurrent(gWinState.deviceContext, gWinState.glContext))
      return fail("  ! Failed to make OpenGL context current.");
   Con::printf("  > Initializing OpenGL extensions.");
   if (!Platform::initOpenGLExtensions())
      return fail("  ! Failed to initialize OpenGL extensions.");
   return true;
}
} // namespace

// ---- window and context ------------------------------------------------------------

bool Platform::changeDisplayMode(U32 width, U32 height, U32 bitsPerPixel)
{
   DEVMODEW mode;
   dMemset(&mode, 0, sizeof(mode));
   mode.dmSize = sizeof(mode);
   mode.dmPelsWidth = width;
   mode.dmPelsHeight = height;
   mode.dmBitsPerPel = bitsPerPixel;
   // Only the members named here count; the refresh rate is not among them and is left to the
   // system. CDS_FULLSCREEN below marks the change as temporary.
   mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
   return ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

// Full screen at 1024x768, for example: the first pass changes the mode, builds a window and finds
// a multisample format; that window is destroyed with the mode kept, and the second pass builds
// the final one. There is no third pass, because multisampleFound is then set.
bool Platform::createWindowAndContext(U32 width, U32 height, bool fullScreen, bool modeAlreadyChanged)
{
   // Set once this call changed the display mode; a later pass (the one with
   // the multisample format) does not change it again but still owns it.
   bool modeChanged = false;
   for (;;)
   {
      RECT outer{0, 0, LONG(width), LONG(height)};
      DWORD style = WindowStyle;
      if (fullScreen)
      {
         if (!modeAlreadyChanged)
         {
            Con::printf("  > Changing display mode.");
            if (!changeDisplayMode(width, height, 32))
               return fail("  ! Failed to change display mode.");
            modeChanged = true;
         }
         style = FullScreenStyle;
      }
      else
         AdjustWindowRectEx(&outer, style, FALSE, WS_EX_APPWINDOW);
      // In window mode the requested size is the client area and the frame is added around it, so
      // left and top turn negative. A rectangle grown to (-3, -26, 803, 603) gives 806x629, which
      // on a 1920x1080 desktop is placed at (557, 225).
      const S32 outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
      S32 desktopWidth, desktopHeight, bits;
      getDesktopState(desktopWidth, desktopHeight, bits);
      Con::printf("  > Creating window (desktop: %ix%i window: %ix%i).", desktopWidth, desktopHeight, outerWidth,
                  outerHeight);
      const S32 x = fullScreen ? 0 : (desktopWidth - outerWidth) / 2;
      const S32 y = fullScreen ? 0 : (desktopHeight - outerHeight) / 2;
      gWinState.window = CreateWindowExW(WS_EX_APPWINDOW, getWindowClassName(), gWinState.title, style, x, y,
                                         outerWidth, outerHeight, nullptr, nullptr, gWinState.instance, nullptr);
      if (!gWinState.window)
      {
         // Nothing else was built: only the display mode this call changed goes back.
         fail("  ! Failed to create window.");
         destroyWindowAndContext(modeChanged);
         return false;
      }
      if (!createContext())
      {
         // Full screen means the mode was changed by this call or before it, so the desktop mode
         // is restored either way.
         destroyWindowAndContext(fullScreen);
         return false;
      }
      if (!gWinState.multisampleFound)
      {
         Con::printf("  > Retrieving multisample pixel format.");
         if (findMultisampleFormat())
         {
            // Again with that format, without a second mode change.
            destroyWindowAndContext(false);
            modeAlreadyChanged = fullScreen;
            continue;
         }
         Con::printf("  > Failed to retrieve a multisample pixel format, using standard pixel format.");
      }
      Con::printf("  > Showing window.");
      ShowWindow(gWinState.window, SW_SHOWNORMAL);
      if (GLEW_ARB_multisample)
         GL::Enable(GL_MULTISAMPLE_ARB);
      Con::printf("  > Clearing front and back buffers.");
      clearBuffers();
      return true;
   }
}

// Undoes the creation in reverse order: the context is released and deleted before its device
// context goes, and the window comes last. Handles are nulled, so a repeated call skips the window
// part; restoring the desktop mode does not depend on a window.
void Platform::destroyWindowAndContext(bool restoreDesktopMode)
{
   if (gWinState.window)
   {
      if (gWinState.deviceContext)
      {
         Con::printf("  > Clearing current OpenGL context.");
         wglMakeCurrent(nullptr, nullptr);
      }
      if (gWinState.glContext)
      {
         Con::printf("  > Deleting OpenGL context.");
         wglDeleteContext(gWinState.glContext);
         gWinState.glContext = nullptr;
      }
      Con::printf("  > Releasing the window's device context.");
      if (gWinState.deviceContext)
         ReleaseDC(gWinState.window, gWinState.deviceContext);
      gWinState.deviceContext = nullptr;
      Con::printf("  > Destroying the window.");
      DestroyWindow(gWinState.window);
      gWinState.window = nullptr;
   }
   if (restoreDesktopMode)
   {
      Con::printf("  > Restoring the desktop display settings.");
      ChangeDisplaySettingsW(nullptr, 0);
   }
}

// Needs the context of the first pass to be current. It prefers 4 samples over 2 and stores the
// format number in gWinState, where it outlives this window for createContext to use on the next
// one.
bool Platform::findMultisampleFormat()
{
   if (!WGLEW_ARB_multisample || !wglChoosePixelFormatARB)
      return false;
   for (int samples : {4, 2})
   {
      const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1,
                                WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB, WGL_COLOR_BITS_ARB, 24,
                                WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB, 24, WGL_STENCIL_BITS_ARB, 8,
                                WGL_DOUBLE_BUFFER_ARB, 1, WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, samples, 0, 0};
      const float noFloats[] = {0.0f, 0.0f};
      int format = 0;
      UINT count = 0;
      // The call can succeed with no match at all, so the count is tested too.
      if (wglChoosePixelFormatARB(gWinState.deviceContext, attributes, noFloats, 1, &format, &count) && count > 0)
      {
         gWinState.multisampleFound = true;
         gWinState.multisampleFormat = format;
         gWinState.multisampleSamples = samples;
         return true;
      }
   }
   return false;
}

// ---- the device -----------------------------------------------------------------------

OpenGLDevice::OpenGLDevice() { initDevice(); }

DisplayDevice* OpenGLDevice::create() { return new (std::nothrow) OpenGLDevice; }

// The desktop size is that of the mode in force now, so this has to run before a full-screen mode
// is set.
void OpenGLDevice::initDevice()
{
   mDeviceName = "OpenGL";
   HDC desktop = GetDC(GetDesktopWindow());
   mDesktopWidth = U32(GetDeviceCaps(desktop, HORZRES));
   mDesktopHeight = U32(GetDeviceCaps(desktop, VERTRES));
   ReleaseDC(GetDesktopWindow(), desktop);
   mResolutionList.clear();
   mFullScreenOnly = false;
   DEVMODEW mode;
   dMemset(&mode, 0, sizeof(mode));
   mode.dmSize = sizeof(mode);
   // The system lists a size again for other colour depths and refresh rates; only width and
   // height are passed on.
   for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); i++)
      if (WinDisplayModes::qualifies(mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel))
         WinDisplayModes::addMode(mResolutionList, mode.dmPelsWidth, mode.dmPelsHeight);
   WinDisplayModes::sortModes(mResolutionList);
}

bool OpenGLDevice::activate(U32 width, U32 height, U32 bpp, bool fullScreen)
{
   if (!setScreenMode(width, height, bpp, fullScreen, false, false, false))
      return false;
   // The ramp can be read only now that a device context exists. If reading fails, shutdown leaves
   // the gamma alone.
   mGammaSaved = gWinState.deviceContext && GetDeviceGammaRamp(gWinState.deviceContext, mSavedRamp);
   Video::setVerticalSync(Con::getBoolVariable("$pref::Video::VSYNC", false));
   return true;
}

void OpenGLDevice::shutdown()
{
   if (!gWinState.glContext)
      return;
   // The ramp goes back first, because destroying the window releases the device context it needs.
   if (mGammaSaved && gWinState.deviceContext)
      SetDeviceGammaRamp(gWinState.deviceContext, mSavedRamp);
   Platform::destroyWindowAndContext(Video::isFullScreen());
}

// Colour depth and the two unnamed flags are ignored. A request for the mode already showing
// returns true at once, without writing the preferences.
bool OpenGLDevice::setScreenMode(U32 width, U32 height, U32, bool fullScreen, bool, bool, bool updatePrefs)
{
   const Resolution mode =
      WinDisplayModes::chooseMode(mResolutionList, width, height, fullScreen, mDesktopWidth, mDesktopHeight);
   if (gWinState.glContext && mode == Video::getResolution() && fullScreen == Video::isFullScreen())
      return true;
   // Read before setCurrentMode replaces it.
   const bool wasFullScreen = Video::isFullScreen();
   bool texturesKilled = false;
   if (gWinState.glContext)
   {
      // Textures belong to the context, so they are released while it is still current.
      GL::Finish();
      if (Game)
         Game->textureKill();
      texturesKilled = true;
      Con::printf("Destroying current display window:");
      // The desktop mode returns only when going from full screen to a window; between two
      // full-screen modes the new window sets its own.
      Platform::destroyWindowAndContext(wasFullScreen && !fullScreen);
   }
   Con::printf("Creating new display window:");
   // Makes the new window search for a multisample format again instead of reusing the last one.
   gWinState.multisampleFound = false;
   if (!Platform::createWindowAndContext(mode.w, mode.h, fullScreen, false))
      return false;
   Video::setCurrentMode(mode, fullScreen);
   Video::updateResolutionScale();
   Platform::setWindowSize(mode.w, mode.h);
   Con::printf("  > Display mode: %s %ix%ix%i", fullScreen ? "fullscreen" : "window", S32(mode.w), S32(mode.h),
               S32(mode.bpp));
   if (texturesKilled && Game)
      Game->textureResurrect();
   if (updatePrefs)
   {
      char text[64];
      dSprintf(text, sizeof(text), "%d %d %d", S32(mode.w), S32(mode.h), S32(mode.bpp));
      Con::setVariable("$pref::Video::resolution", text);
      Con::setBoolVariable("$pref::Video::fullScreen", fullScreen);
   }
   return true;
}

void OpenGLDevice::swapBuffers()
{
   if (gWinState.deviceContext)
      SwapBuffers(gWinState.deviceContext);
}

const char* OpenGLDevice::getDriverInfo()
{
   const char* parts[4];
   const GLenum names[4] = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_EXTENSIONS};
   U32 total = 0;
   for (U32 i = 0; i < 4; i++)
   {
      const GLubyte* text = gWinState.glContext ? GL::GetString(names[i]) : nullptr;
      parts[i] = text ? reinterpret_cast<const char*>(text) : "";
      total += dStrlen(parts[i]);
   }
   // The extra 4 are three tabs and the terminator: texts of 6, 10, 5 and 100 characters need 125
   // bytes. Without a context the fields are empty and only the tabs remain.
   char* buffer = Con::getReturnBuffer(total + 4);
   dSprintf(buffer, total + 4, "%s\t%s\t%s\t%s", parts[0], parts[1], parts[2], parts[3]);
   return buffer;
}

bool OpenGLDevice::getGammaCorrection(F32& gamma)
{
   U16 ramp[3][WinDisplayModes::RampSize];
   if (!gWinState.deviceContext || !GetDeviceGammaRamp(gWinState.deviceContext, ramp))
      return false;
   // Red alone is enough to judge by, as setGammaCorrection gives all three channels the same
   // ramp.
   return WinDisplayModes::gammaFromRamp(ramp[0], gamma);
}

bool OpenGLDevice::setGammaCorrection(F32 gamma)
{
   U16 ramp[3][WinDisplayModes::RampSize];
   if (!gWinState.deviceContext || !WinDisplayModes::buildRamp(gamma, ramp[0]))
      return false;
   dMemcpy(ramp[1], ramp[0], sizeof(ramp[0]));
   dMemcpy(ramp[2], ramp[0], sizeof(ramp[0]));
   return SetDeviceGammaRamp(gWinState.deviceContext, ramp) != FALSE;
}

bool OpenGLDevice::setVerticalSync(bool on)
{
   if (!gGLCapabilities.swapControl || !wglSwapIntervalEXT)
      return false;
   // The interval applies to the current context, so it has to be set again after a new one is
   // created.
   return wglSwapIntervalEXT(on ? 1 : 0) != FALSE;
}
