// The sound-event layer's handle table, memory, event system and mixer system.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "audio/soundLayerControls.h"
#include "audio/soundLayerInternal.h"
#include "audio/soundProject.h"
#include "console/console.h"
#include "core/boundedReader.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "platform/platform.h"
#include "platform/platformAudio.h"

namespace FMOD::detail
{
namespace
{
// The low 16 bits of a handle hold the slot index plus one, so no live handle is 0 and 0 can mean
// "none".
constexpr U32 IndexMask = 0xFFFF;
// Generations run from 1 to 0x7FFF, which keeps the top bit of a handle clear.
constexpr U32 MaxGeneration = 0x7FFF;
constexpr U32 MaxMediaPath = 511;
constexpr U32 MaxProjectBytes = 1u << 20;
constexpr S32 MaxChannels = 4096;
} // namespace

// ---- handles ----------------------------------------------------------------------------

U32 HandleTable::add(Kind kind, void* object)
{
   // Takes the most recently freed slot first and grows the table only when none is free. Returns
   // 0 when the table is full, which callers have to check before they publish the handle.
   U32 index;
   if (!mFree.empty())
   {
      index = mFree.back();
      mFree.pop_back();
   }
   else
   {
      // At 65535 slots the last index is 65534, whose index plus one still fits in 16 bits. One
      // more slot would spill into the generation bits.
      if (mSlots.size() == IndexMask)
         return 0;
      index = U32(mSlots.size());
      mSlots.emplace_back();
   }
   Slot& slot = mSlots[index];
   slot.object = object;
   slot.kind = kind;
   // Moves the generation on at every reuse, so a handle to the slot's former object no longer
   // matches. The modulo wraps without passing through 0: 0 gives 1, 32766 gives 32767, and 32767
   // gives 1 again. Slot 0 at generation 1 makes the handle 0x00010001.
   slot.generation = U16(slot.generation % MaxGeneration + 1);
   return U32(slot.generation) << 16 | (index + 1);
}

// Frees the slot only if the handle is current. A zero or stale handle is ignored, so cleanup code
// may pass handles that were not issued or are already gone.
void HandleTable::remove(U32 handle)
{
   // A handle whose low bits are 0 wraps to 0xFFFFFFFF here, which the range checks then turn
   // away.
   const U32 index = (handle & IndexMask) - 1;
   if (!find(handle, index < mSlots.size() ? mSlots[index].kind : Kind::Free))
      return;
   // The generation stays as it is. Until the slot is used again its Free kind blocks the old
   // handle, and after that the generation that add() moves on does.
   mSlots[index].object = nullptr;
   mSlots[index].kind = Kind::Free;
   mFree.push_back(index);
}

// Gives the object in a used slot a new handle and leaves the object in place. Handles issued for
// it earlier stop resolving, so the caller has to store the returned one. A free or out-of-range
// slot gives 0.
U32 HandleTable::reissue(U32 handle)
{
   const U32 index = (handle & IndexMask) - 1;
   if (index >= mSlots.size() || mSlots[index].kind == Kind::Free)
      return 0;
   Slot& slot = mSlots[index];
   slot.generation = U16(slot.generation % MaxGeneration + 1);
   return U32(slot.generation) << 16 | (index + 1);
}

// Resolves a handle to its object only if slot, kind and generation agree. The kind check is what
// lets callers cast the untyped pointer back: a category's handle looked up as a group gives null,
// not a wrong cast.
void* HandleTable::find(U32 handle, Kind kind) const
{
   const U32 index = (handle & IndexMask) - 1;
   if (!handle || kind == Kind::Free || index >= mSlots.size())
      return nullptr;
   const Slot& slot = mSlots[index];
   return slot.kind == kind && slot.generation == handle >> 16 ? slot.object : nullptr;
}

// ---- memory ---------------------------------------------------------------------------------

LayerState::~LayerState()
{
   // The device has to stop first, because it pulls samples through a pointer to the mixer record
   // that the next step frees.
   for (auto& system : systems)
      if (system->mixer->deviceOpen)
         PlatformAudio::close();
   // Cleared here and not left to member destruction, because records deleted through LayerRecord
   // come back to layerFree(), which still reads this state's callbacks and byte count.
   systems.clear();
}

LayerState& layer()
{
   // Built on first use, so code that runs during static initialisation can already reach it.
   static LayerState state;
   return state;
}

// Allocates through the host's callback if one is set, otherwise through malloc, and counts the
// requested size. A failed allocation returns null and leaves the counters alone.
void* layerAlloc(size_t size)
{
   LayerState& l = layer();
   void* block = l.alloc ? l.alloc(U32(size)) : std::malloc(size);
   if (block)
   {
      l.currentBytes += size;
      l.peakBytes = std::max(l.peakBytes, l.currentBytes);
   }
   return block;
}

// The size has to be the one given to layerAlloc(), since the block itself carries no length and
// the count would drift otherwise.
void layerFree(void* block, size_t size)
{
   if (!block)
      return;
   LayerState& l = layer();
   if (l.free)
      l.free(block);
   else
      std::free(block);
   // Clamped because the counter is unsigned: taking 120 from 100 gives 0 and not a huge number.
   l.currentBytes -= std::min<U64>(size, l.currentBytes);
}

// A class operator new that may throw must not return null, so a failed allocation becomes
// bad_alloc.
void* LayerRecord::operator new(size_t size)
{
   if (void* block = layerAlloc(size))
      return block;
   throw std::bad_alloc();
}

void LayerRecord::operator delete(void* block, size_t size) { layerFree(block, size); }

// ---- the call log ------------------------------------------------------------------------------

Result enter(const char* call, const char* format, ...)
{
   // Public calls run through here before they touch anything. The return value is the failure
   // injected for this call, or ResultOk to carry on. Callers test it as a truth value, which
   // relies on ResultOk being 0.
   CallLog& log = callLog();
   // Taken before the log is checked, so injected failures work with logging switched off too.
   const Result injected = layerControls().takeInjected(call);
   if (!log.enabled())
      return injected;
   char arguments[512];
   va_list args;
   va_start(args, format);
   dVsprintf(arguments, sizeof(arguments), format, args);
   va_end(args);
   // Larger than the argument buffer, to leave room for the call name, the brackets and the
   // injected result.
   char entry[640];
   if (injected != ResultOk)
      dSprintf(entry, sizeof(entry), "%s(%s) -> %d", call, arguments, S32(injected));
   else
      dSprintf(entry, sizeof(entry), "%s(%s)", call, arguments);
   log.add(entry);
   return injected;
}

// Formats into the caller's buffer, so several points can appear in one log line as long as each
// has its own. Three %g numbers take at most 12 characters apiece, 38 with the spaces, which fits
// in 64.
const char* describe(const Point3F* point, char (&buffer)[64])
{
   if (!point)
      return "none";
   dSprintf(buffer, sizeof(buffer), "%g %g %g", F64(point->x), F64(point->y), F64(point->z));
   return buffer;
}

// Without an open device nothing pulls from the mixer on its own, so no lock is taken. The choice
// is remembered, so the destructor unlocks exactly when this locked, even if deviceOpen changes in
// between.
MixerLock::MixerLock(const MixerRec& mixer) : mLocked(mixer.deviceOpen)
{
   if (mLocked)
      PlatformAudio::lock();
}

MixerLock::~MixerLock()
{
   if (mLocked)
      PlatformAudio::unlock();
}

namespace
{
// ---- building and freeing an event system --------------------------------------------------------

void fillFromMixer(void* user, S16* samples, U32 frameCount, U32 channels)
{
   // The user pointer is the MixerRec that openDevice() registered. That record has to stay alive
   // until PlatformAudio::close().
   static_cast<MixerRec*>(user)->mixer.mix(samples, frameCount, channels);
}

/// SDL's driver of each output type; none lets the platform choose.
const char* platformDriver(OutputType output)
{
   switch (output)
   {
   case OutputOSS: return "dsp";
   case OutputALSA: return "alsa";
   case OutputESD: return "esd";
   // Autodetect ends up here. So would OutputNoSound, but openDevice() returns before asking for
   // its driver.
   default: return nullptr;
   }
}

// Takes a plain number because a caller can put a value outside the listed ones into the enum.
bool isOutputType(S32 value)
{
   return value == OutputAutodetect || value == OutputNoSound || value == OutputOSS || value == OutputALSA ||
          value == OutputESD;
}

// Opens the output if one is wanted. Failure is printed but not returned, so init() still succeeds
// and the system runs without a device, with deviceOpen false.
void openDevice(MixerRec& mixer)
{
   if (mixer.output == OutputNoSound || !layerControls().openDevice)
      return;
   PlatformAudio::Format format;
   format.rate = U32(mixer.rate);
   // Modes other than mono open as stereo. init() has already refused those above SpeakerStereo.
   format.channels = mixer.speakerMode == SpeakerMono ? 1 : 2;
   format.bufferFrames = mixer.bufferLength;
   char error[256] = "";
   mixer.deviceOpen = PlatformAudio::open(platformDriver(mixer.output), format, fillFromMixer, &mixer, error,
                                          sizeof(error));
   if (!mixer.deviceOpen)
   {
      Con::printf("Sound: no output device (%s); events play silently.", error);
      return;
   }
   // The rate is read back from the format after opening, so the mixer runs at the device's rate.
   // mixer.rate keeps the requested one.
   mixer.mixer.setOutputRate(format.rate);
   Con::printf("Sound: output open at %u Hz, %u channel%s.", format.rate, format.channels,
               format.channels == 1 ? "" : "s");
}

// Makes the handles of a project's instances, events and groups stale before the records are
// freed. It also serves a half-built project, where some handles may still be 0.
void forgetHandles(ProjectRec& project)
{
   HandleTable& handles = layer().handles;
   for (auto& event : project.events)
   {
      for (auto& instance : event->instances)
         handles.remove(instance->handle);
      handles.remove(event->infoHandle);
   }
   for (auto& group : project.groups)
      handles.remove(group->handle);
   handles.remove(project.handle);
}

// Takes a system down in a fixed order: device, channels, handles, records. It also accepts a
// system that FMOD_EventSystem_Create() could not finish, but the system must already be in the
// layer's list, since erasing it there is what frees it.
void destroySystem(EventSystemRec* system)
{
   if (system->mixer->deviceOpen)
   {
      PlatformAudio::close();
      // Cleared at once, so a MixerLock taken during the rest of the teardown does not lock a
      // closed device.
      system->mixer->deviceOpen = false;
   }
   releaseChannels(*system->mixer);
   HandleTable& handles = layer().handles;
   for (auto& project : system->projects)
      forgetHandles(*project);
   for (auto& category : system->categories)
      handles.remove(category->handle);
   handles.remove(system->mixer->handle);
   handles.remove(system->handle);
   auto& systems = layer().systems;
   for (size_t i = 0; i < systems.size(); i++)
      if (systems[i].get() == system)
      {
         // This frees the system and what it owns, so the pointer is dead from here on.
         systems.erase(systems.begin() + i);
         return;
      }
}

// The system's list owns the category, while parent and children hold plain pointers. These stay
// valid when the list grows because the records live on the heap.
CategoryRec* addCategory(EventSystemRec& system, CategoryRec* parent, const std::string& name)
{
   auto category = std::make_unique<CategoryRec>();
   category->name = name;
   // "master" is left out of the paths below it: "music" under master has the path "music", and
   // "boss" under that has "music/boss".
   category->path = parent && parent != system.master ? parent->path + "/" + name : name;
   category->parent = parent;
   category->system = &system;
   category->handle = layer().handles.add(Kind::Category, category.get());
   // Checked before the category is linked to its parent, so a full handle table leaves nothing to
   // undo.
   if (!category->handle)
      return nullptr;
   if (parent)
   {
      category->index = S32(parent->children.size());
      parent->children.push_back(category.get());
   }
   system.categories.push_back(std::move(category));
   return system.categories.back().get();
}

CategoryRec* findCategory(EventSystemRec& system, const char* path)
{
   for (auto& category : system.categories)
      if (category->path == path)
         return category.get();
   return nullptr;
}

/// The category of a path below "master" ("" for "master"), made with its parents as needed.
CategoryRec* ensureCategory(EventSystemRec& system, const std::string& path)
{
   if (path.empty())
      return system.master;
   if (CategoryRec* found = findCategory(system, path.c_str()))
      return found;
   const size_t slash = path.rfind('/');
   // Recurses towards the root until a known parent turns up. For "sfx/weapons/gun" in a fresh
   // system it makes "sfx", then "sfx/weapons", then "gun" below that. A null from a full handle
   // table travels back up, while categories made on the way stay.
   CategoryRec* parent = slash == std::string::npos ? system.master : ensureCategory(system, path.substr(0, slash));
   return parent ? addCategory(system, parent, path.substr(slash == std::string::npos ? 0 : slash + 1)) : nullptr;
}

/// Builds the project's records and handles; false when the handle table is full.
bool buildProject(EventSystemRec& system, const SoundProjectDesc& desc, ProjectRec& project)
{
   // The project must already sit at its final address, because its handle and groups keep
   // pointers to it. On failure the records built so far are left in place for loadProject() to
   // unhook.
   HandleTable& handles = layer().handles;
   project.name = desc.name;
   project.system = &system;
   project.handle = handles.add(Kind::Project, &project);
   for (const std::string& path : desc.categories)
      if (!ensureCategory(system, path))
         return false;
   std::vector<std::pair<std::string, GroupRec*>> byPath;
   auto findGroup = [&byPath](const std::string& path) -> GroupRec* {
      for (auto& entry : byPath)
         if (entry.first == path)
            return entry.second;
      return nullptr;
   };
   for (const std::string& path : desc.groups)
   {
      auto group = std::make_unique<GroupRec>();
      const size_t slash = path.rfind('/');
      group->name = slash == std::string::npos ? path : path.substr(slash + 1);
      group->project = &project;
      // The parent is searched among the groups made so far, so the list has to name parents
      // before their children. A path without a slash becomes a top group.
      group->parent = slash == std::string::npos ? nullptr : findGroup(path.substr(0, slash));
      auto& siblings = group->parent ? group->parent->children : project.topGroups;
      group->index = S32(siblings.size());
      siblings.push_back(group.get());
      group->handle = handles.add(Kind::Group, group.get());
      byPath.emplace_back(path, group.get());
      project.groups.push_back(std::move(group));
   }
   for (const SoundProjectDesc::Event& e : desc.events)
   {
      auto def = std::make_unique<EventDef>();
      def->name = e.name;
      // Relies on the event naming one of the project's groups, as the result is used directly
      // below.
      def->group = findGroup(e.group);
      def->category = ensureCategory(system, e.category);
      if (!def->category)
         return false;
      def->index = S32(def->group->events.size());
      // The counter belongs to the system and not to the project, so events from two loaded
      // projects do not share an id.
      def->systemId = system.nextSystemId++;
      def->durationMs = e.durationMs;
      // Remembers whether the project file gave a length, because durationMs alone cannot tell
      // that later if it is filled in.
      def->fileDuration = e.durationMs != 0;
      def->loop = e.loop;
      def->volume = e.volume;
      def->maxInstances = e.instances;
      def->soundFile = e.sound;
      def->infoHandle = handles.add(Kind::EventInfo, def.get());
      def->group->events.push_back(def.get());
      def->category->events.push_back(def.get());
      project.events.push_back(std::move(def));
   }
   // The project, group and event handles are checked only now, when the records are fully linked,
   // so cleanup meets consistent records.
   if (!project.handle)
      return false;
   for (auto& group : project.groups)
      if (!group->handle)
         return false;
   for (auto& def : project.events)
      if (!def->infoHandle)
         return false;
   return true;
}

/// The event record of a full path: project name, groups, event name.
EventDef* findEvent(EventSystemRec& system, const char* path)
{
   // Walks the path piece by piece without copying it. For "game/weapons/gun/fire" it picks
   // project "game", top group "weapons", its child "gun", and then looks for "fire" among that
   // group's events.
   const char* slash = dStrchr(path, '/');
   if (!slash)
      return nullptr;
   for (auto& project : system.projects)
   {
      if (project->name.size() != size_t(slash - path) || project->name.compare(0, project->name.size(), path,
                                                                                slash - path) != 0)
         continue;
      const std::vector<GroupRec*>* groups = &project->topGroups;
      const char* at = slash + 1;
      for (GroupRec* group = nullptr;;)
      {
         const char* next = dStrchr(at, '/');
         const size_t length = next ? size_t(next - at) : dStrlen(at);
         if (!next)
         {
            // The last piece names the event. Without a group before it, as in "game/fire", there
            // is nothing to search, because events belong to groups.
            if (group)
               for (EventDef* def : group->events)
                  if (def->name.size() == length && def->name.compare(0, length, at, length) == 0)
                     return def;
            // Other projects need no look, since loadProject() keeps project names unique within a
            // system.
            return nullptr;
         }
         group = nullptr;
         for (GroupRec* candidate : *groups)
            if (candidate->name.size() == length && candidate->name.compare(0, length, at, length) == 0)
               group = candidate;
         if (!group)
            return nullptr;
         groups = &group->children;
         at = next + 1;
      }
   }
   return nullptr;
}

GroupRec* findGroupByPath(EventSystemRec& system, const char* path)
{
   // Rebuilds each group's full path from its parents and compares it whole, so the name must
   // start with the project, as in "game/weapons/gun".
   for (auto& project : system.projects)
      for (auto& group : project->groups)
      {
         std::string full = group->name;
         for (GroupRec* parent = group->parent; parent; parent = parent->parent)
            full = parent->name + "/" + full;
         if (project->name + "/" + full == path)
            return group.get();
      }
   return nullptr;
}

EventDef* findEventById(EventSystemRec& system, S32 id)
{
   for (auto& project : system.projects)
      for (auto& def : project->events)
         if (def->systemId == id)
            return def.get();
   return nullptr;
}

// Keeps a null pointer away from the log's %s, which must not be given one.
const char* text(const char* value) { return value ? value : "none"; }
} // namespace

/// Reads the project file into records; ResultOk or why not.
Result loadProject(EventSystemRec& system, const char* fileName, ProjectRec*& out)
{
   // The two parts are joined as they are, so the media path has to bring its own separator:
   // "sound" and "main" would give "soundmain".
   const std::string path = system.mediaPath + fileName;
   Stream* stream = ResourceAccess::openStream(path.c_str());
   if (!stream)
   {
      Con::errorf("Sound project %s is missing.", path.c_str());
      return ResultFileNotFound;
   }
   std::vector<U8> bytes;
   const bool read = readStreamRest(*stream, bytes, MaxProjectBytes);
   // Closed before the result is looked at, so the failure path does not leak the stream.
   ResourceAccess::closeStream(stream);
   if (!read)
   {
      reportDamaged("Sound project", path.c_str(), "it cannot be read whole (or is above 1 MB)");
      return ResultFileBad;
   }
   BoundedReader reader(bytes);
   SoundProjectDesc desc;
   if (!soundProject::read(reader, desc))
   {
      reportDamaged("Sound project", path.c_str(), reader);
      return ResultFileBad;
   }
   // Projects are told apart by the name inside the file, not by the file name. Loading one a
   // second time succeeds and hands back the existing record, so its events and handles stay
   // valid.
   for (auto& project : system.projects)
      if (project->name == desc.name)
      {
         out = project.get();
         return ResultOk;
      }
   // Kept out of the system's list until it is complete, so a failed build drops the record on
   // return. Moving the pointer into the list later does not move the record itself.
   auto project = std::make_unique<ProjectRec>();
   project->index = S32(system.projects.size());
   if (!buildProject(system, desc, *project))
   {
      // The categories stay; they must not keep the events that go.
      for (auto& def : project->events)
      {
         auto& events = def->category->events;
         events.erase(std::remove(events.begin(), events.end(), def.get()), events.end());
      }
      // Has to come before the return frees the project, or its handles would still resolve to
      // freed records.
      forgetHandles(*project);
      return ResultNoMemory;
   }
   system.projects.push_back(std::move(project));
   out = system.projects.back().get();
   return ResultOk;
}
} // namespace FMOD::detail

