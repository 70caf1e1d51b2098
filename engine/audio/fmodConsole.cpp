// The audio layer's script functions: thin layers over gFMODManager. Unless a
// function says otherwise it does nothing while "quorl::noAudio" is true.
#include "audio/fmodManager.h"
#include "console/console.h"
#include "platform/platform.h"

using namespace FMOD;

namespace
{
// Read afresh at each call, because the flag changes while the game runs: init writes it, a failed
// set-up turns it on, and scripts can set it as a variable.
bool audioOff() { return gAudioPreferences.noAudio; }

// argv[0] is the function's own name, so script arguments count from 1. One that was not given
// reads as false.
bool boolArg(S32 argc, const char** argv, S32 index) { return index < argc && dAtob(argv[index]); }

/// A position "x y z" (missing values 0).
Point3F pointArg(const char* text)
{
   // The zeros must be set first: dSscanf leaves a value it cannot fill as it was, so "5 2" gives
   // (5, 2, 0).
   F32 x = 0.0f, y = 0.0f, z = 0.0f;
   dSscanf(text, "%g %g %g", &x, &y, &z);
   return Point3F{x, y, z};
}
} // namespace

// ---- set-up ---------------------------------------------------------------------------------------------

ConsoleFunction(FMODInit, void, 1, 6, "")
{
   // This returns before init could rewrite the flag, so the function cannot turn audio back on by
   // itself; quorl::noAudio has to be cleared first.
   if (audioOff())
      return;
   // A driver index of -1 and a null output name both mean that the script makes no choice.
   gFMODManager.init(boolArg(argc, argv, 1), boolArg(argc, argv, 2), argc > 3 ? dAtoi(argv[3]) : -1,
                     argc > 4 ? argv[4] : nullptr, boolArg(argc, argv, 5));
}

ConsoleFunction(FMODReInit, void, 1, 3, "")
{
   if (audioOff())
      return;
   // init returns at once while an event system exists, so the old one must go first. Event
   // handles that scripts kept from before are stale afterwards.
   gFMODManager.shutdown();
   gFMODManager.init(boolArg(argc, argv, 1), boolArg(argc, argv, 2), -1, nullptr, false);
}

ConsoleFunction(FMODShutdown, void, 1, 1, "")
{
   if (!audioOff())
      gFMODManager.shutdown();
}

// Before set-up the mixer handle is null, so the driver count fails and the answer is false.
ConsoleFunction(FMODIsAudioSigmatel, bool, 1, 1, "") { return gFMODManager.isAudioSigmatel(); }

ConsoleFunction(FMODSetInGame, void, 2, 2, "") { gFMODManager.setInGame(dAtob(argv[1])); }

ConsoleFunction(FMODIgnorePlayRequests, void, 2, 2, "")
{
   if (!audioOff())
      gFMODManager.setIgnorePlayRequests(dAtob(argv[1]));
}

// ---- events -------------------------------------------------------------------------------------------------

ConsoleFunction(FMODPlayEvent, S32, 2, 3, "")
{
   // -1 means audio is off and 0 that no event was obtained. A real handle is positive as a signed
   // number, so scripts can tell the three apart.
   if (audioOff())
      return -1;
   // Null differs from the origin: without a position argument the event's 3D attributes are not
   // touched.
   const Point3F position = argc > 2 ? pointArg(argv[2]) : Point3F();
   Event event = gFMODManager.playEvent(argv[1], argc > 2 ? &position : nullptr);
   if (!event)
      return 0;
   // getEvent may hand back a playing instance under its present handle. If
   // FMODPlayEventWithCallback started it, a script function is still kept under that handle and
   // would run when this playing ends, so both the name and the callback are replaced.
   gFMODManager.forgetCallbackName(event);
   FMODErrCheck(event.setCallback(fmodNullEventCallback, nullptr));
   return S32(event.value());
}

ConsoleFunction(FMODPlayEventWithCallback, void, 3, 3, "")
{
   // The manager's function tests for an event system but not for noAudio, so that test is made
   // here.
   if (!audioOff())
      gFMODManager.playEventWithCallback(argv[1], argv[2]);
}

ConsoleFunction(FMODStopEventByID, void, 2, 2, "")
{
   if (audioOff() || !gFMODManager.isSetUp())
      return;
   // Any number may come from a script: the layer checks the handle.
   Event event(U32(dAtoi(argv[1])));
   // Text that is no number becomes 0, the null handle, and is skipped. The -1 that FMODPlayEvent
   // may return is not null, but the layer refuses it, since real handles are positive.
   if (event)
      FMODErrCheck(event.stop(false));
}

ConsoleFunction(FMODStopEvent, void, 2, 2, "") { gFMODManager.stopEventByName(argv[1]); }

// ---- ambience -------------------------------------------------------------------------------------------------

