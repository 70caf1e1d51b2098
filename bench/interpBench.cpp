// Interpreter micro-benchmarks: each benchmark runs one script function whose
// loop does about a million operations of one kind; items_per_second is the
// number of those operations per second (loop overhead included).
//
// The "Suite/..." benchmarks run the programs of bench/interp, each a script
// file with a Lua twin, once in the engine and once in Lua 5.4 embedded here,
// and report both times and their ratio (engine/Lua).
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <lua.hpp>
#include <unistd.h>

#include "console/console.h"
#include "interpDefinitions.h"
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
/// How a suite program runs.
enum class RunKind
{
   /// <name>.cs defines the function <name>Main, <name>.lua returns its twin as a function.
   Function,
   /// <name>.cs is top-level code that exec runs from its compiled file
   /// (written by the warm-up, up to date from then on); <name>.lua is a
   /// chunk, loaded from its precompiled form each run.
   CompiledFile,
   /// As CompiledFile, but exec compiles the source each run, and so does Lua.
   SourceFile,
};

struct SuiteProgram
{
   const char* name;
   RunKind kind;
};

/// The programs of bench/interp, and the definitions program (interpDefinitions.h).
const SuiteProgram SuitePrograms[] = {
   {"fib", RunKind::Function},
   {"floatLoop", RunKind::Function},
   {"methodCalls", RunKind::Function},
   {"stringAppend", RunKind::Function},
   {"globalArray", RunKind::Function},
   {"nativeCalls", RunKind::Function},
   {"namedMethod", RunKind::Function},
   {"namedFields", RunKind::Function},
   {"arrayRepeat", RunKind::Function},
   {"arrayFill", RunKind::Function},
   {"topLevelLoop", RunKind::CompiledFile},
   {"definitions", RunKind::SourceFile},
   {"definitions", RunKind::CompiledFile},
};

/// Runs exec on a file inside a function, so that the file's top-level
/// locals live in the function's frame.
const char* const ExecScript = R"(
function benchExec(%path, %fromSource)
{
   $Scripts::ignoreDSOs = %fromSource;
   %done = exec(%path);
   $Scripts::ignoreDSOs = false;
   return %done;
}
)";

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

bool writeText(const std::string& path, const std::string& text)
{
   std::ofstream file(path, std::ios::binary);
   file << text;
   return bool(file);
}

/// A folder of this process for the files exec runs (and their compiled
/// files), removed at exit.
class ScratchFolder
{
public:
   ScratchFolder()
      : mPath(std::filesystem::temp_directory_path() / ("bench_interp." + std::to_string(getpid())))
   {
      std::filesystem::create_directories(mPath);
   }
   ~ScratchFolder()
   {
      std::error_code ignored;
      std::filesystem::remove_all(mPath, ignored);
   }
   ScratchFolder(const ScratchFolder&) = delete;
   ScratchFolder& operator=(const ScratchFolder&) = delete;
   std::string file(const std::string& name) const { return (mPath / name).string(); }

private:
   std::filesystem::path mPath;
};

ScratchFolder& scratch()
{
   static ScratchFolder folder;
   return folder;
}

/// Collects a chunk's precompiled form (lua_dump's writer).
int appendChunk(lua_State*, const void* bytes, size_t size, void* out)
{
   static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
   return 0;
}

/// A Lua state holding one program: a main function, or a chunk to load and
/// run each time; empty after a failure (reason in error).
class LuaProgram
{
public:
   LuaProgram() : mState(luaL_newstate()) { luaL_openlibs(mState); }
   ~LuaProgram() { lua_close(mState); }
   LuaProgram(const LuaProgram&) = delete;
   LuaProgram& operator=(const LuaProgram&) = delete;

   /// Runs text once (set-up or reset); false (reason in error) on failure.
   bool runText(const std::string& text)
   {
      if (luaL_dostring(mState, text.c_str()) == LUA_OK)
         return true;
      mError = lua_tostring(mState, -1);
      lua_pop(mState, 1);
      return false;
   }
   /// The main function is the value the file returns.
   bool loadMain(const std::string& path)
   {
      if (luaL_dofile(mState, path.c_str()) != LUA_OK || !lua_isfunction(mState, -1))
      {
         mError = lua_isstring(mState, -1) ? lua_tostring(mState, -1) : "no main function";
         return false;
      }
      mMain = luaL_ref(mState, LUA_REGISTRYINDEX);
      return true;
   }
   /// Each run loads text as a chunk: as it stands, or (precompiled) from
   /// the form lua_dump gives.
   bool setChunk(const std::string& text, const std::string& name, bool precompiled)
   {
      mChunkName = "@" + name;
      if (!precompiled)
      {
         mChunk = text;
         mChunkMode = "t";
         return true;
      }
      if (luaL_loadbufferx(mState, text.data(), text.size(), mChunkName.c_str(), "t") != LUA_OK)
      {
         mError = lua_tostring(mState, -1);
         return false;
      }
      mChunk.clear();
      lua_dump(mState, appendChunk, &mChunk, 0);
      lua_pop(mState, 1);
      mChunkMode = "b";
      return true;
   }

