// The simulation manager: ids, the id and name dictionaries, the root group
// and the well-known named sets, and the console's object hooks.
#include <cstdint>

#include "console/console.h"
#include "platform/platform.h"
#include "sim/simBase.h"

namespace
{
// Sets up and tears down the simulation's shared state: the id and name dictionaries, the root
// group and the named containers below it. init must run before lookups can find anything;
// shutdown deletes the tree through the root group and then drops the dictionaries. Name lookups
// go through findObject, which accepts ids, names and slash-separated paths, and the console
// reaches the same functions through a table of hooks. Two generation counters record changes to
// the dictionaries.
bool gActive = false;
// Set to its real starting value in init, after the root group has been registered under its own
// fixed id.
U32 gNextObjectId = 0;
SimIdDictionary* gIdDictionary = nullptr;
SimManagerNameDictionary* gNameDictionary = nullptr;
SimGroup* gRootGroup = nullptr;

// Each container is held as a SimSet pointer, even the groups, so that one table can store the
// addresses of these variables. They are null before init and after shutdown.
SimSet* gActiveActionMapSet = nullptr;
SimSet* gGhostAlwaysSet = nullptr;
SimSet* gLightSet = nullptr;
SimSet* gWayPointSet = nullptr;
SimSet* gfxReplicatorSet = nullptr;
SimSet* gfxFoliageSet = nullptr;
SimSet* gActionMapGroup = nullptr;
SimSet* gClientGroup = nullptr;
SimSet* gGuiGroup = nullptr;
SimSet* gScriptClassGroup = nullptr;
SimSet* gGuiDataGroup = nullptr;
SimSet* gTCPGroup = nullptr;
SimSet* gClientConnectionGroup = nullptr;
SimSet* gChunkFileGroup = nullptr;
SimSet* gDataBlockGroup = nullptr;
SimSet* gsgMissionLightingFilterSet = nullptr;

enum class ContainerKind
{
   Set,
   Group,
   DataBlockGroup,
};

/// The named sets and groups made by Sim::init, in creation (and so id) order.
struct NamedContainer
{
   const char* name;
   ContainerKind kind;
   SimSet** global;
};

// The kind in a row must agree with the getter at the end of the namespace: those returning a
// group cast without a check. A row inserted in the middle shifts the ids of the containers after
// it.
const NamedContainer NamedContainers[] = {
   {"ActiveActionMapSet", ContainerKind::Set, &gActiveActionMapSet},
   {"GhostAlwaysSet", ContainerKind::Set, &gGhostAlwaysSet},
   {"LightSet", ContainerKind::Set, &gLightSet},
   {"WayPointSet", ContainerKind::Set, &gWayPointSet},
   {"fxReplicatorSet", ContainerKind::Set, &gfxReplicatorSet},
   {"fxFoliageSet", ContainerKind::Set, &gfxFoliageSet},
   {"ActionMapGroup", ContainerKind::Group, &gActionMapGroup},
   {"ClientGroup", ContainerKind::Group, &gClientGroup},
   {"GuiGroup", ContainerKind::Group, &gGuiGroup},
   {"ScriptClassGroup", ContainerKind::Group, &gScriptClassGroup},
   {"GuiDataGroup", ContainerKind::Group, &gGuiDataGroup},
   {"TCPGroup", ContainerKind::Group, &gTCPGroup},
   {"ClientConnectionGroup", ContainerKind::Group, &gClientConnectionGroup},
   {"ChunkFileGroup", ContainerKind::Group, &gChunkFileGroup},
   {"DataBlockGroup", ContainerKind::DataBlockGroup, &gDataBlockGroup},
   {"sgMissionLightingFilterSet", ContainerKind::Set, &gsgMissionLightingFilterSet},
};

SimSet* newContainer(ContainerKind kind)
{
   switch (kind)
   {
   case ContainerKind::Set:
      return new SimSet;
   case ContainerKind::Group:
      return new SimGroup;
   case ContainerKind::DataBlockGroup:
      break;
   }
   return new SimDataBlockGroup;
}

/// The decimal value of the leading digits of text; false when it does not fit 32 bits.
bool parseObjectId(const char* text, U32& id)
{
   // The range is tested after every digit, so the 64-bit value cannot overflow however long the
   // text is. "4294967295" is accepted and "4294967296" is not. Text without a leading digit gives
   // id 0 and true, so findObject checks for a digit first.
   uint64_t value = 0;
   for (; dIsdigit(*text); ++text)
   {
      value = value * 10 + U32(*text - '0');
      if (value > 0xFFFFFFFFull)
         return false;
   }
   id = U32(value);
   return true;
}

/// The object's findObject(rest) when there is a rest after a "/", else the object.
SimObject* continuePath(SimObject* object, const char* slash)
{
   if (!object || !slash)
      return object;
   // For "12/a/b" the object with id 12 is asked for "a/b".
   return object->findObject(slash + 1);
}

// ---- the console's object hooks ----

const char* hookGetDataField(SimObject* object, StringTableEntry field) { return object->getDataField(field, nullptr); }
U32 hookGetId(SimObject* object) { return object->getId(); }
const char* hookGetName(SimObject* object) { return object->getName(); }
Namespace* hookGetNamespace(SimObject* object) { return object->getNamespace(); }
const char* hookTabComplete(SimObject* object, const char* prevText, S32 baseLen, bool forward)
{
   return object->tabComplete(prevText, baseLen, forward);
}
void hookRegisterReference(SimObject* object, SimObject** slot) { object->registerReference(slot); }
void hookUnregisterReference(SimObject* object, SimObject** slot) { object->unregisterReference(slot); }
SimObject* hookFindObject(const char* name) { return Sim::findObject(name); }

void installObjectHooks()
{
   Con::ObjectHooks& hooks = Con::objectHooks();
   hooks.findObject = hookFindObject;
   hooks.getDataField = hookGetDataField;
   hooks.getId = hookGetId;
   hooks.getName = hookGetName;
   hooks.getNamespace = hookGetNamespace;
   hooks.tabComplete = hookTabComplete;
   hooks.registerReference = hookRegisterReference;
   hooks.unregisterReference = hookUnregisterReference;
   hooks.postMainThreadCall = Sim::postMainThreadCall;
}
} // namespace

