// The movie player's interface: what a host sees of it (see swf.h for the
// concepts). The names follow the player's own style (snake_case), the one
// the host's adapters are written against.
#pragma once

#include <vector>

#include "platform/types.h"

namespace gameswf
{
// ---- plain values ------------------------------------------------------------------------------

struct rgba
{
   U8 m_r = 255, m_g = 255, m_b = 255, m_a = 255;
   rgba() = default;
   rgba(U8 r, U8 g, U8 b, U8 a) : m_r(r), m_g(g), m_b(b), m_a(a) {}
   bool operator==(const rgba& o) const { return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b && m_a == o.m_a; }
};

struct point
{
   F32 m_x = 0, m_y = 0;
};

/// An axis-aligned rectangle (twips in movie space).
struct rect
{
   F32 m_x_min = 0, m_x_max = 0, m_y_min = 0, m_y_max = 0;
};

/// A 2x3 affine transform, rows (a, b, tx) and (c, d, ty):
/// x' = a x + b y + tx, y' = c x + d y + ty.
struct matrix
{
   F32 m_[2][3] = {{1, 0, 0}, {0, 1, 0}};

   void set_identity();
   bool is_identity() const;
   /// this := this × other (other applies first).
   void concatenate(const matrix& other);
   void concatenate_translation(F32 tx, F32 ty);
   void concatenate_scale(F32 sx, F32 sy);
   point transform(const point& p) const;
   /// The inverse of other (the identity for a singular one).
   void set_inverse(const matrix& other);
};

/// A colour transform: per channel (r, g, b, a) a multiply term [0] and an
/// add term [1] in 0..255 units.
struct cxform
{
   F32 m_[4][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};

   void set_identity();
   /// this := this after other: the result applies other first, then this.
   void concatenate(const cxform& other);
   rgba transform(const rgba& color) const;
};

/// A copy of pixels: 8-bit alpha, RGB or RGBA, rows top first.
struct image
{
   enum kind
   {
      ALPHA,
      RGB,
      RGBA,
   };
   kind m_type = RGB;
   S32 m_width = 0, m_height = 0;
   /// Bytes per row.
   S32 m_pitch = 0;
   std::vector<U8> m_data;

   image() = default;
   image(kind type, S32 width, S32 height);
   static S32 bytes_per_pixel(kind type) { return type == ALPHA ? 1 : (type == RGB ? 3 : 4); }
   U8* row(S32 y) { return m_data.data() + size_t(y) * size_t(m_pitch); }
   const U8* row(S32 y) const { return m_data.data() + size_t(y) * size_t(m_pitch); }
};

// ---- counted objects --------------------------------------------------------------------------

/// Intrusively counted; created with one reference, deleted with the last.
class ref_counted
{
public:
   ref_counted() = default;
   ref_counted(const ref_counted&) = delete;
   ref_counted& operator=(const ref_counted&) = delete;
   void add_ref() const { m_ref_count++; }
   void drop_ref() const;
   S32 get_ref_count() const { return m_ref_count; }

protected:
   virtual ~ref_counted() = default;

private:
   mutable S32 m_ref_count = 1;
};

/// An image of a movie as the render handler holds it (a texture made on
/// first use). Bitmaps belong to the render handler that made them.
class bitmap_info : public ref_counted
{
public:
   /// The player's hook before its last reference goes.
   virtual void pre_release() {}
   /// Drops the GL copy; it is made again from the kept image when next drawn.
   virtual void release_texture() {}
};

// ---- the host's drawing --------------------------------------------------------------------------

enum bitmap_wrap_mode
{
   WRAP_REPEAT,
   WRAP_CLAMP,
};

class render_handler
{
public:
   virtual ~render_handler() = default;

   virtual bitmap_info* create_bitmap_info_empty() = 0;
   /// width > 0, height > 0, powers of two; data holds width × height bytes.
   virtual bitmap_info* create_bitmap_info_alpha(S32 width, S32 height, const U8* data) = 0;
   virtual bitmap_info* create_bitmap_info_rgb(const image& im) = 0;
   virtual bitmap_info* create_bitmap_info_rgba(const image& im) = 0;
   /// The player plays no video; a handler answers none.
   virtual void* create_video_handler() = 0;

