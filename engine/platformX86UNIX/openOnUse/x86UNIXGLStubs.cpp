// OpenGL, GLU and GLEW opened on first use (openOnUse.h). The GL and GLU
// stubs come from the GL dispatch's table of directly linked functions.
#include <GL/glew.h>
#include <GL/glu.h>
#include <GL/glxew.h>

#include <cstring>

#include "dgl/glDispatch.h"
#include "openOnUse.h"

namespace
{
OpenOnUseLibrary gl("libGL.so.1", "its drawing");
OpenOnUseLibrary glu("libGLU.so.1", "its drawing");
OpenOnUseLibrary glew("libGLEW.so.2.2", "its OpenGL extensions");

/// GLU's functions live in their own library.
OpenOnUseLibrary& libraryOf(const char* name) { return std::strncmp(name, "glu", 3) == 0 ? glu : gl; }
} // namespace

#define GL_STUB(result, name, glName, parameters, arguments)                                                          \
   OPEN_ON_USE_STUB(libraryOf(#glName), result, glName, parameters, arguments)
DGL_CORE_FUNCTIONS(GL_STUB)
#undef GL_STUB

// GLEW's entry points are variables of the library; the engine reads them
// here, filled from the library's own after its glewInit.
#define GLEW_GLX_VARIABLES(X)                                                                                         \
   X(XSwapIntervalSGI, glXSwapIntervalSGI)                                                                            \
   X(XGetCurrentDisplay, glXGetCurrentDisplay)

extern "C"
{
#define GLEW_VARIABLE(result, name, glName, parameters, arguments) decltype(glName) glName = nullptr;
   DGL_LOADED_FUNCTIONS(GLEW_VARIABLE)
#undef GLEW_VARIABLE
#define GLEW_GLX_VARIABLE(name, glName) decltype(glName) glName = nullptr;
   GLEW_GLX_VARIABLES(GLEW_GLX_VARIABLE)
#undef GLEW_GLX_VARIABLE
}

namespace
{
/// The real library's value of its variable "__glew<name>".
template <typename Pointer> Pointer glewVariable(const char* name)
{
   char symbol[96] = "__glew";
   std::strncat(symbol, name, sizeof(symbol) - std::strlen(symbol) - 1);
   return *static_cast<Pointer*>(glew.symbol(symbol));
}

void copyGlewVariables()
{
#define GLEW_COPY(result, name, glName, parameters, arguments) glName = glewVariable<decltype(glName)>(#name);
   DGL_LOADED_FUNCTIONS(GLEW_COPY)
#undef GLEW_COPY
#define GLEW_GLX_COPY(name, glName) glName = glewVariable<decltype(glName)>(#name);
   GLEW_GLX_VARIABLES(GLEW_GLX_COPY)
#undef GLEW_GLX_COPY
}
} // namespace

extern "C" GLenum glewInit()
{
   static const auto real = OPEN_ON_USE_REAL(glew, glewInit);
   const GLenum result = real();
   copyGlewVariables();
   return result;
}

OPEN_ON_USE_STUB(glew, GLboolean, glewIsSupported, (const char* name), (name))
OPEN_ON_USE_STUB(glew, GLboolean, glxewIsSupported, (const char* name), (name))
OPEN_ON_USE_STUB(glew, const GLubyte*, glewGetErrorString, (GLenum error), (error))
