/*
 * Takes a battle from placing its fighters to the start of the fighting. The group scan fills the
 * lists and script calls enable; processTick then runs placeCombatants once and advanceMovers on
 * the ticks after it, until no mover moves and script is told of the attack phase. Placing and
 * late arrivals share one array of mover slots, which the server changes through putMover and
 * clearSlot so that packUpdate knows what to send. unpackUpdate has to read in exactly the order
 * packUpdate writes. Placing everybody again takes restart and then enable.
 */
#include "game/combat/combatChoreographer.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "core/wildcardMatch.h"
#include "game/combat/combatDirector.h"
#include "game/gameConnection.h"
#include "game/missionMarker.h"
#include "game/player.h"
#include "game/simPath.h"
#include "net/netConnection.h"
#include "sim/simBase.h"

IMPLEMENT_CO_NETOBJECT_V1(CombatChoreographer);

namespace
{
const EnumTable::Enums MovementTypeEnums[] = {
   {JumpMovement, "Jump"},
   {TeleportMovement, "Teleport"},
   {WalkMovement, "Walk"},
};
EnumTable MovementTypeTable(3, MovementTypeEnums);

/// Appends object to a list of references while it has room.
template <class T> void appendTo(SimObjectPtr<T>* list, U32& count, T* object)
{
   if (object && count < CombatChoreographer::MaxEntries)
      list[count++] = object;
}

/// Removes the entry at index; the last entry takes its place.
template <class T> void removeFrom(SimObjectPtr<T>* list, U32& count, U32 index)
{
   if (index >= count)
      return;
   // Order is not kept: removing index 0 from A, B, C leaves C, B. When the entry is itself the
   // last, it is copied onto itself and then cleared.
   list[index] = list[count - 1];
   list[--count] = nullptr;
}

bool matchesPattern(StringTableEntry pattern, const char* name)
{
   // An unset pattern never matches, and a nameless player matches none.
   return pattern && pattern[0] && name && wildcardMatch(pattern, name, false);
}

void setInitiativeRunning()
{
   if (CombatDirector::current)
      CombatDirector::current->setInitiativeRunning(true, CombatDirector::AllBanks);
}
} // namespace

// ScopeAlways keeps the object ghosted to clients wherever their view is, so distance does not
// stop the movers' updates.
CombatChoreographer::CombatChoreographer() { mNetFlags |= Ghostable | ScopeAlways; }

CombatChoreographer::~CombatChoreographer()
{
   for (CombatMover*& mover : mMovers)
   {
      delete mover;
      mover = nullptr;
   }
}

void CombatChoreographer::initPersistFields()
{
   Parent::initPersistFields();
   addField("defaultMovementType", TypeEnum, Offset(defaultMovementType, CombatChoreographer), 1, &MovementTypeTable);
   addField("teleportPlayers", TypeString, Offset(teleportPlayers, CombatChoreographer));
   addField("walkPlayers", TypeString, Offset(walkPlayers, CombatChoreographer));
   addField("jumpPlayers", TypeString, Offset(jumpPlayers, CombatChoreographer));
   addField("jumpTime", TypeF32, Offset(jumpTime, CombatChoreographer));
   addField("provideDefaultReturnMarkers", TypeBool, Offset(provideDefaultReturnMarkers, CombatChoreographer));
}

Marker* CombatChoreographer::getMarker(U32 index) const { return index < mMarkerCount ? mMarkers[index] : nullptr; }

Player* CombatChoreographer::getPlayer(U32 index) const { return index < mPlayerCount ? mPlayers[index] : nullptr; }

// ---- the group ---------------------------------------------------------------------------------

void CombatChoreographer::clearGroupMembers()
{
   for (U32 i = 0; i < MaxEntries; i++)
   {
      mMarkers[i] = nullptr;
      mPlayers[i] = nullptr;
      mSpawnMarkers[i] = nullptr;
   }
   mMarkerCount = mPlayerCount = mSpawnMarkerCount = 0;
}

void CombatChoreographer::addGroupMember(SimObject* object)
{
   // A failed cast gives null, which appendTo ignores, so one call per list sorts the member by
   // its class. Entries past MaxEntries are dropped silently.
   appendTo(mMarkers, mMarkerCount, dynamic_cast<Marker*>(object));
   appendTo(mPlayers, mPlayerCount, dynamic_cast<Player*>(object));
   appendTo(mSpawnMarkers, mSpawnMarkerCount, dynamic_cast<NPCSpawnMarker*>(object));
}

