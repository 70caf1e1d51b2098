// The loading-screen thread and its four console functions.
#include "util/loadingAdjunct.h"

#include <windows.h>

#include <cmath>

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "dgl/glDispatch.h"
#include "dgl/textureManager.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformAssert.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformWindows/winState.h"

namespace
{
constexpr F32 ScreenWidth = 1280.0f;
constexpr F32 ScreenHeight = 800.0f;
constexpr F32 TwoPi = 6.28318531f;
const char* const CogTexture = "quorl/data/ui/fe/loading_cog";
const char* const CaptionTexture = "quorl/data/ui/fe/loading_text";

/// One quad: its place, size and turn on the virtual screen.
struct QuadPlace
{
   // x and y are the quad's centre, since the unit quad runs from -0.5 to 0.5: the background at
   // (640, 400) with size 1280 x 800 covers 0 to 1280 and 0 to 800.
   F32 x, y, width, height;
};
constexpr QuadPlace BackgroundPlace = {640, 400, 1280, 800};
constexpr QuadPlace CogPlace = {639, 569, 128, 128};
constexpr QuadPlace CaptionPlace = {640, 650, 200, 60};

/// The unit quad as (u, v, x, y, z).
const F32 UnitQuad[4][5] = {
   {0, 0, -0.5f, -0.5f, 0}, {1, 0, 0.5f, -0.5f, 0}, {1, 1, 0.5f, 0.5f, 0}, {0, 1, -0.5f, 0.5f, 0}};

// The main thread fills this before the thread starts and clears it after the thread has ended. In
// between, angle and fade belong to the thread, and hidden is touched by the main thread only.
struct State
{
   // Non-null from start until end, so it still counts as running after hide, when the thread
   // itself has finished.
   HANDLE thread = nullptr;
   HANDLE stopEvent = nullptr;
   HGLRC context = nullptr;
   TextureRef background;
   TextureRef cog;
   TextureRef caption;
   bool screenshot = false;
   bool hidden = false;
   F32 canvasWidth = 0;
   F32 canvasHeight = 0;
   F32 angle = 0;
   F32 fade = 1;
   F32 projection[16] = {};
} gState;

// Column-major. With top 0 and bottom 800, m[5] is -0.0025 and m[13] is 1, so y = 0 lands at 1
// (the upper edge) and y = 800 at -1: that is what makes y point down.
void orthographic(F32 (&m)[16], F32 left, F32 right, F32 bottom, F32 top, F32 nearZ, F32 farZ)
{
   for (F32& value : m)
      value = 0;
   m[0] = 2 / (right - left);
   m[5] = 2 / (top - bottom);
   m[10] = -2 / (farZ - nearZ);
   m[12] = -(right + left) / (right - left);
   m[13] = -(top + bottom) / (top - bottom);
   m[14] = -(farZ + nearZ) / (farZ - nearZ);
   m[15] = 1;
}

/// Translation, scale, then a turn about z (column-major).
void placeQuad(F32 (&m)[16], const QuadPlace& place, F32 angle)
{
   // The turn acts on the unit quad before the scale does, so a turned quad keeps its shape only
   // when width equals height. The cog is 128 x 128; the other quads are drawn with angle 0.
   const F32 c = std::cos(angle), s = std::sin(angle);
   for (F32& value : m)
      value = 0;
   m[0] = place.width * c;
   m[1] = place.height * s;
   m[4] = -place.width * s;
   m[5] = place.height * c;
   m[10] = 1;
   m[12] = place.x;
   m[13] = place.y;
   m[15] = 1;
}

void viewport(F32 width, F32 height) { GL::Viewport(0, 0, GLsizei(width), GLsizei(height)); }

/// One quad with the texture (untextured when it is empty) times (1, 1, 1, alpha).
void drawQuad(const TextureRef& texture, const QuadPlace& place, F32 angle, F32 alpha)
{
   F32 modelView[16];
   placeQuad(modelView, place, angle);
   GL::MatrixMode(GL_PROJECTION);
   GL::LoadMatrixf(gState.projection);
   GL::MatrixMode(GL_MODELVIEW);
   GL::LoadMatrixf(modelView);
   // A texture kept at a power-of-two size holds its bitmap in its lower left part.
   F32 texture01[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
   if (texture && texture->texWidth && texture->texHeight)
   {
      // The texture matrix shrinks the 0..1 coordinates to the part the bitmap fills: a 640 x 480
      // bitmap in a 1024 x 512 texture gives 0.625 and 0.9375.
      texture01[0] = F32(texture->bitmapWidth) / F32(texture->texWidth);
      texture01[5] = F32(texture->bitmapHeight) / F32(texture->texHeight);
   }
   GL::MatrixMode(GL_TEXTURE);
   GL::LoadMatrixf(texture01);
   // The alpha is given twice: the combiner set up in render reads the environment colour, while a
   // quad with texturing off skips the environment and takes the alpha from the current colour.
   const F32 colour[4] = {1, 1, 1, alpha};
   GL::TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
   GL::Color4f(1, 1, 1, alpha);
   if (texture)
   {
      GL::Enable(GL_TEXTURE_2D);
      GL::BindTexture(GL_TEXTURE_2D, texture.getGLName());
   }
   else
      GL::Disable(GL_TEXTURE_2D);
   GL::DrawArrays(GL_QUADS, 0, 4);
}

// Draws one whole frame and swaps. It needs the screen's own context current, and sets the state
// it depends on again each frame.
void render()
{
   viewport(gState.canvasWidth, gState.canvasHeight);
   GL::Disable(GL_SCISSOR_TEST);
   GL::Disable(GL_CULL_FACE);
   GL::Disable(GL_DEPTH_TEST);
   GL::DepthMask(GL_FALSE);
   GL::Enable(GL_BLEND);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
   GL::ClearColor(0.25f, 0, 0.25f, 1);
   GL::Clear(GL_COLOR_BUFFER_BIT);

   // Texture times the constant colour, for colour and alpha alike.
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
   for (GLenum combine : {GL_COMBINE_RGB, GL_COMBINE_ALPHA})
      GL::TexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_CONSTANT);
   // The format matches UnitQuad's five floats a vertex, and stride 0 means tightly packed. GL
   // keeps the pointer until DrawArrays, so the array must outlive this call.
   GL::InterleavedArrays(GL_T2F_V3F, 0, UnitQuad);

   // A captured frame is stretched over the whole window; the viewport then returns to the canvas
   // size for the cog and the caption.
   if (gState.screenshot)
   {
      const Point2I window = Platform::getWindowSize();
      viewport(F32(window.x), F32(window.y));
   }
   drawQuad(gState.background, BackgroundPlace, 0, 1);
   if (gState.screenshot)
      viewport(gState.canvasWidth, gState.canvasHeight);
   drawQuad(gState.cog, CogPlace, gState.angle, gState.fade);
   // Without a caption there is no caption quad.
   if (gState.caption)
      drawQuad(gState.caption, CaptionPlace, 0, gState.fade);
   GL::BindTexture(GL_TEXTURE_2D, 0);
   if (DisplayDevice* device = Video::getDevice())
      device->swapBuffers();
   else
      SwapBuffers(gWinState.deviceContext);
}

DWORD WINAPI threadMain(void*)
{
   wglMakeCurrent(gWinState.deviceContext, gState.context);
   F64 last = Platform::getHighResolutionMicroseconds();
   bool stopping = false;
   for (;;)
   {
      const F64 now = Platform::getHighResolutionMicroseconds();
      const F32 elapsed = F32((now - last) * 1e-6);
      last = now;
      if (stopping && gState.fade <= 0)
         break;
      // The pass that sees the stop does not fade: its elapsed time came
      // before the stop, and a slow frame would cut the third of a second short.
      const bool fading = stopping;
      // A timeout of 0 only polls. The event resets itself when the wait succeeds, so stopping has
      // to remember it.
      if (!stopping && WaitForSingleObject(gState.stopEvent, 0) == WAIT_OBJECT_0)
         stopping = true;
      LoadingAdjunct::advance(gState.angle, gState.fade, elapsed, fading);
      render();
      Sleep(0);
   }
   GL::Finish();
   // The context must be released here: end deletes it from the main thread, which fails while it
   // is current on another one.
   wglMakeCurrent(nullptr, nullptr);
   return 0;
}

void takeScreenshot()
{
   // Reads canvasWidth and canvasHeight, so setup must have set them. Without a frame the
   // background stays empty and is drawn as a plain white quad.
   GBitmap* frame = GSurface::readBackBufferRGB(0, 0, S32(gState.canvasWidth), S32(gState.canvasHeight));
   if (frame)
      gState.background.setFromBitmap("screenshot", frame, TextureType::Bitmap, true);
}

// Runs on the main thread while the screen's context is current and before the thread exists. The
// window size stands in when there is no canvas.
void setup(const char* bitmap, bool caption)
{
   gState.screenshot = !bitmap;
   const Point2I window = Platform::getWindowSize();
   gState.canvasWidth = F32(window.x);
   gState.canvasHeight = F32(window.y);
   if (GuiCanvas* canvas = GuiCanvas::current())
   {
      gState.canvasWidth = canvas->getExtent().x;
      gState.canvasHeight = canvas->getExtent().y;
   }
   if (bitmap)
      gState.background.setFromFile(bitmap, TextureType::Bitmap, true);
   else
      takeScreenshot();
   gState.cog.setFromFile(CogTexture, TextureType::Bitmap, true);
   if (caption)
      gState.caption.setFromFile(CaptionTexture, TextureType::Bitmap, true);
   orthographic(gState.projection, 0, ScreenWidth, ScreenHeight, 0, -1, 1);
   gState.angle = 0;
   gState.fade = 1;
   gState.hidden = false;
}

/// Signals the thread to fade out and waits until it has ended.
void stopThread()
{
   // Blocks the caller for the whole fade, about a third of a second, and the last frame.
   SetEvent(gState.stopEvent);
   WaitForSingleObject(gState.thread, INFINITE);
}
} // namespace

