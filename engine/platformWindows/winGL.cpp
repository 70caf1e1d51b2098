// The OpenGL driver report and the extension test, run once a GL context
// is current (the display device calls it after every window creation).
#include <windows.h>
#include <GL/glew.h>
#include <GL/wglew.h>

#include "console/console.h"
#include "dgl/glDispatch.h"
#include "platform/platformGL.h"
#include "platform/platformWindow.h"
#include "platformWindows/winState.h"

bool WinGL::gIntelRenderer = false;
bool WinGL::gExtensionsInitialised = false;

namespace
{
// GL returns unsigned bytes, hence the cast. The result can be null, so users of these strings
// test them first.
const char* glText(GLenum name) { return reinterpret_cast<const char*>(GL::GetString(name)); }

// Gives glewIsSupported the bool signature that testDriver's function pointer needs. It answers
// correctly only after glewInit has run.
bool glewHasExtension(const char* name) { return glewIsSupported(name); }
} // namespace

// Checks the minimum requirements first and returns false before gGLCapabilities or either flag is
// written, so a refused driver leaves earlier values in place. The extension test comes in as a
// function pointer, which leaves the source of the answers to the caller.
bool WinGL::testDriver(const char* vendor, const char* renderer, const char* version, bool (*hasExtension)(const char*),
                       bool swapControl)
{
   Con::printf("  > Testing OpenGL extensions.");
   S32 major = 0, minor = 0;
   // A version text of "2.1.0" gives major 2 and minor 1; with no text both stay 0.
   if (version)
      dSscanf(version, "%d.%d", &major, &minor);
   if (const char* missing = GLCheck::findMissingRequirement(major, minor, hasExtension))
   {
      Con::errorf("%s", missing);
      return false;
   }
   GLCheck::fillCapabilities(gGLCapabilities, hasExtension);
   gGLCapabilities.swapControl = swapControl;
   GLint sampleBuffers = 0;
   GL::GetIntegerv(GL_SAMPLE_BUFFERS_ARB, &sampleBuffers);
   GLCheck::applyDriverLimits(gGLCapabilities, renderer, sampleBuffers > 0);
   // Tested after applyDriverLimits, so the flags are read as that call left them. The unit limit
   // belongs to the extension and is asked for only when it is present.
   if (gGLCapabilities.multitexture)
   {
      GLint units = 1;
      GL::GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
      gGLCapabilities.maxTextureUnits = units;
   }
   if (gGLCapabilities.anisotropicFilter)
      GL::GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &gGLCapabilities.maxAnisotropy);
   GLint lights = 0;
   GL::GetIntegerv(GL_MAX_LIGHTS, &lights);
   gGLCapabilities.maxLights = lights;
   GLCheck::printCapabilities(gGLCapabilities);
   gIntelRenderer = vendor && dStrstr(vendor, "Intel") != nullptr;
   gExtensionsInitialised = true;
   return true;
}

bool Platform::initOpenGLExtensions()
{
   Con::printf("  > OpenGL driver information:");
   const char* vendor = glText(GL_VENDOR);
   const char* renderer = glText(GL_RENDERER);
   const char* version = glText(GL_VERSION);
   if (vendor)
      Con::printf("     Vendor: %s", vendor);
   if (renderer)
      Con::printf("     Renderer: %s", renderer);
   if (version)
      Con::printf("     Version: %s", version);
   Con::printf("  > Intializing glew.");
   // Needs a current GL context. The driver strings are printed before this, so the log still
   // names the driver when glew fails.
   const GLenum result = glewInit();
   if (result != GLEW_OK)
   {
      Con::errorf("  ! Failed to initialize glew: %s", reinterpret_cast<const char*>(glewGetErrorString(result)));
      return false;
   }
   return WinGL::testDriver(vendor, renderer, version, glewHasExtension, WGLEW_EXT_swap_control != 0);
}

void Platform::releaseVertexBuffer(void*) {}
