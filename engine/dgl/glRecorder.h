// The recording GL table, for tests that check GL work without a context.
//
// GLRecorder::install() puts the recording table into gGLDispatch: from then
// on every GL call is appended to the call log (function name, arguments in
// order, and the bytes a pointer argument handed in when their size is
// known: matrices, pixels, texture and program names, colours, element
// indices unless an element buffer is bound, program texts and local
// parameters) and does nothing else.
// Queries answer canned values: texture, program and buffer names count up
// from 1, residency is "yes", glMapBufferARB hands out a store the size of
// the target's last glBufferDataARB (glUnmapBufferARB logs what was written
// there), glGet* answers what setIntegers / setFloats / setDoubles /
// setString gave for that name (nothing is written for a name never given),
// gluProject computes as GLU does. GLRecorder::restore() puts the real table
// back.
// The recorder allocates freely while it logs; it is for tests and
// benchmarks only.
//
// ScopedGLCapabilities lets a test change gGLCapabilities (edge clamp,
// anisotropy, ...) and puts the recorded driver capabilities back afterwards.
#pragma once

#include <string>
#include <vector>

#include "dgl/glDispatch.h"
#include "platform/platformGL.h"
#include "platform/types.h"

/// One recorded call.
struct GLCall
{
   /// The GL name, e.g. "glTexImage2D".
   const char* function = "";
   /// Every argument in order as a number; a pointer argument as its address.
   std::vector<F64> args;
   /// What a pointer argument pointed at, when its size is known.
   std::vector<U8> data;

   GLenum enumArg(size_t i) const { return GLenum(args.at(i)); }
   S32 intArg(size_t i) const { return S32(args.at(i)); }
   F32 floatArg(size_t i) const { return F32(args.at(i)); }
   /// data read as floats (glLoadMatrixf) or as GL names (glDeleteTextures, glGenTextures).
   std::vector<F32> floats() const;
   std::vector<GLuint> names() const;
   /// data read as 16-bit words (glDrawElements of GL_UNSIGNED_SHORT indices).
   std::vector<U16> words() const;
};

namespace GLRecorder
{
/// Installs the recording table with an empty log and the default answers.
void install();
/// Puts the real table back (the log stays readable until the next install).
void restore();
bool isInstalled();

const std::vector<GLCall>& calls();
/// The calls of one function, in order.
std::vector<GLCall> callsTo(const char* function);
size_t count(const char* function);
/// Function names in call order, optionally only those in the list.
std::vector<std::string> sequence(const std::vector<std::string>& only = {});
void clear();
/// With logging off, calls are only counted (nothing is kept, nothing
/// allocated once the answers' scratch has grown), for benchmarks.
void setLogging(bool on);
/// Every call since install, logged or not.
U64 callCount();

// ---- canned answers -------------------------------------------------------------
/// glAreTexturesResident's answer for every texture.
void setResident(bool resident);
/// glGetIntegerv, glGetTexParameteriv, glGetTexLevelParameteriv and glGetProgramivARB of pname.
void setIntegers(GLenum pname, std::vector<GLint> values);
/// glGetFloatv and glGetTexParameterfv of pname.
void setFloats(GLenum pname, std::vector<GLfloat> values);
/// glGetDoublev of pname.
void setDoubles(GLenum pname, std::vector<GLdouble> values);
/// glGetString of name (the empty text otherwise).
void setString(GLenum name, const char* text);
/// The bytes per pixel glTexImage2D or glReadPixels hands over (unpack alignment 1).
U32 pixelBytes(GLenum format, GLenum type);
} // namespace GLRecorder

/// The recorder installed for the scope's life.
class ScopedGLRecorder
{
public:
   ScopedGLRecorder() { GLRecorder::install(); }
   ~ScopedGLRecorder() { GLRecorder::restore(); }
   ScopedGLRecorder(const ScopedGLRecorder&) = delete;
   ScopedGLRecorder& operator=(const ScopedGLRecorder&) = delete;
};

/// Keeps a copy of gGLCapabilities and restores it when the scope ends.
class ScopedGLCapabilities
{
public:
   ScopedGLCapabilities() : mSaved(gGLCapabilities) {}
   ~ScopedGLCapabilities() { gGLCapabilities = mSaved; }
   ScopedGLCapabilities(const ScopedGLCapabilities&) = delete;
   ScopedGLCapabilities& operator=(const ScopedGLCapabilities&) = delete;
   GLCapabilities* operator->() { return &gGLCapabilities; }

private:
   GLCapabilities mSaved;
};
