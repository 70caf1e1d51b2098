// The sound-event layer's records behind its handles (fmodEvent.h), shared by
// its source files only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/fmodEvent.h"
#include "audio/soundMixer.h"

namespace FMOD::detail
{
enum class Kind : U8
{
   Free,
   EventSystem,
   System,
   Project,
   Group,
   Category,
   Instance,
   EventInfo,
   Sound,
   Channel,
};

/// Handles: the low 16 bits are the slot index + 1, bits 16 to 30 the slot's
/// generation (1 to 32767), so a handle is never 0 and never negative.
class HandleTable
{
public:
   /// 0 when all 65535 slots are taken.
   U32 add(Kind kind, void* object);
   void remove(U32 handle);
   /// The same object under a new handle; the old one goes stale.
   U32 reissue(U32 handle);
   void* find(U32 handle, Kind kind) const;

private:
   struct Slot
   {
      void* object = nullptr;
      U16 generation = 0;
      Kind kind = Kind::Free;
   };
   std::vector<Slot> mSlots;
   std::vector<U32> mFree;
};

/// Records allocate through the layer's memory callbacks.
struct LayerRecord
{
   static void* operator new(size_t size);
   static void operator delete(void* block, size_t size);
};

/// Counted memory for sample data.
void* layerAlloc(size_t size);
void layerFree(void* block, size_t size);

struct EventDef;
struct EventSystemRec;
struct ProjectRec;

struct CategoryRec : LayerRecord
{
   EventSystemRec* system = nullptr;
   std::string name;
   /// Below "master", "ingame/dialog_nopause"; "master" for the root.
   std::string path;
   CategoryRec* parent = nullptr;
   S32 index = 0;
   std::vector<CategoryRec*> children;
   std::vector<EventDef*> events;
   F32 volume = 1.0f;
   bool paused = false;
   bool muted = false;
   U32 handle = 0;
};

struct GroupRec : LayerRecord
{
   std::string name;
   ProjectRec* project = nullptr;
   GroupRec* parent = nullptr;
   S32 index = 0;
   std::vector<GroupRec*> children;
   std::vector<EventDef*> events;
   U32 handle = 0;
};

struct SampleRec : LayerRecord
{
   ~SampleRec() { layerFree(storage, bytes); }
   SoundSample sample;
   S16* storage = nullptr;
   size_t bytes = 0;
};

struct Instance : LayerRecord
{
   EventDef* def = nullptr;
   U32 handle = 0;
   bool playing = false;
   bool paused = false;
   F32 volume = 1.0f;
   Point3F position;
   Point3F velocity;
   U32 elapsedMs = 0;
   U32 lastTickMs = 0;
   EventCallback callback = nullptr;
   void* userData = nullptr;
   U32 voice = 0;
   /// Order of hand-outs and starts, for choosing which instance to give next.
   U64 handedOut = 0;
   U64 started = 0;
};

struct EventDef : LayerRecord
{
   std::string name;
   GroupRec* group = nullptr;
   CategoryRec* category = nullptr;
   S32 index = 0;
   S32 systemId = 0;
   /// 0 until known (from the file, or from the sound when it is read).
   U32 durationMs = 0;
   bool fileDuration = false;
   bool loop = false;
   F32 volume = 1.0f;
   U32 maxInstances = 1;
   std::string soundFile;
   std::unique_ptr<SampleRec> sample;
   /// Reading the sound was tried (and failed, when sample is still none).
   bool soundTried = false;
   std::vector<std::unique_ptr<Instance>> instances;
   U32 infoHandle = 0;
};

struct ProjectRec : LayerRecord
{
   std::string name;
   S32 index = 0;
   EventSystemRec* system = nullptr;
   std::vector<GroupRec*> topGroups;
   std::vector<std::unique_ptr<GroupRec>> groups;
   std::vector<std::unique_ptr<EventDef>> events;
   U32 handle = 0;
};

struct MixerRec;

/// A low-level sound: its samples and the channels that play it.
struct SoundRec : LayerRecord
{
   MixerRec* mixer = nullptr;
   SampleRec samples;
   /// One play, in milliseconds.
   U32 lengthMs = 0;
   U32 handle = 0;
};

struct ChannelRec : LayerRecord
{
   MixerRec* mixer = nullptr;
   SoundRec* sound = nullptr;
   U32 handle = 0;
   U32 voice = 0;
   S32 loopCount = 0;
   bool playing = true;
   bool paused = false;
   F32 volume = 1.0f;
   U32 elapsedMs = 0;
   U32 lastTickMs = 0;
   ChannelCallback callback = nullptr;
};

/// The mixer system: its settings until init, then the mixer and the output.
struct MixerRec : LayerRecord
{
   EventSystemRec* owner = nullptr;
   S32 driver = 0;
   OutputType output = OutputAutodetect;
   SpeakerMode speakerMode = SpeakerStereo;
   U32 bufferLength = 1024;
   S32 bufferCount = 4;
   S32 rate = 48000;
   SoundFormat format = FormatPCM16;
   S32 outputChannels = 0;
   S32 maxInputChannels = 6;
   Resampler resampler = ResamplerLinear;
   S32 hardwareChannels[4] = {0, 32, 0, 32};
   bool deviceOpen = false;
   SoundMixer mixer;
   U32 handle = 0;
   std::vector<std::unique_ptr<SoundRec>> sounds;
   /// Channels playing or ended and waiting for their callback.
   std::vector<std::unique_ptr<ChannelRec>> channels;
};

struct EventSystemRec : LayerRecord
{
   std::unique_ptr<MixerRec> mixer;
   bool initialized = false;
   std::string mediaPath;
   std::vector<std::unique_ptr<ProjectRec>> projects;
   std::vector<std::unique_ptr<CategoryRec>> categories;
   CategoryRec* master = nullptr;
   std::vector<Instance*> playing;
   /// Handles of events whose time ran out, reused each update.
   std::vector<U32> finished;
   S32 nextSystemId = 0;
   U64 nextOrder = 1;
   Point3F listenerPosition, listenerVelocity, listenerForward, listenerUp;
   U32 handle = 0;
};

struct LayerState
{
   /// Closes an output still open (no script shut the audio down) before
   /// the records it mixes from go.
   ~LayerState();

