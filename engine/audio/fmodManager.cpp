/*
 * Sets up the sound-event layer, plays events through it and steers its categories, turning
 * failures into console warnings instead of stopping the game. init must succeed before anything
 * can play: it configures the mixer, starts the event system, loads the project and fetches the
 * category handles that later calls use. Playing goes from a name or identifier through getEvent
 * to a handle, which is placed and then started. update, called each frame, ends finished events,
 * moves the listener and advances a fade. Script functions wait in a table keyed by event handle
 * until the end callback takes them out. shutdown releases the system before forgetting its
 * handles.
 */
#include "audio/fmodManager.h"

#include <cmath>

#include "audio/soundLayerControls.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "platform/platform.h"

using namespace FMOD;

// The order must match FMODCategoryIndex, because init stores the category of name i in
// categories[i]. A slash leads to a sub-category, so whatever is done to "ingame" also bears on
// the dialog and props below it.
const char* const FMODCategoryNames[CategoryCount] = {
   "master",
   "music",
   "pause_menu",
   "ingame",
   "ingame/dialog_nopause",
   "ingame/dialog_nopause/props",
   "ingame/dialog_pause",
   "ingame/dialog_pause/combatentry_pause",
   "cutscenes",
   "flash_minigames",
   "agency_screen",
   "ambience",
};

AudioPreferences gAudioPreferences;
FMODManager gFMODManager;
// A hook for whoever owns the camera. While it is null, or when it returns false, update leaves
// the listener where it was.
bool (*FMODManager::cameraTransform)(Matrix4F& transform, Point3F& velocity) = nullptr;

namespace
{
/// The categories the SFX volume sets, in order.
const FMODCategoryIndex SFXCategories[] = {CategoryInGame, CategoryAmbience, CategoryPauseMenu, CategoryAgencyScreen,
                                           CategoryFlashMiniGames};

/// The Linux output names the set-up takes (matched case-sensitively).
const struct
{
   const char* name;
   OutputType output;
} OutputNames[] = {{"OSS", OutputOSS}, {"ALSA", OutputALSA}, {"ESD", OutputESD}};

// Buffer lengths are in frames, for each of BufferCount buffers: 10 × 1024 gives 10240 frames, 10
// × 4096 gives 40960.
constexpr U32 EmulatedBufferLength = 1024;
constexpr U32 BigBufferLength = 4096;
constexpr S32 BufferCount = 10;
constexpr U32 DriverNameSize = 256;
constexpr U32 TextSize = 128;

// For example, -0.5 becomes 0 and 1.7 becomes 1.
F32 clampVolume(F32 volume) { return volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume); }

bool isOff() { return gAudioPreferences.noAudio; }
} // namespace

// ---- memory and reporting ------------------------------------------------------------------------

void* fmodAlloc(U32 size) { return dMalloc(size); }
void* fmodRealloc(void* block, U32 size) { return dRealloc(block, size); }
void fmodFree(void* block) { dFree(block); }

void FMODErrCheck(Result result, bool report)
{
   // Callers pass report as false where a failure is expected and not worth a line. Nothing is
   // printed once audio is off, so a failure must be reported before noAudio is set.
   if (isOff() || result == ResultOk || !report)
      return;
   char text[TextSize];
   dSprintf(text, sizeof(text), "FMOD ErrCheck failed - code %d", S32(result));
   Con::warnf("%s", text);
}

// ---- set-up and shutdown -----------------------------------------------------------------------------

void FMODManager::registerVariables()
{
   // Bound by address, so a script's change is seen at the next read. init reads the last three
   // while configuring the mixer, so changing them does not alter a running system.
   Con::addVariable("quorl::noAudio", TypeBool, &gAudioPreferences.noAudio);
   Con::addVariable("quorl::audioLiveTuning", TypeBool, &gAudioPreferences.liveTuning);
   Con::addVariable("quorl::audioForceSoftware", TypeBool, &gAudioPreferences.forceSoftware);
   Con::addVariable("quorl::sigmaTelAudio", TypeBool, &gAudioPreferences.sigmaTelAudio);
   Con::addVariable("quorl::bigFatAudioBuffer", TypeBool, &gAudioPreferences.bigFatAudioBuffer);
}

