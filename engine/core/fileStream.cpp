/*
 * Keeps one block-aligned window of the file in mBuffer and decides for each request whether it
 * goes through that window or straight to mFile. Only the bytes from mBufferHead to mBufferTail,
 * both inclusive, are valid. While mHasBuffer is set, mPosition is the stream's position;
 * otherwise the file's own position counts, which is why read and write seek the file after giving
 * up a buffer. Both flush a dirty window before dropping it. The functions at the end use the
 * stream to replace a whole file through a temporary one.
 */
#include "core/fileStream.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/platformFile.h"

FileStream::~FileStream()
{
   close();
}

void FileStream::resetBuffer()
{
   mHasBuffer = false;
   mBufferHead = 0;
   mPosition = 0;
   mBufferTail = 0;
   mDirty = false;
   mEndReached = false;
}

// Unlike resetBuffer this keeps mEndReached, which read still checks after the drop. Unwritten
// bytes are forgotten here, so callers flush first.
void FileStream::dropBuffer()
{
   mHasBuffer = false;
   mDirty = false;
}

bool FileStream::takeFileStatus()
{
   setStatus(mFile.getStatus());
   return getStatus() == StreamOk || getStatus() == StreamEOS;
}

bool FileStream::open(const char* path, File::AccessMode mode)
{
   // Never lose what the previous file still has buffered.
   if (!flushIfDirty())
      return false;

   resetBuffer();
   mCapabilities = 0;
   mFile.open(path, mode);
   setStatus(mFile.getStatus());

   // An empty file opened for update is open, positioned at its end.
   const bool opened = getStatus() == StreamOk || (mode == File::FileReadWrite && getStatus() == StreamEOS);
   if (!opened)
      return false;

   switch (mode)
   {
   case File::FileRead: mCapabilities = StreamCanRead | StreamCanPosition; break;
   case File::FileWrite:
   case File::FileWriteAppend: mCapabilities = StreamCanWrite | StreamCanPosition; break;
   case File::FileReadWrite: mCapabilities = StreamCanRead | StreamCanWrite | StreamCanPosition; break;
   }
   return true;
}

void FileStream::close()
{
   if (getStatus() == StreamClosed)
      return;
   flushIfDirty();
   mFile.close();
   mCapabilities = 0;
   resetBuffer();
   setStatus(StreamClosed);
}

bool FileStream::flushIfDirty()
{
   return !mDirty || flush();
}

bool FileStream::flush()
{
   if (!mDirty)
      return true;
   // The file may stand elsewhere after a fill or an earlier write, so it goes back to the first
   // valid byte. With head 8200 and tail 8209, 10 bytes are written from buffer index 8.
   if (!seekFile(mBufferHead))
      return false;

   const U32 count = mBufferTail - mBufferHead + 1;
   mFile.write(count, mBuffer + (mBufferHead - blockStart(mBufferHead)));
   mFile.flush();
   setStatus(mFile.getStatus());
   if (getStatus() == StreamOk)
   {
      mDirty = false;
      return true;
   }
   if (getStatus() == StreamEOS)
   {
      mDirty = false;
      mEndReached = true;
      return true;
   }
   return false;
}

bool FileStream::seekFile(U32 position)
{
   // Always seek: it also refreshes the file's own end-of-file status.
   mFile.setPosition(S32(position), true);
   return takeFileStatus();
}

bool FileStream::hasCapability(U32 capabilities) const
{
   return (capabilities & mCapabilities) != 0;
}

U32 FileStream::getPosition() const
{
   return mHasBuffer ? mPosition : mFile.getPosition();
}

U32 FileStream::getStreamSize()
{
   const U32 size = mFile.getSize();
   // The tail is an inclusive offset, hence the + 1: a 100-byte file with unwritten bytes up to
   // offset 149 reports 150.
   return mDirty ? std::max(size, mBufferTail + 1) : size;
}

