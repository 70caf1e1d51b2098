// Interning speed: 100k distinct names inserted and looked up, and lookups of
// their case variants (the usual script-name path).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
// Every benchmark here reports this number as its items per iteration, so both name lists must
// keep exactly this many entries.
constexpr int NameCount = 100000;

const std::vector<std::string>& names()
{
   // The list is built on the first call and kept until the program ends, so later calls cost
   // almost nothing and the references handed out stay valid.
   static const std::vector<std::string> list = [] {
      std::vector<std::string> out;
      out.reserve(NameCount);
      for (int i = 0; i < NameCount; ++i)
         out.push_back("Object_" + std::to_string(i) + "_Name");
      return out;
   }();
   return list;
}

const std::vector<std::string>& upperNames()
{
   // A copy of names() changed in place, so entry i of both lists differs only in case:
   // "Object_7_Name" becomes "OBJECT_7_NAME".
   static const std::vector<std::string> list = [] {
      std::vector<std::string> out = names();
      for (std::string& name : out)
         dStrToUpper(name.data());
      return out;
   }();
   return list;
}

// Starts from an empty table each time and leaves the filled one alive; the caller has to destroy
// it.
void fillTable()
{
   StringTable::destroy();
   StringTable::create();
   for (const std::string& name : names())
      StringTable::insert(name.c_str());
}

void lookupAll(benchmark::State& state, const std::vector<std::string>& keys)
{
   // Filling happens before the timed loop, so only lookups are measured.
   fillTable();
   for (auto _ : state)
      for (const std::string& key : keys)
         benchmark::DoNotOptimize(StringTable::lookup(key.c_str()));
   state.SetItemsProcessed(state.iterations() * NameCount);
   StringTable::destroy();
}
} // namespace

static void BM_InsertDistinct(benchmark::State& state)
{
   // Builds the list before timing starts; otherwise the first iteration would also pay for
   // constructing 100,000 strings.
   names();
   for (auto _ : state)
   {
      // The timed work includes destroying the previous iteration's table and creating a new one,
      // besides the insertions.
      fillTable();
      benchmark::ClobberMemory();
   }
   state.SetItemsProcessed(state.iterations() * NameCount);
   StringTable::destroy();
}
BENCHMARK(BM_InsertDistinct)->Unit(benchmark::kMillisecond);

static void BM_LookupDistinct(benchmark::State& state) { lookupAll(state, names()); }
BENCHMARK(BM_LookupDistinct)->Unit(benchmark::kMillisecond);

static void BM_LookupCaseVariants(benchmark::State& state) { lookupAll(state, upperNames()); }
BENCHMARK(BM_LookupCaseVariants)->Unit(benchmark::kMillisecond);

static void BM_InsertCaseVariantsOfExisting(benchmark::State& state)
{
   // The table is filled once and not reset between iterations, so from the second pass on every
   // key has been inserted before.
   fillTable();
   for (auto _ : state)
      for (const std::string& key : upperNames())
         benchmark::DoNotOptimize(StringTable::insert(key.c_str()));
   state.SetItemsProcessed(state.iterations() * NameCount);
   StringTable::destroy();
}
BENCHMARK(BM_InsertCaseVariantsOfExisting)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
