// The sound-event layer's events, groups, categories and projects: instances
// handed out, started, timed, ended with their callbacks, and their sounds.
#include <algorithm>

#include "audio/soundLayerControls.h"
#include "audio/soundLayerInternal.h"
#include "audio/wavFile.h"
#include "console/console.h"
#include "core/boundedReader.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "platform/platform.h"

namespace FMOD::detail
{
namespace
{
// Upper limit on the bytes ensureSound reads from one sound file.
constexpr U32 MaxSoundBytes = 64u << 20;

// Keeps volumes within 0 to 1; a NaN fails the first comparison and gives 0.
F32 clampVolume(F32 volume) { return volume >= 0.0f ? (volume <= 1.0f ? volume : 1.0f) : 0.0f; }

// A pause anywhere up the parent chain holds the event. The flags of the categories below are not
// changed, so lifting the parent's pause brings back whatever they had.
bool categoryPaused(const CategoryRec* category)
{
   for (; category; category = category->parent)
      if (category->paused)
         return true;
   return false;
}

// Tells whether time stands still for the instance: its own pause or that of a category above it
// is enough.
bool isPaused(const Instance& instance) { return instance.paused || categoryPaused(instance.def->category); }

// Multiplies the volumes of the instance, the event and every category up to the root: 0.5 * 0.8 *
// 0.5 * 1 gives 0.2. A muted category counts as 0 while its stored volume stays, so unmuting
// restores the level.
F32 gainOf(const Instance& instance)
{
   F32 gain = instance.volume * instance.def->volume;
   for (const CategoryRec* category = instance.def->category; category; category = category->parent)
      gain *= category->muted ? 0.0f : category->volume;
   return gain;
}

// The root counts as inside itself. An event without a category is in none.
bool inCategory(const CategoryRec* category, const CategoryRec* root)
{
   for (; category; category = category->parent)
      if (category == root)
         return true;
   return false;
}

/// Reads the event's WAV file beside the project, once until its data is freed.
void ensureSound(EventDef& def)
{
   // soundTried keeps a missing or damaged file from being opened and reported again at each
   // start; freeSound clears it. Events without a sample still play, timed by durationMs alone.
   if (def.soundFile.empty() || def.sample || def.soundTried)
      return;
   // Set before the file is opened, so each early return below counts as a try.
   def.soundTried = true;
   const std::string path = systemOf(def).mediaPath + def.soundFile;
   Stream* stream = ResourceAccess::openStream(path.c_str());
   if (!stream)
   {
      Con::errorf("Sound %s is missing.", path.c_str());
      return;
   }
   std::vector<U8> bytes;
   const bool read = readStreamRest(*stream, bytes, MaxSoundBytes);
   // Closed before the result is tested, so a failed read closes the stream too.
   ResourceAccess::closeStream(stream);
   if (!read)
   {
      reportDamaged("Sound", path.c_str(), "it cannot be read whole (or is above 64 MB)");
      return;
   }
   BoundedReader reader(bytes);
   WavInfo info;
   if (!wavFile::read(reader, info))
   {
      reportDamaged("Sound", path.c_str(), reader);
      return;
   }
   auto sample = std::make_unique<SampleRec>();
   sample->bytes = size_t(info.frameCount) * info.channels * sizeof(S16);
   // A file without frames still asks for one byte, so a null pointer can only mean that memory
   // ran out.
   sample->storage = static_cast<S16*>(layerAlloc(sample->bytes ? sample->bytes : 1));
   if (!sample->storage)
      return;
   wavFile::convertToS16(info, sample->storage);
   sample->sample = SoundSample{info.rate, info.channels, info.frameCount, sample->storage};
   def.sample = std::move(sample);
   // A duration marked by fileDuration is kept; otherwise the WAV's own length decides when the
   // event ends.
   if (!def.fileDuration)
      def.durationMs = wavFile::lengthMs(info);
}

// Adds the time since the last tick unless the instance or a category above it is paused. The tick
// moves on either way, so paused time is never made up. The subtraction is right across a wrap of
// the counter, and the sum stops at U32_MAX.
void advance(Instance& instance, U32 now)
{
   const U32 delta = now - instance.lastTickMs;
   instance.lastTickMs = now;
   if (!isPaused(instance))
      instance.elapsedMs = delta > U32_MAX - instance.elapsedMs ? U32_MAX : instance.elapsedMs + delta;
}

// Also restarts an instance that already plays: its clock returns to 0 and a new voice replaces
// the old one, with no callback for the play that was cut short.
void startInstance(Instance& instance)
{
   EventDef& def = *instance.def;
   EventSystemRec& system = systemOf(def);
   // Done before the clock is read below, so the time spent loading the file is not counted as
   // played.
   ensureSound(def);
   instance.elapsedMs = 0;
   instance.lastTickMs = layerMilliseconds();
   // acquireInstance compares these numbers to find the instance that started longest ago.
   instance.started = system.nextOrder++;
   // The test keeps each instance in the playing list once, even when it is restarted.
   if (!instance.playing)
   {
      instance.playing = true;
      system.playing.push_back(&instance);
   }
   MixerRec& mixer = *system.mixer;
   // Without a device the instance is on the playing list and timed all the same; it just has no
   // voice.
   if (!mixer.deviceOpen)
      return;
   MixerLock lock(mixer);
   mixer.mixer.stop(instance.voice);
   // The voice starts with the current gain and pause state, so an event started in a paused
   // category waits in silence. No sample means voice 0.
   instance.voice = def.sample ? mixer.mixer.play(def.sample->sample, gainOf(instance), def.loop, isPaused(instance)) : 0;
}

/// Ends the instance without its callback.
void finishInstance(Instance& instance)
{
   EventSystemRec& system = systemOf(*instance.def);
   // Clears the flag, the list entry and the voice together, so that the instance can be started
   // afresh or handed out again. It erases from the playing list, so don't call it from a loop
   // over that list.
   instance.playing = false;
   auto& playing = system.playing;
   playing.erase(std::remove(playing.begin(), playing.end(), &instance), playing.end());
   if (instance.voice)
   {
      MixerLock lock(*system.mixer);
      system.mixer->mixer.stop(instance.voice);
      instance.voice = 0;
   }
}

/// Ends the instance and calls its callback (which may do anything, release included).
void endInstance(Instance& instance)
{
   // The instance is fully ended before its callback runs, so a callback that starts it again is
   // not undone here. After the callback the reference may dangle, so nothing reads it.
   finishInstance(instance);
   if (instance.callback)
      instance.callback(Event(instance.handle), CallbackEventFinished, nullptr, nullptr, instance.userData);
}

/// Handles of the playing instances that pass the test.
template <class Test> std::vector<U32> playingHandles(EventSystemRec& system, Test test)
{
   // Returns handles and not pointers, because the callbacks run while the list is worked through
   // may destroy instances.
   std::vector<U32> handles;
   for (Instance* instance : system.playing)
      if (test(*instance))
         handles.push_back(instance->handle);
   return handles;
}

// Gives a reused or new instance its defaults, dropping the previous holder's volume, pause and
// callback. The handle is left to the caller. handedOut lets acquireInstance pick the idle
// instance that has waited longest.
void resetInstance(Instance& instance, EventSystemRec& system)
{
   instance.paused = false;
   instance.volume = 1.0f;
   instance.position = Point3F();
   instance.velocity = Point3F();
   instance.elapsedMs = 0;
   instance.callback = nullptr;
   instance.userData = nullptr;
   instance.handedOut = system.nextOrder++;
}

// An instance counts as active while it plays, but as a channel only if the mixer plays its voice.
// Two playing events without a device therefore give 2 active and 0 channels.
void countInstances(const EventDef& def, FMOD_EVENT_INFO& info)
{
   const MixerRec& mixer = *systemOf(def).mixer;
   MixerLock lock(mixer);
   for (const auto& instance : def.instances)
      if (instance->playing)
      {
         info.instancesactive++;
         if (mixer.mixer.isPlaying(instance->voice))
            info.channelsplaying++;
      }
}

// These three give enter a printable name even when the lookup failed, since the trace comes
// before the handle check.
const char* nameOf(const CategoryRec* category) { return category ? category->path.c_str() : "stale"; }
const char* nameOf(const GroupRec* group) { return group ? group->name.c_str() : "stale"; }
const char* nameOf(const ProjectRec* project) { return project ? project->name.c_str() : "stale"; }
} // namespace

// Prefers an idle instance, then a new one while the event is below maxInstances, and last the
// playing instance that started first. An instance handed out but not yet started is idle too: two
// calls without a start between them return the same record, and the first caller's handle is
// replaced.
Instance* acquireInstance(EventDef& def)
{
   EventSystemRec& system = systemOf(def);
   Instance* idle = nullptr;
   Instance* oldest = nullptr;
   for (auto& instance : def.instances)
   {
      // Among idle instances the smallest handedOut wins, which leaves a recently given one to its
      // holder for as long as possible.
      if (!instance->playing && (!idle || instance->handedOut < idle->handedOut))
         idle = instance.get();
      if (instance->playing && (!oldest || instance->started < oldest->started))
         oldest = instance.get();
   }
   if (idle)
   {
      // The record gets a new handle, so a holder from its earlier use does not steer the new one.
      idle->handle = layer().handles.reissue(idle->handle);
      resetInstance(*idle, system);
      return idle;
   }
   if (def.instances.size() < def.maxInstances)
   {
      // The record is heap-allocated, so its address in the handle table and the playing list
      // stays valid when the instances vector grows.
      auto instance = std::make_unique<Instance>();
      instance->def = &def;
      instance->handle = layer().handles.add(Kind::Instance, instance.get());
      if (!instance->handle)
         return nullptr;
      resetInstance(*instance, system);
      def.instances.push_back(std::move(instance));
      return def.instances.back().get();
   }
   // Every instance plays: the oldest is shared, and starting it again restarts it.
   oldest->handedOut = system.nextOrder++;
   // The handle is not reissued and nothing is reset here: the earlier holder and the new one
   // control the same instance, with the volume and callback it already has.
   return oldest;
}

// Callers must have checked that event is not null.
Result handOut(EventDef* def, U32 mode, Event* event)
{
   if (!def)
      return ResultEventNotFound;
   // Info-only requests get the definition's own handle. They take no instance and disturb no
   // playing event, but such a handle cannot be started or stopped.
   if (mode & EventInfoOnly)
   {
      *event = Event(def->infoHandle);
      return ResultOk;
   }
   Instance* instance = acquireInstance(*def);
   if (!instance)
      return ResultNoMemory;
   *event = Event(instance->handle);
   return ResultOk;
}

// Accepts both kinds of event handle. A definition with a null instance means an info-only handle;
// null for both means a stale one.
EventDef* eventOf(Handle event, Instance** instance)
{
   Instance* found = lookup<Instance>(event, Kind::Instance);
   if (instance)
      *instance = found;
   return found ? found->def : lookup<EventDef>(event, Kind::EventInfo);
}

// Ends the listed instances one by one, running their callbacks. Returns false when a callback has
// released the event system; records the caller found earlier are then gone.
bool endInstances(const std::vector<U32>& handles, U32 systemHandle)
{
   for (U32 handle : handles)
   {
      // Checked before each instance, since the callback of the one before may have released the
      // system.
      if (!lookup<EventSystemRec>(EventSystem(systemHandle), Kind::EventSystem))
         return false;
      Instance* instance = lookup<Instance>(Event(handle), Kind::Instance);
      // A callback may already have ended or released a later instance in the list; that one is
      // skipped and gets no second callback.
      if (instance && instance->playing)
         endInstance(*instance);
   }
   return lookup<EventSystemRec>(EventSystem(systemHandle), Kind::EventSystem) != nullptr;
}

// Pushes gain and pause state to the voices of all playing instances. Call it after a change of
// volume, mute or pause at any level, as the mixer knows nothing of categories.
void refreshVoices(EventSystemRec& system)
{
   MixerRec& mixer = *system.mixer;
   if (!mixer.deviceOpen)
      return;
   MixerLock lock(mixer);
   for (Instance* instance : system.playing)
   {
      mixer.mixer.setGain(instance->voice, gainOf(*instance));
      mixer.mixer.setPaused(instance->voice, isPaused(*instance));
   }
}

// Must run before a pause flag changes. If an event had played 300 ms since its last tick and its
// category were paused first, the next tick would see a paused event and drop those 300 ms.
void settleInstances(EventSystemRec& system)
{
   const U32 now = layerMilliseconds();
   // advance only moves clocks and ends nothing, so the list does not change under the loop.
   for (Instance* instance : system.playing)
      advance(*instance, now);
}

// Frees the samples but does not end instances; freeEventData does that first. The next start
// reads the file again.
void freeSound(EventDef& def)
{
   if (def.sample)
   {
      MixerRec& mixer = *systemOf(def).mixer;
      MixerLock lock(mixer);
      // Voices that read these samples must stop before the storage is released below.
      mixer.mixer.stopSample(def.sample->sample);
   }
   def.sample.reset();
   def.soundTried = false;
}
} // namespace FMOD::detail