using namespace FMOD;
using namespace FMOD::detail;

// ---- memory and creation -----------------------------------------------------------------------------

Result FMOD_Memory_Initialize(void* pool, S32 poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                              MemoryFreeCallback free)
{
   if (Result r = enter("FMOD_Memory_Initialize", "%s, %d", pool ? "pool" : "none", poolLength))
      return r;
   LayerState& l = layer();
   // The allocator may not change while a system exists, because its blocks must go back to the
   // allocator they came from.
   if (!l.systems.empty())
      return ResultInitialized;
   // Callbacks come as a full set or not at all, since a block from one allocator cannot be freed
   // by another. Three nulls select malloc and free. A fixed pool is refused.
   const bool all = alloc && realloc && free, none = !alloc && !realloc && !free;
   if (pool || poolLength || !(all || none))
      return ResultInvalidParam;
   l.alloc = alloc;
   l.realloc = realloc;
   l.free = free;
   return ResultOk;
}

Result FMOD_Memory_GetStats(S32* current, S32* max)
{
   if (Result r = enter("FMOD_Memory_GetStats", "%s", ""))
      return r;
   const LayerState& l = layer();
   // The counters are 64-bit but the results are S32, so larger values are reported as S32_MAX.
   // Either pointer may be null.
   if (current)
      *current = S32(std::min<U64>(l.currentBytes, S32_MAX));
   if (max)
      *max = S32(std::min<U64>(l.peakBytes, S32_MAX));
   return ResultOk;
}

