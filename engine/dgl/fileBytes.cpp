/*
 * Moves whole files between streams and memory: input is buffered before parsing and the stream
 * repositioned afterwards, output is gathered and written in one call, and a refused file is
 * reported under its resource path.
 */
#include "dgl/fileBytes.h"

#include "core/resManager.h"
#include "core/stream.h"

// The start position is taken before readStreamRest moves the stream, and mBytes is filled before
// mReader is built on it; this relies on the order in which the members are declared.
FileInput::FileInput(Stream& stream)
   : mStream(stream), mStart(stream.hasCapability(Stream::StreamCanPosition) ? stream.getPosition() : 0),
     mLoaded(readStreamRest(stream, mBytes)), mReader(mBytes)
{
   if (!mLoaded)
      mReader.fail("it cannot be read");
}

FileInput::~FileInput()
{
   if (mLoaded)
      mStream.setPosition(mStart + U32(mReader.position()));
}

void FileOutput::putU16(U16 value)
{
   putU8(U8(value));
   putU8(U8(value >> 8));
}

void FileOutput::putU32(U32 value)
{
   putU16(U16(value));
   putU16(U16(value >> 16));
}

void FileOutput::putBytes(const void* data, size_t size)
{
   const U8* bytes = static_cast<const U8*>(data);
   if (size)
      mBytes.insert(mBytes.end(), bytes, bytes + size);
}

bool FileOutput::writeTo(Stream& stream) const
{
   return mBytes.empty() || stream.write(U32(mBytes.size()), mBytes.data());
}

std::string resourceFileName(const ResourceObj& resource)
{
   if (!resource.getName() || !*resource.getName())
      return "";
   char path[ResourceObj::MaxPathLength + 1];
   resource.GetFullPath(path, sizeof(path));
   return path;
}

bool refuseFile(const char* kind, const ResourceObj& resource, const BoundedReader& reader)
{
   const std::string name = resourceFileName(resource);
   reportDamaged(kind, name.empty() ? nullptr : name.c_str(), reader);
   return false;
}