using namespace FMOD;
using namespace FMOD::detail;

// ---- events ---------------------------------------------------------------------------------------------

namespace
{
/// The playing-capable instance of a handle, or why there is none.
Result instanceOf(Event event, Instance*& instance)
{
   // An info-only handle is a valid event that cannot do what was asked, so it gets
   // ResultInvalidParam; a stale handle gets ResultInvalidHandle.
   if (eventOf(event, &instance) && !instance)
      return ResultInvalidParam;
   return instance ? ResultOk : ResultInvalidHandle;
}
} // namespace

Result Event::start() const
{
   if (Result r = enter("Event::start", "%u", mValue))
      return r;
   Instance* instance = nullptr;
   if (Result r = instanceOf(*this, instance))
      return r;
   // On an instance that already plays this is a restart from the beginning.
   startInstance(*instance);
   return ResultOk;
}

Result Event::stop(bool immediate) const
{
   if (Result r = enter("Event::stop", "%u, %d", mValue, immediate))
      return r;
   Instance* instance = nullptr;
   if (Result r = instanceOf(*this, instance))
      return r;
   // Stopping an idle instance succeeds without a callback. The immediate flag is only traced: a
   // playing event ends at once either way.
   if (instance->playing)
   {
      settleInstances(systemOf(*instance->def));
      // The callback runs inside this call and may release the instance, so it is not used
      // afterwards.
      endInstance(*instance);
   }
   return ResultOk;
}

