/*
 * Keeps a cache file beside each gameswf movie, holding data that would otherwise be computed
 * while it plays. flashCachePath derives the file's name and isFlashCacheFresh decides whether an
 * existing one can still be used. writeFlashCache first plays the movie through with
 * precompute_cached_data, then has the definition write its cached data through makeStreamFile,
 * which lets gameswf work on an engine Stream.
 */
#include "gui/game/flashCache.h"

#include <cstdio>

#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

namespace
{
constexpr size_t MaxCachePath = 1023;
// Compared with the fourth byte of a loose cache file; a file with another value counts as stale.
constexpr U8 CacheVersion = 8;
constexpr F32 PrecomputeStep = 0.01f;
// Ten kicks in a row are tolerated and the eleventh ends the pass.
constexpr U32 MaxKicks = 10;

struct StreamFile
{
   // Closed with the tu_file only when releaseOnClose is set; otherwise it stays the caller's.
   Stream* stream;
   bool releaseOnClose;
};

Stream& streamOf(void* appdata) { return *static_cast<StreamFile*>(appdata)->stream; }

void playerLog(const char* format, S32 value)
{
   if (gameswf::log_callback log = gameswf::get_log_callback())
   {
      char line[128];
      std::snprintf(line, sizeof(line), format, value);
      log(false, line);
   }
}

/// The player's handlers and hooks set aside while the pass runs, put back however it ends.
class SilentPlayer
{
public:
   // The initialisers save the present handlers before the body replaces them. The empty callbacks
   // keep the movie's commands and mouse requests from reaching the game during the pass.
   SilentPlayer()
      : mRender(gameswf::get_render_handler()), mSound(gameswf::get_sound_handler()),
        mCommand(gameswf::get_fscommand_callback()), mHide(gameswf::get_hide_mouse_callback()),
        mShow(gameswf::get_show_mouse_callback())
   {
      gameswf::set_render_handler(nullptr);
      gameswf::set_sound_handler(nullptr);
      gameswf::register_fscommand_callback([](gameswf::movie_root*, const char*, const char*) {});
      gameswf::register_mouse_callbacks([]() {}, []() {});
   }
   ~SilentPlayer()
   {
      gameswf::set_render_handler(mRender);
      gameswf::set_sound_handler(mSound);
      gameswf::register_fscommand_callback(mCommand);
      gameswf::register_mouse_callbacks(mHide, mShow);
   }

private:
   gameswf::render_handler* mRender;
   gameswf::sound_handler* mSound;
   gameswf::fscommand_callback mCommand;
   gameswf::mouse_callback mHide, mShow;
};
} // namespace

std::string flashCachePath(const char* moviePath)
{
   std::string path = std::string(moviePath ? moviePath : "") + ".csh";
   // An overlong path becomes empty, which writeFlashCache refuses. With four characters for
   // ".csh", the movie's path may have up to 1019.
   return path.size() > MaxCachePath ? std::string() : path;
}

bool isFlashCacheFresh(const char* cachePath, const char* moviePath)
{
   Stream* stream = ResourceAccess::openStream(cachePath);
   if (!stream)
      return false;
   bool fresh = true;
   // A cache out of a packed archive is shipped with its movie.
   if (dynamic_cast<FileStream*>(stream))
   {
      FileTime movieTime{}, cacheTime{};
      U8 header[4] = {};
      // Equal times count as fresh. The header is read last, only once both times are known and in
      // order.
      fresh = Platform::getFileTimes(moviePath, nullptr, &movieTime) &&
              Platform::getFileTimes(cachePath, nullptr, &cacheTime) &&
              Platform::compareFileTimes(&movieTime, &cacheTime) <= 0 && stream->read(4, header) &&
              header[3] == CacheVersion;
   }
   ResourceAccess::closeStream(stream);
   return fresh;
}