Result FMOD_EventSystem_Create(EventSystem* eventSystem)
{
   if (Result r = enter("FMOD_EventSystem_Create", "%s", ""))
      return r;
   if (!eventSystem)
      return ResultInvalidParam;
   // Cleared first, so a failed creation leaves the caller with an empty handle.
   eventSystem->clear();
   auto system = std::make_unique<EventSystemRec>();
   system->mixer = std::make_unique<MixerRec>();
   system->mixer->owner = system.get();
   HandleTable& handles = layer().handles;
   system->handle = handles.add(Kind::EventSystem, system.get());
   system->mixer->handle = handles.add(Kind::System, system->mixer.get());
   system->master = addCategory(*system, nullptr, "master");
   // Listed before the handles are checked, because destroySystem() finds and frees the system
   // through this list.
   layer().systems.push_back(std::move(system));
   EventSystemRec* made = layer().systems.back().get();
   if (!made->handle || !made->mixer->handle || !made->master)
   {
      destroySystem(made);
      return ResultNoMemory;
   }
   *eventSystem = EventSystem(made->handle);
   return ResultOk;
}

// ---- the event system ----------------------------------------------------------------------------------

namespace
{
/// The initialised event system of a handle, or why there is none.
Result initialisedSystem(EventSystem handle, EventSystemRec*& out)
{
   // The out pointer is also set when the system exists but is not initialised, so callers have to
   // go by the result.
   out = lookup<EventSystemRec>(handle, Kind::EventSystem);
   if (!out)
      return ResultInvalidHandle;
   return out->initialized ? ResultOk : ResultUninitialized;
}
} // namespace

