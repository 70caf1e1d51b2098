// The per-connection tagged-string table: each end's tagged-string ids are
// its own, so a connection names a string to its peer by a 5-bit slot.
//
// Concepts:
// - The sending half: 32 slots reused least recently used first. Putting a
//   string into a slot posts one NetStringEvent (ordered) that tells the
//   peer the slot's text; a slot is "confirmed" once that event arrived.
// - The receiving half: for each slot, the local id of the text the peer
//   put there.
// - Slot 0 is never handed out: it stands for "no string", so a tag the
//   sender has no slot for arrives as an unknown tag instead of as whatever
//   text another slot holds. 31 slots are in use.
//
// Rules: main thread only. Every id held in a slot holds one reference of
// the process-wide NetStringTable.
#pragma once

#include "net/netEvent.h"

class ResizeBitStream;

class ConnectionStringTable
{
public:
   static constexpr U32 SlotBits = 5;
   static constexpr U32 SlotCount = 1 << SlotBits;
   /// The slot that never holds a string.
   static constexpr U32 NoSlot = 0;

   explicit ConnectionStringTable(NetConnection* connection);
   ~ConnectionStringTable();
   ConnectionStringTable(const ConnectionStringTable&) = delete;
   ConnectionStringTable& operator=(const ConnectionStringTable&) = delete;

   /// The slot of id, made the most recently used; a new id takes the least
   /// recently used slot and posts its text to the peer. onOtherSide tells
   /// whether the peer is known to have it. NoSlot for an id without text.
   U32 checkString(U32 id, bool* onOtherSide = nullptr);
   /// The slot holding id, or NoSlot.
   U32 getNetSendId(U32 id) const;
   /// The peer put id into slot (the old id released, the new one referenced).
   void mapString(U32 slot, U32 id);
   /// The local id of the peer's slot; 0 when empty or out of range.
   U32 lookupRemote(U32 slot) const;
   /// The peer has received the text that slot held when id was posted.
   void confirm(U32 slot, U32 id);

   /// The receiving half as a start-block piece.
   void writeDemoStartBlock(ResizeBitStream* stream);
   bool readDemoStartBlock(BitStream* stream);

private:
   struct Entry
   {
      U32 string = 0;
      U32 index = 0;
      Entry* nextHash = nullptr;
      Entry* nextLRU = nullptr;
      Entry* prevLRU = nullptr;
      bool receiveConfirmed = false;
   };

   Entry* find(U32 id) const;
   void unlinkLRU(Entry* entry);
   void pushMostRecent(Entry* entry);
   void removeFromBucket(Entry* entry);

   Entry mEntries[SlotCount];
   Entry* mBuckets[SlotCount] = {};
   U32 mRemoteStrings[SlotCount] = {};
   /// Markers of the use order: head.nextLRU is the least recently used.
   Entry mLRUHead;
   Entry mLRUTail;
   NetConnection* mConnection;
};

/// Tells the peer which text one of our slots now holds.
class NetStringEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   NetStringEvent() = default;
   /// Takes a reference on id.
   NetStringEvent(U32 slot, U32 id);
   ~NetStringEvent() override;

   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void process(NetConnection* connection) override;
   void notifyDelivered(NetConnection* connection, bool delivered) override;

   DECLARE_CONOBJECT(NetStringEvent);

private:
   void setString(U32 id);

   U32 mString = 0;
   U32 mIndex = 0;
};
