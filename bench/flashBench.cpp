// The movie player drawing a stress movie through the engine's render
// handler over the recording GL table (counting only): 1,000 shapes of
// their own (rings, discs and squares in ten colours, outlined) and 50
// images on one stage.
// BM_DisplayFrame advances and draws one steady frame: its time, its GL
// calls and its heap allocations (goal 0). BM_Load reads the movie and draws
// its first frame, with its cache and without one: each one's time and their
// ratio (with a fresh cache nothing is tessellated).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "gui/game/flashRenderHandler.h"
#include "support/testSupport.h"
#include "swfDescription.h"

namespace
{
constexpr S32 ShapeCount = 1000;
constexpr S32 ImageCount = 50;

struct Stress
{
   testSupport::TempFolder folder{"flash_bench"};
   std::vector<U8> movie;
   std::vector<U8> cache;
   gameswf::render_handler_ogl handler;

   Stress()
   {
      testSupport::startResourceServices();
      GLRecorder::install();
      GLRecorder::setLogging(false);
      GLState::setViewport({{0, 0}, {800, 600}});
      gameswf::set_render_handler(&handler);
      GBitmap image(24, 16);
      for (U32 i = 0; i < 24 * 16 * 3; i++)
         image.getWritableBits()[i] = U8(i * 7);
      FileStream out;
      out.open(folder.file("image.png").c_str(), File::FileWrite);
      image.writePNG(out);
      out.close();
      std::string error;
      swfmaker::buildMovie(description(), folder.path().string(), movie, error);
      gameswf::movie_definition* def = gameswf::create_movie_from_memory(movie.data(), U32(movie.size()));
      gameswf::movie_root* root = def->create_instance();
      root->display();
      gameswf::tu_file* file = gameswf::make_memory_writer(&cache);
      def->output_cached_data(file, gameswf::cache_options());
      delete file;
      root->drop_ref();
      def->drop_ref();
   }
   ~Stress()
   {
      gameswf::set_render_handler(nullptr);
      GLRecorder::restore();
   }

   static std::string description()
   {
      std::string text = "movie 800 600 rate 30\n";
      for (S32 i = 0; i < ShapeCount; i++)
      {
         const std::string color = std::to_string(25 * (i % 10)) + " " + std::to_string(250 - 20 * (i % 10)) + " 120";
         const std::string radius = std::to_string(5 + i % 5);
         text += "shape " + std::to_string(i + 1) + "\n  fill " + color + "\n  line 1 0 0 0\n";
         switch (i % 3)
         {
         case 0: text += "  circle 8 8 " + radius + " fill 1 line 1\n  circle 8 8 2 fill 1\n"; break;
         case 1: text += "  circle 8 8 " + radius + " fill 1 line 1\n"; break;
         default: text += "  rect 0 0 " + radius + " 10 fill 1 line 1\n"; break;
         }
         text += "end\n";
      }
      for (S32 i = 0; i < ImageCount; i++)
      {
         const std::string image = std::to_string(2000 + i), shape = std::to_string(3000 + i);
         text += "image " + image + " image.png\nshape " + shape + "\n  bitmapfill " + image +
                 " clip\n  rect 0 0 24 16 fill 1\nend\n";
      }
      for (S32 i = 0; i < ShapeCount; i++)
         text += "place " + std::to_string(i + 1) + " " + std::to_string(i + 1) + " at " + std::to_string(i % 40 * 20) +
                 " " + std::to_string(i / 40 * 20) + "\n";
      for (S32 i = 0; i < ImageCount; i++)
         text += "place " + std::to_string(ShapeCount + i + 1) + " " + std::to_string(3000 + i) + " at " +
                 std::to_string(i % 10 * 80) + " " + std::to_string(500 + i / 10 * 20) + "\n";
      return text;
   }
};

Stress& stress()
{
   static Stress s;
   return s;
}

void BM_DisplayFrame(benchmark::State& state)
{
   Stress& s = stress();
   gameswf::movie_definition* def =
      gameswf::create_movie_from_memory(s.movie.data(), U32(s.movie.size()), s.cache.data(), U32(s.cache.size()));
   gameswf::movie_root* root = def->create_instance();
   root->set_display_viewport(0, 0, 800, 600);
   // One frame first: the textures are made, the scratch of the first draw has its size.
   root->advance(1.0f / 30);
   root->display();
   // A thousand frames outside the benchmark's loop, whose own bookkeeping allocates now and then.
   const U64 probe = benchSupport::allocationCount();
   for (int i = 0; i < 1000; i++)
   {
      root->advance(1.0f / 60);
      root->display();
   }
   state.counters["allocs_in_1000_frames"] = benchmark::Counter(F64(benchSupport::allocationCount() - probe));
   const U64 calls = GLRecorder::callCount();
   const U64 allocations = benchSupport::allocationCount();
   for (auto _ : state)
   {
      root->advance(1.0f / 60);
      root->display();
   }
   state.counters["gl_calls_per_frame"] = benchmark::Counter(F64(GLRecorder::callCount() - calls) / F64(state.iterations()));
   benchSupport::reportAllocations(state, allocations);
   root->drop_ref();
   def->drop_ref();
}

F64 loadMs(const Stress& s, bool withCache)
{
   const auto start = std::chrono::steady_clock::now();
   gameswf::movie_definition* def =
      withCache ? gameswf::create_movie_from_memory(s.movie.data(), U32(s.movie.size()), s.cache.data(), U32(s.cache.size()))
                : gameswf::create_movie_from_memory(s.movie.data(), U32(s.movie.size()));
   gameswf::movie_root* root = def->create_instance();
   root->display();
   root->drop_ref();
   def->drop_ref();
   return std::chrono::duration<F64, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_Load(benchmark::State& state)
{
   Stress& s = stress();
   F64 cached = 0, uncached = 0;
   for (auto _ : state)
   {
      cached += loadMs(s, true);
      uncached += loadMs(s, false);
   }
   const F64 n = F64(state.iterations());
   state.counters["fresh_cache_ms"] = benchmark::Counter(cached / n);
   state.counters["no_cache_ms"] = benchmark::Counter(uncached / n);
   state.counters["ratio"] = benchmark::Counter(uncached / cached);
}
} // namespace

BENCHMARK(BM_DisplayFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
