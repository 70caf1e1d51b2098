// What the packet benchmarks share: a connection that can capture the
// packets it sends, a local connection pair on a started engine, and the
// timing loop: per iteration, prepare (not timed), one packet written by the
// server end and captured, read by the client end, and the client's
// acknowledgement; only the phase asked for is timed.
// Each benchmark program includes this header from its one source file (it
// registers CapturingConnection's class).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "console/console.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "net/netConnection.h"
#include "net/netStringTable.h"
#include "sim/simBase.h"

/// Hands its packets over, or keeps them when capturing.
class CapturingConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   bool capturing = false;
   std::vector<U8> captured;
   Net::Error transmitPacket(BitStream* stream) override
   {
      if (!capturing)
         return Parent::transmitPacket(stream);
      captured.assign(stream->getBuffer(), stream->getBuffer() + stream->getPosition());
      return Net::NoError;
   }
   DECLARE_CONOBJECT(CapturingConnection);
};
IMPLEMENT_CONOBJECT(CapturingConnection);
IMPLEMENT_REMOTE_CREATION(CapturingConnection);

/// The string table, console, network strings and simulation, once per program.
inline void startEngineOnce()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   StringTable::create();
   Con::init();
   NetStringTable::create();
   Sim::init();
}

struct ConnectionPair
{
   CapturingConnection* client;
   CapturingConnection* server;
};

/// A registered client connected locally, and its server end.
inline ConnectionPair connectLocalPair()
{
   startEngineOnce();
   CapturingConnection* client = new CapturingConnection;
   client->registerObject();
   client->connectLocal();
   return {client, static_cast<CapturingConnection*>(NetConnection::getLocalClientConnection())};
}

/// Runs the loop; answers the packets' mean size in bytes.
template <class Connection, class Prepare>
double timeCapturedPackets(benchmark::State& state, bool timeWriting, Connection* server, Connection* client,
                           Prepare prepare)
{
   U64 bytes = 0;
   U64 packets = 0;
   for (auto _ : state)
   {
      state.PauseTiming();
      prepare();
      server->capturing = true;
      if (timeWriting)
         state.ResumeTiming();
      server->sendNextPacket();
      if (timeWriting)
         state.PauseTiming();
      server->capturing = false;
      BitStream stream(server->captured.data(), S32(server->captured.size()));
      if (!timeWriting)
         state.ResumeTiming();
      client->receivePacket(&stream);
      if (!timeWriting)
         state.PauseTiming();
      client->sendNextPacket();
      bytes += server->captured.size();
      packets++;
      state.ResumeTiming();
   }
   return double(bytes) / double(packets ? packets : 1);
}