Result EventSystem::getSystemObject(System* system) const
{
   if (Result r = enter("EventSystem::getSystemObject", "%s", ""))
      return r;
   if (!system)
      return ResultInvalidParam;
   system->clear();
   // Works before init() on purpose of order: the mixer's settings can only change until then, and
   // this is how a caller reaches them.
   EventSystemRec* rec = lookup<EventSystemRec>(*this, Kind::EventSystem);
   if (!rec)
      return ResultInvalidHandle;
   *system = System(rec->mixer->handle);
   return ResultOk;
}

Result EventSystem::init(S32 maxChannels, U32 flags, void* extraDriverData, U32 eventFlags) const
{
   if (Result r = enter("EventSystem::init", "%d, %u, %s, %u", maxChannels, flags, extraDriverData ? "data" : "none",
                        eventFlags))
      return r;
   EventSystemRec* rec = lookup<EventSystemRec>(*this, Kind::EventSystem);
   if (!rec)
      return ResultInvalidHandle;
   if (rec->initialized)
      return ResultInitialized;
   if (maxChannels < 1 || maxChannels > MaxChannels)
      return ResultInvalidParam;
   MixerRec& mixer = *rec->mixer;
   // setSpeakerMode() stores modes up to 7.1, but the output is mono or stereo, so the refusal
   // comes here. Nothing has changed yet, so the caller can set another mode and try again.
   if (mixer.speakerMode > SpeakerStereo)
      return ResultOutputFormat;
   // Set before the device opens, so the mixer has a valid rate even if none does. A successful
   // open replaces it with the device's rate.
   mixer.mixer.setOutputRate(U32(mixer.rate));
   mixer.mixer.setVoiceLimit(U32(maxChannels));
   openDevice(mixer);
   // From here on changeableMixer() refuses changes to the mixer's settings.
   rec->initialized = true;
   return ResultOk;
}

