// Bit streams: the wire encoding of packets, ghost updates, moves and data
// blocks.
//
// Concepts:
// - A BitStream reads and writes a caller's byte buffer bit by bit. Bit k of
//   the stream is bit (k mod 8) of byte (k div 8); an n-bit value is stored
//   least significant bit first.
// - Reads stop at readLimitBits, writes at writeLimitBits. An operation that
//   would pass its limit transfers nothing, leaves the position where it was
//   and sets the error flag; later operations that fit still run. The flag is
//   cleared only by setBuffer and getPacketStream, so a caller tests it once
//   after reading a whole packet.
// - Values are quantised: integers of any width up to 32 bits, fixed-point
//   floats, unit vectors as two angles, points relative to a compression
//   point, transforms as translation plus quaternion, class ids at the width
//   the class registry computes.
// - Strings are Huffman-coded (huffmanStringCoder.h) and may share a prefix
//   with the previous string sent through the same stream (the prefix
//   buffer); writer and reader must both use a prefix buffer or neither.
// - ResizeBitStream owns its buffer and grows it on request; the packet
//   stream is one global stream over a static buffer for all packets.
//
// Rules: nothing throws or prints; strings are at most 255 characters and
// read into buffers of 256.
#pragma once

#include "core/stream.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "platform/event.h"

// The socket layer's result codes (net/net.h); core only passes them on.
namespace Net
{
enum Error : S32;
}

/// Width and count of the network class ids of one class group and type,
/// as the class registry computes them.
struct NetClassIdRange
{
   U32 bits = 0;
   U32 count = 0;
};
typedef NetClassIdRange (*NetClassIdRangeSource)(U32 classGroup, U32 classType);

class BitStream : public Stream
{
public:
   /// Bytes of the static buffer behind the packet stream.
   static constexpr U32 PacketBufferSize = 100000;
   /// Longest string writeString sends (its length travels in 8 bits).
   static constexpr U32 MaxStringLength = 255;

   /// The buffer must hold max(size, maxWriteSize) bytes; a negative
   /// maxWriteSize means size.
   BitStream(void* buffer, S32 size, S32 maxWriteSize = -1) { setBuffer(buffer, size, maxWriteSize); }

   /// Points the stream at a buffer: position 0, read limit size x 8 bits,
   /// write limit maxWriteSize (or size) x 8 bits; clears the error flag and
   /// the compression point. The prefix buffer is kept.
   void setBuffer(void* buffer, S32 size, S32 maxWriteSize = -1);
   U8* getBuffer() const { return buffer; }
   /// The caller owns a buffer of at least 256 characters; null turns prefix
   /// compression off.
   void setPrefixStringBuffer(char* prefix) { prefixBuffer = prefix; }

   S32 getBitPosition() const { return bitPosition; }
   bool getErrorFlag() const { return errorFlag; }
   /// For readers that find the data itself bad.
   void setErrorFlag() { errorFlag = true; }
   /// Whole bytes left before the read limit.
   S32 getReadByteSize() const { return readLimitBits / 8 - S32(getPosition()); }

   /// The global packet stream, rewound, readable for writeSize bytes
   /// (the whole static buffer when 0 or larger) and writable for all of it.
   static BitStream* getPacketStream(U32 writeSize = 0);
   /// Sends the packet stream's bytes up to its position to address as one
   /// datagram (NetSendTo); its result.
   static Net::Error sendPacketStream(const NetAddress& address);

   // ---- Stream ----
   using Stream::read;
   using Stream::write;
   /// readBits of size x 8 bits; true even when the error flag was set.
   bool read(U32 size, void* buffer) override;
   /// writeBits of size x 8 bits; true even when the error flag was set.
   bool write(U32 size, const void* buffer) override;
   bool hasCapability(U32 capabilities) const override { return true; }
   /// The byte holding the next bit, rounded up.
   U32 getPosition() const override { return U32(bitPosition + 7) / 8; }
   bool setPosition(U32 position) override;
   U32 getStreamSize() override { return bufferSize; }
   /// Reads a string written by writeString into a buffer of 256 characters.
   /// A length that does not fit the buffer sets the error flag and gives "".
   void readString(char* buffer) override;
   /// Sends at most maxLength (<= 255) characters, prefix-compressed and
   /// Huffman-coded; a null text is sent as "".
   void writeString(const char* text, S32 maxLength = MaxStringLength) override;