bool FileStream::fill(U32 startPos)
{
   // A seek costs system calls; a fill mostly starts where the file already is.
   if (mFile.getPosition() != startPos && !seekFile(startPos))
   {
      dropBuffer();
      return false;
   }
   mPosition = startPos;
   if (getStatus() == StreamEOS)
   {
      mHasBuffer = false;
      mEndReached = true;
      return true;
   }

   U32 bytesRead = 0;
   // Bytes keep their offset within the block: a fill from 8200 starts at index 8 and asks for
   // 8184 bytes, so it stops at the block's end.
   const U32 index = startPos - blockStart(startPos);
   mFile.read(BufferSize - index, mBuffer + index, &bytesRead);
   if (!takeFileStatus())
   {
      dropBuffer();
      return false;
   }
   if (bytesRead == 0)
   {
      mHasBuffer = false;
      mEndReached = true;
      setStatus(StreamEOS);
      return true;
   }
   mHasBuffer = true;
   mBufferHead = startPos;
   mBufferTail = startPos + bytesRead - 1;
   // The end was met, but bytes arrived before it. The status returns to StreamOk so they can be
   // read, and mEndReached makes read report the end once they are used up.
   if (getStatus() == StreamEOS)
   {
      setStatus(StreamOk);
      mEndReached = true;
   }
   return true;
}

U32 FileStream::copyFromBuffer(U32 size, U8* out)
{
   // May deliver fewer bytes than asked, or none; read compares the count with its request to find
   // what is left.
   if (!mHasBuffer || mPosition > mBufferTail)
      return 0;
   const U32 count = std::min(mBufferTail - mPosition + 1, size);
   dMemcpy(out, mBuffer + (mPosition - blockStart(mBufferHead)), count);
   mPosition += count;
   return count;
}

bool FileStream::read(U32 size, void* buffer)
{
   if (!hasCapability(StreamCanRead))
   {
      setStatus(StreamIllegalCall);
      return false;
   }
   // At the end or in error: the caller must reposition first.
   if (getStatus() != StreamOk)
      return false;
   if (size == 0)
      return true;

   U8* out = static_cast<U8*>(buffer);
   U32 rest = size;
   if (mHasBuffer)
   {
      const U32 copied = copyFromBuffer(rest, out);
      out += copied;
      rest -= copied;
      if (rest == 0)
         return true;
      if (!flushIfDirty())
         return false;
      const U32 next = mPosition;
      dropBuffer();
      // The last fill already ran into the end of the file, so nothing follows the buffered bytes
      // and the request stays short.
      if (mEndReached)
      {
         setStatus(StreamEOS);
         return false;
      }
      if (!seekFile(next))
         return false;
   }
   else if (mEndReached)
   {
      setStatus(StreamEOS);
      return false;
   }

   const U32 filePosition = mFile.getPosition();
   // The limit is strict about the block's last byte: at position 8000, 191 bytes end the sum at
   // 8191 and use the buffer, while 192 go directly to the file.
   if (fitsInBlock(filePosition, rest))
   {
      if (!fill(filePosition))
         return false;
      const U32 copied = copyFromBuffer(rest, out);
      if (copied < rest)
      {
         setStatus(StreamEOS);
         return false;
      }
      return true;
   }

   dropBuffer();
   U32 bytesRead = 0;
   mFile.read(rest, out, &bytesRead);
   if (!takeFileStatus())
      return false;
   if (bytesRead < rest)
   {
      mEndReached = true;
      setStatus(StreamEOS);
      return false;
   }
   return true;
}

