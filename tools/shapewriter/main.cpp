// shapewriter: writes ".dts" shape files from a text description, and
// shows a shape's pose.
//
//   shapewriter [--version N] DESCRIPTION OUTPUT.dts
//   shapewriter --pose SHAPE.dts SEQUENCE POSITION
//
// Exit codes: 0 written (or shown), 1 bad command line, 2 bad description
// (or a shape or sequence that cannot be used), 3 the output cannot be
// written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "shapeDescription.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "ts/tsShapeInstance.h"

namespace
{
void usage(FILE* to)
{
   std::fprintf(to,
                "usage: shapewriter [--version N] DESCRIPTION OUTPUT.dts\n"
                "       shapewriter --pose SHAPE.dts SEQUENCE POSITION\n"
                "Writes a shape file from a text description (version 13 to 29; the\n"
                "description's own version statement, else 29, unless --version is given),\n"
                "or prints the node transforms and object states of a shape playing a\n"
                "sequence at a position (0 to 1) at detail 0.\n\n%s",
                shapeWriter::descriptionHelp().c_str());
}
/// Prints the pose of the shape playing the sequence at the position.
int showPose(const char* file, const char* sequenceName, const char* positionText)
{
   // strtof leaves end at the first character it could not use, so trailing text, as in "0.5x", is
   // refused instead of being dropped.
   char* end = nullptr;
   const F32 position = std::strtof(positionText, &end);
   if (!end || *end)
   {
      std::fprintf(stderr, "shapewriter: '%s' is not a position\n", positionText);
      return 1;
   }
   // Binary mode keeps the bytes unchanged on platforms that translate line ends; the whole file
   // is then held in memory because the shape is read from a pointer and a size.
   std::ifstream in(file, std::ios::binary);
   std::stringstream bytes;
   bytes << in.rdbuf();
   const std::string data = bytes.str();
   // The string table and then the console are set up before the first engine object is made.
   StringTable::create();
   Con::init();
   TSShape shape;
   // A file that could not be opened is noticed here through the stream's state, so it ends with
   // the same message and exit code 2 as a file with the wrong contents.
   if (!in || !shape.read(reinterpret_cast<const U8*>(data.data()), data.size()))
   {
      std::fprintf(stderr, "shapewriter: %s is not a shape file we read\n", file);
      return 2;
   }
   // A name can be in the shape without being a sequence's, a node's for instance, so there are
   // two lookups; -1 stands for a failure of either.
   const S32 nameIndex = shape.findName(sequenceName);
   const S32 sequence = nameIndex >= 0 ? shape.findSequence(nameIndex) : -1;
   if (sequence < 0)
   {
      std::fprintf(stderr, "shapewriter: %s has no sequence %s\n", file, sequenceName);
      return 2;
   }
   // The instance works on a pointer to shape. Being declared later, it is destroyed first, so the
   // shape outlives it.
   TSShapeInstance instance(&shape, false);
   TSAnimThread* thread = instance.createThread();
   // The thread needs its sequence and position before animateDetail runs; the loops below print
   // what that call leaves in the instance.
   instance.setThreadSequence(thread, sequence, position);
   instance.animateDetail(0);
   // A negative name index prints as an empty name instead of being looked up.
   auto name = [&](S32 index) { return index >= 0 ? shape.getName(index) : ""; };
   std::printf("sequence %s at %.4f: keys %d and %d at %.4f\n", name(shape.sequences[size_t(sequence)].names[0]),
               thread->position, thread->firstKey, thread->secondKey, thread->keyPosition);
   for (S32 n = 0; n < shape.nodes.count; n++)
   {
      const Matrix4F& m = instance.nodeTransforms[size_t(n)];
      std::printf("node %d %s:", n, name(shape.nodes[n].nameIndex));
      // Adding 0.0f turns a negative zero into a plain one, so an exact zero never prints as
      // "-0.0000".
      for (U32 row = 0; row < 3; row++)
         std::printf(" [%.4f %.4f %.4f %.4f]", m(row, 0) + 0.0f, m(row, 1) + 0.0f, m(row, 2) + 0.0f, m(row, 3) + 0.0f);
      std::printf("\n");
   }
   for (size_t o = 0; o < instance.meshObjects.size(); o++)
   {
      const TSShapeInstance::MeshObjectInstance& mo = instance.meshObjects[o];
      std::printf("object %zu %s: visibility %.1f frame %d material frame %d\n", o, name(mo.object->nameIndex),
                  mo.visibility, mo.frame, mo.matFrame);
   }
   return 0;
}
} // namespace

int main(int argc, char** argv)
{
   // The pose mode is recognised as the first argument only; further along, "--pose" reaches the
   // option check and is refused as unknown.
   if (argc >= 2 && !std::strcmp(argv[1], "--pose"))
   {
      if (argc != 5)
      {
         usage(stderr);
         return 1;
      }
      return showPose(argv[2], argv[3], argv[4]);
   }
   // 0 means that no --version was given; accepted versions start at 13, so the two cannot be
   // confused.
   int version = 0;
   // The description comes first and the output second. A lone "-" has no second character, so it
   // counts as a file name and not as an option.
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
         // When the value is missing, end stays null and the check below refuses it just like a
         // malformed number.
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
   // This comes after the parse so that the command line wins over the description's own version
   // statement, and before prepareForVersion, which reshapes desc for the version it finds there.
   if (version)
      desc.version = version;
   if (!shapeWriter::prepareForVersion(desc, error))
   {
      std::fprintf(stderr, "shapewriter: %s: version %d: %s\n", inputs[0], desc.version, error.c_str());
      return 2;
   }
   const std::vector<U8> bytes = shapeWriter::writeShape(desc);
   // The output is opened only once the shape is complete in memory, so a bad description leaves
   // an existing output file as it was.
   std::ofstream out(inputs[1], std::ios::binary);
   if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())))
   {
      std::fprintf(stderr, "shapewriter: cannot write %s\n", inputs[1]);
      return 3;
   }
   return 0;
}
