// BoundedReader: the one way outside files are read (archives, compiled
// scripts, images, fonts, material lists, shapes, sound projects and
// sounds). Packets go another way: bit by bit through BitStream, whose reads
// stop at the packet's end, under the connection's checks (net/net.h).
//
// Rules:
// - Every read checks the bytes left; a read that cannot be satisfied fails,
//   leaves its output untouched and records a reason.
// - The first reason sticks: later failures keep it, so the caller reports
//   the fault nearest its cause. Once failed, every further read fails.
// - Counts read from the input are checked with checkCount before anything is
//   sized from them, so a count can never ask for more than the input holds.
// - Words are little-endian whatever the host.
// - The caller prints one line through reportDamaged:
//   "<kind> <file> is damaged: <reason>." (readers whose Part gives an exact
//   message print that one instead).
#pragma once

#include <cstdarg>
#include <vector>

#include "platform/types.h"

class Stream;

class BoundedReader
{
public:
   static constexpr U32 ReasonSize = 256;

   BoundedReader(const void* data, size_t size);
   explicit BoundedReader(const std::vector<U8>& bytes) : BoundedReader(bytes.data(), bytes.size()) {}

   size_t remaining() const { return mFailed ? 0 : mSize - mPos; }
   size_t position() const { return mPos; }
   size_t size() const { return mSize; }
   bool ok() const { return !mFailed; }
   bool atEnd() const { return mPos == mSize; }
   /// The first failure's reason; empty while ok().
   const char* reason() const { return mReason; }

   /// Records a reason (the first one sticks) and answers false.
   bool fail(const char* format, ...) PRINTF_FORMAT(2, 3);

   bool readU8(U8& value);
   bool readU16(U16& value);
   bool readU32(U32& value);
   bool readS8(S8& value);
   bool readS16(S16& value);
   bool readS32(S32& value);
   bool readF32(F32& value);
   bool readF64(F64& value);
   bool readBytes(size_t count, void* out);
   /// Appends count bytes to out.
   bool readBytes(size_t count, std::vector<U8>& out);
   bool skip(size_t count);
   /// A pointer to the next count bytes, consumed; null (and failed) when fewer remain.
   const U8* take(size_t count);
   /// Moves to an absolute position inside the input.
   bool seek(size_t position);

   /// True when count elements of elementSize bytes fit in what remains;
   /// otherwise fails with "<what> count <count> exceeds the <n> bytes left".
   bool checkCount(U64 count, size_t elementSize, const char* what);
   /// True when value <= limit; otherwise fails with "<what> <value> is above <limit>".
   bool checkLimit(U64 value, U64 limit, const char* what);

   /// Reads a count word (U32) and checks it with checkCount.
   bool readCount(U32& count, size_t elementSize, const char* what);

private:
   bool need(size_t count);

   const U8* mData;
   size_t mSize;
   size_t mPos = 0;
   bool mFailed = false;
   char mReason[ReasonSize] = {};
};

/// Prints the one error line for a refused input: "<kind> <file> is damaged:
/// <reason>." ("<unnamed>" without a file), with the console message type
/// given (0 general, 2 script).
void reportDamaged(const char* kind, const char* file, const char* reason, U32 messageType = 0);
inline void reportDamaged(const char* kind, const char* file, const BoundedReader& reader, U32 messageType = 0)
{
   reportDamaged(kind, file, reader.reason(), messageType);
}

/// Reads the rest of a stream (from its position to its end) into bytes;
/// false when the stream cannot be positioned or read, or holds more than limit bytes.
bool readStreamRest(Stream& stream, std::vector<U8>& bytes, U32 limit = U32_MAX);