   HandleTable handles;
   std::vector<std::unique_ptr<EventSystemRec>> systems;
   MemoryAllocCallback alloc = nullptr;
   MemoryReallocCallback realloc = nullptr;
   MemoryFreeCallback free = nullptr;
   U64 currentBytes = 0;
   U64 peakBytes = 0;
};

LayerState& layer();

template <class T> T* lookup(Handle handle, Kind kind)
{
   return static_cast<T*>(layer().handles.find(handle.value(), kind));
}

/// Logs the call (when the log is on) and answers the result injected for
/// it, ResultOk when none: a call goes on only while this answers ResultOk.
Result enter(const char* call, const char* format, ...) PRINTF_FORMAT(2, 3);
/// "x y z", or "none" for no point (in a buffer of the caller's).
const char* describe(const Point3F* point, char (&buffer)[64]);

/// Holds the output lock of a mixer system while it exists.
class MixerLock
{
public:
   explicit MixerLock(const MixerRec& mixer);
   ~MixerLock();
   MixerLock(const MixerLock&) = delete;
   MixerLock& operator=(const MixerLock&) = delete;

private:
   bool mLocked;
};

inline EventSystemRec& systemOf(const EventDef& def) { return *def.group->project->system; }

/// An instance of the event for a caller (see getEvent in fmodEvent.h); none when the table is full.
Instance* acquireInstance(EventDef& def);
/// The handle getEvent gives for the mode: the event's information handle
/// or an instance's; ResultEventNotFound for no event.
Result handOut(EventDef* def, U32 mode, Event* event);
/// The event of an event handle, whether an instance or the event itself.
EventDef* eventOf(Handle event, Instance** instance = nullptr);
/// Ends the playing instances of these handles one by one, calling their
/// callbacks; false once a callback has released the event system.
bool endInstances(const std::vector<U32>& handles, U32 systemHandle);
/// Sets the gain and pause state of every playing voice from the volumes and
/// pauses of its instance and categories.
void refreshVoices(EventSystemRec& system);
/// Brings the playing time of every instance up to now (before a pause changes).
void settleInstances(EventSystemRec& system);
void freeSound(EventDef& def);
/// Brings the channels' time up to now, ends those whose time is up and
/// runs their callbacks, then forgets the ended ones; false once a
/// callback has released the event system.
bool updateChannels(MixerRec& mixer, U32 systemHandle);
/// Forgets every sound and channel of the mixer (no callbacks).
void releaseChannels(MixerRec& mixer);
} // namespace FMOD::detail
