// The Windows program's per-frame platform work, run under wine: one
// main-loop pass with nothing queued (goal: under 50 us), and the
// translation of 100 key messages (ns each; allocates nothing).
#include <benchmark/benchmark.h>

#include <windows.h>

#include "allocationCounter.h"
#include "countingGame.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "game/gameMain.h"
#include "platform/gameInterface.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "platformWindows/winState.h"

namespace
{
using benchSupport::CountingGame;

CountingGame& game()
{
   // Runs once, on the first call from either benchmark, and the object is never deleted. The
   // module handle is stored before the window classes are registered.
   static CountingGame* instance = [] {
      StringTable::create();
      Con::init();
      gWinState.instance = GetModuleHandleW(nullptr);
      Platform::registerWindowClasses();
      Input::init();
      return new CountingGame;
   }();
   return *instance;
}

void BM_MainLoopPassWithEmptyQueue(benchmark::State& state)
{
   game();
   for (auto _ : state)
      runMainLoopPass();
   // The factor 1e-6 makes the inverted rate read in microseconds: 2,000 passes in 0.1 s give 0.1
   // / 0.002 = 50.
   state.counters["us_per_pass"] =
      benchmark::Counter(F64(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MainLoopPassWithEmptyQueue);

void BM_HundredKeyMessages(benchmark::State& state)
{
   CountingGame& counting = game();
   // Read after game() so that the one-time setup's allocations are not counted.
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      for (U32 i = 0; i < 100; i++)
      {
         // The virtual-key codes of letters equal their upper-case ASCII codes, so this cycles
         // through A to Z.
         const U32 vk = 'A' + (i % 26);
         // Key messages carry the scan code from bit 16 up. A key-up also has bits 30 and 31 set,
         // for "was down before" and "is being released", hence the 3 << 30 below.
         const LPARAM scan = LPARAM(0x1E) << 16;
         Platform::processKeyMessage(i & 1 ? WM_KEYUP : WM_KEYDOWN, vk, i & 1 ? scan | (LPARAM(3) << 30) : scan);
      }
   benchSupport::reportAllocations(state, before);
   // One iteration is 100 messages, so the count is scaled by 100 before the conversion to
   // nanoseconds.
   state.counters["ns_per_message"] = benchmark::Counter(F64(state.iterations()) * 100 * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   benchmark::DoNotOptimize(counting.posted);
}
BENCHMARK(BM_HundredKeyMessages);
} // namespace

BENCHMARK_MAIN();
