// The sound-event layer: the mixer system and the event system that
// FMODManager drives, written for this engine.
//
// Concepts:
// - Every object (event system, mixer system, project, group, category,
//   event) is reached through a handle: a 32-bit value (never 0, always
//   positive as a signed number) that scripts may keep as an integer and hand
//   back. Each call looks the handle up in one table; a stale or made-up
//   handle answers ResultInvalidHandle and touches nothing.
// - A project (soundProject.h) lists events by path: project, groups, event
//   ("quorl_ep1/permanent/Global/generic_item_click"). getEvent hands out an
//   instance of the event: an idle one (the least recently handed out, under a
//   new handle, so holders of its old handle no longer reach it), a new one
//   while fewer than the event's "instances" exist, or else the oldest playing
//   one under its current handle (starting it again restarts it). A handle
//   stays valid after its event ends, until the instance is handed out again.
//   In EventInfoOnly mode getEvent gives a handle of the event itself, good
//   for getInfo only.
// - An event plays from start until its duration has passed (measured inside
//   update) or until stop; either way it ends by calling its callback with
//   CallbackEventFinished, on the calling thread. Looping events play until
//   stopped. Paused events and events of a paused category do not advance.
// - Categories form a tree under "master". An event sounds at its own
//   volume × its project volume × every category's volume up to "master";
//   a muted category silences it.
// - Sounds: an event may name a WAV file beside the project; its samples are
//   read when the event first starts and freed by EventGroup::freeEventData.
//   When an output device opened at init, they play through it; otherwise
//   every event plays silently, with the same timing.
// - Memory for the layer's records and samples comes from the callbacks
//   given to FMOD_Memory_Initialize; FMOD_Memory_GetStats counts it.
// - The low-level surface (System::createSound, playSound, Sound, Channel):
//   sounds made from 16-bit samples in memory, played on channels with a
//   loop count and an end callback. A channel plays on a voice of the mixer
//   (heard when there is an output device, silent otherwise) for its sound's
//   length times its plays, measured inside update, which then runs its
//   callback.
// - Every call returns a Result, ResultOk (0) for success. The call log and
//   the injectable results of soundLayerControls.h let tests watch the calls.
//
// Rules: main thread only (the output device mixes on its own thread behind
// a lock). Out parameters are cleared before a call can fail, so a failed
// getEvent leaves a null handle.
#pragma once

#include "math/mPoint.h"
#include "platform/types.h"

