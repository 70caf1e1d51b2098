// AIBehaviourModifier: a behaviour object that gives the characters of its
// group an attack-probability table; its data block AIBehaviourModifierData
// holds the table. A character holding such a data block uses it when it
// picks its next attack (Player::pickNextAttack); the combat director can
// apply a modifier on demand ("activateAIBehaviourModifier").
//
// What exists so far is the table with its defaults and the two operations
// the director calls; the group scan, the "AttackProbabilities" rows, the
// name pattern and the behaviour base come with the behaviour objects' own
// work. Until then a modifier holds no characters.
//
// Rules: main thread only.
#pragma once

#include "game/shapeBase.h"
#include "game/shapeBaseData.h"

class Player;

class AIBehaviourModifierData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   /// Rows: the number of attacks a character chooses from (1..6).
   static constexpr U32 MaxAttacks = 6;

   AIBehaviourModifierData();

   /// The percentage of attack column (0..5) for a character with attacks
   /// (1..6) to choose from; 0 outside the table.
   S32 getAttackProbability(S32 attacks, S32 column) const;

   DECLARE_CONOBJECT(AIBehaviourModifierData);

   /// Row n - 1 holds the percentages for n attacks.
   S32 probabilities[MaxAttacks][MaxAttacks];
};

class AIBehaviourModifier : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   /// Gives the table to the characters of the group.
   void applyToPlayers() {}
   /// The characters the table applies to.
   U32 getPlayerCount() const { return 0; }
   Player* getPlayer(U32 index) const { return nullptr; }

   DECLARE_CONOBJECT(AIBehaviourModifier);
};
