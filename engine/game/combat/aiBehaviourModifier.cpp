#include "game/combat/aiBehaviourModifier.h"

#include <cstring>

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

AIBehaviourModifierData::AIBehaviourModifierData()
{
   std::memcpy(probabilities, DefaultProbabilities, sizeof(probabilities));
}

S32 AIBehaviourModifierData::getAttackProbability(S32 attacks, S32 column) const
{
   if (attacks < 1 || attacks > S32(MaxAttacks) || column < 0 || column >= S32(MaxAttacks))
      return 0;
   return probabilities[attacks - 1][column];
}
