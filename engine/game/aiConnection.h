// AIConnection: a game connection without a network peer. Scripts make one
// with "aiConnect" to drive a game object with moves they set themselves,
// as a remote player's connection drives its control object: the process
// list applies the connection's one current move on every tick until a
// script changes it. Like the real client connections it is a member of
// "ClientGroup"; "isAIControlled" answers true.
//
// Rules: main thread only. The script values given to "aiConnect" reach
// "onConnect" as arguments (data); nothing evaluates them.
#pragma once

#include "game/gameConnection.h"

class AIConnection : public GameConnection
{
   typedef GameConnection Parent;

public:
   /// Move fields by name ("x", "yaw", ...), compared ignoring letter case.
   enum class MoveField
   {
      X,
      Y,
      Z,
      Yaw,
      Pitch,
      Roll,
      None,
   };
   static MoveField findMoveField(const char* name);

   AIConnection();

   /// "setMove": axes clamped to -1..1, angles to -pi..pi and then made positive.
   void setMoveField(MoveField field, F32 value);
   F32 getMoveField(MoveField field) const;
   /// Triggers 0 to 5; others change nothing and read false.
   void setTrigger(S32 index, bool on);
   bool getTrigger(S32 index) const;
   void setFreeLook(bool on) { mMove.freeLook = on; }
   bool getFreeLook() const { return mMove.freeLook; }
   const Move& getMove() const { return mMove; }

   /// Always the current move, once: it repeats every tick.
   void getMoveList(Move** moves, U32* count) override;
   /// The current move stays.
   void clearMoves(U32 count) override {}

   DECLARE_CONOBJECT(AIConnection);

private:
   Move mMove;
};