// Both tests are needed: a script can set noAudio while the event system still exists.
bool FMODManager::active() const { return !isOff() && eventSystem; }

void FMODManager::forgetHandles()
{
   // This only drops the manager's copies and releases nothing, so it must come after
   // eventSystem.release.
   for (EventCategory& category : categories)
      category.clear();
   eventSystem.clear();
   lowLevelSystem.clear();
   ambienceEvent.clear();
   mCallbackNames.clear();
}

void FMODManager::failSetUp(const char* scriptFunction)
{
   // What set-up made goes, so that a later set-up can start afresh; the
   // script function runs last, when it may try again itself.
   FMODErrCheck(eventSystem.release());
   forgetHandles();
   // Set after the release, whose failure would otherwise go unreported, and before the script
   // function, which must clear the flag if it wants to call FMODInit again.
   gAudioPreferences.noAudio = true;
   Con::executef(1, scriptFunction);
}

void FMODManager::init(bool hardwareAllowed, bool sigmatelMode, S32 driverIndex, const char* outputName, bool noAudio)
{
   // Written even when a system already runs; in that case a second init changes this flag and
   // nothing else.
   gAudioPreferences.noAudio = noAudio;
   if (noAudio || eventSystem)
      return;

   // Must come before the event system is created, since the layer takes memory callbacks only
   // while none exists.
   FMODErrCheck(FMOD_Memory_Initialize(nullptr, 0, fmodAlloc, fmodRealloc, fmodFree));
   FMODErrCheck(FMOD_EventSystem_Create(&eventSystem));
   FMODErrCheck(eventSystem.getSystemObject(&lowLevelSystem));

   U32 version = 0;
   FMODErrCheck(lowLevelSystem.getVersion(&version));
   if (version < MinimumVersion)
      return;

   S32 driver = 0;
   S32 driverCount = 0;
   const Result counted = lowLevelSystem.getNumDrivers(&driverCount);
   FMODErrCheck(counted);
   // With two drivers, 0 and 1 are accepted and 2 fails the set-up. If the drivers could not be
   // counted, the requested index is passed over and set-up goes on.
   if (counted == ResultOk && driverIndex != -1)
   {
      if (driverIndex < 0 || driverIndex >= driverCount || lowLevelSystem.setDriver(driverIndex) != ResultOk)
         return failSetUp("SetFMODInitDriverIndexFailed");
      driver = driverIndex;
   }

   // A name not in the table matches nothing and leaves the output as it is; only a known output
   // that the layer refuses fails the set-up.
   if (outputName)
      for (const auto& entry : OutputNames)
         if (dStrcmp(outputName, entry.name) == 0 && lowLevelSystem.setOutput(entry.output) != ResultOk)
            return failSetUp("SetFMODInitLinuxOutputModeFailed");

   U32 caps = 0;
   SpeakerMode speakerMode = SpeakerStereo;
   FMODErrCheck(lowLevelSystem.getDriverCaps(driver, &caps, &speakerMode));
   FMODErrCheck(lowLevelSystem.setSpeakerMode(speakerMode));

   if (caps & CapsHardwareEmulated)
      FMODErrCheck(lowLevelSystem.setDSPBufferSize(EmulatedBufferLength, BufferCount));
   // Comes second so that the big buffer wins when the driver is an emulated one as well.
   if (gAudioPreferences.bigFatAudioBuffer)
      FMODErrCheck(lowLevelSystem.setDSPBufferSize(BigBufferLength, BufferCount));

   S32 rate = 0, outputChannels = 0, inputChannels = 0;
   SoundFormat format = FormatNone;
   Resampler resampler = ResamplerLinear;
   // Read so that the sigmatel branch can change the sample format and hand the rate and resampler
   // back unchanged.
   FMODErrCheck(lowLevelSystem.getSoftwareFormat(&rate, &format, &outputChannels, &inputChannels, &resampler));

   // Zero for all four limits allows no hardware voices, 2D or 3D.
   if (gAudioPreferences.forceSoftware || !hardwareAllowed)
      FMODErrCheck(lowLevelSystem.setHardwareChannels(0, 0, 0, 0));
   if (gAudioPreferences.sigmaTelAudio || sigmatelMode)
   {
      FMODErrCheck(lowLevelSystem.setHardwareChannels(0, 0, 0, 0));
      FMODErrCheck(lowLevelSystem.setSoftwareFormat(rate, FormatPCMFloat, 0, 0, resampler));
   }

   // The mixer settings above must all be made before this call; the layer accepts only queries of
   // them afterwards.
   Result started = eventSystem.init(Channels, Init3DRightHanded, nullptr, 0);
   // This result means that the mixer cannot feed the driver's speaker mode, such as 5.1. One more
   // attempt is made in stereo, and its result decides.
   if (started == ResultOutputFormat)
   {
      FMODErrCheck(lowLevelSystem.setSpeakerMode(SpeakerStereo));
      started = eventSystem.init(Channels, Init3DRightHanded, nullptr, 0);
   }
   if (started != ResultOk)
   {
      FMODErrCheck(started);
      return failSetUp("SetFMODInitFailedFlag");
   }

   // The path comes first because load looks for the project file in that folder.
   FMODErrCheck(eventSystem.setMediaPath(MediaPath));
   FMODErrCheck(eventSystem.load(ProjectFile, nullptr, &project));
   // A category that is not found leaves a null handle, which the category functions below skip.
   for (U32 i = 0; i < CategoryCount; i++)
      FMODErrCheck(eventSystem.getCategory(FMODCategoryNames[i], &categories[i]));
}

