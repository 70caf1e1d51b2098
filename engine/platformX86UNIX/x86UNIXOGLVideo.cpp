// The OpenGL display device on SDL 1.2.
#include "platformX86UNIX/x86UNIXOGLVideo.h"

#include <GL/glew.h>
#include <GL/glxew.h>
#include <SDL/SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "console/console.h"
#include "console/stringStack.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAlerts.h"
#include "platform/platformGL.h"
#include "platform/platformWindow.h"
#include "platformX86UNIX/platformX86UNIX.h"

// Opens and reopens the SDL window with its OpenGL context and keeps the video manager, the
// preferences and the recorded X window informed. Platform::initDisplayDevice reads the
// preferences and asks Video for the device; activate goes through setScreenMode, which picks the
// list entry to record by the OpenGLModes rules and has setSDLVideoMode try the multisampling
// levels. Order matters there: textures are killed before the context is replaced and return only
// after the new one has its basic state. Gamma, vertical sync and the driver text are separate
// calls beside that path.
SDL_Surface* (*OpenGLDevice::smSetVideoMode)(int, int, int, Uint32) = SDL_SetVideoMode;
// May be null, in which case setScreenMode skips the reset.
void (*OpenGLDevice::smResetGLStacks)() = GLState::resetStacks;

// ---- mode rules -----------------------------------------------------------------------

std::vector<Resolution> OpenGLModes::buildList(const std::vector<Resolution>& sdlModes, U32 bpp)
{
   // Offered whatever SDL reports, so the list built here is never empty.
   static const U32 fixed[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024}, {1600, 1200}};
   std::vector<Resolution> list;
   for (const auto& size : fixed)
      list.push_back({size[0], size[1], bpp});
   for (const Resolution& mode : sdlModes)
   {
      if (mode.w < 640 || mode.h < 480)
         continue;
      // Compares width and height only; the depth of an SDL mode is ignored and replaced by bpp.
      const bool present = std::any_of(list.begin(), list.end(),
                                       [&](const Resolution& r) { return r.w == mode.w && r.h == mode.h; });
      if (!present)
         list.push_back({mode.w, mode.h, bpp});
   }
   // Height can outweigh a small difference in width: 1366x768 gives 137368 and sorts before
   // 1360x1400 with 137400. The 64-bit product cannot overflow.
   std::stable_sort(list.begin(), list.end(), [](const Resolution& a, const Resolution& b) {
      return U64(a.w) * 100 + a.h < U64(b.w) * 100 + b.h;
   });
   return list;
}

Resolution OpenGLModes::target(U32 width, U32 height, bool fullScreen, const Platform::DesktopResolution& desktop)
{
   // The depth comes from the desktop, not from the caller.
   Resolution t{width, height, desktop.bpp};
   if (!fullScreen)
   {
      // A window keeps room for the desktop's panels.
      const S64 maxW = S64(desktop.w) - 100;
      // Signed 64-bit arithmetic, so a desktop side below 100 gives a negative limit, raised to 0
      // below, rather than a huge unsigned one.
      const S64 maxH = S64(desktop.h) - 100;
      if (S64(t.w) > maxW)
         t.w = U32(std::max<S64>(maxW, 0));
      if (S64(t.h) > maxH)
         t.h = U32(std::max<S64>(maxH, 0));
   }
   return t;
}

Resolution OpenGLModes::nearest(const std::vector<Resolution>& list, const Resolution& target)
{
   for (const Resolution& r : list)
      if (r == target)
         return r;
   // An empty list hands the target back unchanged.
   Resolution best = list.empty() ? target : list[0];
   // -1 means no candidate yet; the first entry always replaces it.
   S64 bestDistance = -1;
   for (const Resolution& r : list)
   {
      const S64 d = std::llabs(S64(r.w) - S64(target.w)) + std::llabs(S64(r.h) - S64(target.h));
      if (bestDistance < 0 || d < bestDistance)
      {
         best = r;
         bestDistance = d;
      }
   }
   return best;
}

F32 OpenGLModes::gammaFromRamp(const U16 ramp[256])
{
   F64 sum = 0.0;
   U32 count = 0;
   for (U32 i = 1; i < 256; ++i)
   {
      const U32 v = ramp[i];
      // Neither end can be used: the logarithm of 0 is infinite, and 65535 gives 0, which would
      // drag the mean down whatever the real gamma.
      if (v == 0 || v == 65535)
         continue;
      // Solves v / 65535 = (i / 256) ^ gamma for gamma. For i = 128 and v = 16384 it is ln(0.25) /
      // ln(0.5), about 2.
      sum += std::log(F64(v) / 65535.0) / std::log(F64(i) / 256.0);
      ++count;
   }
   return count ? F32(sum / count) : 1.0f;
}

