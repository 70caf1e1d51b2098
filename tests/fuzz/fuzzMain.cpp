// The two program forms of a fuzz target (see fuzzTarget.h).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzzTarget.h"

void FuzzSeeds::add(std::string_view name, const void* data, size_t size)
{
   const U8* bytes = static_cast<const U8*>(data);
   mSeeds.push_back({std::string(name), std::vector<U8>(bytes, bytes + size)});
}

void fuzzFail(const char* what)
{
   std::fprintf(stderr, "fuzz finding: %s\n", what);
   std::fflush(stderr);
   std::abort();
}

namespace
{
/// Writes the seed corpus into the folder FUZZ_WRITE_SEEDS names, if any; true when it did.
bool writeSeedsIfAsked()
{
   const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
   if (!folder || !*folder)
      return false;
   FuzzSeeds seeds;
   fuzzSeeds(seeds);
   std::filesystem::create_directories(folder);
   for (const FuzzSeeds::Seed& seed : seeds.seeds())
   {
      std::ofstream out(std::filesystem::path(folder) / seed.name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
      if (!out)
      {
         std::fprintf(stderr, "cannot write seed %s/%s\n", folder, seed.name.c_str());
         std::exit(1);
      }
   }
   std::printf("wrote %zu seeds to %s\n", seeds.seeds().size(), folder);
   return true;
}

} // namespace

#if defined(ENGINE_LIBFUZZER)
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   if (writeSeedsIfAsked())
      std::exit(0);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const U8* data, size_t size)
{
   fuzzOne(data, size);
   return 0;
}
#else
namespace
{
int replayFile(const std::filesystem::path& file)
{
   std::ifstream in(file, std::ios::binary);
   if (!in)
   {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
   }
   std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   fuzzOne(bytes.data(), bytes.size());
   return 0;
}
} // namespace

// Replay form: every argument that is not a libFuzzer flag is a file or a
// folder of inputs, so the CTest command line is the same for both forms.
int main(int argc, char** argv)
{
   if (writeSeedsIfAsked())
      return 0;
   int failures = 0, inputs = 0;
   for (int i = 1; i < argc; ++i)
   {
      if (argv[i][0] == '-')
         continue;
      const std::filesystem::path path(argv[i]);
      if (std::filesystem::is_directory(path))
      {
         for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file())
               failures += replayFile(entry.path()), ++inputs;
      }
      else
         failures += replayFile(path), ++inputs;
   }
   std::printf("replayed %d inputs\n", inputs);
   return failures ? 1 : 0;
}
#endif