void FMODManager::shutdown()
{
   if (isOff() || !eventSystem)
      return;
   // Release runs no callbacks, so script functions still waiting for an event to end are dropped
   // unrun by forgetHandles.
   FMODErrCheck(eventSystem.release());
   // A later set-up starts out accepting play requests again.
   ignorePlayRequests = false;
   forgetHandles();
}

bool FMODManager::isAudioSigmatel()
{
   S32 count = 0;
   if (lowLevelSystem.getNumDrivers(&count) != ResultOk)
      return false;
   for (S32 i = 0; i < count; i++)
   {
      char name[DriverNameSize] = {};
      if (lowLevelSystem.getDriverName(i, name, sizeof(name)) != ResultOk)
         return false;
      // Raising ASCII letters to capitals makes the search ignore case: "SigmaTel Audio" becomes
      // "SIGMATEL AUDIO" and matches.
      for (char& c : name)
         if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
      name[DriverNameSize - 1] = 0;
      if (dStrstr(name, "SIGMATEL"))
         return true;
   }
   return false;
}

// ---- playback -------------------------------------------------------------------------------------------

Event FMODManager::startEvent(Event event, const Point3F* position, bool reportPosition)
{
   if (!event)
      return Event();
   // Placed before the start, so that it does not begin at the position of an earlier playing.
   if (position)
      FMODErrCheck(event.set3DAttributes(position), reportPosition);
   event.start();
   return event;
}

Event FMODManager::playEvent(const char* name, const Point3F* position)
{
   // A null event tells the caller that nothing plays: audio is off, requests are being ignored or
   // the name is unknown.
   if (!active() || ignorePlayRequests)
      return Event();
   Event event;
   FMODErrCheck(eventSystem.getEvent(name, EventDefault, &event));
   return startEvent(event, position, false);
}

Event FMODManager::playEventAtTransform(const char* name, const Matrix4F& transform)
{
   if (!active())
      return Event();
   Event event;
   FMODErrCheck(eventSystem.getEvent(name, EventDefault, &event));
   // The transform supplies only a position; its rotation is not used.
   const Point3F position = transform.getPosition();
   return startEvent(event, &position, true);
}

Event FMODManager::playEventByID(S32 id, const Point3F* position)
{
   if (!active() || ignorePlayRequests)
      return Event();
   Event event;
   FMODErrCheck(eventSystem.getEventBySystemID(id, EventDefault, &event));
   return startEvent(event, position, false);
}

Event FMODManager::playEventByIDAtTransform(S32 id, const Matrix4F& transform)
{
   if (!active())
      return Event();
   Event event;
   FMODErrCheck(eventSystem.getEventBySystemID(id, EventDefault, &event));
   const Point3F position = transform.getPosition();
   return startEvent(event, &position, true);
}

