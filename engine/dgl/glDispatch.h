// The GL dispatch: the one road from the engine to OpenGL.
//
// Every GL (and GLU) call the engine makes is GL::Name(...), which calls
// through the table gGLDispatch. The table normally holds the real
// functions (GLEW's entry points; an extension entry that GLEW has not
// loaded does nothing and answers 0, so code without a context cannot
// crash). Tests install the recording table instead (dgl/glRecorder.h),
// which logs every call with its arguments and answers queries with canned
// values, so GL work can be counted and checked without a context.
//
// Adding a function: one line in DGL_CORE_FUNCTIONS (GL 1.1 and GLU, linked
// directly) or DGL_LOADED_FUNCTIONS (reached through GLEW's pointers);
// the table member, the GL:: call, the real entry and the recorded entry
// all come from that line. A query that must hand something back under the
// recorder gets its answer in glRecorder.cpp.
#pragma once

#include <GL/glew.h>
#include <GL/glu.h>

/// A mapped buffer's address (a one-word result type, so result() is its null value).
typedef void* GLmappedPointer;

// X(result, Name, glName, (parameters), (arguments))
#define DGL_CORE_FUNCTIONS(X)                                                                                         \
   X(void, Enable, glEnable, (GLenum cap), (cap))                                                                     \
   X(void, Disable, glDisable, (GLenum cap), (cap))                                                                   \
   X(GLboolean, IsEnabled, glIsEnabled, (GLenum cap), (cap))                                                          \
   X(GLenum, GetError, glGetError, (), ())                                                                            \
   X(const GLubyte*, GetString, glGetString, (GLenum name), (name))                                                   \
   X(void, GetIntegerv, glGetIntegerv, (GLenum pname, GLint * values), (pname, values))                               \
   X(void, GetFloatv, glGetFloatv, (GLenum pname, GLfloat * values), (pname, values))                                 \
   X(void, GetDoublev, glGetDoublev, (GLenum pname, GLdouble * values), (pname, values))                              \
   X(void, Flush, glFlush, (), ())                                                                                    \
   X(void, Finish, glFinish, (), ())                                                                                  \
   /* matrices and the window */                                                                                      \
   X(void, MatrixMode, glMatrixMode, (GLenum mode), (mode))                                                           \
   X(void, LoadMatrixf, glLoadMatrixf, (const GLfloat* m), (m))                                                       \
   X(void, MultMatrixf, glMultMatrixf, (const GLfloat* m), (m))                                                       \
   X(void, PushMatrix, glPushMatrix, (), ())                                                                          \
   X(void, PopMatrix, glPopMatrix, (), ())                                                                            \
   X(void, Scalef, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                            \
   X(void, Translatef, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                    \
   X(void, PushAttrib, glPushAttrib, (GLbitfield mask), (mask))                                                       \
   X(void, PopAttrib, glPopAttrib, (), ())                                                                            \
   X(void, PushClientAttrib, glPushClientAttrib, (GLbitfield mask), (mask))                                           \
   X(void, PopClientAttrib, glPopClientAttrib, (), ())                                                                \
   X(void, Viewport, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))            \
   X(void, DrawBuffer, glDrawBuffer, (GLenum mode), (mode))                                                           \
   X(void, Scissor, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))              \
   X(void, ClearColor, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))                  \
   X(void, Clear, glClear, (GLbitfield mask), (mask))                                                                 \
   X(void, PixelStorei, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                   \
   X(void, ReadBuffer, glReadBuffer, (GLenum mode), (mode))                                                           \
   X(void, ReadPixels, glReadPixels,                                                                                  \
     (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),                     \
     (x, y, width, height, format, type, pixels))                                                                     \
   /* drawing */                                                                                                      \
   X(void, Begin, glBegin, (GLenum mode), (mode))                                                                     \
   X(void, End, glEnd, (), ())                                                                                        \
   X(void, Vertex2f, glVertex2f, (GLfloat x, GLfloat y), (x, y))                                                      \
   X(void, Vertex3f, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                        \
   X(void, Vertex3fv, glVertex3fv, (const GLfloat* v), (v))                                                           \
   X(void, TexCoord2f, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                  \
   X(void, Color4ub, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                          \
   X(void, Color4f, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                            \
   X(void, Color3f, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))                                          \
   X(void, Normal3f, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                        \
   X(void, Materialfv, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params))       \
   /* fixed-function lights */                                                                                      \
   X(void, Lightfv, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))           \
   X(void, Lightf, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))                      \
   X(void, LightModelfv, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params))                     \
   X(void, GetLightfv, glGetLightfv, (GLenum light, GLenum pname, GLfloat * params), (light, pname, params))         \
   X(void, BlendFunc, glBlendFunc, (GLenum source, GLenum destination), (source, destination))                        \
   X(void, TexEnvi, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))                    \
   X(void, TexEnvfv, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params))       \
   X(void, Color4ubv, glColor4ubv, (const GLubyte* v), (v))                                                           \
   X(void, Color4fv, glColor4fv, (const GLfloat* v), (v))                                                             \
   X(void, ColorMask, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                \
   X(void, AlphaFunc, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                          \
   X(void, StencilMask, glStencilMask, (GLuint mask), (mask))                                                         \
   X(void, StencilFunc, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                       \
   X(void, StencilOp, glStencilOp, (GLenum fail, GLenum zFail, GLenum zPass), (fail, zFail, zPass))                   \
   X(void, ClearStencil, glClearStencil, (GLint s), (s))                                                              \
   X(void, PolygonMode, glPolygonMode, (GLenum face, GLenum mode), (face, mode))                                      \
   X(void, PointSize, glPointSize, (GLfloat size), (size))                                                            \
   X(void, LineWidth, glLineWidth, (GLfloat width), (width))                                                          \
   X(void, FrontFace, glFrontFace, (GLenum mode), (mode))                                                             \
   X(void, DepthFunc, glDepthFunc, (GLenum func), (func))                                                             \
   X(void, DepthMask, glDepthMask, (GLboolean flag), (flag))                                                          \
   X(void, PolygonOffset, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                          \
   X(void, Fogi, glFogi, (GLenum pname, GLint param), (pname, param))                                                 \
   X(void, Fogf, glFogf, (GLenum pname, GLfloat param), (pname, param))                                               \
   X(void, Fogfv, glFogfv, (GLenum pname, const GLfloat* params), (pname, params))                                    \
   X(void, TexGeni, glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param))                      \
   X(void, TexGenfv, glTexGenfv, (GLenum coord, GLenum pname, const GLfloat* params), (coord, pname, params))         \
   /* vertex arrays */                                                                                                \
   X(void, EnableClientState, glEnableClientState, (GLenum array), (array))                                           \
   X(void, DisableClientState, glDisableClientState, (GLenum array), (array))                                         \
   X(void, VertexPointer, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),            \
     (size, type, stride, pointer))                                                                                   \
   X(void, TexCoordPointer, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),        \
     (size, type, stride, pointer))                                                                                   \
   X(void, ColorPointer, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),              \
     (size, type, stride, pointer))                                                                                   \
   X(void, NormalPointer, glNormalPointer, (GLenum type, GLsizei stride, const void* pointer), (type, stride, pointer)) \
   X(void, InterleavedArrays, glInterleavedArrays, (GLenum format, GLsizei stride, const void* pointer),              \
     (format, stride, pointer))                                                                                       \
   X(void, DrawElements, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),              \
     (mode, count, type, indices))                                                                                    \
   X(void, DrawArrays, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                \
   /* textures */                                                                                                     \
   X(void, GenTextures, glGenTextures, (GLsizei n, GLuint * names), (n, names))                                       \
   X(void, DeleteTextures, glDeleteTextures, (GLsizei n, const GLuint* names), (n, names))                            \
   X(void, BindTexture, glBindTexture, (GLenum target, GLuint name), (target, name))                                  \
   X(GLboolean, AreTexturesResident, glAreTexturesResident,                                                           \
     (GLsizei n, const GLuint* names, GLboolean* residences), (n, names, residences))                                 \
   X(void, TexImage2D, glTexImage2D,                                                                                  \
     (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
      GLenum type, const void* pixels),                                                                               \
     (target, level, internalFormat, width, height, border, format, type, pixels))                                    \
   X(void, CopyTexSubImage2D, glCopyTexSubImage2D,                                                                    \
     (GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei width, GLsizei height),     \
     (target, level, xOffset, yOffset, x, y, width, height))                                                          \
   X(void, TexParameteri, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))        \
   X(void, TexParameterf, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))      \
   X(void, TexParameterfv, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params),                    \
     (target, pname, params))                                                                                         \
   X(void, GetTexParameteriv, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * values),                     \
     (target, pname, values))                                                                                         \
   X(void, GetTexParameterfv, glGetTexParameterfv, (GLenum target, GLenum pname, GLfloat * values),                   \
     (target, pname, values))                                                                                         \
   X(void, GetTexLevelParameteriv, glGetTexLevelParameteriv,                                                          \
     (GLenum target, GLint level, GLenum pname, GLint * values), (target, level, pname, values))                      \
   X(void, GetTexImage, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels),        \
     (target, level, format, type, pixels))                                                                           \
   /* GLU */                                                                                                          \
   X(GLint, GluProject, gluProject,                                                                                   \
     (GLdouble x, GLdouble y, GLdouble z, const GLdouble* modelview, const GLdouble* projection,                     \
      const GLint* viewport, GLdouble* windowX, GLdouble* windowY, GLdouble* windowZ),                                \
     (x, y, z, modelview, projection, viewport, windowX, windowY, windowZ))                                           \
   X(GLUquadric*, GluNewQuadric, gluNewQuadric, (), ())                                                               \
   X(void, GluQuadricDrawStyle, gluQuadricDrawStyle, (GLUquadric * quadric, GLenum style), (quadric, style))          \
   X(void, GluQuadricNormals, gluQuadricNormals, (GLUquadric * quadric, GLenum normals), (quadric, normals))          \
   X(void, GluSphere, gluSphere, (GLUquadric * quadric, GLdouble radius, GLint slices, GLint stacks),                 \
     (quadric, radius, slices, stacks))                                                                               \
   X(void, GluCylinder, gluCylinder,                                                                                  \
     (GLUquadric * quadric, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks),                \
     (quadric, base, top, height, slices, stacks))

