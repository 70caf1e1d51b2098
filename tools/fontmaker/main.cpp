// fontmaker: renders a font file into the engine's glyph-sheet fonts (see fontMaker.h).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/stringTable.h"
#include "fontMaker.h"

namespace
{
// Only normal-level lines go to stdout; the other levels go to stderr.
void printToTerminal(U32 level, const char* text)
{
   std::FILE* out = level == ConsoleLevelNormal ? stdout : stderr;
   std::fprintf(out, "%s\n", text);
}
} // namespace

int main(int argc, char** argv)
{
   std::vector<std::string> arguments(argv + 1, argv + argc);
   FontMakerOptions options;
   bool help = false;
   std::string error;
   // Parsing comes before the engine starts, so both early returns have nothing to shut down.
   if (!parseFontMakerArguments(arguments, options, help, error))
   {
      std::fprintf(stderr, "fontmaker: %s\n%s", error.c_str(), fontMakerUsage());
      return 2;
   }
   if (help)
   {
      std::fputs(fontMakerUsage(), stdout);
      return 0;
   }
   StringTable::create();
   Con::init();
   Con::addConsumer(printToTerminal);
   // 16 MiB of scratch memory, which writing the PNG pages draws on.
   FrameAllocator::init(16u << 20);
   // A relative folder means the current directory here, not the engine's user folder.
   if (!options.outputFolder.empty())
   {
      // Errors are dropped here because an unusable folder shows up in makeFonts(), as a missing
      // folder or a failed write.
      std::error_code ignored;
      const std::filesystem::path folder = std::filesystem::absolute(options.outputFolder, ignored);
      std::filesystem::create_directories(folder, ignored);
      options.outputFolder = folder.string();
   }
   std::vector<std::string> written;
   const bool made = makeFonts(options, error, &written);
   if (made)
      std::printf("fontmaker: wrote %zu files for \"%s\"\n", written.size(), options.face.c_str());
   else
      std::fprintf(stderr, "fontmaker: %s\n", error.c_str());
   // Shut down in the reverse order of the start, on success and failure alike.
   FrameAllocator::destroy();
   Con::shutdown();
   StringTable::destroy();
   // Status 1 means the fonts failed; 2 is kept for a wrong command line.
   return made ? 0 : 1;
}
