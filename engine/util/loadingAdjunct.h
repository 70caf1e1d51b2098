// The Windows program's loading screen: while the main thread loads a level
// (running scripts and loading resources), a thread of its own keeps the
// window alive with a still background (a named bitmap, or the last frame),
// a turning cog and, on request, a "loading" caption.
//
// Concepts:
// - Scripts drive it through four console functions: startLoadingAdjunct
//   ([bitmap], [mode]; mode "loading" shows the caption),
//   hideLoadingAdjunctProgress (fades out and waits for the thread),
//   endLoadingAdjunct (fades out when not hidden, then frees everything)
//   and isLoadingAdjunctRunning (from start until end).
// - The thread draws with a GL context of its own on the game window's
//   device context, sharing its objects with the main context: the
//   textures are made on the main thread before the thread starts, and the
//   texture manager frees them after it ended, as any other.
// - The screen is a 1280 x 800 virtual screen (y down): the background
//   fills it, the cog (128 x 128) turns by a quarter of pi per second at
//   (639, 569), the caption (200 x 60) sits at (640, 650); cog and caption
//   fade out over a third of a second when the screen is told to stop.
// - While the screen runs the canvas draws no frame (gCanvasFramesHeld), so
//   the two threads never draw into the window at once.
//
// Rules: start, hide and end run on the main thread; the stop event and
// the thread handle are the only things the threads share while it runs.
// A script that hides twice or ends what it never started gets an error
// and nothing happens.
#pragma once

#include "platform/types.h"

namespace LoadingAdjunct
{
/// The cog's turn per second and the fade's speed (per second).
constexpr F32 CogRadiansPerSecond = 0.785398163f;
constexpr F32 FadePerSecond = 3.0f;

/// Starts the screen (nothing while one runs); bitmap none or "" for the last frame.
void start(const char* bitmap, bool caption);
/// Fades out and waits for the thread to end.
void hide();
/// Fades out (unless hidden), waits, and frees the context, the handles and the textures.
void end();
bool isRunning();

/// The animation of one step: the angle (radians, within one turn) and
/// the fade (1 to 0), after elapsed seconds.
void advance(F32& angle, F32& fade, F32 elapsedSeconds, bool stopping);
} // namespace LoadingAdjunct
