// The player's hooks and handlers, its counters and log, and the entry
// points that read movies through the host's file opener.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "swf/swfDefinition.h"
#include "swf/swfStream.h"

namespace gameswf
{
namespace
{
// One instance of this serves the whole player. The pointers are borrowed: replacing or resetting
// them frees nothing, so a registered handler must stay alive until it is unset. Null means the
// hook is not set.
struct Host
{
   log_callback log = nullptr;
   fscommand_callback fscommand = nullptr;
   file_opener_callback opener = nullptr;
   mouse_callback hideMouse = nullptr;
   mouse_callback showMouse = nullptr;
   render_handler* render = nullptr;
   sound_handler* sound = nullptr;
   clock_hooks clock;
   // Null selects the strtod fallback in string_to_number.
   string_to_number_callback toNumber = nullptr;
   // Not counted as a reference; the root clears it in its destructor and in pre_release when it
   // is the current one.
   movie_root* currentRoot = nullptr;
   player_counters counters;
};

// A function-local static is built on first use, so hooks can be registered from another file's
// static initialisers.
Host& host()
{
   static Host h;
   return h;
}

// Without a log callback the line is dropped before any formatting. Longer text is cut to 511
// characters and the closing zero.
void logLine(bool error, const char* format, va_list args)
{
   if (!host().log)
      return;
   char line[512];
   std::vsnprintf(line, sizeof(line), format, args);
   host().log(error, line);
}

/// The whole file behind a path, through the opener; false when it cannot be read.
bool readWholeFile(const char* path, std::vector<U8>& bytes)
{
   if (!path || !host().opener)
      return false;
   tu_file* file = host().opener(path);
   if (!file)
      return false;
   const bool read = file->read_rest(bytes, detail::MaxMovieBytes);
   // The opener hands over ownership, so the file is deleted whether or not the read succeeded.
   delete file;
   return read;
}

// On success the caller gets the new object and must release it with drop_ref. A movie that fails
// to parse gives null, while a cache that fails only leaves cacheLoaded false.
movie_definition* makeDefinition(const U8* data, U32 size, const U8* cache, U32 cacheSize, bool haveCache)
{
   auto* def = new detail::MovieDefinitionImpl;
   if (!detail::readMovie(data, size, *def))
   {
      def->drop_ref();
      return nullptr;
   }
   // The cache fills in shapes the movie has already defined, so it can be read only after
   // readMovie.
   if (haveCache)
      def->cacheLoaded = detail::readCachedData(*def, cache, cacheSize);
   return def;
}
} // namespace

void register_log_callback(log_callback callback) { host().log = callback; }
log_callback get_log_callback() { return host().log; }
void register_fscommand_callback(fscommand_callback callback) { host().fscommand = callback; }
fscommand_callback get_fscommand_callback() { return host().fscommand; }
void register_file_opener_callback(file_opener_callback callback) { host().opener = callback; }
file_opener_callback get_file_opener_callback() { return host().opener; }

void register_mouse_callbacks(mouse_callback hide, mouse_callback show)
{
   host().hideMouse = hide;
   host().showMouse = show;
}

mouse_callback get_hide_mouse_callback() { return host().hideMouse; }
mouse_callback get_show_mouse_callback() { return host().showMouse; }
void set_render_handler(render_handler* handler) { host().render = handler; }
render_handler* get_render_handler() { return host().render; }
void set_sound_handler(sound_handler* handler) { host().sound = handler; }
sound_handler* get_sound_handler() { return host().sound; }
void register_clock_hooks(const clock_hooks& hooks) { host().clock = hooks; }
const clock_hooks& get_clock_hooks() { return host().clock; }
void register_string_to_number_callback(string_to_number_callback callback) { host().toNumber = callback; }

// A registered callback replaces the built-in parse entirely. Otherwise the text must be a number
// to its very end: "12" gives true, "12px" gives false although *result is then 12, and an empty
// text gives false.
bool string_to_number(const char* text, F64* result)
{
   if (host().toNumber)
      return host().toNumber(text, result);
   char* end = nullptr;
   *result = std::strtod(text, &end);
   return end != text && *end == 0;
}

void set_current_root(movie_root* root) { host().currentRoot = root; }
movie_root* get_current_root() { return host().currentRoot; }
// The reference is live: the numbers behind it change as the player works, so copy them to compare
// two moments.
const player_counters& get_counters() { return host().counters; }
void reset_counters() { host().counters = player_counters(); }
void reset_host() { host() = Host(); }

// Reads just the start of the movie and builds no definition. Any output pointer may be null, and
// all values are 0 when the file cannot be read or is not a movie.
void get_movie_info(const char* path, S32* version, S32* width, S32* height, F32* frames_per_second,
                    S32* frame_count)
{
   S32 v = 0, w = 0, h = 0, frames = 0;
   F32 fps = 0;
   std::vector<U8> bytes, body;
   U32 declared = 0;
   if (readWholeFile(path, bytes) && detail::readMovieHeader(bytes.data(), bytes.size(), body, v, declared))
   {
      // The body starts after the eight header bytes, and its fields lie in sequence: frame
      // rectangle, rate, frame count. The reads must keep this order.
      detail::SwfReader in(body.data(), body.size());
      const rect frame = in.readRect();
      fps = in.fixed8();
      frames = in.u16();
      // Twenty twips make a pixel: a frame from 0 to 11000 twips is 550 pixels wide.
      w = S32((frame.m_x_max - frame.m_x_min) / 20.0f);
      h = S32((frame.m_y_max - frame.m_y_min) / 20.0f);
      // One check after the reads is enough to cover all three; a short body clears every value
      // instead of returning some of them.
      if (!in.ok() || v == 0)
         v = w = h = frames = 0, fps = 0;
   }
   else
      v = 0;
   if (version)
      *version = v;
   if (width)
      *width = w;
   if (height)
      *height = h;
   if (frames_per_second)
      *frames_per_second = fps;
   if (frame_count)
      *frame_count = frames;
}

// A movie that cannot be opened is an error and gives null. A cache that cannot be opened is only
// logged, and the movie is built without it.
movie_definition* create_movie(const char* path, const char* cache_path)
{
   std::vector<U8> bytes;
   if (!readWholeFile(path, bytes))
   {
      detail::logError("can't open '%s'", path ? path : "");
      return nullptr;
   }
   std::vector<U8> cache;
   bool haveCache = false;
   if (cache_path)
   {
      haveCache = readWholeFile(cache_path, cache);
      if (!haveCache)
         detail::logMessage("can't open cache file '%s'; building what the movie needs", cache_path);
   }
   return makeDefinition(bytes.data(), U32(bytes.size()), cache.data(), U32(cache.size()), haveCache);
}

movie_definition* create_movie_from_memory(const U8* data, U32 size)
{
   return makeDefinition(data, size, nullptr, 0, false);
}

movie_definition* create_movie_from_memory(const U8* data, U32 size, const U8* cache, U32 cache_size)
{
   return makeDefinition(data, size, cache, cache_size, true);
}

namespace detail
{
void logMessage(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   logLine(false, format, args);
   va_end(args);
}

void logError(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   logLine(true, format, args);
   va_end(args);
}

player_counters& counters() { return host().counters; }

// ---- the definition's characters -----------------------------------------------------------------

BitmapDef::~BitmapDef()
{
   // Stays null when no render handler made a bitmap; otherwise this drops the reference the
   // definition holds.
   if (info)
      info->drop_ref();
}

FontDef::~FontDef()
{
   if (atlas)
      atlas->drop_ref();
}

// Handle 0 is valid, so the test is for negative values. The owner is compared with the current
// handler before it is used, because it may have been destroyed since the sound was made.
SoundDef::~SoundDef()
{
   // Sounds are dropped by the handler that made them, while it is still the one in place.
   if (handle >= 0 && owner && owner == get_sound_handler())
      owner->delete_sound(handle);
}

// The first matching label in list order wins. Characters go through U8 because tolower is
// undefined for negative values.
S32 Timeline::findLabel(const char* label) const
{
   if (!label)
      return -1;
   for (const auto& entry : labels)
      if (entry.first.size() == std::strlen(label))
      {
         bool same = true;
         for (size_t i = 0; i < entry.first.size() && same; i++)
            same = std::tolower(U8(entry.first[i])) == std::tolower(U8(label[i]));
         if (same)
            return entry.second;
      }
   return -1;
}

// Looks up by id alone, whatever the kind; findAs adds the kind check.
CharacterDef* MovieDefinitionImpl::find(U16 id) const
{
   auto it = byId.find(id);
   return it == byId.end() ? nullptr : it->second;
}

// The first definition of an id wins. The character must not be null.
bool MovieDefinitionImpl::add(std::unique_ptr<CharacterDef> character)
{
   if (byId.count(character->id))
      return false;
   // The raw pointer is taken before the move empties the unique_ptr. It stays valid when the
   // vector grows, since the character itself does not move.
   byId[character->id] = character.get();
   characters.push_back(std::move(character));
   return true;
}

// Twips are cut to whole pixels, so 11010 twips still give 550.
S32 MovieDefinitionImpl::get_width_pixels() const { return S32((frameRect.m_x_max - frameRect.m_x_min) / 20.0f); }
S32 MovieDefinitionImpl::get_height_pixels() const { return S32((frameRect.m_y_max - frameRect.m_y_min) / 20.0f); }

// Null for an index out of range, and also for a bitmap whose info has not been made.
bitmap_info* MovieDefinitionImpl::get_bitmap_info(S32 index) const
{
   return index >= 0 && size_t(index) < bitmaps.size() ? bitmaps[size_t(index)]->info : nullptr;
}
} // namespace detail
} // namespace gameswf
