// A stream over a fixed-size block of the caller's memory.
#pragma once

#include "core/stream.h"

/// A window of fixed size onto a caller's block (never owned, never freed).
/// Reads and writes never touch memory outside the block; positioning is
/// always allowed while the stream is open.
class MemStream : public Stream
{
public:
   using Stream::read;
   using Stream::write;

   MemStream(U32 size, void* block, bool allowRead = true, bool allowWrite = true);
   ~MemStream() override;

   /// Copies what the block holds; a read running past the end copies up to
   /// the end, sets StreamEOS and returns false.
   bool read(U32 size, void* buffer) override;
   /// Copies what fits; true when the whole request fitted (StreamEOS once full).
   bool write(U32 size, const void* buffer) override;
   bool hasCapability(U32 capabilities) const override;
   U32 getPosition() const override { return mPosition; }
   /// Beyond the block: false with StreamUnknownError (position unchanged);
   /// exactly at the end: true with StreamEOS.
   bool setPosition(U32 position) override;
   U32 getStreamSize() override { return mSize; }

private:
   U32 mSize;
   U8* mBlock;
   U32 mCapabilities;
   U32 mPosition = 0;
};
