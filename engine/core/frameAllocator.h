// FrameAllocator: one pre-allocated scratch buffer with a water mark.
//
// Code that needs temporary memory takes the mark, allocates by moving it and
// puts it back when done (FrameAllocatorScope does both), so short-lived
// buffers never touch the heap. Callers restore marks in reverse order of
// taking them. Main thread only.
#pragma once

#include "platform/types.h"

class FrameAllocator
{
 public:
   /// Allocates the buffer with mark 0; an error when it exists already.
   static void init(U32 size);
   /// Frees the buffer; size and mark become 0.
   static void destroy();
   /// n bytes from the mark (the mark moves by n rounded up to 8), or null with
   /// a console error when there is no buffer or the request does not fit.
   static void* alloc(U32 n);
   static U32 getWaterMark();
   /// Sets the mark (also a bad one, after printing an error about it).
   static void setWaterMark(U32 mark);
   /// The highest mark reached since init.
   static U32 getHighWaterMark();
   static U32 getSize();
};

/// Saves the water mark on construction and restores it on destruction.
class FrameAllocatorScope
{
   U32 mMark;

 public:
   FrameAllocatorScope() : mMark(FrameAllocator::getWaterMark()) {}
   ~FrameAllocatorScope() { FrameAllocator::setWaterMark(mMark); }
   FrameAllocatorScope(const FrameAllocatorScope&) = delete;
   FrameAllocatorScope& operator=(const FrameAllocatorScope&) = delete;

   void* alloc(U32 n) { return FrameAllocator::alloc(n); }
};
