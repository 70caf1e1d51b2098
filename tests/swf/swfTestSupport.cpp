/*
 * Turns movie descriptions into bytes and definitions, and plays the player's host while a test
 * runs. A description goes through makeMovie, which builds it against a folder of small fixture
 * files, and loadMovie hands the bytes to the player. The handlers answer drawing and sound calls
 * by writing text lines that tests compare. PlayerSession registers the remaining hooks, which
 * find the running test through one shared Session, so only one PlayerSession can be in use at a
 * time.
 */
#include "swf/swfTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <map>

#include "audio/wavFile.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "support/testSupport.h"
#include "swfDescription.h"

namespace swfTest
{
const char* const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace
{
/// The fixture folder, written once per program.
std::string fixtureFolder()
{
   static testSupport::TempFolder folder("swf_fixtures");
   static bool written = false;
   if (!written)
   {
      // Set before the work: a failed write is reported once and not tried again.
      written = true;
      GBitmap image(4, 2);
      // Three bytes per pixel, 4 * 2 * 3 = 24 in all. They are copied as one block, which relies
      // on the 12-byte rows lying back to back.
      const U8 pixels[24] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
                             0,   0, 0, 0, 0,   0, 0, 0, 0,   0,   0,   0};
      std::memcpy(image.getWritableBits(), pixels, sizeof(pixels));
      FileStream out;
      EXPECT_TRUE(out.open(folder.file("check.png").c_str(), File::FileWrite));
      EXPECT_TRUE(image.writePNG(out));
      out.close();
      // A tenth of a second at 22050 Hz. Steps of 0.1 radian give about 63 samples a wave, roughly
      // 351 Hz, and 8000 stays well inside 16 bits.
      std::vector<S16> tone(2205);
      for (size_t i = 0; i < tone.size(); i++)
         tone[i] = S16(8000 * std::sin(F64(i) * 0.1));
      EXPECT_TRUE(testSupport::writeFile(folder.file("tone.wav"), wavFile::write(22050, 1, tone.data(), U32(tone.size()))));
   }
   return folder.path().string();
}

// The callbacks capture nothing, so this is how they reach the running test's log, counters and
// files.
struct Session
{
   PlayerSession* current = nullptr;
   std::map<std::string, std::vector<U8>> files;
};

Session& session()
{
   static Session s;
   return s;
}
} // namespace

std::vector<U8> makeMovie(const std::string& description)
{
   std::vector<U8> movie;
   std::string error;
   EXPECT_TRUE(swfmaker::buildMovie(description, fixtureFolder(), movie, error)) << error;
   return movie;
}

gameswf::movie_definition* loadMovie(const std::string& description)
{
   // The bytes are freed on return, while the definition lives on. A refused movie gives null,
   // which the caller has to check.
   const std::vector<U8> bytes = makeMovie(description);
   return gameswf::create_movie_from_memory(bytes.data(), U32(bytes.size()));
}

// ---- the recording render handler ----------------------------------------------------------------

namespace
{
// Keeps the size, not the pixels, so that fills and draws can name the bitmap they were given.
class RecordedBitmap : public gameswf::bitmap_info
{
public:
   S32 width, height;
   RecordedBitmap(S32 w, S32 h) : width(w), height(h) {}
};
} // namespace

RecordingRenderHandler::~RecordingRenderHandler() = default;

void RecordingRenderHandler::add(const char* format, ...)
{
   // Longer lines are cut to 255 characters.
   char line[256];
   va_list args;
   va_start(args, format);
   std::vsnprintf(line, sizeof(line), format, args);
   va_end(args);
   calls.push_back(line);
}

// Longer call names match too: create_bitmap_info_rgb also finds create_bitmap_info_rgba lines. An
// empty prefix finds every line.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
   std::vector<std::string> out;
   for (const std::string& line : lines)
      if (line.compare(0, prefix.size(), prefix) == 0)
         out.push_back(line);
   return out;
}

gameswf::bitmap_info* RecordingRenderHandler::create_bitmap_info_empty()
{
   add("create_bitmap_info_empty");
   return new RecordedBitmap(0, 0);
}

gameswf::bitmap_info* RecordingRenderHandler::create_bitmap_info_alpha(S32 width, S32 height, const U8*)
{
   add("create_bitmap_info_alpha %d %d", width, height);
   return new RecordedBitmap(width, height);
}

gameswf::bitmap_info* RecordingRenderHandler::create_bitmap_info_rgb(const gameswf::image& im)
{
   add("create_bitmap_info_rgb %d %d", im.m_width, im.m_height);
   return new RecordedBitmap(im.m_width, im.m_height);
}

