// PlayerAttackWalk: the walk that carries a character to its target and back
// during an attack. Every character owns one from its construction. What
// exists so far is that ownership; the moves themselves come with the game
// state and adventure data, and until then a walk is never active.
//
// Rules: main thread only.
#pragma once

class Player;

class PlayerAttackWalk
{
public:
   void setOwner(Player* owner) { mOwner = owner; }
   Player* getOwner() const { return mOwner; }
   bool isActive() const { return mActive; }
   /// The per-tick step: ends the attack move once the owner has left Move.
   void update() {}

private:
   Player* mOwner = nullptr;
   bool mActive = false;
};
