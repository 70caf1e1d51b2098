/*
 * Copies bytes between a caller's memory block and the stream interface, with mPosition as the one
 * cursor for both reading and writing; the block must stay valid while the stream is used.
 */
#include "core/memStream.h"

#include <algorithm>

#include "platform/platform.h"

MemStream::MemStream(U32 size, void* block, bool allowRead, bool allowWrite)
   : mSize(size), mBlock(static_cast<U8*>(block)),
     mCapabilities((allowRead ? StreamCanRead : 0) | (allowWrite ? StreamCanWrite : 0))
{
   setStatus(StreamOk);
}

MemStream::~MemStream()
{
   mBlock = nullptr;
   mPosition = 0;
   setStatus(StreamClosed);
}

bool MemStream::hasCapability(U32 capabilities) const
{
   if (getStatus() == StreamClosed)
      return false;
   // One matching bit is enough: a query that combines several capabilities succeeds when any of
   // them is present.
   return (capabilities & (mCapabilities | StreamCanPosition)) != 0;
}

bool MemStream::read(U32 size, void* buffer)
{
   if (size == 0)
      return true;
   if (!hasCapability(StreamCanRead))
   {
      setStatus(StreamIllegalCall);
      return false;
   }
   // mPosition never exceeds mSize, so this cannot wrap. With 10 bytes and position 8, a read of 4
   // copies 2, moves to 10 and returns false.
   const U32 available = mSize - mPosition;
   const U32 count = std::min(size, available);
   if (count > 0)
      dMemcpy(buffer, mBlock + mPosition, count);
   mPosition += count;
   setStatus(count == size ? StreamOk : StreamEOS);
   return count == size;
}

bool MemStream::write(U32 size, const void* buffer)
{
   if (size == 0)
      return true;
   if (!hasCapability(StreamCanWrite))
   {
      setStatus(StreamIllegalCall);
      return false;
   }
   const U32 count = std::min(size, mSize - mPosition);
   if (count > 0)
      dMemcpy(mBlock + mPosition, buffer, count);
   mPosition += count;
   // Filling the block exactly sets StreamEOS though the write succeeds; a read that ends exactly
   // there leaves StreamOk.
   setStatus(mPosition == mSize ? StreamEOS : StreamOk);
   return count == size;
}

bool MemStream::setPosition(U32 position)
{
   if (position > mSize)
   {
      setStatus(StreamUnknownError);
      return false;
   }
   mPosition = position;
   setStatus(position == mSize ? StreamEOS : StreamOk);
   return true;
}
