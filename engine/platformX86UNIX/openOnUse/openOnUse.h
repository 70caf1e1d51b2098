// Outside libraries opened on first use instead of linked.
//
// Concepts:
// - A program that may never open a window (scriptc running a script, say)
//   still links the whole engine, and with it its outside libraries: SDL,
//   X11, OpenGL, GLU, GLEW, ODE, libpng, libjpeg, giflib, zlib and liblzma.
//   Loading those and what they pull in (sound servers, codecs, the system
//   bus) costs more than a short script. Such a program sets the CMake
//   target property ENGINE_OPENS_LIBRARIES_ON_USE and links this folder
//   instead (engine_outside_libraries in cmake/Engine.cmake): every function
//   the engine calls in those libraries is defined here by a stub that
//   opens its library on the first call, finds the real function and calls
//   it from then on. The game and the tests link the libraries themselves
//   and never see this folder.
// - The stubs come from tables, one line a function (x86UNIX*Stubs.cpp; the
//   GL and GLU ones from the GL dispatch's own table). The header's
//   declaration and the stub must agree, so a wrong line does not compile.
//   A function the engine starts calling in one of these libraries joins
//   its table (the program's link fails until it does).
// - GLEW keeps its entry points in variables, which cannot wait for a first
//   call: they are defined here, and the glewInit stub copies the real
//   library's values into them after the real glewInit.
//
// Rules: a library that cannot be opened ends the program with a message
// naming it (as the dynamic loader would at start-up). Opening is thread-safe.
#pragma once

#include <atomic>

/// One outside library, opened by its file name when first asked for a symbol.
class OpenOnUseLibrary
{
public:
   constexpr OpenOnUseLibrary(const char* fileName, const char* purpose) : mFileName(fileName), mPurpose(purpose) {}

   /// The address of `name` in the library, opening it first; ends the
   /// program when the library or the name is missing.
   void* symbol(const char* name);
   /// True once the library has been opened.
   bool isOpen() const;

private:
   void* handle();

   const char* mFileName;
   const char* mPurpose;
   std::atomic<void*> mHandle{nullptr};
};

/// The real function `name` of `library` (a stub keeps it in a static).
#define OPEN_ON_USE_REAL(library, name) reinterpret_cast<decltype(&name)>((library).symbol(#name))

/// Defines `name` as a stub that calls the same function of `library`.
#define OPEN_ON_USE_STUB(library, result, name, parameters, arguments)                                                \
   extern "C" result name parameters                                                                                  \
   {                                                                                                                  \
      static const auto real = OPEN_ON_USE_REAL(library, name);                                                       \
      return real arguments;                                                                                          \
   }

/// The same for a function that never returns.
#define OPEN_ON_USE_NORETURN_STUB(library, name, parameters, arguments)                                               \
   extern "C" void name parameters                                                                                    \
   {                                                                                                                  \
      static const auto real = OPEN_ON_USE_REAL(library, name);                                                       \
      real arguments;                                                                                                 \
      __builtin_unreachable();                                                                                        \
   }
