// FMODManager: the game's one bridge to the sound-event layer (fmodEvent.h).
//
// Its set-up picks the driver, output and mixing format, starts the event
// system, loads "quorl_ep1.fev" from "quorl/data/sounds/ep_1/" and fetches the
// twelve categories; its operations play, stop and pause events, keep the
// one ambience event, pause, stop, mute and set the volume of categories,
// fade everything out, free the events of groups, and once a frame update the
// event system, the listener and the fade.
#pragma once

#include <map>
#include <string>

#include "audio/fmodEvent.h"
#include "math/mMatrix.h"

/// The categories, by their index in FMODManager::categories.
enum FMODCategoryIndex
{
   CategoryMaster,
   CategoryMusic,
   CategoryPauseMenu,
   CategoryInGame,
   CategoryDialogNoPause,
   CategoryDialogNoPauseProps,
   CategoryDialogPause,
   CategoryCombatEntryPause,
   CategoryCutscenes,
   CategoryFlashMiniGames,
   CategoryAgencyScreen,
   CategoryAmbience,
   CategoryCount
};

/// Their names in the project, in index order.
extern const char* const FMODCategoryNames[CategoryCount];

/// The five audio settings, bound to "quorl::noAudio", "quorl::audioLiveTuning",
/// "quorl::audioForceSoftware", "quorl::sigmaTelAudio" and "quorl::bigFatAudioBuffer".
struct AudioPreferences
{
   /// Audio off: every operation of the audio layer then does nothing.
   bool noAudio = false;
   /// The Windows program's network tuning service; read nowhere here.
   bool liveTuning = false;
   /// No hardware voices.
   bool forceSoftware = false;
   /// The software-format fix for SigmaTel devices.
   bool sigmaTelAudio = false;
   /// A 4096-frame mixing buffer.
   bool bigFatAudioBuffer = false;
};
extern AudioPreferences gAudioPreferences;

class FMODManager
{
public:
   static constexpr const char* MediaPath = "quorl/data/sounds/ep_1/";
   static constexpr const char* ProjectFile = "quorl_ep1.fev";
   /// Older mixer libraries are not set up at all.
   static constexpr U32 MinimumVersion = 0x41016;
   static constexpr S32 Channels = 256;
   /// Longest script function name a callback keeps.
   static constexpr U32 CallbackNameLength = 127;

   /// The camera the listener follows: true when it filled the transform
   /// (and velocity). The game connection installs it; none keeps the listener still.
   static bool (*cameraTransform)(Matrix4F& transform, Point3F& velocity);

   bool inGame = false;
   FMOD::EventSystem eventSystem;
   FMOD::EventProject project;
   FMOD::System lowLevelSystem;
   FMOD::Event ambienceEvent;
   FMOD::EventCategory categories[CategoryCount];
   bool ignorePlayRequests = false;
   F32 fadeDuration = -1.0f;
   U32 fadeStartMs = 0;
   F32 fadeSavedVolume = 1.0f;

   /// Binds the five console variables of AudioPreferences.
   static void registerVariables();

   // ---- set-up and shutdown ----------------------------------------------------------------
   /// Sets "quorl::noAudio" from noAudio, then (unless audio is off or set up
   /// already) starts the libraries. A failure calls "SetFMODInitDriverIndexFailed",
   /// "SetFMODInitLinuxOutputModeFailed" or "SetFMODInitFailedFlag" and turns audio off.
   void init(bool hardwareAllowed, bool sigmatelMode, S32 driverIndex, const char* outputName, bool noAudio);
   void shutdown();
   /// Whether a driver's name holds "SIGMATEL" in any letter case.
   bool isAudioSigmatel();
   FMOD::System getLowLevelSystem() const { return lowLevelSystem; }
   bool isSetUp() const { return bool(eventSystem); }

   // ---- playback -------------------------------------------------------------------------------
   /// Null when audio is off, not set up, ignoring play requests or without such an event.
   FMOD::Event playEvent(const char* name, const Point3F* position = nullptr);
   /// As playEvent at the transform's position, even while ignoring play requests.
   FMOD::Event playEventAtTransform(const char* name, const Matrix4F& transform);
   FMOD::Event playEventByID(S32 id, const Point3F* position = nullptr);
   FMOD::Event playEventByIDAtTransform(S32 id, const Matrix4F& transform);
   /// 0 when audio is off, not set up or ignoring play requests; -1 without such an event.
   S32 getEventSystemID(const char* name);
   void setEventTransform(FMOD::Event event, const Matrix4F& transform);
   void freeEventData(FMOD::Event event);
   /// Stops the event in the caller's slot and starts the named one into it.
   void playInterruptibleEvent(const char* name, FMOD::Event& slot);
   void stopEvent(FMOD::Event event);
   void stopEventByName(const char* name);
   void setIgnorePlayRequests(bool ignore) { ignorePlayRequests = ignore; }
   void setInGame(bool playing) { inGame = playing; }