   /// Draws into the window rectangle (left, bottom, width, height, window
   /// pixels from the bottom) the movie frame x0..x1, y0..y1 (twips);
   /// a background alpha of 0 draws no background.
   virtual void begin_display(rgba background, F32 viewport_x, F32 viewport_y, F32 viewport_width,
                              F32 viewport_height, F32 x0, F32 x1, F32 y0, F32 y1) = 0;
   virtual void end_display() = 0;

   virtual void set_matrix(const matrix& m) = 0;
   virtual void set_cxform(const cxform& cx) = 0;

   virtual void* alloc_buffer(S32 bytes) = 0;
   virtual void free_buffer(void* buffer) = 0;
   /// coords: vertex_count (x, y) pairs.
   virtual void draw_mesh_strip(const S16* coords, S32 vertex_count) = 0;
   virtual void draw_mesh_strip(const F32* coords, S32 vertex_count) = 0;
   virtual void draw_mesh_strip_buffer(void* buffer, S32 vertex_count) = 0;
   virtual void draw_triangle_list(const S16* coords, S32 vertex_count) = 0;
   virtual void draw_triangle_list(const F32* coords, S32 vertex_count) = 0;
   virtual void draw_triangle_list_buffer(void* buffer, S32 vertex_count) = 0;
   virtual void draw_line_strip(const S16* coords, S32 vertex_count) = 0;

   /// side 0 is the left fill (the one meshes use), 1 the right.
   virtual void fill_style_disable(S32 side) = 0;
   virtual void fill_style_color(S32 side, rgba color) = 0;
   /// m maps movie coordinates to bitmap pixels.
   virtual void fill_style_bitmap(S32 side, bitmap_info* bitmap, const matrix& m, bitmap_wrap_mode mode) = 0;
   virtual void line_style_disable() = 0;
   virtual void line_style_color(rgba color) = 0;
   virtual void line_style_width(F32 width) = 0;

   /// The bitmap's uv part over the rectangle coords (movie space through m).
   virtual void draw_bitmap(const matrix& m, bitmap_info* bitmap, const rect& coords, const rect& uv,
                            rgba color) = 0;
   virtual void set_antialiased(bool enable) = 0;

   /// Shapes between begin and end draw the mask; later ones show only inside it.
   virtual void begin_submit_mask() = 0;
   virtual void end_submit_mask() = 0;
   virtual void disable_mask() = 0;
};

// ---- the host's sound -------------------------------------------------------------------------

class sound_handler
{
public:
   enum format_type
   {
      FORMAT_RAW = 0,
      FORMAT_ADPCM = 1,
      FORMAT_MP3 = 2,
      FORMAT_UNCOMPRESSED = 3,
      FORMAT_NELLYMOSER = 6,
      /// 16-bit samples in the machine's byte order.
      FORMAT_NATIVE16 = 7,
   };
   /// The handle a movie's sound stream is marked with: playing it selects
   /// the stream (the next sound played) instead of a sound.
   static constexpr S32 STREAM_MARKER = 2147483647;

   virtual ~sound_handler() = default;

   /// The handle (0 or more) of a sound made of the data; -1 for none.
   virtual S32 create_sound(void* data, S32 data_bytes, S32 sample_count, format_type format, S32 sample_rate,
                            bool stereo) = 0;
   virtual void append_sound(S32 sound_handle, void* data, S32 data_bytes) = 0;
   /// loop_count further plays after the first.
   virtual void play_sound(S32 sound_handle, S32 loop_count) = 0;
   /// volume 0..100.
   virtual void set_volume(S32 sound_handle, S32 volume) = 0;
   virtual void stop_sound(S32 sound_handle) = 0;
   virtual void delete_sound(S32 sound_handle) = 0;
   /// Milliseconds into the stream; 0 without one.
   virtual S32 get_stream_position() = 0;
   virtual void stop_all_sounds() = 0;
   virtual void delete_all_sounds() = 0;
};

// ---- files ------------------------------------------------------------------------------------

/// A file the player reads or writes through the host's callbacks.
class tu_file
{
public:
   enum
   {
      NO_ERROR = 0,
      SEEK_ERROR = 4,
   };
   typedef S32 (*read_func)(void* dst, S32 bytes, void* appdata);
   typedef S32 (*write_func)(const void* src, S32 bytes, void* appdata);
   typedef S32 (*seek_func)(S32 position, void* appdata);
   typedef S32 (*seek_to_end_func)(void* appdata);
   typedef S32 (*tell_func)(void* appdata);
   typedef bool (*get_eof_func)(void* appdata);
   typedef S32 (*close_func)(void* appdata);

