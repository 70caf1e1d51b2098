// The byte stream every reader and writer of the engine stands on.
//
// Rules:
// - Streams never throw and never print: each operation returns success and
//   leaves a status (StreamOk, StreamEOS ...) that the caller tests.
// - A stream says what it allows through capability bits (read, write,
//   position); asking a closed stream gives false for every capability.
// - The shared encodings are little-endian with no padding: typed values are
//   their own bytes; a short string is a u8 length and that many bytes; a
//   written line ends in "\r\n"; a colour is four bytes red, green, blue,
//   alpha.
// - A class deriving from Stream that overrides read/write must add
//   `using Stream::read; using Stream::write;` so the typed forms stay
//   visible on it.
#pragma once

#include <type_traits>

#include "platform/types.h"

class ColorI;
class ColorF;

class Stream
{
public:
   enum Status
   {
      StreamOk = 0,           ///< last operation succeeded
      StreamIOError = 1,      ///< an I/O error; files report a refused access this way
      StreamEOS = 2,          ///< at (or a read ran into) the end of the stream
      StreamIllegalCall = 3,  ///< the stream lacks the capability for this call
      StreamClosed = 4,       ///< the stream is not open
      StreamUnknownError = 5, ///< any other failure (e.g. a position beyond the end)
   };

   enum Capability
   {
      StreamCanWrite = 1,
      StreamCanRead = 2,
      StreamCanPosition = 4,
   };

   /// Size of the buffer readString fills (255 characters and a terminator).
   static constexpr U32 ShortStringBufferSize = 256;

   Stream() = default;
   virtual ~Stream() = default;

   Status getStatus() const { return mStatus; }
   void setStatus(Status status) { mStatus = status; }

   /// Reads size bytes into buffer; false when not all of them could be read.
   virtual bool read(U32 size, void* buffer) = 0;
   /// Writes size bytes; false when not all of them could be written.
   virtual bool write(U32 size, const void* buffer) = 0;
   /// True when the stream allows any of the given Capability bits.
   virtual bool hasCapability(U32 capabilities) const = 0;
   virtual U32 getPosition() const = 0;
   virtual bool setPosition(U32 position) = 0;
   virtual U32 getStreamSize() = 0;
   /// Reads a short string into a buffer of ShortStringBufferSize bytes;
   /// the buffer is always terminated (empty when the length can't be read).
   virtual void readString(char* buffer);
   /// Writes at most maxLen (<= 255) bytes of text as a short string; none writes "".
   virtual void writeString(const char* text, S32 maxLen = 255);

   /// readString, then the interned copy of the text.
   const char* readInternedString(bool caseSensitive = false);

   /// Reads one line (up to LF; CRs are dropped) storing at most bufferSize-1
   /// characters; a longer line leaves its rest on the stream.
   void readLine(char* buffer, U32 bufferSize);
   /// Writes the text and then "\r\n".
   void writeLine(const char* text);

   /// The colour functions succeed only when all four components do.
   bool writeColorI(const ColorI& color);
   bool readColorI(ColorI* color);
   /// Components become round(c * 255) through a 16-bit integer, unclamped.
   bool writeColorF(const ColorF& color);
   bool readColorF(ColorF* color);

   /// Typed values: the value's own bytes, no conversion.
   template <typename T> bool read(T* value)
   {
      static_assert(std::is_arithmetic_v<T>, "typed reads take plain numbers");
      return read(sizeof(T), value);
   }
   template <typename T> bool write(T value)
   {
      static_assert(std::is_arithmetic_v<T>, "typed writes take plain numbers");
      return write(sizeof(T), &value);
   }

private:
   Status mStatus = StreamClosed;
};

/// The smallest power of two not below value; 0 gives 2^31.
U32 nextPowerOfTwo(U32 value);
/// Index of the highest set bit; 0 gives 0xFFFFFFFF. floorLog2(nextPowerOfTwo(n))
/// is the number of bits needed for values below n.
U32 floorLog2(U32 value);
