// Fuzz targets of the movie player, one source for two readers:
// - FUZZ_SWF_MOVIE: a movie file; what the reader accepts runs (its frames,
//   scripts, sounds, masks) for two seconds of frames, is drawn every frame
//   and answers the host's variable reads and calls, all within the
//   player's bounds.
// - FUZZ_FLASH_CACHE: a cache file read with a fixed movie; whatever of it
//   the player keeps is drawn, and a refused cache leaves the movie to
//   tessellate itself.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "audio/wavFile.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "fuzzTarget.h"
#include "support/testSupport.h"
#include "swf/gameswf.h"
#include "swfDescription.h"

namespace
{
/// Takes every call and draws nothing; checks what the player hands over.
class CountingRenderHandler : public gameswf::render_handler
{
public:
   // Sums the counts of mesh strips and triangle lists over the whole run; line strips are not
   // added.
   U64 corners = 0;
   // Adds nothing to its base; the handler only needs an object whose pointer is not null, so that
   // the fill and draw checks can spot a missing bitmap.
   struct Bitmap : gameswf::bitmap_info
   {
   };
   gameswf::bitmap_info* create_bitmap_info_empty() override { return new Bitmap; }
   gameswf::bitmap_info* create_bitmap_info_alpha(S32 w, S32 h, const U8* data) override
   {
      // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, 6 & 5 is 4
      // and fails. Zero would pass that test, so sizes of 0 and below are caught first.
      if (w <= 0 || h <= 0 || (w & (w - 1)) || (h & (h - 1)) || !data)
         fuzzFail("an alpha image that is empty or no power of two");
      return new Bitmap;
   }
   gameswf::bitmap_info* create_bitmap_info_rgb(const gameswf::image& im) override { return check(im, 3); }
   gameswf::bitmap_info* create_bitmap_info_rgba(const gameswf::image& im) override { return check(im, 4); }
   void* create_video_handler() override { return nullptr; }
   void begin_display(gameswf::rgba, F32, F32, F32, F32, F32, F32, F32, F32) override {}
   void end_display() override {}
   void set_matrix(const gameswf::matrix&) override {}
   void set_cxform(const gameswf::cxform&) override {}
   // This handler offers no buffers: alloc_buffer and the two buffer draw calls fail the run, as
   // the player is expected to hand over its coordinates directly.
   void* alloc_buffer(S32) override { fuzzFail("alloc_buffer"); return nullptr; }
   void free_buffer(void*) override {}
   void draw_mesh_strip(const S16*, S32 count) override { corners += U64(count); }
   void draw_mesh_strip(const F32*, S32 count) override { corners += U64(count); }
   void draw_mesh_strip_buffer(void*, S32) override { fuzzFail("draw_mesh_strip_buffer"); }
   void draw_triangle_list(const S16*, S32 count) override { corners += U64(count); }
   void draw_triangle_list(const F32* coords, S32 count) override
   {
      // The count is in corners, three to a triangle: 6 is two triangles, 7 leaves one corner
      // over.
      if (count % 3)
         fuzzFail("a triangle list of broken triangles");
      // Touch every corner: the list must hold what it says.
      volatile F32 sum = 0;
      // Each corner is an x and a y, so a count of 3 reads 6 values. The volatile sum keeps the
      // compiler from dropping the reads.
      for (S32 i = 0; i < 2 * count; i++)
         sum = sum + coords[i];
      corners += U64(count);
   }
   void draw_triangle_list_buffer(void*, S32) override { fuzzFail("draw_triangle_list_buffer"); }
   void draw_line_strip(const S16* coords, S32 count) override
   {
      volatile S32 sum = 0;
      // Reads two values for each point, as in the triangle list, so that a strip shorter than its
      // count is read past its end here.
      for (S32 i = 0; i < 2 * count; i++)
         sum = sum + coords[i];
   }
   void fill_style_disable(S32 side) override { checkSide(side); }
   void fill_style_color(S32 side, gameswf::rgba) override { checkSide(side); }
   void fill_style_bitmap(S32 side, gameswf::bitmap_info* bitmap, const gameswf::matrix&, gameswf::bitmap_wrap_mode) override
   {
      checkSide(side);
      if (!bitmap)
         fuzzFail("a bitmap fill without its bitmap");
   }
   void line_style_disable() override {}
   void line_style_color(gameswf::rgba) override {}
   void line_style_width(F32) override {}
   void draw_bitmap(const gameswf::matrix&, gameswf::bitmap_info* bitmap, const gameswf::rect&, const gameswf::rect&,
                    gameswf::rgba) override
   {
      if (!bitmap)
         fuzzFail("draw_bitmap without its bitmap");
   }
   void set_antialiased(bool) override {}
   void begin_submit_mask() override {}
   void end_submit_mask() override {}
   void disable_mask() override {}

private:
   // A fill style belongs to one of the two sides of an edge, numbered 0 and 1.
   static void checkSide(S32 side)
   {
      if (side != 0 && side != 1)
         fuzzFail("a fill side other than 0 or 1");
   }
   static gameswf::bitmap_info* check(const gameswf::image& im, S32 bytes)
   {
      // The pitch may exceed the pixels of a row but not fall short: 3 RGB pixels need at least 9
      // bytes, and with a pitch of 12 and a height of 2 the data must hold 24. The first tests
      // rule out negative values before the casts to size_t.
      if (im.m_width <= 0 || im.m_height <= 0 || im.m_pitch < im.m_width * bytes ||
          im.m_data.size() < size_t(im.m_pitch) * size_t(im.m_height))
         fuzzFail("an image whose pixels do not fit its size");
      return new Bitmap;
   }
};

/// Answers handles for sounds and checks what it is asked to play.
class CountingSoundHandler : public gameswf::sound_handler
{
public:
   // Handles run from 0 to made - 1. Deleting a sound doesn't lower the count, so no handle is
   // given twice.
   S32 made = 0;
   S32 create_sound(void* data, S32 bytes, S32, format_type, S32, bool) override
   {
      volatile U8 sum = 0;
      // Reads each byte the player says it hands over; a count of 0 reads nothing.
      for (S32 i = 0; i < bytes; i++)
         sum = sum + static_cast<U8*>(data)[i];
      return made++;
   }
   void append_sound(S32, void*, S32) override {}
   void play_sound(S32 handle, S32) override { check(handle); }
   void set_volume(S32, S32) override {}
   void stop_sound(S32 handle) override { check(handle); }
   void delete_sound(S32 handle) override { check(handle); }
   S32 get_stream_position() override { return 0; }
   void stop_all_sounds() override {}
   void delete_all_sounds() override {}

private:
   void check(S32 handle) const
   {
      // Checks only that the handle was once given out; a handle already deleted still passes.
      if (handle < 0 || handle >= made)
         fuzzFail("a sound handle the handler never made");
   }
};

// Both handlers are global because the player is given their addresses once and uses them for each
// later input. Their counts therefore go on from one input to the next.
CountingRenderHandler gRender;
CountingSoundHandler gSound;

void registerHost()
{
   // The fuzz entry points call this each time; the flag makes the registration happen once per
   // process.
   static bool done = false;
   if (done)
      return;
   done = true;
   gameswf::set_render_handler(&gRender);
   gameswf::set_sound_handler(&gSound);
   gameswf::register_fscommand_callback([](gameswf::movie_root*, const char*, const char*) {});
   gameswf::register_mouse_callbacks([]() {}, []() {});
   static U32 clock = 0;
   gameswf::clock_hooks hooks;
   // Time moves 7 ms with each query and never follows the real clock, so scripts see time pass
   // without the run depending on the machine's speed. The clock is static and is not set back
   // between inputs.
   hooks.get_ticks_ms = []() { return clock += 7; };
   gameswf::register_clock_hooks(hooks);
}

/// Plays a movie for two seconds of frames, drawing each and asking its variables.
void play(gameswf::movie_definition* def)
{
   gameswf::movie_root* root = def->create_instance();
   const S32 frames = def->get_frame_count();
   const char* args[] = {"1", "two"};
   // 24 steps of 1/12 second make the two seconds, whatever frame rate the movie asks for.
   for (int step = 0; step < 24; step++)
   {
      root->advance(1.0f / 12.0f);
      root->display();
      const S32 frame = root->get_current_frame();
      // A movie that reports no frames has no upper limit to check, so only a negative frame fails
      // then.
      if (frame < 0 || (frames > 0 && frame >= frames))
         fuzzFail("the current frame lies outside the movie");
      root->get_variable("_root.done");
      // The scripts seed defines f with two parameters; in a movie without it, the call must
      // simply do no harm.
      if (step == 6)
         root->call_method("f", "%d %s", 2, args);
      // The target may lie beyond the end: from frame 2 of a three-frame movie this asks for frame
      // 5.
      if (step == 12)
         root->goto_frame(frame + 3, false, gameswf::PLAY);
   }
   // Releases only the instance. The definition stays with the caller, which may still need it, as
   // the cache seeds do to write their cache.
   root->pre_release();
   root->drop_ref();
}

// ---- seeds ------------------------------------------------------------------------------------------

/// Fixture files for the seed movies (absolute paths), written once.
const std::string& fixtures()
{
   // Static, so the folder and its files stay until the program ends and later builds can read
   // them. An empty path means that the files are not written yet.
   static testSupport::TempFolder folder("swf_fuzz_seeds");
   static std::string path;
   if (path.empty())
   {
      path = folder.path().string();
      GBitmap image(3, 2);
      // 18 bytes are 3 by 2 pixels of 3 bytes each.
      std::memset(image.getWritableBits(), 200, 18);
      FileStream out;
      if (out.open((path + "/image.png").c_str(), File::FileWrite))
         image.writePNG(out);
      out.close();
      // The 60 samples not named are zero.
      const S16 tone[64] = {0, 9000, -9000, 4000};
      testSupport::writeFile(path + "/tone.wav", wavFile::write(11025, 1, tone, 64));
   }
   return path;
}

std::vector<U8> build(const std::string& description)
{
   std::vector<U8> movie;
   std::string error;
   // The descriptions are fixed, so a failed build is an error of the target and not a result of
   // fuzzing. Calling fixtures() here makes sure the image and sound exist first.
   if (!swfmaker::buildMovie(description, fixtures(), movie, error))
      fuzzFail(("a seed movie does not build: " + error).c_str());
   return movie;
}

// The compressed seed replaces the first 21 characters, "movie 100 100 rate 12", so a change to
// that line needs the same change there.
const char* const Shapes = "movie 100 100 rate 12\n"
                           "image 4 image.png\n"
                           "shape 1\n  fill 255 0 0\n  line 2 0 0 0\n  circle 50 50 30 fill 1 line 1\n"
                           "  polygon 0 0 30 0 15 20 fill 1\nend\n"
                           "shape 2\n  bitmapfill 4 repeat scale 2 2\n  rect 0 0 40 40 fill 1\nend\n"
                           "sprite 3\n  frame\n    place 1 1\n  frame\n    move 1 at 5 5\nend\n"
                           "frame\n  place 1 1 clip 2\n  place 2 2\n  place 3 3 name clip\n"
                           "frame\n  move 2 at 10 10 alpha 0.5\nframe\n  remove 2\n";

// The first frame declares f, which play() calls from outside, and loops until i reaches 10. The
// last frame sets done, the variable play() reads at each step.
const char* const Scripts = "movie 100 100 rate 12\n"
                            "sound 9 tone.wav\n"
                            "frame\n  startsound 9 loops 1\n  actions\n"
                            "    function f a b\n    push \"a\"\n    getvar\n    push \"b\"\n    getvar\n    add\n"
                            "    return\n    endfunction\n    set i 0\n    label top\n    push \"i\" \"i\"\n    getvar\n"
                            "    push 1\n    add\n    setvar\n    push \"i\"\n    getvar\n    push 10\n    less\n"
                            "    if top\n    fscommand script \"echo(1);\"\n    mouse hide\n    constants \"x\" \"y\"\n"
                            "    push \"_root\"\n    getvar\n    push \"m\" 3\n    setmember\n  end\n"
                            "frame label two\n  startsound 9 stop\n  actions\n    gotolabel two\n    play\n  end\n"
                            "frame\n  actions\n    set done true\n    stop\n  end\n";
} // namespace

