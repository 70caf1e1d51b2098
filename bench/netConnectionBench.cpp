// Connection packets with a full event queue: microseconds to write one
// packet and to read it on the other end, with the bytes and events each
// packet carries. The queue is topped up before every packet, so every
// packet is as full as the agreed rate (34464 bytes) or the ordered window
// (126 events past the last delivered) allows.
#include <benchmark/benchmark.h>

#include <vector>

#include "packetTiming.h"

namespace
{
constexpr U32 QueueDepth = 8192;
/// Events processed on the reading end.
U64 gProcessed = 0;

/// Two small numbers and a flag, as a typical game event.
class BenchEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   BenchEvent() = default;
   explicit BenchEvent(S32 guarantee) { mGuaranteeType = guarantee; }
   void pack(NetConnection*, BitStream* stream) override
   {
      stream->writeInt(S32(mA), 16);
      stream->writeInt(S32(mB), 8);
      stream->writeFlag(mFlag);
   }
   void unpack(NetConnection*, BitStream* stream) override
   {
      mA = U32(stream->readInt(16));
      mB = U32(stream->readInt(8));
      mFlag = stream->readFlag();
   }
   void process(NetConnection*) override { gProcessed++; }
   DECLARE_CONOBJECT(BenchEvent);

private:
   U32 mA = 1234;
   U32 mB = 56;
   bool mFlag = true;
};

} // namespace
IMPLEMENT_CO_NETEVENT_V1(BenchEvent);

namespace
{
ConnectionPair makePair()
{
   const ConnectionPair pair = connectLocalPair();
   CapturingConnection* client = pair.client;
   CapturingConnection* server = pair.server;
   // Agree on the rate first.
   for (int i = 0; i < 3; i++)
   {
      server->sendNextPacket();
      client->sendNextPacket();
   }
   return {client, server};
}

/// One packet from the server end, read by the client end, acknowledged;
/// timed in the phase asked for.
void runPackets(benchmark::State& state, bool timeWriting)
{
   const S32 guarantee = S32(state.range(0));
   ConnectionPair pair = makePair();
   U64 posted = 0;
   gProcessed = 0;
   U64 packets = 0;
   const double bytesPerPacket = timeCapturedPackets(state, timeWriting, pair.server, pair.client, [&] {
      for (; posted - gProcessed < QueueDepth; posted++)
         pair.server->postNetEvent(new BenchEvent(guarantee));
      packets++;
   });
   state.counters["bytes_per_packet"] = benchmark::Counter(bytesPerPacket);
   state.counters["events_per_packet"] = benchmark::Counter(F64(gProcessed) / F64(packets ? packets : 1));
   pair.client->deleteObject();
   pair.server->deleteObject();
}

void BM_WritePacket(benchmark::State& state) { runPackets(state, true); }
void BM_ReadPacket(benchmark::State& state) { runPackets(state, false); }
} // namespace

BENCHMARK(BM_WritePacket)->Arg(NetEvent::GuaranteedOrdered)->Arg(NetEvent::Guaranteed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPacket)->Arg(NetEvent::GuaranteedOrdered)->Arg(NetEvent::Guaranteed)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