   const std::string& error() const { return mError; }
   /// One run of the main function or the chunk; false (reason in error)
   /// when it raised an error. Out of line, so that callgrind counts the
   /// timed runs (against runEngine) as one function; warm-ups go through once.
   __attribute__((noinline)) bool run() { return once(); }
   bool warmUp() { return once(); }

private:
   bool once()
   {
      if (mMain != LUA_NOREF)
         lua_rawgeti(mState, LUA_REGISTRYINDEX, mMain);
      else if (luaL_loadbufferx(mState, mChunk.data(), mChunk.size(), mChunkName.c_str(), mChunkMode) != LUA_OK)
         return fail();
      if (lua_pcall(mState, 0, 1, 0) != LUA_OK)
         return fail();
      lua_pop(mState, 1);
      return true;
   }
   bool fail()
   {
      mError = lua_tostring(mState, -1);
      lua_pop(mState, 1);
      return false;
   }

   lua_State* mState;
   int mMain = LUA_NOREF;
   std::string mChunk;
   std::string mChunkName;
   const char* mChunkMode = "t";
   std::string mError;
};

/// One timed run of the engine's side: the script call, evaluated. Out of
/// line, so that callgrind counts it (against LuaProgram::run) as one function.
__attribute__((noinline)) const char* runEngine(const std::string& call) { return Con::evaluate(call.c_str()); }

/// Both sides of one program, loaded; false (reason in error) when either cannot be.
struct LoadedProgram
{
   std::string call;
   std::string reset;
   std::string luaReset;
};

bool loadProgram(const SuiteProgram& program, LuaProgram& lua, LoadedProgram& loaded, std::string& error)
{
   const std::string base = std::string(BENCH_SUITE_DIR) + "/" + program.name;
   std::string script;
   std::string luaText;
   if (program.kind == RunKind::Function)
   {
      if (!readText(base + ".cs", script))
      {
         error = "cannot read " + base + ".cs";
         return false;
      }
      if (!lua.loadMain(base + ".lua"))
      {
         error = lua.error();
         return false;
      }
      const std::string scriptPath = base + ".cs";
      Con::evaluate(script.c_str(), false, scriptPath.c_str());
      loaded.call = std::string(program.name) + "Main();";
      return true;
   }
   if (std::string(program.name) == "definitions")
   {
      const DefinitionsProgram definitions = makeDefinitionsProgram();
      script = definitions.script;
      luaText = definitions.lua;
      loaded.reset = definitions.scriptReset;
      loaded.luaReset = definitions.luaReset;
      Con::evaluate(definitions.scriptSetup.c_str(), false, "benchSetup.cs");
      if (!lua.runText(definitions.luaSetup))
      {
         error = lua.error();
         return false;
      }
   }
   else if (!readText(base + ".cs", script) || !readText(base + ".lua", luaText))
   {
      error = "cannot read " + base + ".cs or .lua";
      return false;
   }
   const bool fromSource = program.kind == RunKind::SourceFile;
   const std::string scriptPath = scratch().file(std::string(program.name) + ".cs");
   std::filesystem::remove(scriptPath + ".dso");
   if (!writeText(scriptPath, script))
   {
      error = "cannot write " + scriptPath;
      return false;
   }
   if (!lua.setChunk(luaText, std::string(program.name) + ".lua", !fromSource))
   {
      error = lua.error();
      return false;
   }
   loaded.call = "benchExec(\"" + scriptPath + "\", " + (fromSource ? "true" : "false") + ");";
   return true;
}

/// Loads both versions of the program, then per iteration runs each once;
/// the benchmark's time is the engine's, the counters give both and the ratio.
void runSuiteProgram(benchmark::State& state, const SuiteProgram& program)
{
   startOnce();
   Con::evaluate(ExecScript, false, "benchExec.cs");
   LuaProgram lua;
   LoadedProgram loaded;
   std::string error;
   if (!loadProgram(program, lua, loaded, error))
   {
      state.SkipWithError(error.c_str());
      return;
   }
   const auto reset = [&] {
      if (!loaded.reset.empty())
         Con::evaluate(loaded.reset.c_str());
      return loaded.luaReset.empty() || lua.runText(loaded.luaReset);
   };
   // Warm-up of both: names, variables, tables and compiled files exist from here.
   Con::evaluate(loaded.call.c_str());
   if (!lua.warmUp() || !reset())
   {
      state.SkipWithError(lua.error().c_str());
      return;
   }

   double engineSeconds = 0.0;
   double luaSeconds = 0.0;
   for (auto _ : state)
   {
      const double engineStart = threadSeconds();
      benchmark::DoNotOptimize(runEngine(loaded.call));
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
      if (!reset())
      {
         state.SkipWithError(lua.error().c_str());
         return;
      }
   }
   const double runs = double(state.iterations());
   state.counters["engine_ms"] = engineSeconds * 1000.0 / runs;
   state.counters["lua_ms"] = luaSeconds * 1000.0 / runs;
   state.counters["ratio"] = luaSeconds > 0.0 ? engineSeconds / luaSeconds : 0.0;
}

/// Registers the suite; the runs are few because each program takes a while.
const bool SuiteRegistered = [] {
   for (const SuiteProgram& program : SuitePrograms)
   {
      std::string name = std::string("Suite/") + program.name;
      if (program.kind != RunKind::Function)
         name += program.kind == RunKind::SourceFile ? "/source" : "/compiled";
      benchmark::RegisterBenchmark(name.c_str(), runSuiteProgram, program)
         ->Unit(benchmark::kMillisecond)
         ->UseManualTime()
         ->Iterations(5);
   }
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