namespace LoadingAdjunct
{
void advance(F32& angle, F32& fade, F32 elapsedSeconds, bool stopping)
{
   // The angle falls, so the cog turns anticlockwise on the y-down screen. fmod keeps the sign, so
   // starting from 0 it stays between minus one turn and 0.
   angle = std::fmod(angle - elapsedSeconds * CogRadiansPerSecond, TwoPi);
   if (stopping && fade > 0)
   {
      // 0.1 s takes 0.3 off, so 1 becomes 0.7. The clamp keeps a long step from handing drawQuad a
      // negative alpha.
      fade -= FadePerSecond * elapsedSeconds;
      if (fade < 0)
         fade = 0;
   }
}

bool isRunning() { return gState.thread != nullptr; }

void start(const char* bitmap, bool caption)
{
   if (gState.thread || !gWinState.deviceContext || !gWinState.glContext)
      return;
   GL::Finish();
   // The new context has to share objects before setup creates any texture in it. Each failure on
   // the way deletes it and makes the main context current again.
   gState.context = wglCreateContext(gWinState.deviceContext);
   // Shared objects: the main context can free what the screen's context made.
   if (!gState.context || !wglShareLists(gWinState.glContext, gState.context) ||
       !wglMakeCurrent(gWinState.deviceContext, gState.context))
   {
      Con::errorf("startLoadingAdjunct: no GL context for the loading screen");
      if (gState.context)
         wglDeleteContext(gState.context);
      gState.context = nullptr;
      wglMakeCurrent(gWinState.deviceContext, gWinState.glContext);
      return;
   }
   setup(bitmap && bitmap[0] ? bitmap : nullptr, caption);
   GL::Finish();
   // A context can be current on one thread at a time, so this thread must let go of it before
   // threadMain takes it.
   wglMakeCurrent(gWinState.deviceContext, gWinState.glContext);
   // Auto-reset and initially unset. It is created before the thread, which polls it from its
   // first pass.
   gState.stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
   gState.thread = CreateThread(nullptr, 0, threadMain, nullptr, 0, nullptr);
   AssertISV(gState.thread, "Failed to create thread.");
   gCanvasFramesHeld = gState.thread != nullptr;
}

void hide()
{
   if (!gState.thread)
   {
      Con::errorf("hideLoadingAdjunctProgress: Thread handle should be set.");
      return;
   }
   if (gState.hidden)
   {
      Con::errorf("hideLoadingAdjunctProgress: Looks like HideProgress was already called.");
      return;
   }
   // Tells end that the thread was already stopped. The handle stays set and the canvas stays held
   // until end runs.
   gState.hidden = true;
   stopThread();
}

void end()
{
   if (!gState.thread)
   {
      Con::errorf("endLoadingAdjunct: Thread handle should be set.");
      return;
   }
   // The thread must have ended before anything below is freed, as it draws with the context and
   // the textures to its last frame.
   if (!gState.hidden)
      stopThread();
   wglDeleteContext(gState.context);
   CloseHandle(gState.stopEvent);
   CloseHandle(gState.thread);
   gState.context = nullptr;
   gState.stopEvent = nullptr;
   gState.thread = nullptr;
   gState.hidden = false;
   gState.caption.release();
   gState.cog.release();
   gState.background.release();
   gCanvasFramesHeld = false;
   // The window still shows the loading screen: the canvas draws its next frames whole.
   if (GuiCanvas* canvas = GuiCanvas::current())
      canvas->resetUpdateRegions();
}
} // namespace LoadingAdjunct

ConsoleFunction(startLoadingAdjunct, void, 1, 3, "([bitmap], [mode]) shows the loading screen; mode \"loading\" adds the caption")
{
   // The mode counts only as the second argument, so a caption over the last frame needs an empty
   // bitmap: startLoadingAdjunct("", "loading").
   const char* bitmap = argc > 1 ? argv[1] : nullptr;
   const bool caption = argc > 2 && dStrcasecmp(argv[2], "loading") == 0;
   LoadingAdjunct::start(bitmap, caption);
}

ConsoleFunction(hideLoadingAdjunctProgress, void, 0, 0, "fades the loading screen out") { LoadingAdjunct::hide(); }

ConsoleFunction(endLoadingAdjunct, void, 0, 0, "ends the loading screen") { LoadingAdjunct::end(); }

ConsoleFunction(isLoadingAdjunctRunning, bool, 0, 0, "") { return LoadingAdjunct::isRunning(); }
