// The wire layout of data blocks written once for both directions: a
// block's transfer(io) template names each item in order, and packData
// runs it with a DataBlockWire::Writer, unpackData with a Reader.
//
// Items: flag (1 bit), raw (the value's bytes), bits (an unsigned integer
// of n bits), string (at most 255 characters), point (compressed, 0.01),
// colour (four bytes), reference (a flag, then the id less 3 in 12 bits;
// the reader keeps the id for the client's preload and leaves the block
// none until then).
//
// Rules: the reader checks nothing itself; the block bounds what it read.
#pragma once

#include "core/bitStream.h"
#include "game/gameBase.h"
#include "game/shapeBaseData.h"
#include "math/color.h"

namespace DataBlockWire
{
/// The scale of the compressed points of the wire layout.
constexpr F32 PointScale = 0.01f;
constexpr U32 BlockIdBits = GameBase::DataBlockIdBits;

struct Writer
{
   BitStream* s;
   void flag(bool& v) { s->writeFlag(v); }
   template <class T> void raw(T& v) { s->write(v); }
   void bits(S32& v, U32 count) { s->writeInt(v, S32(count)); }
   void string(StringTableEntry& v) { s->writeString(v, S32(ShapeBaseData::MaxNameLength)); }
   void point(Point3F& v) { s->writeCompressedPoint(v, PointScale); }
   void color(ColorF& v) { s->writeColorF(v); }
   void color(ColorI& v) { s->writeColorI(v); }
   /// A block never resolved passes its id on as it came.
   template <class T> void reference(T* block, U32& id)
   {
      const U32 sent = block ? block->getId() : id;
      if (s->writeFlag(SimDataBlock::isDataBlockId(sent)))
         s->writeInt(S32(sent - SimDataBlock::FirstDataBlockId), S32(BlockIdBits));
   }
};

struct Reader
{
   BitStream* s;
   void flag(bool& v) { v = s->readFlag(); }
   template <class T> void raw(T& v) { s->read(&v); }
   void bits(S32& v, U32 count) { v = s->readInt(S32(count)); }
   void string(StringTableEntry& v) { v = s->readInternedString(); }
   void point(Point3F& v) { s->readCompressedPoint(&v, PointScale); }
   void color(ColorF& v) { s->readColorF(&v); }
   void color(ColorI& v) { s->readColorI(&v); }
   template <class T> void reference(T*& block, U32& id)
   {
      block = nullptr;
      id = s->readFlag() ? U32(s->readInt(S32(BlockIdBits))) + SimDataBlock::FirstDataBlockId : 0;
   }
};
} // namespace DataBlockWire