void CombatChoreographer::finishGroupScan()
{
   // The index advances only past a player who stays, because a removal moves the last entry into
   // position i and that one has not been tested. With "A*" and the players A1, B1, A2, B1 fails
   // at 1, A2 takes its place and is tested next. A reference whose player is gone is removed too.
   for (U32 i = 0; i < mPlayerCount;)
   {
      Player* player = mPlayers[i];
      if (player && matchesName(player->getName()))
      {
         i++;
         continue;
      }
      removeFrom(mPlayers, mPlayerCount, i);
      removeFrom(mMarkers, mMarkerCount, i);
   }
}

// ---- script's controls -------------------------------------------------------------------------

void CombatChoreographer::restart()
{
   // mAttackPhaseStarted is left alone here because enable clears it.
   mEnabled = false;
   mMoversStarted = false;
}

bool CombatChoreographer::enable()
{
   if (!mPlayerCount && !mSpawnMarkerCount)
      return false;
   mEnabled = true;
   // Clearing this lets the attack phase callbacks run again. mMoversStarted is not touched, so
   // enabling without a restart goes on with the existing movers and places nobody.
   mAttackPhaseStarted = false;
   return true;
}

// ---- the movers --------------------------------------------------------------------------------

S32 CombatChoreographer::chooseType(const char* name) const
{
   // The first matching pattern decides, so a name that fits both teleportPlayers and walkPlayers
   // teleports. A null name fits none and gets the default.
   if (matchesPattern(teleportPlayers, name))
      return TeleportMovement;
   if (matchesPattern(walkPlayers, name))
      return WalkMovement;
   if (matchesPattern(jumpPlayers, name))
      return JumpMovement;
   return defaultMovementType;
}

void CombatChoreographer::putMover(CombatMover* mover, S32 type, U32 slot)
{
   // The slot owns its mover, so the old one is destroyed before its pointer is overwritten. The
   // slot's flag and the mask bit belong together: the bit makes packUpdate write the list, and
   // the flag picks this slot in it.
   delete mMovers[slot];
   mMovers[slot] = mover;
   mMoverTypes[slot] = type;
   mSlotChanged[slot] = true;
   mMoverAdded = true;
   setMaskBits(MoverListMask);
}

void CombatChoreographer::createMoverFor(Player* player, U32 slot)
{
   if (slot >= MaxEntries)
      return;
   const S32 type = chooseType(player ? player->getName() : nullptr);
   putMover(CombatMover::create(type), type, slot);
}

void CombatChoreographer::createMover(S32 type, U32 slot)
{
   if (slot < MaxEntries)
      putMover(CombatMover::create(type), type, slot);
}

void CombatChoreographer::clearSlot(U32 slot)
{
   // Callers pass a slot below MaxEntries; it is not checked here. A changed slot without a mover
   // is what makes the client delete its own.
   delete mMovers[slot];
   mMovers[slot] = nullptr;
   mSlotChanged[slot] = true;
   setMaskBits(MoverListMask);
}

S32 CombatChoreographer::findFreeSlot() const
{
   for (U32 slot = 0; slot < MaxEntries; slot++)
      if (!mMovers[slot])
         return S32(slot);
   return -1;
}

// ---- the ticks ---------------------------------------------------------------------------------

void CombatChoreographer::processTick(const Move* move)
{
   Parent::processTick(move);
   // The marker test also protects placeCombatants, which indexes mMarkerCount - 1.
   if (!mEnabled || !mMarkerCount || (!mPlayerCount && !mSpawnMarkerCount))
      return;
   if (!mMoversStarted)
      placeCombatants();
   else
      advanceMovers();
}