void OpenGLModes::buildRamp(F32 gamma, U16 ramp[256])
{
   // A gamma of 0 or below (or NaN) from script leaves the 16-bit range; keep every value in it.
   for (U32 i = 0; i < 256; ++i)
   {
      const F64 value = std::pow(F64(i) / 256.0, F64(gamma)) * 65535.0;
      // The negated test also sends NaN to 0, as any comparison with NaN is false. A negative
      // gamma makes entry 0 infinite, which is capped before the cast, since converting an
      // out-of-range value is undefined.
      ramp[i] = !(value > 0.0) ? 0 : (value >= 65535.0 ? 65535 : U16(value));
   }
}

// ---- the device ------------------------------------------------------------------------

OpenGLDevice::OpenGLDevice() { initDevice(); }

DisplayDevice* OpenGLDevice::create() { return new OpenGLDevice(); }

void OpenGLDevice::initDevice()
{
   mDeviceName = "OpenGL";
   mFullScreenOnly = false;
}

bool OpenGLDevice::activate(U32 width, U32 height, U32 bpp, bool fullScreen)
{
   // Not forced, no repaint and no preference update: the stored resolution stays as the user set
   // it.
   if (!setScreenMode(width, height, bpp, fullScreen, false, false, false))
   {
      Con::errorf("  ! Unable to set screen mode.");
      return false;
   }
   // Must follow the mode change, because the swap interval applies to the current GL context.
   Video::setVerticalSync(Con::getIntVariable("$pref::Video::VSYNC", 0) != 0);
   Con::setVariable("$pref::Video::displayDevice", mDeviceName);
   return true;
}

void OpenGLDevice::shutdown() {}

void OpenGLDevice::enumerateModes()
{
   std::vector<Resolution> sdlModes;
   SDL_Rect** modes = SDL_ListModes(nullptr, SDL_OPENGL | SDL_FULLSCREEN);
   // SDL answers null for no modes and -1 for no restriction on size. Neither is an array to walk,
   // and both leave just the fixed sizes.
   if (modes && modes != reinterpret_cast<SDL_Rect**>(-1))
      for (S32 i = 0; modes[i]; ++i)
         sdlModes.push_back({modes[i]->w, modes[i]->h, 0});
   const U32 bpp = x86UNIXState ? U32(x86UNIXState->desktopBitsPerPixel) : 32;
   mResolutionList = OpenGLModes::buildList(sdlModes, bpp);
}

/// Sets an SDL OpenGL mode, falling back from 4x to 2x to no multisampling.
static bool setSDLVideoMode(U32 width, U32 height, U32 bpp, bool fullScreen)
{
   struct Attempt
   {
      const char* label;
      int buffers;
      int samples;
   };
   // Tried from best to plainest; the first mode SDL accepts ends the search.
   static const Attempt attempts[] = {
      {"  > Trying 4x multisample video mode.", 1, 4},
      {"  > Trying 2x multisample video mode.", 1, 2},
      {"  > Trying standard video mode.", 0, 0},
   };
   // SDL reads these attributes when it creates the context, so they have to be set before the
   // mode.
   SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
   SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
   const Uint32 flags = SDL_OPENGL | (fullScreen ? SDL_FULLSCREEN : 0);
   for (const Attempt& attempt : attempts)
   {
      Con::printf("%s", attempt.label);
      // Attributes persist between attempts, so the last row has to set both values back to 0
      // explicitly.
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attempt.buffers);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attempt.samples);
      if (OpenGLDevice::smSetVideoMode(int(width), int(height), int(bpp), flags))
         return true;
      Con::errorf("  ! Failed. SDL error: %s", SDL_GetError());
   }
   return false;
}

static S32 glAttribute(SDL_GLattr attr)
{
   // Stays 0 if SDL cannot answer the query.
   int value = 0;
   SDL_GL_GetAttribute(attr, &value);
   return value;
}

static void printModeAttributes()
{
   GLint sampleBuffers = 0, samples = 0;
   GL::GetIntegerv(GL_SAMPLE_BUFFERS_ARB, &sampleBuffers);
   GL::GetIntegerv(GL_SAMPLES_ARB, &samples);
   Con::printf("  > OpenGL display mode attributes:");
   Con::printf("     DoubleBuffer: %d", glAttribute(SDL_GL_DOUBLEBUFFER));
   Con::printf("     BufferSize: %d, DepthSize: %d, StencilSize: %d", glAttribute(SDL_GL_BUFFER_SIZE),
               glAttribute(SDL_GL_DEPTH_SIZE), glAttribute(SDL_GL_STENCIL_SIZE));
   Con::printf("     Red: %d, Green: %d, Blue: %d, Alpha: %d", glAttribute(SDL_GL_RED_SIZE),
               glAttribute(SDL_GL_GREEN_SIZE), glAttribute(SDL_GL_BLUE_SIZE), glAttribute(SDL_GL_ALPHA_SIZE));
   Con::printf("     Accum Red: %d, Green: %d, Blue: %d, Alpha: %d", glAttribute(SDL_GL_ACCUM_RED_SIZE),
               glAttribute(SDL_GL_ACCUM_GREEN_SIZE), glAttribute(SDL_GL_ACCUM_BLUE_SIZE),
               glAttribute(SDL_GL_ACCUM_ALPHA_SIZE));
   Con::printf("     MultisampleBuffers: %d MultisampleSamples: %d", S32(sampleBuffers), S32(samples));
}

