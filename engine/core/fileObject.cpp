/*
 * Gives scripts two separate paths through one object: reading works on a private copy of the
 * whole file in mFileBuffer, while writing passes into mStream. Both openers start with close,
 * which resets both sides, so nothing of an earlier file remains when an open fails. The console
 * methods at the end are thin wrappers, of which writeObject first looks up its target.
 */
#include "core/fileObject.h"

#include "core/resManager.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(FileObject);

namespace
{
constexpr U32 ExpandSize = 1024;

void writeText(Stream& stream, const char* text) { stream.write(dStrlen(text), text); }
} // namespace

FileObject::~FileObject() { close(); }

void FileObject::close()
{
   mStream.close();
   dFree(mFileBuffer);
   mFileBuffer = nullptr;
   mBufferSize = 0;
   mCurrentPos = 0;
}

bool FileObject::readMemory(const char* fileName)
{
   close();
   char expanded[ExpandSize];
   if (!Con::expandScriptFilename(expanded, sizeof(expanded), fileName))
      return false;
   Stream* stream = ResourceAccess::openStream(expanded);
   if (!stream)
      return false;
   const U32 size = stream->getStreamSize();
   // The contents and their terminator must fit the 32-bit size.
   char* buffer = size < U32(-1) ? static_cast<char*>(dMalloc(size + 1)) : nullptr;
   // An empty file skips the read but still gets a one-byte buffer for the terminator, so opening
   // it succeeds and isEOF is true at once.
   const bool complete = buffer && (size == 0 || stream->read(size, buffer));
   ResourceAccess::closeStream(stream);
   if (!complete)
   {
      Con::errorf("FileObject: could not read all of %s.", expanded);
      dFree(buffer);
      return false;
   }
   buffer[size] = 0;
   mFileBuffer = buffer;
   mBufferSize = size;
   mCurrentPos = 0;
   return true;
}

bool FileObject::openForWrite(const char* fileName, bool append)
{
   close();
   char expanded[ExpandSize];
   if (!Con::expandScriptFilename(expanded, sizeof(expanded), fileName) || !Platform::isWritablePath(expanded))
      return false;
   if (!mStream.open(expanded, append ? File::FileWriteAppend : File::FileWrite))
      return false;
   if (append)
      mStream.setPosition(mStream.getStreamSize());
   return true;
}

const char* FileObject::readLine()
{
   if (!mFileBuffer)
      return "";
   char* line = mFileBuffer + mCurrentPos;
   U32 pos = mCurrentPos;
   while (pos < mBufferSize && mFileBuffer[pos] != '\r' && mFileBuffer[pos] != '\n')
      ++pos;
   // Overwriting the line end with 0 lets the caller use the text in place. With "ab\r\ncd" the
   // first call returns "ab" and moves mCurrentPos to 4; the second returns "cd", ended by the
   // terminator that readMemory added.
   if (pos < mBufferSize)
   {
      const bool carriageReturn = mFileBuffer[pos] == '\r';
      mFileBuffer[pos++] = 0;
      if (carriageReturn && pos < mBufferSize && mFileBuffer[pos] == '\n')
         ++pos;
   }
   mCurrentPos = pos;
   return line;
}

void FileObject::writeLine(const char* text)
{
   writeText(mStream, text);
   writeText(mStream, "\r\n");
}

void FileObject::writeObject(SimObject* object, const char* prefix)
{
   writeText(mStream, prefix ? prefix : "\r\n");
   object->write(mStream, 0, 0);
   writeText(mStream, "\r\n");
}

// Script arguments start at argv[2], so a method taking one argument is registered with a count of
// 3.
ConsoleMethod(FileObject, openForRead, bool, 3, 3, "") { return object->readMemory(argv[2]); }
ConsoleMethod(FileObject, openForWrite, bool, 3, 3, "") { return object->openForWrite(argv[2]); }
ConsoleMethod(FileObject, openForAppend, bool, 3, 3, "") { return object->openForWrite(argv[2], true); }
ConsoleMethod(FileObject, isEOF, bool, 2, 2, "") { return object->isEOF(); }
ConsoleMethod(FileObject, readLine, const char*, 2, 2, "") { return object->readLine(); }
ConsoleMethod(FileObject, writeLine, void, 3, 3, "") { object->writeLine(argv[2]); }
ConsoleMethod(FileObject, close, void, 2, 2, "") { object->close(); }

ConsoleMethod(FileObject, writeObject, void, 3, 4, "")
{
   SimObject* target = Sim::findObject(argv[2]);
   if (!target)
   {
      Con::printf("FileObject::writeObject - Invalid Object!");
      return;
   }
   // The prefix is the optional fourth argument; nullptr makes writeObject fall back to a line
   // break.
   object->writeObject(target, argc > 3 ? argv[3] : nullptr);
}
