// Interpreter micro-benchmarks: each benchmark runs one script function whose
// loop does about a million operations of one kind; items_per_second is the
// number of those operations per second (loop overhead included).
//
// The "Suite/..." benchmarks run the programs of bench/interp, each a script
// file with a Lua twin; bench/interp/compareLua.sh times both and prints the
// ratios.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "scriptRun.h"

namespace
{
constexpr S32 Iterations = 1000000;

// The scripts, one function per operation kind.
const char* const BenchScripts = R"(
function benchFloat(%n) { %x = 0.5; for (%i = 0; %i < %n; %i++) %x = %x * 0.999 + 0.25; return %x; }
function benchInt(%n) { %x = 0; for (%i = 0; %i < %n; %i++) %x = ((%x ^ %i) & 1023) | (%i << 1) % 7; return %x; }
function benchConcat(%n) { for (%i = 0; %i < %n; %i++) %s = "item" @ %i @ "_" @ %i; return %s; }
function benchGlobal(%n) { $benchG = 0; for (%i = 0; %i < %n; %i++) $benchG = $benchG + 1; return $benchG; }
function benchLocal(%n) { %a = 0; for (%i = 0; %i < %n; %i++) { %b = %a; %a = %b + 1; } return %a; }
function benchArray(%n) { for (%i = 0; %i < %n; %i++) { $benchArr[%i % 100] = %i; %v = $benchArr[%i % 50]; } return %v; }
function benchNop(%v) { return %v; }
function benchCall(%n) { for (%i = 0; %i < %n; %i++) benchNop(%i); return %i; }
function benchFib(%n) { if (%n < 2) return %n; return benchFib(%n - 1) + benchFib(%n - 2); }
function benchNative(%n) { for (%i = 0; %i < %n; %i++) benchNativeFn(%i); return %i; }
function BenchClass::touch(%this, %v) { return %v; }
function benchMethod(%n, %o) { for (%i = 0; %i < %n; %i++) %o.touch(%i); return %i; }
function benchField(%n, %o) { for (%i = 0; %i < %n; %i++) { %o.value = %i; %v = %o.value; } return %v; }
$benchObject = new ScriptObject(BenchTarget) { class = BenchClass; };
)";

S32 benchNativeFn(SimObject*, S32 argc, const char**) { return argc; }

void startOnce()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   startScriptRuntime();
   Con::addCommand(nullptr, "benchNativeFn", benchNativeFn, "", 2, 2);
   Con::evaluate(BenchScripts, false, "bench.cs");
}

/// Runs the script call each iteration; operations = perIteration per run.
void runScript(benchmark::State& state, const char* call, S64 perIteration)
{
   startOnce();
   for (auto _ : state)
      benchmark::DoNotOptimize(Con::evaluate(call));
   state.SetItemsProcessed(state.iterations() * perIteration);
}

void FloatArithmetic(benchmark::State& state) { runScript(state, "benchFloat(1000000);", Iterations); }
void IntegerArithmetic(benchmark::State& state) { runScript(state, "benchInt(1000000);", Iterations); }
void StringConcatenation(benchmark::State& state) { runScript(state, "benchConcat(1000000);", Iterations); }
void GlobalVariables(benchmark::State& state) { runScript(state, "benchGlobal(1000000);", Iterations); }
void LocalVariables(benchmark::State& state) { runScript(state, "benchLocal(1000000);", Iterations); }
void ArrayVariables(benchmark::State& state) { runScript(state, "benchArray(1000000);", Iterations); }
void ScriptCalls(benchmark::State& state) { runScript(state, "benchCall(1000000);", Iterations); }
// benchFib(27) makes 2 * fib(28) - 1 = 635621 calls.
void RecursiveFibonacci(benchmark::State& state) { runScript(state, "benchFib(27);", 635621); }
void NativeCalls(benchmark::State& state) { runScript(state, "benchNative(1000000);", Iterations); }
void MethodCalls(benchmark::State& state) { runScript(state, "benchMethod(1000000, $benchObject);", Iterations); }
void FieldGetAndSet(benchmark::State& state) { runScript(state, "benchField(1000000, $benchObject);", Iterations); }
/// The programs of bench/interp: the file <name>.cs defines the function <name>Main.
const char* const SuitePrograms[] = {"fib", "floatLoop", "methodCalls", "stringAppend", "globalArray", "nativeCalls"};

/// Loads the program's file, then times one call of its main function per iteration.
void runSuiteProgram(benchmark::State& state, const char* name)
{
   startOnce();
   const std::string path = std::string(BENCH_SUITE_DIR) + "/" + name + ".cs";
   std::ifstream file(path);
   if (!file)
   {
      state.SkipWithError(("cannot read " + path).c_str());
      return;
   }
   std::stringstream text;
   text << file.rdbuf();
   Con::evaluate(text.str().c_str(), false, path.c_str());
   const std::string call = std::string(name) + "Main();";
   Con::evaluate(call.c_str()); // warm-up, as runLua.lua does: names and variables exist from here
   for (auto _ : state)
      benchmark::DoNotOptimize(Con::evaluate(call.c_str()));
}

/// Registers the suite; the runs are few because each program takes a while.
const bool SuiteRegistered = [] {
   for (const char* program : SuitePrograms)
      benchmark::RegisterBenchmark((std::string("Suite/") + program).c_str(), runSuiteProgram, program)
         ->Unit(benchmark::kMillisecond)
         ->Iterations(3);
   return true;
}();
} // namespace

BENCHMARK(FloatArithmetic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(IntegerArithmetic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StringConcatenation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GlobalVariables)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LocalVariables)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ArrayVariables)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ScriptCalls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RecursiveFibonacci)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(NativeCalls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MethodCalls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FieldGetAndSet)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
