// NPCSpawnMarker: the marker that spawns a non-player character through the
// mission script (game/missionMarker.h).
#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/glDispatch.h"
#include "game/contextList.h"
#include "game/gameBase.h"
#include "game/missionMarker.h"
#include "game/player.h"
#include "sim/simBase.h"

IMPLEMENT_CO_NETOBJECT_V1(NPCSpawnMarker);

namespace
{
/// A diamond: four corners around the centre, one above, one below.
constexpr Point3F DiamondVertices[] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 0, 1}, {0, 0, -1}};
// Every row joins one side of the square of corners 0, 1, 3, 2 to the point above (4) or below
// (5): four sides times two points give eight faces. The diagonals 0-3 and 1-2 are left out.
constexpr U8 DiamondTriangles[][3] = {{0, 1, 4}, {0, 1, 5}, {0, 2, 4}, {0, 2, 5},
                                      {3, 1, 4}, {3, 1, 5}, {3, 2, 4}, {3, 2, 5}};
} // namespace

NPCSpawnMarker::NPCSpawnMarker()
{
   mColour = {1, 1, 0, 1};
   setCanSaveDynamicFields(false);
}

NPCSpawnMarker::~NPCSpawnMarker() = default;

void NPCSpawnMarker::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("NPC");
   addField("PlayerDatablock", TypeGameBaseDataPtr, Offset(mPlayerDatablock, NPCSpawnMarker));
   addField("testAgainstThisGuyForCombat", TypeBool, Offset(mTestAgainstThisGuyForCombat, NPCSpawnMarker));
   addField("manualDeathAnimation", TypeBool, Offset(mManualDeathAnimation, NPCSpawnMarker));
   addField("combatProximityRadius", TypeF32, Offset(mCombatProximityRadius, NPCSpawnMarker));
   addField("combatItemDistributor", TypeString, Offset(mCombatItemDistributor, NPCSpawnMarker));
   addField("adventureItemDistributor", TypeString, Offset(mAdventureItemDistributor, NPCSpawnMarker));
   addField("combatProxyPositionMarker", TypeString, Offset(mCombatProxyPositionMarker, NPCSpawnMarker));
   addField("wanderingPathName", TypeString, Offset(mWanderingPathName, NPCSpawnMarker));
   addField("Contexts", TypeContextDatablockPtr, Offset(mContexts, NPCSpawnMarker), ContextCount);
   endGroup("NPC");
   addGroup("SpawnControl");
   addField("SpawnTiny", TypeBool, Offset(mSpawnTiny, NPCSpawnMarker));
   addField("SpawnAsleep", TypeBool, Offset(mSpawnAsleep, NPCSpawnMarker));
   addField("SpawnImmediately", TypeBool, Offset(mSpawnImmediately, NPCSpawnMarker));
   addField("ManualSpawn", TypeBool, Offset(mManualSpawn, NPCSpawnMarker));
   endGroup("SpawnControl");
}

void NPCSpawnMarker::onGroupAdd()
{
   Parent::onGroupAdd();
   Con::executef(this, 1, "onGroupPlacement");
   // Repeated after the script callback so that dynamic fields stay unsaved even if the handler
   // turned saving on.
   setCanSaveDynamicFields(false);
}

void NPCSpawnMarker::renderMarker(const Point3F& point)
{
   drawWireShape({DiamondVertices, DiamondTriangles, U32(std::size(DiamondTriangles))}, point);
}

// The downcast needs no run-time check because setSpawnedNPC, which stores only Player objects or
// null, is the sole writer besides the reset in despawnNPC.
Player* NPCSpawnMarker::getSpawnedNPC() const { return static_cast<Player*>(static_cast<SimObject*>(mSpawnedNPC)); }

// The character is made by the script, not here: the "onSpawnNPC" handler must call setSpawnedNPC
// on this marker before it returns. Its own return value is ignored, so a handler that omits the
// call, or passes something that is not a Player, makes this return null. While a character is
// held the handler is not run again.
Player* NPCSpawnMarker::spawnNPC()
{
   if (Player* held = getSpawnedNPC())
      return held;
   if (!mPlayerDatablock)
   {
      Con::warnf("NPCSpawnMarker %s couldn't spawn because it couldn't find a datablock for spawning the character.  "
                 "Is it in the correct mission script?",
                 getName() ? getName() : "");
      return nullptr;
   }
   Con::executef(this, 2, "onSpawnNPC", mSpawnTiny ? "1" : "0");
   if (SimGroup* group = getGroup())
      group->addObject(this);
   return getSpawnedNPC();
}

void NPCSpawnMarker::despawnNPC()
{
   Player* held = getSpawnedNPC();
   if (!held)
      return;
   // The handler runs while the reference is still set, so getSpawnedNPC works inside it. Removing
   // the character is left to the script: the code here only drops the reference.
   Con::executef(this, 2, "onDespawnNPC", held->getIdString());
   mSpawnedNPC = nullptr;
}

void NPCSpawnMarker::setSpawnedNPC(SimObject* object)
{
   // Null or an object of another class becomes null here and so clears the held reference.
   Player* character = dynamic_cast<Player*>(object);
   if (character == getSpawnedNPC())
      return;
   mSpawnedNPC = character;
}

// ---- script methods ------------------------------------------------------------------------------------------

namespace
{
S32 idOf(Player* character) { return character ? S32(character->getId()) : 0; }
} // namespace

ConsoleMethod(NPCSpawnMarker, spawnNPC, S32, 2, 2, "") { return idOf(object->spawnNPC()); }

ConsoleMethod(NPCSpawnMarker, despawnNPC, void, 2, 2, "") { object->despawnNPC(); }

// The argument is parsed as a number, so scripts must pass an object id, not a name.
ConsoleMethod(NPCSpawnMarker, setSpawnedNPC, void, 3, 3, "") { object->setSpawnedNPC(Sim::findObject(dAtoi(argv[2]))); }

ConsoleMethod(NPCSpawnMarker, getSpawnedNPC, S32, 2, 2, "") { return idOf(object->getSpawnedNPC()); }

ConsoleMethod(NPCSpawnMarker, isSpawned, bool, 2, 2, "") { return object->getSpawnedNPC() != nullptr; }