gameswf::bitmap_info* RecordingRenderHandler::create_bitmap_info_rgba(const gameswf::image& im)
{
   add("create_bitmap_info_rgba %d %d", im.m_width, im.m_height);
   return new RecordedBitmap(im.m_width, im.m_height);
}

void RecordingRenderHandler::begin_display(gameswf::rgba bg, F32 vx, F32 vy, F32 vw, F32 vh, F32 x0, F32 x1, F32 y0,
                                           F32 y1)
{
   // The area starts over with each display and can be read after it; the recorded lines keep
   // growing until the test clears them.
   triangleArea = 0;
   triangleCorners.clear();
   add("begin_display %d %d %d %d %g %g %g %g %g %g %g %g", bg.m_r, bg.m_g, bg.m_b, bg.m_a, vx, vy, vw, vh, x0, x1,
       y0, y1);
}

void RecordingRenderHandler::end_display() { add("end_display"); }

void RecordingRenderHandler::set_matrix(const gameswf::matrix& m)
{
   // Kept because triangles arrive in coordinates that this matrix still has to place on the
   // stage.
   mMatrix = m;
   add("set_matrix %g %g %g %g %g %g", m.m_[0][0], m.m_[0][1], m.m_[0][2], m.m_[1][0], m.m_[1][1], m.m_[1][2]);
}

void RecordingRenderHandler::set_cxform(const gameswf::cxform& cx)
{
   add("set_cxform %g %g %g %g %g %g %g %g", cx.m_[0][0], cx.m_[1][0], cx.m_[2][0], cx.m_[3][0], cx.m_[0][1],
       cx.m_[1][1], cx.m_[2][1], cx.m_[3][1]);
}

void RecordingRenderHandler::draw_mesh_strip(const S16*, S32 count) { add("draw_mesh_strip %d", count); }
void RecordingRenderHandler::draw_mesh_strip(const F32*, S32 count) { add("draw_mesh_strip %d", count); }
// These corners add nothing to the area; the F32 overload does the measuring.
void RecordingRenderHandler::draw_triangle_list(const S16*, S32 count) { add("draw_triangle_list %d", count); }

void RecordingRenderHandler::draw_triangle_list(const F32* c, S32 count)
{
   triangleCorners.push_back(count);
   // count is in corners, each two floats. An unfinished triangle at the end is left out.
   for (S32 t = 0; t + 2 < count; t += 3)
   {
      // The area in stage twips, through the current matrix.
      gameswf::point p[3];
      for (S32 k = 0; k < 3; k++)
         p[k] = mMatrix.transform(gameswf::point{c[2 * (t + k)], c[2 * (t + k) + 1]});
      // Half the cross product of two edges, without its sign, so winding does not matter: (0,0),
      // (20,0), (0,20) gives 0.5 * 400 = 200, half a pixel.
      triangleArea += 0.5 * std::fabs(F64(p[1].m_x - p[0].m_x) * (p[2].m_y - p[0].m_y) -
                                      F64(p[2].m_x - p[0].m_x) * (p[1].m_y - p[0].m_y));
   }
   add("draw_triangle_list %d", count);
}

void RecordingRenderHandler::draw_line_strip(const S16* c, S32 count)
{
   // Reads the first point whatever the count, so a strip needs at least one.
   add("draw_line_strip %d from %d %d", count, c[0], c[1]);
}

void RecordingRenderHandler::fill_style_disable(S32 side) { add("fill_style_disable %d", side); }

void RecordingRenderHandler::fill_style_color(S32 side, gameswf::rgba c)
{
   add("fill_style_color %d %d %d %d %d", side, c.m_r, c.m_g, c.m_b, c.m_a);
}

void RecordingRenderHandler::fill_style_bitmap(S32 side, gameswf::bitmap_info* bitmap, const gameswf::matrix& m,
                                               gameswf::bitmap_wrap_mode mode)
{
   // Holds for bitmaps this handler created; another kind, or null, must not be passed.
   const RecordedBitmap* b = static_cast<RecordedBitmap*>(bitmap);
   // Adding 0 prints a negative zero as 0.
   add("fill_style_bitmap %d %dx%d %g %g %g %g %g %g %s", side, b->width, b->height, m.m_[0][0] + 0.0, m.m_[0][1] + 0.0,
       m.m_[0][2] + 0.0, m.m_[1][0] + 0.0, m.m_[1][1] + 0.0, m.m_[1][2] + 0.0,
       mode == gameswf::WRAP_CLAMP ? "clamp" : "repeat");
}