bool FileStream::write(U32 size, const void* buffer)
{
   if (!hasCapability(StreamCanWrite))
   {
      setStatus(StreamIllegalCall);
      return false;
   }
   // StreamEOS is accepted because the end of the file is where a growing file is written.
   if (getStatus() != StreamOk && getStatus() != StreamEOS)
      return false;
   if (size == 0)
      return true;

   const U8* in = static_cast<const U8*>(buffer);
   U32 rest = size;
   if (mHasBuffer && !mDirty)
   {
      // A clean buffer holds bytes read (or already written); writing into
      // it would make the flush write those bytes again, which in an
      // appending mode would add them a second time to the end of the file.
      // Its end-of-file note went with it: it told where that fill stopped,
      // not whether bytes follow the new position.
      const U32 at = mPosition;
      dropBuffer();
      mEndReached = false;
      if (!seekFile(at))
         return false;
   }
   if (mHasBuffer)
   {
      const U32 last = blockLast(mBufferHead);
      // After the block's last byte is written, mPosition stands one past last, and the test keeps
      // the unsigned subtraction from wrapping. At position 8190 the room is 2, so a 5-byte write
      // puts 2 bytes here and carries 3 into the next block.
      const U32 room = mPosition > last ? 0 : last - mPosition + 1;
      const U32 count = std::min(room, rest);
      if (count > 0)
      {
         dMemcpy(mBuffer + (mPosition - blockStart(mBufferHead)), in, count);
         mPosition += count;
         mBufferTail = std::max(mBufferTail, mPosition - 1);
         mDirty = true;
         in += count;
         rest -= count;
      }
      if (rest == 0)
         return true;
      const U32 next = mPosition;
      if (!flushIfDirty())
         return false;
      dropBuffer();
      if (!seekFile(next))
         return false;
   }

   const U32 filePosition = mFile.getPosition();
   if (fitsInBlock(filePosition, rest))
   {
      // The rest of the block need not be loaded first: mBufferHead and mBufferTail enclose just
      // the new bytes, and flush writes no others.
      dMemcpy(mBuffer + (filePosition - blockStart(filePosition)), in, rest);
      mHasBuffer = true;
      mBufferHead = filePosition;
      mPosition = filePosition + rest;
      mBufferTail = mPosition - 1;
      mDirty = true;
      return true;
   }

   dropBuffer();
   mFile.write(rest, in);
   return takeFileStatus();
}

bool FileStream::setPosition(U32 position)
{
   // One past mBufferTail is already outside, so moving there takes the flush and seek below,
   // which learn from the file whether its end is reached.
   if (mHasBuffer && position >= mBufferHead && position <= mBufferTail)
   {
      // Inside the buffer there is at least one byte to read.
      mPosition = position;
      setStatus(StreamOk);
      return true;
   }
   if (!flushIfDirty())
      return false;
   dropBuffer();
   mEndReached = false;
   mFile.setPosition(S32(position), true);
   const bool result = takeFileStatus();
   if (getStatus() == StreamEOS)
      mEndReached = true;
   return result;
}

// ---- whole-file replacement ------------------------------------------------------------

std::string writtenFilePath(const char* path)
{
   std::string resolved = Platform::isAbsolutePath(path) ? std::string(path)
                                                         : std::string(Platform::getUserDataDirectory()) + "/" + path;
   std::replace(resolved.begin(), resolved.end(), '\\', '/');
   return resolved;
}

bool replaceWrittenFile(const char* temporary, const char* target)
{
   return Platform::replaceFile(writtenFilePath(temporary).c_str(), writtenFilePath(target).c_str());
}

bool writeFileReplacing(const char* path, const void* data, U32 size)
{
   const std::string temporary = std::string(path) + ".tmp";
   FileStream stream;
   if (!stream.open(temporary.c_str(), File::FileWrite))
      return false;
   // A short write (a full disk) shows as a file smaller than what was written.
   const bool wrote = stream.write(size, data) && stream.flush();
   // The stream is closed before the file is measured and moved, since Windows can refuse to
   // replace a file that is still open.
   stream.close();
   const bool whole = wrote && Platform::getFileSize(temporary.c_str()) == size;
   if (whole && replaceWrittenFile(temporary.c_str(), path))
      return true;
   // The target has not been touched on this path, so removing the temporary file is all the
   // cleanup needed.
   dFileDelete(temporary.c_str());
   return false;
}