namespace FMOD
{
enum Result : S32
{
   ResultOk = 0,
   ResultInvalidHandle = 1,
   ResultInvalidParam = 2,
   /// The event system is not initialised yet.
   ResultUninitialized = 3,
   /// Only possible before initialisation (or before any event system exists).
   ResultInitialized = 4,
   /// No event, group or category of that name or identifier.
   ResultEventNotFound = 5,
   ResultFileNotFound = 6,
   ResultFileBad = 7,
   ResultNoMemory = 8,
   /// A sound of a format the layer does not play (MPEG).
   ResultFormat = 25,
   /// The mixer feeds mono and stereo only: initialise again in stereo.
   ResultOutputFormat = 56,
};

/// The layer's version; FMODManager needs at least 0x41016.
constexpr U32 LayerVersion = 0x41800;

enum OutputType : S32
{
   OutputAutodetect = 0,
   /// No device is opened; events play silently.
   OutputNoSound = 1,
   OutputOSS = 11,
   OutputALSA = 12,
   OutputESD = 13,
};

enum SpeakerMode : S32
{
   SpeakerRaw = 0,
   SpeakerMono = 1,
   SpeakerStereo = 2,
   SpeakerQuad = 3,
   SpeakerSurround = 4,
   Speaker5Point1 = 5,
   Speaker7Point1 = 6,
};

/// Driver capability bits.
enum : U32
{
   CapsHardware = 1,
   /// No mixing in the device: the layer mixes and wants a longer buffer.
   CapsHardwareEmulated = 2,
};

enum SoundFormat : S32
{
   FormatNone = 0,
   FormatPCM8 = 1,
   FormatPCM16 = 2,
   FormatPCM24 = 3,
   FormatPCM32 = 4,
   FormatPCMFloat = 5,
   FormatMPEG = 10,
};

/// The kind of file a sound is made from (CREATESOUNDEXINFO::suggestedsoundtype).
enum SoundType : S32
{
   SoundTypeUnknown = 0,
   SoundTypeMPEG = 13,
};

/// System::createSound modes.
enum : U32
{
   ModeDefault = 0,
   ModeLoopOff = 0x1,
   ModeLoopNormal = 0x2,
   ModeCreateCompressedSample = 0x200,
   /// The name argument is the sound's bytes (CREATESOUNDEXINFO::length of them).
   ModeOpenMemory = 0x800,
   /// Headerless samples, as CREATESOUNDEXINFO describes them.
   ModeOpenRaw = 0x1000,
};

/// How a memory sound's bytes are laid out: the record is its full 108
/// bytes (cbsize); every member not used is zero.
struct CREATESOUNDEXINFO
{
   S32 cbsize = 0;
   U32 length = 0;
   U32 fileoffset = 0;
   S32 numchannels = 0;
   S32 defaultfrequency = 0;
   SoundFormat format = FormatNone;
   U32 decodebuffersize = 0;
   S32 initialsubsound = 0;
   S32 numsubsounds = 0;
   SoundType suggestedsoundtype = SoundTypeUnknown;
   U32 reserved[17] = {};
};
static_assert(sizeof(CREATESOUNDEXINFO) == 108, "the record's size is part of the interface");

enum ChannelIndex : S32
{
   /// playSound picks a free channel.
   ChannelFree = -1,
};

enum TimeUnit : U32
{
   TimeUnitMS = 1,
   TimeUnitPCM = 2,
};

enum ChannelCallbackType : S32
{
   /// The channel played to its end (or was stopped).
   ChannelCallbackEnd = 0,
};

enum Resampler : S32
{
   ResamplerNoInterpolation = 0,
   ResamplerLinear = 1,
};

/// EventSystem::init flags.
enum : U32
{
   InitNormal = 0,
   Init3DRightHanded = 2,
};

/// getEvent modes.
enum : U32
{
   EventDefault = 0,
   /// The caller keeps the handle in a slot of its own; otherwise as EventDefault.
   EventUserSlot = 1,
   /// A handle of the event itself, for getInfo; nothing plays.
   EventInfoOnly = 4,
};

/// Event::getState bits.
enum : U32
{
   StatePlaying = 1,
   StatePaused = 2,
   StateInfoOnly = 4,
};

enum CallbackType : S32
{
   CallbackEventFinished = 4,
};

class Event;
typedef Result (*EventCallback)(Event event, CallbackType type, void* first, void* second, void* userData);

/// Alive-counts of an event, from Event::getInfo.
struct FMOD_EVENT_INFO
{
   /// The identifier getEventBySystemID takes.
   S32 systemid = 0;
   /// Instances now playing a sound through the output.
   S32 channelsplaying = 0;
   /// Instances now playing.
   S32 instancesactive = 0;
   /// The event's length; 0 for a looping event.
   S32 lengthms = 0;
};

/// The base of the handle types: a 32-bit value, 0 for none.
class Handle
{
public:
   Handle() = default;
   explicit Handle(U32 value) : mValue(value) {}
   U32 value() const { return mValue; }
   explicit operator bool() const { return mValue != 0; }
   bool operator==(const Handle& other) const { return mValue == other.mValue; }
   void clear() { mValue = 0; }

protected:
   U32 mValue = 0;
};

class EventGroup;
class Channel;

/// Runs inside System::update (and EventSystem::update) on the calling thread.
typedef Result (*ChannelCallback)(Channel channel, ChannelCallbackType type, void* first, void* second);

/// A sound made from memory; its channels stop when it is released.
class Sound : public Handle
{
public:
   using Handle::Handle;
   Result release() const;
   Result getLength(U32* length, TimeUnit unit) const;
};

/// One playing of a sound. A channel's handle goes stale once it has ended
/// and its end callback has run.
class Channel : public Handle
{
public:
   using Handle::Handle;
   /// -1 loops for ever; n plays n more times after the first (the default 0 plays once).
   Result setLoopCount(S32 count) const;
   Result getLoopCount(S32* count) const;
   Result setCallback(ChannelCallbackType type, ChannelCallback callback, S32 command) const;
   /// The position inside the sound (of the loop now playing).
   Result getPosition(U32* position, TimeUnit unit) const;
   /// Ends it now; its end callback runs at the next update.
   Result stop() const;
   /// Clamped to 0..1.
   Result setVolume(F32 volume) const;
   Result getVolume(F32* volume) const;
   Result setPaused(bool paused) const;
   Result isPlaying(bool* playing) const;
};

class Event : public Handle
{
public:
   using Handle::Handle;
   /// Plays from the beginning (again, when it plays already).
   Result start() const;
   /// Ends it now and calls its callback; nothing when it is not playing.
   Result stop(bool immediate = false) const;
   Result setPaused(bool paused) const;
   /// Clamped to 0..1.
   Result setVolume(F32 volume) const;
   /// Each given value is kept; none leaves that value as it was.
   Result set3DAttributes(const Point3F* position, const Point3F* velocity = nullptr,
                          const Point3F* orientation = nullptr) const;
   Result get3DAttributes(Point3F* position, Point3F* velocity = nullptr) const;
   Result getParentGroup(EventGroup* group) const;
   /// The event's own name (the last part of its path) and its counts.
   Result getInfo(S32* index, const char** name, FMOD_EVENT_INFO* info) const;
   Result getState(U32* state) const;
   Result setCallback(EventCallback callback, void* userData) const;
};

class EventGroup : public Handle
{
public:
   using Handle::Handle;
   Result getInfo(S32* index, const char** name) const;
   /// Frees the samples of one event of the group, or (none) of every event
   /// in it and its sub-groups; their playing instances end first.
   Result freeEventData(Event event = Event(), bool waitUntilReady = true) const;
};

class EventCategory : public Handle
{
public:
   using Handle::Handle;
   Result getInfo(S32* index, const char** name) const;
   Result setPaused(bool paused) const;
   Result getPaused(bool* paused) const;
   Result setMute(bool mute) const;
   Result getMute(bool* mute) const;
   /// Clamped to 0..1.
   Result setVolume(F32 volume) const;
   Result getVolume(F32* volume) const;
   /// Ends every playing event of the category and its sub-categories.
   Result stopAllEvents() const;
   /// The events whose category is this one.
   Result getNumEvents(S32* count) const;
   Result getEventByIndex(S32 index, U32 mode, Event* event) const;
   Result getNumCategories(S32* count) const;
   Result getCategoryByIndex(S32 index, EventCategory* category) const;
};

class EventProject : public Handle
{
public:
   using Handle::Handle;
   Result getInfo(S32* index, const char** name) const;
   /// The top-level groups.
   Result getNumGroups(S32* count) const;
   Result getGroupByIndex(S32 index, bool cacheEvents, EventGroup* group) const;
};

/// The mixer system of an event system: drivers, output and mixing format.
/// Everything but the queries must come before EventSystem::init.
class System : public Handle
{
public:
   using Handle::Handle;
   Result getVersion(U32* version) const;
   Result getNumDrivers(S32* count) const;
   /// The name, cut to fit length bytes (always terminated).
   Result getDriverName(S32 id, char* name, S32 length) const;
   Result setDriver(S32 id) const;
   Result getDriver(S32* id) const;
   Result setOutput(OutputType output) const;
   Result getOutput(OutputType* output) const;
   Result getDriverCaps(S32 id, U32* caps, SpeakerMode* speakerMode) const;
   Result setSpeakerMode(SpeakerMode mode) const;
   Result getSpeakerMode(SpeakerMode* mode) const;
   /// Frames per buffer and buffer count.
   Result setDSPBufferSize(U32 length, S32 count) const;
   Result getDSPBufferSize(U32* length, S32* count) const;
   Result getSoftwareFormat(S32* rate, SoundFormat* format, S32* outputChannels, S32* maxInputChannels,
                            Resampler* resampler) const;
   Result setSoftwareFormat(S32 rate, SoundFormat format, S32 outputChannels, S32 maxInputChannels,
                            Resampler resampler) const;
   Result setHardwareChannels(S32 min2D, S32 max2D, S32 min3D, S32 max3D) const;