Result Event::setPaused(bool paused) const
{
   if (Result r = enter("Event::setPaused", "%u, %d", mValue, paused))
      return r;
   Instance* instance = nullptr;
   if (Result r = instanceOf(*this, instance))
      return r;
   EventSystemRec& system = systemOf(*instance->def);
   // Counts the time up to now under the old pause state before the flag changes.
   settleInstances(system);
   instance->paused = paused;
   refreshVoices(system);
   return ResultOk;
}

Result Event::setVolume(F32 volume) const
{
   if (Result r = enter("Event::setVolume", "%u, %g", mValue, F64(volume)))
      return r;
   Instance* instance = nullptr;
   if (Result r = instanceOf(*this, instance))
      return r;
   // Only the instance's own share is stored; gainOf multiplies in the event and its categories,
   // so the audible level may be lower.
   instance->volume = clampVolume(volume);
   refreshVoices(systemOf(*instance->def));
   return ResultOk;
}

Result Event::set3DAttributes(const Point3F* position, const Point3F* velocity, const Point3F* orientation) const
{
   char a[64], b[64], c[64];
   if (Result r = enter("Event::set3DAttributes", "%u, %s, %s, %s", mValue, describe(position, a),
                        describe(velocity, b), describe(orientation, c)))
      return r;
   Instance* instance = nullptr;
   if (Result r = instanceOf(*this, instance))
      return r;
   // A null pointer leaves the stored value as it was, so position and velocity can be set
   // separately. The orientation is traced but not kept.
   if (position)
      instance->position = *position;
   if (velocity)
      instance->velocity = *velocity;
   return ResultOk;
}

