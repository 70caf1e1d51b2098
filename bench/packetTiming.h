// The timing loop of the packet benchmarks: per iteration, prepare (not
// timed), one packet written by the server end and captured, read by the
// client end, and the client's acknowledgement; only the phase asked for
// is timed. Connection: a NetConnection with `capturing` and `captured`.
#pragma once

#include <benchmark/benchmark.h>

#include "core/bitStream.h"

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
