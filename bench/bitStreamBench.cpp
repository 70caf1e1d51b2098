// Packet writing and reading speed: a mixed record of the kind a ghost
// update sends (flags, small ints, quantised floats, a normal, a compressed
// point, a transform and a prefix-compressed name), packed and unpacked
// through one buffer many times per iteration.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/bitStream.h"
#include "math/mQuat.h"

namespace
{
constexpr int RecordsPerPacket = 64;

struct Record
{
   bool moving;
   S32 state;
   S32 health;
   F32 energy;
   Point3F facing;
   Point3F position;
   Matrix4F transform;
   const char* name;
};

// Each value fits the width packRecord gives it: state runs 0 to 15 for 4 bits, health goes from 0
// down to -189 for 10 signed bits, and energy stops at 63/64. Raising RecordsPerPacket stretches
// health, so check that width first.
std::vector<Record> makeRecords()
{
   static const char* const names[] = {"PlayerBody", "PlayerBodyHeavy", "Crate01", "TorchLight"};
   std::vector<Record> out;
   for (int i = 0; i < RecordsPerPacket; i++)
   {
      Record r;
      // Records 0, 3, 6 and so on stand still, 22 of the 64, so the packet mixes records with and
      // without a state.
      r.moving = i % 3 != 0;
      r.state = i % 16;
      r.health = -i * 3;
      r.energy = F32(i) / RecordsPerPacket;
      // Already unit length, as 0.36 + 0.64 = 1.
      r.facing = Point3F{0.6f, 0.0f, 0.8f};
      r.position = Point3F{100.0f + i, 200.0f - i, 5.0f};
      AngleAxisF aa;
      aa.axis = Point3F{0, 0, 1};
      aa.angle = 0.1f * F32(i);
      aa.toMatrix(r.transform);
      r.transform.setPosition(r.position);
      r.name = names[i % 4];
      out.push_back(r);
   }
   return out;
}

// No field tags are written, so the order and bit widths here must match unpackRecord exactly;
// changing one side alone misreads what follows.
void packRecord(BitStream& s, const Record& r)
{
   if (s.writeFlag(r.moving))
      s.writeInt(r.state, 4);
   s.writeSignedInt(r.health, 10);
   s.writeFloat(r.energy, 8);
   s.writeNormalVector(r.facing, 8);
   s.writeCompressedPoint(r.position);
   s.writeAffineTransform(r.transform);
   s.writeString(r.name);
}

// A record that is not moving leaves r.state as the previous call left it. The string goes into
// the caller's name buffer, and r.name is not touched.
void unpackRecord(BitStream& s, Record& r, char* name)
{
   r.moving = s.readFlag();
   if (r.moving)
      r.state = s.readInt(4);
   r.health = s.readSignedInt(10);
   r.energy = s.readFloat(8);
   s.readNormalVector(&r.facing, 8);
   s.readCompressedPoint(&r.position);
   s.readAffineTransform(&r.transform);
   s.readString(name);
}

void BM_BitStreamPack(benchmark::State& state)
{
   const std::vector<Record> records = makeRecords();
   std::vector<U8> buffer(16384);
   char prefix[256] = {};
   BitStream s(buffer.data(), S32(buffer.size()));
   for (auto _ : state)
   {
      s.setBuffer(buffer.data(), S32(buffer.size()));
      s.setPrefixStringBuffer(prefix);
      // Positions lie near this point: record 10 is at (110, 190, 5), an offset of (10, -10, 5).
      // The reader must set the same point.
      s.setCompressionPoint(Point3F{100, 200, 0});
      for (const Record& r : records)
         packRecord(s, r);
      benchmark::DoNotOptimize(buffer.data());
   }
   state.SetItemsProcessed(state.iterations() * RecordsPerPacket);
   // The position is the length of the last packet alone, since each pass starts the buffer again.
   state.SetBytesProcessed(state.iterations() * S64(s.getPosition()));
}
BENCHMARK(BM_BitStreamPack);

void BM_BitStreamUnpack(benchmark::State& state)
{
   const std::vector<Record> records = makeRecords();
   std::vector<U8> buffer(16384);
   char writerPrefix[256] = {};
   BitStream w(buffer.data(), S32(buffer.size()));
   w.setPrefixStringBuffer(writerPrefix);
   w.setCompressionPoint(Point3F{100, 200, 0});
   for (const Record& r : records)
      packRecord(w, r);
   const S32 packetBytes = S32(w.getPosition());

   char prefix[256] = {};
   char name[256];
   // Zeroed because record 0 is not moving, so no state is read for it.
   Record out{};
   BitStream s(buffer.data(), packetBytes);
   for (auto _ : state)
   {
      s.setBuffer(buffer.data(), packetBytes);
      s.setPrefixStringBuffer(prefix);
      s.setCompressionPoint(Point3F{100, 200, 0});
      for (int i = 0; i < RecordsPerPacket; i++)
         unpackRecord(s, out, name);
      benchmark::DoNotOptimize(out);
      if (s.getErrorFlag())
         state.SkipWithError("packet did not read back");
   }
   state.SetItemsProcessed(state.iterations() * RecordsPerPacket);
   state.SetBytesProcessed(state.iterations() * S64(packetBytes));
}
BENCHMARK(BM_BitStreamUnpack);
} // namespace

BENCHMARK_MAIN();