   // ---- the low-level surface: sounds and channels, after EventSystem::init ----
   /// With ModeOpenMemory | ModeOpenRaw, PCM16 samples as info describes
   /// them (copied); MPEG answers ResultFormat; sound is null on failure.
   Result createSound(const char* nameOrData, U32 mode, CREATESOUNDEXINFO* info, Sound* sound) const;
   /// Plays the sound on a new channel (index ChannelFree).
   Result playSound(ChannelIndex index, Sound sound, bool paused, Channel* channel) const;
   /// Low-level channels now playing.
   Result getChannelsPlaying(S32* channels) const;
   /// Voices the mixer now plays: the channels' (with or without a device)
   /// and, into an output device, the events'.
   Result getVoicesPlaying(S32* voices) const;
   /// Ends the channels whose time is up, running their end callbacks.
   Result update() const;
};

class EventSystem : public Handle
{
public:
   using Handle::Handle;
   Result getSystemObject(System* system) const;
   /// Opens the output (unless it is OutputNoSound) and starts the clock.
   Result init(S32 maxChannels, U32 flags, void* extraDriverData, U32 eventFlags) const;
   /// The folder the project and its sounds are read from ("" or ending in "/").
   Result setMediaPath(const char* path) const;
   /// Reads the project file from the media folder.
   Result load(const char* fileName, const void* loadInfo, EventProject* project) const;
   /// "master" or a path below it ("ingame/dialog_nopause").
   Result getCategory(const char* name, EventCategory* category) const;
   /// The event of a full path (project name first); see the modes above.
   Result getEvent(const char* name, U32 mode, Event* event) const;
   Result getEventBySystemID(S32 id, U32 mode, Event* event) const;
   /// A group by its full path (project name first).
   Result getGroup(const char* name, bool cacheEvents, EventGroup* group) const;
   /// Ends the events whose time is up (calling their callbacks).
   Result update() const;
   /// Listener 0 only.
   Result set3DListenerAttributes(S32 listener, const Point3F* position, const Point3F* velocity,
                                  const Point3F* forward, const Point3F* up) const;
   /// Closes the output and frees everything; every handle of it goes stale.
   /// No callback runs.
   Result release() const;
};

typedef void* (*MemoryAllocCallback)(U32 size);
typedef void* (*MemoryReallocCallback)(void* block, U32 size);
typedef void (*MemoryFreeCallback)(void* block);
} // namespace FMOD

/// Installs the layer's memory callbacks (all three, or none for the C
/// library); no pool. Only while no event system exists.
FMOD::Result FMOD_Memory_Initialize(void* pool, S32 poolLength, FMOD::MemoryAllocCallback alloc,
                                    FMOD::MemoryReallocCallback realloc, FMOD::MemoryFreeCallback free);
/// The layer's current and peak bytes.
FMOD::Result FMOD_Memory_GetStats(S32* current, S32* max);
FMOD::Result FMOD_EventSystem_Create(FMOD::EventSystem* eventSystem);