S32 FMODManager::getEventSystemID(const char* name)
{
   if (!active() || ignorePlayRequests)
      return 0;
   Event event;
   // Info-only mode takes no playing instance, so asking for an identifier cannot disturb a sound.
   // The result is 0 when audio is inactive or requests are ignored, and -1 when the name is
   // unknown.
   FMODErrCheck(eventSystem.getEvent(name, EventInfoOnly, &event));
   FMOD_EVENT_INFO info;
   if (!event || event.getInfo(nullptr, nullptr, &info) != ResultOk)
      return -1;
   return info.systemid;
}

void FMODManager::setEventTransform(Event event, const Matrix4F& transform)
{
   if (!active() || !event)
      return;
   const Point3F position = transform.getPosition();
   FMODErrCheck(event.set3DAttributes(&position));
}

void FMODManager::freeEventData(Event event)
{
   // The layer frees samples through the group, so that is looked up first. Instances of the event
   // that are playing end before its samples go.
   EventGroup group;
   FMODErrCheck(event.getParentGroup(&group));
   FMODErrCheck(group.freeEventData(event, false));
}

void FMODManager::playInterruptibleEvent(const char* name, Event& slot)
{
   if (!active() || ignorePlayRequests)
      return;
   // The caller owns the slot and must keep it between calls, as it is how the previous sound is
   // found. Stopping that first frees its instance for reuse. If getEvent fails, the slot is left
   // null.
   if (slot)
      slot.stop(false);
   FMODErrCheck(eventSystem.getEvent(name, EventUserSlot, &slot));
   if (slot)
      slot.start();
}

void FMODManager::stopEvent(Event event)
{
   if (!active() || !event)
      return;
   FMODErrCheck(event.stop(false));
}

void FMODManager::stopEventByName(const char* name)
{
   if (!active())
      return;
   Event event;
   FMODErrCheck(eventSystem.getEvent(name, EventDefault, &event));
   if (event)
      FMODErrCheck(event.stop(false));
}

// ---- ambience ----------------------------------------------------------------------------------------------

void FMODManager::playAmbienceEvent(const char* name)
{
   if (!active() || !name)
      return;
   if (ambienceEvent)
   {
      // getInfo gives only the last part of an event's path, so the request is cut down likewise:
      // "project/level/wind" is compared as "wind", ignoring case.
      const char* current = nullptr;
      ambienceEvent.getInfo(nullptr, &current, nullptr);
      char requested[TextSize];
      dStrcpyBounded(requested, sizeof(requested), name);
      const char* slash = dStrrchr(requested, '/');
      const char* last = slash ? slash + 1 : requested;
      // The same ambience goes on (even when it has ended).
      if (current && dStrcasecmp(current, last) == 0)
         return;
   }
   Event event;
   FMODErrCheck(eventSystem.getEvent(name, EventDefault, &event));
   // The old ambience stops even when the new name was not found; the slot is then empty and
   // nothing replaces it.
   if (ambienceEvent)
      ambienceEvent.stop(false);
   ambienceEvent = event;
   if (ambienceEvent)
      ambienceEvent.start();
}

void FMODManager::pauseAmbience(bool pause)
{
   if (!active())
      return;
   // The event and its category hold separate pause states, and either one keeps the event from
   // advancing, so both are set and cleared together.
   if (ambienceEvent)
      ambienceEvent.setPaused(pause);
   pauseCategory(CategoryAmbience, pause);
}

void FMODManager::setAmbienceVolume(F32 volume)
{
   if (!active() || !ambienceEvent)
      return;
   // Set on the event and not on its category, so it multiplies with the SFX volume: 0.5 here and
   // 0.5 there sound at 0.25.
   ambienceEvent.setVolume(clampVolume(volume));
}

void FMODManager::startAmbience()
{
   // Starts from the beginning, even when the ambience is already playing.
   if (active() && ambienceEvent)
      ambienceEvent.start();
}

void FMODManager::stopAmbience()
{
   // The slot keeps its handle, so startAmbience can start the same event again.
   if (active() && ambienceEvent)
      ambienceEvent.stop(false);
}

// ---- categories --------------------------------------------------------------------------------------------

