// One fuzz step for bit-stream string reading, shared by the bounded test
// loop and the libFuzzer target.
#pragma once

#include <cstring>
#include <memory>

#include "core/bitStream.h"

/// Reads strings (and a few other values) from data as a packet. The output
/// and prefix buffers are exactly 256 bytes on the heap so that any write
/// past them is caught by the address sanitizer. Returns false when a read
/// string is not terminated inside its buffer.
inline bool fuzzBitStreamStrings(const U8* data, size_t size)
{
   if (size == 0)
      return true;
   // The first byte picks the reader's set-up; the rest is the packet.
   const U8 setup = data[0];
   std::unique_ptr<U8[]> packet(new U8[size - 1]);
   std::memcpy(packet.get(), data + 1, size - 1);
   BitStream stream(packet.get(), S32(size - 1));

   std::unique_ptr<char[]> prefix(new char[256]);
   std::memset(prefix.get(), 0, 256);
   if (setup & 1)
      stream.setPrefixStringBuffer(prefix.get());
   if (setup & 2)
      stream.setCompressionPoint(Point3F{1, 2, 3});

   std::unique_ptr<char[]> text(new char[256]);
   for (int i = 0; i < 64 && !stream.getErrorFlag(); i++)
   {
      stream.readString(text.get());
      if (std::memchr(text.get(), 0, 256) == nullptr)
         return false;
      if (setup & 4)
      {
         Point3F p;
         stream.readCompressedPoint(&p);
      }
      if (setup & 8)
      {
         Matrix4F m;
         stream.readAffineTransform(&m);
      }
   }
   return !(setup & 1) || std::memchr(prefix.get(), 0, 256) != nullptr;
}
