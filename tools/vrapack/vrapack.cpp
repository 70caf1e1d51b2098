// vrapack: packs a folder into a ".vra" archive, lists one, extracts one.
//
//   vrapack pack <folder> <archive> [-c stored|deflate|lzma] [-r PATTERN=COMPRESSION]...
//   vrapack list <archive>
//   vrapack extract <archive> <folder>
//
// pack stores every file under the folder with its path relative to it
// ('/'-separated, sorted). Each file's compression is that of the first rule
// whose shell pattern (fnmatch, '*' also crossing '/') matches its path, else
// the -c default (deflate). list and extract read archives with the engine's
// own reader and decoders.
#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/archiveFormat.h"
#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "vraWriter.h"

namespace fs = std::filesystem;

namespace
{
struct Rule
{
   std::string pattern;
   U32 compression;
};

void printToStderr(U32 level, const char* text)
{
   std::fprintf(stderr, "%s\n", text);
}

int usage()
{
   std::fprintf(stderr,
                "usage: vrapack pack <folder> <archive> [-c stored|deflate|lzma] [-r PATTERN=COMPRESSION]...\n"
                "       vrapack list <archive>\n"
                "       vrapack extract <archive> <folder>\n");
   return 2;
}

bool parseCompression(const char* name, U32& compression)
{
   if (ArchiveFormat::compressionFromName(name, compression))
      return true;
   std::fprintf(stderr, "vrapack: unknown compression '%s'\n", name);
   return false;
}

U32 compressionFor(const std::string& path, const std::vector<Rule>& rules, U32 fallback)
{
   for (const Rule& rule : rules)
      if (fnmatch(rule.pattern.c_str(), path.c_str(), 0) == 0)
         return rule.compression;
   return fallback;
}

int pack(int argc, char** argv)
{
   if (argc < 4)
      return usage();
   const fs::path folder = argv[2];
   const char* archive = argv[3];
   U32 fallback = ArchiveFormat::Deflate;
   std::vector<Rule> rules;
   for (int i = 4; i < argc; i++)
   {
      const bool isDefault = std::strcmp(argv[i], "-c") == 0;
      const bool isRule = std::strcmp(argv[i], "-r") == 0;
      if ((!isDefault && !isRule) || i + 1 >= argc)
         return usage();
      const std::string value = argv[++i];
      if (isDefault && !parseCompression(value.c_str(), fallback))
         return 2;
      if (isRule)
      {
         const size_t equals = value.rfind('=');
         Rule rule;
         if (equals == std::string::npos || !parseCompression(value.c_str() + equals + 1, rule.compression))
            return usage();
         rule.pattern = value.substr(0, equals);
         rules.push_back(rule);
      }
   }

   std::error_code error;
   if (!fs::is_directory(folder, error))
   {
      std::fprintf(stderr, "vrapack: '%s' is not a folder\n", folder.c_str());
      return 1;
   }
   std::vector<std::string> paths;
   // Step with error codes: a folder that can't be read fails the pack
   // instead of throwing out of the walk or leaving files out unnoticed.
   for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (it->is_regular_file(error))
         paths.push_back(it->path().lexically_relative(folder).generic_string());
   if (error)
   {
      std::fprintf(stderr, "vrapack: cannot read '%s': %s\n", folder.c_str(), error.message().c_str());
      return 1;
   }
   std::sort(paths.begin(), paths.end());

   std::vector<VraWriter::InputEntry> entries;
   std::string message;
   for (const std::string& path : paths)
   {
      VraWriter::InputEntry& entry = entries.emplace_back();
      entry.path = path;
      entry.compression = compressionFor(path, rules, fallback);
      if (!VraWriter::readFile((folder / path).c_str(), entry.contents, message))
      {
         std::fprintf(stderr, "vrapack: %s\n", message.c_str());
         return 1;
      }
   }
   std::vector<U8> image;
   if (!VraWriter::buildArchive(entries, image, message) || !VraWriter::writeFile(archive, image, message))
   {
      std::fprintf(stderr, "vrapack: %s\n", message.c_str());
      return 1;
   }
   std::printf("%zu entries, %zu bytes\n", entries.size(), image.size());
   return 0;
}

bool loadArchive(const char* path, std::vector<U8>& image, std::vector<ArchiveFormat::Entry>& entries)
{
   std::string message;
   if (!VraWriter::readFile(path, image, message))
   {
      std::fprintf(stderr, "vrapack: %s\n", message.c_str());
      return false;
   }
   return ArchiveFormat::readArchive(image.data(), image.size(), entries, path);
}

int list(int argc, char** argv)
{
   if (argc != 3)
      return usage();
   std::vector<U8> image;
   std::vector<ArchiveFormat::Entry> entries;
   if (!loadArchive(argv[2], image, entries))
      return 1;
   for (const ArchiveFormat::Entry& entry : entries)
   {
      const char* compression = ArchiveFormat::compressionName(entry.compression);
      std::printf("%-8s %10u %10u  %s\n", compression ? compression : "unknown", entry.uncompressedSize,
                  entry.compression == ArchiveFormat::Stored ? entry.uncompressedSize : entry.compressedSize,
                  entry.path);
   }
   return 0;
}

/// Archive paths come from outside: no absolute paths, no ".." steps.
bool isSafeRelativePath(const fs::path& path)
{
   if (path.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory())
      return false;
   for (const fs::path& part : path)
      if (part == "..")
         return false;
   return true;
}

int extract(int argc, char** argv)
{
   if (argc != 4)
      return usage();
   std::vector<U8> image;
   std::vector<ArchiveFormat::Entry> entries;
   if (!loadArchive(argv[2], image, entries))
      return 1;
   const fs::path folder = argv[3];
   MemStream archive(U32(image.size()), image.data(), true, false);
   int failures = 0;
   for (const ArchiveFormat::Entry& entry : entries)
   {
      const fs::path relative = entry.path;
      if (!isSafeRelativePath(relative))
      {
         std::fprintf(stderr, "vrapack: refusing entry path '%s'\n", entry.path);
         failures++;
         continue;
      }
      Stream* stream = openArchiveEntry(&archive, U32(image.size()), entry.compression, entry.dataOffset,
                                        entry.uncompressedSize, entry.compressedSize, nullptr);
      std::vector<U8> contents(entry.uncompressedSize);
      if (!stream || !stream->read(U32(contents.size()), contents.data()))
      {
         std::fprintf(stderr, "vrapack: cannot read entry '%s'\n", entry.path);
         delete stream;
         failures++;
         continue;
      }
      delete stream;
      std::error_code error;
      fs::create_directories((folder / relative).parent_path(), error);
      std::string message;
      if (!VraWriter::writeFile((folder / relative).c_str(), contents, message))
      {
         std::fprintf(stderr, "vrapack: %s\n", message.c_str());
         failures++;
      }
   }
   return failures ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
   if (argc < 2)
      return usage();
   Con::addConsumer(printToStderr);
   FrameAllocator::init(3u << 20);
   const std::string command = argv[1];
   int result;
   if (command == "pack")
      result = pack(argc, argv);
   else if (command == "list")
      result = list(argc, argv);
   else if (command == "extract")
      result = extract(argc, argv);
   else
      result = usage();
   FrameAllocator::destroy();
   return result;
}