Result Event::get3DAttributes(Point3F* position, Point3F* velocity) const
{
   if (Result r = enter("Event::get3DAttributes", "%u", mValue))
      return r;
   Instance* instance = nullptr;
   if (Result r = instanceOf(*this, instance))
      return r;
   if (position)
      *position = instance->position;
   if (velocity)
      *velocity = instance->velocity;
   return ResultOk;
}

Result Event::getParentGroup(EventGroup* group) const
{
   if (Result r = enter("Event::getParentGroup", "%u", mValue))
      return r;
   if (!group)
      return ResultInvalidParam;
   group->clear();
   // The instance is not needed here, so info-only handles work as well.
   EventDef* def = eventOf(*this);
   if (!def)
      return ResultInvalidHandle;
   *group = EventGroup(def->group->handle);
   return ResultOk;
}

Result Event::getInfo(S32* index, const char** name, FMOD_EVENT_INFO* info) const
{
   if (Result r = enter("Event::getInfo", "%u", mValue))
      return r;
   // Cleared first, so a stale handle leaves a null name and not an old pointer.
   if (name)
      *name = nullptr;
   EventDef* def = eventOf(*this);
   if (!def)
      return ResultInvalidHandle;
   if (index)
      *index = def->index;
   // The pointer leads into the event definition's own string; it is not a copy and must not be
   // used after the definition is gone.
   if (name)
      *name = def->name.c_str();
   if (info)
   {
      *info = FMOD_EVENT_INFO();
      info->systemid = def->systemId;
      // A looping event has no fixed length and reports 0. For others, the first start may replace
      // the duration with the length of the WAV, so the value can change after that.
      info->lengthms = def->loop ? 0 : S32(def->durationMs);
      countInstances(*def, *info);
   }
   return ResultOk;
}

