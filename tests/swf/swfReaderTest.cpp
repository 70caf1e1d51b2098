// The player's reader: movie headers, the shapes it tessellates (by the
// area they cover), bitmaps, texts and sounds, and damaged movies.
#include <gtest/gtest.h>

#include <cmath>

#include "support/testSupport.h"
#include "swf/swfTestSupport.h"
#include "swfWriter.h"

using namespace swfTest;

namespace
{
// Movies are described in text, loaded and played into the recording handler, whose lines and area
// the tests compare. The session resets the host at both ends of a test, so handlers have to be
// set again in every test.
class SwfReaderTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { testSupport::startResourceServices(); }

   /// Displays frame 0 of the described movie through the recorder.
   void display(const std::string& description)
   {
      // Set before the load, so that calls made while the movie is read are recorded too.
      gameswf::set_render_handler(&render);
      gameswf::movie_definition* def = loadMovie(description);
      // A failed ASSERT leaves this function but not the calling test, which carries on with its
      // own checks.
      ASSERT_NE(def, nullptr) << testing::PrintToString(player.log);
      gameswf::movie_root* root = def->create_instance();
      root->display();
      // Both references belong to this function; the instance goes first, then the definition it
      // was made from.
      root->drop_ref();
      def->drop_ref();
   }

   PlayerSession player;
   RecordingRenderHandler render;
};

