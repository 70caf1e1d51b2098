// The platform pass of the main loop and the mouse lock.
//
// Each main-loop pass (runMainLoopPass, game/gameMain.h) runs, in this order: the journal playback step, the
// network pass (NetProcess), the platform pass (PlatformProcess), the time
// manager pass (TimeManagerProcess) and the event drain (processEvents), so
// the records posted during a pass are handled at its end.
#pragma once

/// One platform pass: the terminal console reads what was typed; without a
/// window the pass pauses unless a journal plays or (without dedicatedSleep)
/// human players are connected; with a window it takes SDL's window events
/// (focus, quit, selection requests, resize and expose), then services the
/// input devices and the CD audio, and pauses while the window lacks focus.
void PlatformProcess();

/// The platform's part of the library start-up (the last library step).
void PlatformInit();

/// Set by a platform whose switches ask the start-up to run the start-up
/// script's source ("main.cs") instead of its compiled form.
extern bool gStartupFromScriptSource;

namespace Platform
{
/// Stores mouseLocked and applies it to an enabled and active SDL input manager.
void setMouseLocked(bool locked);
/// Undoes PlatformInit at the end of an orderly shutdown.
void shutdown();
} // namespace Platform