Result Event::getState(U32* state) const
{
   if (Result r = enter("Event::getState", "%u", mValue))
      return r;
   if (!state)
      return ResultInvalidParam;
   *state = 0;
   Instance* instance = nullptr;
   // An info-only handle is accepted here and answered with its own state flag below.
   if (!eventOf(*this, &instance))
      return ResultInvalidHandle;
   if (!instance)
      *state = StateInfoOnly;
   else
      *state = (instance->playing ? U32(StatePlaying) : 0u) | (instance->paused ? U32(StatePaused) : 0u);
   return ResultOk;
}

Result Event::setCallback(EventCallback callback, void* userData) const
{
   if (Result r = enter("Event::setCallback", "%u", mValue))
      return r;
   Instance* instance = nullptr;
   if (Result r = instanceOf(*this, instance))
      return r;
   // Takes the place of the earlier callback; null removes it. It stays through restarts until the
   // instance is handed out afresh, when resetInstance clears it.
   instance->callback = callback;
   instance->userData = userData;
   return ResultOk;
}

// ---- groups -------------------------------------------------------------------------------------------

namespace
{
// Gathers the group's own events and those of all groups below it, parents before children.
void collectEvents(GroupRec& group, std::vector<EventDef*>& out)
{
   out.insert(out.end(), group.events.begin(), group.events.end());
   for (GroupRec* child : group.children)
      collectEvents(*child, out);
}
} // namespace

Result EventGroup::getInfo(S32* index, const char** name) const
{
   // Looked up before enter so that the trace can name the group; the null check follows once the
   // call has been traced. The other group, category and project methods do the same.
   GroupRec* group = lookup<GroupRec>(*this, Kind::Group);
   if (Result r = enter("EventGroup::getInfo", "%s", nameOf(group)))
      return r;
   if (name)
      *name = nullptr;
   if (!group)
      return ResultInvalidHandle;
   if (index)
      *index = group->index;
   if (name)
      *name = group->name.c_str();
   return ResultOk;
}