Result EventSystem::setMediaPath(const char* path) const
{
   if (Result r = enter("EventSystem::setMediaPath", "%s", text(path)))
      return r;
   EventSystemRec* rec = lookup<EventSystemRec>(*this, Kind::EventSystem);
   if (!rec)
      return ResultInvalidHandle;
   // An empty path is accepted and leaves file names unprefixed. The limit is 511 characters, and
   // init() is not needed first.
   if (!path || dStrlen(path) > MaxMediaPath)
      return ResultInvalidParam;
   rec->mediaPath = path;
   return ResultOk;
}

Result EventSystem::load(const char* fileName, const void* loadInfo, EventProject* project) const
{
   if (Result r = enter("EventSystem::load", "%s", text(fileName)))
      return r;
   if (project)
      project->clear();
   EventSystemRec* rec = nullptr;
   if (Result r = initialisedSystem(*this, rec))
      return r;
   // Extra load information is not supported, so a non-null loadInfo is refused and not silently
   // ignored.
   if (!fileName || !*fileName || loadInfo)
      return ResultInvalidParam;
   ProjectRec* loaded = nullptr;
   if (Result r = loadProject(*rec, fileName, loaded))
      return r;
   if (project)
      *project = EventProject(loaded->handle);
   return ResultOk;
}

