// Ghost sections with 4,096 ghosted objects of which 10% change every
// tick: microseconds to write one packet's ghost section (scoping,
// ranking, packing) and to read it on the other end, and the bytes each
// packet carries.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "packetTiming.h"

namespace
{
constexpr U32 ObjectCount = NetConnection::MaxGhostCount;
constexpr U32 DirtyPerTick = ObjectCount / 10;

/// A position and a counter, as a small moving object sends them.
class BenchGhost : public NetObject
{
   typedef NetObject Parent;

public:
   BenchGhost() { mNetFlags |= Ghostable; }
   U32 packUpdate(NetConnection*, U32 mask, BitStream* stream) override
   {
      stream->writeInt(S32(mCounter & 0xFFFF), 16);
      stream->writeSignedFloat(0.25f, 10);
      stream->writeSignedFloat(-0.5f, 10);
      return 0;
   }
   void unpackUpdate(NetConnection*, BitStream* stream) override
   {
      mCounter = U32(stream->readInt(16));
      stream->readSignedFloat(10);
      stream->readSignedFloat(10);
   }
   void bump()
   {
      mCounter++;
      setMaskBits(0x2);
   }
   DECLARE_CONOBJECT(BenchGhost);

private:
   U32 mCounter = 0;
};
IMPLEMENT_CO_NETOBJECT_V1(BenchGhost);

struct World
{
   CapturingConnection* client = nullptr;
   CapturingConnection* server = nullptr;
   std::vector<BenchGhost*> objects;
   std::mt19937 random{3};

   World()
   {
      const ConnectionPair pair = connectLocalPair();
      client = pair.client;
      server = pair.server;
      for (U32 i = 0; i < ObjectCount; i++)
      {
         BenchGhost* object = new BenchGhost;
         object->registerObject();
         server->ghostObject(object);
         objects.push_back(object);
      }
      // Every ghost made on the client before timing starts.
      for (int i = 0; i < 400 && client->getGhostsActive() < S32(ObjectCount); i++)
         exchange();
   }
   ~World()
   {
      client->deleteObject();
      for (BenchGhost* object : objects)
         object->deleteObject();
   }
   void exchange()
   {
      NetObject::collapseDirtyList();
      server->sendNextPacket();
      client->sendNextPacket();
   }
   void dirtyTick()
   {
      std::uniform_int_distribution<U32> pick(0, ObjectCount - 1);
      for (U32 i = 0; i < DirtyPerTick; i++)
         objects[pick(random)]->bump();
      NetObject::collapseDirtyList();
   }
};

void runGhostPackets(benchmark::State& state, bool timeWriting)
{
   World world;
   const double bytesPerPacket =
      timeCapturedPackets(state, timeWriting, world.server, world.client, [&world] { world.dirtyTick(); });
   state.counters["bytes_per_packet"] = benchmark::Counter(bytesPerPacket);
   state.counters["ghosts"] = benchmark::Counter(F64(world.client->getGhostsActive()));
}

void BM_GhostWritePacket(benchmark::State& state) { runGhostPackets(state, true); }
void BM_GhostReadPacket(benchmark::State& state) { runGhostPackets(state, false); }
} // namespace

BENCHMARK(BM_GhostWritePacket)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GhostReadPacket)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