Result EventGroup::freeEventData(Event event, bool waitUntilReady) const
{
   GroupRec* group = lookup<GroupRec>(*this, Kind::Group);
   char which[16];
   // Sixteen bytes are enough for the ten digits of the largest 32-bit handle.
   dSprintf(which, sizeof(which), "%u", event.value());
   if (Result r = enter("EventGroup::freeEventData", "%s, %s, %d", nameOf(group), event ? which : "all",
                        waitUntilReady))
      return r;
   if (!group)
      return ResultInvalidHandle;
   std::vector<EventDef*> defs;
   // An empty event handle means the whole group with its subgroups. waitUntilReady is only
   // traced.
   if (event)
   {
      EventDef* def = eventOf(event);
      if (!def)
         return ResultInvalidHandle;
      // The event must belong to this very group; one in a subgroup is refused.
      if (def->group != group)
         return ResultInvalidParam;
      defs.push_back(def);
   }
   else
      collectEvents(*group, defs);
   EventSystemRec& system = *group->project->system;
   settleInstances(system);
   // Playing events end first, with their callbacks, so that none is left on the playing list when
   // its samples are freed.
   const std::vector<U32> ending = playingHandles(
      system, [&defs](const Instance& i) { return std::find(defs.begin(), defs.end(), i.def) != defs.end(); });
   // A callback may release the system: the records are looked up again after them.
   if (!endInstances(ending, system.handle) || !lookup<GroupRec>(*this, Kind::Group))
      return ResultOk;
   // The system and the group still exist here, so the definitions gathered before the callbacks
   // can be used.
   for (EventDef* def : defs)
      freeSound(*def);
   return ResultOk;
}

// ---- categories -------------------------------------------------------------------------------------------

namespace
{
CategoryRec* categoryOf(EventCategory category) { return lookup<CategoryRec>(category, Kind::Category); }
EventSystemRec& systemOfCategory(const CategoryRec& category) { return *category.system; }
} // namespace

Result EventCategory::getInfo(S32* index, const char** name) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::getInfo", "%s", nameOf(category)))
      return r;
   if (name)
      *name = nullptr;
   if (!category)
      return ResultInvalidHandle;
   if (index)
      *index = category->index;
   // This is the category's own name, whereas the trace shows its full path.
   if (name)
      *name = category->name.c_str();
   return ResultOk;
}

Result EventCategory::setPaused(bool paused) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::setPaused", "%s, %d", nameOf(category), paused))
      return r;
   if (!category)
      return ResultInvalidHandle;
   EventSystemRec& system = systemOfCategory(*category);
   // The time played so far is counted before the flag changes; events in nested categories are
   // held too, since their pause state is looked up through the parents.
   settleInstances(system);
   category->paused = paused;
   refreshVoices(system);
   return ResultOk;
}

Result EventCategory::getPaused(bool* paused) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::getPaused", "%s", nameOf(category)))
      return r;
   if (!paused)
      return ResultInvalidParam;
   *paused = category && category->paused;
   return category ? ResultOk : ResultInvalidHandle;
}

Result EventCategory::setMute(bool mute) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::setMute", "%s, %d", nameOf(category), mute))
      return r;
   if (!category)
      return ResultInvalidHandle;
   // Muting changes only the gain, so the clocks need no settling: muted events run on and end on
   // time.
   category->muted = mute;
   refreshVoices(systemOfCategory(*category));
   return ResultOk;
}

Result EventCategory::getMute(bool* mute) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::getMute", "%s", nameOf(category)))
      return r;
   if (!mute)
      return ResultInvalidParam;
   *mute = category && category->muted;
   return category ? ResultOk : ResultInvalidHandle;
}

Result EventCategory::setVolume(F32 volume) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::setVolume", "%s, %g", nameOf(category), F64(volume)))
      return r;
   if (!category)
      return ResultInvalidHandle;
   // The stored value is the clamped one: after 1.5, getVolume gives 1. Events in nested
   // categories are scaled by it as well.
   category->volume = clampVolume(volume);
   refreshVoices(systemOfCategory(*category));
   return ResultOk;
}

Result EventCategory::getVolume(F32* volume) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::getVolume", "%s", nameOf(category)))
      return r;
   if (!volume)
      return ResultInvalidParam;
   *volume = category ? category->volume : 0.0f;
   return category ? ResultOk : ResultInvalidHandle;
}

