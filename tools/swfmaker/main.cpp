// swfmaker: writes a Flash movie (".swf") from a text description of its
// shapes, images, fonts, texts, sounds, sprites, frames and actions (the
// description's form is in swfDescription.h). It makes the demo's movies and
// the movies of the tests.
//
//   swfmaker DESCRIPTION.txt OUTPUT.swf
//
// File names in the description are relative to its folder. Exit status: 0
// written, 1 the description is wrong or the movie could not be written,
// 2 wrong arguments.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/stringTable.h"
#include "swfDescription.h"

int main(int argc, char** argv)
{
   if (argc != 3)
   {
      std::fprintf(stderr, "usage: swfmaker DESCRIPTION.txt OUTPUT.swf\n");
      return 2;
   }
   std::ifstream in(argv[1], std::ios::binary);
   if (!in)
   {
      std::fprintf(stderr, "swfmaker: cannot read %s\n", argv[1]);
      return 1;
   }
   std::stringstream text;
   text << in.rdbuf();
   // The files it names lie beside it (an absolute folder: a relative one would be the engine's user folder).
   std::error_code ignored;
   const std::string folder = std::filesystem::absolute(argv[1], ignored).parent_path().string();
   StringTable::create();
   Con::init();
   FrameAllocator::init(16u << 20);
   std::vector<U8> movie;
   std::string error;
   const bool built = swfmaker::buildMovie(text.str(), folder, movie, error);
   FrameAllocator::destroy();
   Con::shutdown();
   StringTable::destroy();
   if (!built)
   {
      std::fprintf(stderr, "swfmaker: %s: %s\n", argv[1], error.c_str());
      return 1;
   }
   std::ofstream out(argv[2], std::ios::binary);
   out.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
   if (!out)
   {
      std::fprintf(stderr, "swfmaker: cannot write %s\n", argv[2]);
      return 1;
   }
   return 0;
}
