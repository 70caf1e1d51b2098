/*
 * Hands out scratch memory by moving gWaterMark up through a single block; the state sits in
 * file-level variables shared by all callers. Nothing is freed singly: setting the mark back gives
 * up what was allocated above it. init must come before alloc, and destroy ends the life of every
 * pointer handed out.
 */
#include "core/frameAllocator.h"

#include "console/console.h"
#include "platform/platform.h"

namespace
{
constexpr U32 MarkAlignment = 8;

U8* gBuffer = nullptr;
U32 gSize = 0;
U32 gWaterMark = 0;
U32 gHighWaterMark = 0;
} // namespace

void FrameAllocator::init(U32 size)
{
   if (gBuffer)
   {
      Con::errorf("FrameAllocator: Already initialized.");
      return;
   }
   // Size 0 still gets one byte, so gBuffer is non-null and counts as initialised, yet every alloc
   // then fails.
   gBuffer = static_cast<U8*>(dMalloc(size ? size : 1));
   gSize = size;
   gWaterMark = 0;
   gHighWaterMark = 0;
}

void FrameAllocator::destroy()
{
   if (!gBuffer)
   {
      Con::errorf("FrameAllocator: Not initialized.");
      return;
   }
   dFree(gBuffer);
   gBuffer = nullptr;
   gSize = 0;
   // gHighWaterMark is left alone, so the peak can still be read until the next init.
   gWaterMark = 0;
}

void* FrameAllocator::alloc(U32 n)
{
   if (!gBuffer)
   {
      Con::errorf("FrameAllocator: Not initialized.");
      return nullptr;
   }
   // 64-bit so that a huge request fails instead of wrapping round to a small mark.
   const U64 newMark = U64(gWaterMark) + (U64(n) + MarkAlignment - 1) / MarkAlignment * MarkAlignment;
   // The new mark must stay below gSize: in an empty 64-byte buffer alloc(56) succeeds, while
   // alloc(57) rounds to 64 and is refused.
   if (newMark >= gSize)
   {
      Con::errorf("FrameAllocator: Allocation request too large, increase frame size.");
      return nullptr;
   }
   void* result = gBuffer + gWaterMark;
   gWaterMark = U32(newMark);
   if (gWaterMark > gHighWaterMark)
      gHighWaterMark = gWaterMark;
   return result;
}

U32 FrameAllocator::getWaterMark() { return gWaterMark; }

void FrameAllocator::setWaterMark(U32 mark)
{
   // Mark 0 is the empty state and always sound, also without a buffer.
   if (mark != 0 && mark >= gSize)
      Con::errorf("FrameAllocator: Water-mark is beyond frame-allocator buffer.");
   if (mark % MarkAlignment != 0)
      Con::errorf("FrameAllocator: Water-mark is not properly aligned.");
   gWaterMark = mark;
}

U32 FrameAllocator::getHighWaterMark() { return gHighWaterMark; }

U32 FrameAllocator::getSize() { return gSize; }
