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
#include <fstream>
#include <sstream>
#include <string>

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
   const std::string description = argv[1];
   const size_t slash = description.rfind('/');
   const std::string folder = slash == std::string::npos ? "." : description.substr(0, slash);
   std::vector<U8> movie;
   std::string error;
   if (!swfmaker::buildMovie(text.str(), folder, movie, error))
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
