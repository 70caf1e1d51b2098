// Fuzz targets: every reader of outside input has one.
//
// A target is one source file that defines the two functions below; the
// build turns it into
// - with clang and ENGINE_FUZZ: a libFuzzer program (tools/run-fuzz.sh runs
//   each for a bounded time from its seed corpus);
// - otherwise: a replay program that runs the same function over files.
// Either program writes its seed corpus when the environment variable
// FUZZ_WRITE_SEEDS names a folder, and CTest replays those seeds under the
// sanitizers ("fuzz_<name>_seeds"), so every target keeps working between
// fuzz runs.
//
// fuzzOne must not leak, must finish quickly for any input, and aborts (or
// trips a sanitizer) when it finds a broken promise of the code under test.
// The list of targets is tests/fuzz/CMakeLists.txt: one line per target.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

/// Collects a target's seed inputs.
class FuzzSeeds
{
public:
   void add(std::string_view name, const void* data, size_t size);
   void add(std::string_view name, const std::vector<U8>& bytes) { add(name, bytes.data(), bytes.size()); }
   void add(std::string_view name, std::string_view text) { add(name, text.data(), text.size()); }

   struct Seed
   {
      std::string name;
      std::vector<U8> bytes;
   };
   const std::vector<Seed>& seeds() const { return mSeeds; }

private:
   std::vector<Seed> mSeeds;
};

/// One input; the return value is ignored (libFuzzer wants 0).
int fuzzOne(const U8* data, size_t size);
/// The starting corpus: small valid inputs made by our own tools and writers.
void fuzzSeeds(FuzzSeeds& seeds);

/// A seed of a few leading bytes followed by a body. Built by size, not by
/// insertion, which GCC 12 misreads as writing past a small vector.
inline std::vector<U8> joinSeed(std::initializer_list<U8> head, const U8* body, size_t size)
{
   std::vector<U8> bytes(head.size() + size);
   std::memcpy(bytes.data(), head.begin(), head.size());
   if (size)
      std::memcpy(bytes.data() + head.size(), body, size);
   return bytes;
}

/// Aborts with a message naming the broken promise (a fuzz finding).
[[noreturn]] void fuzzFail(const char* what);