void CombatChoreographer::placeCombatants()
{
   // The counts are compared once, before the loop, so spawning does not stop when the markers are
   // used up. With 2 players, 3 markers and 4 spawn markers that all deliver, 6 players result,
   // and the choice below sends all of them to marker 2.
   if (mPlayerCount < mMarkerCount)
      for (U32 i = 0; i < mSpawnMarkerCount; i++)
      {
         NPCSpawnMarker* spawn = mSpawnMarkers[i];
         if (!spawn || spawn->mManualSpawn)
            continue;
         if (Player* npc = spawn->spawnNPC())
            appendTo(mPlayers, mPlayerCount, npc);
         else
            Con::warnf("Couldn't spawn NPC for some reason.  Missing datablock?");
      }
   for (U32 i = 0; i < mPlayerCount; i++)
   {
      Marker* target = mMarkerCount >= mPlayerCount ? mMarkers[i] : mMarkers[mMarkerCount - 1];
      const S32 slot = findFreeSlot();
      // With every slot taken, the player stays in the list but gets no mover.
      if (slot < 0)
         continue;
      createMoverFor(mPlayers[i], U32(slot));
      mMovers[slot]->start(mPlayers[i], target, jumpTime);
   }
   mMoversStarted = true;
}

void CombatChoreographer::advanceMovers()
{
   bool moving = false;
   for (U32 slot = 0; slot < MaxEntries; slot++)
   {
      CombatMover* mover = mMovers[slot];
      if (!mover)
         continue;
      // Tested before its tick: a mover whose motion ends now goes on the next one.
      if (mover->isMoving())
      {
         mover->processTick();
         setMaskBits(MoverStateMask);
         moving = true;
      }
      else
         clearSlot(slot);
   }
   // One moving mover holds back everything below, including for those that have already arrived.
   if (moving)
      return;
   // The flag is still false during the first callback and true during the second. Movers made by
   // the placing do not start the initiative here; that branch is reached only on later ticks.
   if (!mAttackPhaseStarted)
   {
      for (U32 i = 0; i < mPlayerCount; i++)
         if (Player* player = mPlayers[i])
            player->setAnimState(Player::IdleState, -1.0f);
      Con::executef(this, 1, "onAttackPhaseStart");
      mAttackPhaseStarted = true;
      Con::executef(this, 1, "onAttackPhaseStarted");
   }
   else if (mMoverAdded)
      setInitiativeRunning();
   // Cleared on each tick without motion, so a batch of late movers restarts the initiative once
   // rather than on every idle tick.
   mMoverAdded = false;
}

void CombatChoreographer::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   for (CombatMover* mover : mMovers)
      if (mover && mover->isMoving())
      {
         mover->interpolateTick(delta);
         setMaskBits(MoverStateMask);
      }
}

void CombatChoreographer::addPlayerToCombat(Player* player, Marker* marker)
{
   // Late arrivals are accepted only while the director reports active combat; otherwise the call
   // does nothing.
   if (!player || mPlayerCount >= MaxEntries || !CombatDirector::current || !CombatDirector::current->combatActive)
      return;
   // Taken before the player is appended, then raised by one for each spawn marker whose living
   // character is someone else. The sum is used below to pick the default marker.
   U32 index = mPlayerCount;
   for (U32 i = 0; i < mSpawnMarkerCount; i++)
      if (NPCSpawnMarker* spawn = mSpawnMarkers[i])
         if (Player* npc = spawn->getSpawnedNPC(); npc && npc != player)
            index++;
   appendTo(mPlayers, mPlayerCount, player);
   const S32 slot = findFreeSlot();
   if (slot < 0)
      return;
   // This sets mMoverAdded, even on the paths below that return without starting the mover.
   createMoverFor(player, U32(slot));
   if (marker)
   {
      mMovers[slot]->start(player, marker, jumpTime);
      return;
   }
   if (!provideDefaultReturnMarkers)
      return;
   if (!mSpawnMarkerCount)
   {
      // The default marker is found by the spawn markers; without one there is none.
      if (!mWarnedNoSpawnMarkers)
         Con::warnf("CombatChoreographer: no spawn markers, so %s has no default marker and stays where it is.",
                    player->getName() ? player->getName() : "a late combatant");
      mWarnedNoSpawnMarkers = true;
      return;
   }
   // The index is capped by the spawn markers, then checked against the position markers. With 2
   // players listed, 1 other spawned character and 4 spawn markers, index is 3 and so is position;
   // with only 3 position markers, start receives null.
   const U32 position = std::min(index, mSpawnMarkerCount - 1);
   mMovers[slot]->start(player, position < mMarkerCount ? mMarkers[position].getObject() : nullptr, jumpTime);
}

// ---- the ghost update --------------------------------------------------------------------------

