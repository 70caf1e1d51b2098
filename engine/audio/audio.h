// The audio library: the game's sound events, on a sound-event layer of our own.
//
// Concepts:
// - FMODManager (fmodManager.h), the one manager gFMODManager: set-up of the
//   libraries, playback of sound events by path, the ambience slot, the
//   twelve categories (pause, stop, mute, volume), fades, freeing the events
//   of groups, and the update each frame. The script functions
//   (fmodConsole.cpp) are thin layers over it.
// - The sound-event layer (fmodEvent.h): event system, mixer system,
//   projects, groups, categories and events behind checked 32-bit handles.
//   What it takes from outside (drivers, clock, device) and its call log are
//   in soundLayerControls.h.
// - The low-level surface of the mixer system (fmodEvent.h, soundChannels.cpp):
//   sounds made from 16-bit samples in memory and the channels that play
//   them with a loop count and an end callback (run inside update, on the
//   main thread); the Flash movie host plays its movies' sounds through it.
// - The event project (soundProject.h) is a text file of ours; its sounds
//   are WAV files beside it (wavFile.h), mixed in software (soundMixer.h)
//   into the platform's output device (platform/platformAudio.h). Without a
//   device every event plays silently, with the same timing.
//
// Rules:
// - Audio never stops the game: every layer result other than success goes
//   to FMODErrCheck and the operation carries on. "quorl::noAudio" switches
//   the whole layer off.
// - Main thread only; the output device mixes on its own thread behind its lock.
// - The project and sound files are outside input: their readers go through
//   BoundedReader and report a refused file on one console line.
#pragma once

#include "audio/fmodManager.h"
