// The cache file: what the player writes, that reading it back spares
// the tessellation and draws the same, and caches it refuses whole.
#include <gtest/gtest.h>

#include <cstring>

#include "support/testSupport.h"
#include "swf/swfTestSupport.h"

using namespace swfTest;

namespace
{
// Only shapes 1 and 2 need meshes, which is why the tests expect a count of 2. Sprite 3 brings
// shape 2 to the screen, and image 4 is defined but never placed.
const char* const Movie = "movie 100 100\n"
                          "shape 1\n  fill 255 0 0\n  line 1 0 0 0\n  circle 50 50 30 fill 1 line 1\nend\n"
                          "shape 2\n  fill 0 0 255\n  rect 0 0 10 10 fill 1\nend\n"
                          "sprite 3\n  place 1 2\nend\n"
                          "image 4 check.png\n"
                          "place 1 1\nplace 2 3\n";

class SwfCacheTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { testSupport::startResourceServices(); }
   // The handler is a member of the fixture, so each test has to register its own.
   void SetUp() override { gameswf::set_render_handler(&render); }

   /// The cache of the movie after one display.
   std::vector<U8> writeCache(const std::vector<U8>& movie)
   {
      gameswf::movie_definition* def = gameswf::create_movie_from_memory(movie.data(), U32(movie.size()));
      gameswf::movie_root* root = def->create_instance();
      // The display comes before output_cached_data, so the cache is taken from a definition whose
      // shapes have been drawn.
      root->display();
      std::vector<U8> cache;
      gameswf::tu_file* out = gameswf::make_memory_writer(&cache);
      def->output_cached_data(out, gameswf::cache_options());
      // The writer holds a pointer to the local vector, so it is deleted before the vector is
      // returned.
      delete out;
      root->drop_ref();
      def->drop_ref();
      return cache;
   }
   /// Displays the movie with a cache; answers whether the cache was taken.
   bool displayWith(const std::vector<U8>& movie, const std::vector<U8>* cache)
   {
      gameswf::movie_definition* def =
         cache ? gameswf::create_movie_from_memory(movie.data(), U32(movie.size()), cache->data(), U32(cache->size()))
               : gameswf::create_movie_from_memory(movie.data(), U32(movie.size()));
      EXPECT_NE(def, nullptr);
      const bool loaded = def->is_cache_loaded();
      gameswf::movie_root* root = def->create_instance();
      // Cleared after the instance exists, so calls holds this display alone and two runs can be
      // compared.
      render.calls.clear();
      root->display();
      root->drop_ref();
      def->drop_ref();
      return loaded;
   }

   PlayerSession player;
   RecordingRenderHandler render;
};

TEST_F(SwfCacheTest, TheCacheHoldsTheHeaderARecordPerCharacterAndTheEndMarker)
{
   const std::vector<U8> cache = writeCache(makeMovie(Movie));
   ASSERT_GE(cache.size(), 8u);
   // The fourth byte is the format version, 8; the refusal test below changes it to 7.
   EXPECT_EQ(std::vector<U8>(cache.begin(), cache.begin() + 4), (std::vector<U8>{'g', 's', 'c', 8}));
   EXPECT_EQ(std::vector<U8>(cache.end() - 2, cache.end()), (std::vector<U8>{0xFF, 0xFF}));
   // The first record: shape 1 with one mesh set.
   EXPECT_EQ(std::vector<U8>(cache.begin() + 4, cache.begin() + 10), (std::vector<U8>{1, 0, 1, 0, 0, 0}));
}

TEST_F(SwfCacheTest, AMovieReadWithItsCacheTessellatesNothingAndDrawsTheSame)
{
   const std::vector<U8> movie = makeMovie(Movie);
   const std::vector<U8> cache = writeCache(movie);
   // writeCache has displayed the movie too, so the counters start again for the run without a
   // cache.
   gameswf::reset_counters();
   EXPECT_FALSE(displayWith(movie, nullptr));
   // Copied, because the next displayWith clears render.calls.
   const std::vector<std::string> fresh = render.calls;
   const F64 area = render.triangleArea;
   EXPECT_EQ(gameswf::get_counters().shapes_tessellated, 2u);

   gameswf::reset_counters();
   EXPECT_TRUE(displayWith(movie, &cache));
   EXPECT_EQ(gameswf::get_counters().shapes_tessellated, 0u);
   EXPECT_EQ(render.calls, fresh);
   // The tolerance is relative: an area of 3000 may differ by 0.3.
   EXPECT_NEAR(render.triangleArea, area, area * 1e-4);
}

TEST_F(SwfCacheTest, ADamagedOrForeignCacheIsRefusedWholeAndTheMovieTessellatesItself)
{
   const std::vector<U8> movie = makeMovie(Movie);
   const std::vector<U8> cache = writeCache(movie);
   // Works on a copy, so each case differs from the good cache in one byte only.
   auto changed = [&cache](size_t at, U8 value) {
      std::vector<U8> c = cache;
      c[at] = value;
      return c;
   };
   struct Case
   {
      const char* what;
      std::vector<U8> cache;
   };
   // The offsets follow the layout checked in the first test. Byte 4 turns character id 1 into 9,
   // while the movie defines 1 to 4; byte 7 turns the mesh set count 1 into 0x4001, or 16385.
   const std::vector<Case> cases = {
      {"empty", {}},
      {"another magic", changed(0, 'x')},
      {"version 7", changed(3, 7)},
      {"no end marker", std::vector<U8>(cache.begin(), cache.end() - 2)},
      {"cut in a mesh set", std::vector<U8>(cache.begin(), cache.begin() + 40)},
      {"a character the movie lacks", changed(4, 9)},
      {"a mesh set count far above the bytes", changed(7, 0x40)},
      {"a mesh flag that is no flag", changed(18, 7)},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      gameswf::reset_counters();
      // Without this, the message of an earlier case would satisfy the check for this one.
      player.log.clear();
      EXPECT_FALSE(displayWith(movie, &c.cache));
      // If the player had kept the record of even one shape from the cache, the count would be
      // below 2.
      EXPECT_EQ(gameswf::get_counters().shapes_tessellated, 2u) << "nothing of the cache is kept";
      EXPECT_TRUE(player.logMentions("cache file is refused")) << testing::PrintToString(player.log);
   }
   // Every cut of the whole cache is refused without a crash.
   for (size_t length = 0; length < cache.size(); length++)
   {
      // The length stops at one byte less than the whole, since the complete cache is accepted.
      const std::vector<U8> cut(cache.begin(), cache.begin() + length);
      EXPECT_FALSE(displayWith(movie, &cut)) << length;
   }
}
} // namespace