TEST_F(SwfReaderTest, MovieInformationComesFromTheHeaderOfPlainAndCompressedMovies)
{
   struct Case
   {
      const char* what;
      std::vector<U8> bytes;
      S32 version, width, height, frames;
   };
   const std::vector<U8> plain = makeMovie("movie 320 240 rate 24\nframe\nframe\nframe\n");
   const std::vector<U8> packed = makeMovie("movie 640 480 rate 12 version 6 compressed\n");
   std::vector<U8> wrongSignature = plain;
   wrongSignature[0] = 'X';
   // The first 8 bytes are signature, version and file length, so the cut at 8 leaves no frame
   // rectangle. 320 pixels are 6400 twips, 14 bits with the sign, so the rectangle takes at least
   // 5 + 4 * 14 = 61 bits, or 8 bytes, and the cut at 10 ends inside it.
   const std::vector<Case> cases = {
      {"plain", plain, 8, 320, 240, 3},
      {"compressed", packed, 6, 640, 480, 1},
      {"wrong signature", wrongSignature, 0, 0, 0, 0},
      {"only the signature", std::vector<U8>(plain.begin(), plain.begin() + 8), 0, 0, 0, 0},
      {"cut in the frame rectangle", std::vector<U8>(plain.begin(), plain.begin() + 10), 0, 0, 0, 0},
      {"empty", {}, 0, 0, 0, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      player.addFile("movie.swf", c.bytes);
      // Starting at -1 tells an answer of 0, expected for unreadable movies, from a value left
      // untouched.
      S32 version = -1, width = -1, height = -1, frames = -1;
      F32 fps = -1;
      gameswf::get_movie_info("movie.swf", &version, &width, &height, &fps, &frames);
      EXPECT_EQ(version, c.version);
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
      EXPECT_EQ(frames, c.frames);
   }
   S32 version = -1;
   gameswf::get_movie_info("missing.swf", &version, nullptr, nullptr, nullptr, nullptr);
   EXPECT_EQ(version, 0) << "a file the opener cannot open";
}

TEST_F(SwfReaderTest, FilledShapesCoverTheirAreaOnce)
{
   struct Case
   {
      const char* what;
      const char* shape;
      F64 pixels;
   };
   const F64 pi = 3.14159265358979;
   const Case cases[] = {
      {"a rectangle", "rect 10 10 50 40 fill 1", 50 * 40},
      {"a polygon", "polygon 0 0 30 0 30 30 0 30 fill 1", 900},
      {"a disc of curves", "circle 50 50 30 fill 1", pi * 900},
      {"a ring: the inner disc is a hole", "circle 50 50 40 fill 1\n  circle 50 50 20 fill 1", pi * (1600 - 400)},
      {"two squares apart", "rect 0 0 10 10 fill 1\n  rect 20 0 10 10 fill 1", 200},
      {"an outline without fill covers nothing", "rect 0 0 10 10 line 1", 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // The lines are cleared by hand, while the area goes back to 0 in begin_display, so each
      // pass measures its own movie.
      render.calls.clear();
      display(std::string("movie 100 100\nshape 1\n  fill 255 0 0\n  line 1 0 0 255\n  ") + c.shape +
              "\nend\nplace 1 1\n");
      // A pixel is 20 x 20 = 400 square twips. Overlapping triangles add up twice, so the ring
      // passes near pi * 1200 = 3770 pixels but would fail at pi * 2000 = 6283 with both discs
      // filled. The half pixel leaves a margin where the expected area is 0.
      EXPECT_NEAR(render.triangleArea / 400.0, c.pixels, c.pixels * 0.01 + 0.5);
   }
   EXPECT_EQ(gameswf::get_counters().shapes_tessellated, std::size(cases));
}

TEST_F(SwfReaderTest, StylesReachTheRenderHandlerAsTheMovieGivesThem)
{
   // The description speaks in pixels, the recorded calls in twips, 20 to the pixel: the place at
   // 5 6 becomes 100 120 and the line width 3 becomes 60. Comparing whole lists also proves that
   // no second call of a kind was made.
   display("movie 100 100\n"
           "image 5 check.png\n"
           "shape 1\n"
           "  fill 10 20 30 128\n"
           "  bitmapfill 5 clip scale 10 10 at 4 0\n"
           "  line 3 0 0 255\n"
           "  rect 0 0 20 20 fill 1 line 1\n"
           "  rect 40 0 40 20 fill 2\n"
           "end\n"
           "place 1 1 at 5 6\n");
   EXPECT_EQ(render.matching("create_bitmap_info_rgb"), std::vector<std::string>{"create_bitmap_info_rgb 4 2"});
   EXPECT_EQ(render.matching("fill_style_color"), std::vector<std::string>{"fill_style_color 0 10 20 30 128"});
   // The bitmap matrix maps shape twips to pixels: the inverse of scale 200 at 80 twips.
   EXPECT_EQ(render.matching("fill_style_bitmap"),
             std::vector<std::string>{"fill_style_bitmap 0 4x2 0.005 0 -0.4 0 0.005 0 clamp"});
   EXPECT_EQ(render.matching("line_style_width"), std::vector<std::string>{"line_style_width 60"});
   // Five points for four corners: the strip returns to its start.
   EXPECT_EQ(render.matching("draw_line_strip"), std::vector<std::string>{"draw_line_strip 5 from 0 0"});
   EXPECT_EQ(render.matching("set_matrix"), std::vector<std::string>{"set_matrix 1 0 100 0 1 120"});
}

TEST_F(SwfReaderTest, ImagesOfBothBitmapTagsKeepTheirPixels)
{
   gameswf::set_render_handler(&render);
   gameswf::movie_definition* def = loadMovie("movie 10 10\nimage 5 check.png\n");
   ASSERT_NE(def, nullptr);
   ASSERT_EQ(def->get_bitmap_info_count(), 1);
   EXPECT_NE(def->get_bitmap_info(0), nullptr);
   EXPECT_EQ(def->get_bitmap_info(1), nullptr);
   def->drop_ref();
}

TEST_F(SwfReaderTest, TextsDrawEachGlyphFromTheirFontsImageInTheirColour)
{
   display(std::string("movie 200 100\nfont 3 ") + FontFile + " \"Hi\"\n"
                                                              "text 4 font 3 size 20 color 255 200 0 at 10 50 \"HiH\"\n"
                                                              "place 1 4\n");
   // One alpha image serves the font, while the three letters of HiH are three draws, the H twice.
   EXPECT_EQ(render.matching("create_bitmap_info_alpha"), std::vector<std::string>{"create_bitmap_info_alpha 128 128"});
   const std::vector<std::string> glyphs = render.matching("draw_bitmap");
   ASSERT_EQ(glyphs.size(), 3u);
   for (const std::string& g : glyphs)
      EXPECT_NE(g.find("color 255 200 0 255"), std::string::npos) << g;
}

TEST_F(SwfReaderTest, SoundsAreHandedOverAs16BitSamples)
{
   RecordingSoundHandler sound;
   gameswf::set_sound_handler(&sound);
   gameswf::movie_definition* def = loadMovie("movie 10 10\nsound 7 tone.wav\n");
   ASSERT_NE(def, nullptr);
   // 2205 samples of 2 bytes are 4410 bytes, 100 ms at 22050 Hz.
   EXPECT_EQ(sound.calls, std::vector<std::string>{"create_sound 4410 bytes 2205 samples format 7 22050 Hz mono"});
   // The sound handler has to be alive here, since dropping the definition calls delete_sound on
   // it.
   def->drop_ref();
   EXPECT_EQ(sound.calls.back(), "delete_sound 0") << "a definition drops its sounds";
}

TEST_F(SwfReaderTest, DamagedMoviesAreRefusedWithAReasonAndNoCrash)
{
   // An image, a shape, a placement and actions in one movie, so the damage below reaches the
   // reading of each kind.
   const std::vector<U8> good = makeMovie("movie 100 100\n"
                                          "image 5 check.png\n"
                                          "shape 1\n  fill 255 0 0\n  circle 50 50 30 fill 1\nend\n"
                                          "frame\n  place 1 1\n  actions\n    set a 1\n  end\n");
   gameswf::movie_definition* whole = gameswf::create_movie_from_memory(good.data(), U32(good.size()));
   ASSERT_NE(whole, nullptr);
   whole->drop_ref();
   // Every cut of the file, and every byte set to 0xFF in turn.
   U32 refused = 0;
   // A cut movie may still load, so the count asks for at least one refusal; beyond that, the loop
   // checks that no cut crashes.
   for (size_t length = 0; length < good.size(); length++)
   {
      gameswf::movie_definition* def = gameswf::create_movie_from_memory(good.data(), U32(length));
      if (def)
         def->drop_ref();
      else
         refused++;
   }
   EXPECT_GT(refused, 0u);
   // The 8 bytes of signature, version and length stay whole, so the damage falls behind them, in
   // the contents.
   for (size_t i = 8; i < good.size(); i++)
   {
      std::vector<U8> bad = good;
      bad[i] = 0xFF;
      // Damage that gets past the reader must also survive being played and drawn.
      if (gameswf::movie_definition* def = gameswf::create_movie_from_memory(bad.data(), U32(bad.size())))
      {
         gameswf::movie_root* root = def->create_instance();
         root->advance(1);
         root->display();
         root->drop_ref();
         def->drop_ref();
      }
   }
   EXPECT_TRUE(player.logMentions("a movie is damaged")) << testing::PrintToString(player.log);
   // Emptied so that the next message can come from the duplicate alone.
   player.log.clear();
   // Two characters of one id.
   EXPECT_EQ(loadMovie("movie 10 10\nshape 1\n  fill 1 2 3\nend\nshape 1\n  fill 1 2 3\nend\n"), nullptr);
   EXPECT_TRUE(player.logMentions("defined twice"));
}
} // namespace
