// Building ".vra" archives: the one writer, used by the vrapack tool and by
// the tests and benchmarks that need fixture archives.
//
// An archive is built in memory from a list of entries (path, contents,
// compression); buildArchive lays out header, string table (each distinct
// directory and name once), entry table and then the data in entry order.
#pragma once

#include <string>
#include <vector>

#include "core/archiveFormat.h"

namespace VraWriter
{
struct InputEntry
{
   std::string path;         ///< "dir/sub/name"; '/' separates directories
   std::vector<U8> contents; ///< the uncompressed bytes
   U32 compression = ArchiveFormat::Stored;
};

/// Compresses data the way an entry of that compression stores it
/// (raw deflate; or LZMA properties then the raw LZMA stream).
bool compress(U32 compression, const U8* data, size_t size, std::vector<U8>& out, std::string& error);

/// Lays out a whole archive image; false (with a reason) for a path that is
/// empty or longer than the format allows, or an image past 4 GiB.
bool buildArchive(const std::vector<InputEntry>& entries, std::vector<U8>& image, std::string& error);

/// Writes bytes to a file at the path as given (no user-folder rule).
bool writeFile(const char* path, const std::vector<U8>& bytes, std::string& error);
/// Reads a whole file at the path as given.
bool readFile(const char* path, std::vector<U8>& bytes, std::string& error);
} // namespace VraWriter
