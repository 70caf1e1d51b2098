/*
 * Hands a table of attack percentages to the characters of a group by giving them the modifier's
 * data block. The table starts from built-in defaults, and each row text that is set replaces one
 * row. clearGroupMembers(), addGroupMember() and finishGroupScan() need to run in that order, as
 * the last one appends to the lists the others prepared. finishGroupScan() and processTick() share
 * mApplied, so one enabling does not give the table twice.
 */
#include "game/combat/aiBehaviourModifier.h"

#include <cstring>

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/missionMarker.h"
#include "game/player.h"

IMPLEMENT_CO_DATABLOCK_V1(AIBehaviourModifierData);
IMPLEMENT_CO_NETOBJECT_V1(AIBehaviourModifier);

namespace
{
/// The default table: every row adds up to 100.
constexpr S32 DefaultProbabilities[AIBehaviourModifierData::MaxAttacks][AIBehaviourModifierData::MaxAttacks] = {
   {100, 0, 0, 0, 0, 0}, {50, 50, 0, 0, 0, 0},     {35, 35, 30, 0, 0, 0},
   {25, 25, 25, 25, 0, 0}, {20, 20, 20, 20, 20, 0}, {20, 20, 15, 15, 15, 15},
};
} // namespace

// ---- the data block ----------------------------------------------------------------------------

AIBehaviourModifierData::AIBehaviourModifierData()
{
   std::memcpy(probabilities, DefaultProbabilities, sizeof(probabilities));
}

void AIBehaviourModifierData::initPersistFields()
{
   Parent::initPersistFields();
   addField("AttackProbabilities", TypeString, Offset(attackProbabilities, AIBehaviourModifierData), MaxAttacks);
}

S32 AIBehaviourModifierData::getAttackProbability(S32 attacks, S32 column) const
{
   if (attacks < 1 || attacks > S32(MaxAttacks) || column < 0 || column >= S32(MaxAttacks))
      return 0;
   // Three attacks and column 2 read row 2, which is 30 by default.
   return probabilities[attacks - 1][column];
}

void AIBehaviourModifierData::parseProbabilities()
{
   for (U32 row = 0; row < MaxAttacks; row++)
   {
      const char* text = attackProbabilities[row];
      // An empty text keeps the row's present numbers; it does not bring the defaults back.
      if (!text || !text[0])
         continue;
      S32* p = probabilities[row];
      // dSscanf leaves numbers it does not find untouched, so the row is zeroed first: "60 40"
      // becomes 60 40 0 0 0 0.
      p[0] = p[1] = p[2] = p[3] = p[4] = p[5] = 0;
      dSscanf(text, "%d %d %d %d %d %d", &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
   }
}

void AIBehaviourModifierData::onStaticModified(const char*) { parseProbabilities(); }

void AIBehaviourModifierData::packData(BitStream* stream)
{
   Parent::packData(stream);
   for (StringTableEntry text : attackProbabilities)
      stream->writeString(text ? text : "");
}

void AIBehaviourModifierData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (StringTableEntry& text : attackProbabilities)
   {
      char buffer[BitStream::MaxStringLength + 1];
      stream->readString(buffer);
      // The buffer is gone after this pass, so the text is kept in the string table.
      text = StringTable::insert(buffer);
   }
}

// ---- the modifier ------------------------------------------------------------------------------

AIBehaviourModifier::AIBehaviourModifier() { mEnabled = true; }

bool AIBehaviourModifier::onNewDataBlock(GameBaseData* dataBlock)
{
   AIBehaviourModifierData* data = dynamic_cast<AIBehaviourModifierData*>(dataBlock);
   // A null block passes and clears mModifierData; a wrong kind is refused before anything
   // changes.
   if (dataBlock && !data)
      return false;
   mModifierData = data;
   return Parent::onNewDataBlock(dataBlock);
}

Player* AIBehaviourModifier::getPlayer(U32 index) const
{
   return index < mPlayerCount ? mPlayers[index].getObject() : nullptr;
}

void AIBehaviourModifier::clearGroupMembers()
{
   for (U32 i = 0; i < mPlayerCount; i++)
      mPlayers[i] = nullptr;
   for (U32 i = 0; i < mSpawnMarkerCount; i++)
      mSpawnMarkers[i] = nullptr;
   mPlayerCount = mSpawnMarkerCount = 0;
}

void AIBehaviourModifier::addGroupMember(SimObject* object)
{
   if (Player* character = dynamic_cast<Player*>(object); character && mPlayerCount < MaxPlayers)
      mPlayers[mPlayerCount++] = character;
   if (NPCSpawnMarker* marker = dynamic_cast<NPCSpawnMarker*>(object); marker && mSpawnMarkerCount < MaxSpawnMarkers)
      mSpawnMarkers[mSpawnMarkerCount++] = marker;
}

void AIBehaviourModifier::finishGroupScan()
{
   // Markers are resolved after all direct members are in, so those take the limited places first.
   // A marker with no spawned character yet adds nothing.
   for (U32 i = 0; i < mSpawnMarkerCount; i++)
      if (NPCSpawnMarker* marker = mSpawnMarkers[i])
         if (Player* spawned = marker->getSpawnedNPC(); spawned && mPlayerCount < MaxPlayers)
            mPlayers[mPlayerCount++] = spawned;
   if (!mEnabled)
      return;
   // Keeps the next tick from giving the table again.
   mApplied = true;
   applyToPlayers();
}

void AIBehaviourModifier::applyToPlayers()
{
   // A character may have been deleted since the scan; its slot then reads null and is skipped.
   for (U32 i = 0; i < mPlayerCount; i++)
      if (Player* character = mPlayers[i]; character && matchesName(character->getName()))
         character->setBehaviourModifier(mModifierData);
}

void AIBehaviourModifier::repickAttacks()
{
   for (U32 i = 0; i < mPlayerCount; i++)
      if (Player* character = mPlayers[i]; character && matchesName(character->getName()))
         character->pickNextAttack(character->findTimerBank());
}

void AIBehaviourModifier::processTick(const Move* move)
{
   Parent::processTick(move);
   // mApplied starts out true, so a new modifier waits for its group scan instead of applying on
   // its first tick. Disabling takes no table back; it only lets the next enabling apply again.
   if (mEnabled && !mApplied)
   {
      mApplied = true;
      applyToPlayers();
   }
   else if (!mEnabled && mApplied)
      mApplied = false;
}