Result EventSystem::getCategory(const char* name, EventCategory* category) const
{
   if (Result r = enter("EventSystem::getCategory", "%s", text(name)))
      return r;
   if (!category || !name)
      return ResultInvalidParam;
   category->clear();
   // Needs no init(), as the master category exists from creation. It is found under the name
   // "master".
   EventSystemRec* rec = lookup<EventSystemRec>(*this, Kind::EventSystem);
   if (!rec)
      return ResultInvalidHandle;
   CategoryRec* found = findCategory(*rec, name);
   if (!found)
      return ResultEventNotFound;
   *category = EventCategory(found->handle);
   return ResultOk;
}

Result EventSystem::getEvent(const char* name, U32 mode, Event* event) const
{
   if (Result r = enter("EventSystem::getEvent", "%s, %u", text(name), mode))
      return r;
   if (!event || !name)
      return ResultInvalidParam;
   event->clear();
   EventSystemRec* rec = nullptr;
   if (Result r = initialisedSystem(*this, rec))
      return r;
   // An unknown name reaches handOut() as null, so the result for a missing event is decided
   // there, as it is for lookups by id.
   return handOut(findEvent(*rec, name), mode, event);
}

Result EventSystem::getEventBySystemID(S32 id, U32 mode, Event* event) const
{
   if (Result r = enter("EventSystem::getEventBySystemID", "%d, %u", id, mode))
      return r;
   if (!event)
      return ResultInvalidParam;
   event->clear();
   EventSystemRec* rec = nullptr;
   if (Result r = initialisedSystem(*this, rec))
      return r;
   return handOut(findEventById(*rec, id), mode, event);
}

// The path includes the project name. The cacheEvents flag is logged and otherwise has no effect
// here.
Result EventSystem::getGroup(const char* name, bool cacheEvents, EventGroup* group) const
{
   if (Result r = enter("EventSystem::getGroup", "%s, %d", text(name), cacheEvents))
      return r;
   if (!group || !name)
      return ResultInvalidParam;
   group->clear();
   EventSystemRec* rec = nullptr;
   if (Result r = initialisedSystem(*this, rec))
      return r;
   GroupRec* found = findGroupByPath(*rec, name);
   if (!found)
      return ResultEventNotFound;
   *group = EventGroup(found->handle);
   return ResultOk;
}

Result EventSystem::update() const
{
   if (Result r = enter("EventSystem::update", "%s", ""))
      return r;
   EventSystemRec* rec = lookup<EventSystemRec>(*this, Kind::EventSystem);
   if (!rec)
      return ResultInvalidHandle;
   // Updating before init() counts as success with nothing to do, unlike the lookups, which report
   // ResultUninitialized.
   if (!rec->initialized)
      return ResultOk;
   settleInstances(*rec);
   // The list is taken out while callbacks run: one of them may update or release the system.
   std::vector<U32> finished;
   // Borrows the system's vector to reuse its storage. A nested update from a callback then finds
   // an empty one of its own and cannot disturb this list.
   finished.swap(rec->finished);
   finished.clear();
   for (Instance* instance : rec->playing)
      if (!instance->def->loop && instance->elapsedMs >= instance->def->durationMs)
         finished.push_back(instance->handle);
   // Copied out beforehand, as rec may not be touched after the callbacks until endInstances() has
   // returned true.
   const U32 systemHandle = rec->handle;
   MixerRec* mixer = rec->mixer.get();
   if (!endInstances(finished, systemHandle))
      return ResultOk;
   // Returns the storage for the next update. This comes before updateChannels(), after which rec
   // is not used again.
   rec->finished.swap(finished);
   updateChannels(*mixer, systemHandle);
   return ResultOk;
}