namespace Sim
{
// Does nothing when already active. The dictionaries exist before the first object is registered,
// so that the root group and the containers can be entered in them. The console hooks go in last,
// once everything they can reach is in place.
void init()
{
   if (gActive)
      return;
   initEvents();
   gIdDictionary = new SimIdDictionary;
   gNameDictionary = new SimManagerNameDictionary;
   gActive = true;
   gLookupGeneration++;
   gNameGeneration++;

   gRootGroup = new SimGroup;
   gRootGroup->setId(RootGroupId);
   gRootGroup->assignName("RootGroup");
   gRootGroup->registerObject();

   gNextObjectId = FirstObjectId;
   for (const NamedContainer& entry : NamedContainers)
   {
      SimSet* container = newContainer(entry.kind);
      container->assignName(entry.name);
      container->registerObject();
      // Membership in the root group is what lets shutdown delete all containers by deleting the
      // root.
      gRootGroup->addObject(container);
      *entry.global = container;
   }
   installObjectHooks();
}

void shutdown()
{
   if (!gActive)
      return;
   // The tree is deleted while the console can still reach objects: members
   // removed here may call their own methods (script objects call onRemove).
   gRootGroup->deleteObject();
   gRootGroup = nullptr;
   Con::objectHooks() = Con::ObjectHooks{};
   // The containers went with the tree, so these pointers would otherwise be left dangling.
   for (const NamedContainer& entry : NamedContainers)
      *entry.global = nullptr;
   // Deleted after the tree, so that objects being destroyed can still be taken out of the
   // dictionaries and looked up.
   delete gNameDictionary;
   delete gIdDictionary;
   gNameDictionary = nullptr;
   gIdDictionary = nullptr;
   gActive = false;
   gLookupGeneration++;
   gNameGeneration++;
   shutdownEvents();
}

bool isActive() { return gActive; }

SimObject* findObject(U32 id) { return gIdDictionary ? gIdDictionary->find(id) : nullptr; }

SimObject* findObject(const char* name)
{
   if (!name || !gActive)
      return nullptr;
   // A leading slash starts the search at the root group: "/a/b" asks it for "a/b".
   if (name[0] == '/')
      return gRootGroup->findObject(name + 1);
   const char* slash = dStrchr(name, '/');
   // A leading digit means an id, even if letters follow: "12abc" looks for id 12, and an object
   // whose name starts with a digit is not found by that name.
   if (dIsdigit(name[0]))
   {
      U32 id = 0;
      return parseObjectId(name, id) ? continuePath(findObject(id), slash) : nullptr;
   }
   const U32 length = slash ? U32(slash - name) : U32(dStrlen(name));
   // Looks the name up without adding it to the string table. The dictionary is searched by
   // interned name, so a name that was never interned cannot belong to an entry.
   StringTableEntry interned = StringTable::lookupN(name, length);
   if (!interned || length == 0)
      return nullptr;
   return continuePath(gNameDictionary->find(interned), slash);
}

// Raised by every id and name change below, and by init and shutdown. An equal value therefore
// means that neither dictionary was changed through these functions in between.
U32 gLookupGeneration = 0;
// Raised by name changes but not by id changes, so it moves less often than gLookupGeneration.
U32 gNameGeneration = 0;

U32 takeNextObjectId() { return gNextObjectId++; }

// Counts the change even when there is no dictionary, as do the three functions after it.
void insertObjectName(SimObject* object)
{
   gLookupGeneration++;
   gNameGeneration++;
   if (gNameDictionary)
      gNameDictionary->insert(object);
}

void removeObjectName(SimObject* object)
{
   gLookupGeneration++;
   gNameGeneration++;
   if (gNameDictionary)
      gNameDictionary->remove(object);
}

void insertObjectId(SimObject* object)
{
   gLookupGeneration++;
   if (gIdDictionary)
      gIdDictionary->insert(object);
}

void removeObjectId(SimObject* object)
{
   gLookupGeneration++;
   if (gIdDictionary)
      gIdDictionary->remove(object);
}

SimGroup* getRootGroup() { return gRootGroup; }
// The cast relies on the DataBlockGroup row creating this exact class. Like the other getters, it
// returns null while the simulation is not active.
SimDataBlockGroup* getDataBlockGroup() { return static_cast<SimDataBlockGroup*>(gDataBlockGroup); }
SimSet* getActiveActionMapSet() { return gActiveActionMapSet; }
SimSet* getGhostAlwaysSet() { return gGhostAlwaysSet; }
SimSet* getLightSet() { return gLightSet; }
SimSet* getWayPointSet() { return gWayPointSet; }
SimSet* getfxReplicatorSet() { return gfxReplicatorSet; }
SimSet* getfxFoliageSet() { return gfxFoliageSet; }
SimGroup* getActionMapGroup() { return static_cast<SimGroup*>(gActionMapGroup); }
SimGroup* getClientGroup() { return static_cast<SimGroup*>(gClientGroup); }
SimGroup* getGuiGroup() { return static_cast<SimGroup*>(gGuiGroup); }
SimGroup* getScriptClassGroup() { return static_cast<SimGroup*>(gScriptClassGroup); }
SimGroup* getGuiDataGroup() { return static_cast<SimGroup*>(gGuiDataGroup); }
SimGroup* getTCPGroup() { return static_cast<SimGroup*>(gTCPGroup); }
SimGroup* getClientConnectionGroup() { return static_cast<SimGroup*>(gClientConnectionGroup); }
SimGroup* getChunkFileGroup() { return static_cast<SimGroup*>(gChunkFileGroup); }
SimSet* getsgMissionLightingFilterSet() { return gsgMissionLightingFilterSet; }
} // namespace Sim

// ---- script functions ----------------------------------------------------------------------

ConsoleFunction(nameToID, S32, 2, 2, "")
{
   SimObject* object = Sim::findObject(argv[1]);
   // Returns -1 when nothing is found, where the script function findObject returns 0, so scripts
   // must test each for its own value.
   return object ? S32(object->getId()) : -1;
}

ConsoleFunction(isObject, bool, 2, 2, "")
{
   // Both texts answer false without a lookup, so "0" counts as no object whatever the id
   // dictionary holds.
   if (dStrcmp(argv[1], "0") == 0 || dStrcmp(argv[1], "") == 0)
      return false;
   return Sim::findObject(argv[1]) != nullptr;
}

ConsoleFunction(findObject, S32, 2, 2, "")
{
   SimObject* object = Sim::findObject(argv[1]);
   return object ? S32(object->getId()) : 0;
}
