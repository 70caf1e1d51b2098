// Movies for the player's tests, made by swfmaker's library from
// descriptions, and handlers that record what the player asks of its host.
#pragma once

#include <string>
#include <vector>

#include "swf/gameswf.h"

namespace swfTest
{
/// Debian's DejaVu Sans (the font descriptions name).
extern const char* const FontFile;

/// The movie of a description; the folder it names its files from holds
/// "check.png" (4 x 2 RGB: red, green, blue, white / black ...) and
/// "tone.wav" (a 22050 Hz mono tone of 100 ms). Fails the test on errors.
std::vector<U8> makeMovie(const std::string& description);
/// The definition of a described movie (one reference, the caller's).
gameswf::movie_definition* loadMovie(const std::string& description);

/// The lines that start with prefix.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

/// Records every call as one line ("fill_style_color 0 255 0 0 255").
class RecordingRenderHandler : public gameswf::render_handler
{
public:
   std::vector<std::string> calls;
   /// Triangles' corner counts of draw_triangle_list, in order.
   std::vector<S32> triangleCorners;
   /// The area the triangle lists of the last display covered (twips squared).
   F64 triangleArea = 0;
   std::vector<gameswf::bitmap_info*> bitmaps;

   ~RecordingRenderHandler() override;
   std::vector<std::string> matching(const std::string& prefix) const { return linesStartingWith(calls, prefix); }
   size_t count(const std::string& prefix) const { return matching(prefix).size(); }

   gameswf::bitmap_info* create_bitmap_info_empty() override;
   gameswf::bitmap_info* create_bitmap_info_alpha(S32 width, S32 height, const U8* data) override;
   gameswf::bitmap_info* create_bitmap_info_rgb(const gameswf::image& im) override;
   gameswf::bitmap_info* create_bitmap_info_rgba(const gameswf::image& im) override;
   void* create_video_handler() override { return nullptr; }
   void begin_display(gameswf::rgba background, F32 vx, F32 vy, F32 vw, F32 vh, F32 x0, F32 x1, F32 y0,
                      F32 y1) override;
   void end_display() override;
   void set_matrix(const gameswf::matrix& m) override;
   void set_cxform(const gameswf::cxform& cx) override;
   void* alloc_buffer(S32) override { return nullptr; }
   void free_buffer(void*) override {}
   void draw_mesh_strip(const S16*, S32 count) override;
   void draw_mesh_strip(const F32*, S32 count) override;
   void draw_mesh_strip_buffer(void*, S32) override {}
   void draw_triangle_list(const S16*, S32 count) override;
   void draw_triangle_list(const F32* coords, S32 count) override;
   void draw_triangle_list_buffer(void*, S32) override {}
   void draw_line_strip(const S16* coords, S32 count) override;
   void fill_style_disable(S32 side) override;
   void fill_style_color(S32 side, gameswf::rgba color) override;
   void fill_style_bitmap(S32 side, gameswf::bitmap_info* bitmap, const gameswf::matrix& m,
                          gameswf::bitmap_wrap_mode mode) override;
   void line_style_disable() override;
   void line_style_color(gameswf::rgba color) override;
   void line_style_width(F32 width) override;
   void draw_bitmap(const gameswf::matrix& m, gameswf::bitmap_info* bitmap, const gameswf::rect& coords,
                    const gameswf::rect& uv, gameswf::rgba color) override;
   void set_antialiased(bool) override {}
   void begin_submit_mask() override;
   void end_submit_mask() override;
   void disable_mask() override;

private:
   void add(const char* format, ...);
   gameswf::matrix mMatrix;
};

/// Records sound calls; create answers handles 0, 1, 2 ...
class RecordingSoundHandler : public gameswf::sound_handler
{
public:
   std::vector<std::string> calls;
   /// The bytes of the sounds created, by handle.
   std::vector<std::vector<U8>> sounds;
   std::vector<std::string> matching(const std::string& prefix) const { return linesStartingWith(calls, prefix); }

   S32 create_sound(void* data, S32 bytes, S32 samples, format_type format, S32 rate, bool stereo) override;
   void append_sound(S32, void*, S32) override {}
   void play_sound(S32 handle, S32 loops) override;
   void set_volume(S32, S32) override {}
   void stop_sound(S32 handle) override;
   void delete_sound(S32 handle) override;
   S32 get_stream_position() override { return 0; }
   void stop_all_sounds() override { calls.push_back("stop_all_sounds"); }
   void delete_all_sounds() override {}
};

/// The player's hooks for one test: its log kept, a clock the test moves,
/// files served from memory by name; everything back to none at its end.
class PlayerSession
{
public:
   PlayerSession();
   ~PlayerSession();
   PlayerSession(const PlayerSession&) = delete;
   PlayerSession& operator=(const PlayerSession&) = delete;

   std::vector<std::string> log;
   static U32 clockMs;
   /// Files the opener serves.
   void addFile(const std::string& name, std::vector<U8> bytes);
   /// fscommand calls as "command|arguments".
   std::vector<std::string> commands;
   U32 hides = 0, shows = 0;
   bool logMentions(const std::string& text) const;
};
} // namespace swfTest