void FMODManager::pauseCategory(FMODCategoryIndex index, bool pause)
{
   if (!isOff() && categories[index])
      FMODErrCheck(categories[index].setPaused(pause));
}

void FMODManager::stopCategory(FMODCategoryIndex index)
{
   // Unlike its neighbours, this does not test noAudio; callers that care must do so.
   if (categories[index])
      FMODErrCheck(categories[index].stopAllEvents());
}

void FMODManager::setCategoryVolume(FMODCategoryIndex index, F32 volume)
{
   if (!isOff() && categories[index])
      FMODErrCheck(categories[index].setVolume(clampVolume(volume)));
}

void FMODManager::stopMusic()
{
   if (eventSystem)
      stopCategory(CategoryMusic);
}

void FMODManager::muteInGame(bool mute)
{
   // Muting leaves the category's volume alone, so unmuting brings back the former level. It also
   // silences the categories below "ingame".
   if (!isOff() && categories[CategoryInGame])
      FMODErrCheck(categories[CategoryInGame].setMute(mute));
}

void FMODManager::setSFXVolume(F32 volume)
{
   // Each category gets the same clamped volume. Music and cutscenes are not in the list and keep
   // their own, while dialog follows through its parent "ingame".
   for (FMODCategoryIndex index : SFXCategories)
      setCategoryVolume(index, volume);
}

// ---- fading, freeing, the frame ------------------------------------------------------------------------------

void FMODManager::fadeOutAll(F32 seconds)
{
   fadeStartMs = layerMilliseconds();
   // A fade of no length (or no number) ends at the next update.
   fadeDuration = std::isfinite(seconds) ? seconds : 0.0f;
   // Fading works on the master volume, so its present value is kept for update to scale from and
   // to put back at the end.
   FMODErrCheck(categories[CategoryMaster].getVolume(&fadeSavedVolume));
}

void FMODManager::update()
{
   if (!active())
      return;
   // Callbacks of finished events run inside this call, and script functions with them.
   FMODErrCheck(eventSystem.update());

   Matrix4F camera;
   Point3F cameraVelocity;
   if (cameraTransform && cameraTransform(camera, cameraVelocity))
   {
      // The camera matrix holds its position in column 3, forward in column 1 and up in column 2.
      const Point3F position = camera.getColumn3(3);
      const Point3F velocity;
      const Point3F forward = camera.getColumn3(1);
      const Point3F up = camera.getColumn3(2);
      FMODErrCheck(eventSystem.set3DListenerAttributes(0, &position, &velocity, &forward, &up));
   }

   // -1 marks that no fade is running. The exact comparison holds because the value is assigned
   // and not computed.
   if (fadeDuration == -1.0f)
      return;
   const F32 elapsed = F32(layerMilliseconds() - fadeStartMs) * 0.001f;
   if (fadeDuration > 0.0f && elapsed <= fadeDuration)
   {
      // With a saved volume of 0.8 and a fade of 2 seconds, after 0.5 seconds this sets 0.8 × (1 -
      // 0.25) = 0.6.
      FMODErrCheck(categories[CategoryMaster].setVolume(fadeSavedVolume * (1.0f - elapsed / fadeDuration)));
      return;
   }
   fadeDuration = -1.0f;
   // Events must end before the volume is restored, or they would be heard at full level again.
   FMODErrCheck(categories[CategoryMaster].stopAllEvents());
   FMODErrCheck(categories[CategoryMaster].setVolume(fadeSavedVolume));
}

void FMODManager::freeEventGroup(const char* name)
{
   if (!active())
      return;
   EventGroup group;
   FMODErrCheck(eventSystem.getGroup(name, false, &group));
   // An empty event asks for the whole group, sub-groups included. Playing instances end first.
   if (group)
      FMODErrCheck(group.freeEventData(Event(), true));
}

void FMODManager::stopAndFreeAllLevelSounds()
{
   if (!active())
      return;
   FMODErrCheck(categories[CategoryMaster].stopAllEvents());
   S32 count = 0;
   FMODErrCheck(project.getNumGroups(&count));
   for (S32 i = 0; i < count; i++)
   {
      EventGroup group;
      FMODErrCheck(project.getGroupByIndex(i, false, &group));
      const char* name = nullptr;
      FMODErrCheck(group.getInfo(nullptr, &name));
      // The top-level group "permanent" keeps its samples through level changes, though its
      // playing events were stopped above with the rest.
      if (name && dStrcmp(name, "permanent") != 0)
         FMODErrCheck(group.freeEventData(Event(), true));
   }
   // If the old handle stayed, playAmbienceEvent would take the same name for ambience that is
   // still going and would not start it.
   ambienceEvent.clear();
}