// Each entry here is reached through a pointer that may still be null, so the real wrapper needs a
// fallback value, written result(). That is why a result type must be a single name: `void*()`
// would not parse, while GLmappedPointer() gives null. With nothing loaded, UnmapBufferARB answers
// GLboolean(), which is 0, and GenBuffersARB returns without writing to names, so a caller that
// may run without a context should set its output variables first. Inside the list use only block
// comments, since a line comment would swallow the joined lines after it.
#define DGL_LOADED_FUNCTIONS(X)                                                                                       \
   X(void, ActiveTextureARB, glActiveTextureARB, (GLenum unit), (unit))                                               \
   X(void, CompressedTexImage2DARB, glCompressedTexImage2DARB,                                                        \
     (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border,                 \
      GLsizei byteSize, const void* data),                                                                            \
     (target, level, internalFormat, width, height, border, byteSize, data))                                          \
   X(void, ColorTableEXT, glColorTableEXT,                                                                            \
     (GLenum target, GLenum internalFormat, GLsizei count, GLenum format, GLenum type, const void* table),            \
     (target, internalFormat, count, format, type, table))                                                            \
   X(void, BlendEquationEXT, glBlendEquationEXT, (GLenum mode), (mode))                                               \
   X(void, LockArraysEXT, glLockArraysEXT, (GLint first, GLsizei count), (first, count))                              \
   X(void, UnlockArraysEXT, glUnlockArraysEXT, (), ())                                                                \
   X(void, BlendColorEXT, glBlendColorEXT, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))            \
   /* ARB assembly programs */                                                                                        \
   X(void, GenProgramsARB, glGenProgramsARB, (GLsizei n, GLuint * names), (n, names))                                 \
   X(void, DeleteProgramsARB, glDeleteProgramsARB, (GLsizei n, const GLuint* names), (n, names))                      \
   X(void, BindProgramARB, glBindProgramARB, (GLenum target, GLuint name), (target, name))                            \
   X(void, ProgramStringARB, glProgramStringARB, (GLenum target, GLenum format, GLsizei length, const void* text),    \
     (target, format, length, text))                                                                                  \
   X(void, GetProgramivARB, glGetProgramivARB, (GLenum target, GLenum pname, GLint * values), (target, pname, values)) \
   X(void, ProgramLocalParameter4fvARB, glProgramLocalParameter4fvARB, (GLenum target, GLuint index, const GLfloat* v), \
     (target, index, v))                                                                                              \
   /* ARB vertex buffer objects */                                                                                    \
   X(void, GenBuffersARB, glGenBuffersARB, (GLsizei n, GLuint * names), (n, names))                                   \
   X(void, DeleteBuffersARB, glDeleteBuffersARB, (GLsizei n, const GLuint* names), (n, names))                        \
   X(void, BindBufferARB, glBindBufferARB, (GLenum target, GLuint name), (target, name))                              \
   X(void, BufferDataARB, glBufferDataARB, (GLenum target, GLsizeiptrARB size, const void* data, GLenum usage),       \
     (target, size, data, usage))                                                                                     \
   X(GLmappedPointer, MapBufferARB, glMapBufferARB, (GLenum target, GLenum access), (target, access))                 \
   X(GLboolean, UnmapBufferARB, glUnmapBufferARB, (GLenum target), (target))

