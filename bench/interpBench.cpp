// Interpreter micro-benchmarks: each benchmark runs one script function whose
// loop does about a million operations of one kind; items_per_second is the
// number of those operations per second (loop overhead included).
//
// The "Suite/..." benchmarks run the programs of bench/interp, each a script
// file with a Lua twin, once in the engine and once in Lua 5.4 embedded here,
// and report both times and their ratio (engine/Lua).
#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <lua.hpp>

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
/// The programs of bench/interp: <name>.cs defines the function <name>Main,
/// <name>.lua returns its twin as a function.
const char* const SuitePrograms[] = {"fib", "floatLoop", "methodCalls", "stringAppend", "globalArray", "nativeCalls"};

/// CPU time of this thread in seconds: steadier than wall time on a shared machine.
double threadSeconds()
{
   timespec now{};
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// The whole text of a file, or false.
bool readText(const std::string& path, std::string& text)
{
   std::ifstream file(path);
   if (!file)
      return false;
   std::stringstream contents;
   contents << file.rdbuf();
   text = contents.str();
   return true;
}

/// A Lua state holding one program's main function; empty after a failure (reason in error).
class LuaProgram
{
public:
   explicit LuaProgram(const std::string& path) : mState(luaL_newstate())
   {
      luaL_openlibs(mState);
      if (luaL_dofile(mState, path.c_str()) != LUA_OK || !lua_isfunction(mState, -1))
      {
         mError = lua_isstring(mState, -1) ? lua_tostring(mState, -1) : "no main function";
         return;
      }
      mMain = luaL_ref(mState, LUA_REGISTRYINDEX);
   }
   ~LuaProgram() { lua_close(mState); }
   LuaProgram(const LuaProgram&) = delete;
   LuaProgram& operator=(const LuaProgram&) = delete;

   bool ready() const { return mMain != LUA_NOREF; }
   const std::string& error() const { return mError; }
   /// One call of the main function; false (reason in error) when it raised an error.
   bool run()
   {
      lua_rawgeti(mState, LUA_REGISTRYINDEX, mMain);
      if (lua_pcall(mState, 0, 1, 0) != LUA_OK)
      {
         mError = lua_tostring(mState, -1);
         lua_pop(mState, 1);
         return false;
      }
      lua_pop(mState, 1);
      return true;
   }

private:
   lua_State* mState;
   int mMain = LUA_NOREF;
   std::string mError;
};

/// Loads both versions of the program, then per iteration runs each once;
/// the benchmark's time is the engine's, the counters give both and the ratio.
void runSuiteProgram(benchmark::State& state, const char* name)
{
   startOnce();
   const std::string base = std::string(BENCH_SUITE_DIR) + "/" + name;
   std::string script;
   if (!readText(base + ".cs", script))
   {
      state.SkipWithError(("cannot read " + base + ".cs").c_str());
      return;
   }
   LuaProgram lua(base + ".lua");
   if (!lua.ready())
   {
      state.SkipWithError(lua.error().c_str());
      return;
   }
   const std::string scriptPath = base + ".cs";
   Con::evaluate(script.c_str(), false, scriptPath.c_str());
   const std::string call = std::string(name) + "Main();";
   // Warm-up of both: names, variables and tables exist from here.
   Con::evaluate(call.c_str());
   lua.run();

   double engineSeconds = 0.0;
   double luaSeconds = 0.0;
   for (auto _ : state)
   {
      const double engineStart = threadSeconds();
      benchmark::DoNotOptimize(Con::evaluate(call.c_str()));
      const double luaStart = threadSeconds();
      if (!lua.run())
      {
         state.SkipWithError(lua.error().c_str());
         return;
      }
      const double luaEnd = threadSeconds();
      engineSeconds += luaStart - engineStart;
      luaSeconds += luaEnd - luaStart;
      state.SetIterationTime(luaStart - engineStart);
   }
   const double runs = double(state.iterations());
   state.counters["engine_ms"] = engineSeconds * 1000.0 / runs;
   state.counters["lua_ms"] = luaSeconds * 1000.0 / runs;
   state.counters["ratio"] = luaSeconds > 0.0 ? engineSeconds / luaSeconds : 0.0;
}

/// Registers the suite; the runs are few because each program takes a while.
const bool SuiteRegistered = [] {
   for (const char* program : SuitePrograms)
      benchmark::RegisterBenchmark((std::string("Suite/") + program).c_str(), runSuiteProgram, program)
         ->Unit(benchmark::kMillisecond)
         ->UseManualTime()
         ->Iterations(5);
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