#if defined(FUZZ_SWF_MOVIE)
int fuzzOne(const U8* data, size_t size)
{
   registerHost();
   gameswf::movie_definition* def = gameswf::create_movie_from_memory(data, U32(size));
   // No definition means that the reader refused the bytes, which is a valid answer to a broken
   // movie.
   if (!def)
      return 0;
   play(def);
   def->drop_ref();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   testSupport::startResourceServices();
   seeds.add("shapes.swf", build(Shapes));
   seeds.add("scripts.swf", build(Scripts));
   // This seed reads its font from an absolute system path; the image and sound of the others come
   // from fixtures().
   seeds.add("text.swf", build("movie 200 100\nfont 5 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \"Ab\"\n"
                               "text 6 font 5 size 20 color 255 255 255 at 10 50 \"AbbA\"\nplace 1 6\n"));
   // Swaps the 21 characters of the first line, without its line break, for the same line with
   // compressed added.
   seeds.add("compressed.swf", build(std::string(Shapes).replace(0, 21, "movie 100 100 rate 12 compressed")));
}
#elif defined(FUZZ_FLASH_CACHE)
namespace
{
const std::vector<U8>& cacheMovie()
{
   // Built on the first call and kept, so each input is read against the same movie. Starting the
   // services inside lets either entry point come first.
   static const std::vector<U8> movie = [] {
      testSupport::startResourceServices();
      return build(Shapes);
   }();
   return movie;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   registerHost();
   const std::vector<U8>& movie = cacheMovie();
   // Reset before the movie is created, so that the count checked below belongs to this input
   // alone.
   gameswf::reset_counters();
   gameswf::movie_definition* def =
      gameswf::create_movie_from_memory(movie.data(), U32(movie.size()), data, U32(size));
   // The movie itself is known to be good, so unlike in the movie target a null here is a failure:
   // a bad cache may cost the meshes but not the movie.
   if (!def)
      fuzzFail("the movie is refused for its cache");
   const bool loaded = def->is_cache_loaded();
   play(def);
   // The check goes one way: a cache that was taken may still leave shapes to tessellate.
   if (!loaded && gameswf::get_counters().shapes_tessellated == 0)
      fuzzFail("a refused cache left shapes without their meshes");
   def->drop_ref();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   // play() displays the movie, so the handlers must be registered before it, as in fuzzOne.
   registerHost();
   const std::vector<U8>& movie = cacheMovie();
   gameswf::movie_definition* def = gameswf::create_movie_from_memory(movie.data(), U32(movie.size()));
   // Played before the cache is written, so that the shapes have been drawn by then.
   play(def);
   std::vector<U8> cache;
   gameswf::tu_file* out = gameswf::make_memory_writer(&cache);
   def->output_cached_data(out, gameswf::cache_options());
   delete out;
   def->drop_ref();
   seeds.add("shapes.csh", cache);
   // Ends in the middle of the data, without the end marker, to lead the fuzzer to the checks for
   // short input.
   seeds.add("cut.csh", std::vector<U8>(cache.begin(), cache.begin() + cache.size() / 2));
   // A header followed at once by the end marker: well formed, but with no record for any shape.
   seeds.add("empty.csh", std::vector<U8>{'g', 's', 'c', 8, 0xFF, 0xFF});
}
#endif
