// The engine's side of the movie player: what it registers with the player
// and the program-wide Flash state (playback speed, the hidden mouse).
//
// - Log: the player's errors become console errors ("Flash: ..."), its
//   other lines are dropped.
// - Commands (fsCommand): "script" and "agency" evaluate their arguments as
//   script, for movies of the shipped data only (otherwise logged and
//   ignored); "soundPlay" and "soundStop" play and stop the sound event
//   named; "dummy" and any other command do nothing.
// - Files: relative paths inside the data folders only (no "..", no leading
//   "/", no drive or scheme), read through the resource layer (a packed
//   archive first, then the file system).
// - Mouse hide and show: the canvas's cursor, and isFlashMouseHidden.
// - The render and sound handlers (flashRenderHandler.h, flashSoundHandler.h),
//   made once and kept for the run; the clock and the text-to-number hook.
#pragma once

#include "swf/gameswf.h"

enum class FlashHostUser
{
   Player,
   CacheBuilder,
};

/// Registers the host with the player on each user's first call.
void registerFlashHost(FlashHostUser user);
/// Puts the player back to no host and drops the handlers (tests).
void unregisterFlashHost();

/// Multiplies every movie's advance (setFlashPlaybackSpeed).
extern F32 gFlashPlaybackSpeed;
/// A movie hid the mouse cursor and has not shown it again.
extern bool gFlashMouseHidden;

/// A relative path inside the data folders: no "..", no leading "/" or "\", no ":".
bool isPlainDataPath(const char* path);
/// The file opener: a player file over the path's stream, none for a refused or missing path.
gameswf::tu_file* openFlashFile(const char* path);
/// Whether the movie at path comes from the shipped data: a packed archive or
/// the working directory, not the user folder.
bool isShippedDataFile(const char* path);
/// The command handler.
void runFlashCommand(gameswf::movie_root* movie, const char* command, const char* arguments);