namespace
{
void dumpCategory(EventCategory category)
{
   S32 events = 0;
   category.getNumEvents(&events);
   for (S32 i = 0; i < events; i++)
   {
      Event event;
      // Info-only handles let the dump look at events without taking instances. If the call fails,
      // the event is null and getInfo skips it.
      category.getEventByIndex(i, EventInfoOnly, &event);
      const char* name = nullptr;
      FMOD_EVENT_INFO info;
      if (event.getInfo(nullptr, &name, &info) != ResultOk)
         continue;
      // Both counts are tested because without an output device an event can be active while no
      // channel plays it.
      if (info.channelsplaying > 0 || info.instancesactive > 0)
      {
         char line[TextSize];
         dSprintf(line, sizeof(line), "%s   channelsplaying: %d   instances active: %d", name ? name : "",
                  info.channelsplaying, info.instancesactive);
         Con::printf("%s", line);
      }
   }
   S32 children = 0;
   category.getNumCategories(&children);
   for (S32 i = 0; i < children; i++)
   {
      EventCategory child;
      category.getCategoryByIndex(i, &child);
      // Going down the tree from "master" reaches the events of nested categories, which
      // getNumEvents leaves out of their parent's count.
      dumpCategory(child);
   }
}
} // namespace

void FMODManager::dumpCurrentlyPlaying()
{
   if (categories[CategoryMaster])
      dumpCategory(categories[CategoryMaster]);
}

void FMODManager::getMemoryStatsText(char* buffer)
{
   S32 current = 0, peak = 0;
   FMOD_Memory_GetStats(&current, &peak);
   // The caller's buffer must hold TextSize (128) bytes. Sizes are rounded down, so 1536 bytes
   // print as 1K.
   dSprintf(buffer, TextSize, "FMOD Memory: %dK alloc, %dK max", current / 1024, peak / 1024);
}

// ---- script callbacks ----------------------------------------------------------------------------------------

void FMODManager::playEventWithCallback(const char* name, const char* function)
{
   if (!eventSystem || ignorePlayRequests)
      return;
   Event event;
   FMODErrCheck(eventSystem.getEvent(name, EventDefault, &event));
   if (!event)
      return;
   event.start();
   // Kept under the handle, so starting a playing instance again replaces its earlier function.
   // Longer names are cut to CallbackNameLength characters, which is what the callback's buffer
   // holds beside its terminator.
   mCallbackNames[event.value()] = std::string(function, dStrlen(function) < CallbackNameLength
                                                            ? dStrlen(function)
                                                            : CallbackNameLength);
   FMODErrCheck(event.setCallback(fmodScriptEventCallback, this));
}

bool FMODManager::takeCallbackName(Event event, char* function, U32 size)
{
   auto found = mCallbackNames.find(event.value());
   if (found == mCallbackNames.end())
      return false;
   // Copied out before the erase, which destroys the stored string. Each entry is used once, and
   // it is gone before the script function runs, so that function may register a new one under the
   // same handle.
   dStrcpyBounded(function, size, found->second.c_str());
   mCallbackNames.erase(found);
   return true;
}

// Takes the place of the script callback on events that have no function to run.
Result fmodNullEventCallback(Event, CallbackType, void*, void*, void*) { return ResultOk; }

Result fmodScriptEventCallback(Event event, CallbackType type, void*, void*, void* userData)
{
   if (type != CallbackEventFinished || !userData)
      return ResultOk;
   FMODManager& manager = *static_cast<FMODManager*>(userData);
   char function[FMODManager::CallbackNameLength + 1];
   // The name is taken first, even outside the game, so that it does not linger in the table;
   // inGame only decides whether the function runs.
   if (manager.takeCallbackName(event, function, sizeof(function)) && manager.inGame)
      Con::executef(1, function);
   return ResultOk;
}
