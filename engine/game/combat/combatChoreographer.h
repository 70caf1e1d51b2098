// CombatChoreographer: the behaviour object (behaviourBase.h) that brings
// the fighters of a battle to their battle positions before the fighting
// starts. A mission places it in a group with the position markers
// (Marker), the fighters present from the start (Player) and the spawn
// points of non-player characters who join (NPCSpawnMarker).
//
// Concepts:
// - The lists (at most MaxEntries each, in group order): markers, players
//   (spawned characters appended) and spawn markers; the player at position
//   i goes to the marker at i, or every player to the last marker when
//   there are fewer markers than players. A player whose name fails "Name"
//   leaves the lists with the marker at its position.
// - Mover slots (MaxEntries): each holds a CombatMover (combatMover.h) of a
//   kind chosen by name patterns ("teleportPlayers", "walkPlayers",
//   "jumpPlayers", in that order) or else "defaultMovementType".
// - The phases: placing (the first enabled tick: NPCs spawned, movers
//   started), moving (movers ticked until none moves), the attack phase
//   ("onAttackPhaseStart", "onAttackPhaseStarted" once). During it late
//   combatants ("addNPCToCombat") get movers; once those have finished, the
//   combat director's initiative runs again.
// - The ghost update carries the slots (MoverListMask) and the movers'
//   running state (MoverStateMask); the client's movers only replay motion.
//   Each state record names its mover's kind, so a record for a slot the
//   client lacks is read past.
//
// Rules: main thread only. The server decides; a ghost never scans its
// group. The choreographer owns its movers; the lists hold weak references.
#pragma once

#include "game/combat/behaviourBase.h"
#include "game/combat/combatMover.h"

class Marker;
class NPCSpawnMarker;
class Player;
class SceneObject;

class CombatChoreographer : public BehaviourBase
{
   typedef BehaviourBase Parent;

public:
   static constexpr U32 MaxEntries = 24;
   /// The ghost update's mask bits (above the shape base's).
   enum ChoreographerMasks : U32
   {
      MoverListMask = 0x100000,
      MoverStateMask = 0x200000,
   };
   /// The bits of a state record's mover kind.
   static constexpr S32 MoverKindBits = 2;

   CombatChoreographer();
   ~CombatChoreographer() override;

   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void processTick(const Move* move) override;
   void interpolateTick(F32 delta) override;

   /// "restart": disabled, so the next enabling places everybody afresh.
   void restart();
   /// "enable": false (nothing changed) without players and spawn markers.
   bool enable();
   /// Puts a new mover of the kind chosen for player's name into slot.
   void createMoverFor(Player* player, U32 slot);
   /// Puts a new mover of type into slot (any type but jump and walk teleports).
   void createMover(S32 type, U32 slot);
   /// A late combatant, to marker (or a default one); see the header.
   void addPlayerToCombat(Player* player, Marker* marker);

   U32 getMarkerCount() const { return mMarkerCount; }
   U32 getPlayerCount() const { return mPlayerCount; }
   U32 getSpawnMarkerCount() const { return mSpawnMarkerCount; }
   Marker* getMarker(U32 index) const;
   Player* getPlayer(U32 index) const;
   CombatMover* getMover(U32 slot) const { return slot < MaxEntries ? mMovers[slot] : nullptr; }
   S32 getMoverType(U32 slot) const { return slot < MaxEntries ? mMoverTypes[slot] : 0; }
   bool haveMoversStarted() const { return mMoversStarted; }
   bool hasAttackPhaseStarted() const { return mAttackPhaseStarted; }

   static void initPersistFields();
   DECLARE_CONOBJECT(CombatChoreographer);

   S32 defaultMovementType = TeleportMovement;
   StringTableEntry teleportPlayers = nullptr;
   StringTableEntry walkPlayers = nullptr;
   StringTableEntry jumpPlayers = nullptr;
   F32 jumpTime = 1.0f;
   bool provideDefaultReturnMarkers = true;

protected:
   void addGroupMember(SimObject* object) override;
   void clearGroupMembers() override;
   void finishGroupScan() override;

private:
   /// The first enabled tick: spawned NPCs join, every player gets a started mover.
   void placeCombatants();
   /// Later ticks: the movers advance; the attack phase once none moves.
   void advanceMovers();
   /// The lowest slot without a mover, or -1.
   S32 findFreeSlot() const;
   /// Puts mover (of type) into slot and marks the slot.
   void putMover(CombatMover* mover, S32 type, U32 slot);
   /// Destroys the slot's mover (if any) and marks the slot.
   void clearSlot(U32 slot);
   /// The kind for a player's name by the patterns, else defaultMovementType.
   S32 chooseType(const char* name) const;
   /// Reads the slots' records; false on a bad one.
   bool unpackMoverList(NetConnection* connection, BitStream* stream);
   bool unpackMoverStates(BitStream* stream);

   SimObjectPtr<Marker> mMarkers[MaxEntries];
   U32 mMarkerCount = 0;
   SimObjectPtr<Player> mPlayers[MaxEntries];
   U32 mPlayerCount = 0;
   SimObjectPtr<NPCSpawnMarker> mSpawnMarkers[MaxEntries];
   U32 mSpawnMarkerCount = 0;
   CombatMover* mMovers[MaxEntries] = {};
   S32 mMoverTypes[MaxEntries] = {};
   bool mSlotChanged[MaxEntries] = {};
   bool mMoversStarted = false;
   bool mAttackPhaseStarted = false;
   bool mMoverAdded = false;
   /// A late combatant found no spawn marker for its default marker (warned once).
   bool mWarnedNoSpawnMarkers = false;
};
