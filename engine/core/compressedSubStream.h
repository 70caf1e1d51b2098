// Read streams over a compressed archive entry.
//
// Attach one to the stream holding the compressed bytes (positioned at the
// entry's data), set the compressed size, then DecodeEntry with the
// uncompressed size: the whole entry is decoded into one allocation of that
// size and every read is served from it. A failed decode prints why and
// leaves the stream StreamClosed, so the caller drops it.
//
// Memory: input chunks come from the frame allocator (its mark is restored
// before DecodeEntry returns); the decoders' own state and the LZMA
// dictionary come from the heap. The LZMA dictionary a header asks for is
// capped (LzmaDictionaryLimit) and never made larger than the entry.
#pragma once

#include "core/filterStream.h"

/// Reads up to size bytes and returns how many arrived, measured by how far
/// the stream moved (a short read shows there even where a stream's result
/// doesn't say how much came).
U32 readCounted(Stream& stream, U32 size, void* buffer);

/// The shared part of the two decoders: decoded data and reads from it.
class CompressedSubRStream : public FilterStream
{
public:
   using Stream::read;
   using Stream::write;

   CompressedSubRStream() = default;
   ~CompressedSubRStream() override;

   /// A decoded stream is detached first; none fails.
   bool attachStream(Stream* stream) override;
   /// Frees the data and forgets the inner stream; StreamClosed.
   void detachStream() override;
   Stream* getStream() override { return mInner; }

   /// Ignored once decoded or without an inner stream.
   void SetCompressedSize(U32 compressedSize);
   /// Decodes the whole entry; nothing happens once decoded, without an
   /// inner stream or while the compressed size is 0. Success: StreamOk at 0.
   void DecodeEntry(U32 uncompressedSize);

   /// Copies min(size - position, n) bytes; false (StreamEOS) when short.
   bool read(U32 size, void* buffer) override;
   bool write(U32 size, const void* buffer) override { return false; }
   /// Read and position only, whatever the status.
   bool hasCapability(U32 capabilities) const override;
   U32 getPosition() const override { return mPosition; }
   /// Clamps to the size; true when position <= size.
   bool setPosition(U32 position) override;
   U32 getStreamSize() override { return mSize; }

protected:
   /// Decodes mCompressedSize bytes from mInner into data of size bytes;
   /// prints the reason and returns false on failure.
   virtual bool decode(U8* data, U32 size) = 0;

   Stream* mInner = nullptr;
   U32 mCompressedSize = 0;

private:
   U8* mData = nullptr;
   U32 mSize = 0;
   U32 mPosition = 0;
   bool mDecoded = false;
};

/// Raw deflate (no zlib or gzip header), decoded with zlib.
class ZipSubRStream : public CompressedSubRStream
{
public:
   /// Largest input chunk taken from the frame allocator.
   static constexpr U32 InputBufferSize = 262144;

protected:
   bool decode(U8* data, U32 size) override;
};

/// LZMA properties (5 bytes) and a raw LZMA1 stream, decoded with liblzma.
class LZMASubRStream : public CompressedSubRStream
{
public:
   /// Input chunk size taken from the frame allocator.
   static constexpr U32 InputBufferSize = 4096;
   /// Largest dictionary a header may ask for (the biggest preset's).
   static constexpr U32 LzmaDictionaryLimit = 64u << 20;

protected:
   bool decode(U8* data, U32 size) override;
};
