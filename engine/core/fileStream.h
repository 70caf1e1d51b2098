// A buffered stream over a platform File.
#pragma once

#include <string>

#include "core/stream.h"
#include "platform/platformFile.h"

/// One 8192-byte buffer aligned to 8192-byte blocks of the file serves small
/// reads and writes; a request reaching the last byte of its block or beyond
/// goes straight to the file. A dirty buffer is always written (and its error
/// checked) before the stream reads or writes elsewhere, reopens or closes.
/// A read that cannot deliver every byte asked for returns false with
/// StreamEOS, so a truncated file never passes for good data.
class FileStream : public Stream
{
public:
   using Stream::read;
   using Stream::write;

   static constexpr U32 BufferSize = 8192;

   FileStream() = default;
   /// Closes (and so flushes) an open stream.
   ~FileStream() override;

   /// Opens path through File::open. An empty file opened FileReadWrite
   /// counts as opened, with status StreamEOS. False (and the error in the
   /// status) when the open fails or a dirty buffer of the previous file
   /// cannot be written.
   bool open(const char* path, File::AccessMode mode);
   /// Flushes, closes the file and sets StreamClosed; nothing when closed.
   void close();
   /// Writes a dirty buffer through to the system; false (buffer still
   /// dirty) when that fails.
   bool flush();

   bool read(U32 size, void* buffer) override;
   bool write(U32 size, const void* buffer) override;
   bool hasCapability(U32 capabilities) const override;
   U32 getPosition() const override;
   /// StreamEOS (and true) at or past the end of the file.
   bool setPosition(U32 position) override;
   /// The file's size, or the end of unwritten buffered bytes if larger.
   U32 getStreamSize() override;

private:
   void resetBuffer();
   void dropBuffer();
   bool flushIfDirty();
   /// Seeks the file to position; true when it is at or inside the file.
   bool seekFile(U32 position);
   /// Loads the buffer from startPos up to the end of its block.
   bool fill(U32 startPos);
   U32 copyFromBuffer(U32 size, U8* out);
   static U32 blockStart(U32 position) { return position & ~(BufferSize - 1); }
   static U32 blockLast(U32 position) { return blockStart(position) + BufferSize - 1; }
   static bool fitsInBlock(U32 position, U32 size) { return U64(position) + size <= blockLast(position); }
   /// The file's status copied to the stream; true for StreamOk or StreamEOS.
   bool takeFileStatus();

   File mFile;
   U32 mCapabilities = 0;
   bool mHasBuffer = false;
   U32 mBufferHead = 0; ///< file offset of the first valid buffered byte
   U32 mPosition = 0;   ///< the stream position while the buffer is valid
   U32 mBufferTail = 0; ///< file offset of the last valid buffered byte
   bool mDirty = false;
   bool mEndReached = false;
   U8 mBuffer[BufferSize];
};

/// Where a write to path lands: an absolute path as it is, a relative one in
/// the user folder (the rule of File::open for writes), with forward slashes.
std::string writtenFilePath(const char* path);
/// Moves the finished temporary file over target in one step (both resolved
/// as writes resolve them); false when the move failed.
bool replaceWrittenFile(const char* temporary, const char* target);
/// Makes size bytes the whole content of path without ever leaving it half
/// written: they go to path + ".tmp" beside it, which then replaces path.
/// False (path as it was, the temporary removed) when a step fails.
bool writeFileReplacing(const char* path, const void* data, U32 size);