bool OpenGLDevice::setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool forceIt, bool repaint,
                                 bool updatePrefs)
{
   const bool currentFullScreen = Video::isFullScreen();
   Con::printf("Setting screen mode: %s %ix%ix%i", currentFullScreen ? "fullscreen" : "window", S32(width),
               S32(height), S32(bpp));
   if (mResolutionList.empty())
      enumerateModes();
   if (mResolutionList.empty())
   {
      Con::printf("  ! No resolutions available.");
      return false;
   }

   const Platform::DesktopResolution desktop = Platform::getDesktopResolution();
   // On a 1280x1024 desktop a windowed request for 1280x1024 is limited to 1180x924. Among the
   // fixed sizes the nearest is then 1152x864, at a distance of 28 + 60 = 88.
   const Resolution chosen = OpenGLModes::nearest(mResolutionList, OpenGLModes::target(width, height, fullScreen, desktop));
   // Success without touching the window or textures. The list entry is compared, not the raw
   // request; forceIt gets past this.
   if (!forceIt && fullScreen == currentFullScreen && chosen == Video::getResolution())
      return true;
   Con::printf("  > Setting actual display mode: %s %ix%ix%i", currentFullScreen ? "fullscreen" : "window",
               S32(chosen.w), S32(chosen.h), S32(chosen.bpp));

   // Kept in a local because windowOpen is set to true further down. On the first call there is no
   // window, so the kill and the resurrection are both skipped.
   const bool texturesKilled = x86UNIXState && x86UNIXState->windowOpen;
   if (texturesKilled)
   {
      Con::printf("  > Killing the texture manager.");
      if (Game)
         Game->textureKill();
   }
   if (!setSDLVideoMode(width, height, desktop.bpp, fullScreen))
      return false;
   printModeAttributes();
   Platform::initOpenGLExtensions();
   if (smResetGLStacks)
      smResetGLStacks();

   Con::printf("  > Clearing front and back buffers.");
   GL::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
   // Two rounds because the context is double-buffered: each swap brings the other buffer up for
   // clearing.
   for (S32 i = 0; i < 2; ++i)
   {
      GL::Clear(GL_COLOR_BUFFER_BIT);
      SDL_GL_SwapBuffers();
   }
   // GL's default of 4 would misread tightly packed rows whose byte count is not a multiple of
   // four. The setting belongs to the context, so it is made again for each mode and before
   // textures return.
   GL::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
   if (gGLCapabilities.multisample)
      GL::Enable(GL_MULTISAMPLE_ARB);
   if (texturesKilled)
   {
      Con::printf("  > Resurrecting the texture manager.");
      if (Game)
         Game->textureResurrect();
   }

   SDL_SysWMinfo info;
   // SDL checks this version field and refuses the query if it is not filled in.
   SDL_VERSION(&info.version);
   if (SDL_GetWMInfo(&info) != 1)
   {
      Con::printf("  ! SDL Error: %s", SDL_GetError());
      return false;
   }
   if (x86UNIXState)
   {
      x86UNIXState->window = info.info.x11.window;
      // From now on a mode change kills the textures first, and minimizeWindow takes effect.
      x86UNIXState->windowOpen = true;
   }
   Video::setCurrentMode(chosen, fullScreen);
   Platform::setWindowSize(width, height);
   if (updatePrefs)
   {
      Con::setBoolVariable("$pref::Video::fullScreen", fullScreen);
      char text[48];
      // The form initDisplayDevice splits again at start-up. Three numbers of up to 11 characters,
      // two spaces and the terminator need 36 bytes.
      dSprintf(text, sizeof(text), "%d %d %d", S32(chosen.w), S32(chosen.h), S32(chosen.bpp));
      Con::setVariable("$pref::Video::resolution", text);
   }
   Video::updateResolutionScale();

   // The platform pass re-checks focus and input on this event.
   SDL_Event event = {};
   event.type = SDL_USEREVENT;
   event.user.code = 1;
   SDL_PushEvent(&event);
   SDL_WM_SetCaption(Platform::getWindowTitle(), nullptr);
   if (repaint)
      Con::evaluate("resetCanvas();");
   return true;
}