gameswf::tu_file* makeStreamFile(Stream* stream, bool releaseOnClose)
{
   return new gameswf::tu_file(
      new StreamFile{stream, releaseOnClose},
      [](void* dst, S32 bytes, void* a) {
         Stream& s = streamOf(a);
         // gameswf expects a byte count, so it is taken from how far the position moved: 40 when a
         // request for 100 advances it by 40.
         const U32 before = s.getPosition();
         s.read(U32(bytes), dst);
         return S32(s.getPosition() - before);
      },
      [](const void* src, S32 bytes, void* a) {
         Stream& s = streamOf(a);
         const U32 before = s.getPosition();
         s.write(U32(bytes), src);
         return S32(s.getPosition() - before);
      },
      [](S32 position, void* a) {
         // A negative position is refused before the cast, which would turn -1 into 4294967295.
         return S32(position >= 0 && streamOf(a).setPosition(U32(position)) ? gameswf::tu_file::NO_ERROR
                                                                            : gameswf::tu_file::SEEK_ERROR);
      },
      [](void* a) {
         Stream& s = streamOf(a);
         return S32(s.setPosition(s.getStreamSize()) ? gameswf::tu_file::NO_ERROR : gameswf::tu_file::SEEK_ERROR);
      },
      [](void* a) { return S32(streamOf(a).getPosition()); },
      [](void* a) { return streamOf(a).getStatus() == Stream::StreamEOS; },
      [](void* a) {
         StreamFile* file = static_cast<StreamFile*>(a);
         if (file->releaseOnClose)
            ResourceAccess::closeStream(file->stream);
         delete file;
         return S32(0);
      });
}

PrecomputeResult precompute_cached_data(gameswf::movie_definition* def)
{
   PrecomputeResult result;
   if (!def)
      return result;
   // Has to precede create_instance so that creating the movie is silent too; the destructor
   // restores the handlers on each return.
   SilentPlayer silent;
   gameswf::movie_root* root = def->create_instance();
   if (!root)
   {
      playerLog("error: precompute_cached_data can't create instance of movie\n", 0);
      return result;
   }
   // A movie without frames never reaches its last one: the steps are bounded.
   const U64 maxSteps = U64(def->get_frame_count() > 0 ? def->get_frame_count() : 0) * 100 + 1000;
   // 50 frames allow 6000 steps, or 60 seconds of movie time.
   while (result.steps < maxSteps)
   {
      result.steps++;
      const S32 last = root->get_current_frame();
      root->advance(PrecomputeStep);
      root->display();
      const bool done = dAtob(root->get_variable("_root.done"));
      const S32 frame = root->get_current_frame();
      if (frame == def->get_frame_count() - 1 || done)
         break;
      if (root->get_play_state() == gameswf::STOP)
      {
         // A stopped movie is pushed to the frame after the one it showed before this step, and
         // set playing.
         root->goto_frame(last + 1, false, gameswf::PLAY);
         if (++result.kicks > MaxKicks)
            break;
      }
      else if (frame < last)
      {
         // A jump from frame 30 back to 5 is sent on to 31, so a looping movie still gets towards
         // its end.
         playerLog("loop back; jumping to frame %d\n", last);
         root->goto_frame(last + 1, false, root->get_play_state());
      }
      else
         result.kicks = 0;
   }
   result.frame = root->get_current_frame();
   root->pre_release();
   root->drop_ref();
   return result;
}

bool writeFlashCache(gameswf::movie_definition* def, const char* cachePath)
{
   if (!def || !cachePath || !*cachePath)
      return false;
   // Has to run before output_cached_data, since playing the movie is what fills the caches.
   precompute_cached_data(def);
   FileStream out;
   if (!Platform::isWritablePath(cachePath) || !out.open(cachePath, File::FileWrite))
   {
      Con::errorf("writeFlashCache: cannot write the movie cache %s", cachePath);
      return false;
   }
   gameswf::tu_file* file = makeStreamFile(&out, false);
   gameswf::cache_options options;
   options.m_include_font_bitmaps = true;
   def->output_cached_data(file, options);
   // Frees the StreamFile but leaves the local stream open, as releaseOnClose is false; out is
   // closed afterwards.
   delete file;
   out.close();
   return true;
}
