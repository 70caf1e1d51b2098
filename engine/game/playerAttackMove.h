// PlayerAttackWalk: the walk that carries a character to its target and back
// during an attack. Every character owns one from its construction. What
// exists so far is that ownership; the moves themselves come with the game
// state and adventure data, and until then a walk is never active.
//
// Rules: main thread only.
#pragma once

#include "math/mPoint.h"

class Player;

class PlayerAttackWalk
{
public:
   void setOwner(Player* owner) { mOwner = owner; }
   Player* getOwner() const { return mOwner; }
   bool isActive() const { return mActive; }
   /// The per-tick step: ends the attack move once the owner has left Move.
   void update() {}
   /// A move with a, b and flag from one point to another (script's doAttackMove).
   void startMove(F32 a, F32 b, bool flag, const Point3F& from, const Point3F& to) {}
   /// Where the owner stops to attack a target standing at target.
   Point3F getApproachPoint(F32 value, const Point3F& target) const { return target; }
   /// Ends the melee move with the value.
   void finishMeleeMove(F32 value) {}

private:
   Player* mOwner = nullptr;
   bool mActive = false;
};