void OpenGLDevice::swapBuffers() { SDL_GL_SwapBuffers(); }

const char* OpenGLDevice::getDriverInfo()
{
   const GLenum names[] = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_EXTENSIONS};
   std::string info;
   for (size_t i = 0; i < 4; ++i)
   {
      const char* text = reinterpret_cast<const char*>(GL::GetString(names[i]));
      if (i)
         info += '\t';
      // A missing string leaves its field empty, so the tab-separated positions stay fixed.
      info += text ? text : "";
   }
   // The text is copied to the console's return buffer because info is destroyed on return.
   char* buffer = Con::getReturnBuffer(U32(info.size() + 1));
   dMemcpy(buffer, info.c_str(), info.size() + 1);
   return buffer;
}

bool OpenGLDevice::getGammaCorrection(F32& gamma)
{
   U16 red[256], green[256], blue[256];
   if (SDL_GetGammaRamp(red, green, blue) == -1)
   {
      Con::warnf("getGammaCorrection error: %s", SDL_GetError());
      return false;
   }
   // Red stands for all three channels, matching setGammaCorrection, which loads one ramp into
   // each.
   gamma = OpenGLModes::gammaFromRamp(red);
   return true;
}

bool OpenGLDevice::setGammaCorrection(F32 gamma)
{
   U16 ramp[256];
   OpenGLModes::buildRamp(gamma, ramp);
   if (SDL_SetGammaRamp(ramp, ramp, ramp) == -1)
   {
      Con::warnf("Error setting gamma correction: %s", SDL_GetError());
      return false;
   }
   return true;
}

// An Xlib error handler receives no user data, so it reports back through this file-level flag.
static bool gSwapIntervalRefused = false;
static int noteSwapIntervalError(Display*, XErrorEvent*)
{
   gSwapIntervalRefused = true;
   return 0;
}

bool OpenGLDevice::setVerticalSync(bool on)
{
   if (!gGLCapabilities.swapControl || !glXSwapIntervalSGI)
      return false;
   // Some servers (Xvfb with software rendering) answer the request with an X
   // error, which would otherwise end the process; it counts as a refusal.
   Display* display = glXGetCurrentDisplay();
   // Flushes out errors from earlier requests while the old handler is still installed, so they
   // are not taken for a refusal of this one.
   if (display)
      XSync(display, False);
   gSwapIntervalRefused = false;
   int (*previous)(Display*, XErrorEvent*) = display ? XSetErrorHandler(noteSwapIntervalError) : nullptr;
   const bool accepted = glXSwapIntervalSGI(on ? 1 : 0) == 0;
   if (display)
   {
      // X errors arrive asynchronously. Waiting for the server here makes an error from the
      // request reach the temporary handler before the old one is restored.
      XSync(display, False);
      XSetErrorHandler(previous);
   }
   return accepted && !gSwapIntervalRefused;
}

// ---- start-up from the preferences -------------------------------------------------------

bool Platform::initDisplayDevice()
{
   Video::resetCurrentMode();
   U32 width = 0, height = 0, bpp = 0;
   char resolution[64];
   // Works on a copy because dStrtok writes into the text it splits.
   dStrcpyBounded(resolution, sizeof(resolution), Con::getVariable("$pref::Video::resolution"));
   U32* fields[] = {&width, &height, &bpp};
   U32 field = 0;
   // Splitting at spaces and "x" accepts both "800 600 32" and "800x600x32". Missing numbers stay
   // 0 and words after the third are ignored.
   for (char* word = dStrtok(resolution, " x"); word && field < 3; word = dStrtok(nullptr, " x"))
      *fields[field++] = U32(dAtoi(word));
   const bool fullScreen = Con::getBoolVariable("$pref::Video::fullScreen", false);
   if (Video::setDevice("OpenGL", width, height, bpp, fullScreen))
      return true;
   showAlert("Error", "Could not find a compatible display device!\n"
                      "Make sure your display device supports OpenGL 1.2 and the following extensions:\n"
                      "    ARB_multitexture\n    ARB_texture_env_combine\n    ARB_texture_env_dot3\n"
                      "    ARB_texture_compression\n    EXT_texture_compression_s3tc\n    EXT_blend_minmax\n"
                      "    EXT_blend_subtract\n    EXT_blend_color\n    (EXT/SGIS)_texture_edge_clamp\n"
                      "Review the console.log file stored in the local settings directory.");
   return false;
}

ConsoleFunction(minimizeWindow, void, 1, 1, "")
{
   if (x86UNIXState && x86UNIXState->windowOpen)
      SDL_WM_IconifyWindow();
}
