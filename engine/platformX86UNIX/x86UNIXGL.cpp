// The OpenGL start-up check on the current GL context: the driver report,
// GLEW, the required extensions and the capability record.
#include <GL/glew.h>
#include <GL/glxew.h>

#include "console/console.h"
#include "dgl/glDispatch.h"
#include "platform/platform.h"
#include "platform/platformGL.h"
#include "platform/platformWindow.h"

// Reports the driver, starts GLEW, checks the required extensions and fills gGLCapabilities,
// stopping with false when GLEW or a requirement fails. This helper routes "GLX_" names to the GLX
// query and others to the GL one, and is handed as a callback to the requirement check and the
// capability fill. GLEW must be initialised before either runs.
static bool glewHasExtension(const char* name)
{
   if (dStrncmp(name, "GLX_", 4) == 0)
      return glxewIsSupported(name);
   return glewIsSupported(name);
}

static const char* glText(GLenum name) { return reinterpret_cast<const char*>(GL::GetString(name)); }

bool Platform::initOpenGLExtensions()
{
   Con::printf("  > OpenGL driver information:");
   if (const char* vendor = glText(GL_VENDOR))
      Con::printf("     Vendor: %s", vendor);
   if (const char* renderer = glText(GL_RENDERER))
      Con::printf("     Renderer: %s", renderer);
   if (const char* version = glText(GL_VERSION))
      Con::printf("     Version: %s", version);

   Con::printf("  > Intializing glew.");
   const GLenum glewResult = glewInit();
   if (glewResult != GLEW_OK)
   {
      Con::errorf("  ! Failed to initialize glew: %s", reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
      return false;
   }

   Con::printf("  > Testing OpenGL extensions.");
   S32 major = 0, minor = 0;
   // Both numbers stay 0 when there is no version text; "1.4.2" gives 1 and 4.
   if (const char* version = glText(GL_VERSION))
      dSscanf(version, "%d.%d", &major, &minor);
   if (const char* missing = GLCheck::findMissingRequirement(major, minor, glewHasExtension))
   {
      Con::errorf("%s", missing);
      return false;
   }

   GLCheck::fillCapabilities(gGLCapabilities, glewHasExtension);
   GLint sampleBuffers = 0;
   GL::GetIntegerv(GL_SAMPLE_BUFFERS_ARB, &sampleBuffers);
   GLCheck::applyDriverLimits(gGLCapabilities, glText(GL_RENDERER), sampleBuffers > 0);
   // Asked only when the extension is there, since the enum is invalid without it. These queries
   // follow applyDriverLimits, so they see the flags as it leaves them.
   if (gGLCapabilities.anisotropicFilter)
      GL::GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &gGLCapabilities.maxAnisotropy);
   if (gGLCapabilities.multitexture)
   {
      GLint units = 1;
      GL::GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
      gGLCapabilities.maxTextureUnits = units;
   }
   GLint lights = 0;
   GL::GetIntegerv(GL_MAX_LIGHTS, &lights);
   gGLCapabilities.maxLights = lights;

   GLCheck::printCapabilities(gGLCapabilities);
   return true;
}

void Platform::releaseVertexBuffer(void*) {}
