// NetObject: an object whose state is copied (ghosted) from the server end
// of a connection to the client ends.
//
// Concepts:
// - Each class owns bits of a 32-bit update mask; setMaskBits marks state
//   that changed, packUpdate writes the state of the bits asked for and
//   returns the bits it left unsent, unpackUpdate reads it on the ghost.
//   0xFFFFFFFF asks for the whole state (a ghost's first update).
// - The dirty list: one process-wide list of server objects with changed
//   bits. Once per processing pass, before any connection writes a packet,
//   collapseDirtyList folds each object's bits into the ghost records of
//   every connection ghosting it (netGhost.cpp) and empties the list.
// - Each connection that ghosts an object holds one GhostRecord for it; the
//   object keeps the list of them (firstObjectRef) so that its removal can
//   make every connection delete its ghost.
// - Net flags: Ghostable objects may be ghosted; ScopeAlways ones are in
//   scope on every ghosting connection (members of "GhostAlwaysSet");
//   ScopeLocal ones go only to the client end of a local pair; IsGhost marks
//   a client copy, whose netIndex is its ghost index.
// - onCameraScopeQuery runs on a connection's scope object before every
//   packet and names the objects the client should see (objectInScope).
//
// Rules: main thread only; nothing here is locked.
#pragma once

#include "math/mPoint.h"
#include "sim/simObject.h"

class BitStream;
class NetConnection;
class NetObject;

/// What the scope object tells the priority computations: the camera's
/// place, view direction, half field of view and visible distance.
struct CameraScopeQuery
{
   NetObject* camera = nullptr;
   Point3F pos{0, 0, 0};
   Point3F orientation{0, 1, 0};
   F32 fov = 0;
   F32 sinFov = 0;
   F32 cosFov = 0;
   F32 visibleDistance = 0;
};

/// One connection's ghost of one server object (netGhost.cpp).
struct GhostRecord;

class NetObject : public SimObject
{
   typedef SimObject Parent;

public:
   enum NetFlags : U32
   {
      IsGhost = 0x2,
      ScopeAlways = 0x40,
      ScopeLocal = 0x80,
      Ghostable = 0x100,
   };

   NetObject();
   ~NetObject() override;

   bool onAdd() override;
   /// Detaches every ghost record (each client deletes its ghost).
   void onRemove() override;

   // ---- replication hooks ----
   /// How urgently the pending bits should reach one connection; the base
   /// gives updateSkips x 0.1.
   virtual F32 getUpdatePriority(CameraScopeQuery* query, U32 updateMask, S32 updateSkips);
   /// Writes the state named by mask; answers the bits still to send.
   virtual U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) { return 0; }
   virtual void unpackUpdate(NetConnection* connection, BitStream* stream) {}
   /// Puts in scope (objectInScope) what the connection's client should see:
   /// the base scopes every ghostable, not scope-always object of the tree.
   virtual void onCameraScopeQuery(NetConnection* connection, CameraScopeQuery* query);

   // ---- changes and scoping ----
   /// Marks state to send; the first bits put the object on the dirty list.
   void setMaskBits(U32 bits);
   U32 getDirtyMaskBits() const { return mDirtyMaskBits; }
   /// Ghostable server objects only: in scope on every ghosting connection.
   void setScopeAlways();
   /// Server objects only: leaves the always set; every ghost is deleted.
   void clearScopeAlways();

   /// Folds every dirty object's bits into its ghost records; empties the list.
   static void collapseDirtyList();
   /// The head of the dirty list (newest first), for tests.
   static NetObject* getDirtyList() { return smDirtyList; }
   NetObject* getNextDirty() const { return mNextDirtyList; }

   U32 getNetFlags() const { return mNetFlags; }
   bool isGhost() const { return (mNetFlags & IsGhost) != 0; }
   bool isServerObject() const { return !isGhost(); }
   bool isScopeable() const { return (mNetFlags & Ghostable) && !(mNetFlags & ScopeAlways); }
   /// On a ghost its ghost index; -1 elsewhere.
   S32 getNetIndex() const { return mNetIndex; }
   /// On a ghost made over a local pair: the server object it mirrors.
   NetObject* getServerObject() const { return mServerObject; }
   /// The first ghost record of the connections ghosting this object.
   GhostRecord* getFirstObjectRef() const { return mFirstObjectRef; }

   DECLARE_CONOBJECT(NetObject);

protected:
   friend class NetConnection;
   friend class GhostAlwaysObjectEvent;

   /// The server object a ghost in the same process mirrors (the ghosting
   /// layer's local pairs set it; so may a ghost made by hand).
   void setServerObject(NetObject* object) { mServerObject = object; }

   U32 mNetFlags = 0;

private:
   U32 mDirtyMaskBits = 0;
   NetObject* mPrevDirtyList = nullptr;
   NetObject* mNextDirtyList = nullptr;
   SimObjectPtr<NetObject> mServerObject;
   S32 mNetIndex = -1;
   GhostRecord* mFirstObjectRef = nullptr;

   static NetObject* smDirtyList;
};
