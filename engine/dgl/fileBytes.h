// What the bitmap, palette and material list files share: a reader takes the
// rest of its stream into memory and reads it through a BoundedReader; a
// writer builds its file as little-endian bytes and writes them at once.
#pragma once

#include <string>
#include <vector>

#include "core/boundedReader.h"

class Stream;
class ResourceObj;

/// The bytes of a stream from its position to its end. When it goes, the
/// stream is left just past the bytes the reader consumed, so a file may be
/// embedded in a longer stream.
class FileInput
{
public:
   explicit FileInput(Stream& stream);
   ~FileInput();
   FileInput(const FileInput&) = delete;
   FileInput& operator=(const FileInput&) = delete;

   BoundedReader& reader() { return mReader; }

private:
   Stream& mStream;
   U32 mStart;
   std::vector<U8> mBytes;
   bool mLoaded;
   BoundedReader mReader;
};

/// A file being built, every number little-endian.
class FileOutput
{
public:
   void putU8(U8 value) { mBytes.push_back(value); }
   void putU16(U16 value);
   void putU32(U32 value);
   void putBytes(const void* data, size_t size);
   std::vector<U8>& bytes() { return mBytes; }
   /// Writes everything built so far; true when the stream took all of it.
   bool writeTo(Stream& stream) const;

private:
   std::vector<U8> mBytes;
};

/// The resource's path for messages ("" when it has none).
std::string resourceFileName(const ResourceObj& resource);

/// reportDamaged with the resource's path, then false (for `return refuse(...)`).
bool refuseFile(const char* kind, const ResourceObj& resource, const BoundedReader& reader);