void RecordingRenderHandler::line_style_disable() { add("line_style_disable"); }

void RecordingRenderHandler::line_style_color(gameswf::rgba c)
{
   add("line_style_color %d %d %d %d", c.m_r, c.m_g, c.m_b, c.m_a);
}

void RecordingRenderHandler::line_style_width(F32 width) { add("line_style_width %g", width); }

void RecordingRenderHandler::draw_bitmap(const gameswf::matrix& m, gameswf::bitmap_info* bitmap,
                                         const gameswf::rect& coords, const gameswf::rect&, gameswf::rgba color)
{
   const RecordedBitmap* b = static_cast<RecordedBitmap*>(bitmap);
   // Uses the matrix passed in, not the one from set_matrix, on the corner of least x and y.
   const gameswf::point at = m.transform(gameswf::point{coords.m_x_min, coords.m_y_min});
   add("draw_bitmap %dx%d at %.0f %.0f color %d %d %d %d", b->width, b->height, at.m_x, at.m_y, color.m_r, color.m_g,
       color.m_b, color.m_a);
}

void RecordingRenderHandler::begin_submit_mask() { add("begin_submit_mask"); }
void RecordingRenderHandler::end_submit_mask() { add("end_submit_mask"); }
void RecordingRenderHandler::disable_mask() { add("disable_mask"); }

// ---- the recording sound handler -------------------------------------------------------------------

S32 RecordingSoundHandler::create_sound(void* data, S32 bytes, S32 samples, format_type format, S32 rate, bool stereo)
{
   char line[128];
   std::snprintf(line, sizeof(line), "create_sound %d bytes %d samples format %d %d Hz %s", bytes, samples,
                 S32(format), rate, stereo ? "stereo" : "mono");
   calls.push_back(line);
   // The length is in bytes, not samples. The data is copied, so a test can look at it after the
   // player is done with its own.
   sounds.emplace_back(static_cast<U8*>(data), static_cast<U8*>(data) + bytes);
   // The handle is the index in sounds. Deleting records a line and removes nothing, so a handle
   // is not reused.
   return S32(sounds.size() - 1);
}

void RecordingSoundHandler::play_sound(S32 handle, S32 loops)
{
   calls.push_back("play_sound " + std::to_string(handle) + " " + std::to_string(loops));
}

void RecordingSoundHandler::stop_sound(S32 handle) { calls.push_back("stop_sound " + std::to_string(handle)); }
void RecordingSoundHandler::delete_sound(S32 handle) { calls.push_back("delete_sound " + std::to_string(handle)); }

// ---- the session ----------------------------------------------------------------------------------

U32 PlayerSession::clockMs = 0;

PlayerSession::PlayerSession()
{
   gameswf::reset_host();
   gameswf::reset_counters();
   // Static and shared by all sessions, so each test starts it at 0.
   clockMs = 0;
   session().current = this;
   session().files.clear();
   gameswf::register_log_callback([](bool error, const char* message) {
      // A message arriving with no session is dropped. The fscommand and mouse callbacks have no
      // such check and need a live one.
      if (session().current)
         session().current->log.push_back(std::string(error ? "error: " : "") + message);
   });
   gameswf::register_fscommand_callback([](gameswf::movie_root*, const char* command, const char* arguments) {
      session().current->commands.push_back(std::string(command) + "|" + arguments);
   });
   gameswf::register_mouse_callbacks([]() { session().current->hides++; }, []() { session().current->shows++; });
   gameswf::clock_hooks clock;
   clock.get_ticks_ms = []() { return clockMs; };
   gameswf::register_clock_hooks(clock);
   gameswf::register_file_opener_callback([](const char* path) -> gameswf::tu_file* {
      // Matched by the exact name given to addFile; null tells the player that the file cannot be
      // opened.
      auto it = session().files.find(path);
      if (it == session().files.end())
         return nullptr;
      return gameswf::make_memory_reader(it->second.data(), U32(it->second.size()));
   });
}

PlayerSession::~PlayerSession()
{
   // Reset while current still points here, so a message logged during the reset has somewhere to
   // go.
   gameswf::reset_host();
   session().current = nullptr;
   session().files.clear();
}

void PlayerSession::addFile(const std::string& name, std::vector<U8> bytes) { session().files[name] = std::move(bytes); }

bool PlayerSession::logMentions(const std::string& text) const
{
   for (const std::string& line : log)
      if (line.find(text) != std::string::npos)
         return true;
   return false;
}
} // namespace swfTest
