// The real GL table: every entry calls the driver.
#include "dgl/glDispatch.h"

#include <GL/glu.h>

namespace
{
// The wrappers give every entry the engine's plain signature, whatever calling convention the
// driver's function has. For a void entry, `return glFlush()` is legal C++.
#define DGL_REAL_CORE(result, name, glName, parameters, arguments)                                                    \
   result real##name parameters { return glName arguments; }
DGL_CORE_FUNCTIONS(DGL_REAL_CORE)
#undef DGL_REAL_CORE

// GLEW fills these pointers when a context starts; until then the call does nothing.
#define DGL_REAL_LOADED(result, name, glName, parameters, arguments)                                                  \
   result real##name parameters                                                                                       \
   {                                                                                                                  \
      if (!glName)                                                                                                    \
         return result();                                                                                             \
      return glName arguments;                                                                                        \
   }
DGL_LOADED_FUNCTIONS(DGL_REAL_LOADED)
#undef DGL_REAL_LOADED

GLDispatch makeRealTable()
{
   // The members start out unset; the expansion below assigns each one, because the same list
   // declares them. Storing wrappers rather than GLEW's pointers lets the table be built before a
   // context exists.
   GLDispatch table;
#define DGL_REAL_ENTRY(result, name, glName, parameters, arguments) table.name = real##name;
   DGL_ALL_FUNCTIONS(DGL_REAL_ENTRY)
#undef DGL_REAL_ENTRY
   return table;
}

const GLDispatch gRealTable = makeRealTable();
} // namespace

// Installing another table changes gGLDispatch alone, so this one stays available for restoring
// it.
const GLDispatch& GLDispatch::real() { return gRealTable; }

// Built separately from gRealTable, and writable so that a whole table can be assigned over it.
GLDispatch gGLDispatch = makeRealTable();
