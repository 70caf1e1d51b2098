// The movie cache file beside a movie ("<movie>.csh"): the rule that says
// whether an existing cache is fresh, the adapters that give the player a
// file over an engine stream, the writer, and the precompute pass that
// makes the player tessellate everything the movie shows before it writes.
//
// Rules: a cache out of a packed archive is always fresh; a plain file is
// fresh when the movie is not later than it and its fourth byte is the
// version, 8. Caches are written only where Platform::isWritablePath
// allows. The precompute pass draws nothing and plays nothing: the render
// and sound handlers are none, and the command and mouse handlers do nothing,
// until it ends; it ends at the last frame, when "_root.done" is set, after
// eleven kicks in a row of a movie that keeps stopping, or after frames x
// 100 + 1,000 steps.
#pragma once

#include <string>

#include "swf/gameswf.h"

class Stream;

/// The cache path of a movie: its path followed by ".csh"; "" when that is longer than 1023 characters.
std::string flashCachePath(const char* moviePath);
/// Whether the cache at cachePath may be used for the movie at moviePath.
bool isFlashCacheFresh(const char* cachePath, const char* moviePath);
/// A player file over stream; closing it releases the stream through the resource layer when releaseOnClose.
gameswf::tu_file* makeStreamFile(Stream* stream, bool releaseOnClose);

struct PrecomputeResult
{
   /// Steps of 0.01 s taken, and the kicks of the last run of stops.
   U32 steps = 0;
   U32 kicks = 0;
   /// The frame the pass ended on.
   S32 frame = 0;
};

/// Runs the definition's movie silently through its frames so that every
/// shape it shows is tessellated.
PrecomputeResult precompute_cached_data(gameswf::movie_definition* def);
/// Precomputes, then writes the cache at cachePath; false when it cannot be written.
bool writeFlashCache(gameswf::movie_definition* def, const char* cachePath);
