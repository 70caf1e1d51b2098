// AIBehaviourModifier: a behaviour object (behaviourBase.h) that gives the
// characters of its group an attack-probability table; its data block
// AIBehaviourModifierData holds the table. A character holding such a data
// block uses it when it picks its next attack (Player::pickNextAttack); the
// combat director can apply a modifier on demand
// ("activateAIBehaviourModifier": applyToPlayers, then repickAttacks).
//
// Concepts:
// - The table: six rows, row n - 1 for a character with n attacks, each the
//   percentage of attacks 1 to 6. Scripts write rows as the six strings of
//   "AttackProbabilities" ("60 40 0 0 0 0"); a row with fewer numbers has 0
//   for the rest. The strings travel to clients; the table is the server's.
// - The group: up to 8 characters and 8 NPC spawn markers (whose spawned
//   characters join the list). A rescan while enabled gives the table at
//   once; otherwise the first tick after enabling does.
//
// Rules: main thread only. A modifier refuses a data block of another kind.
#pragma once

#include "game/combat/behaviourBase.h"

class NPCSpawnMarker;
class Player;

class AIBehaviourModifierData : public BehaviourBaseData
{
   typedef BehaviourBaseData Parent;

public:
   /// Rows: the number of attacks a character chooses from (1..6).
   static constexpr U32 MaxAttacks = 6;

   AIBehaviourModifierData();

   /// The percentage of attack column (0..5) for a character with attacks
   /// (1..6) to choose from; 0 outside the table.
   S32 getAttackProbability(S32 attacks, S32 column) const;
   /// Each set row text replaces its row (missing numbers are 0).
   void parseProbabilities();
   /// A set field rebuilds the table (and takes no new modified key).
   void onStaticModified(const char* slotName) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(AIBehaviourModifierData);

   StringTableEntry attackProbabilities[MaxAttacks] = {};
   /// Row n - 1 holds the percentages for n attacks.
   S32 probabilities[MaxAttacks][MaxAttacks];
};

class AIBehaviourModifier : public BehaviourBase
{
   typedef BehaviourBase Parent;

public:
   static constexpr U32 MaxPlayers = 8;
   static constexpr U32 MaxSpawnMarkers = 8;

   AIBehaviourModifier();

   /// Refuses a block that is not an AIBehaviourModifierData.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// Gives the table once after each enabling.
   void processTick(const Move* move) override;

   /// Gives the table to the characters whose names match (enabled or not).
   void applyToPlayers();
   /// The matching characters pick their next attack again.
   void repickAttacks();
   /// The characters the table applies to.
   U32 getPlayerCount() const { return mPlayerCount; }
   Player* getPlayer(U32 index) const;
   U32 getSpawnMarkerCount() const { return mSpawnMarkerCount; }
   AIBehaviourModifierData* getModifierData() const { return mModifierData; }

   DECLARE_CONOBJECT(AIBehaviourModifier);

protected:
   void addGroupMember(SimObject* object) override;
   void clearGroupMembers() override;
   void finishGroupScan() override;

private:
   SimObjectPtr<Player> mPlayers[MaxPlayers];
   U32 mPlayerCount = 0;
   SimObjectPtr<NPCSpawnMarker> mSpawnMarkers[MaxSpawnMarkers];
   U32 mSpawnMarkerCount = 0;
   bool mApplied = true;
   AIBehaviourModifierData* mModifierData = nullptr;
};