   // ---- ambience -------------------------------------------------------------------------------
   /// Starts the named ambience in place of the current one, unless the
   /// current one has the same name (letter case ignored).
   void playAmbienceEvent(const char* name);
   void pauseAmbience(bool pause);
   void setAmbienceVolume(F32 volume);
   void startAmbience();
   void stopAmbience();

   // ---- categories -----------------------------------------------------------------------------
   void pauseInGame(bool pause) { pauseCategory(CategoryInGame, pause); }
   void pauseInGameForDialog(bool pause) { pauseCategory(CategoryDialogPause, pause); }
   void pauseInGameCombatEntry(bool pause) { pauseCategory(CategoryCombatEntryPause, pause); }
   void pauseInGameDialogNoPauseProps(bool pause) { pauseCategory(CategoryDialogNoPauseProps, pause); }
   void pauseCutscenes(bool pause) { pauseCategory(CategoryCutscenes, pause); }
   void pauseFlashMiniGames(bool pause) { pauseCategory(CategoryFlashMiniGames, pause); }
   void pauseAgencyScreen(bool pause) { pauseCategory(CategoryAgencyScreen, pause); }
   void pauseMusic(bool pause) { pauseCategory(CategoryMusic, pause); }
   /// These three act whenever the category is there, audio off or not.
   void stopAgencyScreen() { stopCategory(CategoryAgencyScreen); }
   void stopCutscenes() { stopCategory(CategoryCutscenes); }
   void stopFlashMiniGames() { stopCategory(CategoryFlashMiniGames); }
   /// Only when set up.
   void stopMusic();
   void muteInGame(bool mute);
   void setMusicVolume(F32 volume) { setCategoryVolume(CategoryMusic, volume); }
   void setCutsceneVolume(F32 volume) { setCategoryVolume(CategoryCutscenes, volume); }
   /// The in-game, ambience, pause-menu, agency-screen and Flash mini-game categories.
   void setSFXVolume(F32 volume);

   // ---- fading, freeing, the frame -------------------------------------------------------------
   /// Fades the master volume to 0 over the seconds, then stops everything and
   /// puts the volume back (at once for 0 or less).
   void fadeOutAll(F32 seconds);
   /// Once a frame: the event system, the listener, the fade.
   void update();
   void freeEventGroup(const char* name);
   /// Stops everything and frees the events of every top-level group but "permanent".
   void stopAndFreeAllLevelSounds();
   void loadEventGroup(const char*) {}
   /// Prints each event that plays, category by category.
   void dumpCurrentlyPlaying();
   /// "FMOD Memory: %dK alloc, %dK max" into a buffer of 128 bytes.
   void getMemoryStatsText(char* buffer);

   // ---- script callbacks -----------------------------------------------------------------------
   /// Starts the named event with the script function to call when it ends
   /// (each event keeps its own function).
   void playEventWithCallback(const char* name, const char* function);
   /// The function an event calls when it ends, taken (forgotten) by the call.
   bool takeCallbackName(FMOD::Event event, char* function, U32 size);
   /// Forgets the event's function (it got another callback).
   void forgetCallbackName(FMOD::Event event) { mCallbackNames.erase(event.value()); }

private:
   void pauseCategory(FMODCategoryIndex index, bool pause);
   void stopCategory(FMODCategoryIndex index);
   void setCategoryVolume(FMODCategoryIndex index, F32 volume);
   /// Releases what set-up made, turns audio off and calls the script function.
   void failSetUp(const char* scriptFunction);
   /// Audio on and set up.
   bool active() const;
   FMOD::Event startEvent(FMOD::Event event, const Point3F* position, bool reportPosition);
   void forgetHandles();

   std::map<U32, std::string> mCallbackNames;
};

/// The program's one manager.
extern FMODManager gFMODManager;

/// Reports a layer result other than success as a console warning,
/// "FMOD ErrCheck failed - code %d" (nothing while audio is off or when
/// report is false). Callers carry on either way.
void FMODErrCheck(FMOD::Result result, bool report = true);

/// Installed on events started from scripts without a callback: does nothing.
FMOD::Result fmodNullEventCallback(FMOD::Event event, FMOD::CallbackType type, void* first, void* second,
                                   void* userData);
/// Runs the ended event's script function (while a game is in progress).
FMOD::Result fmodScriptEventCallback(FMOD::Event event, FMOD::CallbackType type, void* first, void* second,
                                     void* userData);

/// The memory callbacks handed to the layer: the engine's allocator.
void* fmodAlloc(U32 size);
void* fmodRealloc(void* block, U32 size);
void fmodFree(void* block);