// Runs X over both lists, core entries first, which also fixes the order of the table's members.
// Nothing is placed between one expansion and the next, so X must supply its own semicolon or
// expand to a full function definition. X takes five arguments; the parameter and argument lists
// keep their own parentheses so that the commas inside them don't split the call, and a function
// without parameters passes () twice. Use this list where core and loaded entries are treated
// alike, and the separate lists where a null pointer has to be handled.
#define DGL_ALL_FUNCTIONS(X) DGL_CORE_FUNCTIONS(X) DGL_LOADED_FUNCTIONS(X)

/// One pointer per GL function.
struct GLDispatch
{
// Turns a list line into a function pointer: the Enable line becomes `void(*Enable)(GLenum cap);`,
// and the GluNewQuadric line becomes `GLUquadric*(*GluNewQuadric)();`. The type carries no GL
// calling convention, so a table should be filled with ordinary functions of the same signature,
// as the real wrappers are, and not with driver addresses. The member name drops the gl prefix,
// which also keeps it clear of GLEW, whose header defines names such as glBindBufferARB as macros
// and would rewrite a member called that.
#define DGL_MEMBER(result, name, glName, parameters, arguments) result(*name) parameters;
   // The pointers have no default values, so whoever builds a table must fill every one before it
   // is used; assigning through DGL_ALL_FUNCTIONS guarantees that, and a new list line is then
   // covered without further work. Starting from a copy of real() and replacing a few entries is
   // also sound, because the struct holds nothing but function pointers and copies by plain
   // assignment. Adding, removing or moving a list line changes the struct's layout, so all code
   // that includes this header has to be rebuilt together.
   DGL_ALL_FUNCTIONS(DGL_MEMBER)
#undef DGL_MEMBER