Result EventSystem::set3DListenerAttributes(S32 listener, const Point3F* position, const Point3F* velocity,
                                            const Point3F* forward, const Point3F* up) const
{
   // One buffer per vector, since the four texts must exist together until enter() has logged
   // them.
   char a[64], b[64], c[64], d[64];
   if (Result r = enter("EventSystem::set3DListenerAttributes", "%d, %s, %s, %s, %s", listener, describe(position, a),
                        describe(velocity, b), describe(forward, c), describe(up, d)))
      return r;
   EventSystemRec* rec = lookup<EventSystemRec>(*this, Kind::EventSystem);
   if (!rec)
      return ResultInvalidHandle;
   // There is a single listener, number 0. Null vectors below keep their former values, so a
   // caller can update the position alone.
   if (listener != 0)
      return ResultInvalidParam;
   if (position)
      rec->listenerPosition = *position;
   if (velocity)
      rec->listenerVelocity = *velocity;
   if (forward)
      rec->listenerForward = *forward;
   if (up)
      rec->listenerUp = *up;
   return ResultOk;
}

Result EventSystem::release() const
{
   if (Result r = enter("EventSystem::release", "%s", ""))
      return r;
   EventSystemRec* rec = lookup<EventSystemRec>(*this, Kind::EventSystem);
   if (!rec)
      return ResultInvalidHandle;
   // Frees the record and makes its handles stale, so a second release on the same handle gives
   // ResultInvalidHandle.
   destroySystem(rec);
   return ResultOk;
}

// ---- the mixer system ----------------------------------------------------------------------------------

namespace
{
MixerRec* mixerOf(System handle) { return lookup<MixerRec>(handle, Kind::System); }

/// The mixer of a handle while its settings may still change.
Result changeableMixer(System handle, MixerRec*& out)
{
   out = mixerOf(handle);
   if (!out)
      return ResultInvalidHandle;
   // The initialised flag sits on the owning event system, not on the mixer. Setters go through
   // this check before they validate their values, so after init() even a bad value reports
   // ResultInitialized.
   return out->owner->initialized ? ResultInitialized : ResultOk;
}

// The sign is tested before the cast, which would turn -1 into a huge index.
bool isDriver(S32 id) { return id >= 0 && size_t(id) < layerControls().drivers.size(); }
} // namespace

Result System::getVersion(U32* version) const
{
   if (Result r = enter("System::getVersion", "%s", ""))
      return r;
   if (!version)
      return ResultInvalidParam;
   *version = 0;
   if (!mixerOf(*this))
      return ResultInvalidHandle;
   *version = layerControls().version;
   return ResultOk;
}

Result System::getNumDrivers(S32* count) const
{
   if (Result r = enter("System::getNumDrivers", "%s", ""))
      return r;
   if (!count)
      return ResultInvalidParam;
   *count = 0;
   if (!mixerOf(*this))
      return ResultInvalidHandle;
   *count = S32(layerControls().drivers.size());
   return ResultOk;
}

Result System::getDriverName(S32 id, char* name, S32 length) const
{
   if (Result r = enter("System::getDriverName", "%d, %d", id, length))
      return r;
   if (!name || length <= 0)
      return ResultInvalidParam;
   // The length is known to be at least 1 here, so the caller gets an empty string even if the
   // handle or driver id turns out wrong.
   name[0] = 0;
   if (!mixerOf(*this))
      return ResultInvalidHandle;
   if (!isDriver(id))
      return ResultInvalidParam;
   dStrcpyBounded(name, dsize_t(length), layerControls().drivers[size_t(id)].name.c_str());
   return ResultOk;
}

Result System::setDriver(S32 id) const
{
   if (Result r = enter("System::setDriver", "%d", id))
      return r;
   MixerRec* mixer = nullptr;
   if (Result r = changeableMixer(*this, mixer))
      return r;
   if (!isDriver(id))
      return ResultInvalidParam;
   mixer->driver = id;
   return ResultOk;
}

Result System::getDriver(S32* id) const
{
   if (Result r = enter("System::getDriver", "%s", ""))
      return r;
   MixerRec* mixer = mixerOf(*this);
   // A null pointer is reported ahead of a bad handle. With a bad handle the output still gets a
   // defined value, here driver 0, alongside the error.
   if (!id)
      return ResultInvalidParam;
   *id = mixer ? mixer->driver : 0;
   return mixer ? ResultOk : ResultInvalidHandle;
}

Result System::setOutput(OutputType output) const
{
   if (Result r = enter("System::setOutput", "%d", S32(output)))
      return r;
   MixerRec* mixer = nullptr;
   if (Result r = changeableMixer(*this, mixer))
      return r;
   if (!isOutputType(output))
      return ResultInvalidParam;
   mixer->output = output;
   return ResultOk;
}

Result System::getOutput(OutputType* output) const
{
   if (Result r = enter("System::getOutput", "%s", ""))
      return r;
   MixerRec* mixer = mixerOf(*this);
   if (!output)
      return ResultInvalidParam;
   *output = mixer ? mixer->output : OutputAutodetect;
   return mixer ? ResultOk : ResultInvalidHandle;
}

Result System::getDriverCaps(S32 id, U32* caps, SpeakerMode* speakerMode) const
{
   if (Result r = enter("System::getDriverCaps", "%d", id))
      return r;
   // Both outputs are optional and get neutral values first, no caps and stereo, so they are
   // defined on the failure paths below.
   if (caps)
      *caps = 0;
   if (speakerMode)
      *speakerMode = SpeakerStereo;
   if (!mixerOf(*this))
      return ResultInvalidHandle;
   if (!isDriver(id))
      return ResultInvalidParam;
   const DriverDesc& driver = layerControls().drivers[size_t(id)];
   if (caps)
      *caps = driver.caps;
   if (speakerMode)
      *speakerMode = driver.speakerMode;
   return ResultOk;
}

