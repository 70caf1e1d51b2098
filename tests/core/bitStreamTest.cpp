/*
 * Checks the bit stream from two sides: the layout tests compare the written bits with expected
 * ones, and the round trips read values back through a second stream over the same bytes. The
 * stream carries no type marks, so a reader has to repeat the writer's calls in order, with the
 * same widths, prefix buffer and compression point. The limit tests run into the end of a buffer
 * and check the error flag. The string coder, the class id source and the packet stream are shared
 * by the whole process, so a test that changes one has to allow for the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/bitStream.h"
#include "core/huffmanStringCoder.h"
#include "math/mQuat.h"

namespace
{
/// A stream over its own zeroed buffer.
struct Packet
{
   explicit Packet(U32 size = 512, U8 fill = 0) : bytes(size, fill), stream(bytes.data(), S32(size)) {}
   // Has to be declared before the stream: members are built in this order, and the stream takes a
   // pointer into these bytes. Resizing the vector or copying a Packet would leave a stream on the
   // wrong buffer.
   std::vector<U8> bytes;
   BitStream stream;

   /// A second stream that reads what was written up to the current position.
   BitStream reader()
   {
      // The position counts whole bytes, rounded up, so the reader may see up to 7 padding bits:
      // after 9 written bits it covers 2 bytes.
      return BitStream(bytes.data(), S32(stream.getPosition()));
   }
   /// The written bits, first bit first.
   std::string bits() const
   {
      std::string out;
      // Bits fill each byte from the lowest upwards: stream bit 10 is bit 2 of byte 1.
      for (S32 i = 0; i < stream.getBitPosition(); i++)
         out += char('0' + ((bytes[i / 8] >> (i % 8)) & 1));
      return out;
   }
};

/// n as `width` bits, least significant first.
std::string bitsOf(U32 n, U32 width)
{
   // Reads reversed against normal binary notation: bitsOf(1, 8) is "10000000".
   std::string out;
   for (U32 i = 0; i < width; i++)
      out += char('0' + ((n >> i) & 1));
   return out;
}

std::string codeOf(char c)
{
   // The cast keeps characters above 127 from turning into negative indexes where char is signed.
   // Code words go out lowest bit first like integers, so 'c', which is 0x18 in 5 bits, becomes
   // "00011".
   const HuffmanStringCoder::Leaf& leaf = HuffmanStringCoder::instance().getLeaf(U8(c));
   return bitsOf(leaf.code, leaf.codeLength);
}

// ---- layouts ---------------------------------------------------------------

struct LayoutCase
{
   const char* name;
   std::function<void(BitStream&)> write;
   std::function<std::string()> expected; // the bits, first first
};

TEST(BitStreamLayout, ReproducesTheDocumentedBitLayouts)
{
   const char highBytes[] = {char(0x80), char(0xC1), char(0xFF), 0};
   // Each entry pairs the calls with the bits they must produce. In the first two, 8 bits give 255
   // steps: 0.999 * 255 is 254.7, which is cut to 254 and not rounded up.
   const LayoutCase cases[] = {
      {"writeFloat 1.0 in 8 bits is 255", [](BitStream& s) { s.writeFloat(1.0f, 8); },
       [] { return bitsOf(255, 8); }},
      {"writeFloat 0.999 truncates to 254", [](BitStream& s) { s.writeFloat(0.999f, 8); },
       [] { return bitsOf(254, 8); }},
      {"writeSignedFloat -1, 0 and 1 in 4 bits",
       [](BitStream& s) {
          s.writeSignedFloat(-1.0f, 4);
          // Four bits map -1 to 1 onto 0 to 15. Zero falls on 7.5 and is cut to 7, so it does not
          // come back as exactly zero.
          s.writeSignedFloat(0.0f, 4);
          s.writeSignedFloat(1.0f, 4);
       },
       [] { return bitsOf(0, 4) + bitsOf(7, 4) + bitsOf(15, 4); }},
      {"signed int: sign flag then magnitude",
       [](BitStream& s) {
          // One of the 4 bits is the sign, which leaves 3 for the magnitude: -5 is a set flag
          // followed by 5.
          s.writeSignedInt(-5, 4);
          s.writeSignedInt(5, 4);
       },
       [] { return "1" + bitsOf(5, 3) + "0" + bitsOf(5, 3); }},
      {"abc is sent coded", [](BitStream& s) { s.writeString("abc"); },
       [] { return "1" + bitsOf(3, 8) + codeOf('a') + codeOf('b') + codeOf('c'); }},
      {"bytes 128 to 255 are sent raw", [&](BitStream& s) { s.writeString(highBytes); },
       [] { return "0" + bitsOf(3, 8) + bitsOf(0x80, 8) + bitsOf(0xC1, 8) + bitsOf(0xFF, 8); }},
      {"the empty text", [](BitStream& s) { s.writeString(""); }, [] { return "0" + bitsOf(0, 8); }},
      {"a null text is the empty text", [](BitStream& s) { s.writeString(nullptr); },
       [] { return "0" + bitsOf(0, 8); }},
      {"maxLength cuts the text", [](BitStream& s) { s.writeString("abcdef", 2); },
       [] { return "1" + bitsOf(2, 8) + codeOf('a') + codeOf('b'); }},
      {"no compression point: class 3 and three raw floats",
       [](BitStream& s) { s.writeCompressedPoint(Point3F{1.5f, -2.0f, 0.25f}); },
       [] {
          std::string out = bitsOf(3, 2);
          for (F32 f : {1.5f, -2.0f, 0.25f})
          {
             // memcpy takes the float's bit pattern as it is, without a conversion to an integer
             // value.
             U32 raw;
             std::memcpy(&raw, &f, 4);
             out += bitsOf(raw, 32);
          }
          return out;
       }},
      {"near point: class 0 with 16-bit signed offsets in hundredths",
       [](BitStream& s) {
          s.setCompressionPoint(Point3F{10, 20, 30});
          // The offsets from the compression point are 1, -0.5 and 0. In steps of 0.01 they become
          // +100, -50 and 0, each sent as a sign bit and 15 bits of magnitude.
          s.writeCompressedPoint(Point3F{11, 19.5f, 30}, 0.01f);
       },
       [] { return bitsOf(0, 2) + "0" + bitsOf(100, 15) + "1" + bitsOf(50, 15) + "0" + bitsOf(0, 15); }},
   };
   for (const LayoutCase& c : cases)
   {
      Packet p;
      c.write(p.stream);
      EXPECT_FALSE(p.stream.getErrorFlag()) << c.name;
      EXPECT_EQ(p.bits(), c.expected()) << c.name;
   }
}

TEST(BitStreamLayout, WriteIntAtBitSixKeepsLowerBitsAndClearsAboveTheEnd)
{
   // The buffer starts as all ones, so a bit that was cleared can be told from one that was left
   // alone.
   Packet p(4, 0xFF);
   p.stream.writeInt(0x3F, 6); // the same bits as before: positions the stream at bit 6
   // 5 is 101 in binary, so bit 6 gets 1, bit 7 gets 0 and bit 8 gets 1: the write crosses into
   // the second byte.
   p.stream.writeInt(5, 3);
   EXPECT_EQ(p.stream.getBitPosition(), 9);
   EXPECT_EQ(p.bytes[0], 0x7F); // bits 0-5 kept, bit 6 set, bit 7 cleared
   EXPECT_EQ(p.bytes[1], 0x01); // bit 8 set, bits above the end cleared
   EXPECT_EQ(p.bytes[2], 0xFF); // untouched
}

TEST(BitStreamLayout, CompressedPointsPickTheirSizeClassByDistance)
{
   struct Case
   {
      const char* name;
      bool compressionPoint;
      F32 distance;
      S32 bits;
   };
   // With steps of 0.01 and one bit for the sign, 16, 18 and 20 bits reach 327.67, 1310.71 and
   // 5242.87 units. The distances are chosen to fall between these bounds; beyond the last, or
   // without a compression point, three full floats follow the 2-bit class.
   const Case cases[] = {
      {"under 327.68 units: class 0", true, 327.0f, 2 + 3 * 16},
      {"1000 units: class 1", true, 1000.0f, 2 + 3 * 18},
      {"5000 units: class 2", true, 5000.0f, 2 + 3 * 20},
      {"6000 units: class 3", true, 6000.0f, 2 + 96},
      {"no compression point", false, 1.0f, 2 + 96},
   };
   const Point3F origin{100, -50, 7};
   for (const Case& c : cases)
   {
      Packet p;
      if (c.compressionPoint)
         p.stream.setCompressionPoint(origin);
      // 0.6 and 0.8 are the sides of a right triangle with a hypotenuse of 1, so the offset has
      // the wanted length while spreading over two axes.
      const Point3F sent = origin + Point3F{c.distance * 0.6f, 0, c.distance * 0.8f};
      p.stream.writeCompressedPoint(sent, 0.01f);
      EXPECT_EQ(p.stream.getBitPosition(), c.bits) << c.name;

      BitStream r = p.reader();
      // The packet holds just the offset, so the reader must be given the same point as the writer
      // before it reads.
      r.setCompressionPoint(origin);
      Point3F got;
      r.readCompressedPoint(&got, 0.01f);
      EXPECT_FALSE(r.getErrorFlag()) << c.name;
      // The tolerance is one step of 0.01 plus a little for float error.
      EXPECT_NEAR(got.x, sent.x, 0.011f) << c.name;
      EXPECT_NEAR(got.y, sent.y, 0.011f) << c.name;
      EXPECT_NEAR(got.z, sent.z, 0.011f) << c.name;
   }
}

TEST(HuffmanStringCoder, CodeLengthsFollowTheFrequencyTable)
{
   HuffmanStringCoder& coder = HuffmanStringCoder::instance();
   U32 fourBit = 0, fifteenBit = 0;
   for (U32 b = 0; b < 256; b++)
   {
      const HuffmanStringCoder::Leaf& leaf = coder.getLeaf(U8(b));
      EXPECT_EQ(leaf.symbol, b);
      // The added 1 gives a byte with a zero frequency some weight, so it still gets a code word.
      EXPECT_EQ(leaf.population, HuffmanStringCoder::charFrequencies[b] + 1);
      EXPECT_GE(leaf.codeLength, 4) << b;
      EXPECT_LE(leaf.codeLength, 15) << b;
      // The comparison counts as 0 or 1, so these lines tally the codes of each length.
      fourBit += leaf.codeLength == 4;
      fifteenBit += leaf.codeLength == 15;
      if (b >= 128)
      {
         // High bytes cost 15 bits coded against 8 raw. A text of three of them would take 45 bits
         // instead of 24.
         EXPECT_EQ(leaf.codeLength, 15) << b;
      }
   }
   EXPECT_EQ(fourBit, 8u);
   // The 128 high bytes are among these, which leaves 44 of the lower ones with the longest code.
   EXPECT_EQ(fifteenBit, 172u);

   // Code words computed independently from the frequency table and the
   // tree-building rules; they are the wire format, so any drift breaks peers.
   struct Code
   {
      U8 symbol;
      U32 code;
      U8 length;
   };
   const Code codes[] = {
      {'a', 0x9, 4},    {'b', 0x3B, 7},     {'c', 0x18, 5},     {' ', 0x7, 4},   {'e', 0xF, 4},
      {'\n', 0x6AB, 11}, {'Z', 0x6AD1, 15}, {0x80, 0x42EE, 15}, {0xFF, 0x320E, 15}, {0, 0x120E, 15},
   };
   for (const Code& c : codes)
   {
      EXPECT_EQ(coder.getLeaf(c.symbol).code, c.code) << int(c.symbol);
      EXPECT_EQ(coder.getLeaf(c.symbol).codeLength, c.length) << int(c.symbol);
   }
}

TEST(BitStreamStrings, ARepeatedTextIsSentAsAFullPrefix)
{
   // Empty at the start, and so is the reader's buffer below. Both sides have to begin with the
   // same text, because a prefix is sent as a count of characters to reuse.
   char writerPrefix[256] = {};
   Packet p;
   p.stream.setPrefixStringBuffer(writerPrefix);
   p.stream.writeString("hello");
   const S32 firstEnd = p.stream.getBitPosition();
   p.stream.writeString("hello");
   p.stream.writeString("help"); // shares "hel"
   p.stream.writeString("he");   // a prefix of 2 is not worth sending

   const std::string bits = p.bits();
   // 18 bits for the whole repeat: the prefix flag, a count of 5, the raw flag and a length of 0.
   EXPECT_EQ(bits.substr(firstEnd, 18), "1" + bitsOf(5, 8) + "0" + bitsOf(0, 8));
   // "help" reuses 3 characters and sends 1 coded one. Its first 17 bits of counts and flags are
   // followed by the last length bit, and the code of 'p' comes after the part checked here.
   EXPECT_EQ(bits.substr(firstEnd + 18, 9 + 1 + 8), "1" + bitsOf(3, 8) + "1" + bitsOf(1, 8));

   char readerPrefix[256] = {};
   BitStream r = p.reader();
   r.setPrefixStringBuffer(readerPrefix);
   char text[256];
   for (const char* expected : {"hello", "hello", "help", "he"})
   {
      r.readString(text);
      EXPECT_STREQ(text, expected);
   }
   EXPECT_FALSE(r.getErrorFlag());
   // Equal positions show that the reader consumed each bit that was written, no more and no less.
   EXPECT_EQ(r.getBitPosition(), p.stream.getBitPosition());
}

// ---- round trips -------------------------------------------------------------

TEST(BitStreamRoundTrip, IntegersOfEveryWidth)
{
   Packet p(2048);
   std::vector<std::pair<U32, S32>> sent;
   for (S32 width = 1; width <= 32; width++)
   {
      // Shifting a 32-bit value by 32 is undefined, so the full width has its own case.
      const U32 mask = width == 32 ? U32_MAX : (1u << width) - 1;
      for (U32 v : {0u, 1u, mask, mask >> 1, 0xA5A5A5A5u & mask})
      {
         p.stream.writeInt(S32(v), width);
         sent.push_back({v, width});
      }
      p.stream.writeInt(S32(0xFFFFFFFFu), width); // high bits beyond the width are dropped
      sent.push_back({mask, width});
   }
   // Starts at 2 because a single bit would hold the sign and no magnitude.
   for (S32 width = 2; width <= 32; width++)
   {
      // The largest magnitude beside a sign bit: 7 for a width of 4. The range is symmetric, so -8
      // is not among the values. Width 32 is apart because 1 << 31 does not fit a signed integer.
      const S32 limit = width == 32 ? S32_MAX : (1 << (width - 1)) - 1;
      for (S32 v : {0, 1, -1, limit, -limit})
         p.stream.writeSignedInt(v, width);
   }
   ASSERT_FALSE(p.stream.getErrorFlag());

   BitStream r = p.reader();
   // Stops at the first mismatch, since the two lists would otherwise keep reporting the same
   // fault.
   for (const auto& [value, width] : sent)
      ASSERT_EQ(U32(r.readInt(width)), value) << "width " << width;
   for (S32 width = 2; width <= 32; width++)
   {
      const S32 limit = width == 32 ? S32_MAX : (1 << (width - 1)) - 1;
      for (S32 v : {0, 1, -1, limit, -limit})
         ASSERT_EQ(r.readSignedInt(width), v) << "width " << width;
   }
   EXPECT_FALSE(r.getErrorFlag());
}

TEST(BitStreamRoundTrip, FloatsAndNormals)
{
   Packet p;
   const F32 unsignedValues[] = {0.0f, 0.25f, 0.5f, 1.0f};
   const F32 signedValues[] = {-1.0f, -0.5f, 0.0f, 0.75f, 1.0f};
   const Point3F normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0.6f, 0.0f, 0.8f}, {-0.48f, 0.6f, -0.64f}};
   for (F32 f : unsignedValues)
      p.stream.writeFloat(f, 12);
   for (F32 f : signedValues)
      p.stream.writeSignedFloat(f, 12);
   for (const Point3F& n : normals)
      p.stream.writeNormalVector(n, 10);
   p.stream.writeFloat(7.0f, 8); // out of range values are clamped, not wrapped
   p.stream.writeFloat(-3.0f, 8);

   BitStream r = p.reader();
   // 12 bits give 4095 steps, so a value comes back within one of them. The signed range is twice
   // as wide, hence twice the tolerance below.
   for (F32 f : unsignedValues)
      EXPECT_NEAR(r.readFloat(12), f, 1.0f / 4095);
   for (F32 f : signedValues)
      EXPECT_NEAR(r.readSignedFloat(12), f, 2.0f / 4095);
   for (const Point3F& n : normals)
   {
      Point3F got;
      r.readNormalVector(&got, 10);
      EXPECT_NEAR(got.x, n.x, 0.01f);
      EXPECT_NEAR(got.y, n.y, 0.01f);
      EXPECT_NEAR(got.z, n.z, 0.01f);
   }
   // 7 was clamped to 1 and -3 to 0. Both ends of the range have exact codes, so these compare
   // without a tolerance.
   EXPECT_EQ(r.readFloat(8), 1.0f);
   EXPECT_EQ(r.readFloat(8), 0.0f);
   EXPECT_FALSE(r.getErrorFlag());
}

TEST(BitStreamRoundTrip, AffineTransforms)
{
   // The third axis is (1, 2, 3), whose squared length is 14, so this factor makes it a unit
   // vector.
   const F32 inv = 1.0f / std::sqrt(14.0f);
   const Point3F axes[] = {{0, 0, 1}, {1, 0, 0}, {1 * inv, 2 * inv, 3 * inv}};
   // Runs from no turn, where the axis has no effect, to just under half a turn.
   const F32 angles[] = {0.0f, 0.7f, 3.0f, 3.14159f};
   for (const Point3F& axis : axes)
      for (F32 angle : angles)
      {
         AngleAxisF aa;
         aa.axis = axis;
         aa.angle = angle;
         Matrix4F sent;
         aa.toMatrix(sent);
         sent.setPosition(Point3F{12.5f, -3.25f, 1000.0f});

         Packet p;
         p.stream.writeAffineTransform(sent);
         // 193 bits are far fewer than the 512 of sixteen floats. The reader rebuilds the matrix
         // from them, so its elements are compared with a tolerance.
         EXPECT_EQ(p.stream.getBitPosition(), 6 * 32 + 1);
         BitStream r = p.reader();
         Matrix4F got;
         r.readAffineTransform(&got);
         for (U32 i = 0; i < 16; i++)
            EXPECT_NEAR(got.m[i], sent.m[i], 1e-4f) << "angle " << angle << " element " << i;
      }
}

// Stands in for the class registry. It takes the group first, while writeClassId and readClassId
// take the type first, so (id, 2, 1) below means type 2 of group 1.
NetClassIdRange fakeClassIdRange(U32 group, U32 type)
{
   if (group == 1 && type == 2)
      return {3, 5}; // five classes in three bits
   return {};
}

TEST(BitStreamRoundTrip, ClassIdsUseTheRegistryWidth)
{
   BitStream::setNetClassIdRangeSource(fakeClassIdRange);
   Packet p;
   for (U32 id : {0u, 4u, 6u})
      p.stream.writeClassId(id, 2, 1);
   p.stream.writeClassId(1, 0, 0); // a group and type with no classes
   // Three ids of 3 bits each. The id sent for the empty group and type adds no bits.
   EXPECT_EQ(p.stream.getBitPosition(), 9);

   BitStream r = p.reader();
   EXPECT_EQ(r.readClassId(2, 1), 0);
   EXPECT_EQ(r.readClassId(2, 1), 4);
   // 6 fits into 3 bits but there are just 5 classes, so the reader turns it down.
   EXPECT_EQ(r.readClassId(2, 1), -1); // not below the class count
   EXPECT_EQ(r.readClassId(0, 0), -1);
   // The source is shared by all streams, so it is taken away again before other tests run.
   BitStream::setNetClassIdRangeSource(nullptr);
}

TEST(BitStreamRoundTrip, StringsWithAndWithoutPrefixAndCoding)
{
   const std::string longText(300, 'x');
   const std::string highText = "\x80\x90\xFE";
   // The order matters when a prefix buffer is set: "hello there" follows "hello world" and shares
   // its start, then repeats in full, and "Player.dts" shares nothing with it.
   const std::vector<std::string> texts = {
      "", "a", "hello world", "hello there", "hello there", "Player.dts", highText, longText,
      "mixed \xC3\xA9 UTF-8", "hello",
   };
   for (bool withPrefix : {false, true})
   {
      char writerPrefix[256] = {};
      Packet p(4096);
      if (withPrefix)
         p.stream.setPrefixStringBuffer(writerPrefix);
      for (const std::string& t : texts)
         p.stream.writeString(t.c_str());
      ASSERT_FALSE(p.stream.getErrorFlag());

      char readerPrefix[256] = {};
      BitStream r = p.reader();
      if (withPrefix)
         r.setPrefixStringBuffer(readerPrefix);
      for (const std::string& t : texts)
      {
         char text[256];
         r.readString(text);
         // The 300-character text arrives as 255, the most that fits a 256-byte buffer with its
         // terminator.
         EXPECT_EQ(std::string(text), t.substr(0, 255)) << "prefix " << withPrefix;
      }
      EXPECT_FALSE(r.getErrorFlag());
   }
}

TEST(BitStreamRoundTrip, ByteStreamOperationsAndPosition)
{
   Packet p(64);
   p.stream.writeFlag(true); // misaligns everything after it
   p.stream.write(U16(0xBEEF));
   p.stream.write(F32(2.5f));
   EXPECT_EQ(p.stream.getPosition(), 7u); // 49 bits round up to 7 bytes
   EXPECT_EQ(p.stream.getStreamSize(), 64u);
   // Counts from the position to the end of the 64-byte buffer, whatever has been written.
   EXPECT_EQ(p.stream.getReadByteSize(), 64 - 7);
   EXPECT_TRUE(p.stream.hasCapability(Stream::StreamCanRead | Stream::StreamCanWrite | Stream::StreamCanPosition));

   BitStream r = p.reader();
   U16 word = 0;
   F32 f = 0;
   EXPECT_TRUE(r.readFlag());
   r.read(&word);
   r.read(&f);
   EXPECT_EQ(word, 0xBEEF);
   EXPECT_EQ(f, 2.5f);
   EXPECT_TRUE(r.setPosition(0));
   EXPECT_EQ(r.getBitPosition(), 0);
}

// ---- limits and bad input --------------------------------------------------------

TEST(BitStreamLimits, OperationsPastALimitSetTheFlagAndTransferNothing)
{
   // Two bytes give a limit of 16 bits. The first write uses 9, so the next one would end at 17.
   std::vector<U8> bytes(2, 0xAA);
   BitStream s(bytes.data(), 2);
   s.writeInt(0x1FF, 9);
   s.writeInt(0, 8); // passes the limit
   EXPECT_TRUE(s.getErrorFlag());
   EXPECT_EQ(s.getBitPosition(), 9);
   EXPECT_EQ(bytes[1], 0x01);

   s.writeInt(0x15, 6); // still fits: runs, the flag stays set
   EXPECT_EQ(s.getBitPosition(), 15);
   EXPECT_TRUE(s.getErrorFlag());
   // writeFlag returns the flag it wrote, so this true also shows that bit 15, the last one, was
   // still free.
   EXPECT_TRUE(s.writeFlag(true));
   EXPECT_FALSE(s.writeFlag(true)); // at the limit: not written, so false
   EXPECT_EQ(s.getBitPosition(), 16);

   BitStream r(bytes.data(), 2);
   // Pieced together from the writes that went through: nine ones, then 0x15 from bit 9, then the
   // flag in bit 15.
   EXPECT_EQ(r.readInt(16), 0xABFF);
   EXPECT_FALSE(r.getErrorFlag());
   EXPECT_FALSE(r.readFlag()); // at readLimitBits
   EXPECT_TRUE(r.getErrorFlag());
   EXPECT_EQ(r.getBitPosition(), 16);

   // Setting a buffer again clears the error flag and goes back to the first bit.
   r.setBuffer(bytes.data(), 2);
   EXPECT_FALSE(r.getErrorFlag());
   U8 out[4] = {0x11, 0x22, 0x33, 0x44};
   // One bit more than the 16 available. The request is refused as a whole rather than cut short.
   r.readBits(17, out);
   EXPECT_TRUE(r.getErrorFlag());
   EXPECT_EQ(out[0], 0x11); // nothing read
   EXPECT_EQ(r.getBitPosition(), 0);
}

TEST(BitStreamLimits, AStringLongerThanTheBufferHoldsIsRefused)
{
   struct Case
   {
      const char* name;
      bool prefixFlag;
      U32 prefix;
      U32 length;
      U32 packetBytes;
   };
   const Case cases[] = {
      {"prefix 200 plus 100 characters", true, 200, 100, 512},
      {"prefix 255 plus 1 character", true, 255, 1, 512},
      {"prefix 255 and nothing", true, 255, 0, 512}, // exactly fills the buffer: fine
      {"length beyond the packet", false, 0, 200, 16},
   };
   for (const Case& c : cases)
   {
      Packet p(c.packetBytes);
      p.stream.writeFlag(c.prefixFlag);
      if (c.prefixFlag)
         p.stream.writeInt(S32(c.prefix), 8);
      p.stream.writeFlag(false); // raw bytes follow
      p.stream.writeInt(S32(c.length), 8);
      // Stops when the packet is full. In the last case 16 bytes hold the 10 bits of flags and
      // length and just 14 of the 200 characters.
      for (U32 i = 0; i < c.length && !p.stream.getErrorFlag(); i++)
         p.stream.writeInt('z', 8);
      // A text may have 255 characters beside its terminator, so 255 + 0 fits while 255 + 1 and
      // 200 + 100 do not. The error flag rules out the case whose characters ran out of packet.
      const bool fits = c.prefix + c.length <= 255 && !p.stream.getErrorFlag();

      char readerPrefix[256];
      // A full previous text of 255 characters, so that the prefix counts in the cases refer to
      // characters that exist.
      std::memset(readerPrefix, 'q', sizeof(readerPrefix));
      readerPrefix[255] = '\0';
      BitStream r(p.bytes.data(), S32(c.packetBytes));
      r.setPrefixStringBuffer(readerPrefix);
      // Room for a canary after the 256 characters the reader may use.
      char out[260];
      std::memset(out, '#', sizeof(out));
      r.readString(out);
      EXPECT_EQ(r.getErrorFlag(), !fits) << c.name;
      EXPECT_LT(std::strlen(out), 256u) << c.name;
      EXPECT_EQ(std::string(out + 256, 4), "####") << c.name;
      if (!fits)
      {
         // A refused string leaves an empty text and does not touch the stored prefix, which later
         // strings would build on.
         EXPECT_STREQ(out, "") << c.name;
         EXPECT_EQ(std::string(readerPrefix), std::string(255, 'q')) << c.name << ": prefix kept";
      }
      else
         EXPECT_EQ(std::string(out), std::string(255, 'q')) << c.name;
   }
}

TEST(BitStreamLimits, ATruncatedCodedStringStopsAtTheEnd)
{
   Packet p;
   p.stream.writeString("the quick brown fox jumps over the lazy dog");
   // Even the longest cut lacks the last byte, which holds at least one bit of the text, so every
   // length has to fail. What was decoded before the end must not be handed out.
   for (U32 cut = 0; cut < p.stream.getPosition(); cut++)
   {
      BitStream r(p.bytes.data(), S32(cut));
      char out[256];
      r.readString(out);
      EXPECT_TRUE(r.getErrorFlag()) << cut;
      EXPECT_STREQ(out, "") << cut;
   }
}

TEST(PacketStream, IsRewoundWithItsReadSize)
{
   // A read size of 0 makes the whole buffer readable.
   BitStream* s = BitStream::getPacketStream(0);
   EXPECT_EQ(s->getStreamSize(), BitStream::PacketBufferSize);
   EXPECT_EQ(s->getReadByteSize(), S32(BitStream::PacketBufferSize));
   // Stays in the shared buffer and is read again below: fetching the stream rewinds it and clears
   // its error flag but does not wipe its bytes.
   s->writeInt(123, 8);
   s->readFlag();
   s->setPosition(BitStream::PacketBufferSize);
   s->writeFlag(true);
   EXPECT_TRUE(s->getErrorFlag());

   s = BitStream::getPacketStream(10);
   EXPECT_FALSE(s->getErrorFlag());
   EXPECT_EQ(s->getBitPosition(), 0);
   EXPECT_EQ(s->getReadByteSize(), 10);
   EXPECT_EQ(s->readInt(8), 123);
   s->setPosition(10);
   EXPECT_FALSE(s->readFlag()); // reading stops at the read size...
   EXPECT_TRUE(s->writeFlag(true)); // ...writing may use the whole buffer

   // A read size larger than the static buffer stays inside it.
   s = BitStream::getPacketStream(BitStream::PacketBufferSize * 2);
   EXPECT_EQ(s->getReadByteSize(), S32(BitStream::PacketBufferSize));
}

TEST(ResizeBitStream, GrowsWhenFewerThanTheMinimumBytesAreFree)
{
   ResizeBitStream s(5000);
   EXPECT_EQ(s.getStreamSize(), 10000u);
   // 6000 of the 10000 bytes are free, which is above the minimum of 5000, so nothing grows.
   s.setPosition(4000);
   s.growIfNeeded();
   EXPECT_EQ(s.getStreamSize(), 10000u);

   s.setPosition(0);
   s.writeString("kept");
   s.setPosition(5500);
   // Now 4500 bytes are free, fewer than 5000. The new size of 15500 leaves 10000 free behind an
   // unchanged position.
   s.growIfNeeded();
   EXPECT_EQ(s.getStreamSize(), 15500u);
   EXPECT_EQ(s.getPosition(), 5500u);

   std::vector<U8> bulk(9000, 0x5A);
   // Ends at 14500, which fits the grown buffer but would have passed the end of the old one.
   EXPECT_TRUE(s.write(U32(bulk.size()), bulk.data()));
   EXPECT_FALSE(s.getErrorFlag());

   // The buffer is fetched after the growth, and reading the text at its start shows that the
   // earlier bytes were carried over.
   BitStream r(s.getBuffer(), S32(s.getStreamSize()));
   char text[256];
   r.readString(text);
   EXPECT_STREQ(text, "kept");
}
} // namespace