Result EventCategory::stopAllEvents() const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::stopAllEvents", "%s", nameOf(category)))
      return r;
   if (!category)
      return ResultInvalidHandle;
   EventSystemRec& system = systemOfCategory(*category);
   settleInstances(system);
   // Covers events in nested categories too. The handles are gathered before the first callback,
   // and nothing is touched afterwards because a callback may release the system.
   endInstances(playingHandles(system, [category](const Instance& i) { return inCategory(i.def->category, category); }),
                system.handle);
   return ResultOk;
}

Result EventCategory::getNumEvents(S32* count) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::getNumEvents", "%s", nameOf(category)))
      return r;
   if (!count)
      return ResultInvalidParam;
   *count = category ? S32(category->events.size()) : 0;
   return category ? ResultOk : ResultInvalidHandle;
}

Result EventCategory::getEventByIndex(S32 index, U32 mode, Event* event) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::getEventByIndex", "%s, %d, %u", nameOf(category), index, mode))
      return r;
   if (!event)
      return ResultInvalidParam;
   event->clear();
   if (!category)
      return ResultInvalidHandle;
   // With three events, 0 to 2 are accepted. Negative values are tested first because the cast
   // would turn them into huge ones.
   if (index < 0 || size_t(index) >= category->events.size())
      return ResultInvalidParam;
   // Without EventInfoOnly this takes an instance, which may replace the handle of one not yet
   // started, so a caller that only lists events should ask for info only.
   return handOut(category->events[size_t(index)], mode, event);
}

Result EventCategory::getNumCategories(S32* count) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::getNumCategories", "%s", nameOf(category)))
      return r;
   if (!count)
      return ResultInvalidParam;
   *count = category ? S32(category->children.size()) : 0;
   return category ? ResultOk : ResultInvalidHandle;
}

Result EventCategory::getCategoryByIndex(S32 index, EventCategory* child) const
{
   CategoryRec* category = categoryOf(*this);
   if (Result r = enter("EventCategory::getCategoryByIndex", "%s, %d", nameOf(category), index))
      return r;
   if (!child)
      return ResultInvalidParam;
   child->clear();
   if (!category)
      return ResultInvalidHandle;
   // The same index rule as for events: 0 up to the count less one.
   if (index < 0 || size_t(index) >= category->children.size())
      return ResultInvalidParam;
   *child = EventCategory(category->children[size_t(index)]->handle);
   return ResultOk;
}

// ---- projects -------------------------------------------------------------------------------------------

Result EventProject::getInfo(S32* index, const char** name) const
{
   ProjectRec* project = lookup<ProjectRec>(*this, Kind::Project);
   if (Result r = enter("EventProject::getInfo", "%s", nameOf(project)))
      return r;
   if (name)
      *name = nullptr;
   if (!project)
      return ResultInvalidHandle;
   if (index)
      *index = project->index;
   // The pointer leads into the project's own string and lasts only as long as the project does.
   if (name)
      *name = project->name.c_str();
   return ResultOk;
}

Result EventProject::getNumGroups(S32* count) const
{
   ProjectRec* project = lookup<ProjectRec>(*this, Kind::Project);
   if (Result r = enter("EventProject::getNumGroups", "%s", nameOf(project)))
      return r;
   if (!count)
      return ResultInvalidParam;
   *count = project ? S32(project->topGroups.size()) : 0;
   return project ? ResultOk : ResultInvalidHandle;
}

Result EventProject::getGroupByIndex(S32 index, bool cacheEvents, EventGroup* group) const
{
   ProjectRec* project = lookup<ProjectRec>(*this, Kind::Project);
   if (Result r = enter("EventProject::getGroupByIndex", "%s, %d, %d", nameOf(project), index, cacheEvents))
      return r;
   if (!group)
      return ResultInvalidParam;
   group->clear();
   if (!project)
      return ResultInvalidHandle;
   // cacheEvents is only traced: no sound is read here, since each event loads its file when it
   // first starts.
   if (index < 0 || size_t(index) >= project->topGroups.size())
      return ResultInvalidParam;
   *group = EventGroup(project->topGroups[size_t(index)]->handle);
   return ResultOk;
}