U32 CombatChoreographer::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retained = Parent::packUpdate(connection, mask, stream);
   const bool initial = (mask & InitialUpdateMask) != 0;
   const GameConnection* game = dynamic_cast<GameConnection*>(connection);
   // A set flag ends the record: the connection that controls this object gets nothing more,
   // except in its initial update. The reader returns on the same flag.
   if (stream->writeFlag(game && game->getControlObject() == this && !initial))
      return retained;
   stream->write(defaultMovementType);
   if (stream->writeFlag(mask & MoverListMask))
      for (U32 slot = 0; slot < MaxEntries; slot++)
      {
         // A new ghost gets every slot, whatever earlier updates carried.
         if (!stream->writeFlag(mSlotChanged[slot] || initial))
            continue;
         mSlotChanged[slot] = false;
         if (!stream->writeFlag(mMovers[slot] != nullptr))
            continue;
         stream->write(mMoverTypes[slot]);
         mMovers[slot]->packUpdate(connection, stream);
      }
   // No slot number is sent. Every slot writes a flag, so the reader knows the slot by counting.
   if (stream->writeFlag(mask & MoverStateMask))
      for (CombatMover* mover : mMovers)
         if (stream->writeFlag(mover != nullptr))
         {
            stream->writeInt(mover->getType(), MoverKindBits);
            mover->writeState(stream);
         }
   return retained;
}

void CombatChoreographer::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // Either the parent's read has failed or the writer stopped at its first flag; in both cases
   // nothing further can be read.
   if (NetConnection::getErrorBuffer()[0] || stream->readFlag())
      return;
   S32 type = 0;
   stream->read(&type);
   defaultMovementType = type;
   if (stream->readFlag() && !unpackMoverList(connection, stream))
      return;
   if (stream->readFlag())
      unpackMoverStates(stream);
   // Reports the general message only if no more exact one was set while reading.
   if (stream->getErrorFlag() && !NetConnection::getErrorBuffer()[0])
      NetConnection::setLastError("Invalid packet (combat choreographer).");
}

bool CombatChoreographer::unpackMoverList(NetConnection* connection, BitStream* stream)
{
   for (U32 slot = 0; slot < MaxEntries && !stream->getErrorFlag(); slot++)
   {
      if (!stream->readFlag())
         continue;
      if (!stream->readFlag())
      {
         delete mMovers[slot];
         mMovers[slot] = nullptr;
         continue;
      }
      S32 type = 0;
      stream->read(&type);
      // Replaces whatever mover the slot held, so the data that follows is read into a new one.
      createMover(type, slot);
      if (!mMovers[slot]->unpackUpdate(connection, stream))
         return false;
   }
   return !stream->getErrorFlag();
}

bool CombatChoreographer::unpackMoverStates(BitStream* stream)
{
   for (U32 slot = 0; slot < MaxEntries && !stream->getErrorFlag(); slot++)
   {
      if (!stream->readFlag())
         continue;
      const S32 kind = stream->readInt(MoverKindBits);
      // The kind comes from the stream, so it is checked before a mover is created from it.
      if (!CombatMover::isKnownType(kind))
      {
         NetConnection::setLastError("Invalid packet (combat mover kind %d).", kind);
         return false;
      }
      // State records carry no length. Only a mover of the named kind can consume the right number
      // of bits, and a mismatch would shift every slot after it.
      CombatMover* mover = mMovers[slot];
      if (mover && mover->getType() == kind)
      {
         mover->readState(stream);
         continue;
      }
      // A record for a slot this side lacks (a lost update): read past it.
      CombatMover* scratch = CombatMover::create(kind);
      scratch->readState(stream);
      delete scratch;
   }
   return !stream->getErrorFlag() && !NetConnection::getErrorBuffer()[0];
}

// ---- script ------------------------------------------------------------------------------------

ConsoleMethod(CombatChoreographer, restart, void, 2, 2, "") { object->restart(); }

ConsoleMethod(CombatChoreographer, enable, bool, 2, 2, "") { return object->enable(); }

ConsoleMethod(CombatChoreographer, addNPCToCombat, void, 3, 4, "")
{
   // A name that is no Player gives null, and addPlayerToCombat then does nothing. A marker that
   // is not found acts like one left out, so the default is used.
   Player* player = dynamic_cast<Player*>(Sim::findObject(argv[2]));
   Marker* marker = argc > 3 ? dynamic_cast<Marker*>(Sim::findObject(argv[3])) : nullptr;
   object->addPlayerToCombat(player, marker);
}