   // ---- bits ----
   /// Copies bitCount bits of source (bit i in bit i mod 8 of byte i div 8);
   /// false (error flag set) when they do not fit before the write limit.
   virtual bool writeBits(S32 bitCount, const void* source);
   /// Fills (bitCount + 7) / 8 bytes of destination (unused high bits of the
   /// last byte cleared); false (error flag set) past the read limit.
   virtual bool readBits(S32 bitCount, void* destination);
   /// Returns the value written, or false when it could not be written.
   virtual bool writeFlag(bool value);
   /// False (error flag set) at the read limit.
   virtual bool readFlag();

   /// The low bitCount (1 to 32) bits of value.
   void writeInt(S32 value, S32 bitCount);
   /// bitCount (1 to 32) bits, unsigned.
   S32 readInt(S32 bitCount);
   /// A sign flag, then the magnitude in bitCount - 1 bits.
   void writeSignedInt(S32 value, S32 bitCount);
   S32 readSignedInt(S32 bitCount);

   /// The class registry installs where class id widths and counts come
   /// from; without it every group and type has no classes.
   static void setNetClassIdRangeSource(NetClassIdRangeSource source);
   void writeClassId(U32 classId, U32 classType, U32 classGroup);
   /// -1 when the id read is not a class of that group and type.
   S32 readClassId(U32 classType, U32 classGroup);

   // ---- quantised floats ----
   /// f in [0, 1] as trunc(f x (2^bitCount - 1)); values outside are clamped.
   void writeFloat(F32 f, S32 bitCount);
   F32 readFloat(S32 bitCount);
   /// f in [-1, 1] as trunc((f + 1) x (2^bitCount - 1) / 2); clamped likewise.
   void writeSignedFloat(F32 f, S32 bitCount);
   F32 readSignedFloat(S32 bitCount);
   /// A unit vector as two angles of bitCount + 1 and bitCount bits.
   void writeNormalVector(const Point3F& v, S32 bitCount);
   void readNormalVector(Point3F* v, S32 bitCount);

   // ---- positions and transforms ----
   void setCompressionPoint(const Point3F& p);
   void clearCompressionPoint() { compressionPointOn = false; }
   /// A size class in 2 bits, then the offset from the compression point in
   /// 16, 18 or 20 bits per component (units of scale), or the absolute
   /// point as three floats when it is far or there is no compression point.
   void writeCompressedPoint(const Point3F& p, F32 scale = 0.01f);
   /// Offsets are added to this stream's compression point.
   void readCompressedPoint(Point3F* p, F32 scale = 0.01f);
   /// The translation as three floats, then the normalised rotation as x, y,
   /// z floats and the sign of w as a flag.
   void writeAffineTransform(const Matrix4F& m);
   void readAffineTransform(Matrix4F* m);

protected:
   BitStream() = default;

   U8* buffer = nullptr;
   S32 bitPosition = 0;
   U32 bufferSize = 0;
   bool errorFlag = false;
   S32 readLimitBits = 0;
   S32 writeLimitBits = 0;
   char* prefixBuffer = nullptr;
   bool compressionPointOn = false;
   Point3F compressionPoint;

private:
   /// Checks bitCount more bits against a limit; sets the error flag when
   /// they pass it.
   bool fits(S32 bitCount, S32 limitBits);
};

/// A bit stream that owns its buffer and grows it on request.
class ResizeBitStream : public BitStream
{
public:
   /// An initialSize of 0 means 2 x minimumFreeBytes.
   explicit ResizeBitStream(U32 minimumFreeBytes, U32 initialSize = 0);
   ~ResizeBitStream() override;
   ResizeBitStream(const ResizeBitStream&) = delete;
   ResizeBitStream& operator=(const ResizeBitStream&) = delete;

   /// Makes sure minimumFreeBytes are free after the position: grows the
   /// buffer (contents kept) to position + 2 x minimumFreeBytes when not.
   /// Writers call it before each piece that may need that much.
   void growIfNeeded();

private:
   U32 minimumFreeBytes;
};
