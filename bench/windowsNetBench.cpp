// The Windows layer's per-packet and per-key paths (run under wine; built
// for Linux too, where the same datagram pass measures the Linux socket
// layer for comparison):
// - NetProcess with 64 loopback datagrams queued: us of processor time per
//   datagram posted, and no allocation in the pass (goal: within twice the
//   Linux layer's figure). The 32 KB receive buffer the layer sets holds
//   about 50 of them; those are what a pass finds.
// - The same datagrams read by a bare socket of the benchmark's own: the
//   system's own cost per datagram, the floor under the layer's.
// - Building the events of a DirectInput key: ns per key.
#include <benchmark/benchmark.h>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "allocationCounter.h"
#include "countingGame.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "net/net.h"
#include "platform/gameInterface.h"
#include "platformWindows/winDInputRules.h"

namespace
{
constexpr U16 BenchPort = 28915;
constexpr U32 DatagramsPerPass = 64;
constexpr U32 DatagramSize = 200;

using benchSupport::CountingGame;

CountingGame& game()
{
   static CountingGame* instance = [] {
      StringTable::create();
      Con::init();
      Con::setVariable("Pref::Net::BindAddress", "127.0.0.1");
      NetInit();
      NetOpenPort(BenchPort);
      return new CountingGame;
   }();
   return *instance;
}

constexpr U16 BarePort = 28916;

/// A datagram socket of the benchmark's own: sends to a loopback port, or
/// receives on one without blocking.
class BareSocket
{
public:
   explicit BareSocket(U16 port)
   {
      mSocket = socket(AF_INET, SOCK_DGRAM, 0);
      mTarget.sin_family = AF_INET;
      mTarget.sin_port = htons(port);
      mTarget.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   }
   ~BareSocket()
   {
#if defined(_WIN32)
      closesocket(mSocket);
#else
      close(mSocket);
#endif
   }
   void send(const char* data, U32 size)
   {
      sendto(mSocket, data, int(size), 0, reinterpret_cast<const sockaddr*>(&mTarget), sizeof(mTarget));
   }
   /// Binds to the port with the layer's buffer size, without blocking.
   void listen()
   {
      bind(mSocket, reinterpret_cast<const sockaddr*>(&mTarget), sizeof(mTarget));
      const int size = Net::DatagramBufferSize;
      setsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof(size));
#if defined(_WIN32)
      u_long nonBlocking = 1;
      ioctlsocket(mSocket, FIONBIO, &nonBlocking);
#else
      fcntl(mSocket, F_SETFL, fcntl(mSocket, F_GETFL) | O_NONBLOCK);
#endif
   }
   /// Reads until none is left; how many were read.
   U32 drain(char* buffer, U32 size)
   {
      U32 count = 0;
      while (recvfrom(mSocket, buffer, int(size), 0, nullptr, nullptr) >= 0)
         count++;
      return count;
   }

private:
#if defined(_WIN32)
   SOCKET mSocket;
#else
   int mSocket;
#endif
   sockaddr_in mTarget = {};
};

void setPerDatagram(benchmark::State& state, U64 datagrams)
{
   state.counters["us_per_datagram"] =
      benchmark::Counter(F64(datagrams) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   state.counters["datagrams_per_pass"] = F64(datagrams) / F64(state.iterations());
}

void BM_NetProcessWith64Datagrams(benchmark::State& state)
{
   CountingGame& counting = game();
   BareSocket sender(BenchPort);
   char payload[DatagramSize] = {};
   U64 allocations = 0;
   U64 posted = 0;
   for (auto _ : state)
   {
      state.PauseTiming();
      for (U32 i = 0; i < DatagramsPerPass; i++)
         sender.send(payload, DatagramSize);
      const U64 before = benchSupport::allocationCount();
      const U64 postedBefore = counting.posted;
      state.ResumeTiming();
      NetProcess();
      state.PauseTiming();
      allocations += benchSupport::allocationCount() - before;
      posted += counting.posted - postedBefore;
      state.ResumeTiming();
   }
   setPerDatagram(state, posted);
   state.counters["allocs_per_pass"] = F64(allocations) / F64(state.iterations());
}
BENCHMARK(BM_NetProcessWith64Datagrams);

void BM_BareSocketReads64Datagrams(benchmark::State& state)
{
   game();
   BareSocket sender(BarePort), receiver(BarePort);
   receiver.listen();
   static char buffer[Net::MaxReadSize];
   char payload[DatagramSize] = {};
   U64 read = 0;
   for (auto _ : state)
   {
      state.PauseTiming();
      for (U32 i = 0; i < DatagramsPerPass; i++)
         sender.send(payload, DatagramSize);
      state.ResumeTiming();
      read += receiver.drain(buffer, sizeof(buffer));
   }
   setPerDatagram(state, read);
}
BENCHMARK(BM_BareSocketReads64Datagrams);

void BM_BuildEventOfAKey(benchmark::State& state)
{
   using namespace WinDInput;
   ObjectLayout key;
   Layout layout(&key, 1);
   layout.add(ObjectKind::Key, 0x04 | (0x1E << 8));
   layout.finish();
   const WinKeys::CharacterTable characters;
   SharedState shared;
   const DeviceIdentity keyboard{KeyboardDeviceType, 0, false};
   BuiltEvents built;
   U32 lastHat = 0, value = 0;
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
   {
      value ^= 0x80;
      buildEvent(keyboard, key, value, 0, lastHat, shared, characters, built);
      benchmark::DoNotOptimize(built);
   }
   benchSupport::reportAllocations(state, before);
}
BENCHMARK(BM_BuildEventOfAKey);
} // namespace

BENCHMARK_MAIN();
