// The program's life between main and the end: library start-up, the game
// initialisation, the main loop, and shutdown (DemoGame::main).
//
// Start-up order: the network layer, the assertion reporter, the 3 MiB frame
// allocator, the string table, the texture manager, the resource manager
// with its ten file types, the console, the network string table, processor
// detection, the math routines, the platform, the shape statics and the
// achievement service. Then either the "-createCache" mode (Flash cache
// files for the movies named on the command line) or the game: the
// arguments go into "Game::argc" / "Game::argv%d", initGame builds the
// engine's global objects and runs "main.cs.dso" from the working
// directory, and the main loop runs until the application object stops
// (with "-testScripts <folder>" the test driver, game/testDriver.h, runs
// instead of the main loop). A test run ("-testScripts", "-journalRecord",
// "-journalPlay") is pinned down before the start-up script runs, and marks
// the end of its session as it leaves the main loop (endTestRun).
// Shutdown undoes the game, then the libraries, in the reverse order.
//
// A fatal start-up failure ("Network Error", "Failed to initialize game,
// shutting down.") is shown as an alert and makes DemoGame::main answer
// StartupFailureStatus, so the process reports it; otherwise it answers the
// application object's exit status (the scripts' quit sets it).
#pragma once

#include "platform/types.h"

/// DemoGame::main's answer after a fatal start-up failure.
constexpr S32 StartupFailureStatus = 1;
/// The frame allocator's size.
constexpr U32 FrameAllocatorSize = 0x300000;

/// The engine libraries, steps 1 to 13 of the start-up; false (after its
/// alert) when the network layer did not start or the achievement service
/// refused.
bool initLibraries();
/// Undoes initLibraries.
void shutdownLibraries();

/// Sets "Game::argc" and "Game::argv0".. to the arguments.
void setGameArguments(S32 argc, const char** argv);
/// The game initialisation; true when the start-up script ran.
bool initGame(S32 argc, const char** argv);
/// Loads "main.cs.dso" from the working directory and runs it; false when
/// the file cannot be opened or read.
bool runMainScript();
/// One whole main-loop pass on the application object (the order is in
/// platform/platformProcess.h); nothing without one.
void runMainLoopPass();
/// Calls "onExit", then undoes initGame.
void shutdownGame();

/// The "-createCache" mode on the whole argument list (argv[1] is the switch).
void runFlashCacheMode(S32 argc, const char* const* argv);

/// Registers the "$TypeMasks::" object-type constants.
void registerTypeMasks();