Result System::setSpeakerMode(SpeakerMode mode) const
{
   if (Result r = enter("System::setSpeakerMode", "%d", S32(mode)))
      return r;
   MixerRec* mixer = nullptr;
   if (Result r = changeableMixer(*this, mixer))
      return r;
   // Checks only that the mode is a known one. Whether it can be played is decided in init().
   if (mode < SpeakerRaw || mode > Speaker7Point1)
      return ResultInvalidParam;
   mixer->speakerMode = mode;
   return ResultOk;
}

Result System::getSpeakerMode(SpeakerMode* mode) const
{
   if (Result r = enter("System::getSpeakerMode", "%s", ""))
      return r;
   MixerRec* mixer = mixerOf(*this);
   if (!mode)
      return ResultInvalidParam;
   *mode = mixer ? mixer->speakerMode : SpeakerStereo;
   return mixer ? ResultOk : ResultInvalidHandle;
}

Result System::setDSPBufferSize(U32 length, S32 count) const
{
   if (Result r = enter("System::setDSPBufferSize", "%u, %d", length, count))
      return r;
   MixerRec* mixer = nullptr;
   if (Result r = changeableMixer(*this, mixer))
      return r;
   // Both ends are allowed: 64 to 16384 frames and 2 to 32 buffers. openDevice() passes on the
   // length only.
   if (length < 64 || length > 16384 || count < 2 || count > 32)
      return ResultInvalidParam;
   mixer->bufferLength = length;
   mixer->bufferCount = count;
   return ResultOk;
}

Result System::getDSPBufferSize(U32* length, S32* count) const
{
   if (Result r = enter("System::getDSPBufferSize", "%s", ""))
      return r;
   MixerRec* mixer = mixerOf(*this);
   if (length)
      *length = mixer ? mixer->bufferLength : 0;
   if (count)
      *count = mixer ? mixer->bufferCount : 0;
   return mixer ? ResultOk : ResultInvalidHandle;
}

Result System::getSoftwareFormat(S32* rate, SoundFormat* format, S32* outputChannels, S32* maxInputChannels,
                                 Resampler* resampler) const
{
   if (Result r = enter("System::getSoftwareFormat", "%s", ""))
      return r;
   const MixerRec* mixer = mixerOf(*this);
   // A default-built record stands in when the handle is bad, so the outputs receive the mixer's
   // defaults together with ResultInvalidHandle.
   const MixerRec defaults;
   const MixerRec& from = mixer ? *mixer : defaults;
   if (rate)
      *rate = from.rate;
   if (format)
      *format = from.format;
   if (outputChannels)
      *outputChannels = from.outputChannels;
   if (maxInputChannels)
      *maxInputChannels = from.maxInputChannels;
   if (resampler)
      *resampler = from.resampler;
   return mixer ? ResultOk : ResultInvalidHandle;
}

Result System::setSoftwareFormat(S32 rate, SoundFormat format, S32 outputChannels, S32 maxInputChannels,
                                 Resampler resampler) const
{
   if (Result r = enter("System::setSoftwareFormat", "%d, %d, %d, %d, %d", rate, S32(format), outputChannels,
                        maxInputChannels, S32(resampler)))
      return r;
   MixerRec* mixer = nullptr;
   if (Result r = changeableMixer(*this, mixer))
      return r;
   // The mixer sums in floats and hands the device 16-bit samples: those two formats fit.
   if (rate < 8000 || rate > 192000 || (format != FormatPCM16 && format != FormatPCMFloat) || outputChannels < 0 ||
       outputChannels > 8 || maxInputChannels < 0 || maxInputChannels > 16 ||
       (resampler != ResamplerNoInterpolation && resampler != ResamplerLinear))
      return ResultInvalidParam;
   // Stored only after the whole set has passed, so a refused call leaves the former format
   // intact. openDevice() takes its channel count from the speaker mode, not from outputChannels.
   mixer->rate = rate;
   mixer->format = format;
   mixer->outputChannels = outputChannels;
   mixer->maxInputChannels = maxInputChannels;
   mixer->resampler = resampler;
   return ResultOk;
}

Result System::setHardwareChannels(S32 min2D, S32 max2D, S32 min3D, S32 max3D) const
{
   if (Result r = enter("System::setHardwareChannels", "%d, %d, %d, %d", min2D, max2D, min3D, max3D))
      return r;
   MixerRec* mixer = nullptr;
   if (Result r = changeableMixer(*this, mixer))
      return r;
   // Each pair must be a range that does not run backwards: 0 to 32 passes, 8 to 4 is refused, and
   // equal ends are fine.
   if (min2D < 0 || max2D < min2D || min3D < 0 || max3D < min3D)
      return ResultInvalidParam;
   const S32 values[4] = {min2D, max2D, min3D, max3D};
   std::copy(values, values + 4, mixer->hardwareChannels);
   return ResultOk;
}
