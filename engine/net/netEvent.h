// Net events: small messages one end of a connection posts to the other.
//
// Concepts:
// - A NetEvent's class is a registered network event class (group mask,
//   direction): the receiver rebuilds it from its class id, reads it
//   (unpack) and acts on it (process). A class with direction 1 is accepted
//   only by the client end (ConnectionToServer), direction 2 only by the
//   server end; anything else refused is "Invalid Packet.".
// - Three guarantees: GuaranteedOrdered events are processed exactly once
//   and in posting order; Guaranteed ones exactly once in any order;
//   Unguaranteed ones at most once. Lost packets put guaranteed events back
//   into their queues; ordered events carry a 7-bit sequence, and at most
//   126 of them are in flight past the last one known delivered.
// - The receiver accepts an ordered event only inside its receive window
//   (the next 126 sequence numbers); duplicates are dropped, so the waiting
//   queue never holds more than the window.
// - Events are reference counted: every queue note holds one reference and
//   the event deletes itself at the last release.
// - Queue notes come from one pool shared by all connections; once the pool
//   has grown, posting and sending allocate nothing.
//
// Rules: main thread only. unpack reports a damaged body by setting the
// stream's error flag or the connection's error text.
#pragma once

#include "console/consoleObject.h"

class BitStream;
class NetConnection;

class NetEvent : public ConsoleObject
{
public:
   enum GuaranteeType : S32
   {
      GuaranteedOrdered = 0,
      Guaranteed = 1,
      Unguaranteed = 2,
   };

   /// Chosen by the event class when it is constructed.
   S32 mGuaranteeType = GuaranteedOrdered;
   /// On a received event: the id of the connection it arrived on.
   U32 mSourceId = 0;

   void incRef() { mRefCount++; }
   /// Deletes the event when the count reaches 0 (also when it was 0).
   void decRef();
   S32 getRefCount() const { return mRefCount; }

   /// Writes the event into a start block (demo recording); pack by default.
   virtual void write(NetConnection* connection, BitStream* stream) { pack(connection, stream); }
   virtual void pack(NetConnection* connection, BitStream* stream) = 0;
   virtual void unpack(NetConnection* connection, BitStream* stream) = 0;
   virtual void process(NetConnection* connection) = 0;
   /// The event has been written into a packet.
   virtual void notifySent(NetConnection* connection) {}
   /// The sender knows the outcome (true also when its connection goes away).
   virtual void notifyDelivered(NetConnection* connection, bool delivered) {}

private:
   S32 mRefCount = 0;
};

/// One queue entry of an event; seq is -1 outside the ordered stream.
struct NetEventNote
{
   NetEvent* event;
   S32 seq;
   NetEventNote* next;

   /// A note from the shared pool; it takes a reference on event.
   static NetEventNote* create(NetEvent* event, S32 seq);
   /// Releases the event's reference and gives the note back to the pool.
   static void destroy(NetEventNote* note);
   /// Notes alive in the pool (all connections).
   static U32 getLiveCount();
};

/// The connection messages (ghosting 0-3, file download 4-5).
class ConnectionMessageEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   static constexpr U32 MessageBits = 3;
   static constexpr U32 GhostCountBits = 13;

   ConnectionMessageEvent() = default;
   ConnectionMessageEvent(U32 message, U32 sequence, U32 ghostCount)
       : mSequence(sequence), mMessage(message), mGhostCount(ghostCount)
   {
   }

   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   /// The connection's handleConnectionMessage.
   void process(NetConnection* connection) override;

   DECLARE_CONOBJECT(ConnectionMessageEvent);

private:
   U32 mSequence = 0;
   U32 mMessage = 0;
   U32 mGhostCount = 0;
};