ConsoleFunction(FMODPlayAmbienceEvent, void, 2, 2, "") { gFMODManager.playAmbienceEvent(argv[1]); }

ConsoleFunction(FMODPauseAmbience, void, 2, 2, "") { gFMODManager.pauseAmbience(dAtob(argv[1])); }

ConsoleFunction(FMODAmbienceVolumeAdjust, void, 2, 2, "")
{
   if (gFMODManager.isSetUp())
      gFMODManager.setAmbienceVolume(dAtof(argv[1]));
}

// ---- categories -----------------------------------------------------------------------------------------------

ConsoleFunction(FMODStopMusic, void, 1, 1, "")
{
   // stopMusic checks only that an event system exists, which can be true while noAudio is on.
   if (!audioOff())
      gFMODManager.stopMusic();
}

ConsoleFunction(FMODMusicVolumeAdjust, void, 2, 2, "") { gFMODManager.setMusicVolume(dAtof(argv[1])); }

ConsoleFunction(FMODCutsceneVolumeAdjust, void, 2, 2, "") { gFMODManager.setCutsceneVolume(dAtof(argv[1])); }

ConsoleFunction(FMODSFXVolumeAdjust, void, 2, 2, "") { gFMODManager.setSFXVolume(dAtof(argv[1])); }

ConsoleFunction(FMODFadeOutAll, void, 2, 2, "")
{
   // Returns at once; later calls of the manager's update carry the fade out.
   if (!audioOff())
      gFMODManager.fadeOutAll(dAtof(argv[1]));
}

ConsoleFunction(FMODPauseInGame, void, 2, 2, "") { gFMODManager.pauseInGame(dAtob(argv[1])); }

ConsoleFunction(FMODPauseInGameForDialog, void, 2, 2, "") { gFMODManager.pauseInGameForDialog(dAtob(argv[1])); }

ConsoleFunction(FMODPauseInGameCombatEntry, void, 2, 2, "") { gFMODManager.pauseInGameCombatEntry(dAtob(argv[1])); }

ConsoleFunction(FMODPauseInGameDialogNoPauseProps, void, 2, 2, "")
{
   gFMODManager.pauseInGameDialogNoPauseProps(dAtob(argv[1]));
}

ConsoleFunction(FMODPauseCutscenes, void, 2, 2, "") { gFMODManager.pauseCutscenes(dAtob(argv[1])); }

ConsoleFunction(FMODPauseFlashMiniGames, void, 2, 2, "") { gFMODManager.pauseFlashMiniGames(dAtob(argv[1])); }

ConsoleFunction(FMODPauseAgencyScreen, void, 2, 2, "") { gFMODManager.pauseAgencyScreen(dAtob(argv[1])); }

ConsoleFunction(FMODPauseMusic, void, 2, 2, "") { gFMODManager.pauseMusic(dAtob(argv[1])); }

ConsoleFunction(FMODStopAgencyScreen, void, 1, 1, "")
{
   if (!audioOff())
      gFMODManager.stopAgencyScreen();
}

ConsoleFunction(FMODStopCutscenes, void, 1, 1, "")
{
   if (!audioOff())
      gFMODManager.stopCutscenes();
}

ConsoleFunction(FMODStopFlashMiniGames, void, 1, 1, "")
{
   if (!audioOff())
      gFMODManager.stopFlashMiniGames();
}

// ---- groups and diagnostics ------------------------------------------------------------------------------------

ConsoleFunction(FMODLoadEventGroup, void, 2, 2, "") { gFMODManager.loadEventGroup(argv[1]); }

ConsoleFunction(FMODLoadPermanentEventGroup, void, 2, 2, "") { gFMODManager.loadEventGroup(argv[1]); }

ConsoleFunction(FMODFreeEventGroup, void, 2, 2, "") { gFMODManager.freeEventGroup(argv[1]); }

// No test is needed here: the manager returns by itself when audio is off or not set up.
ConsoleFunction(FMODStopAndFreeAllLevelSounds, void, 1, 1, "") { gFMODManager.stopAndFreeAllLevelSounds(); }

ConsoleFunction(FMODFreeAllAndReload, void, 2, 2, "") { gFMODManager.stopAndFreeAllLevelSounds(); }

ConsoleFunction(FMODMemoryStats, void, 1, 1, "")
{
   // Works with audio off too, because the counts belong to the layer and not to an event system.
   // They are printed in bytes.
   S32 current = 0, peak = 0;
   FMOD_Memory_GetStats(&current, &peak);
   Con::printf("FMOD Memory: %d alloc, %d max", current, peak);
}

ConsoleFunction(FMODDumpCurrentlyPlayingInfoToConsole, void, 1, 1, "")
{
   if (!audioOff())
      gFMODManager.dumpCurrentlyPlaying();
}
