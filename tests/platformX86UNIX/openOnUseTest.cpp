// The outside libraries opened on first use (openOnUse.h): a script run
// needs none of them, a stub forwards to its library once asked, and a
// library that is not there ends the program with its name.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL/SDL.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <dlfcn.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <link.h>
#include <lzma.h>
#include <ode/ode.h>
#include <png.h>
#include <zlib.h>

#include <string>
#include <thread>

#include "console/console.h"
#include "platform/threads.h"
#include "platformX86UNIX/openOnUse/openOnUse.h"
#include "scriptRun.h"

namespace
{
/// True when a library whose file name starts with `prefix` is mapped.
bool mapped(const char* prefix)
{
   struct Search
   {
      const char* prefix;
      bool found = false;
   } search{prefix};
   dl_iterate_phdr(
       [](dl_phdr_info* info, size_t, void* data) {
          Search& s = *static_cast<Search*>(data);
          const std::string path = info->dlpi_name ? info->dlpi_name : "";
          const std::string file = path.substr(path.find_last_of('/') + 1);
          s.found = s.found || file.rfind(s.prefix, 0) == 0;
          return 0;
       },
       &search);
   return search.found;
}

const char* const OutsideLibraries[] = {"libSDL-1.2", "libGL.",   "libGLU.", "libGLEW.", "libX11.", "libode.",
                                        "libpng16.",  "libjpeg.", "libgif.", "libz.",    "liblzma."};

// One test, in order: the first part needs a process that has opened none of
// them yet, and each later step opens one.
TEST(OpenOnUseTest, AScriptRunOpensNoneAndEachStubOpensItsLibraryWhenCalled)
{
   startScriptRuntime();
   Con::evaluate("new ScriptObject(OpenOnUseBag) { count = 2; };"
                 "new GuiControl(OpenOnUseControl) { position = \"1 2\"; };"
                 "$openOnUse = OpenOnUseBag.count + getWord(OpenOnUseControl.position, 1);"
                 "OpenOnUseBag.delete(); OpenOnUseControl.delete();",
                 false, "openOnUseTest");
   EXPECT_EQ(Con::getIntVariable("$openOnUse"), 4);
   for (const char* library : OutsideLibraries)
      EXPECT_FALSE(mapped(library)) << library << " was opened by a script run";

   // SDL names a thread by its POSIX thread value: the answer given without
   // the library is the library's own.
   const U32 before = Thread::getCurrentThreadId();
   U32 otherBefore = 0;
   std::thread([&] { otherBefore = Thread::getCurrentThreadId(); }).join();
   EXPECT_FALSE(mapped("libSDL-1.2"));
   EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
   EXPECT_TRUE(mapped("libSDL-1.2"));
   EXPECT_EQ(Thread::getCurrentThreadId(), before);
   EXPECT_EQ(SDL_ThreadID(), before);
   U32 otherAfter = 0;
   std::thread([&] { otherAfter = SDL_ThreadID(); }).join();
   EXPECT_NE(otherAfter, before);
   EXPECT_NE(otherBefore, before);

   // X11, GLU and GL answer through their stubs without a display or a context.
   EXPECT_EQ(XOpenDisplay("open-on-use.invalid:99"), nullptr);
   EXPECT_TRUE(mapped("libX11."));
   GLUquadric* quadric = gluNewQuadric();
   EXPECT_NE(quadric, nullptr);
   EXPECT_TRUE(mapped("libGLU."));
   // The engine never frees one, so it has no stub: the library is open now.
   using DeleteQuadric = void (*)(GLUquadric*);
   reinterpret_cast<DeleteQuadric>(dlsym(RTLD_DEFAULT, "gluDeleteQuadric"))(quadric);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
   EXPECT_TRUE(mapped("libGL."));

   // GLEW's entry points stay empty when its start-up finds no context.
   const GLenum result = glewInit();
   EXPECT_NE(result, GLenum(GLEW_OK));
   EXPECT_TRUE(mapped("libGLEW."));
   EXPECT_STRNE(reinterpret_cast<const char*>(glewGetErrorString(result)), "");
   EXPECT_EQ(glActiveTextureARB, nullptr);

   // Physics, images and compression.
   dMass mass;
   mass.mass = 1;
   dMassSetZero(&mass);
   EXPECT_EQ(mass.mass, 0);
   EXPECT_TRUE(mapped("libode."));
   const png_byte signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
   EXPECT_EQ(png_sig_cmp(signature, 0, 8), 0);
   EXPECT_TRUE(mapped("libpng16."));
   jpeg_error_mgr errors;
   EXPECT_EQ(jpeg_std_error(&errors), &errors);
   EXPECT_TRUE(mapped("libjpeg."));
   EXPECT_NE(GifErrorString(D_GIF_ERR_OPEN_FAILED), nullptr);
   EXPECT_TRUE(mapped("libgif."));
   z_stream stream{};
   ASSERT_EQ(inflateInit(&stream), Z_OK);
   EXPECT_EQ(inflateEnd(&stream), Z_OK);
   EXPECT_TRUE(mapped("libz."));
   lzma_stream packed = LZMA_STREAM_INIT;
   lzma_end(&packed);
   EXPECT_TRUE(mapped("liblzma."));
}

TEST(OpenOnUseDeathTest, AMissingLibraryOrFunctionEndsTheProgramNamingIt)
{
   struct Case
   {
      const char* file;
      const char* function;
      const char* message;
   } cases[] = {
       {"libNoSuchLibrary.so.9", "anything", "Could not open libNoSuchLibrary.so.9 .*needs it for a test"},
       {"libz.so.1", "noSuchFunction", "libz.so.1 has no noSuchFunction .*needs it for a test"},
   };
   for (const Case& c : cases)
      EXPECT_EXIT(
          {
             OpenOnUseLibrary library(c.file, "a test");
             library.symbol(c.function);
          },
          testing::ExitedWithCode(127), c.message)
          << c.file;
}
} // namespace