   tu_file(void* appdata, read_func read, write_func write, seek_func seek, seek_to_end_func seek_to_end,
           tell_func tell, get_eof_func get_eof, close_func close);
   /// Closes the file when it is still open.
   ~tu_file();
   tu_file(const tu_file&) = delete;
   tu_file& operator=(const tu_file&) = delete;

   /// Bytes actually transferred.
   S32 read_bytes(void* dst, S32 bytes);
   S32 write_bytes(const void* src, S32 bytes);
   /// NO_ERROR or SEEK_ERROR.
   S32 set_position(S32 position);
   S32 go_to_end();
   S32 get_position();
   bool get_eof();
   S32 close();

   /// The rest of the file from the current position, at most limit bytes;
   /// false when more remain (or nothing could be read of a file that has more).
   bool read_rest(std::vector<U8>& out, U32 limit);

private:
   void* m_appdata;
   read_func m_read;
   write_func m_write;
   seek_func m_seek;
   seek_to_end_func m_seek_to_end;
   tell_func m_tell;
   get_eof_func m_get_eof;
   close_func m_close;
   bool m_open = true;
};

/// A read-only file over memory the caller keeps.
tu_file* make_memory_reader(const U8* data, U32 size);
/// A file that appends what is written to out (the caller's).
tu_file* make_memory_writer(std::vector<U8>* out);

// ---- movies -------------------------------------------------------------------------------------

class movie_root;

enum play_state
{
   PLAY = 0,
   STOP = 1,
};

struct cache_options
{
   bool m_include_font_bitmaps = true;
};

/// A parsed movie: its characters, frames and their tags.
class movie_definition : public ref_counted
{
public:
   virtual S32 get_version() const = 0;
   virtual S32 get_width_pixels() const = 0;
   virtual S32 get_height_pixels() const = 0;
   virtual S32 get_frame_count() const = 0;
   virtual F32 get_frame_rate() const = 0;
   virtual S32 get_bitmap_info_count() const = 0;
   virtual bitmap_info* get_bitmap_info(S32 index) const = 0;
   /// A new instance (one reference, the caller's); none when it cannot be made.
   virtual movie_root* create_instance() = 0;
   /// Writes the cache file: "gsc", version 8, one record per character, -1.
   virtual void output_cached_data(tu_file* out, const cache_options& options) = 0;
   /// Whether the cache given at creation was read whole (a refused one is forgotten).
   virtual bool is_cache_loaded() const = 0;
   virtual void pre_release() {}
};

/// A running movie: its timeline, display list, variables and scripts.
class movie_root : public ref_counted
{
public:
   virtual movie_definition* get_movie_definition() const = 0;
   /// Moves the timeline on by seconds of movie time.
   virtual void advance(F32 seconds) = 0;
   /// Draws the current frame through the render handler (without one, only
   /// prepares what drawing needs).
   virtual void display() = 0;
   /// 0-based.
   virtual S32 get_current_frame() const = 0;
   /// Jumps to the frame (a frame outside the movie stays where it is); the
   /// frame's actions run now or at the next advance; the timeline is left in state.
   virtual void goto_frame(S32 frame, bool run_actions_now, play_state state) = 0;
   /// False when there is no such label.
   virtual bool goto_labeled_frame(const char* label, bool run_actions_now, play_state state) = 0;
   virtual play_state get_play_state() const = 0;
   virtual void set_play_state(play_state state) = 0;
   virtual void set_background_alpha(F32 alpha) = 0;
   virtual F32 get_background_alpha() const = 0;
   /// Window pixels, from the bottom.
   virtual void set_display_viewport(F32 x, F32 y, F32 width, F32 height) = 0;
   /// x, y in movie pixels; bit 0 the left button, bit 1 the right.
   virtual void notify_mouse_state(S32 x, S32 y, S32 buttons) = 0;
   /// A Flash key code pressed (down) or released.
   virtual void notify_key_event(S32 key, bool down) = 0;
   /// A dotted path ("_root.done"): the last part names the variable.
   virtual void set_variable(const char* path, const char* value) = 0;
   /// The variable's text ("" when unset); valid until the next call.
   virtual const char* get_variable(const char* path) = 0;
   /// Calls the movie's function with argc texts converted by the format's
   /// types ("%d", "%f", "%s", "%b"); its result as text, valid until the next call.
   virtual const char* call_method(const char* name, const char* format, S32 argc, const char* const* argv) = 0;
   /// The player's hook before its last reference goes: stops what it runs.
   virtual void pre_release() = 0;
   virtual void set_userdata(void* data) = 0;
   virtual void* get_userdata() const = 0;
};

// ---- the host's hooks ----------------------------------------------------------------------------

typedef void (*log_callback)(bool error, const char* message);
typedef void (*fscommand_callback)(movie_root* movie, const char* command, const char* arguments);
/// A file for the path, or none.
typedef tu_file* (*file_opener_callback)(const char* path);
typedef void (*mouse_callback)();
/// The text as a number; false when it is not one.
typedef bool (*string_to_number_callback)(const char* text, F64* result);

struct clock_hooks
{
   /// Milliseconds of the clock scripts time against.
   U32 (*get_ticks_ms)() = nullptr;
   F64 (*get_ticks_s)() = nullptr;
   void (*sleep)(S32 ms) = nullptr;
   /// Milliseconds of the profiling clock.
   U64 (*get_profile_ticks)() = nullptr;
   F64 (*profile_ticks_to_seconds)(U64 ticks) = nullptr;
};

void register_log_callback(log_callback callback);
log_callback get_log_callback();
void register_fscommand_callback(fscommand_callback callback);
fscommand_callback get_fscommand_callback();
void register_file_opener_callback(file_opener_callback callback);
file_opener_callback get_file_opener_callback();
/// Called by the scripts' Mouse.hide and Mouse.show.
void register_mouse_callbacks(mouse_callback hide, mouse_callback show);
mouse_callback get_hide_mouse_callback();
mouse_callback get_show_mouse_callback();
void set_render_handler(render_handler* handler);
render_handler* get_render_handler();
void set_sound_handler(sound_handler* handler);
sound_handler* get_sound_handler();
void register_clock_hooks(const clock_hooks& hooks);
const clock_hooks& get_clock_hooks();
void register_string_to_number_callback(string_to_number_callback callback);
/// Through the hook (without one: the whole text as a decimal number).
bool string_to_number(const char* text, F64* result);

/// The header of a movie file: version 0 when it is not a readable movie.
void get_movie_info(const char* path, S32* version, S32* width, S32* height, F32* frames_per_second,
                    S32* frame_count);
/// The movie read through the file opener (one reference, the caller's);
/// with a cache path the cached data are read after the movie, and a cache
/// that cannot be opened or read leaves the player to build what it needs.
movie_definition* create_movie(const char* path, const char* cache_path = nullptr);
/// The same from bytes in memory, without a cache or with the bytes of one.
movie_definition* create_movie_from_memory(const U8* data, U32 size);
movie_definition* create_movie_from_memory(const U8* data, U32 size, const U8* cache, U32 cache_size);

/// The movie the player's global services address.
void set_current_root(movie_root* root);
movie_root* get_current_root();

/// What the player has done since start-up (tests and benchmarks).
struct player_counters
{
   /// Shapes tessellated into mesh sets.
   U64 shapes_tessellated = 0;
   /// Action records run.
   U64 actions_run = 0;
};
const player_counters& get_counters();
void reset_counters();

/// Puts every hook and handler back to none (tests).
void reset_host();
} // namespace gameswf
