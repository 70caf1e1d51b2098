/*
 * Passes stream calls on to an inner stream, either unchanged or confined to a window of it. The
 * window keeps its own mPosition, counted from mStart, and each read moves the inner stream to
 * mStart + mPosition, reads, and puts it back. Several windows can therefore share one inner
 * stream, as long as their reads do not overlap in time. The inner stream must outlive its
 * attachment, because just its pointer is kept.
 */
#include "core/filterStream.h"

bool FilterStream::read(U32 size, void* buffer)
{
   Stream* stream = getStream();
   if (!stream)
   {
      setStatus(StreamClosed);
      return false;
   }
   const bool result = stream->read(size, buffer);
   setStatus(stream->getStatus());
   return result;
}

bool FilterStream::write(U32 size, const void* buffer)
{
   return false;
}

bool FilterStream::hasCapability(U32 capabilities) const
{
   const Stream* stream = inner();
   return stream && stream->hasCapability(capabilities);
}

U32 FilterStream::getPosition() const
{
   const Stream* stream = inner();
   return stream ? stream->getPosition() : 0;
}

bool FilterStream::setPosition(U32 position)
{
   Stream* stream = getStream();
   return stream && stream->setPosition(position);
}

U32 FilterStream::getStreamSize()
{
   Stream* stream = getStream();
   return stream ? stream->getStreamSize() : 0;
}

ResizeFilterStream::~ResizeFilterStream()
{
   detachStream();
}

bool ResizeFilterStream::attachStream(Stream* stream)
{
   attachWhole(stream, stream ? stream->getStreamSize() : 0);
   return stream != nullptr;
}

void ResizeFilterStream::attachWhole(Stream* stream, U32 innerSize)
{
   mStream = stream;
   mStart = 0;
   mLength = stream ? innerSize : 0;
   mPosition = 0;
   setStatus(stream ? StreamEOS : StreamClosed);
}

void ResizeFilterStream::detachStream()
{
   mStream = nullptr;
   mStart = 0;
   mLength = 0;
   mPosition = 0;
   setStatus(StreamClosed);
}

bool ResizeFilterStream::setStreamOffset(U32 start, U32 length)
{
   return mStream && placeWindow(mStream->getStreamSize(), start, length);
}

bool ResizeFilterStream::attachWindow(Stream* stream, U32 innerSize, U32 start, U32 length)
{
   attachWhole(stream, innerSize);
   // If the window is refused, the stream stays attached as a whole with status StreamEOS.
   return stream && placeWindow(innerSize, start, length);
}

bool ResizeFilterStream::placeWindow(U32 innerSize, U32 start, U32 length)
{
   // The sum is taken in 64 bits: start 4294967000 plus length 500 would wrap to 204 and pass the
   // test. An empty window is accepted, but not one starting at the very end.
   if (start >= innerSize || U64(start) + length > innerSize)
      return false;
   mStart = start;
   mLength = length;
   mPosition = 0;
   setStatus(length == 0 ? StreamEOS : StreamOk);
   return true;
}

bool ResizeFilterStream::hasCapability(U32 capabilities) const
{
   return mStream && mStream->hasCapability(capabilities);
}

bool ResizeFilterStream::setPosition(U32 position)
{
   if (!mStream)
      return false;
   // The status is left alone. Since read turns away just a closed or detached stream, moving back
   // after StreamEOS is enough to read again.
   if (position < mLength)
   {
      mPosition = position;
      return true;
   }
   mPosition = mLength;
   return false;
}

bool ResizeFilterStream::read(U32 size, void* buffer)
{
   if (size == 0)
      return true;
   if (getStatus() == StreamClosed || !mStream)
      return false;

   const U32 innerPosition = mStream->getPosition();
   if (!mStream->setPosition(mStart + mPosition))
   {
      setStatus(mStream->getStatus());
      return false;
   }

   const U32 remaining = mLength - mPosition;
   const bool cut = size > remaining;
   // With a window of 100 bytes and position 90, a request for 20 reads 10, then returns false
   // with StreamEOS.
   const U32 wanted = cut ? remaining : size;
   if (wanted == 0)
   {
      mStream->setPosition(innerPosition);
      setStatus(StreamEOS);
      return false;
   }

   bool result = mStream->read(wanted, buffer);
   // Advance by what the inner stream actually delivered, so a failed inner
   // read cannot move the window position past the data.
   const U32 after = mStream->getPosition();
   // An inner position that did not advance counts as nothing delivered, which avoids an unsigned
   // wrap, and the next line caps the step at wanted so mPosition cannot pass mLength.
   const U32 delivered = after > mStart + mPosition ? after - (mStart + mPosition) : 0;
   mPosition += delivered < wanted ? delivered : wanted;
   setStatus(mStream->getStatus());
   if (result && cut)
   {
      // Running into the end of the window is a short read, not success.
      setStatus(StreamEOS);
      result = false;
   }
   mStream->setPosition(innerPosition);
   return result;
}
