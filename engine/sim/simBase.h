// The simulation: the object model every script-visible thing lives in.
//
// Concepts:
// - SimObject (simObject.h) is any object scripts can name, find, change and
//   delete. Registration gives it an id (ordinary objects from 4099 on, data
//   blocks 3 to 4098) and enters it in the id and name dictionaries
//   (simDictionary.h); unregistration undoes that, tells its watchers, clears
//   every SimObjectPtr to it and purges its timed events. deleteObject is the
//   only way a registered object is destroyed.
// - Notification links: an object may watch another (deleteNotify) and hears
//   of its deletion through onDeleteNotify; pointer variables may ask to be
//   cleared (SimObjectPtr). Watches always come in pairs on both lists.
// - Sets (simSet.h) reference their members and watch them; groups own
//   theirs, and every object belongs to at most one group. All objects of the
//   running program hang under the root group "RootGroup"; Sim::init also
//   makes the well-known named sets and groups with fixed ids.
// - Sim::findObject reaches an object by name (ignoring case), by decimal id
//   or by a "/" path through groups.
// - Simulation time (simEvents.h) is a millisecond clock that the main loop
//   advances; timed events, scheduled script calls and calls handed over from
//   other threads run as it passes their due times.
// - Fields by name: a name reaches a static field (a class member declared in
//   its field table) or a dynamic field (a text stored in the object). Objects
//   write themselves as script blocks, and saveToFile puts that text between
//   the lines "//--- OBJECT WRITE BEGIN ---" and "//--- OBJECT WRITE END ---".
//
// Rules: objects are created, changed and deleted on the main thread only;
// the dictionaries, the sets' lists and the event queue each lock themselves.
// Ids are never reused. Names are interned, compared by pointer.
#pragma once

#include "sim/simDataBlock.h"
#include "sim/simEvents.h"
#include "sim/simObject.h"
#include "sim/simSet.h"

namespace Sim
{
/// Ids of the root group and of the first object after the named sets.
constexpr U32 RootGroupId = 0xFFFFFFFFu;
constexpr U32 FirstObjectId = 4099;

/// Makes the clock, the dictionaries, the root group and the named sets and
/// groups, and installs the console's object hooks.
void init();
/// Deletes the root group's tree, the dictionaries and every pending event.
void shutdown();
bool isActive();

SimObject* findObject(U32 id);
/// By name (ignoring case), decimal id or "/" path; none when nothing matches.
SimObject* findObject(const char* name);
/// findObject(name) when the result is a T.
template <class T>
bool findObject(const char* name, T*& object)
{
   object = dynamic_cast<T*>(findObject(name));
   return object != nullptr;
}

/// Storage of getLookupGeneration.
extern U32 gLookupGeneration;
/// Changes whenever an object enters or leaves the id or name dictionaries
/// (and at init and shutdown): a name or id looked up earlier still names the
/// same object while it stays. Main thread only.
inline U32 getLookupGeneration() { return gLookupGeneration; }
/// Storage of getNameGeneration.
extern U32 gNameGeneration;
/// The same for names alone: changes whenever an object enters or leaves the
/// name dictionary (and at init and shutdown), so a name looked up earlier
/// names the same object while it stays, however many unnamed objects come
/// and go. Main thread only.
inline U32 getNameGeneration() { return gNameGeneration; }

// Used by registration (SimObject) only.
U32 takeNextObjectId();
void insertObjectName(SimObject* object);
void removeObjectName(SimObject* object);
void insertObjectId(SimObject* object);
void removeObjectId(SimObject* object);

SimGroup* getRootGroup();
SimDataBlockGroup* getDataBlockGroup();
SimSet* getActiveActionMapSet();
SimSet* getGhostAlwaysSet();
SimSet* getLightSet();
SimSet* getWayPointSet();
SimSet* getfxReplicatorSet();
SimSet* getfxFoliageSet();
SimGroup* getActionMapGroup();
SimGroup* getClientGroup();
SimGroup* getGuiGroup();
SimGroup* getScriptClassGroup();
SimGroup* getGuiDataGroup();
SimGroup* getTCPGroup();
SimGroup* getClientConnectionGroup();
SimGroup* getChunkFileGroup();
SimSet* getsgMissionLightingFilterSet();
} // namespace Sim
