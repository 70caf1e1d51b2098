/*
 * Joins the movie player to the engine through callbacks. registerFlashHost hands the player its
 * log, command, file, mouse, clock and number hooks with one shared pair of drawing and sound
 * handlers, and from then on the player calls back into the functions here. A requested path must
 * pass isPlainDataPath before the resource layer sees it, while a command ends in the script
 * console or the sound manager. unregisterFlashHost clears both the player's side and the state
 * kept here, so a later registration starts afresh.
 */
#include "gui/game/flashHost.h"

#include <string>

#include "audio/fmodManager.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gui/core/guiCanvas.h"
#include "gui/game/flashCache.h"
#include "gui/game/flashRenderHandler.h"
#include "gui/game/flashSoundHandler.h"
#include "gui/game/guiFlash.h"
#include "platform/platformFile.h"

F32 gFlashPlaybackSpeed = 1.0f;
bool gFlashMouseHidden = false;

namespace
{
// Index 0 is FlashHostUser::Player, index 1 is CacheBuilder.
bool gRegistered[2] = {false, false};
gameswf::render_handler_ogl* gRenderHandler = nullptr;
gameswf::FMOD_sound_handler* gSoundHandler = nullptr;

void logPlayer(bool error, const char* message)
{
   // A damaged movie or cache is outside input: its reason reaches the console.
   if (error)
      Con::errorf("Flash: %s", message);
}

void hideMouse()
{
   if (GuiCanvas* canvas = GuiCanvas::current())
      canvas->showCursor(false);
   // Set even when there is no canvas: the flag records what the movie asked for, not what the
   // cursor shows.
   gFlashMouseHidden = true;
}

void showMouse()
{
   if (GuiCanvas* canvas = GuiCanvas::current())
      canvas->showCursor(true);
   gFlashMouseHidden = false;
}

bool isMovieTrusted(gameswf::movie_root* movie)
{
   // The cast checks nothing, so the user data of a movie must be a GuiFlash or null. Null gives
   // false.
   const GuiFlash* flash = movie ? static_cast<const GuiFlash*>(movie->get_userdata()) : nullptr;
   return flash && flash->isMovieFromShippedData();
}
} // namespace

void registerFlashHost(FlashHostUser user)
{
   // The other user's first call installs every hook again, but with the handlers that already
   // exist.
   bool& registered = gRegistered[user == FlashHostUser::Player ? 0 : 1];
   if (registered)
      return;
   registered = true;
   gameswf::register_log_callback(logPlayer);
   gameswf::register_fscommand_callback(runFlashCommand);
   gameswf::register_file_opener_callback(openFlashFile);
   // One pair of handlers serves both users: the sounds of loaded movies stay with the handler that made them.
   if (!gRenderHandler)
      gRenderHandler = new gameswf::render_handler_ogl;
   if (!gSoundHandler)
      gSoundHandler = new gameswf::FMOD_sound_handler;
   gameswf::set_render_handler(gRenderHandler);
   gameswf::set_sound_handler(gSoundHandler);
   gameswf::register_mouse_callbacks(hideMouse, showMouse);
   gameswf::register_clock_hooks(gameswf::engine_clock_hooks());
   gameswf::register_string_to_number_callback(gameswf::engine_string_to_number);
}

void unregisterFlashHost()
{
   // The player goes back to no host first, so that it does not hold handlers that are already
   // deleted.
   gameswf::reset_host();
   delete gRenderHandler;
   delete gSoundHandler;
   gRenderHandler = nullptr;
   gSoundHandler = nullptr;
   gRegistered[0] = gRegistered[1] = false;
   gameswf::FMOD_sound_handler::reset_stream_state();
   gFlashMouseHidden = false;
   gFlashPlaybackSpeed = 1.0f;
}

bool isPlainDataPath(const char* path)
{
   if (!path || !*path || path[0] == '/' || path[0] == '\\' || dStrchr(path, ':'))
      return false;
   const std::string text(path);
   size_t start = 0;
   // Checks one path segment a turn, so "a/../b" is refused at its second segment while "a..b"
   // passes. After "a/" the last segment is empty and starts at text.size(), which compare still
   // accepts; the loop condition stops before a start beyond that, where compare would throw.
   while (start <= text.size())
   {
      size_t end = text.find_first_of("/\\", start);
      if (end == std::string::npos)
         end = text.size();
      if (text.compare(start, end - start, "..") == 0 && end - start == 2)
         return false;
      start = end + 1;
   }
   return true;
}

gameswf::tu_file* openFlashFile(const char* path)
{
   if (!isPlainDataPath(path))
   {
      Con::errorf("Flash: refused to open \"%s\": movies are read from relative paths inside the data folders",
                  path ? path : "");
      return nullptr;
   }
   Stream* stream = ResourceAccess::openStream(path);
   return stream ? makeStreamFile(stream, true) : nullptr;
}

bool isShippedDataFile(const char* path)
{
   if (!isPlainDataPath(path))
      return false;
   Stream* stream = ResourceAccess::openStream(path);
   // A stream of any class other than FileStream counts as coming out of an archive.
   const bool inArchive = stream && !dynamic_cast<FileStream*>(stream);
   ResourceAccess::closeStream(stream);
   if (inArchive)
      return true;
   // A copy in the user folder would be the one read.
   const std::string user = std::string(Platform::getUserDataDirectory()) + "/" + path;
   if (Platform::isFile(user.c_str()))
      return false;
   const std::string working = std::string(Platform::getCurrentDirectory()) + "/" + path;
   return Platform::isFile(working.c_str());
}

void runFlashCommand(gameswf::movie_root* movie, const char* command, const char* arguments)
{
   if (!command)
      return;
   // A missing argument string becomes empty, so the calls below never receive null.
   const char* args = arguments ? arguments : "";
   if (dStrcmp(command, "script") == 0 || dStrcmp(command, "agency") == 0)
   {
      if (isMovieTrusted(movie))
         Con::evaluate(args, false, nullptr);
      else
         Con::warnf("Flash: the \"%s\" command of a movie outside the shipped data is ignored", command);
   }
   else if (dStrcmp(command, "soundPlay") == 0)
      gFMODManager.playEvent(args);
   else if (dStrcmp(command, "soundStop") == 0)
      gFMODManager.stopEventByName(args);
}
