// Console hot paths: a function lookup through a class chain (one probe
// sequence on a flattened table), a native call by name through
// Con::execute, and global variable reads and writes by name.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console/consoleInternal.h"
#include "core/stringTable.h"

namespace
{
const char* nothing(SimObject*, S32, const char**) { return ""; }

void startConsole()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   StringTable::create();
   Con::init();
}

/// A three-level chain with 200 functions per level; returns the leaf.
Namespace* makeChain(std::vector<StringTableEntry>& names)
{
   const char* levels[] = {"BenchBase", "BenchMiddle", "BenchLeaf"};
   for (int level = 0; level < 3; ++level)
   {
      if (level > 0)
         Con::linkNamespaces(levels[level - 1], levels[level]);
      for (int i = 0; i < 200; ++i)
      {
         const std::string fn = std::string(levels[level]) + "Fn" + std::to_string(i);
         names.push_back(StringTable::insert(fn.c_str()));
         Con::lookupNamespace(levels[level])->addCallback(names.back(), nothing, "", 0, 0);
      }
   }
   return Con::lookupNamespace("BenchLeaf");
}

void BM_NamespaceLookup(benchmark::State& state)
{
   startConsole();
   std::vector<StringTableEntry> names;
   Namespace* leaf = makeChain(names);
   leaf->lookup(names[0]); // builds the table once
   size_t i = 0;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(leaf->lookup(names[i]));
      i = (i + 1) % names.size();
   }
}
BENCHMARK(BM_NamespaceLookup);

void BM_ExecuteByName(benchmark::State& state)
{
   startConsole();
   Con::addCommand(nullptr, "benchNothing", nothing, "", 1, 3);
   const char* argv[] = {"benchNothing", "a", "b"};
   for (auto _ : state)
      benchmark::DoNotOptimize(Con::execute(3, argv));
}
BENCHMARK(BM_ExecuteByName);

void BM_GlobalVariableSetGet(benchmark::State& state)
{
   startConsole();
   for (auto _ : state)
   {
      Con::setVariable("$bench::value", "12.5");
      benchmark::DoNotOptimize(Con::getVariable("$bench::value"));
   }
}
BENCHMARK(BM_GlobalVariableSetGet);
} // namespace

BENCHMARK_MAIN();
