// NetObject: an object whose state is copied (ghosted) from the server end
// of a connection to the client end.
//
// Concepts:
// - Each class owns bits of a 32-bit update mask; setMaskBits marks state
//   that changed, packUpdate writes the state of the bits asked for and
//   returns the bits it left unsent, unpackUpdate reads it on the ghost.
// - Changed bits are folded into every connection's ghost records once per
//   frame (collapseDirtyList), before the connections write their packets;
//   then the object's own bits are cleared.
//
// This is the least the network test objects need; ghost replication (scope
// queries, priorities, deletes) grows it.
#pragma once

#include "sim/simObject.h"

class BitStream;
class NetConnection;

class NetObject : public SimObject
{
   typedef SimObject Parent;

public:
   enum NetFlags : U32
   {
      Ghostable = 1 << 0,
      ScopeAlways = 1 << 1,
   };

   U32 mNetFlags = 0;

   /// Marks state to send with the next update on every connection ghosting it.
   void setMaskBits(U32 bits) { mDirtyMaskBits |= bits; }
   U32 getDirtyMaskBits() const { return mDirtyMaskBits; }
   void clearMaskBits() { mDirtyMaskBits = 0; }

   /// Writes the state named by mask; answers the bits still to send.
   virtual U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) { return 0; }
   virtual void unpackUpdate(NetConnection* connection, BitStream* stream) {}

   /// Folds every object's changed bits into the ghost records of every
   /// connection, then clears them.
   static void collapseDirtyList();

   DECLARE_CONOBJECT(NetObject);

private:
   U32 mDirtyMaskBits = 0;
};
