// Streams that sit on another stream.
#pragma once

#include "core/stream.h"

/// Base of the streams built on an inner stream. By default reads forward
/// to the inner stream (copying its status), writes fail, and capabilities,
/// position and size are the inner stream's.
class FilterStream : public Stream
{
public:
   using Stream::read;
   using Stream::write;

   virtual bool attachStream(Stream* stream) = 0;
   virtual void detachStream() = 0;
   virtual Stream* getStream() = 0;

   bool read(U32 size, void* buffer) override;
   bool write(U32 size, const void* buffer) override;
   bool hasCapability(U32 capabilities) const override;
   U32 getPosition() const override;
   bool setPosition(U32 position) override;
   U32 getStreamSize() override;

private:
   /// getStream for the const forwards (nullptr when detached).
   Stream* inner() const { return const_cast<FilterStream*>(this)->getStream(); }
};

/// A window (start, length) of another stream shown as a stream of its own;
/// the inner stream is neither owned nor closed, and its position is the
/// same after each read as before.
class ResizeFilterStream : public FilterStream
{
public:
   using Stream::read;
   using Stream::write;

   ResizeFilterStream() = default;
   ~ResizeFilterStream() override;

   /// The window becomes the whole inner stream (status StreamEOS until
   /// setStreamOffset).
   bool attachStream(Stream* stream) override;
   void detachStream() override;
   Stream* getStream() override { return mStream; }

   /// False without an inner stream, when start is not inside it or the
   /// window runs past its end.
   bool setStreamOffset(U32 start, U32 length);
   /// attachStream then setStreamOffset, against an inner size the caller
   /// already knows: the inner stream is not asked (a file would answer
   /// with a system call each time).
   bool attachWindow(Stream* stream, U32 innerSize, U32 start, U32 length);

   /// A read cut short by the window's end delivers the bytes up to the end
   /// and returns false with StreamEOS.
   bool read(U32 size, void* buffer) override;
   bool write(U32 size, const void* buffer) override { return false; }
   bool hasCapability(U32 capabilities) const override;
   U32 getPosition() const override { return mPosition; }
   /// A position at or past the window's length stops at the length, false.
   bool setPosition(U32 position) override;
   U32 getStreamSize() override { return mLength; }

private:
   void attachWhole(Stream* stream, U32 innerSize);
   bool placeWindow(U32 innerSize, U32 start, U32 length);

   Stream* mStream = nullptr;
   U32 mStart = 0;
   U32 mLength = 0;
   U32 mPosition = 0;
};
