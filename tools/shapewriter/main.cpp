// shapewriter: writes ".dts" shape files from a text description.
//
//   shapewriter [--version N] DESCRIPTION OUTPUT.dts
//
// Exit codes: 0 written, 1 bad command line, 2 bad description, 3 the
// output cannot be written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "shapeDescription.h"

namespace
{
void usage(FILE* to)
{
   std::fprintf(to,
                "usage: shapewriter [--version N] DESCRIPTION OUTPUT.dts\n"
                "Writes a shape file from a text description (version 13 to 29; the\n"
                "description's own version statement, else 29, unless --version is given).\n\n%s",
                shapeWriter::descriptionHelp);
}
} // namespace

int main(int argc, char** argv)
{
   int version = 0;
   const char* inputs[2] = {nullptr, nullptr};
   int inputCount = 0;
   for (int i = 1; i < argc; i++)
   {
      if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
      {
         usage(stdout);
         return 0;
      }
      if (!std::strcmp(argv[i], "--version"))
      {
         char* end = nullptr;
         version = i + 1 < argc ? int(std::strtol(argv[++i], &end, 10)) : 0;
         if (!end || *end || version < 13 || version > 29)
         {
            std::fprintf(stderr, "shapewriter: --version takes a version from 13 to 29\n");
            return 1;
         }
      }
      else if (argv[i][0] == '-' && argv[i][1])
      {
         std::fprintf(stderr, "shapewriter: unknown option %s\n", argv[i]);
         usage(stderr);
         return 1;
      }
      else if (inputCount < 2)
         inputs[inputCount++] = argv[i];
      else
      {
         std::fprintf(stderr, "shapewriter: too many arguments\n");
         return 1;
      }
   }
   if (inputCount != 2)
   {
      usage(stderr);
      return 1;
   }
   std::ifstream in(inputs[0], std::ios::binary);
   if (!in)
   {
      std::fprintf(stderr, "shapewriter: cannot read %s\n", inputs[0]);
      return 2;
   }
   std::stringstream text;
   text << in.rdbuf();
   shapeWriter::ShapeDesc desc;
   std::string error;
   if (!shapeWriter::parseDescription(text.str(), desc, error))
   {
      std::fprintf(stderr, "shapewriter: %s: %s\n", inputs[0], error.c_str());
      return 2;
   }
   if (version)
      desc.version = version;
   if (!shapeWriter::prepareForVersion(desc, error))
   {
      std::fprintf(stderr, "shapewriter: %s: version %d: %s\n", inputs[0], desc.version, error.c_str());
      return 2;
   }
   const std::vector<U8> bytes = shapeWriter::writeShape(desc);
   std::ofstream out(inputs[1], std::ios::binary);
   if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())))
   {
      std::fprintf(stderr, "shapewriter: cannot write %s\n", inputs[1]);
      return 3;
   }
   return 0;
}