   /// The table that calls the driver.
   static const GLDispatch& real();
};

/// The table in use: real() unless a test installed another.
extern GLDispatch gGLDispatch;

/// The engine's GL calls (GL::BindTexture(...) for glBindTexture(...)).
namespace GL
{
// Turns the Scissor line into an inline function that ends in `return gGLDispatch.Scissor(x, y,
// width, height);`. The argument names in a list line must therefore match its parameter names and
// keep their order, or the call fails to compile or passes values in the wrong places. The pointer
// is read from the table on every call, so a newly installed table takes effect at the next GL
// call with nothing to refresh. The pointer is not tested for null here; the null test for GLEW's
// entries sits one step further on, in the real wrappers.
#define DGL_CALL(result, name, glName, parameters, arguments)                                                         \
   inline result name parameters { return gGLDispatch.name arguments; }
// From here a call such as GL::BindBufferARB(target, name) goes through the table to the real
// wrapper, then through GLEW's pointer to the driver. A direct glBindBufferARB call elsewhere
// would skip the first two steps, so a recording table would miss it and a pointer that isn't
// loaded would not be caught. The table is one global shared by all threads and read without a
// lock, so replace it only while no other thread is making GL calls. Calls also depend on
// gGLDispatch having been initialised, which static initialisers in other source files can't count
// on.
DGL_ALL_FUNCTIONS(DGL_CALL)
#undef DGL_CALL
} // namespace GL
